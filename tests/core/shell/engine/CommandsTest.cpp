/*
 * Checks the command table, the one list from which ribbon, menus, home buttons and rights are
 * derived, and the registry that opens its commands. The CommandTable tests walk Commands() and
 * look rows up through one shared registry that stays without openers; a golden text fixes the
 * visible part of each row, and the later tests cover what that text leaves out, such as openers,
 * images and drop-downs. CommandRegistryTest gives each test a registry of its own, registers
 * recording openers and an access check, and then reads back what was asked and what was opened.
 * The order of the rows matters, since some tests compare by position.
 */
#include "core/shell/engine/Commands.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

using namespace kv;

namespace {

// Lookups only: no opener is ever registered here.
const CommandRegistry& table() {
    // Built on the first call and shared by all tests that only read. It is const, so a test that
    // wants to register an opener or add a command cannot do it here by mistake and must use the
    // registry of the fixture below.
    static const CommandRegistry registry;
    return registry;
}

// Gives the row itself and not a copy, so tests can compare its address with what other lookups
// return. An unknown key throws, which the test framework reports as a failure of the calling test
// with the key in the message, so callers use the result without a null check.
const TCommand& cmd(const char* key) {
    const TCommand* command = table().commandByKey(QString::fromLatin1(key));
    if (!command) throw std::runtime_error(std::string("no command ") + key);
    return *command;
}

// Writes the right as one letter and the id, the form used in the golden table: FichaClientes has
// the kind Window and the id 10200 and gives W10200, while Caixas gives W0.
QString rightCode(const TCommand& c) {
    switch (c.rightKind) {
    // The id is left out here, so a stray id on a row without a right does not show in the golden
    // table. RightsAreConsistentWithTheirKind catches that case by requiring 0.
    case TRightKind::None:
        return QStringLiteral("-");
    case TRightKind::Command:
        return QStringLiteral("C%1").arg(c.rightId);
    case TRightKind::ItemId:
        return QStringLiteral("I%1").arg(c.rightId);
    case TRightKind::Window:
        return QStringLiteral("W%1").arg(c.rightId);
    case TRightKind::Print:
        return QStringLiteral("P%1").arg(c.rightId);
    }
    // Reached only by a value outside the listed kinds. The switch has no default branch, so a
    // compiler that warns about unhandled enumerators can point here when a kind is added.
    return {};
}

// Turns a row into one line of the golden table. Opener, image, tab caption, drop-down, document
// category and the flags other than hidden and disabled are not part of the line, so a change in
// them passes the golden comparison and has to be covered by another test.
QString describe(const TCommand& c) {
    // The letters are added in a fixed order, H before D, so a row with both flags always reads
    // HD, as Gavetas does; FichaAnimais has just H and ListagemContactos just D.
    QString flags;
    if (c.isHidden()) flags += QLatin1Char('H');
    if (c.isDisabled()) flags += QLatin1Char('D');
    // The number is filled in first and the six texts together in a second call. One call for all
    // texts means that a percent sign followed by a digit inside a caption or a place is not taken
    // for another marker. The blank before the flags belongs to the flags themselves, so a row
    // without flags has a single blank before R[.
    QString line = QStringLiteral("%1 %2 %3%4 R[%5] M[%6] \"%7\"")
                       .arg(c.menuId)
                       .arg(QLatin1String(c.key), rightCode(c), flags.isEmpty() ? QString() : " " + flags,
                            QString::fromUtf8(c.ribbon), QString::fromUtf8(c.menus), c.text());
    // The second caption appears only when the row has one of its own: Utilizadores ends in two
    // quoted texts with a slash between them, FichaClientes in one.
    if (c.classicCaption) line += " / \"" + c.classicText() + "\"";
    return line;
}

// The whole table: menu id, key, right (- none, C checked by the command, I the item's
// own id, W checked by the window or opener, P print right), flags (H hidden,
// D disabled), ribbon places, menu places, caption / classic caption.
const char* const kGolden = R"golden(
10200 FichaClientes W10200 R[Entidades > Principal] M[&Ficheiros | popClientes] "Ficha de Clientes"
10100 FichaFornecedores C10100 R[Entidades > Principal] M[&Ficheiros | popFornecedores] "Ficha de Fornecedores"
10110 FichaAnimais - H R[Entidades > Principal] M[] "Ficha de Animais"
10300 FichaVendedores W10300 R[Entidades > Principal | Vendas > Outros de Clientes] M[&Ficheiros] "Ficha de Vendedores"
10900 FichaContactos C10900 R[Entidades > Principal] M[&Ficheiros] "Ficha de Contactos"
10400 FichaArtigos C10400 R[Entidades > Principal] M[&Ficheiros | popArtigos] "Ficha de Artigos"
10500 FichaObras C10500 R[Entidades > Obras] M[Obras] "Ficha de Obras"
40100 FichaPessoal C40100 R[Entidades > Obras] M[&Pessoal] "Ficha de Pessoal"
50100 FichaEquipamentos C50100 R[Entidades > Obras] M[&Equipamentos] "Ficha de Equipamentos"
10800 FichaAvencas I10800 R[Entidades > Diversos | Vendas > Outros de Clientes] M[&Ficheiros] "Ficha de Avenças"
10600 FichaSeguros C10600 R[Entidades > Diversos | Utilitários > Seguros] M[&Ficheiros] "Ficha de Seguros"
90300 Utilizadores C90300 R[Entidades > Sistema | Sistema > Utilizadores] M[&Sistema # Utilizadores] "Utilizadores" / "Gestão de Utilizadores"
90400 Empresas C90400 R[Entidades > Sistema | Sistema > Empresas] M[&Sistema # Empresas] "Empresas" / "Gestão de Empresas"
10700 mnuTabelas - R[Entidades > Sistema | Sistema > Configuração] M[&Ficheiros] "Tabelas"
0 ListaClientes C70101 R[Vendas > Dados de Clientes] M[popClientes] "Lista de Clientes"
0 mnuTabelasClientes - R[Vendas > Dados de Clientes | Compras > Dados de Fornecedores] M[popClientes | popFornecedores] "Tabelas"
30110 OrcamentosCli W30110 R[Vendas > Emissão de Documentos a Clientes] M[&Movimentos > Orçamentação] "Orçamentos" / "Emissão de Orçamentos a Clientes"
30210 AutosMedicaoCli W30210 R[Vendas > Emissão de Documentos a Clientes] M[&Movimentos > Orçamentação] "Medições" / "Registo de Autos de Medição de Clientes"
30320 EncomendasCli W30320 R[Vendas > Emissão de Documentos a Clientes] M[&Movimentos # Clientes] "Encomendas" / "Registo de Encomendas de Clientes"
30410 DocumentosCli W30410 R[Vendas > Emissão de Documentos a Clientes] M[&Movimentos # Clientes] "Vendas" / "Emissão de Documentos para Clientes"
30451 DocGuiasCli W30451 R[Vendas > Emissão de Documentos a Clientes] M[&Movimentos # Clientes] "Guias" / "Emissão de Guias para Clientes"
30461 DocOutrosCli W30461 R[Vendas > Emissão de Documentos a Clientes] M[&Movimentos # Clientes] "Diversos" / "Emissão de Outros Documentos para Clientes"
60100 CCorrentesCli C60100 R[Vendas > Contas Correntes de Clientes | Tesouraria > Clientes] M[&Tesouraria # Clientes | popCCCli] "Contas Correntes de Clientes"
60400 LiquidacoesCli C60400 R[Vendas > Contas Correntes de Clientes | Tesouraria > Clientes] M[&Tesouraria # Clientes] "Recebimentos" / "Emissão de Recibos a Clientes"
0 ListaFornecedores C70151 R[Compras > Dados de Fornecedores] M[popFornecedores] "Lista de Fornecedores"
30120 OrcamentosFor W30120 R[Compras > Registo de Documentos de Fornecedores] M[&Movimentos > Orçamentação] "Orçamentos" / "Registo de Orçamentos de Fornecedores"
30220 AutosMedicaoFor W30220 R[Compras > Registo de Documentos de Fornecedores] M[&Movimentos > Orçamentação] "Medições" / "Registo de Autos de Medição de Fornecedores"
30330 EncomendasFor W30330 R[Compras > Registo de Documentos de Fornecedores] M[&Movimentos # Fornecedores] "Encomendas" / "Emissão de Encomendas a Fornecedores"
30420 DocumentosFor W30420 R[Compras > Registo de Documentos de Fornecedores] M[&Movimentos # Fornecedores] "Compras" / "Registo de Documentos de Fornecedores"
30452 DocGuiasFor W30452 R[Compras > Registo de Documentos de Fornecedores] M[&Movimentos # Fornecedores] "Guias" / "Emissão de Guias para Fornecedores"
30462 DocOutrosFor W30462 R[Compras > Registo de Documentos de Fornecedores] M[&Movimentos # Fornecedores] "Diversos" / "Emissão de Outros Documentos para Fornecedores"
60200 CCorrentesFor C60200 R[Compras > Contas Correntes de Fornecedores | Tesouraria > Fornecedores] M[&Tesouraria # Fornecedores | popCCFor] "Contas Correntes de Fornecedores"
60500 LiquidacoesFor C60500 R[Compras > Contas Correntes de Fornecedores | Tesouraria > Fornecedores] M[&Tesouraria # Fornecedores] "Pagamentos" / "Emissão de Pagamentos a Fornecedores"
0 ListaArtigos C70401 R[Artigos > Dados de Artigos] M[popArtigos] "Lista de Artigos"
0 FichaNumSeries C10400 R[Artigos > Dados de Artigos > Consultas] M[popArtigos > Consultas | &Ficheiros > Consultas] "Ficha de Números de Série"
0 FichaReferencias C10400 R[Artigos > Dados de Artigos > Consultas] M[popArtigos > Consultas | &Ficheiros > Consultas] "Ficha de Referências (Cores e Tamanhos)"
0 FichaLotes C10400 R[Artigos > Dados de Artigos > Consultas] M[popArtigos > Consultas | &Ficheiros > Consultas] "Ficha de Lotes"
0 mnuTabelasArtigos - R[Artigos > Dados de Artigos] M[popArtigos] "Tabelas"
30510 GestaoPrecos C30510 R[Artigos > Dados de Artigos] M[&Movimentos # Artigos] "Gestão de Preços"
30520 FichaCompostos C10700 R[Artigos > Dados de Artigos] M[&Movimentos # Artigos] "Gestão de Artigos Compostos"
30550 MovStocksArmz W30550 R[Artigos > Documentos de Movimentação de Stocks] M[&Movimentos # Artigos] "Entradas e Saídas de Armazém" / "Entradas/Saídas (Armazéns)"
30560 MovStocksObras W30560 R[Artigos > Documentos de Movimentação de Stocks] M[&Movimentos # Artigos] "Entradas e Saídas de Obra" / "Entradas/Saídas (Obras)"
30570 DocInventarios W30570 R[Artigos > Documentos de Movimentação de Stocks] M[&Movimentos # Artigos] "Inventários"
30580 Producoes W30580 R[Artigos > Produção] M[&Movimentos # Artigos] "Ordem de Produção"
0 mnuTabelasProducao - R[Artigos > Produção] M[] "Tabelas de Produção"
0 ListaObras C70310 R[Obras > Dados de Obras] M[] "Lista de Obras"
0 mnuTabelasObras - R[Obras > Dados de Obras] M[Obras] "Tabelas"
20020 GestaoFraccoes C20020 R[Obras > Movimentos de Obra] M[Obras] "Gestão de Fracções"
20030 RegistoMovsCustos C20030 R[Obras > Movimentos de Obra > Custos && Receitas] M[Obras > Custos && Receitas] "Lançamento de Custos"
20040 RegistoMovsReceitas C20040 R[Obras > Movimentos de Obra > Custos && Receitas] M[Obras > Custos && Receitas] "Lançamento de Receitas"
20031 GestaoMovsCustos C20031 R[Obras > Movimentos de Obra > Custos && Receitas] M[Obras > Custos && Receitas] "Gestão de Lançamento de Custos"
20041 GestaoMovsReceitas C20041 R[Obras > Movimentos de Obra > Custos && Receitas] M[Obras > Custos && Receitas] "Gestão de Lançamento de Receitas"
20050 RegistoMovsOrcamentosCli C20050 R[Obras > Movimentos de Obra > Orçamentos] M[Obras > Orçamentos] "Lançamento de Orçamentos (Venda)"
20060 RegistoMovsOrcamentosFor C20060 R[Obras > Movimentos de Obra > Orçamentos] M[Obras > Orçamentos] "Lançamento de Orçamentos (Compra)"
20051 GestaoMovsOrcamentosCli C20051 R[Obras > Movimentos de Obra > Orçamentos] M[Obras > Orçamentos] "Gestão de Lançamento de Orçamentos (Venda)"
20061 GestaoMovsOrcamentosFor C20061 R[Obras > Movimentos de Obra > Orçamentos] M[Obras > Orçamentos] "Gestão de Lançamento de Orçamentos (Compra)"
20070 RegistoMovsMedicoesCli C20070 R[Obras > Movimentos de Obra > Autos de Medição] M[Obras > Autos de Medição] "Lançamento de Medições (Clientes)"
20080 RegistoMovsMedicoesFor C20080 R[Obras > Movimentos de Obra > Autos de Medição] M[Obras > Autos de Medição] "Lançamento de Medições (Fornecedores)"
20071 GestaoMovsMedicoesCli C20071 R[Obras > Movimentos de Obra > Autos de Medição] M[Obras > Autos de Medição] "Gestão de Lançamento de Medições (Clientes)"
20081 GestaoMovsMedicoesFor C20081 R[Obras > Movimentos de Obra > Autos de Medição] M[Obras > Autos de Medição] "Gestão de Lançamento de Medições (Fornecedores)"
0 ListaPessoal C70501 R[Pessoal > Dados de Pessoal] M[] "Lista de Pessoal"
40900 mnuTabelasPessoal - R[Pessoal > Dados de Pessoal] M[&Pessoal] "Tabelas de Pessoal"
40200 RegHorasPessoal C40200 R[Pessoal > Movimentos de Pessoal] M[&Pessoal] "Registo de Horas"
40210 GestaoHorasPessoal C40210 R[Pessoal > Movimentos de Pessoal] M[&Pessoal] "Gestão de Horas de Pessoal"
40150 RegFinanPessoal C40150 R[Pessoal > Movimentos de Pessoal] M[&Pessoal] "Registo de Informação Financeira"
40300 VencimentosPessoal C40300 R[Pessoal > Movimentos de Pessoal] M[&Pessoal] "Apuramento de Vencimentos"
0 ListaEquipamentos C70551 R[Equipamentos > Dados de Equipamentos] M[] "Lista de Equipamentos"
0 mnuTabelasEquipamentos - R[Equipamentos > Dados de Equipamentos] M[&Equipamentos] "Tabela de Equipamentos"
50200 RegHorasEquipamentos C50200 R[Equipamentos > Movimentos de Equipamentos] M[&Equipamentos] "Registo de Utilização"
50250 GestaoHorasEquip C50250 R[Equipamentos > Movimentos de Equipamentos] M[&Equipamentos] "Gestão de Utilização"
50300 RegistoCustosEquipamentos C50300 R[Equipamentos > Movimentos de Equipamentos] M[&Equipamentos] "Registo de Custos"
50350 GestaoCustosEquipamentos C50350 R[Equipamentos > Movimentos de Equipamentos] M[&Equipamentos] "Gestão de Custos"
60310 CCPendentesCli C60310 R[Tesouraria > Clientes] M[&Tesouraria # Clientes | popCCCli] "Análise de Pendentes de Clientes"
60320 CCPendentesFor C60320 R[Tesouraria > Fornecedores] M[&Tesouraria # Fornecedores | popCCFor] "Análise de Pendentes de Fornecedores"
60650 BankContas C60650 R[Tesouraria > Contas Bancárias] M[&Bancos] "Contas Bancárias"
60660 BankMovs C60660 R[Tesouraria > Contas Bancárias] M[&Bancos] "Registo de Movimentos"
60670 BankCheques C60670 R[Tesouraria > Contas Bancárias] M[&Bancos] "Emissão de Cheques"
0 mnuTabelasBancos - R[Tesouraria > Contas Bancárias] M[&Bancos] "Tabelas"
60610 Bancos C60610 R[] M[mnuTabelasBancos] "Ficha de Bancos"
60620 Classificacoes C60620 R[] M[mnuTabelasBancos] "Tabela de Classificações"
80500 ListaContactos C80500 R[Utilitários > Contactos] M[&Utilitários] "Lista de Contactos"
0 mnuTabelasContactos - R[Utilitários > Contactos] M[] "Tabelas"
80100 Agenda C80100 R[Utilitários > Diversos] M[&Utilitários] "Agenda e Tarefas"
80200 FolhaCalculo C80200 R[Utilitários > Diversos] M[&Utilitários] "Folha de Cálculo"
80300 Internet C80300 R[Utilitários > Diversos] M[&Utilitários] "Explorador de Internet"
80800 EditorTexto C80800 R[Utilitários > Diversos] M[&Utilitários] "Editor de Texto"
80600 ArquivoDigital C80600 R[Utilitários > Arquivo Digital] M[&Utilitários] "Arquivo Digital"
0 mnuTabelasArquivo - R[Utilitários > Arquivo Digital] M[] "Tabelas"
0 mnuTabelasSeguros - R[Utilitários > Seguros] M[] "Tabelas"
30001 RePrintDocs I30001 R[Utilitários > Movimentos] M[&Movimentos] "Re-Impressão de Documentos"
30002 FactDocs I30002 R[Utilitários > Movimentos] M[&Movimentos] "Facturação de Documentos"
30003 FactAvencas I30003 R[Utilitários > Movimentos] M[&Movimentos] "Facturação de Avenças"
80910 RegistoAnotacoes C80910 R[] M[&Utilitários] "Registo de Anotações"
80920 RegistoAnexos C80920 R[] M[&Utilitários] "Registo de Anexos"
80700 ListagemPedidos C80700 R[] M[&Utilitários] "Pedidos/Suporte"
80400 EnvioEmailsSMS C80400 R[] M[&Utilitários] "Envio de Emails/SMS"
90210 DefGeral C90210 R[Sistema > Configuração] M[&Sistema # Configuração] "Definições Gerais"
90230 CfgDoc C90230 R[Sistema > Configuração] M[&Sistema # Configuração] "Configuração de Documentos"
90220 CabecalhosRodapes C90220 R[Sistema > Configuração] M[&Sistema # Configuração] "Personalizar Cabeçalhos e Rodapés"
0 Caixas W0 R[Sistema > Configuração > Pontos de Venda (TPV/POS)] M[&Sistema > Pontos de Venda (TPV/POS)] "Contas de Caixa"
0 Impressoras W0 R[Sistema > Configuração > Pontos de Venda (TPV/POS)] M[&Sistema > Pontos de Venda (TPV/POS)] "Impressoras de Talões"
0 Visores W0 R[Sistema > Configuração > Pontos de Venda (TPV/POS)] M[&Sistema > Pontos de Venda (TPV/POS)] "Visores de Cliente"
0 Balancas W0 R[Sistema > Configuração > Pontos de Venda (TPV/POS)] M[&Sistema > Pontos de Venda (TPV/POS)] "Balanças"
0 Terminais W0 R[Sistema > Configuração > Pontos de Venda (TPV/POS)] M[&Sistema > Pontos de Venda (TPV/POS)] "Terminais de Venda"
0 Gavetas - HD R[Sistema > Configuração > Pontos de Venda (TPV/POS)] M[&Sistema > Pontos de Venda (TPV/POS)] "Gavetas de Dinheiro"
0 BotoesAcessoRapido - HD R[Sistema > Configuração > Pontos de Venda (TPV/POS)] M[&Sistema > Pontos de Venda (TPV/POS)] "Botões de Acesso Rápido"
90250 ReportsReg C90250 R[Sistema > Configuração] M[&Sistema # Configuração] "Registo de Formulários"
90500 MudarUtilizador - R[Sistema > Utilizadores] M[&Sistema # Utilizadores] "Mudar de Utilizador"
0 AlterarPassword - R[Sistema > Utilizadores] M[] "Alterar a palavra chave do utilizador actual."
90600 MudarEmpresa - R[Sistema > Empresas] M[&Sistema # Empresas] "Mudar de Empresa"
90101 ReOpenDocs C90101 R[Manutenção > Operações] M[&Sistema # Operações] "Abertura/Anulação de documentos"
90102 RecalcStocks C90102 R[Manutenção > Operações] M[&Sistema # Operações] "Recálculo de Stocks"
90103 AcessoDadosSQL - HD R[Manutenção > Operações] M[&Sistema # Operações] "Acesso a dados via SQL"
0 ActualizarIVA C10700 R[Manutenção > Operações] M[&Sistema # Operações] "Actualização de IVA"
90110 FazerBackup C90110 R[Manutenção > Cópias de Segurança] M[&Sistema # Cópias de Segurança] "Fazer Cópias de Segurança"
90120 ReporBackup C90120 R[Manutenção > Cópias de Segurança] M[&Sistema # Cópias de Segurança] "Repor Cópias de Segurança"
0 VistaModerna - R[] M[&Sistema] "Vista Moderna"
0 ConsultarAjuda - R[Manutenção > Ajuda] M[A&juda] "Consultar a ajuda"
0 VisitarInternet - R[Manutenção > Ajuda] M[A&juda] "Visitar a Brontavic® na Internet"
0 EnviarEmail - R[Manutenção > Ajuda] M[A&juda] "Enviar email à Brontavic®"
0 AcercaDe - R[Manutenção > Ajuda] M[A&juda] "Acerca deste produto"
0 VistaClassica - R[] M[Aplicação] "Vista Clássica"
0 SairPrograma - R[] M[Aplicação] "Sair do programa"
70100 expClientes - R[Exploração > Geral > Entidades] M[Exp&loração # Entidades] "Clientes"
70150 expFornecedores - R[Exploração > Geral > Entidades] M[Exp&loração # Entidades] "Fornecedores"
70400 expArtigos - R[Exploração > Geral] M[Exp&loração # Entidades] "Artigos"
70200 expContactos - R[Exploração > Geral > Entidades] M[Exp&loração # Entidades] "Contactos"
70250 expVendedores - R[Exploração > Geral > Entidades] M[Exp&loração # Entidades] "Vendedores"
70300 expObras - R[Exploração > Obras] M[Exp&loração # Obras] "Obras"
70500 expPessoal - R[Exploração > Obras] M[Exp&loração # Obras] "Pessoal"
70550 expEquipamentos - R[Exploração > Obras] M[Exp&loração # Obras] "Equipamentos"
70600 expContasCorrentes - R[Exploração > Geral > Tesouraria] M[Exp&loração # Tesouraria] "Contas Correntes"
71100 expBancos - R[Exploração > Geral > Tesouraria] M[Exp&loração # Tesouraria] "Bancos"
70900 expOrc - R[] M[Exp&loração # Documentos] "Orçamentação"
70700 expEnc - R[] M[Exp&loração # Documentos] "Encomendas"
70800 expFact - R[] M[Exp&loração # Documentos] "Facturação"
71200 expGuias - R[] M[Exp&loração # Documentos] "Guias"
71300 expOutros - R[] M[Exp&loração # Documentos] "Documentos Diversos"
71000 expLiq - R[] M[Exp&loração # Documentos] "Liquidações"
99900 expDiversos - R[Exploração > Outros] M[Exp&loração # Diversos] "Diversos"
91000 expPOS - R[Exploração > Geral] M[Exp&loração # Diversos] "POS"
70101 ListagemClientes C70101 R[] M[expClientes] "Listagem de Clientes"
70102 AnaliseCliContactos C70102 R[] M[expClientes] "Listagem de Contactos de Clientes"
70103 AnaliseCliAnotacoes C70103 R[] M[expClientes] "Listagem de Anotações de Clientes"
70104 AnaliseCliAnexos C70104 R[] M[expClientes] "Listagem de Anexos de Clientes"
70105 AnaliseCliCartoes C70105 R[] M[expClientes] "Listagem de Cartões de Clientes"
70151 ListagemFornecedores C70151 R[] M[expFornecedores] "Listagem de Fornecedores"
70152 AnaliseForContactos C70152 R[] M[expFornecedores] "Listagem de Contactos de Fornecedores"
70153 AnaliseForAnotacoes C70153 R[] M[expFornecedores] "Listagem de Anotações de Fornecedores"
70154 AnaliseForAnexos C70154 R[] M[expFornecedores] "Listagem de Anexos de Fornecedores"
70601 ListCCCli C70601 R[] M[expContasCorrentes | expClientes # Contas Correntes Clientes | popCCCli] "Listagem de Contas Correntes de Clientes"
70610 AnaliseGraficaCCCli C70610 R[] M[expContasCorrentes | expClientes # Contas Correntes Clientes | popCCCli] "Gráfico de Contas Correntes de Clientes"
70611 AnalisePivotCCCli C70611 R[] M[expContasCorrentes | expClientes # Contas Correntes Clientes | popCCCli] "Análise Dinâmica de Contas Correntes de Clientes"
70602 ListCCFor C70602 R[] M[expContasCorrentes | expFornecedores # Contas Correntes Fornecedores | popCCFor] "Listagem de Contas Correntes de Fornecedores"
70612 AnaliseGraficaCCFor C70612 R[] M[expContasCorrentes | expFornecedores # Contas Correntes Fornecedores | popCCFor] "Gráfico de Contas Correntes de Fornecedores"
70613 AnalisePivotCCFor C70613 R[] M[expContasCorrentes | expFornecedores # Contas Correntes Fornecedores | popCCFor] "Análise Dinâmica de Contas Correntes de Fornecedores"
70201 ListagemContactos - D R[] M[expContactos] "Listagem de Contactos"
70202 AnaliseContactosAnotacoes C70103 R[] M[expContactos] "Listagem de Anotações de Contactos"
70203 AnaliseContactosAnexos C70104 R[] M[expContactos] "Listagem de Anexos de Contactos"
70251 ListagemVendedores C70101 R[] M[expVendedores] "Listagem de Vendedores"
70252 AnaliseVendedoresAnotacoes C70103 R[] M[expVendedores] "Listagem de Anotações de Vendedores"
70253 AnaliseVendedoresAnexos C70104 R[] M[expVendedores] "Listagem de Anexos de Vendedores"
70401 ListagemArtigos C70401 R[] M[expArtigos] "Listagem de Artigos"
70402 AnaliseStkGrelhas C70402 R[] M[expArtigos] "Listagem de Referências (Cores e Tamanhos)"
70403 AnaliseNumSeries C70403 R[] M[expArtigos] "Listagem de Números de Série"
70404 AnaliseLotes C70404 R[] M[expArtigos] "Listagem de Lotes"
70405 AnaliseStkAnotacoes C70405 R[] M[expArtigos] "Listagem de Anotações de Artigos"
70406 AnaliseStkAnexos C70406 R[] M[expArtigos] "Listagem de Anexos de Artigos"
70409 expStocks - R[] M[expArtigos] "Informação de Stocks"
70410 AnaliseStkArmz C70410 R[] M[expStocks] "Listagem de Stocks de Artigos por Armazém"
70411 AnaliseStkArmzTotais C70411 R[] M[expStocks] "Listagem de Stocks de Artigos [Totais]"
70417 AnaliseStkRutura C70417 R[] M[expStocks] "Listagem de Artigos em Rutura de Stock"
70412 AnaliseStkGrelhasArmz C70412 R[] M[expStocks] "Listagem de Stocks de Cores e Tamanhos por Armazém"
70413 AnaliseStkGrelhasArmzTotais C70413 R[] M[expStocks] "Listagem de Stocks de Cores e Tamanhos [Totais]"
70414 AnaliseStkLotesArmz C70414 R[] M[expStocks] "Listagem de Stocks de Lotes por Armazém"
70415 AnaliseStkLotesArmzTotais C70415 R[] M[expStocks] "Listagem de Stocks de Lotes [Totais]"
70416 AnaliseStkNumSeriesArmz C70416 R[] M[expStocks] "Listagem de Stocks de Números de Série"
70419 expMovimentosStock - R[] M[expArtigos] "Movimentos de Stock"
70420 AnaliseStkMovs C70420 R[] M[expMovimentosStock] "Listagem de Movimentos de Stock de Artigos"
70421 AnaliseStkMovsGrelhas C70421 R[] M[expMovimentosStock] "Listagem de Movimentos de Stock de Cores e Tamanhos"
70422 AnaliseStkMovsNumSeries C70422 R[] M[expMovimentosStock] "Listagem de Movimentos de Stock de Números de Série"
70423 AnaliseStkMovsLotes C70423 R[] M[expMovimentosStock] "Listagem de Movimentos de Stock de Lotes"
70429 expDocStocks - R[] M[expArtigos] "Entradas e Saídas de Armazém"
70430 AnaliseDocStocks C70430 R[] M[expDocStocks] "Listagem de Entradas e Saídas por Documento"
70431 AnaliseDocStocksStk C70431 R[] M[expDocStocks] "Listagem de Entradas e Saídas por Artigos"
70432 AnaliseDocStocksGrelhas C70432 R[] M[expDocStocks] "Listagem de Entradas e Saídas por Cores e Tamanhos"
70433 AnaliseDocStocksNumSeries C70433 R[] M[expDocStocks] "Listagem de Entradas e Saídas por Números de Série"
70434 AnaliseDocStocksLotes C70434 R[] M[expDocStocks] "Listagem de Entradas e Saídas por Lotes"
70449 expProducoes - R[] M[expArtigos] "Produções"
70450 AnaliseProducoes C70450 R[] M[expProducoes # Listagens] "Listagem de Produções"
70460 AnaliseGraficaProducoes C70460 R[] M[expProducoes # Gráficos] "Gráfico de Produções"
70470 AnalisePivotProducoes - D R[] M[expProducoes # Tabelas Dinâmicas] "Análise Dinâmica de Produções"
71101 AnaliseBancos C71101 R[] M[expBancos] "Listagem de Movimentos"
71102 AnaliseGraficaBankMovs C71102 R[] M[expBancos] "Gráfico de Movimentos Bancários"
71103 AnalisePivotBankMovs C71103 R[] M[expBancos] "Análise Dinâmica de Movimentos Bancários"
91001 AnaliseValesCheques C91001 R[] M[expPOS] "Listagem de Vales e Cheques Oferta"
70310 ListagemObras C70310 R[] M[expObras] "Listagem de Obras"
70311 AnaliseObrasAnotacoes C70311 R[] M[expObras] "Listagem de Anotações de Obras"
70312 AnaliseObrasContactos C70312 R[] M[expObras] "Listagem de Responsáveis de Obra"
70313 AnaliseObrasAnexos C70313 R[] M[expObras] "Listagem de Anexos de Obras"
70314 AnalisePivotObras C70310 R[] M[expObras] "Análise Dinâmica de Obras"
70319 expMovimentosObras - R[] M[expObras] "Listagens de Movimentos"
70320 AnaliseMovimentosObras C70320 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos (Todos)"
70321 AnaliseMovsDetalheObras C70321 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos por Artigos (Todos)"
70322 AnaliseMovimentos0Obras C70322 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos (Custos)"
70323 AnaliseMovs0DetalheObras C70323 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos por Artigos (Custos)"
70324 AnaliseMovimentos1Obras C70324 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos (Receitas)"
70325 AnaliseMovs1DetalheObras C70325 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos por Artigos (Receitas)"
70326 AnaliseMovimentos2Obras C70326 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos (Orçamentos Compra)"
70327 AnaliseMovs2DetalheObras C70327 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos por Artigos (Orçamentos Compra)"
70328 AnaliseMovimentos3Obras C70328 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos (Orçamentos Venda)"
70329 AnaliseMovs3DetalheObras C70329 R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos por Artigos (Orçamentos Venda)"
70330 AnaliseMovimentos4Obras - R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos (Medições Clientes)"
70331 AnaliseMovs4DetalheObras - R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos por Artigos (Medições Clientes)"
70332 AnaliseMovimentos5Obras - R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos (Medições Fornecedores)"
70333 AnaliseMovs5DetalheObras - R[] M[expMovimentosObras # Listagens] "Listagem de Movimentos por Artigos (Medições Fornecedores)"
70334 AnaliseGraficaObrasMovimentos C70334 R[] M[expMovimentosObras # Gráficos] "Gráfico de Movimentos (Todos)"
70335 AnaliseGraficaObrasMovimentosDetalhe - R[] M[expMovimentosObras # Gráficos] "Gráfico de Movimentos por Artigos (Todos)"
70336 AnalisePivotObrasMovimentos C70336 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos (Todos)"
70337 AnalisePivotObrasMovimentosDetalhe C70337 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos por Artigos (Todos)"
70338 AnalisePivotObrasMovimentosCustos C70338 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos (Custos)"
70339 AnalisePivotObrasMovimentosCustosDetalhe C70339 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos por Artigos (Custos)"
70340 AnalisePivotObrasMovimentosReceitas C70340 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos (Receitas)"
70341 AnalisePivotObrasMovimentosReceitasDetalhe C70341 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos por Artigos (Receitas)"
70342 AnalisePivotObrasMovimentosOrcamentos0 C70342 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos (Orçamentos Compra)"
70343 AnalisePivotObrasMovimentosOrcamentos0Detalhe C70343 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos por Artigos (Orçamentos Compra)"
70344 AnalisePivotObrasMovimentosOrcamentos1 C70344 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos (Orçamentos Venda)"
70345 AnalisePivotObrasMovimentosOrcamentos1Detalhe C70345 R[] M[expMovimentosObras # Tabelas Dinâmicas] "Análise Dinâmica de Movimentos por Artigos (Orçamentos Venda)"
70501 ListagemPessoal C70501 R[] M[expPessoal] "Listagem de Pessoal"
70502 AnalisePessoalAnotacoes C70502 R[] M[expPessoal] "Listagem de Anotações de Pessoal"
70503 AnalisePessoalAnexos C70503 R[] M[expPessoal] "Listagem de Anexos de Pessoal"
70510 AnaliseHorasPessoal C70510 R[] M[expPessoal] "Listagem de Horas de Pessoal"
70511 AnaliseFinanPessoal C70511 R[] M[expPessoal] "Listagem Financeira de Pessoal"
70520 AnaliseGraficaHorasPessoal C70520 R[] M[expPessoal] "Gráfico de Horas de Pessoal"
70521 AnaliseGraficaFinanPessoal C70521 R[] M[expPessoal] "Gráfico Financeiro de Pessoal"
70530 AnalisePivotHorasPessoal C70530 R[] M[expPessoal] "Análise Dinâmica de Horas de Pessoal"
70551 ListagemEquipamentos C70551 R[] M[expEquipamentos] "Listagem de Equipamentos"
70552 AnaliseEquipamentosAnotacoes C70552 R[] M[expEquipamentos] "Listagem de Anotações de Equipamentos"
70553 AnaliseEquipamentosAnexos C70553 R[] M[expEquipamentos] "Listagem de Anexos de Equipamentos"
70560 AnaliseHorasEquipamentos C70560 R[] M[expEquipamentos] "Listagem de Utilização de Equipamentos"
70561 AnaliseCustosEquipamentos C70561 R[] M[expEquipamentos] "Listagem de Custos de Equipamentos"
70570 AnaliseGraficaHorasEquipamentos C70570 R[] M[expEquipamentos] "Gráfico de Utilização de Equipamentos"
70571 AnaliseGraficaCustosEquipamentos C70571 R[] M[expEquipamentos] "Gráfico de Custos de Equipamentos"
70580 AnalisePivotHorasEquipamentos C70580 R[] M[expEquipamentos] "Análise Dinâmica de Utilização de Equipamentos"
70581 AnalisePivotCustosEquipamentos C70581 R[] M[expEquipamentos] "Análise Dinâmica de Custos de Equipamentos"
99901 Saft C99901 R[] M[expDiversos] "Listagem SAFT"
99910 QueryBuilder C99910 R[] M[expDiversos] "Consulta Avançada"
71150 expSeguros - R[] M[expDiversos] "Seguros"
71151 ListagemSeguros C71151 R[] M[expSeguros] "Listagem de Seguros"
99999 RelatoriosLivres P99999 R[] M[expDiversos # Relatórios Livres] "Relatórios Livres"
70902 AnaliseOrcDocCli C70902 R[Exploração > Análise de Documentos de Clientes > Listagens > Orçamentos] M[expOrc > Clientes # Listagens] "Listagem de Orçamentos por Documento"
70903 AnaliseOrcStkCli C70903 R[Exploração > Análise de Documentos de Clientes > Listagens > Orçamentos] M[expOrc > Clientes # Listagens] "Listagem de Orçamentos por Artigos"
70904 AnaliseOrcCustosCli C70904 R[Exploração > Análise de Documentos de Clientes > Listagens > Orçamentos] M[expOrc > Clientes # Listagens] "Listagem de Orçamentos por Custos"
70907 AnaliseGraficaOrcDocCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Orçamentos] M[expOrc > Clientes # Gráficos] "Gráfico de Orçamentos por Documento"
70908 AnaliseGraficaOrcStkCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Orçamentos] M[expOrc > Clientes # Gráficos] "Gráfico de Orçamentos por Artigos"
70909 AnaliseGraficaOrcCustosCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Orçamentos] M[expOrc > Clientes # Gráficos] "Gráfico de Orçamentos por Custos"
70910 AnalisePivotOrcDocCli C70910 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Orçamentos] M[expOrc > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Orçamentos por Documento"
70911 AnalisePivotOrcStkCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Orçamentos] M[expOrc > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Orçamentos por Artigos"
70912 AnalisePivotOrcCustosCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Orçamentos] M[expOrc > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Orçamentos por Custos"
70702 AnaliseEncDocCli C70702 R[Exploração > Análise de Documentos de Clientes > Listagens > Encomendas] M[expEnc > Clientes # Listagens] "Listagem de Encomendas por Documento"
70703 AnaliseEncStkCli C70703 R[Exploração > Análise de Documentos de Clientes > Listagens > Encomendas] M[expEnc > Clientes # Listagens] "Listagem de Encomendas por Artigos"
70704 AnaliseEncIvasCli C70704 R[Exploração > Análise de Documentos de Clientes > Listagens > Encomendas] M[expEnc > Clientes # Listagens] "Listagem de Encomendas por Ivas"
70705 AnaliseEncGrelhasCli C70705 R[Exploração > Análise de Documentos de Clientes > Listagens > Encomendas] M[expEnc > Clientes # Listagens] "Listagem de Encomendas por Cores e Tamanhos"
70706 AnaliseGraficaEncDocCli C70706 R[Exploração > Análise de Documentos de Clientes > Gráficos > Encomendas] M[expEnc > Clientes # Gráficos] "Gráfico de Encomendas por Documento"
70707 AnaliseGraficaEncStkCli C70707 R[Exploração > Análise de Documentos de Clientes > Gráficos > Encomendas] M[expEnc > Clientes # Gráficos] "Gráfico de Encomendas por Artigos"
70708 AnaliseGraficaEncIvasCli C70708 R[Exploração > Análise de Documentos de Clientes > Gráficos > Encomendas] M[expEnc > Clientes # Gráficos] "Gráfico de Encomendas por Ivas"
70709 AnaliseGraficaEncGrelhasCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Encomendas] M[expEnc > Clientes # Gráficos] "Gráfico de Encomendas por Cores e Tamanhos"
70710 AnalisePivotEncDocCli C70710 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Encomendas] M[expEnc > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Encomendas por Documento"
70711 AnalisePivotEncStkCli C70711 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Encomendas] M[expEnc > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Encomendas por Artigos"
70712 AnalisePivotEncIvasCli C70712 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Encomendas] M[expEnc > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Encomendas por Ivas"
70713 AnalisePivotEncGrelhasCli C70713 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Encomendas] M[expEnc > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Encomendas por Cores e Tamanhos"
70802 AnaliseFactDocCli C70802 R[Exploração > Análise de Documentos de Clientes > Listagens > Vendas] M[expFact > Clientes # Listagens] "Listagem de Vendas por Documento"
70803 AnaliseFactStkCli C70803 R[Exploração > Análise de Documentos de Clientes > Listagens > Vendas] M[expFact > Clientes # Listagens] "Listagem de Vendas por Artigos"
70804 AnaliseFactIvasCli C70804 R[Exploração > Análise de Documentos de Clientes > Listagens > Vendas] M[expFact > Clientes # Listagens] "Listagem de Vendas por Ivas"
70805 AnaliseFactGrelhasCli C70805 R[Exploração > Análise de Documentos de Clientes > Listagens > Vendas] M[expFact > Clientes # Listagens] "Listagem de Vendas por Cores e Tamanhos"
70806 AnaliseFactNumSeriesCli C70806 R[Exploração > Análise de Documentos de Clientes > Listagens > Vendas] M[expFact > Clientes # Listagens] "Listagem de Vendas por Números de Série"
70807 AnaliseFactLotesCli C70807 R[Exploração > Análise de Documentos de Clientes > Listagens > Vendas] M[expFact > Clientes # Listagens] "Listagem de Vendas por Lotes"
70808 AnaliseGraficaFactDocCli C70808 R[Exploração > Análise de Documentos de Clientes > Gráficos > Vendas] M[expFact > Clientes # Gráficos] "Gráfico de Vendas por Documento"
70809 AnaliseGraficaFactStkCli C70809 R[Exploração > Análise de Documentos de Clientes > Gráficos > Vendas] M[expFact > Clientes # Gráficos] "Gráfico de Vendas por Artigos"
70810 AnaliseGraficaFactIvasCli C70810 R[Exploração > Análise de Documentos de Clientes > Gráficos > Vendas] M[expFact > Clientes # Gráficos] "Gráfico de Vendas por Ivas"
70811 AnaliseGraficaFactGrelhasCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Vendas] M[expFact > Clientes # Gráficos] "Gráfico de Vendas por Cores e Tamanhos"
70812 AnaliseGraficaFactNumSeriesCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Vendas] M[expFact > Clientes # Gráficos] "Gráfico de Vendas por Números de Série"
70813 AnaliseGraficaFactLotesCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Vendas] M[expFact > Clientes # Gráficos] "Gráfico de Vendas por Lotes"
70814 AnalisePivotFactDocCli C70814 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas] M[expFact > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Vendas por Documento"
70815 AnalisePivotFactStkCli C70815 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas] M[expFact > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Vendas por Artigos"
70816 AnalisePivotFactIvasCli C70816 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas] M[expFact > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Vendas por Ivas"
70817 AnalisePivotFactGrelhasCli C70817 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas] M[expFact > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Vendas por Cores e Tamanhos"
70818 AnalisePivotFactNumSeriesCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas] M[expFact > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Vendas por Números de Série"
70819 AnalisePivotFactLotesCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas] M[expFact > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Vendas por Lotes"
71202 AnaliseGuiasDocCli C71202 R[Exploração > Análise de Documentos de Clientes > Listagens > Guias] M[expGuias > Clientes # Listagens] "Listagem de Guias por Documento"
71203 AnaliseGuiasStkCli C71203 R[Exploração > Análise de Documentos de Clientes > Listagens > Guias] M[expGuias > Clientes # Listagens] "Listagem de Guias por Artigos"
71204 AnaliseGuiasIvasCli C71204 R[Exploração > Análise de Documentos de Clientes > Listagens > Guias] M[expGuias > Clientes # Listagens] "Listagem de Guias por Ivas"
71205 AnaliseGuiasGrelhasCli C71205 R[Exploração > Análise de Documentos de Clientes > Listagens > Guias] M[expGuias > Clientes # Listagens] "Listagem de Guias por Cores e Tamanhos"
71206 AnaliseGuiasNumSeriesCli C71206 R[Exploração > Análise de Documentos de Clientes > Listagens > Guias] M[expGuias > Clientes # Listagens] "Listagem de Guias por Números de Série"
71207 AnaliseGuiasLotesCli C71207 R[Exploração > Análise de Documentos de Clientes > Listagens > Guias] M[expGuias > Clientes # Listagens] "Listagem de Guias por Lotes"
71208 AnaliseGraficaGuiasDocCli C71208 R[Exploração > Análise de Documentos de Clientes > Gráficos > Guias] M[expGuias > Clientes # Gráficos] "Gráfico de Guias por Documento"
71209 AnaliseGraficaGuiasStkCli C71209 R[Exploração > Análise de Documentos de Clientes > Gráficos > Guias] M[expGuias > Clientes # Gráficos] "Gráfico de Guias por Artigos"
71210 AnaliseGraficaGuiasIvasCli C71210 R[Exploração > Análise de Documentos de Clientes > Gráficos > Guias] M[expGuias > Clientes # Gráficos] "Gráfico de Guias por Ivas"
71211 AnaliseGraficaGuiasGrelhasCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Guias] M[expGuias > Clientes # Gráficos] "Gráfico de Guias por Cores e Tamanhos"
71212 AnaliseGraficaGuiasNumSeriesCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Guias] M[expGuias > Clientes # Gráficos] "Gráfico de Guias por Números de Série"
71213 AnaliseGraficaGuiasLotesCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Guias] M[expGuias > Clientes # Gráficos] "Gráfico de Guias por Lotes"
71214 AnalisePivotGuiasDocCli C71214 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias] M[expGuias > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Documento"
71215 AnalisePivotGuiasStkCli C71215 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias] M[expGuias > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Artigos"
71216 AnalisePivotGuiasIvasCli C71216 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias] M[expGuias > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Ivas"
71217 AnalisePivotGuiasGrelhasCli C71217 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias] M[expGuias > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Cores e Tamanhos"
71218 AnalisePivotGuiasNumSeriesCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias] M[expGuias > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Números de Série"
71219 AnalisePivotGuiasLotesCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias] M[expGuias > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Lotes"
71302 AnaliseOutrosDocCli C71302 R[Exploração > Análise de Documentos de Clientes > Listagens > Diversos] M[expOutros > Clientes # Listagens] "Listagem de Diversos por Documento"
71303 AnaliseOutrosStkCli C71303 R[Exploração > Análise de Documentos de Clientes > Listagens > Diversos] M[expOutros > Clientes # Listagens] "Listagem de Diversos por Artigos"
71304 AnaliseOutrosIvasCli C71304 R[Exploração > Análise de Documentos de Clientes > Listagens > Diversos] M[expOutros > Clientes # Listagens] "Listagem de Diversos por Ivas"
71305 AnaliseOutrosGrelhasCli C71305 R[Exploração > Análise de Documentos de Clientes > Listagens > Diversos] M[expOutros > Clientes # Listagens] "Listagem de Diversos por Cores e Tamanhos"
71306 AnaliseOutrosNumSeriesCli C71306 R[Exploração > Análise de Documentos de Clientes > Listagens > Diversos] M[expOutros > Clientes # Listagens] "Listagem de Diversos por Números de Série"
71307 AnaliseOutrosLotesCli C71307 R[Exploração > Análise de Documentos de Clientes > Listagens > Diversos] M[expOutros > Clientes # Listagens] "Listagem de Diversos por Lotes"
71308 AnaliseGraficaOutrosDocCli C71308 R[Exploração > Análise de Documentos de Clientes > Gráficos > Diversos] M[expOutros > Clientes # Gráficos] "Gráfico de Diversos por Documento"
71309 AnaliseGraficaOutrosStkCli C71309 R[Exploração > Análise de Documentos de Clientes > Gráficos > Diversos] M[expOutros > Clientes # Gráficos] "Gráfico de Diversos por Artigos"
71310 AnaliseGraficaOutrosIvasCli C71310 R[Exploração > Análise de Documentos de Clientes > Gráficos > Diversos] M[expOutros > Clientes # Gráficos] "Gráfico de Diversos por Ivas"
71311 AnaliseGraficaOutrosGrelhasCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Diversos] M[expOutros > Clientes # Gráficos] "Gráfico de Diversos por Cores e Tamanhos"
71312 AnaliseGraficaOutrosNumSeriesCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Diversos] M[expOutros > Clientes # Gráficos] "Gráfico de Diversos por Números de Série"
71313 AnaliseGraficaOutrosLotesCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Diversos] M[expOutros > Clientes # Gráficos] "Gráfico de Diversos por Lotes"
71314 AnalisePivotOutrosDocCli C71314 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos] M[expOutros > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Documento"
71315 AnalisePivotOutrosStkCli C71315 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos] M[expOutros > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Artigos"
71316 AnalisePivotOutrosIvasCli C71316 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos] M[expOutros > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Ivas"
71317 AnalisePivotOutrosGrelhasCli C71317 R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos] M[expOutros > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Cores e Tamanhos"
71318 AnalisePivotOutrosNumSeriesCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos] M[expOutros > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Números de Série"
71319 AnalisePivotOutrosLotesCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos] M[expOutros > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Lotes"
71002 AnaliseLiquidacoesCli C71002 R[Exploração > Análise de Documentos de Clientes > Listagens > Recebimentos] M[expLiq > Clientes # Listagens] "Listagem de Recebimentos (Resumida)"
71003 AnaliseLiquidacoesDetalheCli C71003 R[Exploração > Análise de Documentos de Clientes > Listagens > Recebimentos] M[expLiq > Clientes # Listagens] "Listagem de Recebimentos (Detalhada)"
71004 AnaliseLiquidacoesMetodosCli C71004 R[Exploração > Análise de Documentos de Clientes > Listagens > Recebimentos] M[expLiq > Clientes # Listagens] "Listagem de Recebimentos (Métodos de Liquidação)"
0 AnaliseGraficaLiquidacoesCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Recebimentos] M[expLiq > Clientes # Gráficos] "Gráfico de Recebimentos (Resumida)"
0 AnaliseGraficaLiquidacoesDetalheCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Recebimentos] M[expLiq > Clientes # Gráficos] "Gráfico de Recebimentos (Detalhada)"
0 AnaliseGraficaLiquidacoesMetodosCli - D R[Exploração > Análise de Documentos de Clientes > Gráficos > Recebimentos] M[expLiq > Clientes # Gráficos] "Gráfico de Recebimentos (Métodos de Liquidação)"
0 AnalisePivotLiquidacoesCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Recebimentos] M[expLiq > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Recebimentos (Resumida)"
0 AnalisePivotLiquidacoesDetalheCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Recebimentos] M[expLiq > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Recebimentos (Detalhada)"
0 AnalisePivotLiquidacoesMetodosCli - D R[Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Recebimentos] M[expLiq > Clientes # Tabelas Dinâmicas] "Análise Dinâmica de Recebimentos (Métodos de Liquidação)"
70952 AnaliseOrcDocFor C70952 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Orçamentos] M[expOrc > Fornecedores # Listagens] "Listagem de Orçamentos por Documento"
70953 AnaliseOrcStkFor C70953 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Orçamentos] M[expOrc > Fornecedores # Listagens] "Listagem de Orçamentos por Artigos"
70954 AnaliseOrcCustosFor C70954 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Orçamentos] M[expOrc > Fornecedores # Listagens] "Listagem de Orçamentos por Custos"
70957 AnaliseGraficaOrcDocFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Orçamentos] M[expOrc > Fornecedores # Gráficos] "Gráfico de Orçamentos por Documento"
70958 AnaliseGraficaOrcStkFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Orçamentos] M[expOrc > Fornecedores # Gráficos] "Gráfico de Orçamentos por Artigos"
70959 AnaliseGraficaOrcCustosFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Orçamentos] M[expOrc > Fornecedores # Gráficos] "Gráfico de Orçamentos por Custos"
70960 AnalisePivotOrcDocFor C70960 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Orçamentos] M[expOrc > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Orçamentos por Documento"
70961 AnalisePivotOrcStkFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Orçamentos] M[expOrc > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Orçamentos por Artigos"
70962 AnalisePivotOrcCustosFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Orçamentos] M[expOrc > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Orçamentos por Custos"
70752 AnaliseEncDocFor C70752 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Encomendas] M[expEnc > Fornecedores # Listagens] "Listagem de Encomendas por Documento"
70753 AnaliseEncStkFor C70753 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Encomendas] M[expEnc > Fornecedores # Listagens] "Listagem de Encomendas por Artigos"
70754 AnaliseEncIvasFor C70754 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Encomendas] M[expEnc > Fornecedores # Listagens] "Listagem de Encomendas por Ivas"
70755 AnaliseEncGrelhasFor C70755 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Encomendas] M[expEnc > Fornecedores # Listagens] "Listagem de Encomendas por Cores e Tamanhos"
70756 AnaliseGraficaEncDocFor C70756 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Encomendas] M[expEnc > Fornecedores # Gráficos] "Gráfico de Encomendas por Documento"
70757 AnaliseGraficaEncStkFor C70757 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Encomendas] M[expEnc > Fornecedores # Gráficos] "Gráfico de Encomendas por Artigos"
70758 AnaliseGraficaEncIvasFor C70758 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Encomendas] M[expEnc > Fornecedores # Gráficos] "Gráfico de Encomendas por Ivas"
70759 AnaliseGraficaEncGrelhasFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Encomendas] M[expEnc > Fornecedores # Gráficos] "Gráfico de Encomendas por Cores e Tamanhos"
70760 AnalisePivotEncDocFor C70760 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Encomendas] M[expEnc > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Encomendas por Documento"
70761 AnalisePivotEncStkFor C70761 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Encomendas] M[expEnc > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Encomendas por Artigos"
70762 AnalisePivotEncIvasFor C70762 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Encomendas] M[expEnc > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Encomendas por Ivas"
70763 AnalisePivotEncGrelhasFor C70763 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Encomendas] M[expEnc > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Encomendas por Cores e Tamanhos"
70852 AnaliseFactDocFor C70852 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Compras] M[expFact > Fornecedores # Listagens] "Listagem de Compras por Documento"
70853 AnaliseFactStkFor C70853 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Compras] M[expFact > Fornecedores # Listagens] "Listagem de Compras por Artigos"
70854 AnaliseFactIvasFor C70854 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Compras] M[expFact > Fornecedores # Listagens] "Listagem de Compras por Ivas"
70855 AnaliseFactGrelhasFor C70855 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Compras] M[expFact > Fornecedores # Listagens] "Listagem de Compras por Cores e Tamanhos"
70856 AnaliseFactNumSeriesFor C70856 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Compras] M[expFact > Fornecedores # Listagens] "Listagem de Compras por Números de Série"
70857 AnaliseFactLotesFor C70857 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Compras] M[expFact > Fornecedores # Listagens] "Listagem de Compras por Lotes"
70858 AnaliseGraficaFactDocFor C70858 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras] M[expFact > Fornecedores # Gráficos] "Gráfico de Compras por Documento"
70859 AnaliseGraficaFactStkFor C70859 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras] M[expFact > Fornecedores # Gráficos] "Gráfico de Compras por Artigos"
70860 AnaliseGraficaFactIvasFor C70860 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras] M[expFact > Fornecedores # Gráficos] "Gráfico de Compras por Ivas"
70861 AnaliseGraficaFactGrelhasFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras] M[expFact > Fornecedores # Gráficos] "Gráfico de Compras por Cores e Tamanhos"
70862 AnaliseGraficaFactNumSeriesFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras] M[expFact > Fornecedores # Gráficos] "Gráfico de Compras por Números de Série"
70863 AnaliseGraficaFactLotesFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras] M[expFact > Fornecedores # Gráficos] "Gráfico de Compras por Lotes"
70864 AnalisePivotFactDocFor C70864 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras] M[expFact > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Compras por Documento"
70865 AnalisePivotFactStkFor C70865 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras] M[expFact > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Compras por Artigos"
70866 AnalisePivotFactIvasFor C70866 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras] M[expFact > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Compras por Ivas"
70867 AnalisePivotFactGrelhasFor C70867 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras] M[expFact > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Compras por Cores e Tamanhos"
70868 AnalisePivotFactNumSeriesFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras] M[expFact > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Compras por Números de Série"
70869 AnalisePivotFactLotesFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras] M[expFact > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Compras por Lotes"
71252 AnaliseGuiasDocFor C71252 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Guias] M[expGuias > Fornecedores # Listagens] "Listagem de Guias por Documento"
71253 AnaliseGuiasStkFor C71253 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Guias] M[expGuias > Fornecedores # Listagens] "Listagem de Guias por Artigos"
71254 AnaliseGuiasIvasFor C71254 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Guias] M[expGuias > Fornecedores # Listagens] "Listagem de Guias por Ivas"
71255 AnaliseGuiasGrelhasFor C71255 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Guias] M[expGuias > Fornecedores # Listagens] "Listagem de Guias por Cores e Tamanhos"
71256 AnaliseGuiasNumSeriesFor C71256 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Guias] M[expGuias > Fornecedores # Listagens] "Listagem de Guias por Números de Série"
71257 AnaliseGuiasLotesFor C71257 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Guias] M[expGuias > Fornecedores # Listagens] "Listagem de Guias por Lotes"
71258 AnaliseGraficaGuiasDocFor C71258 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias] M[expGuias > Fornecedores # Gráficos] "Gráfico de Guias por Documento"
71259 AnaliseGraficaGuiasStkFor C71259 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias] M[expGuias > Fornecedores # Gráficos] "Gráfico de Guias por Artigos"
71260 AnaliseGraficaGuiasIvasFor C71260 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias] M[expGuias > Fornecedores # Gráficos] "Gráfico de Guias por Ivas"
71261 AnaliseGraficaGuiasGrelhasFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias] M[expGuias > Fornecedores # Gráficos] "Gráfico de Guias por Cores e Tamanhos"
71262 AnaliseGraficaGuiasNumSeriesFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias] M[expGuias > Fornecedores # Gráficos] "Gráfico de Guias por Números de Série"
71263 AnaliseGraficaGuiasLotesFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias] M[expGuias > Fornecedores # Gráficos] "Gráfico de Guias por Lotes"
71264 AnalisePivotGuiasDocFor C71264 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias] M[expGuias > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Documento"
71265 AnalisePivotGuiasStkFor C71265 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias] M[expGuias > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Artigos"
71266 AnalisePivotGuiasIvasFor C71266 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias] M[expGuias > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Ivas"
71267 AnalisePivotGuiasGrelhasFor C71267 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias] M[expGuias > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Cores e Tamanhos"
71268 AnalisePivotGuiasNumSeriesFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias] M[expGuias > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Números de Série"
71269 AnalisePivotGuiasLotesFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias] M[expGuias > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Guias por Lotes"
71352 AnaliseOutrosDocFor C71352 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos] M[expOutros > Fornecedores # Listagens] "Listagem de Diversos por Documento"
71353 AnaliseOutrosStkFor C71353 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos] M[expOutros > Fornecedores # Listagens] "Listagem de Diversos por Artigos"
71354 AnaliseOutrosIvasFor C71354 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos] M[expOutros > Fornecedores # Listagens] "Listagem de Diversos por Ivas"
71355 AnaliseOutrosGrelhasFor C71355 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos] M[expOutros > Fornecedores # Listagens] "Listagem de Diversos por Cores e Tamanhos"
71356 AnaliseOutrosNumSeriesFor C71356 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos] M[expOutros > Fornecedores # Listagens] "Listagem de Diversos por Números de Série"
71357 AnaliseOutrosLotesFor C71357 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos] M[expOutros > Fornecedores # Listagens] "Listagem de Diversos por Lotes"
71358 AnaliseGraficaOutrosDocFor C71358 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos] M[expOutros > Fornecedores # Gráficos] "Gráfico de Diversos por Documento"
71359 AnaliseGraficaOutrosStkFor C71359 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos] M[expOutros > Fornecedores # Gráficos] "Gráfico de Diversos por Artigos"
71360 AnaliseGraficaOutrosIvasFor C71360 R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos] M[expOutros > Fornecedores # Gráficos] "Gráfico de Diversos por Ivas"
71361 AnaliseGraficaOutrosGrelhasFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos] M[expOutros > Fornecedores # Gráficos] "Gráfico de Diversos por Cores e Tamanhos"
71362 AnaliseGraficaOutrosNumSeriesFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos] M[expOutros > Fornecedores # Gráficos] "Gráfico de Diversos por Números de Série"
71363 AnaliseGraficaOutrosLotesFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos] M[expOutros > Fornecedores # Gráficos] "Gráfico de Diversos por Lotes"
71364 AnalisePivotOutrosDocFor C71364 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos] M[expOutros > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Documento"
71365 AnalisePivotOutrosStkFor C71365 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos] M[expOutros > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Artigos"
71366 AnalisePivotOutrosIvasFor C71366 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos] M[expOutros > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Ivas"
71367 AnalisePivotOutrosGrelhasFor C71367 R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos] M[expOutros > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Cores e Tamanhos"
71368 AnalisePivotOutrosNumSeriesFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos] M[expOutros > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Números de Série"
71369 AnalisePivotOutrosLotesFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos] M[expOutros > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Diversos por Lotes"
71052 AnaliseLiquidacoesFor C71052 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Pagamentos] M[expLiq > Fornecedores # Listagens] "Listagem de Pagamentos (Resumida)"
71053 AnaliseLiquidacoesDetalheFor C71053 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Pagamentos] M[expLiq > Fornecedores # Listagens] "Listagem de Pagamentos (Detalhada)"
71054 AnaliseLiquidacoesMetodosFor C71054 R[Exploração > Análise de Documentos de Fornecedores > Listagens > Pagamentos] M[expLiq > Fornecedores # Listagens] "Listagem de Pagamentos (Métodos de Liquidação)"
0 AnaliseGraficaLiquidacoesFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Pagamentos] M[expLiq > Fornecedores # Gráficos] "Gráfico de Pagamentos (Resumida)"
0 AnaliseGraficaLiquidacoesDetalheFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Pagamentos] M[expLiq > Fornecedores # Gráficos] "Gráfico de Pagamentos (Detalhada)"
0 AnaliseGraficaLiquidacoesMetodosFor - D R[Exploração > Análise de Documentos de Fornecedores > Gráficos > Pagamentos] M[expLiq > Fornecedores # Gráficos] "Gráfico de Pagamentos (Métodos de Liquidação)"
0 AnalisePivotLiquidacoesFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Pagamentos] M[expLiq > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Pagamentos (Resumida)"
0 AnalisePivotLiquidacoesDetalheFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Pagamentos] M[expLiq > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Pagamentos (Detalhada)"
0 AnalisePivotLiquidacoesMetodosFor - D R[Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Pagamentos] M[expLiq > Fornecedores # Tabelas Dinâmicas] "Análise Dinâmica de Pagamentos (Métodos de Liquidação)"
0 TabelaMoedas W10700 R[] M[] "Tabela de Moedas"
0 TabelaSeries W10700 R[] M[mnuTabelasArquivo] "Tabela de Séries"
0 TabelaIvas W10700 R[] M[mnuTabelasArtigos] "Tabela de Ivas"
0 TabelaTiposAnotacoes W10700 R[] M[] "Tabela de Tipos de Anotações"
0 TabelaTiposAnexos W10700 R[] M[] "Tabela de Tipos de Anexos"
0 TabelaCondicoesPagamento W10700 R[] M[mnuTabelasClientes] "Condições de Pagamento"
0 TabelaFormasPagamento W10700 R[] M[mnuTabelasClientes] "Formas de Pagamento"
0 TabelaTiposEntidades W10700 R[] M[mnuTabelasClientes] "Tipos de Entidades"
0 TabelaCAE W10700 R[] M[mnuTabelasClientes] "Tabela de Tipos de Actividades (CAE)"
0 TabelaRegioes W10700 R[] M[mnuTabelasClientes] "Tabela de Regiões"
0 TabelaLocais W10700 R[] M[mnuTabelasClientes] "Tabela de Locais de Carga, Descarga e Expedição"
0 TabelaIdiomas W10700 R[] M[mnuTabelasClientes] "Tabela de Idiomas"
0 TabelaCargos W10700 R[] M[mnuTabelasClientes | mnuTabelasContactos] "Tabela de Cargos"
0 TabelaDepartamentos W10700 R[] M[mnuTabelasClientes | mnuTabelasContactos | mnuTabelasPessoal | mnuTabelasArquivo] "Tabela de Departamentos"
0 TabelaTitulos W10700 R[] M[mnuTabelasClientes | mnuTabelasContactos] "Tabela de Títulos"
0 TabelaCrmFontes W10700 R[] M[mnuTabelasClientes | mnuTabelasContactos] "Tabela de Fontes de Contactos"
0 TabelaCrmCampanhas W10700 R[] M[mnuTabelasClientes | mnuTabelasContactos] "Tabela de Campanhas"
0 TabelaCrmSituacoes W10700 R[] M[mnuTabelasClientes | mnuTabelasContactos] "Tabela de Situações de Contactos"
0 TabelaCrmCategorias W10700 R[] M[mnuTabelasClientes | mnuTabelasContactos] "Tabela de Categorias de Contactos"
0 TabelaTiposTelefones W10700 R[] M[mnuTabelasClientes | mnuTabelasContactos] "Tabela de Tipos de Telefones"
10501 TabelaRubricas C10501 R[] M[mnuTabelasObras] "Tabela de Rúbricas"
0 TabelaTipologias W10700 R[] M[mnuTabelasObras] "Tabela de Tipologias"
0 TabelaTiposObra W10700 R[] M[mnuTabelasObras] "Tabela de Tipos de Obra"
0 TabelaEstadosObra W10700 R[] M[mnuTabelasObras] "Tabela de Estados de Obra"
0 TabelaEstadosFraccoes W10700 R[] M[mnuTabelasObras] "Tabela de Estados de Fracções"
0 TabelaArmazens W10700 R[] M[mnuTabelasArtigos] "Tabela de Armazéns"
0 TabelaMarcas W10700 R[] M[mnuTabelasArtigos | mnuTabelasEquipamentos] "Tabela de Marcas"
0 TabelaFamilias W10700 R[] M[mnuTabelasArtigos] "Tabela de 1ª Família"
0 TabelaSubFamilias W10700 R[] M[mnuTabelasArtigos] "Tabela de 2ª Família"
0 TabelaUnidades W10700 R[] M[mnuTabelasArtigos | mnuTabelasEquipamentos] "Tabela de Unidades"
0 TabelaFormulas W10700 R[] M[mnuTabelasArtigos] "Tabela de Fórmulas"
0 TabelaCategoriasArtigos W10700 R[] M[mnuTabelasArtigos] "Tabela de Categorias"
0 TabelaComposicoes W10700 R[] M[mnuTabelasArtigos] "Tabela de Composições"
0 TabelaEcoREEE W10700 R[] M[mnuTabelasArtigos] "Tabela de EcoREEE"
0 TabelaEcoValor W10700 R[] M[mnuTabelasArtigos] "Tabela de EcoVALOR"
0 TabelaDireitosAutor W10700 R[] M[mnuTabelasArtigos] "Tabela de Direitos de Autor"
0 TabelaTiposGrelhas W10700 R[] M[mnuTabelasArtigos] "Tabela de Cores e Tamanhos"
0 TabelaEstadosStock W10700 R[] M[mnuTabelasArtigos] "Tabela de Estados de Stocks"
0 TabelaGeneros W10700 R[] M[mnuTabelasArtigos] "Tabela de Géneros"
0 TabelaUser1 W10700 R[] M[mnuTabelasArtigos] "Tabela do Utilizador 1"
0 TabelaUser2 W10700 R[] M[mnuTabelasArtigos] "Tabela do Utilizador 2"
0 TabelaUser3 W10700 R[] M[mnuTabelasArtigos] "Tabela do Utilizador 3"
0 TabelaTecnicosProducao W10700 R[] M[mnuTabelasArtigos | mnuTabelasProducao] "Tabela de Técnicos de Produção"
0 TabelaTarefasProducao W10700 R[] M[mnuTabelasArtigos | mnuTabelasProducao] "Tabela de Tarefas de Produção"
0 TabelaUnidadesTrabalho W10700 R[] M[mnuTabelasPessoal] "Tabela de Unidades de Trabalho"
0 TabelaNacionalidades W10700 R[] M[mnuTabelasPessoal] "Tabela de Nacionalidades"
0 TabelaProfissoes W10700 R[] M[mnuTabelasPessoal] "Tabela de Profissões"
0 TabelaCategoriasPessoas W10700 R[] M[mnuTabelasPessoal] "Tabela de Categorias"
0 TabelaQualificacoes W10700 R[] M[mnuTabelasPessoal] "Tabela de Qualificações"
0 TabelaActividadesEquipamentos W10700 R[] M[mnuTabelasEquipamentos] "Tabela de Actividades"
0 TabelaTiposEquipamentos W10700 R[] M[mnuTabelasEquipamentos] "Tabela de Tipos de Equipamentos"
0 TabelaContadores W10700 R[] M[mnuTabelasEquipamentos] "Tabela de Contadores de Utilização"
0 TabelaRubricasEquipamentos C10700 R[] M[mnuTabelasEquipamentos] "Tabela de Rúbricas de Custos de Equipamentos"
0 TabelaTiposContas W10700 R[] M[mnuTabelasBancos] "Tabela de Tipos de Contas"
0 TabelaTitulares W10700 R[] M[mnuTabelasBancos] "Tabela de Titulares"
0 TabelaRamosSeguros W10700 R[] M[mnuTabelasSeguros] "Tabela de Ramos"
0 TabelaTiposArquivo W10700 R[] M[mnuTabelasArquivo] "Tabela de Tipos de Arquivo"
0 TabelaCategoriasArquivo W10700 R[] M[mnuTabelasArquivo] "Tabela de Categorias de Arquivos"
0 TabelaSeguranca W10700 R[] M[mnuTabelasArquivo] "Tabela de Níveis de Segurança"
0 TabelaEstadosOrcamentos W10700 R[] M[&Movimentos > Orçamentação > Tabelas de Orçamentos] "Estados de Orçamentos"
0 ddOrcamentosCli - R[] M[] "Orçamentos"
0 FastListOrcsCli C70902 R[] M[ddOrcamentosCli] "Lista Rápida de Orçamentos a Clientes"
0 DocTiposOrcamentosCli W30110 R[] M[ddOrcamentosCli] "Documentos Disponíveis"
0 ddAutosMedicaoCli - R[] M[] "Medições"
71401 FastListAutosCli C71401 R[] M[ddAutosMedicaoCli] "Lista Rápida de Autos de Clientes"
0 DocTiposAutosMedicaoCli W30210 R[] M[ddAutosMedicaoCli] "Documentos Disponíveis"
0 ddEncomendasCli - R[] M[] "Encomendas"
0 FastListEncsCli C70702 R[] M[ddEncomendasCli] "Lista Rápida de Encomendas de Clientes"
0 DocTiposEncomendasCli W30320 R[] M[ddEncomendasCli] "Documentos Disponíveis"
0 ddVendas - R[] M[] "Vendas"
0 FastListDocsCli C70802 R[] M[ddVendas] "Lista Rápida de Documentos Vendas"
0 DocTiposVendas W30410 R[] M[ddVendas] "Documentos Disponíveis"
0 ddGuiasCli - R[] M[] "Guias"
0 FastListGuiasCli C71202 R[] M[ddGuiasCli] "Lista Rápida de Documentos Guias"
0 DocTiposGuiasCli W30451 R[] M[ddGuiasCli] "Documentos Disponíveis"
0 ddDiversosCli - R[] M[] "Diversos"
0 FastListOutrosCli C71302 R[] M[ddDiversosCli] "Lista Rápida de Documentos Diversos"
0 DocTiposDiversosCli W30461 R[] M[ddDiversosCli] "Documentos Disponíveis"
0 ddRecebimentos - R[] M[] "Recebimentos"
71001 FastListLiquidacoesCli C71001 R[] M[ddRecebimentos] "Lista Rápida de Recibos"
0 DocTiposRecebimentos W60400 R[] M[ddRecebimentos] "Documentos Disponíveis"
0 ddOrcamentosFor - R[] M[] "Orçamentos"
0 FastListOrcsFor C70952 R[] M[ddOrcamentosFor] "Lista Rápida de Orçamentos a Fornecedores"
0 DocTiposOrcamentosFor W30120 R[] M[ddOrcamentosFor] "Documentos Disponíveis"
0 ddAutosMedicaoFor - R[] M[] "Medições"
71451 FastListAutosFor C71451 R[] M[ddAutosMedicaoFor] "Lista Rápida de Autos de Fornecedores"
0 DocTiposAutosMedicaoFor W30220 R[] M[ddAutosMedicaoFor] "Documentos Disponíveis"
0 ddEncomendasFor - R[] M[] "Encomendas"
0 FastListEncsFor C70752 R[] M[ddEncomendasFor] "Lista Rápida de Encomendas a Fornecedores"
0 DocTiposEncomendasFor W30330 R[] M[ddEncomendasFor] "Documentos Disponíveis"
0 ddCompras - R[] M[] "Compras"
0 FastListDocsFor C70852 R[] M[ddCompras] "Lista Rápida de Documentos Compras"
0 DocTiposCompras W30420 R[] M[ddCompras] "Documentos Disponíveis"
0 ddGuiasFor - R[] M[] "Guias"
0 FastListGuiasFor C71252 R[] M[ddGuiasFor] "Lista Rápida de Documentos Guias"
0 DocTiposGuiasFor W30452 R[] M[ddGuiasFor] "Documentos Disponíveis"
0 ddDiversosFor - R[] M[] "Diversos"
0 FastListOutrosFor C71352 R[] M[ddDiversosFor] "Lista Rápida de Documentos Diversos"
0 DocTiposDiversosFor W30462 R[] M[ddDiversosFor] "Documentos Disponíveis"
0 ddPagamentos - R[] M[] "Pagamentos"
71051 FastListLiquidacoesFor C71051 R[] M[ddPagamentos] "Lista Rápida de Pagamentos"
0 DocTiposPagamentos W60500 R[] M[ddPagamentos] "Documentos Disponíveis"
0 ddMovStocksArmz - R[] M[] "Entradas e Saídas de Armazém"
0 FastListDocStocksArmz C70430 R[] M[ddMovStocksArmz] "Lista Rápida de Entradas e Saídas de Armazém"
0 DocTiposMovStocksArmz W30550 R[] M[ddMovStocksArmz] "Documentos Disponíveis"
30551 EditarDocStocksEstados C30551 R[] M[ddMovStocksArmz | &Movimentos # Artigos] "Editar Estados de Entradas e Saídas de Armazém"
0 ddMovStocksObras - R[] M[] "Entradas e Saídas de Obra"
0 FastListDocStocksObra C70430 R[] M[ddMovStocksObras] "Lista Rápida de Entradas e Saídas de Obra"
0 DocTiposMovStocksObras W30560 R[] M[ddMovStocksObras] "Documentos Disponíveis"
0 ddProducoes - R[] M[] "Ordem de Produção"
0 FastListProducoes C70450 R[] M[ddProducoes] "Lista Rápida de Ordens de Produção"
0 DocTiposProducoes W30580 R[] M[ddProducoes] "Documentos Disponíveis"
0 ddInventarios - R[] M[] "Inventários"
70440 FastListDocInventarios C70440 R[] M[ddInventarios] "Lista Rápida de Inventários"
0 DocTiposInventarios W30570 R[] M[ddInventarios] "Documentos Disponíveis"
0 popClientes - R[] M[] "Clientes"
0 popFornecedores - R[] M[] "Fornecedores"
0 popArtigos - R[] M[] "Artigos"
0 popCCCli - R[] M[] "Contas Correntes"
0 popCCFor - R[] M[] "Contas Correntes"
0 AssistenciasTecnicas - R[] M[] "Assistências Técnicas"
)golden";

// Compares the table with the golden text in two ways. The two loops name each line that is new or
// gone, which reads better than a difference of two long lists, and the final comparison of the
// lists adds what the sets cannot see: order and repetition. Whoever changes a row on purpose must
// change its golden line too.
TEST(CommandTable, EveryEntryMatchesTheExpectedTable) {
    QStringList actual;
    for (const TCommand& c : Commands()) actual << describe(c);
    // The raw literal begins and ends with a line break; without trimming, the split would give an
    // empty first and last line that no row could match.
    const QStringList expected = QString::fromUtf8(kGolden).trimmed().split(QLatin1Char('\n'));
    // KV_COMMANDS_DUMP=<file> writes the table as it is, to review a change.
    if (qEnvironmentVariableIsSet("KV_COMMANDS_DUMP")) {
        // The dump is written before the comparison, so it is complete even when the test then
        // fails. The file object lives only inside this block, and leaving the block flushes and
        // closes it.
        QFile out(qEnvironmentVariable("KV_COMMANDS_DUMP"));
        // A path that cannot be opened ends the test here, before the comparison, so a failed dump
        // is not mistaken for a finished one.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The lines are joined without a break at the end, the same form the golden text has after
        // trimming, so the output can replace the body of the literal as it is.
        out.write(actual.join(QLatin1Char('\n')).toUtf8());
    }
    // Repeated lines collapse in a set. A row listed twice therefore passes both loops below and
    // is noticed only by the comparison of the lists.
    const QSet<QString> actualSet(actual.begin(), actual.end()),
        expectedSet(expected.begin(), expected.end());
    // A changed caption is reported twice, once here with the new text and once by the next loop
    // with the old one; the pair shows what the change was.
    for (const QString& line : actual)
        EXPECT_TRUE(expectedSet.contains(line)) << "unexpected: " << line.toStdString();
    for (const QString& line : expected)
        EXPECT_TRUE(actualSet.contains(line)) << "missing: " << line.toStdString();
    // When both loops passed, a failure here means a moved or repeated row. When one of them
    // already reported a line, the lists differ as well and this fails along with it.
    EXPECT_EQ(actual, expected) << "the rows are in another order";
}

// Keys and menu ids are what the rest of the program and the stored rights use to name a command,
// so two rows must not share one. A key is required of every row, while a menu id is optional and
// 0 stands for none.
TEST(CommandTable, KeysAndMenuIdsAreUnique) {
    std::map<QString, int> keys;
    // Maps each id to the first key that carries it, so that a clash can be reported with both
    // names.
    std::map<int, QString> ids;
    for (const TCommand& c : Commands()) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_FALSE(key.isEmpty());
        // A key seen for the first time starts at 0 and is counted up to 1. The second row with
        // the same key gives 2 and fails, a third gives 3 and fails again.
        EXPECT_EQ(++keys[key], 1) << "key twice: " << c.key;
        EXPECT_GE(c.menuId, 0) << c.key;
        // Many rows, such as ListaClientes, have the id 0 because they are reached by key or by
        // place only. Counting them as duplicates of each other would be wrong, so they leave the
        // loop here, after their key was checked.
        if (c.menuId == 0) continue;
        // emplace does not overwrite: for an id already present it leaves the old entry, returns
        // false and points at that entry, which is how the message can name the row that had the
        // id first.
        const auto [it, fresh] = ids.emplace(c.menuId, key);
        EXPECT_TRUE(fresh) << c.menuId << " on " << it->second.toStdString() << " and " << c.key;
    }
    // The registry's index by id must hold one entry for each id other than 0. If it also took in
    // the rows with 0, or lost one, the sizes would differ.
    EXPECT_EQ(table().commandsById().size(), qsizetype(ids.size()));
    // No row carries 3580, though 30580 exists for Producoes; an unknown id must give null and
    // never a similar row.
    EXPECT_EQ(table().commandById(3580), nullptr);
}

// Guards the texts against damage by a wrong encoding of the source and against stray blanks. The
// golden comparison cannot stand in for this, because a file saved in the wrong encoding could
// damage the expected text in the same way, and it never prints the tab caption.
TEST(CommandTable, CaptionsAreTheSystemsPortugueseTexts) {
    for (const TCommand& c : Commands()) {
        // Every row needs a caption. The test stops at the first one without it, since the
        // comparison with the classic caption further down reads the pointer.
        ASSERT_NE(c.caption, nullptr) << c.key;
        // The same checks run over all three texts of a row. The classic and the tab caption may
        // be null, which means the row has none; null is skipped, but a caption that is present
        // must not be blank.
        for (const char* text : {c.caption, c.classicCaption, c.tabCaption}) {
            if (!text) continue;
            const QString s = QString::fromUtf8(text);
            EXPECT_FALSE(s.trimmed().isEmpty()) << c.key;
            // Decoding replaces bytes that are not valid UTF-8 by a replacement character.
            // Encoding the result again then gives other bytes than the source had, so the
            // comparison fails for any broken sequence.
            EXPECT_EQ(s.toUtf8(), QByteArray(text)) << "not UTF-8: " << c.key;
            // The letter looked for is what appears when UTF-8 was read as Latin-1 and encoded
            // once more: the ç of Orçamentos would become that letter and a section sign. The text
            // is valid UTF-8 after that, so the check above would not see it. A caption that
            // rightly uses this capital letter would be refused here as well.
            EXPECT_FALSE(s.contains(QChar::ReplacementCharacter) || s.contains(QStringLiteral("Ã"))) << c.key;
            EXPECT_EQ(s, s.trimmed()) << c.key;
        }
        if (c.classicCaption) {
            // A second caption is worth storing only when it differs. An equal one would also make
            // describe print the same text twice in the golden line.
            EXPECT_STRNE(c.classicCaption, c.caption) << c.key;
        }
    }
    // The ribbon text of this row is just Diversos, which says little outside its group; the
    // classic text is the long one.
    EXPECT_EQ(cmd("DocOutrosCli").classicText(), "Emissão de Outros Documentos para Clientes");
    EXPECT_EQ(cmd("ListaPessoal").text(), "Lista de Pessoal");
    // The tab caption is a text of its own and not derived from the caption: the command says
    // Pessoal, the tab Pessoas. The golden table does not show it, so the difference is fixed
    // here.
    EXPECT_STREQ(cmd("ListaPessoal").tabCaption, "Lista de Pessoas");
    // An ordinal sign is a character outside ASCII other than the accented letters, which makes
    // this a good sample for the encoding.
    EXPECT_EQ(cmd("TabelaFamilias").text(), "Tabela de 1ª Família");
}

// Checks the table as a graph. Each place of a command must name a ribbon group, a classic menu,
// the application menu or a menu row that exists, each of those must be used by something, and the
// menus must hang together without a loop. The first half collects which targets are used while it
// checks the places, and the second half works on those collections.
TEST(CommandTable, EveryPlaceResolvesToAMenuThatExists) {
    // Group names repeat between tabs, as Clientes could stand on more than one, so a group is
    // identified by tab and group together. Inserting the same pair twice fails at once.
    std::set<std::pair<QString, QString>> groups;
    for (const TRibbonGroup& g : RibbonGroups())
        EXPECT_TRUE(groups.emplace(QString::fromUtf8(g.tab), QString::fromUtf8(g.group)).second) << g.group;
    // The tabs have no list of their own here; they are the distinct first halves of the pairs, so
    // a tab exists only through its groups. A tab misspelt in one group would count as one more
    // and change the 12.
    QSet<QString> tabs;
    for (const auto& g : groups) tabs.insert(g.first);
    EXPECT_EQ(tabs.size(), 12);
    // The captions are kept with their ampersand, as in &Ficheiros, because that is how the places
    // of the commands spell them. Changing the access key of a menu therefore means changing each
    // place that names it.
    QSet<QString> classic;
    for (const TClassicMenu& m : ClassicMenus()) classic.insert(QString::fromUtf8(m.caption));
    // Rows of the kind Menu by key. A place can name such a row as its root, which is how
    // popClientes or expStocks get their entries.
    QHash<QString, const TCommand*> menus;
    for (const TCommand& c : Commands())
        if (c.kind == TCommandKind::Menu) menus.insert(QString::fromLatin1(c.key), &c);

    std::set<std::pair<QString, QString>> usedGroups;
    // What no command uses must show up as an empty group or menu later, so the names met in the
    // loop are gathered in sets. Classic menus and menu rows are kept apart because the two are
    // compared with different lists.
    QSet<QString> usedClassic, usedMenus;
    for (const TCommand& c : Commands()) {
        // Only the tab and the first part of the path are checked against the groups. In Artigos >
        // Dados de Artigos > Consultas the pair is Artigos and Dados de Artigos, and Consultas, a
        // submenu inside the group, is taken as it comes.
        for (const TCommandPlace& p : c.ribbonPlaces()) {
            // value(0) gives an empty string when the path is empty, so a place that names a tab
            // without a group is reported as an unknown pair instead of reading past the end of
            // the list.
            EXPECT_TRUE(groups.count({p.root, p.path.value(0)})) << c.key << ": " << p.root.toStdString();
            usedGroups.insert({p.root, p.path.value(0)});
        }
        for (const TCommandPlace& p : c.menuPlaces()) {
            // The root is looked up in the three possible owners: for M[&Sistema # Empresas] it is
            // a classic menu, for M[popCCCli] the key of a menu row. A misspelt root belongs to
            // none of them, and its command would appear in no menu.
            const bool known = classic.contains(p.root) || p.root == QString::fromUtf8(kAppMenuRoot) ||
                               menus.contains(p.root);
            EXPECT_TRUE(known) << c.key << ": " << p.root.toStdString();
            // A null string equals an empty one in Qt, so this finds an empty part of the path, as
            // two separators in a row would leave it.
            EXPECT_FALSE(p.path.contains(QString())) << c.key;
            (classic.contains(p.root) ? usedClassic : usedMenus).insert(p.root);
        }
        // A command can be reached in four ways: ribbon, menus, home buttons and navigation items.
        // Both index lookups give -1 for a command that is not on their list, hence the comparison
        // with 0 and not a test for non-zero, which would treat the first position as absent.
        const bool placed = !c.ribbonPlaces().isEmpty() || !c.menuPlaces().isEmpty() ||
                            table().homeButtonIndex(c) >= 0 || table().navItemIndex(c) >= 0;
        EXPECT_TRUE(placed || c.kind == TCommandKind::Menu) << "nowhere: " << c.key;
    }
    for (const auto& g : groups)
        EXPECT_TRUE(usedGroups.count(g)) << "empty ribbon group " << g.second.toStdString();
    // usedClassic can hold nothing outside classic, because a name enters it only after it was
    // found there. A difference therefore always means a classic menu without any command.
    EXPECT_EQ(usedClassic, classic);

    // Menus hold something, nest without loops, and a menu placed nowhere is a pop-up
    // that some button opens.
    QSet<QString> popups;
    // Pop-up menus are named from two sides, by the drop-down of a command and by the home
    // buttons. The set joins both, so a menu opened from ribbon and home page counts once.
    for (const TCommand& c : Commands())
        if (c.dropDown) popups.insert(QString::fromLatin1(c.dropDown));
    for (const THomeButton& b : HomeButtons())
        if (b.popup) popups.insert(QString::fromLatin1(b.popup));
    for (const QString& popup : popups) {
        // The test has to stop for an unknown name: the lookup in the next line would otherwise
        // insert a null pointer under that name and then read through it.
        ASSERT_TRUE(menus.contains(popup)) << popup.toStdString();
        // A pop-up hangs on its button alone. Were it also placed in the ribbon or another menu,
        // the same menu would have two owners.
        EXPECT_TRUE(menus[popup]->ribbonPlaces().isEmpty() && menus[popup]->menuPlaces().isEmpty());
    }
    // The lookups inside this loop use the form of operator[] that could insert, but they are
    // asked only for keys known to be present, so the hash does not change while the iterator runs
    // over it.
    for (auto it = menus.begin(); it != menus.end(); ++it) {
        EXPECT_TRUE(usedMenus.contains(it.key())) << "empty menu " << it.key().toStdString();
        const bool placed = !it.value()->ribbonPlaces().isEmpty() || !it.value()->menuPlaces().isEmpty();
        // A menu needs a place of its own or a button that pops it. The set of pop-ups was
        // completed before this loop, so the order of the rows in the table does not matter.
        EXPECT_TRUE(placed || popups.contains(it.key())) << "unreachable menu " << it.key().toStdString();
        // Walks from the menu up to the menus that contain it. For expStocks the walk goes to
        // expArtigos and stops there, since the root of expArtigos is a classic menu and not a
        // row.
        QSet<QString> seen{it.key()};
        QStringList todo{it.key()};
        // Each menu taken from the list adds its own parents, so the walk covers menus with
        // several places. It ends because each step either reaches a root outside the menu rows or
        // adds a key not seen before.
        while (!todo.isEmpty()) {
            for (const TCommandPlace& p : menus[todo.takeFirst()]->menuPlaces()) {
                // A classic menu or the application menu has no parent, so that branch of the walk
                // is finished.
                if (!menus.contains(p.root)) continue;
                // Meeting a menu again must stop the test, as a real loop would keep the walk
                // going for ever. A menu placed in itself fails on the first step. The check is
                // strict: an ancestor reached by two different ways counts as met again too.
                ASSERT_FALSE(seen.contains(p.root)) << "menu loop through " << p.root.toStdString();
                seen.insert(p.root);
                todo << p.root;
            }
        }
    }
}

// Each kind of right fixes what the id next to it may be. The registry picks its behaviour by the
// kind, so a row whose id does not fit would ask for the wrong right or for none, without any
// visible sign.
TEST(CommandTable, RightsAreConsistentWithTheirKind) {
    for (const TCommand& c : Commands()) {
        switch (c.rightKind) {
        case TRightKind::None:
            // The golden line shows a dash for this kind whatever the id is, so a forgotten number
            // would be visible only here.
            EXPECT_EQ(c.rightId, 0) << c.key;
            break;
        case TRightKind::ItemId:
            // This kind means that the command's own menu id is the right, as with FichaAvencas
            // and 10800. It cannot be used on a row with the menu id 0.
            EXPECT_TRUE(c.menuId > 0 && c.rightId == c.menuId) << c.key;
            break;
        // Here the id is free as long as it is not 0, because several commands may share a right:
        // FichaLotes has no menu id and checks 10400, the id of FichaArtigos, and
        // ListagemVendedores, 70251, checks 70101.
        case TRightKind::Command:
        case TRightKind::Print:
            EXPECT_GT(c.rightId, 0) << c.key;
            break;
        case TRightKind::Window:
            // A window that checks its own id: the command carries that id.
            if (c.menuId > 0) {
                EXPECT_EQ(c.rightId, c.menuId) << c.key;
            }
            break;
        }
        // A menu row only holds others. Each entry in it checks its own right when chosen, so the
        // menu has nothing to check and nothing to open.
        if (c.kind == TCommandKind::Menu) {
            EXPECT_TRUE(c.rightKind == TRightKind::None && !c.opener) << c.key;
        }
        // A disabled row names neither right nor opener. Enabling one therefore takes three
        // changes together: the flag, the right and the opener; with the flag alone the command
        // would have nothing to open.
        if (c.isDisabled()) {
            EXPECT_TRUE(c.rightKind == TRightKind::None && !c.opener) << c.key;
        }
    }
    // The POS windows check the id 0: full access only, nothing to grant.
    for (const char* key : {"Caixas", "Impressoras", "Visores", "Balancas", "Terminais"})
        EXPECT_EQ(cmd(key).checkedRight(), 0) << key;
}

// The rights tree is where access is granted, so it must list exactly the ids that some command
// checks. An id missing from it could never be granted, and one that nothing checks would offer a
// choice without effect. The test builds both sets separately and compares them.
TEST(CommandTable, RightsTreeOffersExactlyTheIdsChecked) {
    // Only ids above 0 count. That leaves out rows without a right and the rows that check 0, for
    // which there is nothing to grant. Rights shared by several commands fall together in the set.
    std::set<int> checked;
    for (const TCommand& c : Commands())
        if (c.checkedRight() > 0) checked.insert(c.checkedRight());
    std::set<int> offered;
    for (const TRightEntry& e : table().allRightIds()) {
        // The set reports through second whether the id was new; since the later comparison of
        // sets cannot see a repeated entry, it has to be caught at this point.
        EXPECT_TRUE(offered.insert(e.id).second) << "twice: " << e.id;
        EXPECT_FALSE(e.caption.isEmpty()) << e.id;
        // The next line reads the row behind the entry, so the test stops if there is none.
        ASSERT_NE(e.command, nullptr);
        // The entry must come from the row whose menu id is the right, because that row supplies
        // the name shown. For 10700, which the reference tables check, it is mnuTabelas, although
        // that menu itself checks nothing.
        EXPECT_EQ(e.command->menuId, e.id) << "an id no command carries: " << e.id;
    }
    // The sets are sorted and compared as a whole, so a difference in either direction fails: an
    // id checked but not offered, or offered but not checked.
    EXPECT_EQ(offered, checked);

    std::map<int, QString> captions;
    // The captions are put into a map by id, so the samples below do not depend on the order in
    // which the tree lists its entries.
    for (const TRightEntry& e : table().allRightIds()) captions[e.id] = e.caption;
    EXPECT_EQ(captions[10700], "Tabelas");
    // In the tree the long classic caption is wanted. The ribbon texts of 30461 and 30462 are both
    // Diversos, and two rights with one name could not be told apart.
    EXPECT_EQ(captions[30461], "Emissão de Outros Documentos para Clientes");
    EXPECT_EQ(captions[30452], "Emissão de Guias para Fornecedores");
    // This row has no classic caption, so the tree shows the ordinary one.
    EXPECT_EQ(captions[71001], "Lista Rápida de Recibos");
    EXPECT_EQ(captions[99999], "Relatórios Livres");
    // Ids that nothing checks are not offered.
    for (int id : {90500, 90600, 70000, 70100, 70314, 70251, 90103, 10110})
        EXPECT_EQ(captions.count(id), 0u) << id;
}

// Document analyses: base B for customers, B + 50 for suppliers, plus the view's
// offset gives the menu id and the right; caption and window follow the kind and view.
TEST(CommandTable, DocumentAnalysesFollowTheirRule) {
    // One row of a block of analyses: how far its id lies from the base of the kind, the code of
    // its view and whether the command can be opened.
    struct Row {
        int offset;
        const char* view;
        // Views that exist in the menus without a window are listed too, with false, so that their
        // ids, captions and keys stay under the same rule as the others.
        bool enabled;
    };
    // One kind of document. The code goes into keys and window names, while the two words go into
    // the captions, because the two sides can have different names: Fact reads Vendas for
    // customers and Compras for suppliers.
    struct Kind {
        const char* code;
        const char* wordCli;
        const char* wordFor;
        // The id of the first customer listing, to which the side and the offset are added.
        int base;
        std::vector<Row> listing, chart, pivot;
    };
    // Translates the code of a view into the words of the caption. It is read with at(), which
    // throws on a code that is not listed, so a new view without its words fails the test instead
    // of giving an empty text.
    const std::map<QString, QString> views = {{"Doc", "Documento"},
                                              {"Stk", "Artigos"},
                                              {"Ivas", "Ivas"},
                                              {"Grelhas", "Cores e Tamanhos"},
                                              {"NumSeries", "Números de Série"},
                                              {"Lotes", "Lotes"},
                                              {"Custos", "Custos"}};
    // The three lists of the full set follow each other without a gap: listings take the offsets 0
    // to 5, charts 6 to 11 and pivots 12 to 17, with the views in the same order each time. Fact,
    // Guias and Outros share these lists, so a change here applies to all three.
    const std::vector<Row> factListing{{0, "Doc", true},     {1, "Stk", true},       {2, "Ivas", true},
                                       {3, "Grelhas", true}, {4, "NumSeries", true}, {5, "Lotes", true}};
    // Only the first three views can be opened as charts; the other three keep their ids and stay
    // disabled.
    const std::vector<Row> factChart{{6, "Doc", true},      {7, "Stk", true},         {8, "Ivas", true},
                                     {9, "Grelhas", false}, {10, "NumSeries", false}, {11, "Lotes", false}};
    // The pivots have one view more enabled than the charts, Grelhas at the offset 15, so the two
    // lists cannot be derived from each other by adding 6.
    const std::vector<Row> factPivot{{12, "Doc", true},     {13, "Stk", true},        {14, "Ivas", true},
                                     {15, "Grelhas", true}, {16, "NumSeries", false}, {17, "Lotes", false}};
    // Orc and Enc have their own numbering. Orc leaves the offsets 3 and 4 unused, so its charts
    // start at 5 and its first pivot is 70902 + 8 = 70910. Enc runs without a gap from 0 to 11
    // with four views per block. The receipts and payments analyses are not part of this rule and
    // are not checked here.
    const std::vector<Kind> kinds = {
        {"Orc",
         "Orçamentos",
         "Orçamentos",
         70902,
         {{0, "Doc", true}, {1, "Stk", true}, {2, "Custos", true}},
         {{5, "Doc", false}, {6, "Stk", false}, {7, "Custos", false}},
         {{8, "Doc", true}, {9, "Stk", false}, {10, "Custos", false}}},
        {"Enc",
         "Encomendas",
         "Encomendas",
         70702,
         {{0, "Doc", true}, {1, "Stk", true}, {2, "Ivas", true}, {3, "Grelhas", true}},
         {{4, "Doc", true}, {5, "Stk", true}, {6, "Ivas", true}, {7, "Grelhas", false}},
         {{8, "Doc", true}, {9, "Stk", true}, {10, "Ivas", true}, {11, "Grelhas", true}}},
        {"Fact", "Vendas", "Compras", 70802, factListing, factChart, factPivot},
        {"Guias", "Guias", "Guias", 71202, factListing, factChart, factPivot},
        {"Outros", "Diversos", "Diversos", 71302, factListing, factChart, factPivot},
    };
    int checkedRows = 0;
    // Both sides go through the same lists, so customers and suppliers must have the same views
    // with the same enabled state; a view enabled on one side only would fail.
    for (const bool suppliers : {false, true}) {
        for (const Kind& k : kinds) {
            // Binds each list of rows to the words that go with it: the beginning of the caption
            // and the beginning of the window name. The lists are held by reference into the
            // current kind, which outlives the array, so nothing is copied.
            const struct {
                const std::vector<Row>& rows;
                const char* caption;
                const char* window;
            } lines[] = {{k.listing, "Listagem de ", "Analise"},
                         {k.chart, "Gráfico de ", "AnaliseGrafica"},
                         {k.pivot, "Análise Dinâmica de ", "AnalisePivot"}};
            for (const auto& line : lines) {
                for (const Row& r : line.rows) {
                    // For the supplier listing of Fact by Stk this gives 70802 + 50 + 1 = 70853,
                    // the id of AnaliseFactStkFor. The offsets stay below 50, since the highest is
                    // 17, so the two sides cannot overlap.
                    const int id = k.base + (suppliers ? 50 : 0) + r.offset;
                    const TCommand* c = table().commandById(id);
                    // Without the row the following checks have nothing to read, so the first
                    // missing id ends the whole test and the rows after it are not looked at.
                    ASSERT_NE(c, nullptr) << id;
                    // Each later failure in this round names the command, which the loops alone
                    // would not show.
                    SCOPED_TRACE(c->key);
                    // The caption is put together from three parts. For 70853 they are the listing
                    // words, Compras and Artigos, which gives Listagem de Compras por Artigos.
                    EXPECT_EQ(c->text(), QString::fromUtf8(line.caption) +
                                             QString::fromUtf8(suppliers ? k.wordFor : k.wordCli) + " por " +
                                             views.at(QString::fromLatin1(r.view)));
                    // Joins window prefix, kind, view and side in this order, so a supplier pivot
                    // of Guias by Doc is AnalisePivotGuiasDocFor. The same text serves as the
                    // expected key and as the middle of the opener's name.
                    const QString window = QStringLiteral("%1%2%3%4")
                                               .arg(line.window, k.code, r.view, suppliers ? "For" : "Cli");
                    EXPECT_EQ(QString::fromLatin1(c->key), window);
                    if (r.enabled) {
                        // An enabled analysis is guarded by the command itself and under its own
                        // id, so each view and side can be granted separately. A right borrowed
                        // from the neighbouring row, easy to leave behind when a row is copied,
                        // would fail on the next line.
                        EXPECT_EQ(c->rightKind, TRightKind::Command);
                        EXPECT_EQ(c->rightId, id);
                        // The name of the routine follows from the key: AnaliseFactStkFor is
                        // opened by EnsureHostedAnaliseFactStkForForm. Renaming a key therefore
                        // also means renaming its opener.
                        EXPECT_EQ(c->openerKey(), "EnsureHosted" + window + "Form");
                    } else {
                        // For a disabled row the flag is enough here, because
                        // RightsAreConsistentWithTheirKind already requires that it has neither
                        // right nor opener.
                        EXPECT_TRUE(c->isDisabled());
                    }
                    ++checkedRows;
                }
            }
        }
    }
    // Counts the rows so that an emptied list cannot let the test pass unnoticed. Orc has 9, Enc
    // 12 and the other three 18 each, which makes 75 for a side and 150 for both.
    EXPECT_EQ(checkedRows, 150);
    // Edge cases the rule gives: the supplier orders listing checks its own id, and
    // the works pivot shares the works listing's right.
    EXPECT_EQ(table().commandById(70752)->checkedRight(), 70752);
    // The customer twin of the id above, 50 lower. Checking the pair shows that the two sides do
    // not share one right.
    EXPECT_EQ(table().commandById(70702)->checkedRight(), 70702);
    // Two rows compared with each other and not with a number: the pivot has the menu id 70314 but
    // asks for 70310, so whoever may see the listing may open the pivot too.
    EXPECT_EQ(cmd("AnalisePivotObras").checkedRight(), cmd("ListagemObras").checkedRight());
    // The listing of sellers has the id 70251 and checks the right of the customer listing, so the
    // right 70251 is not offered in the tree.
    EXPECT_EQ(cmd("ListagemVendedores").checkedRight(), 70101);
}

// Every fast list checks a right of its own kind and side.
TEST(CommandTable, FastListsCheckTheirOwnRight) {
    // What a fast list must have, by the name of its window: the right it checks, the caption of
    // its tab and the one drop-down menu that holds it.
    struct Case {
        const char* window;
        int right;
        const char* tab;
        const char* menu;
    };
    // Most rights are those of the matching listing by document, such as 70902 for Orçamentos of
    // customers. The two stock lists, for warehouse and works, both use 70430, so they can only be
    // granted together.
    const Case cases[] = {
        {"TFastListOrcsCliForm", 70902, "Lista Rápida/Orçamentos Clientes", "ddOrcamentosCli"},
        {"TFastListAutosCliForm", 71401, "Lista Rápida/Autos Clientes", "ddAutosMedicaoCli"},
        {"TFastListEncsCliForm", 70702, "Lista Rápida/Encomendas Clientes", "ddEncomendasCli"},
        {"TFastListDocsCliForm", 70802, "Lista Rápida/Vendas Clientes", "ddVendas"},
        {"TFastListGuiasCliForm", 71202, "Lista Rápida/Guias Clientes", "ddGuiasCli"},
        {"TFastListOutrosCliForm", 71302, "Lista Rápida/Diversos Clientes", "ddDiversosCli"},
        {"TFastListLiquidacoesCliForm", 71001, "Lista Rápida/Recebimentos", "ddRecebimentos"},
        {"TFastListOrcsForForm", 70952, "Lista Rápida/Orçamentos Fornecedores", "ddOrcamentosFor"},
        {"TFastListAutosForForm", 71451, "Lista Rápida/Autos Fornecedores", "ddAutosMedicaoFor"},
        {"TFastListEncsForForm", 70752, "Lista Rápida/Encomendas Fornecedores", "ddEncomendasFor"},
        {"TFastListDocsForForm", 70852, "Lista Rápida/Compras Fornecedores", "ddCompras"},
        {"TFastListGuiasForForm", 71252, "Lista Rápida/Guias Fornecedores", "ddGuiasFor"},
        {"TFastListOutrosForForm", 71352, "Lista Rápida/Diversos Fornecedores", "ddDiversosFor"},
        {"TFastListLiquidacoesForForm", 71051, "Lista Rápida/Pagamentos", "ddPagamentos"},
        {"TFastListDocStocksArmzForm", 70430, "Lista Rápida/Entradas e Saídas de Armazém", "ddMovStocksArmz"},
        {"TFastListDocStocksObraForm", 70430, "Lista Rápida/Entradas e Saídas de Obra", "ddMovStocksObras"},
        {"TFastListProducoesForm", 70450, "Lista Rápida/Ordens de Produção", "ddProducoes"},
        {"TFastListDocInventariosForm", 70440, "Lista Rápida/Inventários", "ddInventarios"},
    };
    // Counts the rows met, because a case whose row has disappeared would not be noticed by a loop
    // that starts from the table.
    int found = 0;
    for (const TCommand& c : Commands()) {
        // Fast lists are recognised by the beginning of their opener's name. Null is tested first,
        // since menus and disabled rows have no opener to compare.
        if (!c.opener || !QByteArray(c.opener).startsWith("TFastList")) continue;
        ++found;
        // Rows and cases are matched by the full window name, so the order of the cases is free.
        const auto it = std::find_if(std::begin(cases), std::end(cases),
                                     [&](const Case& k) { return qstrcmp(k.window, c.opener) == 0; });
        // A new fast list without a case stops the test here, before the iterator is read. Adding
        // such a list means adding its line above.
        ASSERT_NE(it, std::end(cases)) << c.opener;
        SCOPED_TRACE(c.opener);
        EXPECT_EQ(c.rightKind, TRightKind::Command);
        // The right is compared with the case and not with the menu id, as the menu id is 0 in
        // most of these rows.
        EXPECT_EQ(c.rightId, it->right);
        EXPECT_STREQ(c.tabCaption, it->tab);
        // All fast lists share one picture, so the number is written here once and not in each
        // case.
        EXPECT_EQ(c.image, 114);
        // The whole text of the places is compared, so a fast list may stand in its drop-down
        // only, without a second place, a path or a section.
        EXPECT_STREQ(c.menus, it->menu);
        // First entry of its drop-down menu.
        EXPECT_EQ(table().commandsIn(QString::fromLatin1(it->menu)).value(0), &c);
    }
    // Together with the search above this makes the match complete: an unknown row fails there,
    // and a missing one leaves the count below the number of cases. The cast avoids comparing a
    // signed with an unsigned number.
    EXPECT_EQ(found, int(std::size(cases)));
}

// Fixes menu id, kind of right, right and opener together for a set of chosen commands. The golden
// table shows the first three, but not the opener, so a row that keeps its numbers and opens
// another window would be noticed only by a test like this one.
TEST(CommandTable, MendedIdsRightsAndWindows) {
    // One command with everything that decides who may open it and what then opens. The menu id
    // and the right are separate fields because they are not always equal.
    struct Case {
        const char* key;
        int menuId;
        TRightKind kind;
        int right;
        const char* opener;
    };
    // In all cases but one the right equals the menu id. The exception is AnalisePivotObras, which
    // carries 70314 and checks 70310, the right of the works listing.
    const Case cases[] = {
        // One id per command, the id the window checks, in every menu.
        {"DocOutrosCli", 30461, TRightKind::Window, 30461, "CreateDocOutrosCliForm"},
        {"DocGuiasFor", 30452, TRightKind::Window, 30452, "CreateDocGuiasForForm"},
        {"DocGuiasCli", 30451, TRightKind::Window, 30451, "CreateDocGuiasCliForm"},
        {"DocOutrosFor", 30462, TRightKind::Window, 30462, "CreateDocOutrosForForm"},
        {"Producoes", 30580, TRightKind::Window, 30580, "CreateProducoesForm"},
        // Windows of their own, under rights of their own.
        {"AnalisePivotGuiasDocFor", 71264, TRightKind::Command, 71264,
         "EnsureHostedAnalisePivotGuiasDocForForm"},
        {"AnalisePivotOutrosDocFor", 71364, TRightKind::Command, 71364,
         "EnsureHostedAnalisePivotOutrosDocForForm"},
        {"AnalisePessoalAnotacoes", 70502, TRightKind::Command, 70502,
         "EnsureHostedAnalisePessoalAnotacoesForm"},
        {"RegistoAnotacoes", 80910, TRightKind::Command, 80910, "EnsureRegistoAnotacoesForm"},
        {"RegistoAnexos", 80920, TRightKind::Command, 80920, "EnsureRegistoAnexosForm"},
        // Checked ids carried by their commands, so that they can be granted.
        {"TabelaRubricas", 10501, TRightKind::Command, 10501, "AbrirTabelaRubricas"},
        {"Classificacoes", 60620, TRightKind::Command, 60620, "EnsureRubricasForm"},
        {"AnalisePivotHorasPessoal", 70530, TRightKind::Command, 70530,
         "EnsureHostedAnalisePivotHorasPessoalForm"},
        {"FastListLiquidacoesCli", 71001, TRightKind::Command, 71001, "TFastListLiquidacoesCliForm"},
        {"FastListLiquidacoesFor", 71051, TRightKind::Command, 71051, "TFastListLiquidacoesForForm"},
        {"AnalisePivotObras", 70314, TRightKind::Command, 70310, "EnsureHostedAnalisePivotObrasForm"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        // A key that is no longer in the table throws here and ends the test, so the cases after
        // it are not checked until the key is put right.
        const TCommand& c = cmd(k.key);
        EXPECT_EQ(c.menuId, k.menuId);
        EXPECT_EQ(c.rightKind, k.kind);
        EXPECT_EQ(c.rightId, k.right);
        // Compares the text of the opener and not its address, since equal literals in two source
        // files need not be the same object. The function also accepts null and then fails instead
        // of crashing.
        EXPECT_STREQ(c.opener, k.opener);
    }
    // These three comparisons say directly what matters about the pairs: the supplier pivot opens
    // another window than the customer pivot, and the notes of personnel another than the notes of
    // works. They would still hold if all the names in the cases were changed together.
    EXPECT_STRNE(cmd("AnalisePivotGuiasDocFor").opener, cmd("AnalisePivotGuiasDocCli").opener);
    EXPECT_STRNE(cmd("AnalisePivotOutrosDocFor").opener, cmd("AnalisePivotOutrosDocCli").opener);
    EXPECT_STRNE(cmd("AnalisePessoalAnotacoes").opener, cmd("AnaliseObrasAnotacoes").opener);
}

// Goes through the commands that open a reference table and checks that each is covered by the
// right 10700 or by the narrower one of its own, whichever side does the asking.
TEST(CommandTable, ReferenceTablesNeedTheTablesRight) {
    // Counted so that a change of the prefix the loop looks for cannot leave it without any rows
    // and still passing.
    int tables = 0;
    for (const TCommand& c : Commands()) {
        // The prefix of the opener decides what counts as a reference table. A table opened by a
        // routine with another name, such as Classificacoes with EnsureRubricasForm, is not
        // covered by this test.
        if (!c.opener || !QByteArray(c.opener).startsWith("AbrirTabela")) continue;
        ++tables;
        SCOPED_TRACE(c.key);
        // The opener checks 10700; a command may check one more right before it.
        const bool openerOnly = c.rightKind == TRightKind::Window && c.rightId == 10700;
        // Two rows are in this group: TabelaRubricas, which asks for 10501, and
        // TabelaRubricasEquipamentos, which asks for 10700 itself. Here the registry refuses
        // before the opener is called, while in the other group the opener is called and does its
        // own check.
        const bool commandFirst =
            c.rightKind == TRightKind::Command && (c.rightId == 10501 || c.rightId == 10700);
        EXPECT_TRUE(openerOnly || commandFirst);
        EXPECT_FALSE(c.menuPlaces().isEmpty());
    }
    EXPECT_EQ(tables, 60); // every entry of the reference-table list
    // The right 10700 needs a row that carries it as its menu id, otherwise the rights tree could
    // not offer it. This menu is that row, so its id must not be changed or dropped as if it were
    // unused.
    EXPECT_EQ(cmd("mnuTabelas").menuId, 10700);
    // The golden line prints only the hidden and disabled flags, so the loss of one of these three
    // would go unseen there. The flags are bits, and testing with & lets a row carry others beside
    // it.
    EXPECT_TRUE(cmd("TabelaSeries").flags & cfThenLoadSeries);
    EXPECT_TRUE(cmd("TabelaTiposAnotacoes").flags & cfThenRefreshAnotacoes);
    EXPECT_TRUE(cmd("TabelaTiposArquivo").flags & cfThenRefreshAnexos);
}

// Checks the list of hosted windows against the commands. The two are linked by name only, the
// routine here and the opener there, so a misspelling on either side compiles and can be found
// only by looking each name up.
TEST(CommandTable, HostedWindowsAreOpenedByTheirCommands) {
    // Holds the names met so far; it serves to find a repeated routine during the loop and gives
    // the number of different ones after it.
    QSet<QString> routines;
    for (const THostedWindow& w : HostedWindows()) {
        const QString routine = QString::fromLatin1(w.routine);
        SCOPED_TRACE(w.routine);
        EXPECT_FALSE(routines.contains(routine));
        routines.insert(routine);
        // A routine no command names could never open its window.
        EXPECT_NE(table().commandByOpener(routine), nullptr);
        // The addresses are compared: the lookup must return this very row. With a repeated
        // routine it could return the other one, whose caption or picture may differ.
        EXPECT_EQ(FindHostedWindow(routine), &w);
        // Zero is a valid picture, but a negative number, which a command may use for none, is not
        // allowed for a hosted window.
        EXPECT_GE(w.image, 0);
    }
    // Counts different names, so it equals the length of the list only while no routine is
    // repeated. Adding or removing a hosted window means changing this number.
    EXPECT_EQ(routines.size(), 31);
    // The name is a real opener of a command but not of a hosted window, so the lookup must give
    // null and not fall back to another row.
    EXPECT_EQ(FindHostedWindow(QStringLiteral("AbrirTabelaMoedas")), nullptr);
    // A routine's name may contain a class and a dot; the lookup takes the text as a whole and
    // does not split it. The caption, Agenda, is shorter than that of the command, which is Agenda
    // e Tarefas.
    EXPECT_STREQ(FindHostedWindow(QStringLiteral("TMainForm.ShowAgendaDlg"))->caption, "Agenda");
    EXPECT_EQ(FindHostedWindow(QStringLiteral("TMainForm.ShowAgendaDlg"))->image, 21);
    // The hosted caption adds the side, because the command is just Orçamentos for customers and
    // suppliers alike and two open windows would otherwise look the same.
    EXPECT_STREQ(FindHostedWindow(QStringLiteral("CreateOrcamentosCliForm"))->caption, "Orçamentos/Clientes");
    // Two rows name this opener, the button DocOutrosCli and the menu DocTiposDiversosCli. The
    // lookup must give the button, which carries the menu id, and the address comparison tells the
    // two apart.
    EXPECT_EQ(table().commandByOpener(QStringLiteral("CreateDocOutrosCliForm")), &cmd("DocOutrosCli"));
}

// A row of the kind DocTypes stands for a menu of document types that all open in one editor. The
// test pairs each such row with the ordinary button of the same editor and checks that both agree
// on the drop-down and on the right.
TEST(CommandTable, DocumentTypeMenusHangUnderTheirDocumentButtons) {
    // What the menu needs to know of its documents: the editor that opens them, the category and
    // side that select the types, and the pictures in both sizes.
    struct Case {
        const char* editor;
        // The category number is the same on both sides, as 1 for Orçamentos, and the side tells
        // customers, 0, from suppliers, 1. Stock movements, production and inventories belong to
        // neither and have -1.
        int category, side, image, largeImage;
    };
    // The cases stand in the order in which the rows appear in the table, because the loop below
    // pairs them by position. A row moved in the table has to be moved here too.
    const Case cases[] = {
        {"CreateOrcamentosCliForm", 1, 0, 174, 99},    {"CreateAutosMedicaoCliForm", 8, 0, 174, 102},
        {"CreateEncomendasCliForm", 4, 0, 174, 100},   {"CreateDocumentosCliForm", 0, 0, 174, 98},
        {"CreateDocGuiasCliForm", 5, 0, 174, 97},      {"CreateDocOutrosCliForm", 3, 0, 174, 68},
        {"CreateLiquidacoesCliForm", 2, 0, 174, 32},   {"CreateOrcamentosForForm", 1, 1, 175, 99},
        {"CreateAutosMedicaoForForm", 8, 1, 175, 102}, {"CreateEncomendasForForm", 4, 1, 175, 100},
        {"CreateDocumentosForForm", 0, 1, 175, 98},    {"CreateDocGuiasForForm", 5, 1, 175, 97},
        {"CreateDocOutrosForForm", 3, 1, 175, 68},     {"CreateLiquidacoesForForm", 2, 1, 175, 32},
        {"CreateMovStocksArmzForm", 6, -1, 88, 104},   {"CreateMovStocksObrasForm", 7, -1, 88, 104},
        {"CreateProducoesForm", 9, -1, 70, 122},       {"CreateDocInventariosForm", 11, -1, 88, 104},
    };
    // Holds pointers to the rows of the table itself, in table order. Nothing is copied or owned,
    // and the rows outlive the test.
    std::vector<const TCommand*> menus;
    for (const TCommand& c : Commands())
        if (c.kind == TCommandKind::DocTypes) menus.push_back(&c);
    // The loop uses one index for both lists, so it may start only when they have the same length;
    // otherwise it could read past the end of the cases.
    ASSERT_EQ(menus.size(), std::size(cases));
    for (std::size_t i = 0; i < menus.size(); ++i) {
        const TCommand& m = *menus[i];
        const Case& k = cases[i];
        SCOPED_TRACE(m.key);
        EXPECT_EQ(m.text(), "Documentos Disponíveis");
        EXPECT_STREQ(m.opener, k.editor);
        // Category and side are not in the golden line. A wrong number here would open the right
        // editor but list the document types of something else.
        EXPECT_EQ(m.docCategory, k.category);
        EXPECT_EQ(m.docSide, k.side);
        EXPECT_EQ(m.image, k.image);
        EXPECT_EQ(m.largeImage, k.largeImage);
        // The button of the same editor pops the drop-down that holds the menu, and
        // the menu checks nothing the editor does not check itself.
        const auto places = m.menuPlaces();
        // Exactly one place is required, since the check of the drop-down reads the first and
        // would silently ignore a second.
        ASSERT_EQ(places.size(), 1);
        // The search asks for the kind Action because the menu names the same opener and would
        // otherwise find itself. It runs to the end without stopping, so if two buttons named the
        // editor the last one would be taken.
        const TCommand* button = nullptr;
        for (const TCommand& c : Commands())
            if (c.kind == TCommandKind::Action && c.opener && qstrcmp(c.opener, m.opener) == 0) button = &c;
        ASSERT_NE(button, nullptr);
        // The drop-down is stored on the button as a key, and the menu's place names the same key
        // as its root. For DocTiposVendas both are ddVendas.
        EXPECT_EQ(QString::fromLatin1(button->dropDown), places[0].root);
        EXPECT_EQ(m.rightKind, TRightKind::Window);
        // The menu has no id of its own and takes over that of the button: DocTiposVendas carries
        // 30410, the menu id of DocumentosCli. The kind Window leaves the question to the editor,
        // so the registry does not ask when an entry is chosen.
        EXPECT_EQ(m.rightId, button->menuId);
    }
}

// The home page and the navigation bar refer to commands by key. The test checks that each key
// exists, that the reverse lookup gives the position it came from and that the sections have the
// expected number of buttons.
TEST(CommandTable, HomeButtonsAndNavigationItems) {
    ASSERT_EQ(HomeButtons().size(), 26u);
    // Counts the buttons by the name of their section, so a misspelt section shows up as an
    // additional entry in the map.
    std::map<QString, int> sections;
    for (std::size_t i = 0; i < HomeButtons().size(); ++i) {
        const THomeButton& b = HomeButtons()[i];
        ++sections[QString::fromUtf8(b.section)];
        // Throws when the button names a command that is not in the table, so a key changed in one
        // list only cannot pass.
        const TCommand& c = cmd(b.command);
        // The lookup goes from command to position. It can agree for every button only if no
        // command stands on the home page twice, because one command has just one index.
        EXPECT_EQ(table().homeButtonIndex(c), int(i)) << b.command;
        if (b.popup) {
            // The name of the pop-up is resolved through cmd, so it must exist, and it must be a
            // menu: any other kind of row has no entries to pop.
            EXPECT_EQ(cmd(b.popup).kind, TCommandKind::Menu) << b.popup;
        }
        // A documents button pops the same drop-down as its ribbon twin.
        if (c.dropDown) {
            // When the command has a drop-down, the home button must have one too; a null pop-up
            // fails this comparison. The reverse is allowed, a button may pop a menu its command
            // does not have.
            EXPECT_STREQ(b.popup, c.dropDown) << b.command;
        }
    }
    // The numbers add up to the 26 buttons required above, 9 + 9 + 8. The maps are compared as a
    // whole, so a missing or an extra section fails as well.
    const std::map<QString, int> expectedSections = {
        {"Operações com Clientes", 9}, {"Operações com Fornecedores", 9}, {"Operações com Artigos", 8}};
    EXPECT_EQ(sections, expectedSections);
    // This command is not on the home page, and the answer must be -1. Giving 0 would confuse it
    // with the first button.
    EXPECT_EQ(table().homeButtonIndex(cmd("Saft")), -1);

    // The navigation bar has captions of its own, kept apart from those of the commands: the
    // command Internet is called Explorador de Internet, its item here Navegador da Internet. A
    // doubled ampersand shows as a single one in Qt, where one alone would mark an access key.
    const char* const navCaptions[] = {"Envio de Emails/SMS",
                                       "Agenda && Tarefas",
                                       "Contactos",
                                       "Anotações",
                                       "Anexos",
                                       "Pedidos/Suporte",
                                       "Folha de Cálculo",
                                       "Navegador da Internet",
                                       "Editor de Texto"};
    // The captions are read by the same index as the items, so the sizes have to agree before the
    // loop starts.
    ASSERT_EQ(NavItems().size(), std::size(navCaptions));
    for (std::size_t i = 0; i < NavItems().size(); ++i) {
        EXPECT_STREQ(NavItems()[i].caption, navCaptions[i]);
        // As with the home buttons, the position found by command must be the position in the
        // list, which also rules out one command on two items.
        EXPECT_EQ(table().navItemIndex(cmd(NavItems()[i].command)), int(i));
    }
    // "Envio de Emails/SMS" opens the marketing list behind a right of its own.
    EXPECT_FALSE(cmd(NavItems()[0].command).isDisabled());
    // The rights are checked on the command, not on the item, so the entry is guarded in the same
    // way wherever it is chosen.
    EXPECT_EQ(cmd(NavItems()[0].command).checkedRight(), 80400);
    // Fixes that the browser item leads to the command with the id 80300, since its caption alone
    // does not show the connection.
    EXPECT_EQ(cmd(NavItems()[7].command).menuId, 80300);
}

// Describes the small language in which places are written: a bar separates places, a greater-than
// sign the levels of a path, and a hash sign the section within the last menu. The golden table
// and the lists of menus rely on this reading.
TEST(CommandPlaces, ParsedIntoRootPathAndSection) {
    // A text and the places expected from it, each with its root, the path below the root and the
    // section. An absent path or section is empty, not null or missing.
    struct Case {
        const char* text;
        QList<TCommandPlace> expected;
    };
    // The cases cover what is easily broken: null and empty text both give no place at all, the
    // ampersands stay as written, a slash inside a section does not separate anything, and the
    // blanks around the separators are dropped. The longest case gives two places, the first with
    // a section and the second without.
    const Case cases[] = {
        {"", {}},
        {nullptr, {}},
        {"&Ficheiros", {{"&Ficheiros", {}, {}}}},
        {"Obras > Movimentos de Obra > Custos && Receitas",
         {{"Obras", {"Movimentos de Obra", "Custos && Receitas"}, {}}}},
        {"mnuTabelas # Clientes/Fornecedores/Contactos | mnuTabelasClientes",
         {{"mnuTabelas", {}, "Clientes/Fornecedores/Contactos"}, {"mnuTabelasClientes", {}, {}}}},
        {"expOrc > Clientes # Tabelas Dinâmicas", {{"expOrc", {"Clientes"}, "Tabelas Dinâmicas"}}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TCommand::parsePlaces(k.text), k.expected) << (k.text ? k.text : "null");
}

// Gives each test a registry of its own, with no opener and no access check at the start, so what
// one test registers cannot help or disturb another. Openers and checks made here do not open
// anything; they note how they were called, and the tests compare the notes.
class CommandRegistryTest : public ::testing::Test {
protected:
    // What an opener was given: the key of the command and the argument. The key is needed because
    // one opener can serve several commands.
    struct Call {
        QString key, argument;
    };
    CommandRegistry registry;
    QList<Call> calls;
    // Each question put to the access check, with the id and the kind of right, in the order
    // asked. A command opened without a question leaves this empty, and that is how the tests tell
    // a granted right from an unchecked one.
    QList<std::pair<int, TRightKind>> asked;

    // Makes an opener that adds an entry to calls. It keeps a pointer to the fixture, so it may be
    // used only while the fixture lives; the registry that stores it is a member of the same
    // object.
    CommandRegistry::Opener recorder() {
        return [this](const TCommand& c, const QString& argument) {
            calls.append({QString::fromLatin1(c.key), argument});
        };
    }
    // Installs a check with one fixed answer for every right and replaces the one set before. The
    // answer is captured by value, because the parameter is gone by the time the registry asks.
    void allow(bool answer) {
        registry.setAccessCheck([this, answer](int id, TRightKind kind) {
            // The question is noted before the answer is given, so a refusal is recorded just like
            // a grant.
            asked.append({id, kind});
            return answer;
        });
    }
};

// A command becomes available through its opener, and a new registry has none. Menus are the
// exception, since they open nothing themselves and only show their entries.
TEST_F(CommandRegistryTest, NothingOpensBeforeItsWindowRegisters) {
    for (const TCommand& c : Commands()) {
        // Shown disabled, never hidden: the main window asks, the table keeps the row.
        if (c.kind == TCommandKind::Menu)
            EXPECT_TRUE(registry.isAvailable(c)) << c.key;
        else
            EXPECT_FALSE(registry.isAvailable(c)) << c.key;
    }
    // With every right granted the command still does not open, so the refusal comes from the
    // missing opener and not from the missing access check.
    allow(true);
    // Opening by menu id must report failure with false and without throwing, because the id is
    // valid and only its window is not there yet.
    EXPECT_FALSE(registry.open(10200));
    EXPECT_FALSE(registry.isAvailable(10200));
    EXPECT_TRUE(calls.isEmpty());
}

// Openers are registered under a name, and each row that names it becomes available at once.
// Removing the opener takes the commands back to the state before.
TEST_F(CommandRegistryTest, AnOpenerEnablesEveryCommandThatNamesIt) {
    // The simple form of an opener receives only the command and no argument. The type is written
    // out at the registration so that the lambda goes to that overload; the flag then proves that
    // it was really called.
    bool opened = false;
    EXPECT_TRUE(
        registry.registerOpener(QStringLiteral("CreateDocOutrosCliForm"),
                                CommandRegistry::SimpleOpener([&](const TCommand&) { opened = true; })));
    EXPECT_TRUE(registry.isAvailable(30461));
    // The menu of document types names the same opener as the button 30461, so one registration
    // must be enough for both.
    EXPECT_TRUE(registry.isAvailable(cmd("DocTiposDiversosCli")));
    // The supplier command has another opener, CreateDocOutrosForForm. It has to stay unavailable,
    // which shows that the name is compared as a whole.
    EXPECT_FALSE(registry.isAvailable(30462));
    // No access check is installed in this test. The command opens all the same because its right
    // is of the kind Window and the registry leaves that question to the window.
    EXPECT_TRUE(registry.open(30461));
    EXPECT_TRUE(opened);

    registry.unregisterOpener(QStringLiteral("CreateDocOutrosCliForm"));
    // Availability is looked up again and not remembered from the time of the registration.
    EXPECT_FALSE(registry.isAvailable(30461));
}

// The flags win over everything else. The test builds a row that has all that a command needs to
// open, an opener and no right to ask for, and differs from an ordinary one only by the hidden
// flag.
TEST_F(CommandRegistryTest, HiddenAndDisabledCommandsNeverOpen) {
    // The row is static so that it outlives the registry, which then may keep its address. Key, id
    // and opener occur nowhere in the golden table, so adding it cannot clash with an existing
    // command.
    static const TCommand hidden{"ComandoEscondido",
                                 990101,
                                 "Escondido",
                                 nullptr,
                                 TRightKind::None,
                                 0,
                                 "AbrirComandoEscondido",
                                 "",
                                 "",
                                 -1,
                                 nullptr,
                                 nullptr,
                                 cfHidden};
    // The rest of the test means something only if the row was accepted, so it stops here
    // otherwise. The row has to be added before its opener is registered, because a name that no
    // command uses is refused.
    ASSERT_TRUE(registry.addCommand(hidden));
    ASSERT_TRUE(registry.registerOpener(QStringLiteral("AbrirComandoEscondido"), recorder()));
    EXPECT_FALSE(registry.isAvailable(hidden));
    // The flag must be respected when the command is opened directly, and not only when a menu
    // asks whether to show it.
    EXPECT_FALSE(registry.open(hidden));
    // This is ListagemContactos, a disabled row of the real table. By the rules checked further up
    // it names no opener, so it cannot be used to test the flag alone as the row built here does.
    EXPECT_FALSE(registry.isAvailable(70201));
    // The return values could be false although the window had opened; the empty list shows that
    // the opener was not reached.
    EXPECT_TRUE(calls.isEmpty());
}

// Names and ids that do not exist are answered with false or null. None of these calls may throw,
// since the ids can come from stored settings or rights that a later table no longer has.
TEST_F(CommandRegistryTest, UnknownKeysAndIds) {
    // The name differs from a real one by a single letter, CreateFichaClientesForm being the
    // pattern of such names. Refusing an opener that no command names makes a misspelling visible
    // at the registration instead of leaving a command that never becomes available.
    EXPECT_FALSE(registry.registerOpener(QStringLiteral("CreateFichaClienteForm"), recorder()));
    EXPECT_FALSE(registry.isAvailable(12345));
    EXPECT_FALSE(registry.open(12345));
    // Zero means that a row has no menu id. Many rows carry it, and the lookup must not return the
    // first of them as if 0 were an id.
    EXPECT_EQ(registry.commandById(0), nullptr);
    EXPECT_EQ(registry.commandByKey(QStringLiteral("nada")), nullptr);
}

// The command's own check runs before the opener; a window that checks its own right
// is opened without asking; no installed check refuses every checked command.
TEST_F(CommandRegistryTest, OpenChecksTheCommandsRightFirst) {
    // A command with the question its opening must cause. The id asked for is the right, which can
    // differ from the menu id.
    struct Case {
        const char* key;
        int askedId; // 0: nothing is asked
        TRightKind askedKind;
    };
    // One example for each kind of right: Command, ItemId and Print are asked for, Window and None
    // are not. ListagemVendedores is there because its menu id is 70251 and the question must be
    // about 70101.
    const Case cases[] = {
        {"FichaFornecedores", 10100, TRightKind::Command},
        {"FichaAvencas", 10800, TRightKind::ItemId},
        {"RelatoriosLivres", 99999, TRightKind::Print},
        {"ListagemVendedores", 70101, TRightKind::Command},
        {"FichaClientes", 0, TRightKind::None},
        {"MudarUtilizador", 0, TRightKind::None},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        const TCommand& c = cmd(k.key);
        // The openers stay registered from case to case. That is harmless, because each case names
        // a different one and the recorded calls are cleared before each round.
        registry.registerOpener(c.openerKey(), recorder());
        // The three rounds give three answers to the same command. FichaFornecedores is refused in
        // rounds 0 and 1 and opens in round 2, while FichaClientes, which asks for nothing, opens
        // in all of them.
        for (const int mode : {0, 1, 2}) { // no check installed, refused, granted
            calls.clear();
            asked.clear();
            // The check from the previous round has to be removed first, otherwise round 0 of the
            // next command would still run with the one that grants everything.
            registry.setAccessCheck({});
            if (mode > 0) allow(mode == 2);
            // A command that asks opens only when the answer is yes. Without an installed check
            // the answer counts as no, so forgetting to install one locks commands and does not
            // open them.
            const bool opens = k.askedId == 0 || mode == 2;
            EXPECT_EQ(registry.open(c, QStringLiteral("arg")), opens) << "mode " << mode;
            // Exactly one call is expected when the command opens and none when it is refused. A
            // refused command that had already called its opener would fail here even if open
            // returned false.
            EXPECT_EQ(calls.size(), opens ? 1 : 0);
            if (opens) {
                // The argument must arrive unchanged, for commands that were asked about as well
                // as for the others. Reading with value(0) gives an empty entry if there was no
                // call, so the line fails and does not crash.
                EXPECT_EQ(calls.value(0).argument, "arg");
            }
            if (k.askedId && mode > 0) {
                // One question per opening. Asking twice would be visible to the user wherever a
                // check shows a message, and the next two lines read the first entry.
                ASSERT_EQ(asked.size(), 1);
                EXPECT_EQ(asked[0].first, k.askedId);
                EXPECT_EQ(asked[0].second, k.askedKind);
            } else {
                // Two situations come together: in round 0 no check is installed that could take
                // notes, and for commands without a question the installed check must not be
                // consulted at all.
                EXPECT_TRUE(asked.isEmpty());
            }
        }
    }
}

// Button and document type menu share one opener, and the argument alone tells it whether a type
// was chosen. The same registration serves both calls.
TEST_F(CommandRegistryTest, DocumentTypeItemsOpenTheEditorOnTheChosenType) {
    ASSERT_TRUE(registry.registerOpener(QStringLiteral("CreateDocumentosCliForm"), recorder()));
    // The chosen type travels as the argument. The registry passes it on and does not interpret
    // it, so its meaning is a matter between the menu and the editor.
    EXPECT_TRUE(registry.open(cmd("DocTiposVendas"), QStringLiteral("FT")));
    // Opened from the button there is no type, and the opener must receive an empty text and not
    // the argument of the previous call.
    EXPECT_TRUE(registry.open(cmd("DocumentosCli")));
    // Both entries are read by index below, so the test goes on only if exactly two calls were
    // noted.
    ASSERT_EQ(calls.size(), 2);
    // The opener is told which row was chosen, the menu or the button, and not just the first row
    // that names it.
    EXPECT_EQ(calls[0].key, "DocTiposVendas");
    EXPECT_EQ(calls[0].argument, "FT");
    EXPECT_EQ(calls[1].key, "DocumentosCli");
    EXPECT_TRUE(calls[1].argument.isEmpty());
}

} // namespace
