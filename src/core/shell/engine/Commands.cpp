/*
 * Holds the fixed tables that describe the main window's commands and the registry that finds,
 * guards and runs them. The kCommands rows say what a command is called, which right it checks,
 * which opener it needs and where it stands; the other tables arrange those rows by key.
 * CommandRegistry indexes the rows by id and key when it is built, while the routines that do the
 * work are registered later under the opener names written in the rows. To run a command, open()
 * tests its kind, flags and opener, asks the access check where the right kind requires it, then
 * calls the opener. Places are stored as text and split on demand by parsePlaces(), which
 * menuPlaces() and commandsIn() build on. The list of grantable rights is also derived from the
 * rows, so a change to an id, a right or the row order reaches several results at once.
 */
#include "core/shell/engine/Commands.h"

#include <QSet>
#include <algorithm>
#include <iterator>

namespace kv {

namespace {

using enum TRightKind;
using enum TCommandKind;

// The commands of the main window. Columns: key, menu id, caption, classic caption,
// right kind, right id, opener, ribbon places, menu places, image, tab caption,
// drop-down, flags, kind, document category, document side, large image.
//
// Menu roots: the classic menus ("&Ficheiros" …), "Aplicação" and the Menu rows:
//   mnu…  table menus and other shared sub-menus
//   exp…  the sub-menus of "Exploração" / "Exp&loração"
//   dd…   the drop-down menus of the document buttons (ribbon and home page)
//   pop…  the pop-up menus of the home buttons "Clientes", "Fornecedores", "Artigos"
//         and "Contas Correntes"
// clang-format off
constexpr TCommand kCommands[] = {
    // Entidades
    {"FichaClientes", 10200, "Ficha de Clientes", nullptr, Window, 10200, "CreateFichaClientesForm",
     "Entidades > Principal", "&Ficheiros | popClientes"},
    {"FichaFornecedores", 10100, "Ficha de Fornecedores", nullptr, Command, 10100, "CreateFichaFornecedoresForm",
     "Entidades > Principal", "&Ficheiros | popFornecedores"},
    {"FichaAnimais", 10110, "Ficha de Animais", nullptr, None, 0, nullptr,
     "Entidades > Principal", "", -1, nullptr, nullptr, cfHidden},
    {"FichaVendedores", 10300, "Ficha de Vendedores", nullptr, Window, 10300, "CreateFichaVendedoresForm",
     "Entidades > Principal | Vendas > Outros de Clientes", "&Ficheiros"},
    {"FichaContactos", 10900, "Ficha de Contactos", nullptr, Command, 10900, "EnsureFichaContactosForm",
     "Entidades > Principal", "&Ficheiros"},
    {"FichaArtigos", 10400, "Ficha de Artigos", nullptr, Command, 10400, "CreateFichaArtigosForm",
     "Entidades > Principal", "&Ficheiros | popArtigos"},
    {"FichaObras", 10500, "Ficha de Obras", nullptr, Command, 10500, "CreateFichaObrasForm",
     "Entidades > Obras", "Obras"},
    {"FichaPessoal", 40100, "Ficha de Pessoal", nullptr, Command, 40100, "CreateFichaPessoalForm",
     "Entidades > Obras", "&Pessoal"},
    {"FichaEquipamentos", 50100, "Ficha de Equipamentos", nullptr, Command, 50100, "CreateFichaEquipamentosForm",
     "Entidades > Obras", "&Equipamentos"},
    {"FichaAvencas", 10800, "Ficha de Avenças", nullptr, ItemId, 10800, "EnsureFichaAvencasForm",
     "Entidades > Diversos | Vendas > Outros de Clientes", "&Ficheiros"},
    {"FichaSeguros", 10600, "Ficha de Seguros", nullptr, Command, 10600, "CreateFichaSegurosForm",
     "Entidades > Diversos | Utilitários > Seguros", "&Ficheiros"},
    {"Utilizadores", 90300, "Utilizadores", "Gestão de Utilizadores", Command, 90300, "CreateUserDlgForm",
     "Entidades > Sistema | Sistema > Utilizadores", "&Sistema # Utilizadores"},
    {"Empresas", 90400, "Empresas", "Gestão de Empresas", Command, 90400, "EnsureEmpresasDlgForm",
     "Entidades > Sistema | Sistema > Empresas", "&Sistema # Empresas"},
    {"mnuTabelas", 10700, "Tabelas", nullptr, None, 0, nullptr,
     "Entidades > Sistema | Sistema > Configuração", "&Ficheiros", -1, nullptr, nullptr, 0, Menu},

    // Vendas
    {"ListaClientes", 0, "Lista de Clientes", nullptr, Command, 70101, "EnsureEmbeddedListagemClientesForm",
     "Vendas > Dados de Clientes", "popClientes", 103, "Lista de Clientes"},
    {"mnuTabelasClientes", 0, "Tabelas", nullptr, None, 0, nullptr,
     "Vendas > Dados de Clientes | Compras > Dados de Fornecedores", "popClientes | popFornecedores",
     -1, nullptr, nullptr, 0, Menu},
    {"OrcamentosCli", 30110, "Orçamentos", "Emissão de Orçamentos a Clientes", Window, 30110, "CreateOrcamentosCliForm",
     "Vendas > Emissão de Documentos a Clientes", "&Movimentos > Orçamentação", -1, nullptr, "ddOrcamentosCli"},
    {"AutosMedicaoCli", 30210, "Medições", "Registo de Autos de Medição de Clientes", Window, 30210, "CreateAutosMedicaoCliForm",
     "Vendas > Emissão de Documentos a Clientes", "&Movimentos > Orçamentação", -1, nullptr, "ddAutosMedicaoCli"},
    {"EncomendasCli", 30320, "Encomendas", "Registo de Encomendas de Clientes", Window, 30320, "CreateEncomendasCliForm",
     "Vendas > Emissão de Documentos a Clientes", "&Movimentos # Clientes", -1, nullptr, "ddEncomendasCli"},
    {"DocumentosCli", 30410, "Vendas", "Emissão de Documentos para Clientes", Window, 30410, "CreateDocumentosCliForm",
     "Vendas > Emissão de Documentos a Clientes", "&Movimentos # Clientes", -1, nullptr, "ddVendas"},
    {"DocGuiasCli", 30451, "Guias", "Emissão de Guias para Clientes", Window, 30451, "CreateDocGuiasCliForm",
     "Vendas > Emissão de Documentos a Clientes", "&Movimentos # Clientes", -1, nullptr, "ddGuiasCli"},
    // The editor of other customer documents checks 30461: the command carries that id
    // everywhere, so that the right granted is the right checked.
    {"DocOutrosCli", 30461, "Diversos", "Emissão de Outros Documentos para Clientes", Window, 30461, "CreateDocOutrosCliForm",
     "Vendas > Emissão de Documentos a Clientes", "&Movimentos # Clientes", -1, nullptr, "ddDiversosCli"},
    {"CCorrentesCli", 60100, "Contas Correntes de Clientes", nullptr, Command, 60100, "TCCorrentesCliForm",
     "Vendas > Contas Correntes de Clientes | Tesouraria > Clientes", "&Tesouraria # Clientes | popCCCli",
     158, "Contas Correntes de Clientes"},
    {"LiquidacoesCli", 60400, "Recebimentos", "Emissão de Recibos a Clientes", Command, 60400, "CreateLiquidacoesCliForm",
     "Vendas > Contas Correntes de Clientes | Tesouraria > Clientes", "&Tesouraria # Clientes", -1, nullptr, "ddRecebimentos"},

    // Compras
    {"ListaFornecedores", 0, "Lista de Fornecedores", nullptr, Command, 70151, "EnsureEmbeddedListagemFornecedoresForm",
     "Compras > Dados de Fornecedores", "popFornecedores", 104, "Lista de Fornecedores"},
    {"OrcamentosFor", 30120, "Orçamentos", "Registo de Orçamentos de Fornecedores", Window, 30120, "CreateOrcamentosForForm",
     "Compras > Registo de Documentos de Fornecedores", "&Movimentos > Orçamentação", -1, nullptr, "ddOrcamentosFor"},
    {"AutosMedicaoFor", 30220, "Medições", "Registo de Autos de Medição de Fornecedores", Window, 30220, "CreateAutosMedicaoForForm",
     "Compras > Registo de Documentos de Fornecedores", "&Movimentos > Orçamentação", -1, nullptr, "ddAutosMedicaoFor"},
    {"EncomendasFor", 30330, "Encomendas", "Emissão de Encomendas a Fornecedores", Window, 30330, "CreateEncomendasForForm",
     "Compras > Registo de Documentos de Fornecedores", "&Movimentos # Fornecedores", -1, nullptr, "ddEncomendasFor"},
    {"DocumentosFor", 30420, "Compras", "Registo de Documentos de Fornecedores", Window, 30420, "CreateDocumentosForForm",
     "Compras > Registo de Documentos de Fornecedores", "&Movimentos # Fornecedores", -1, nullptr, "ddCompras"},
    // The editor of supplier delivery notes checks 30452 (see DocOutrosCli).
    {"DocGuiasFor", 30452, "Guias", "Emissão de Guias para Fornecedores", Window, 30452, "CreateDocGuiasForForm",
     "Compras > Registo de Documentos de Fornecedores", "&Movimentos # Fornecedores", -1, nullptr, "ddGuiasFor"},
    {"DocOutrosFor", 30462, "Diversos", "Emissão de Outros Documentos para Fornecedores", Window, 30462, "CreateDocOutrosForForm",
     "Compras > Registo de Documentos de Fornecedores", "&Movimentos # Fornecedores", -1, nullptr, "ddDiversosFor"},
    {"CCorrentesFor", 60200, "Contas Correntes de Fornecedores", nullptr, Command, 60200, "TCCorrentesForForm",
     "Compras > Contas Correntes de Fornecedores | Tesouraria > Fornecedores", "&Tesouraria # Fornecedores | popCCFor",
     159, "Contas Correntes de Fornecedores"},
    {"LiquidacoesFor", 60500, "Pagamentos", "Emissão de Pagamentos a Fornecedores", Command, 60500, "CreateLiquidacoesForForm",
     "Compras > Contas Correntes de Fornecedores | Tesouraria > Fornecedores", "&Tesouraria # Fornecedores", -1, nullptr, "ddPagamentos"},

    // Artigos
    {"ListaArtigos", 0, "Lista de Artigos", nullptr, Command, 70401, "EnsureEmbeddedListagemArtigosForm",
     "Artigos > Dados de Artigos", "popArtigos", 105, "Lista de Artigos"},
    {"FichaNumSeries", 0, "Ficha de Números de Série", nullptr, Command, 10400, "EnsureFichaNumSeriesForm",
     "Artigos > Dados de Artigos > Consultas", "popArtigos > Consultas | &Ficheiros > Consultas"},
    {"FichaReferencias", 0, "Ficha de Referências (Cores e Tamanhos)", nullptr, Command, 10400, "EnsureFichaReferenciasForm",
     "Artigos > Dados de Artigos > Consultas", "popArtigos > Consultas | &Ficheiros > Consultas"},
    {"FichaLotes", 0, "Ficha de Lotes", nullptr, Command, 10400, "EnsureFichaLotesForm",
     "Artigos > Dados de Artigos > Consultas", "popArtigos > Consultas | &Ficheiros > Consultas"},
    {"mnuTabelasArtigos", 0, "Tabelas", nullptr, None, 0, nullptr,
     "Artigos > Dados de Artigos", "popArtigos", -1, nullptr, nullptr, 0, Menu},
    {"GestaoPrecos", 30510, "Gestão de Preços", nullptr, Command, 30510, "CreateGestaoPrecosForm",
     "Artigos > Dados de Artigos", "&Movimentos # Artigos"},
    {"FichaCompostos", 30520, "Gestão de Artigos Compostos", nullptr, Command, 10700, "CreateFichaCompostosForm",
     "Artigos > Dados de Artigos", "&Movimentos # Artigos"},
    {"MovStocksArmz", 30550, "Entradas e Saídas de Armazém", "Entradas/Saídas (Armazéns)", Window, 30550, "CreateMovStocksArmzForm",
     "Artigos > Documentos de Movimentação de Stocks", "&Movimentos # Artigos", -1, nullptr, "ddMovStocksArmz"},
    {"MovStocksObras", 30560, "Entradas e Saídas de Obra", "Entradas/Saídas (Obras)", Window, 30560, "CreateMovStocksObrasForm",
     "Artigos > Documentos de Movimentação de Stocks", "&Movimentos # Artigos", -1, nullptr, "ddMovStocksObras"},
    {"DocInventarios", 30570, "Inventários", nullptr, Window, 30570, "CreateDocInventariosForm",
     "Artigos > Documentos de Movimentação de Stocks", "&Movimentos # Artigos", -1, nullptr, "ddInventarios"},
    {"Producoes", 30580, "Ordem de Produção", nullptr, Window, 30580, "CreateProducoesForm",
     "Artigos > Produção", "&Movimentos # Artigos", -1, nullptr, "ddProducoes"},
    {"mnuTabelasProducao", 0, "Tabelas de Produção", nullptr, None, 0, nullptr,
     "Artigos > Produção", "", -1, nullptr, nullptr, 0, Menu},

    // Obras
    {"ListaObras", 0, "Lista de Obras", nullptr, Command, 70310, "EnsureEmbeddedListagemObrasForm",
     "Obras > Dados de Obras", "", 40, "Lista de Obras"},
    {"mnuTabelasObras", 0, "Tabelas", nullptr, None, 0, nullptr,
     "Obras > Dados de Obras", "Obras", -1, nullptr, nullptr, 0, Menu},
    {"GestaoFraccoes", 20020, "Gestão de Fracções", nullptr, Command, 20020, "TGestaoFraccoesForm",
     "Obras > Movimentos de Obra", "Obras", 129, "Gestão de Fracções"},
    {"RegistoMovsCustos", 20030, "Lançamento de Custos", nullptr, Command, 20030, "AddRegistoMovsCustosForm",
     "Obras > Movimentos de Obra > Custos && Receitas", "Obras > Custos && Receitas"},
    {"RegistoMovsReceitas", 20040, "Lançamento de Receitas", nullptr, Command, 20040, "AddRegistoMovsReceitasForm",
     "Obras > Movimentos de Obra > Custos && Receitas", "Obras > Custos && Receitas"},
    {"GestaoMovsCustos", 20031, "Gestão de Lançamento de Custos", nullptr, Command, 20031, "AddGestaoMovsCustosForm",
     "Obras > Movimentos de Obra > Custos && Receitas", "Obras > Custos && Receitas"},
    {"GestaoMovsReceitas", 20041, "Gestão de Lançamento de Receitas", nullptr, Command, 20041, "AddGestaoMovsReceitasForm",
     "Obras > Movimentos de Obra > Custos && Receitas", "Obras > Custos && Receitas"},
    {"RegistoMovsOrcamentosCli", 20050, "Lançamento de Orçamentos (Venda)", nullptr, Command, 20050, "AddRegistoMovsOrcamentosCliForm",
     "Obras > Movimentos de Obra > Orçamentos", "Obras > Orçamentos"},
    {"RegistoMovsOrcamentosFor", 20060, "Lançamento de Orçamentos (Compra)", nullptr, Command, 20060, "AddRegistoMovsOrcamentosForForm",
     "Obras > Movimentos de Obra > Orçamentos", "Obras > Orçamentos"},
    {"GestaoMovsOrcamentosCli", 20051, "Gestão de Lançamento de Orçamentos (Venda)", nullptr, Command, 20051, "AddGestaoMovsOrcamentosCliForm",
     "Obras > Movimentos de Obra > Orçamentos", "Obras > Orçamentos"},
    {"GestaoMovsOrcamentosFor", 20061, "Gestão de Lançamento de Orçamentos (Compra)", nullptr, Command, 20061, "AddGestaoMovsOrcamentosForForm",
     "Obras > Movimentos de Obra > Orçamentos", "Obras > Orçamentos"},
    {"RegistoMovsMedicoesCli", 20070, "Lançamento de Medições (Clientes)", nullptr, Command, 20070, "AddRegistoMovsMedicoesCliForm",
     "Obras > Movimentos de Obra > Autos de Medição", "Obras > Autos de Medição"},
    {"RegistoMovsMedicoesFor", 20080, "Lançamento de Medições (Fornecedores)", nullptr, Command, 20080, "AddRegistoMovsMedicoesForForm",
     "Obras > Movimentos de Obra > Autos de Medição", "Obras > Autos de Medição"},
    {"GestaoMovsMedicoesCli", 20071, "Gestão de Lançamento de Medições (Clientes)", nullptr, Command, 20071, "AddGestaoMovsMedicoesCliForm",
     "Obras > Movimentos de Obra > Autos de Medição", "Obras > Autos de Medição"},
    {"GestaoMovsMedicoesFor", 20081, "Gestão de Lançamento de Medições (Fornecedores)", nullptr, Command, 20081, "AddGestaoMovsMedicoesForForm",
     "Obras > Movimentos de Obra > Autos de Medição", "Obras > Autos de Medição"},

    // Pessoal
    {"ListaPessoal", 0, "Lista de Pessoal", nullptr, Command, 70501, "EnsureEmbeddedListagemPessoalForm",
     "Pessoal > Dados de Pessoal", "", 73, "Lista de Pessoas"},
    {"mnuTabelasPessoal", 40900, "Tabelas de Pessoal", nullptr, None, 0, nullptr,
     "Pessoal > Dados de Pessoal", "&Pessoal", -1, nullptr, nullptr, 0, Menu},
    {"RegHorasPessoal", 40200, "Registo de Horas", nullptr, Command, 40200, "CreateRegHorasPessoalForm",
     "Pessoal > Movimentos de Pessoal", "&Pessoal"},
    {"GestaoHorasPessoal", 40210, "Gestão de Horas de Pessoal", nullptr, Command, 40210, "CreateGestaoHorasPessoalForm",
     "Pessoal > Movimentos de Pessoal", "&Pessoal"},
    {"RegFinanPessoal", 40150, "Registo de Informação Financeira", nullptr, Command, 40150, "CreateRegFinanPessoalForm",
     "Pessoal > Movimentos de Pessoal", "&Pessoal"},
    {"VencimentosPessoal", 40300, "Apuramento de Vencimentos", nullptr, Command, 40300, "CreateVencimentosPessoalForm",
     "Pessoal > Movimentos de Pessoal", "&Pessoal"},

    // Equipamentos
    {"ListaEquipamentos", 0, "Lista de Equipamentos", nullptr, Command, 70551, "EnsureEmbeddedListagemEquipamentosForm",
     "Equipamentos > Dados de Equipamentos", "", 131, "Lista de Equipamentos"},
    {"mnuTabelasEquipamentos", 0, "Tabela de Equipamentos", nullptr, None, 0, nullptr,
     "Equipamentos > Dados de Equipamentos", "&Equipamentos", -1, nullptr, nullptr, 0, Menu},
    {"RegHorasEquipamentos", 50200, "Registo de Utilização", nullptr, Command, 50200, "CreateRegHorasEquipamentosForm",
     "Equipamentos > Movimentos de Equipamentos", "&Equipamentos"},
    {"GestaoHorasEquip", 50250, "Gestão de Utilização", nullptr, Command, 50250, "CreateGestaoHorasEquipForm",
     "Equipamentos > Movimentos de Equipamentos", "&Equipamentos"},
    {"RegistoCustosEquipamentos", 50300, "Registo de Custos", nullptr, Command, 50300, "AddRegistoCustosEquipamentosForm",
     "Equipamentos > Movimentos de Equipamentos", "&Equipamentos"},
    {"GestaoCustosEquipamentos", 50350, "Gestão de Custos", nullptr, Command, 50350, "AddGestaoCustosEquipamentosForm",
     "Equipamentos > Movimentos de Equipamentos", "&Equipamentos"},

    // Tesouraria
    {"CCPendentesCli", 60310, "Análise de Pendentes de Clientes", nullptr, Command, 60310, "EnsureHostedCCPendentesCliForm",
     "Tesouraria > Clientes", "&Tesouraria # Clientes | popCCCli"},
    {"CCPendentesFor", 60320, "Análise de Pendentes de Fornecedores", nullptr, Command, 60320, "EnsureHostedCCPendentesForForm",
     "Tesouraria > Fornecedores", "&Tesouraria # Fornecedores | popCCFor"},
    {"BankContas", 60650, "Contas Bancárias", nullptr, Command, 60650, "EnsureBankContasForm",
     "Tesouraria > Contas Bancárias", "&Bancos"},
    {"BankMovs", 60660, "Registo de Movimentos", nullptr, Command, 60660, "CreateBankMovsForm",
     "Tesouraria > Contas Bancárias", "&Bancos"},
    {"BankCheques", 60670, "Emissão de Cheques", nullptr, Command, 60670, "EnsureBankChequesForm",
     "Tesouraria > Contas Bancárias", "&Bancos"},
    {"mnuTabelasBancos", 0, "Tabelas", nullptr, None, 0, nullptr,
     "Tesouraria > Contas Bancárias", "&Bancos", -1, nullptr, nullptr, 0, Menu},
    {"Bancos", 60610, "Ficha de Bancos", nullptr, Command, 60610, "EnsureBancosForm",
     "", "mnuTabelasBancos"},
    // Carries the id it checks, so that it can be granted.
    {"Classificacoes", 60620, "Tabela de Classificações", nullptr, Command, 60620, "EnsureRubricasForm",
     "", "mnuTabelasBancos"},

    // Utilitários
    {"ListaContactos", 80500, "Lista de Contactos", nullptr, Command, 80500, "TContactosListForm",
     "Utilitários > Contactos", "&Utilitários", 161, "Lista de Contactos"},
    {"mnuTabelasContactos", 0, "Tabelas", nullptr, None, 0, nullptr,
     "Utilitários > Contactos", "", -1, nullptr, nullptr, 0, Menu},
    {"Agenda", 80100, "Agenda e Tarefas", nullptr, Command, 80100, "TMainForm.ShowAgendaDlg",
     "Utilitários > Diversos", "&Utilitários"},
    {"FolhaCalculo", 80200, "Folha de Cálculo", nullptr, Command, 80200, "TSpreadSheetMainForm",
     "Utilitários > Diversos", "&Utilitários", 162, "Folha de Cálculo"},
    {"Internet", 80300, "Explorador de Internet", nullptr, Command, 80300, "TInternetForm",
     "Utilitários > Diversos", "&Utilitários", 126, "Internet"},
    {"EditorTexto", 80800, "Editor de Texto", nullptr, Command, 80800, "TTextEditorForm",
     "Utilitários > Diversos", "&Utilitários", 129, "Editor de Texto"},
    {"ArquivoDigital", 80600, "Arquivo Digital", nullptr, Command, 80600, "CreateArquivoDigitalForm",
     "Utilitários > Arquivo Digital", "&Utilitários"},
    {"mnuTabelasArquivo", 0, "Tabelas", nullptr, None, 0, nullptr,
     "Utilitários > Arquivo Digital", "", -1, nullptr, nullptr, 0, Menu},
    {"mnuTabelasSeguros", 0, "Tabelas", nullptr, None, 0, nullptr,
     "Utilitários > Seguros", "", -1, nullptr, nullptr, 0, Menu},
    // The re-printing window is hosted with its own form caption.
    {"RePrintDocs", 30001, "Re-Impressão de Documentos", nullptr, ItemId, 30001, "TRePrintDocsForm",
     "Utilitários > Movimentos", "&Movimentos", 3},
    {"FactDocs", 30002, "Facturação de Documentos", nullptr, ItemId, 30002, "EnsureFactDocsForm",
     "Utilitários > Movimentos", "&Movimentos"},
    {"FactAvencas", 30003, "Facturação de Avenças", nullptr, ItemId, 30003, "EnsureFactAvencasForm",
     "Utilitários > Movimentos", "&Movimentos"},
    // The two batch registers write notes and attachments on any record and check
    // nothing themselves: they get rights of their own.
    {"RegistoAnotacoes", 80910, "Registo de Anotações", nullptr, Command, 80910, "EnsureRegistoAnotacoesForm",
     "", "&Utilitários"},
    {"RegistoAnexos", 80920, "Registo de Anexos", nullptr, Command, 80920, "EnsureRegistoAnexosForm",
     "", "&Utilitários"},
    {"ListagemPedidos", 80700, "Pedidos/Suporte", nullptr, Command, 80700, "TListagemPedidosForm",
     "", "&Utilitários", 77, "Pedidos/Suporte"},
    {"EnvioEmailsSMS", 80400, "Envio de Emails/SMS", nullptr, Command, 80400, "AddBulkEmailsSMSForm",
     "", "&Utilitários", 76, "Marketing via Email/SMS"},

    // Sistema
    {"DefGeral", 90210, "Definições Gerais", nullptr, Command, 90210, "EnsureDefGeralForm",
     "Sistema > Configuração", "&Sistema # Configuração"},
    {"CfgDoc", 90230, "Configuração de Documentos", nullptr, Command, 90230, "EnsureCfgDocForm",
     "Sistema > Configuração", "&Sistema # Configuração"},
    {"CabecalhosRodapes", 90220, "Personalizar Cabeçalhos e Rodapés", nullptr, Command, 90220, "CreateCabecalhosRodapesTextForm",
     "Sistema > Configuração", "&Sistema # Configuração"},
    // The point-of-sale windows check the id 0: full access only.
    {"Caixas", 0, "Contas de Caixa", nullptr, Window, 0, "EnsureCaixasForm",
     "Sistema > Configuração > Pontos de Venda (TPV/POS)", "&Sistema > Pontos de Venda (TPV/POS)"},
    {"Impressoras", 0, "Impressoras de Talões", nullptr, Window, 0, "EnsureImpressorasForm",
     "Sistema > Configuração > Pontos de Venda (TPV/POS)", "&Sistema > Pontos de Venda (TPV/POS)"},
    {"Visores", 0, "Visores de Cliente", nullptr, Window, 0, "EnsureVisoresForm",
     "Sistema > Configuração > Pontos de Venda (TPV/POS)", "&Sistema > Pontos de Venda (TPV/POS)"},
    {"Balancas", 0, "Balanças", nullptr, Window, 0, "EnsureBalancasForm",
     "Sistema > Configuração > Pontos de Venda (TPV/POS)", "&Sistema > Pontos de Venda (TPV/POS)"},
    {"Terminais", 0, "Terminais de Venda", nullptr, Window, 0, "EnsureTerminaisForm",
     "Sistema > Configuração > Pontos de Venda (TPV/POS)", "&Sistema > Pontos de Venda (TPV/POS)"},
    {"Gavetas", 0, "Gavetas de Dinheiro", nullptr, None, 0, nullptr,
     "Sistema > Configuração > Pontos de Venda (TPV/POS)", "&Sistema > Pontos de Venda (TPV/POS)",
     -1, nullptr, nullptr, cfHidden | cfDisabled},
    {"BotoesAcessoRapido", 0, "Botões de Acesso Rápido", nullptr, None, 0, nullptr,
     "Sistema > Configuração > Pontos de Venda (TPV/POS)", "&Sistema > Pontos de Venda (TPV/POS)",
     -1, nullptr, nullptr, cfHidden | cfDisabled},
    {"ReportsReg", 90250, "Registo de Formulários", nullptr, Command, 90250, "AddReportsRegForm",
     "Sistema > Configuração", "&Sistema # Configuração"},
    {"MudarUtilizador", 90500, "Mudar de Utilizador", nullptr, None, 0, "TMainForm.MudarUtilizador",
     "Sistema > Utilizadores", "&Sistema # Utilizadores"},
    {"AlterarPassword", 0, "Alterar a palavra chave do utilizador actual.", nullptr, None, 0, "TMainForm.AlterarPassword",
     "Sistema > Utilizadores", "", -1, nullptr, nullptr, cfCaptionButton},
    {"MudarEmpresa", 90600, "Mudar de Empresa", nullptr, None, 0, "TMainForm.MudarEmpresa",
     "Sistema > Empresas", "&Sistema # Empresas"},

    // Manutenção
    {"ReOpenDocs", 90101, "Abertura/Anulação de documentos", nullptr, Command, 90101, "EnsureReOpenDocsForm",
     "Manutenção > Operações", "&Sistema # Operações"},
    {"RecalcStocks", 90102, "Recálculo de Stocks", nullptr, Command, 90102, "EnsureRecalcStocksForm",
     "Manutenção > Operações", "&Sistema # Operações"},
    {"AcessoDadosSQL", 90103, "Acesso a dados via SQL", nullptr, None, 0, nullptr,
     "Manutenção > Operações", "&Sistema # Operações", -1, nullptr, nullptr, cfHidden | cfDisabled},
    {"ActualizarIVA", 0, "Actualização de IVA", nullptr, Command, 10700, "EnsureActualizarIVAForm",
     "Manutenção > Operações", "&Sistema # Operações"},
    {"FazerBackup", 90110, "Fazer Cópias de Segurança", nullptr, Command, 90110, "TBackupsForm.ExecBackup",
     "Manutenção > Cópias de Segurança", "&Sistema # Cópias de Segurança"},
    {"ReporBackup", 90120, "Repor Cópias de Segurança", nullptr, Command, 90120, "TBackupsForm.ExecRestore",
     "Manutenção > Cópias de Segurança", "&Sistema # Cópias de Segurança"},
    {"VistaModerna", 0, "Vista Moderna", nullptr, None, 0, "TMainForm.VistaModerna",
     "", "&Sistema"},
    {"ConsultarAjuda", 0, "Consultar a ajuda", nullptr, None, 0, "TMainForm.ConsultarAjuda",
     "Manutenção > Ajuda", "A&juda"},
    {"VisitarInternet", 0, "Visitar a Brontavic® na Internet", nullptr, None, 0, "TMainForm.VisitarInternet",
     "Manutenção > Ajuda", "A&juda"},
    {"EnviarEmail", 0, "Enviar email à Brontavic®", nullptr, None, 0, "TMainForm.EnviarEmail",
     "Manutenção > Ajuda", "A&juda"},
    {"AcercaDe", 0, "Acerca deste produto", nullptr, None, 0, "TMainForm.AcercaDe",
     "Manutenção > Ajuda", "A&juda"},
    {"VistaClassica", 0, "Vista Clássica", nullptr, None, 0, "TMainForm.VistaClassica",
     "", "Aplicação"},
    {"SairPrograma", 0, "Sair do programa", nullptr, None, 0, "TMainForm.Sair",
     "", "Aplicação"},

    // Exploração: the sub-menus, linked on the ribbon and in the classic menu
    {"expClientes", 70100, "Clientes", nullptr, None, 0, nullptr,
     "Exploração > Geral > Entidades", "Exp&loração # Entidades", -1, nullptr, nullptr, 0, Menu},
    {"expFornecedores", 70150, "Fornecedores", nullptr, None, 0, nullptr,
     "Exploração > Geral > Entidades", "Exp&loração # Entidades", -1, nullptr, nullptr, 0, Menu},
    {"expArtigos", 70400, "Artigos", nullptr, None, 0, nullptr,
     "Exploração > Geral", "Exp&loração # Entidades", -1, nullptr, nullptr, 0, Menu},
    {"expContactos", 70200, "Contactos", nullptr, None, 0, nullptr,
     "Exploração > Geral > Entidades", "Exp&loração # Entidades", -1, nullptr, nullptr, 0, Menu},
    {"expVendedores", 70250, "Vendedores", nullptr, None, 0, nullptr,
     "Exploração > Geral > Entidades", "Exp&loração # Entidades", -1, nullptr, nullptr, 0, Menu},
    {"expObras", 70300, "Obras", nullptr, None, 0, nullptr,
     "Exploração > Obras", "Exp&loração # Obras", -1, nullptr, nullptr, 0, Menu},
    {"expPessoal", 70500, "Pessoal", nullptr, None, 0, nullptr,
     "Exploração > Obras", "Exp&loração # Obras", -1, nullptr, nullptr, 0, Menu},
    {"expEquipamentos", 70550, "Equipamentos", nullptr, None, 0, nullptr,
     "Exploração > Obras", "Exp&loração # Obras", -1, nullptr, nullptr, 0, Menu},
    {"expContasCorrentes", 70600, "Contas Correntes", nullptr, None, 0, nullptr,
     "Exploração > Geral > Tesouraria", "Exp&loração # Tesouraria", -1, nullptr, nullptr, 0, Menu},
    {"expBancos", 71100, "Bancos", nullptr, None, 0, nullptr,
     "Exploração > Geral > Tesouraria", "Exp&loração # Tesouraria", -1, nullptr, nullptr, 0, Menu},
    {"expOrc", 70900, "Orçamentação", nullptr, None, 0, nullptr,
     "", "Exp&loração # Documentos", -1, nullptr, nullptr, 0, Menu},
    {"expEnc", 70700, "Encomendas", nullptr, None, 0, nullptr,
     "", "Exp&loração # Documentos", -1, nullptr, nullptr, 0, Menu},
    {"expFact", 70800, "Facturação", nullptr, None, 0, nullptr,
     "", "Exp&loração # Documentos", -1, nullptr, nullptr, 0, Menu},
    {"expGuias", 71200, "Guias", nullptr, None, 0, nullptr,
     "", "Exp&loração # Documentos", -1, nullptr, nullptr, 0, Menu},
    {"expOutros", 71300, "Documentos Diversos", nullptr, None, 0, nullptr,
     "", "Exp&loração # Documentos", -1, nullptr, nullptr, 0, Menu},
    {"expLiq", 71000, "Liquidações", nullptr, None, 0, nullptr,
     "", "Exp&loração # Documentos", -1, nullptr, nullptr, 0, Menu},
    {"expDiversos", 99900, "Diversos", nullptr, None, 0, nullptr,
     "Exploração > Outros", "Exp&loração # Diversos", -1, nullptr, nullptr, 0, Menu},
    {"expPOS", 91000, "POS", nullptr, None, 0, nullptr,
     "Exploração > Geral", "Exp&loração # Diversos", -1, nullptr, nullptr, 0, Menu},

    // Exploração > Clientes, Fornecedores, Contas Correntes
    {"ListagemClientes", 70101, "Listagem de Clientes", nullptr, Command, 70101, "EnsureHostedListagemClientesForm",
     "", "expClientes"},
    {"AnaliseCliContactos", 70102, "Listagem de Contactos de Clientes", nullptr, Command, 70102, "EnsureHostedAnaliseCliContactosForm",
     "", "expClientes"},
    {"AnaliseCliAnotacoes", 70103, "Listagem de Anotações de Clientes", nullptr, Command, 70103, "EnsureHostedAnaliseCliAnotacoesForm",
     "", "expClientes"},
    {"AnaliseCliAnexos", 70104, "Listagem de Anexos de Clientes", nullptr, Command, 70104, "EnsureHostedAnaliseCliAnexosForm",
     "", "expClientes"},
    {"AnaliseCliCartoes", 70105, "Listagem de Cartões de Clientes", nullptr, Command, 70105, "EnsureHostedAnaliseCliCartoesForm",
     "", "expClientes"},
    {"ListagemFornecedores", 70151, "Listagem de Fornecedores", nullptr, Command, 70151, "EnsureHostedListagemFornecedoresForm",
     "", "expFornecedores"},
    {"AnaliseForContactos", 70152, "Listagem de Contactos de Fornecedores", nullptr, Command, 70152, "EnsureHostedAnaliseForContactosForm",
     "", "expFornecedores"},
    {"AnaliseForAnotacoes", 70153, "Listagem de Anotações de Fornecedores", nullptr, Command, 70153, "EnsureHostedAnaliseForAnotacoesForm",
     "", "expFornecedores"},
    {"AnaliseForAnexos", 70154, "Listagem de Anexos de Fornecedores", nullptr, Command, 70154, "EnsureHostedAnaliseForAnexosForm",
     "", "expFornecedores"},
    {"ListCCCli", 70601, "Listagem de Contas Correntes de Clientes", nullptr, Command, 70601, "EnsureHostedListCCCliForm",
     "", "expContasCorrentes | expClientes # Contas Correntes Clientes | popCCCli"},
    {"AnaliseGraficaCCCli", 70610, "Gráfico de Contas Correntes de Clientes", nullptr, Command, 70610, "EnsureHostedAnaliseGraficaCCCliForm",
     "", "expContasCorrentes | expClientes # Contas Correntes Clientes | popCCCli"},
    {"AnalisePivotCCCli", 70611, "Análise Dinâmica de Contas Correntes de Clientes", nullptr, Command, 70611, "EnsureHostedAnalisePivotCCCliForm",
     "", "expContasCorrentes | expClientes # Contas Correntes Clientes | popCCCli"},
    {"ListCCFor", 70602, "Listagem de Contas Correntes de Fornecedores", nullptr, Command, 70602, "EnsureHostedListCCForForm",
     "", "expContasCorrentes | expFornecedores # Contas Correntes Fornecedores | popCCFor"},
    {"AnaliseGraficaCCFor", 70612, "Gráfico de Contas Correntes de Fornecedores", nullptr, Command, 70612, "EnsureHostedAnaliseGraficaCCForForm",
     "", "expContasCorrentes | expFornecedores # Contas Correntes Fornecedores | popCCFor"},
    {"AnalisePivotCCFor", 70613, "Análise Dinâmica de Contas Correntes de Fornecedores", nullptr, Command, 70613, "EnsureHostedAnalisePivotCCForForm",
     "", "expContasCorrentes | expFornecedores # Contas Correntes Fornecedores | popCCFor"},

    // Exploração > Contactos, Vendedores: notes and attachments fall under the
    // customers' rights, the sellers' listing under the customers' listing
    {"ListagemContactos", 70201, "Listagem de Contactos", nullptr, None, 0, nullptr,
     "", "expContactos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseContactosAnotacoes", 70202, "Listagem de Anotações de Contactos", nullptr, Command, 70103, "EnsureHostedAnaliseContactosAnotacoesForm",
     "", "expContactos"},
    {"AnaliseContactosAnexos", 70203, "Listagem de Anexos de Contactos", nullptr, Command, 70104, "EnsureHostedAnaliseContactosAnexosForm",
     "", "expContactos"},
    {"ListagemVendedores", 70251, "Listagem de Vendedores", nullptr, Command, 70101, "EnsureHostedListagemVendedoresForm",
     "", "expVendedores"},
    {"AnaliseVendedoresAnotacoes", 70252, "Listagem de Anotações de Vendedores", nullptr, Command, 70103, "EnsureHostedAnaliseVendedoresAnotacoesForm",
     "", "expVendedores"},
    {"AnaliseVendedoresAnexos", 70253, "Listagem de Anexos de Vendedores", nullptr, Command, 70104, "EnsureHostedAnaliseVendedoresAnexosForm",
     "", "expVendedores"},

    // Exploração > Artigos
    {"ListagemArtigos", 70401, "Listagem de Artigos", nullptr, Command, 70401, "EnsureHostedListagemArtigosForm",
     "", "expArtigos"},
    {"AnaliseStkGrelhas", 70402, "Listagem de Referências (Cores e Tamanhos)", nullptr, Command, 70402, "EnsureHostedAnaliseStkGrelhasForm",
     "", "expArtigos"},
    {"AnaliseNumSeries", 70403, "Listagem de Números de Série", nullptr, Command, 70403, "EnsureHostedAnaliseNumSeriesForm",
     "", "expArtigos"},
    {"AnaliseLotes", 70404, "Listagem de Lotes", nullptr, Command, 70404, "EnsureHostedAnaliseLotesForm",
     "", "expArtigos"},
    {"AnaliseStkAnotacoes", 70405, "Listagem de Anotações de Artigos", nullptr, Command, 70405, "EnsureHostedAnaliseStkAnotacoesForm",
     "", "expArtigos"},
    {"AnaliseStkAnexos", 70406, "Listagem de Anexos de Artigos", nullptr, Command, 70406, "EnsureHostedAnaliseStkAnexosForm",
     "", "expArtigos"},
    {"expStocks", 70409, "Informação de Stocks", nullptr, None, 0, nullptr,
     "", "expArtigos", -1, nullptr, nullptr, 0, Menu},
    {"AnaliseStkArmz", 70410, "Listagem de Stocks de Artigos por Armazém", nullptr, Command, 70410, "EnsureHostedAnaliseStkArmzForm",
     "", "expStocks"},
    {"AnaliseStkArmzTotais", 70411, "Listagem de Stocks de Artigos [Totais]", nullptr, Command, 70411, "EnsureHostedAnaliseStkArmzTotaisForm",
     "", "expStocks"},
    {"AnaliseStkRutura", 70417, "Listagem de Artigos em Rutura de Stock", nullptr, Command, 70417, "EnsureHostedAnaliseStkRuturaForm",
     "", "expStocks"},
    {"AnaliseStkGrelhasArmz", 70412, "Listagem de Stocks de Cores e Tamanhos por Armazém", nullptr, Command, 70412, "EnsureHostedAnaliseStkGrelhasArmzForm",
     "", "expStocks"},
    {"AnaliseStkGrelhasArmzTotais", 70413, "Listagem de Stocks de Cores e Tamanhos [Totais]", nullptr, Command, 70413, "EnsureHostedAnaliseStkGrelhasArmzTotaisForm",
     "", "expStocks"},
    {"AnaliseStkLotesArmz", 70414, "Listagem de Stocks de Lotes por Armazém", nullptr, Command, 70414, "EnsureHostedAnaliseStkLotesArmzForm",
     "", "expStocks"},
    {"AnaliseStkLotesArmzTotais", 70415, "Listagem de Stocks de Lotes [Totais]", nullptr, Command, 70415, "EnsureHostedAnaliseStkLotesArmzTotaisForm",
     "", "expStocks"},
    {"AnaliseStkNumSeriesArmz", 70416, "Listagem de Stocks de Números de Série", nullptr, Command, 70416, "EnsureHostedAnaliseStkNumSeriesArmzForm",
     "", "expStocks"},
    {"expMovimentosStock", 70419, "Movimentos de Stock", nullptr, None, 0, nullptr,
     "", "expArtigos", -1, nullptr, nullptr, 0, Menu},
    {"AnaliseStkMovs", 70420, "Listagem de Movimentos de Stock de Artigos", nullptr, Command, 70420, "EnsureHostedAnaliseStkMovsForm",
     "", "expMovimentosStock"},
    {"AnaliseStkMovsGrelhas", 70421, "Listagem de Movimentos de Stock de Cores e Tamanhos", nullptr, Command, 70421, "EnsureHostedAnaliseStkMovsGrelhasForm",
     "", "expMovimentosStock"},
    {"AnaliseStkMovsNumSeries", 70422, "Listagem de Movimentos de Stock de Números de Série", nullptr, Command, 70422, "EnsureHostedAnaliseStkMovsNumSeriesForm",
     "", "expMovimentosStock"},
    {"AnaliseStkMovsLotes", 70423, "Listagem de Movimentos de Stock de Lotes", nullptr, Command, 70423, "EnsureHostedAnaliseStkMovsLotesForm",
     "", "expMovimentosStock"},
    {"expDocStocks", 70429, "Entradas e Saídas de Armazém", nullptr, None, 0, nullptr,
     "", "expArtigos", -1, nullptr, nullptr, 0, Menu},
    {"AnaliseDocStocks", 70430, "Listagem de Entradas e Saídas por Documento", nullptr, Command, 70430, "EnsureHostedAnaliseDocStocksForm",
     "", "expDocStocks"},
    {"AnaliseDocStocksStk", 70431, "Listagem de Entradas e Saídas por Artigos", nullptr, Command, 70431, "EnsureHostedAnaliseDocStocksStkForm",
     "", "expDocStocks"},
    {"AnaliseDocStocksGrelhas", 70432, "Listagem de Entradas e Saídas por Cores e Tamanhos", nullptr, Command, 70432, "EnsureHostedAnaliseDocStocksGrelhasForm",
     "", "expDocStocks"},
    {"AnaliseDocStocksNumSeries", 70433, "Listagem de Entradas e Saídas por Números de Série", nullptr, Command, 70433, "EnsureHostedAnaliseDocStocksNumSeriesForm",
     "", "expDocStocks"},
    {"AnaliseDocStocksLotes", 70434, "Listagem de Entradas e Saídas por Lotes", nullptr, Command, 70434, "EnsureHostedAnaliseDocStocksLotesForm",
     "", "expDocStocks"},
    {"expProducoes", 70449, "Produções", nullptr, None, 0, nullptr,
     "", "expArtigos", -1, nullptr, nullptr, 0, Menu},
    {"AnaliseProducoes", 70450, "Listagem de Produções", nullptr, Command, 70450, "EnsureAnaliseProducoesForm",
     "", "expProducoes # Listagens"},
    {"AnaliseGraficaProducoes", 70460, "Gráfico de Produções", nullptr, Command, 70460, "EnsureHostedAnaliseGraficaProducoesForm",
     "", "expProducoes # Gráficos"},
    {"AnalisePivotProducoes", 70470, "Análise Dinâmica de Produções", nullptr, None, 0, nullptr,
     "", "expProducoes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},

    // Exploração > Bancos, POS
    {"AnaliseBancos", 71101, "Listagem de Movimentos", nullptr, Command, 71101, "EnsureAnaliseBancosForm",
     "", "expBancos"},
    {"AnaliseGraficaBankMovs", 71102, "Gráfico de Movimentos Bancários", nullptr, Command, 71102, "EnsureAnaliseGraficaBankMovsForm",
     "", "expBancos"},
    {"AnalisePivotBankMovs", 71103, "Análise Dinâmica de Movimentos Bancários", nullptr, Command, 71103, "EnsureAnalisePivotBankMovsForm",
     "", "expBancos"},
    {"AnaliseValesCheques", 91001, "Listagem de Vales e Cheques Oferta", nullptr, Command, 91001, "EnsureAnaliseValesChequesForm",
     "", "expPOS"},

    // Exploração > Obras
    {"ListagemObras", 70310, "Listagem de Obras", nullptr, Command, 70310, "EnsureHostedListagemObrasForm",
     "", "expObras"},
    {"AnaliseObrasAnotacoes", 70311, "Listagem de Anotações de Obras", nullptr, Command, 70311, "EnsureHostedAnaliseObrasAnotacoesForm",
     "", "expObras"},
    {"AnaliseObrasContactos", 70312, "Listagem de Responsáveis de Obra", nullptr, Command, 70312, "EnsureHostedAnaliseObrasContactosForm",
     "", "expObras"},
    {"AnaliseObrasAnexos", 70313, "Listagem de Anexos de Obras", nullptr, Command, 70313, "EnsureHostedAnaliseObrasAnexosForm",
     "", "expObras"},
    // An id of its own, under the right of the works listing.
    {"AnalisePivotObras", 70314, "Análise Dinâmica de Obras", nullptr, Command, 70310, "EnsureHostedAnalisePivotObrasForm",
     "", "expObras"},
    {"expMovimentosObras", 70319, "Listagens de Movimentos", nullptr, None, 0, nullptr,
     "", "expObras", -1, nullptr, nullptr, 0, Menu},
    {"AnaliseMovimentosObras", 70320, "Listagem de Movimentos (Todos)", nullptr, Command, 70320, "EnsureHostedAnaliseMovimentosObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovsDetalheObras", 70321, "Listagem de Movimentos por Artigos (Todos)", nullptr, Command, 70321, "EnsureHostedAnaliseMovsDetalheObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovimentos0Obras", 70322, "Listagem de Movimentos (Custos)", nullptr, Command, 70322, "EnsureHostedAnaliseMovimentos0ObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovs0DetalheObras", 70323, "Listagem de Movimentos por Artigos (Custos)", nullptr, Command, 70323, "EnsureHostedAnaliseMovs0DetalheObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovimentos1Obras", 70324, "Listagem de Movimentos (Receitas)", nullptr, Command, 70324, "EnsureHostedAnaliseMovimentos1ObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovs1DetalheObras", 70325, "Listagem de Movimentos por Artigos (Receitas)", nullptr, Command, 70325, "EnsureHostedAnaliseMovs1DetalheObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovimentos2Obras", 70326, "Listagem de Movimentos (Orçamentos Compra)", nullptr, Command, 70326, "EnsureHostedAnaliseMovimentos2ObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovs2DetalheObras", 70327, "Listagem de Movimentos por Artigos (Orçamentos Compra)", nullptr, Command, 70327, "EnsureHostedAnaliseMovs2DetalheObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovimentos3Obras", 70328, "Listagem de Movimentos (Orçamentos Venda)", nullptr, Command, 70328, "EnsureHostedAnaliseMovimentos3ObrasForm",
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovs3DetalheObras", 70329, "Listagem de Movimentos por Artigos (Orçamentos Venda)", nullptr, Command, 70329, "EnsureHostedAnaliseMovs3DetalheObrasForm",
     "", "expMovimentosObras # Listagens"},
    // No window yet: shown disabled until one registers.
    {"AnaliseMovimentos4Obras", 70330, "Listagem de Movimentos (Medições Clientes)", nullptr, None, 0, nullptr,
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovs4DetalheObras", 70331, "Listagem de Movimentos por Artigos (Medições Clientes)", nullptr, None, 0, nullptr,
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovimentos5Obras", 70332, "Listagem de Movimentos (Medições Fornecedores)", nullptr, None, 0, nullptr,
     "", "expMovimentosObras # Listagens"},
    {"AnaliseMovs5DetalheObras", 70333, "Listagem de Movimentos por Artigos (Medições Fornecedores)", nullptr, None, 0, nullptr,
     "", "expMovimentosObras # Listagens"},
    {"AnaliseGraficaObrasMovimentos", 70334, "Gráfico de Movimentos (Todos)", nullptr, Command, 70334, "EnsureHostedAnaliseGraficaObrasMovimentosForm",
     "", "expMovimentosObras # Gráficos"},
    {"AnaliseGraficaObrasMovimentosDetalhe", 70335, "Gráfico de Movimentos por Artigos (Todos)", nullptr, None, 0, nullptr,
     "", "expMovimentosObras # Gráficos"},
    {"AnalisePivotObrasMovimentos", 70336, "Análise Dinâmica de Movimentos (Todos)", nullptr, Command, 70336, "EnsureHostedAnalisePivotObrasMovimentosForm",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosDetalhe", 70337, "Análise Dinâmica de Movimentos por Artigos (Todos)", nullptr, Command, 70337, "EnsureHostedAnalisePivotObrasMovimentosDetalheForm",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosCustos", 70338, "Análise Dinâmica de Movimentos (Custos)", nullptr, Command, 70338, "EnsureHostedAnalisePivotObrasMovimentosCustosForm",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosCustosDetalhe", 70339, "Análise Dinâmica de Movimentos por Artigos (Custos)", nullptr, Command, 70339, "EnsureHostedAnalisePivotObrasMovimentosCustosDetalheForm",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosReceitas", 70340, "Análise Dinâmica de Movimentos (Receitas)", nullptr, Command, 70340, "EnsureHostedAnalisePivotObrasMovimentosReceitasForm",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosReceitasDetalhe", 70341, "Análise Dinâmica de Movimentos por Artigos (Receitas)", nullptr, Command, 70341, "EnsureHostedAnalisePivotObrasMovimentosReceitasDetalheForm",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosOrcamentos0", 70342, "Análise Dinâmica de Movimentos (Orçamentos Compra)", nullptr, Command, 70342, "EnsureHostedAnalisePivotObrasMovimentosOrcamentos0Form",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosOrcamentos0Detalhe", 70343, "Análise Dinâmica de Movimentos por Artigos (Orçamentos Compra)", nullptr, Command, 70343, "EnsureHostedAnalisePivotObrasMovimentosOrcamentos0DetalheForm",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosOrcamentos1", 70344, "Análise Dinâmica de Movimentos (Orçamentos Venda)", nullptr, Command, 70344, "EnsureHostedAnalisePivotObrasMovimentosOrcamentos1Form",
     "", "expMovimentosObras # Tabelas Dinâmicas"},
    {"AnalisePivotObrasMovimentosOrcamentos1Detalhe", 70345, "Análise Dinâmica de Movimentos por Artigos (Orçamentos Venda)", nullptr, Command, 70345, "EnsureHostedAnalisePivotObrasMovimentosOrcamentos1DetalheForm",
     "", "expMovimentosObras # Tabelas Dinâmicas"},

    // Exploração > Pessoal
    {"ListagemPessoal", 70501, "Listagem de Pessoal", nullptr, Command, 70501, "EnsureHostedListagemPessoalForm",
     "", "expPessoal"},
    {"AnalisePessoalAnotacoes", 70502, "Listagem de Anotações de Pessoal", nullptr, Command, 70502, "EnsureHostedAnalisePessoalAnotacoesForm",
     "", "expPessoal"},
    {"AnalisePessoalAnexos", 70503, "Listagem de Anexos de Pessoal", nullptr, Command, 70503, "EnsureHostedAnalisePessoalAnexosForm",
     "", "expPessoal"},
    {"AnaliseHorasPessoal", 70510, "Listagem de Horas de Pessoal", nullptr, Command, 70510, "EnsureHostedAnaliseHorasPessoalForm",
     "", "expPessoal"},
    {"AnaliseFinanPessoal", 70511, "Listagem Financeira de Pessoal", nullptr, Command, 70511, "EnsureHostedAnaliseFinanPessoalForm",
     "", "expPessoal"},
    {"AnaliseGraficaHorasPessoal", 70520, "Gráfico de Horas de Pessoal", nullptr, Command, 70520, "EnsureHostedAnaliseGraficaHorasPessoalForm",
     "", "expPessoal"},
    {"AnaliseGraficaFinanPessoal", 70521, "Gráfico Financeiro de Pessoal", nullptr, Command, 70521, "EnsureHostedAnaliseGraficaFinanPessoalForm",
     "", "expPessoal"},
    // Carries the id it checks, so that it can be granted.
    {"AnalisePivotHorasPessoal", 70530, "Análise Dinâmica de Horas de Pessoal", nullptr, Command, 70530, "EnsureHostedAnalisePivotHorasPessoalForm",
     "", "expPessoal"},

    // Exploração > Equipamentos
    {"ListagemEquipamentos", 70551, "Listagem de Equipamentos", nullptr, Command, 70551, "EnsureHostedListagemEquipamentosForm",
     "", "expEquipamentos"},
    {"AnaliseEquipamentosAnotacoes", 70552, "Listagem de Anotações de Equipamentos", nullptr, Command, 70552, "EnsureHostedAnaliseEquipamentosAnotacoesForm",
     "", "expEquipamentos"},
    {"AnaliseEquipamentosAnexos", 70553, "Listagem de Anexos de Equipamentos", nullptr, Command, 70553, "EnsureHostedAnaliseEquipamentosAnexosForm",
     "", "expEquipamentos"},
    {"AnaliseHorasEquipamentos", 70560, "Listagem de Utilização de Equipamentos", nullptr, Command, 70560, "EnsureHostedAnaliseHorasEquipamentosForm",
     "", "expEquipamentos"},
    {"AnaliseCustosEquipamentos", 70561, "Listagem de Custos de Equipamentos", nullptr, Command, 70561, "EnsureHostedAnaliseCustosEquipamentosForm",
     "", "expEquipamentos"},
    {"AnaliseGraficaHorasEquipamentos", 70570, "Gráfico de Utilização de Equipamentos", nullptr, Command, 70570, "EnsureHostedAnaliseGraficaHorasEquipamentosForm",
     "", "expEquipamentos"},
    {"AnaliseGraficaCustosEquipamentos", 70571, "Gráfico de Custos de Equipamentos", nullptr, Command, 70571, "EnsureHostedAnaliseGraficaCustosEquipamentosForm",
     "", "expEquipamentos"},
    {"AnalisePivotHorasEquipamentos", 70580, "Análise Dinâmica de Utilização de Equipamentos", nullptr, Command, 70580, "EnsureHostedAnalisePivotHorasEquipamentosForm",
     "", "expEquipamentos"},
    {"AnalisePivotCustosEquipamentos", 70581, "Análise Dinâmica de Custos de Equipamentos", nullptr, Command, 70581, "EnsureHostedAnalisePivotCustosEquipamentosForm",
     "", "expEquipamentos"},

    // Exploração > Diversos
    {"Saft", 99901, "Listagem SAFT", nullptr, Command, 99901, "CreateSaftForm",
     "", "expDiversos"},
    {"QueryBuilder", 99910, "Consulta Avançada", nullptr, Command, 99910, "EnsureQueryBuilderForm",
     "", "expDiversos"},
    {"expSeguros", 71150, "Seguros", nullptr, None, 0, nullptr,
     "", "expDiversos", -1, nullptr, nullptr, 0, Menu},
    {"ListagemSeguros", 71151, "Listagem de Seguros", nullptr, Command, 71151, "EnsureListagemSegurosForm",
     "", "expSeguros"},
    {"RelatoriosLivres", 99999, "Relatórios Livres", nullptr, Print, 99999, "RelatoriosLivres",
     "", "expDiversos # Relatórios Livres", -1, nullptr, nullptr, 0, ReportList},

    // Exploração: document analyses. Kind base B (suppliers B + 50) plus the view's
    // offset gives both the menu id and the right checked.
    {"AnaliseOrcDocCli", 70902, "Listagem de Orçamentos por Documento", nullptr, Command, 70902, "EnsureHostedAnaliseOrcDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Orçamentos", "expOrc > Clientes # Listagens"},
    {"AnaliseOrcStkCli", 70903, "Listagem de Orçamentos por Artigos", nullptr, Command, 70903, "EnsureHostedAnaliseOrcStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Orçamentos", "expOrc > Clientes # Listagens"},
    {"AnaliseOrcCustosCli", 70904, "Listagem de Orçamentos por Custos", nullptr, Command, 70904, "EnsureHostedAnaliseOrcCustosCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Orçamentos", "expOrc > Clientes # Listagens"},
    {"AnaliseGraficaOrcDocCli", 70907, "Gráfico de Orçamentos por Documento", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Orçamentos", "expOrc > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaOrcStkCli", 70908, "Gráfico de Orçamentos por Artigos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Orçamentos", "expOrc > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaOrcCustosCli", 70909, "Gráfico de Orçamentos por Custos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Orçamentos", "expOrc > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotOrcDocCli", 70910, "Análise Dinâmica de Orçamentos por Documento", nullptr, Command, 70910, "EnsureHostedAnalisePivotOrcDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Orçamentos", "expOrc > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotOrcStkCli", 70911, "Análise Dinâmica de Orçamentos por Artigos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Orçamentos", "expOrc > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotOrcCustosCli", 70912, "Análise Dinâmica de Orçamentos por Custos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Orçamentos", "expOrc > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseEncDocCli", 70702, "Listagem de Encomendas por Documento", nullptr, Command, 70702, "EnsureHostedAnaliseEncDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Encomendas", "expEnc > Clientes # Listagens"},
    {"AnaliseEncStkCli", 70703, "Listagem de Encomendas por Artigos", nullptr, Command, 70703, "EnsureHostedAnaliseEncStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Encomendas", "expEnc > Clientes # Listagens"},
    {"AnaliseEncIvasCli", 70704, "Listagem de Encomendas por Ivas", nullptr, Command, 70704, "EnsureHostedAnaliseEncIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Encomendas", "expEnc > Clientes # Listagens"},
    {"AnaliseEncGrelhasCli", 70705, "Listagem de Encomendas por Cores e Tamanhos", nullptr, Command, 70705, "EnsureHostedAnaliseEncGrelhasCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Encomendas", "expEnc > Clientes # Listagens"},
    {"AnaliseGraficaEncDocCli", 70706, "Gráfico de Encomendas por Documento", nullptr, Command, 70706, "EnsureHostedAnaliseGraficaEncDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Encomendas", "expEnc > Clientes # Gráficos"},
    {"AnaliseGraficaEncStkCli", 70707, "Gráfico de Encomendas por Artigos", nullptr, Command, 70707, "EnsureHostedAnaliseGraficaEncStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Encomendas", "expEnc > Clientes # Gráficos"},
    {"AnaliseGraficaEncIvasCli", 70708, "Gráfico de Encomendas por Ivas", nullptr, Command, 70708, "EnsureHostedAnaliseGraficaEncIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Encomendas", "expEnc > Clientes # Gráficos"},
    {"AnaliseGraficaEncGrelhasCli", 70709, "Gráfico de Encomendas por Cores e Tamanhos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Encomendas", "expEnc > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotEncDocCli", 70710, "Análise Dinâmica de Encomendas por Documento", nullptr, Command, 70710, "EnsureHostedAnalisePivotEncDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Encomendas", "expEnc > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotEncStkCli", 70711, "Análise Dinâmica de Encomendas por Artigos", nullptr, Command, 70711, "EnsureHostedAnalisePivotEncStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Encomendas", "expEnc > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotEncIvasCli", 70712, "Análise Dinâmica de Encomendas por Ivas", nullptr, Command, 70712, "EnsureHostedAnalisePivotEncIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Encomendas", "expEnc > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotEncGrelhasCli", 70713, "Análise Dinâmica de Encomendas por Cores e Tamanhos", nullptr, Command, 70713, "EnsureHostedAnalisePivotEncGrelhasCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Encomendas", "expEnc > Clientes # Tabelas Dinâmicas"},
    {"AnaliseFactDocCli", 70802, "Listagem de Vendas por Documento", nullptr, Command, 70802, "EnsureHostedAnaliseFactDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Vendas", "expFact > Clientes # Listagens"},
    {"AnaliseFactStkCli", 70803, "Listagem de Vendas por Artigos", nullptr, Command, 70803, "EnsureHostedAnaliseFactStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Vendas", "expFact > Clientes # Listagens"},
    {"AnaliseFactIvasCli", 70804, "Listagem de Vendas por Ivas", nullptr, Command, 70804, "EnsureHostedAnaliseFactIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Vendas", "expFact > Clientes # Listagens"},
    {"AnaliseFactGrelhasCli", 70805, "Listagem de Vendas por Cores e Tamanhos", nullptr, Command, 70805, "EnsureHostedAnaliseFactGrelhasCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Vendas", "expFact > Clientes # Listagens"},
    {"AnaliseFactNumSeriesCli", 70806, "Listagem de Vendas por Números de Série", nullptr, Command, 70806, "EnsureHostedAnaliseFactNumSeriesCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Vendas", "expFact > Clientes # Listagens"},
    {"AnaliseFactLotesCli", 70807, "Listagem de Vendas por Lotes", nullptr, Command, 70807, "EnsureHostedAnaliseFactLotesCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Vendas", "expFact > Clientes # Listagens"},
    {"AnaliseGraficaFactDocCli", 70808, "Gráfico de Vendas por Documento", nullptr, Command, 70808, "EnsureHostedAnaliseGraficaFactDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Vendas", "expFact > Clientes # Gráficos"},
    {"AnaliseGraficaFactStkCli", 70809, "Gráfico de Vendas por Artigos", nullptr, Command, 70809, "EnsureHostedAnaliseGraficaFactStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Vendas", "expFact > Clientes # Gráficos"},
    {"AnaliseGraficaFactIvasCli", 70810, "Gráfico de Vendas por Ivas", nullptr, Command, 70810, "EnsureHostedAnaliseGraficaFactIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Vendas", "expFact > Clientes # Gráficos"},
    {"AnaliseGraficaFactGrelhasCli", 70811, "Gráfico de Vendas por Cores e Tamanhos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Vendas", "expFact > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaFactNumSeriesCli", 70812, "Gráfico de Vendas por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Vendas", "expFact > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaFactLotesCli", 70813, "Gráfico de Vendas por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Vendas", "expFact > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotFactDocCli", 70814, "Análise Dinâmica de Vendas por Documento", nullptr, Command, 70814, "EnsureHostedAnalisePivotFactDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas", "expFact > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotFactStkCli", 70815, "Análise Dinâmica de Vendas por Artigos", nullptr, Command, 70815, "EnsureHostedAnalisePivotFactStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas", "expFact > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotFactIvasCli", 70816, "Análise Dinâmica de Vendas por Ivas", nullptr, Command, 70816, "EnsureHostedAnalisePivotFactIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas", "expFact > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotFactGrelhasCli", 70817, "Análise Dinâmica de Vendas por Cores e Tamanhos", nullptr, Command, 70817, "EnsureHostedAnalisePivotFactGrelhasCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas", "expFact > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotFactNumSeriesCli", 70818, "Análise Dinâmica de Vendas por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas", "expFact > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotFactLotesCli", 70819, "Análise Dinâmica de Vendas por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Vendas", "expFact > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGuiasDocCli", 71202, "Listagem de Guias por Documento", nullptr, Command, 71202, "EnsureHostedAnaliseGuiasDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Guias", "expGuias > Clientes # Listagens"},
    {"AnaliseGuiasStkCli", 71203, "Listagem de Guias por Artigos", nullptr, Command, 71203, "EnsureHostedAnaliseGuiasStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Guias", "expGuias > Clientes # Listagens"},
    {"AnaliseGuiasIvasCli", 71204, "Listagem de Guias por Ivas", nullptr, Command, 71204, "EnsureHostedAnaliseGuiasIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Guias", "expGuias > Clientes # Listagens"},
    {"AnaliseGuiasGrelhasCli", 71205, "Listagem de Guias por Cores e Tamanhos", nullptr, Command, 71205, "EnsureHostedAnaliseGuiasGrelhasCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Guias", "expGuias > Clientes # Listagens"},
    {"AnaliseGuiasNumSeriesCli", 71206, "Listagem de Guias por Números de Série", nullptr, Command, 71206, "EnsureHostedAnaliseGuiasNumSeriesCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Guias", "expGuias > Clientes # Listagens"},
    {"AnaliseGuiasLotesCli", 71207, "Listagem de Guias por Lotes", nullptr, Command, 71207, "EnsureHostedAnaliseGuiasLotesCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Guias", "expGuias > Clientes # Listagens"},
    {"AnaliseGraficaGuiasDocCli", 71208, "Gráfico de Guias por Documento", nullptr, Command, 71208, "EnsureHostedAnaliseGraficaGuiasDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Guias", "expGuias > Clientes # Gráficos"},
    {"AnaliseGraficaGuiasStkCli", 71209, "Gráfico de Guias por Artigos", nullptr, Command, 71209, "EnsureHostedAnaliseGraficaGuiasStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Guias", "expGuias > Clientes # Gráficos"},
    {"AnaliseGraficaGuiasIvasCli", 71210, "Gráfico de Guias por Ivas", nullptr, Command, 71210, "EnsureHostedAnaliseGraficaGuiasIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Guias", "expGuias > Clientes # Gráficos"},
    {"AnaliseGraficaGuiasGrelhasCli", 71211, "Gráfico de Guias por Cores e Tamanhos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Guias", "expGuias > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaGuiasNumSeriesCli", 71212, "Gráfico de Guias por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Guias", "expGuias > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaGuiasLotesCli", 71213, "Gráfico de Guias por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Guias", "expGuias > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotGuiasDocCli", 71214, "Análise Dinâmica de Guias por Documento", nullptr, Command, 71214, "EnsureHostedAnalisePivotGuiasDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias", "expGuias > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotGuiasStkCli", 71215, "Análise Dinâmica de Guias por Artigos", nullptr, Command, 71215, "EnsureHostedAnalisePivotGuiasStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias", "expGuias > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotGuiasIvasCli", 71216, "Análise Dinâmica de Guias por Ivas", nullptr, Command, 71216, "EnsureHostedAnalisePivotGuiasIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias", "expGuias > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotGuiasGrelhasCli", 71217, "Análise Dinâmica de Guias por Cores e Tamanhos", nullptr, Command, 71217, "EnsureHostedAnalisePivotGuiasGrelhasCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias", "expGuias > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotGuiasNumSeriesCli", 71218, "Análise Dinâmica de Guias por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias", "expGuias > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotGuiasLotesCli", 71219, "Análise Dinâmica de Guias por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Guias", "expGuias > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseOutrosDocCli", 71302, "Listagem de Diversos por Documento", nullptr, Command, 71302, "EnsureHostedAnaliseOutrosDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Diversos", "expOutros > Clientes # Listagens"},
    {"AnaliseOutrosStkCli", 71303, "Listagem de Diversos por Artigos", nullptr, Command, 71303, "EnsureHostedAnaliseOutrosStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Diversos", "expOutros > Clientes # Listagens"},
    {"AnaliseOutrosIvasCli", 71304, "Listagem de Diversos por Ivas", nullptr, Command, 71304, "EnsureHostedAnaliseOutrosIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Diversos", "expOutros > Clientes # Listagens"},
    {"AnaliseOutrosGrelhasCli", 71305, "Listagem de Diversos por Cores e Tamanhos", nullptr, Command, 71305, "EnsureHostedAnaliseOutrosGrelhasCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Diversos", "expOutros > Clientes # Listagens"},
    {"AnaliseOutrosNumSeriesCli", 71306, "Listagem de Diversos por Números de Série", nullptr, Command, 71306, "EnsureHostedAnaliseOutrosNumSeriesCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Diversos", "expOutros > Clientes # Listagens"},
    {"AnaliseOutrosLotesCli", 71307, "Listagem de Diversos por Lotes", nullptr, Command, 71307, "EnsureHostedAnaliseOutrosLotesCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Diversos", "expOutros > Clientes # Listagens"},
    {"AnaliseGraficaOutrosDocCli", 71308, "Gráfico de Diversos por Documento", nullptr, Command, 71308, "EnsureHostedAnaliseGraficaOutrosDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Diversos", "expOutros > Clientes # Gráficos"},
    {"AnaliseGraficaOutrosStkCli", 71309, "Gráfico de Diversos por Artigos", nullptr, Command, 71309, "EnsureHostedAnaliseGraficaOutrosStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Diversos", "expOutros > Clientes # Gráficos"},
    {"AnaliseGraficaOutrosIvasCli", 71310, "Gráfico de Diversos por Ivas", nullptr, Command, 71310, "EnsureHostedAnaliseGraficaOutrosIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Gráficos > Diversos", "expOutros > Clientes # Gráficos"},
    {"AnaliseGraficaOutrosGrelhasCli", 71311, "Gráfico de Diversos por Cores e Tamanhos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Diversos", "expOutros > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaOutrosNumSeriesCli", 71312, "Gráfico de Diversos por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Diversos", "expOutros > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaOutrosLotesCli", 71313, "Gráfico de Diversos por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Diversos", "expOutros > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotOutrosDocCli", 71314, "Análise Dinâmica de Diversos por Documento", nullptr, Command, 71314, "EnsureHostedAnalisePivotOutrosDocCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos", "expOutros > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotOutrosStkCli", 71315, "Análise Dinâmica de Diversos por Artigos", nullptr, Command, 71315, "EnsureHostedAnalisePivotOutrosStkCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos", "expOutros > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotOutrosIvasCli", 71316, "Análise Dinâmica de Diversos por Ivas", nullptr, Command, 71316, "EnsureHostedAnalisePivotOutrosIvasCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos", "expOutros > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotOutrosGrelhasCli", 71317, "Análise Dinâmica de Diversos por Cores e Tamanhos", nullptr, Command, 71317, "EnsureHostedAnalisePivotOutrosGrelhasCliForm",
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos", "expOutros > Clientes # Tabelas Dinâmicas"},
    {"AnalisePivotOutrosNumSeriesCli", 71318, "Análise Dinâmica de Diversos por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos", "expOutros > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotOutrosLotesCli", 71319, "Análise Dinâmica de Diversos por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Diversos", "expOutros > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseLiquidacoesCli", 71002, "Listagem de Recebimentos (Resumida)", nullptr, Command, 71002, "EnsureHostedAnaliseLiquidacoesCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Recebimentos", "expLiq > Clientes # Listagens"},
    {"AnaliseLiquidacoesDetalheCli", 71003, "Listagem de Recebimentos (Detalhada)", nullptr, Command, 71003, "EnsureHostedAnaliseLiquidacoesDetalheCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Recebimentos", "expLiq > Clientes # Listagens"},
    {"AnaliseLiquidacoesMetodosCli", 71004, "Listagem de Recebimentos (Métodos de Liquidação)", nullptr, Command, 71004, "EnsureHostedAnaliseLiquidacoesMetodosCliForm",
     "Exploração > Análise de Documentos de Clientes > Listagens > Recebimentos", "expLiq > Clientes # Listagens"},
    {"AnaliseGraficaLiquidacoesCli", 0, "Gráfico de Recebimentos (Resumida)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Recebimentos", "expLiq > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaLiquidacoesDetalheCli", 0, "Gráfico de Recebimentos (Detalhada)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Recebimentos", "expLiq > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaLiquidacoesMetodosCli", 0, "Gráfico de Recebimentos (Métodos de Liquidação)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Gráficos > Recebimentos", "expLiq > Clientes # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotLiquidacoesCli", 0, "Análise Dinâmica de Recebimentos (Resumida)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Recebimentos", "expLiq > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotLiquidacoesDetalheCli", 0, "Análise Dinâmica de Recebimentos (Detalhada)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Recebimentos", "expLiq > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotLiquidacoesMetodosCli", 0, "Análise Dinâmica de Recebimentos (Métodos de Liquidação)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Clientes > Tabelas Dinâmicas > Recebimentos", "expLiq > Clientes # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseOrcDocFor", 70952, "Listagem de Orçamentos por Documento", nullptr, Command, 70952, "EnsureHostedAnaliseOrcDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Orçamentos", "expOrc > Fornecedores # Listagens"},
    {"AnaliseOrcStkFor", 70953, "Listagem de Orçamentos por Artigos", nullptr, Command, 70953, "EnsureHostedAnaliseOrcStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Orçamentos", "expOrc > Fornecedores # Listagens"},
    {"AnaliseOrcCustosFor", 70954, "Listagem de Orçamentos por Custos", nullptr, Command, 70954, "EnsureHostedAnaliseOrcCustosForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Orçamentos", "expOrc > Fornecedores # Listagens"},
    {"AnaliseGraficaOrcDocFor", 70957, "Gráfico de Orçamentos por Documento", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Orçamentos", "expOrc > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaOrcStkFor", 70958, "Gráfico de Orçamentos por Artigos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Orçamentos", "expOrc > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaOrcCustosFor", 70959, "Gráfico de Orçamentos por Custos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Orçamentos", "expOrc > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotOrcDocFor", 70960, "Análise Dinâmica de Orçamentos por Documento", nullptr, Command, 70960, "EnsureHostedAnalisePivotOrcDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Orçamentos", "expOrc > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotOrcStkFor", 70961, "Análise Dinâmica de Orçamentos por Artigos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Orçamentos", "expOrc > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotOrcCustosFor", 70962, "Análise Dinâmica de Orçamentos por Custos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Orçamentos", "expOrc > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseEncDocFor", 70752, "Listagem de Encomendas por Documento", nullptr, Command, 70752, "EnsureHostedAnaliseEncDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Encomendas", "expEnc > Fornecedores # Listagens"},
    {"AnaliseEncStkFor", 70753, "Listagem de Encomendas por Artigos", nullptr, Command, 70753, "EnsureHostedAnaliseEncStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Encomendas", "expEnc > Fornecedores # Listagens"},
    {"AnaliseEncIvasFor", 70754, "Listagem de Encomendas por Ivas", nullptr, Command, 70754, "EnsureHostedAnaliseEncIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Encomendas", "expEnc > Fornecedores # Listagens"},
    {"AnaliseEncGrelhasFor", 70755, "Listagem de Encomendas por Cores e Tamanhos", nullptr, Command, 70755, "EnsureHostedAnaliseEncGrelhasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Encomendas", "expEnc > Fornecedores # Listagens"},
    {"AnaliseGraficaEncDocFor", 70756, "Gráfico de Encomendas por Documento", nullptr, Command, 70756, "EnsureHostedAnaliseGraficaEncDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Encomendas", "expEnc > Fornecedores # Gráficos"},
    {"AnaliseGraficaEncStkFor", 70757, "Gráfico de Encomendas por Artigos", nullptr, Command, 70757, "EnsureHostedAnaliseGraficaEncStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Encomendas", "expEnc > Fornecedores # Gráficos"},
    {"AnaliseGraficaEncIvasFor", 70758, "Gráfico de Encomendas por Ivas", nullptr, Command, 70758, "EnsureHostedAnaliseGraficaEncIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Encomendas", "expEnc > Fornecedores # Gráficos"},
    {"AnaliseGraficaEncGrelhasFor", 70759, "Gráfico de Encomendas por Cores e Tamanhos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Encomendas", "expEnc > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotEncDocFor", 70760, "Análise Dinâmica de Encomendas por Documento", nullptr, Command, 70760, "EnsureHostedAnalisePivotEncDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Encomendas", "expEnc > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotEncStkFor", 70761, "Análise Dinâmica de Encomendas por Artigos", nullptr, Command, 70761, "EnsureHostedAnalisePivotEncStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Encomendas", "expEnc > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotEncIvasFor", 70762, "Análise Dinâmica de Encomendas por Ivas", nullptr, Command, 70762, "EnsureHostedAnalisePivotEncIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Encomendas", "expEnc > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotEncGrelhasFor", 70763, "Análise Dinâmica de Encomendas por Cores e Tamanhos", nullptr, Command, 70763, "EnsureHostedAnalisePivotEncGrelhasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Encomendas", "expEnc > Fornecedores # Tabelas Dinâmicas"},
    {"AnaliseFactDocFor", 70852, "Listagem de Compras por Documento", nullptr, Command, 70852, "EnsureHostedAnaliseFactDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Compras", "expFact > Fornecedores # Listagens"},
    {"AnaliseFactStkFor", 70853, "Listagem de Compras por Artigos", nullptr, Command, 70853, "EnsureHostedAnaliseFactStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Compras", "expFact > Fornecedores # Listagens"},
    {"AnaliseFactIvasFor", 70854, "Listagem de Compras por Ivas", nullptr, Command, 70854, "EnsureHostedAnaliseFactIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Compras", "expFact > Fornecedores # Listagens"},
    {"AnaliseFactGrelhasFor", 70855, "Listagem de Compras por Cores e Tamanhos", nullptr, Command, 70855, "EnsureHostedAnaliseFactGrelhasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Compras", "expFact > Fornecedores # Listagens"},
    {"AnaliseFactNumSeriesFor", 70856, "Listagem de Compras por Números de Série", nullptr, Command, 70856, "EnsureHostedAnaliseFactNumSeriesForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Compras", "expFact > Fornecedores # Listagens"},
    {"AnaliseFactLotesFor", 70857, "Listagem de Compras por Lotes", nullptr, Command, 70857, "EnsureHostedAnaliseFactLotesForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Compras", "expFact > Fornecedores # Listagens"},
    {"AnaliseGraficaFactDocFor", 70858, "Gráfico de Compras por Documento", nullptr, Command, 70858, "EnsureHostedAnaliseGraficaFactDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras", "expFact > Fornecedores # Gráficos"},
    {"AnaliseGraficaFactStkFor", 70859, "Gráfico de Compras por Artigos", nullptr, Command, 70859, "EnsureHostedAnaliseGraficaFactStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras", "expFact > Fornecedores # Gráficos"},
    {"AnaliseGraficaFactIvasFor", 70860, "Gráfico de Compras por Ivas", nullptr, Command, 70860, "EnsureHostedAnaliseGraficaFactIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras", "expFact > Fornecedores # Gráficos"},
    {"AnaliseGraficaFactGrelhasFor", 70861, "Gráfico de Compras por Cores e Tamanhos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras", "expFact > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaFactNumSeriesFor", 70862, "Gráfico de Compras por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras", "expFact > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaFactLotesFor", 70863, "Gráfico de Compras por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Compras", "expFact > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotFactDocFor", 70864, "Análise Dinâmica de Compras por Documento", nullptr, Command, 70864, "EnsureHostedAnalisePivotFactDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras", "expFact > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotFactStkFor", 70865, "Análise Dinâmica de Compras por Artigos", nullptr, Command, 70865, "EnsureHostedAnalisePivotFactStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras", "expFact > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotFactIvasFor", 70866, "Análise Dinâmica de Compras por Ivas", nullptr, Command, 70866, "EnsureHostedAnalisePivotFactIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras", "expFact > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotFactGrelhasFor", 70867, "Análise Dinâmica de Compras por Cores e Tamanhos", nullptr, Command, 70867, "EnsureHostedAnalisePivotFactGrelhasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras", "expFact > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotFactNumSeriesFor", 70868, "Análise Dinâmica de Compras por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras", "expFact > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotFactLotesFor", 70869, "Análise Dinâmica de Compras por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Compras", "expFact > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGuiasDocFor", 71252, "Listagem de Guias por Documento", nullptr, Command, 71252, "EnsureHostedAnaliseGuiasDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Guias", "expGuias > Fornecedores # Listagens"},
    {"AnaliseGuiasStkFor", 71253, "Listagem de Guias por Artigos", nullptr, Command, 71253, "EnsureHostedAnaliseGuiasStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Guias", "expGuias > Fornecedores # Listagens"},
    {"AnaliseGuiasIvasFor", 71254, "Listagem de Guias por Ivas", nullptr, Command, 71254, "EnsureHostedAnaliseGuiasIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Guias", "expGuias > Fornecedores # Listagens"},
    {"AnaliseGuiasGrelhasFor", 71255, "Listagem de Guias por Cores e Tamanhos", nullptr, Command, 71255, "EnsureHostedAnaliseGuiasGrelhasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Guias", "expGuias > Fornecedores # Listagens"},
    {"AnaliseGuiasNumSeriesFor", 71256, "Listagem de Guias por Números de Série", nullptr, Command, 71256, "EnsureHostedAnaliseGuiasNumSeriesForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Guias", "expGuias > Fornecedores # Listagens"},
    {"AnaliseGuiasLotesFor", 71257, "Listagem de Guias por Lotes", nullptr, Command, 71257, "EnsureHostedAnaliseGuiasLotesForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Guias", "expGuias > Fornecedores # Listagens"},
    {"AnaliseGraficaGuiasDocFor", 71258, "Gráfico de Guias por Documento", nullptr, Command, 71258, "EnsureHostedAnaliseGraficaGuiasDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias", "expGuias > Fornecedores # Gráficos"},
    {"AnaliseGraficaGuiasStkFor", 71259, "Gráfico de Guias por Artigos", nullptr, Command, 71259, "EnsureHostedAnaliseGraficaGuiasStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias", "expGuias > Fornecedores # Gráficos"},
    {"AnaliseGraficaGuiasIvasFor", 71260, "Gráfico de Guias por Ivas", nullptr, Command, 71260, "EnsureHostedAnaliseGraficaGuiasIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias", "expGuias > Fornecedores # Gráficos"},
    {"AnaliseGraficaGuiasGrelhasFor", 71261, "Gráfico de Guias por Cores e Tamanhos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias", "expGuias > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaGuiasNumSeriesFor", 71262, "Gráfico de Guias por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias", "expGuias > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaGuiasLotesFor", 71263, "Gráfico de Guias por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Guias", "expGuias > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotGuiasDocFor", 71264, "Análise Dinâmica de Guias por Documento", nullptr, Command, 71264, "EnsureHostedAnalisePivotGuiasDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias", "expGuias > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotGuiasStkFor", 71265, "Análise Dinâmica de Guias por Artigos", nullptr, Command, 71265, "EnsureHostedAnalisePivotGuiasStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias", "expGuias > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotGuiasIvasFor", 71266, "Análise Dinâmica de Guias por Ivas", nullptr, Command, 71266, "EnsureHostedAnalisePivotGuiasIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias", "expGuias > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotGuiasGrelhasFor", 71267, "Análise Dinâmica de Guias por Cores e Tamanhos", nullptr, Command, 71267, "EnsureHostedAnalisePivotGuiasGrelhasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias", "expGuias > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotGuiasNumSeriesFor", 71268, "Análise Dinâmica de Guias por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias", "expGuias > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotGuiasLotesFor", 71269, "Análise Dinâmica de Guias por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Guias", "expGuias > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseOutrosDocFor", 71352, "Listagem de Diversos por Documento", nullptr, Command, 71352, "EnsureHostedAnaliseOutrosDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos", "expOutros > Fornecedores # Listagens"},
    {"AnaliseOutrosStkFor", 71353, "Listagem de Diversos por Artigos", nullptr, Command, 71353, "EnsureHostedAnaliseOutrosStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos", "expOutros > Fornecedores # Listagens"},
    {"AnaliseOutrosIvasFor", 71354, "Listagem de Diversos por Ivas", nullptr, Command, 71354, "EnsureHostedAnaliseOutrosIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos", "expOutros > Fornecedores # Listagens"},
    {"AnaliseOutrosGrelhasFor", 71355, "Listagem de Diversos por Cores e Tamanhos", nullptr, Command, 71355, "EnsureHostedAnaliseOutrosGrelhasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos", "expOutros > Fornecedores # Listagens"},
    {"AnaliseOutrosNumSeriesFor", 71356, "Listagem de Diversos por Números de Série", nullptr, Command, 71356, "EnsureHostedAnaliseOutrosNumSeriesForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos", "expOutros > Fornecedores # Listagens"},
    {"AnaliseOutrosLotesFor", 71357, "Listagem de Diversos por Lotes", nullptr, Command, 71357, "EnsureHostedAnaliseOutrosLotesForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Diversos", "expOutros > Fornecedores # Listagens"},
    {"AnaliseGraficaOutrosDocFor", 71358, "Gráfico de Diversos por Documento", nullptr, Command, 71358, "EnsureHostedAnaliseGraficaOutrosDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos", "expOutros > Fornecedores # Gráficos"},
    {"AnaliseGraficaOutrosStkFor", 71359, "Gráfico de Diversos por Artigos", nullptr, Command, 71359, "EnsureHostedAnaliseGraficaOutrosStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos", "expOutros > Fornecedores # Gráficos"},
    {"AnaliseGraficaOutrosIvasFor", 71360, "Gráfico de Diversos por Ivas", nullptr, Command, 71360, "EnsureHostedAnaliseGraficaOutrosIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos", "expOutros > Fornecedores # Gráficos"},
    {"AnaliseGraficaOutrosGrelhasFor", 71361, "Gráfico de Diversos por Cores e Tamanhos", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos", "expOutros > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaOutrosNumSeriesFor", 71362, "Gráfico de Diversos por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos", "expOutros > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaOutrosLotesFor", 71363, "Gráfico de Diversos por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Diversos", "expOutros > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotOutrosDocFor", 71364, "Análise Dinâmica de Diversos por Documento", nullptr, Command, 71364, "EnsureHostedAnalisePivotOutrosDocForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos", "expOutros > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotOutrosStkFor", 71365, "Análise Dinâmica de Diversos por Artigos", nullptr, Command, 71365, "EnsureHostedAnalisePivotOutrosStkForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos", "expOutros > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotOutrosIvasFor", 71366, "Análise Dinâmica de Diversos por Ivas", nullptr, Command, 71366, "EnsureHostedAnalisePivotOutrosIvasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos", "expOutros > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotOutrosGrelhasFor", 71367, "Análise Dinâmica de Diversos por Cores e Tamanhos", nullptr, Command, 71367, "EnsureHostedAnalisePivotOutrosGrelhasForForm",
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos", "expOutros > Fornecedores # Tabelas Dinâmicas"},
    {"AnalisePivotOutrosNumSeriesFor", 71368, "Análise Dinâmica de Diversos por Números de Série", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos", "expOutros > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotOutrosLotesFor", 71369, "Análise Dinâmica de Diversos por Lotes", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Diversos", "expOutros > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseLiquidacoesFor", 71052, "Listagem de Pagamentos (Resumida)", nullptr, Command, 71052, "EnsureHostedAnaliseLiquidacoesForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Pagamentos", "expLiq > Fornecedores # Listagens"},
    {"AnaliseLiquidacoesDetalheFor", 71053, "Listagem de Pagamentos (Detalhada)", nullptr, Command, 71053, "EnsureHostedAnaliseLiquidacoesDetalheForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Pagamentos", "expLiq > Fornecedores # Listagens"},
    {"AnaliseLiquidacoesMetodosFor", 71054, "Listagem de Pagamentos (Métodos de Liquidação)", nullptr, Command, 71054, "EnsureHostedAnaliseLiquidacoesMetodosForForm",
     "Exploração > Análise de Documentos de Fornecedores > Listagens > Pagamentos", "expLiq > Fornecedores # Listagens"},
    {"AnaliseGraficaLiquidacoesFor", 0, "Gráfico de Pagamentos (Resumida)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Pagamentos", "expLiq > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaLiquidacoesDetalheFor", 0, "Gráfico de Pagamentos (Detalhada)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Pagamentos", "expLiq > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnaliseGraficaLiquidacoesMetodosFor", 0, "Gráfico de Pagamentos (Métodos de Liquidação)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Gráficos > Pagamentos", "expLiq > Fornecedores # Gráficos", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotLiquidacoesFor", 0, "Análise Dinâmica de Pagamentos (Resumida)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Pagamentos", "expLiq > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotLiquidacoesDetalheFor", 0, "Análise Dinâmica de Pagamentos (Detalhada)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Pagamentos", "expLiq > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},
    {"AnalisePivotLiquidacoesMetodosFor", 0, "Análise Dinâmica de Pagamentos (Métodos de Liquidação)", nullptr, None, 0, nullptr,
     "Exploração > Análise de Documentos de Fornecedores > Tabelas Dinâmicas > Pagamentos", "expLiq > Fornecedores # Tabelas Dinâmicas", -1, nullptr, nullptr, cfDisabled},

    // Reference tables: each opener checks 10700 itself. The "Tabelas" menus of the
    // ribbon groups link them in table order; the general "Tabelas" menu has an order
    // of its own (kTabelasLayout below).
    {"TabelaMoedas", 0, "Tabela de Moedas", nullptr, Window, 10700, "AbrirTabelaMoedas",
     "", ""},
    {"TabelaSeries", 0, "Tabela de Séries", nullptr, Window, 10700, "AbrirTabelaSeries",
     "", "mnuTabelasArquivo", -1, nullptr, nullptr, cfThenLoadSeries},
    {"TabelaIvas", 0, "Tabela de Ivas", nullptr, Window, 10700, "AbrirTabelaIvas",
     "", "mnuTabelasArtigos"},
    {"TabelaTiposAnotacoes", 0, "Tabela de Tipos de Anotações", nullptr, Window, 10700, "AbrirTabelaTiposAnotacoes",
     "", "", -1, nullptr, nullptr, cfThenRefreshAnotacoes},
    {"TabelaTiposAnexos", 0, "Tabela de Tipos de Anexos", nullptr, Window, 10700, "AbrirTabelaTiposAnexos",
     "", "", -1, nullptr, nullptr, cfThenRefreshAnexos},
    {"TabelaCondicoesPagamento", 0, "Condições de Pagamento", nullptr, Window, 10700, "AbrirTabelaCondicoesPagamento",
     "", "mnuTabelasClientes"},
    {"TabelaFormasPagamento", 0, "Formas de Pagamento", nullptr, Window, 10700, "AbrirTabelaFormasPagamento",
     "", "mnuTabelasClientes"},
    {"TabelaTiposEntidades", 0, "Tipos de Entidades", nullptr, Window, 10700, "AbrirTabelaTiposEntidades",
     "", "mnuTabelasClientes"},
    {"TabelaCAE", 0, "Tabela de Tipos de Actividades (CAE)", nullptr, Window, 10700, "AbrirTabelaCAE",
     "", "mnuTabelasClientes"},
    {"TabelaRegioes", 0, "Tabela de Regiões", nullptr, Window, 10700, "AbrirTabelaRegioes",
     "", "mnuTabelasClientes"},
    {"TabelaLocais", 0, "Tabela de Locais de Carga, Descarga e Expedição", nullptr, Window, 10700, "AbrirTabelaLocaisMenu",
     "", "mnuTabelasClientes"},
    {"TabelaIdiomas", 0, "Tabela de Idiomas", nullptr, Window, 10700, "AbrirTabelaIdiomas",
     "", "mnuTabelasClientes"},
    {"TabelaCargos", 0, "Tabela de Cargos", nullptr, Window, 10700, "AbrirTabelaCargos",
     "", "mnuTabelasClientes | mnuTabelasContactos"},
    {"TabelaDepartamentos", 0, "Tabela de Departamentos", nullptr, Window, 10700, "AbrirTabelaDepartamentos",
     "", "mnuTabelasClientes | mnuTabelasContactos | mnuTabelasPessoal | mnuTabelasArquivo"},
    {"TabelaTitulos", 0, "Tabela de Títulos", nullptr, Window, 10700, "AbrirTabelaTitulos",
     "", "mnuTabelasClientes | mnuTabelasContactos"},
    {"TabelaCrmFontes", 0, "Tabela de Fontes de Contactos", nullptr, Window, 10700, "AbrirTabelaCrmFontes",
     "", "mnuTabelasClientes | mnuTabelasContactos"},
    {"TabelaCrmCampanhas", 0, "Tabela de Campanhas", nullptr, Window, 10700, "AbrirTabelaCrmCampanhas",
     "", "mnuTabelasClientes | mnuTabelasContactos"},
    {"TabelaCrmSituacoes", 0, "Tabela de Situações de Contactos", nullptr, Window, 10700, "AbrirTabelaCrmSituacoes",
     "", "mnuTabelasClientes | mnuTabelasContactos"},
    {"TabelaCrmCategorias", 0, "Tabela de Categorias de Contactos", nullptr, Window, 10700, "AbrirTabelaCrmCategorias",
     "", "mnuTabelasClientes | mnuTabelasContactos"},
    {"TabelaTiposTelefones", 0, "Tabela de Tipos de Telefones", nullptr, Window, 10700, "AbrirTabelaTiposTelefones",
     "", "mnuTabelasClientes | mnuTabelasContactos"},
    // Checks 10501 before its opener checks 10700; it carries 10501 so that it can be granted.
    {"TabelaRubricas", 10501, "Tabela de Rúbricas", nullptr, Command, 10501, "AbrirTabelaRubricas",
     "", "mnuTabelasObras"},
    {"TabelaTipologias", 0, "Tabela de Tipologias", nullptr, Window, 10700, "AbrirTabelaTipologias",
     "", "mnuTabelasObras"},
    {"TabelaTiposObra", 0, "Tabela de Tipos de Obra", nullptr, Window, 10700, "AbrirTabelaTiposObra",
     "", "mnuTabelasObras"},
    {"TabelaEstadosObra", 0, "Tabela de Estados de Obra", nullptr, Window, 10700, "AbrirTabelaEstadosObra",
     "", "mnuTabelasObras"},
    {"TabelaEstadosFraccoes", 0, "Tabela de Estados de Fracções", nullptr, Window, 10700, "AbrirTabelaEstadosFraccoes",
     "", "mnuTabelasObras"},
    {"TabelaArmazens", 0, "Tabela de Armazéns", nullptr, Window, 10700, "AbrirTabelaArmazens",
     "", "mnuTabelasArtigos"},
    {"TabelaMarcas", 0, "Tabela de Marcas", nullptr, Window, 10700, "AbrirTabelaMarcas",
     "", "mnuTabelasArtigos | mnuTabelasEquipamentos"},
    {"TabelaFamilias", 0, "Tabela de 1ª Família", nullptr, Window, 10700, "AbrirTabelaFamilias",
     "", "mnuTabelasArtigos"},
    {"TabelaSubFamilias", 0, "Tabela de 2ª Família", nullptr, Window, 10700, "AbrirTabelaSubFamilias",
     "", "mnuTabelasArtigos"},
    {"TabelaUnidades", 0, "Tabela de Unidades", nullptr, Window, 10700, "AbrirTabelaUnidades",
     "", "mnuTabelasArtigos | mnuTabelasEquipamentos"},
    {"TabelaFormulas", 0, "Tabela de Fórmulas", nullptr, Window, 10700, "AbrirTabelaFormulas",
     "", "mnuTabelasArtigos"},
    {"TabelaCategoriasArtigos", 0, "Tabela de Categorias", nullptr, Window, 10700, "AbrirTabelaCategoriasArtigos",
     "", "mnuTabelasArtigos"},
    {"TabelaComposicoes", 0, "Tabela de Composições", nullptr, Window, 10700, "AbrirTabelaComposicoes",
     "", "mnuTabelasArtigos"},
    {"TabelaEcoREEE", 0, "Tabela de EcoREEE", nullptr, Window, 10700, "AbrirTabelaEcoREEE",
     "", "mnuTabelasArtigos"},
    {"TabelaEcoValor", 0, "Tabela de EcoVALOR", nullptr, Window, 10700, "AbrirTabelaEcoValor",
     "", "mnuTabelasArtigos"},
    {"TabelaDireitosAutor", 0, "Tabela de Direitos de Autor", nullptr, Window, 10700, "AbrirTabelaDireitosAutor",
     "", "mnuTabelasArtigos"},
    {"TabelaTiposGrelhas", 0, "Tabela de Cores e Tamanhos", nullptr, Window, 10700, "AbrirTabelaTiposGrelhas",
     "", "mnuTabelasArtigos"},
    {"TabelaEstadosStock", 0, "Tabela de Estados de Stocks", nullptr, Window, 10700, "AbrirTabelaEstadosStock",
     "", "mnuTabelasArtigos"},
    {"TabelaGeneros", 0, "Tabela de Géneros", nullptr, Window, 10700, "AbrirTabelaGeneros",
     "", "mnuTabelasArtigos"},
    {"TabelaUser1", 0, "Tabela do Utilizador 1", nullptr, Window, 10700, "AbrirTabelaUser1",
     "", "mnuTabelasArtigos"},
    {"TabelaUser2", 0, "Tabela do Utilizador 2", nullptr, Window, 10700, "AbrirTabelaUser2",
     "", "mnuTabelasArtigos"},
    {"TabelaUser3", 0, "Tabela do Utilizador 3", nullptr, Window, 10700, "AbrirTabelaUser3",
     "", "mnuTabelasArtigos"},
    {"TabelaTecnicosProducao", 0, "Tabela de Técnicos de Produção", nullptr, Window, 10700, "AbrirTabelaPessoal",
     "", "mnuTabelasArtigos | mnuTabelasProducao"},
    {"TabelaTarefasProducao", 0, "Tabela de Tarefas de Produção", nullptr, Window, 10700, "AbrirTabelaTarefasProducao",
     "", "mnuTabelasArtigos | mnuTabelasProducao"},
    {"TabelaUnidadesTrabalho", 0, "Tabela de Unidades de Trabalho", nullptr, Window, 10700, "AbrirTabelaUnidadesTrabalho",
     "", "mnuTabelasPessoal"},
    {"TabelaNacionalidades", 0, "Tabela de Nacionalidades", nullptr, Window, 10700, "AbrirTabelaNacionalidades",
     "", "mnuTabelasPessoal"},
    {"TabelaProfissoes", 0, "Tabela de Profissões", nullptr, Window, 10700, "AbrirTabelaProfissoes",
     "", "mnuTabelasPessoal"},
    {"TabelaCategoriasPessoas", 0, "Tabela de Categorias", nullptr, Window, 10700, "AbrirTabelaCategoriasPessoas",
     "", "mnuTabelasPessoal"},
    {"TabelaQualificacoes", 0, "Tabela de Qualificações", nullptr, Window, 10700, "AbrirTabelaQualificacoes",
     "", "mnuTabelasPessoal"},
    {"TabelaActividadesEquipamentos", 0, "Tabela de Actividades", nullptr, Window, 10700, "AbrirTabelaActividadesEquipamentos",
     "", "mnuTabelasEquipamentos"},
    {"TabelaTiposEquipamentos", 0, "Tabela de Tipos de Equipamentos", nullptr, Window, 10700, "AbrirTabelaTiposEquipamentos",
     "", "mnuTabelasEquipamentos"},
    {"TabelaContadores", 0, "Tabela de Contadores de Utilização", nullptr, Window, 10700, "AbrirTabelaContadores",
     "", "mnuTabelasEquipamentos"},
    {"TabelaRubricasEquipamentos", 0, "Tabela de Rúbricas de Custos de Equipamentos", nullptr, Command, 10700,
     "AbrirTabelaRubricasEquipamentos", "", "mnuTabelasEquipamentos"},
    {"TabelaTiposContas", 0, "Tabela de Tipos de Contas", nullptr, Window, 10700, "AbrirTabelaTiposContas",
     "", "mnuTabelasBancos"},
    {"TabelaTitulares", 0, "Tabela de Titulares", nullptr, Window, 10700, "AbrirTabelaTitulares",
     "", "mnuTabelasBancos"},
    {"TabelaRamosSeguros", 0, "Tabela de Ramos", nullptr, Window, 10700, "AbrirTabelaRamosSeguros",
     "", "mnuTabelasSeguros"},
    {"TabelaTiposArquivo", 0, "Tabela de Tipos de Arquivo", nullptr, Window, 10700, "AbrirTabelaTiposArquivo",
     "", "mnuTabelasArquivo", -1, nullptr, nullptr, cfThenRefreshAnexos},
    {"TabelaCategoriasArquivo", 0, "Tabela de Categorias de Arquivos", nullptr, Window, 10700, "AbrirTabelaCategoriasArquivo",
     "", "mnuTabelasArquivo"},
    {"TabelaSeguranca", 0, "Tabela de Níveis de Segurança", nullptr, Window, 10700, "AbrirTabelaSeguranca",
     "", "mnuTabelasArquivo"},
    {"TabelaEstadosOrcamentos", 0, "Estados de Orçamentos", nullptr, Window, 10700, "AbrirTabelaEstadosOrcamentos",
     "", "&Movimentos > Orçamentação > Tabelas de Orçamentos"},

    // Drop-down menus of the document buttons: the fast list, then "Documentos
    // Disponíveis" (one item per document type the user may issue). Every fast list
    // checks a right of its own kind and side.
    {"ddOrcamentosCli", 0, "Orçamentos", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListOrcsCli", 0, "Lista Rápida de Orçamentos a Clientes", nullptr, Command, 70902, "TFastListOrcsCliForm",
     "", "ddOrcamentosCli", 114, "Lista Rápida/Orçamentos Clientes"},
    {"DocTiposOrcamentosCli", 0, "Documentos Disponíveis", nullptr, Window, 30110, "CreateOrcamentosCliForm",
     "", "ddOrcamentosCli", 174, nullptr, nullptr, 0, DocTypes, 1, 0, 99},
    {"ddAutosMedicaoCli", 0, "Medições", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListAutosCli", 71401, "Lista Rápida de Autos de Clientes", nullptr, Command, 71401, "TFastListAutosCliForm",
     "", "ddAutosMedicaoCli", 114, "Lista Rápida/Autos Clientes"},
    {"DocTiposAutosMedicaoCli", 0, "Documentos Disponíveis", nullptr, Window, 30210, "CreateAutosMedicaoCliForm",
     "", "ddAutosMedicaoCli", 174, nullptr, nullptr, 0, DocTypes, 8, 0, 102},
    {"ddEncomendasCli", 0, "Encomendas", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListEncsCli", 0, "Lista Rápida de Encomendas de Clientes", nullptr, Command, 70702, "TFastListEncsCliForm",
     "", "ddEncomendasCli", 114, "Lista Rápida/Encomendas Clientes"},
    {"DocTiposEncomendasCli", 0, "Documentos Disponíveis", nullptr, Window, 30320, "CreateEncomendasCliForm",
     "", "ddEncomendasCli", 174, nullptr, nullptr, 0, DocTypes, 4, 0, 100},
    {"ddVendas", 0, "Vendas", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListDocsCli", 0, "Lista Rápida de Documentos Vendas", nullptr, Command, 70802, "TFastListDocsCliForm",
     "", "ddVendas", 114, "Lista Rápida/Vendas Clientes"},
    {"DocTiposVendas", 0, "Documentos Disponíveis", nullptr, Window, 30410, "CreateDocumentosCliForm",
     "", "ddVendas", 174, nullptr, nullptr, 0, DocTypes, 0, 0, 98},
    {"ddGuiasCli", 0, "Guias", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListGuiasCli", 0, "Lista Rápida de Documentos Guias", nullptr, Command, 71202, "TFastListGuiasCliForm",
     "", "ddGuiasCli", 114, "Lista Rápida/Guias Clientes"},
    {"DocTiposGuiasCli", 0, "Documentos Disponíveis", nullptr, Window, 30451, "CreateDocGuiasCliForm",
     "", "ddGuiasCli", 174, nullptr, nullptr, 0, DocTypes, 5, 0, 97},
    {"ddDiversosCli", 0, "Diversos", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListOutrosCli", 0, "Lista Rápida de Documentos Diversos", nullptr, Command, 71302, "TFastListOutrosCliForm",
     "", "ddDiversosCli", 114, "Lista Rápida/Diversos Clientes"},
    {"DocTiposDiversosCli", 0, "Documentos Disponíveis", nullptr, Window, 30461, "CreateDocOutrosCliForm",
     "", "ddDiversosCli", 174, nullptr, nullptr, 0, DocTypes, 3, 0, 68},
    {"ddRecebimentos", 0, "Recebimentos", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListLiquidacoesCli", 71001, "Lista Rápida de Recibos", nullptr, Command, 71001, "TFastListLiquidacoesCliForm",
     "", "ddRecebimentos", 114, "Lista Rápida/Recebimentos"},
    {"DocTiposRecebimentos", 0, "Documentos Disponíveis", nullptr, Window, 60400, "CreateLiquidacoesCliForm",
     "", "ddRecebimentos", 174, nullptr, nullptr, 0, DocTypes, 2, 0, 32},
    {"ddOrcamentosFor", 0, "Orçamentos", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListOrcsFor", 0, "Lista Rápida de Orçamentos a Fornecedores", nullptr, Command, 70952, "TFastListOrcsForForm",
     "", "ddOrcamentosFor", 114, "Lista Rápida/Orçamentos Fornecedores"},
    {"DocTiposOrcamentosFor", 0, "Documentos Disponíveis", nullptr, Window, 30120, "CreateOrcamentosForForm",
     "", "ddOrcamentosFor", 175, nullptr, nullptr, 0, DocTypes, 1, 1, 99},
    {"ddAutosMedicaoFor", 0, "Medições", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListAutosFor", 71451, "Lista Rápida de Autos de Fornecedores", nullptr, Command, 71451, "TFastListAutosForForm",
     "", "ddAutosMedicaoFor", 114, "Lista Rápida/Autos Fornecedores"},
    {"DocTiposAutosMedicaoFor", 0, "Documentos Disponíveis", nullptr, Window, 30220, "CreateAutosMedicaoForForm",
     "", "ddAutosMedicaoFor", 175, nullptr, nullptr, 0, DocTypes, 8, 1, 102},
    {"ddEncomendasFor", 0, "Encomendas", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListEncsFor", 0, "Lista Rápida de Encomendas a Fornecedores", nullptr, Command, 70752, "TFastListEncsForForm",
     "", "ddEncomendasFor", 114, "Lista Rápida/Encomendas Fornecedores"},
    {"DocTiposEncomendasFor", 0, "Documentos Disponíveis", nullptr, Window, 30330, "CreateEncomendasForForm",
     "", "ddEncomendasFor", 175, nullptr, nullptr, 0, DocTypes, 4, 1, 100},
    {"ddCompras", 0, "Compras", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListDocsFor", 0, "Lista Rápida de Documentos Compras", nullptr, Command, 70852, "TFastListDocsForForm",
     "", "ddCompras", 114, "Lista Rápida/Compras Fornecedores"},
    {"DocTiposCompras", 0, "Documentos Disponíveis", nullptr, Window, 30420, "CreateDocumentosForForm",
     "", "ddCompras", 175, nullptr, nullptr, 0, DocTypes, 0, 1, 98},
    {"ddGuiasFor", 0, "Guias", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListGuiasFor", 0, "Lista Rápida de Documentos Guias", nullptr, Command, 71252, "TFastListGuiasForForm",
     "", "ddGuiasFor", 114, "Lista Rápida/Guias Fornecedores"},
    {"DocTiposGuiasFor", 0, "Documentos Disponíveis", nullptr, Window, 30452, "CreateDocGuiasForForm",
     "", "ddGuiasFor", 175, nullptr, nullptr, 0, DocTypes, 5, 1, 97},
    {"ddDiversosFor", 0, "Diversos", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListOutrosFor", 0, "Lista Rápida de Documentos Diversos", nullptr, Command, 71352, "TFastListOutrosForForm",
     "", "ddDiversosFor", 114, "Lista Rápida/Diversos Fornecedores"},
    {"DocTiposDiversosFor", 0, "Documentos Disponíveis", nullptr, Window, 30462, "CreateDocOutrosForForm",
     "", "ddDiversosFor", 175, nullptr, nullptr, 0, DocTypes, 3, 1, 68},
    {"ddPagamentos", 0, "Pagamentos", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListLiquidacoesFor", 71051, "Lista Rápida de Pagamentos", nullptr, Command, 71051, "TFastListLiquidacoesForForm",
     "", "ddPagamentos", 114, "Lista Rápida/Pagamentos"},
    {"DocTiposPagamentos", 0, "Documentos Disponíveis", nullptr, Window, 60500, "CreateLiquidacoesForForm",
     "", "ddPagamentos", 175, nullptr, nullptr, 0, DocTypes, 2, 1, 32},
    {"ddMovStocksArmz", 0, "Entradas e Saídas de Armazém", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListDocStocksArmz", 0, "Lista Rápida de Entradas e Saídas de Armazém", nullptr, Command, 70430, "TFastListDocStocksArmzForm",
     "", "ddMovStocksArmz", 114, "Lista Rápida/Entradas e Saídas de Armazém"},
    {"DocTiposMovStocksArmz", 0, "Documentos Disponíveis", nullptr, Window, 30550, "CreateMovStocksArmzForm",
     "", "ddMovStocksArmz", 88, nullptr, nullptr, 0, DocTypes, 6, -1, 104},
    {"EditarDocStocksEstados", 30551, "Editar Estados de Entradas e Saídas de Armazém", nullptr, Command, 30551,
     "EnsureEditarDocStocksEstadosForm", "", "ddMovStocksArmz | &Movimentos # Artigos"},
    {"ddMovStocksObras", 0, "Entradas e Saídas de Obra", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListDocStocksObra", 0, "Lista Rápida de Entradas e Saídas de Obra", nullptr, Command, 70430, "TFastListDocStocksObraForm",
     "", "ddMovStocksObras", 114, "Lista Rápida/Entradas e Saídas de Obra"},
    {"DocTiposMovStocksObras", 0, "Documentos Disponíveis", nullptr, Window, 30560, "CreateMovStocksObrasForm",
     "", "ddMovStocksObras", 88, nullptr, nullptr, 0, DocTypes, 7, -1, 104},
    {"ddProducoes", 0, "Ordem de Produção", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListProducoes", 0, "Lista Rápida de Ordens de Produção", nullptr, Command, 70450, "TFastListProducoesForm",
     "", "ddProducoes", 114, "Lista Rápida/Ordens de Produção"},
    {"DocTiposProducoes", 0, "Documentos Disponíveis", nullptr, Window, 30580, "CreateProducoesForm",
     "", "ddProducoes", 70, nullptr, nullptr, 0, DocTypes, 9, -1, 122},
    {"ddInventarios", 0, "Inventários", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"FastListDocInventarios", 70440, "Lista Rápida de Inventários", nullptr, Command, 70440, "TFastListDocInventariosForm",
     "", "ddInventarios", 114, "Lista Rápida/Inventários"},
    {"DocTiposInventarios", 0, "Documentos Disponíveis", nullptr, Window, 30570, "CreateDocInventariosForm",
     "", "ddInventarios", 88, nullptr, nullptr, 0, DocTypes, 11, -1, 104},

    // Pop-up menus of the home buttons (their items link themselves above)
    {"popClientes", 0, "Clientes", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"popFornecedores", 0, "Fornecedores", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"popArtigos", 0, "Artigos", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"popCCCli", 0, "Contas Correntes", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"popCCFor", 0, "Contas Correntes", nullptr, None, 0, nullptr, "", "", -1, nullptr, nullptr, 0, Menu},
    {"AssistenciasTecnicas", 0, "Assistências Técnicas", nullptr, None, 0, nullptr, "", ""},
};
// clang-format on

constexpr TRibbonGroup kRibbonGroups[] = {
    {"Entidades", "Principal"},
    {"Entidades", "Obras"},
    {"Entidades", "Diversos"},
    {"Entidades", "Sistema"},
    {"Vendas", "Dados de Clientes"},
    {"Vendas", "Emissão de Documentos a Clientes"},
    {"Vendas", "Contas Correntes de Clientes"},
    {"Vendas", "Outros de Clientes"},
    {"Compras", "Dados de Fornecedores"},
    {"Compras", "Registo de Documentos de Fornecedores"},
    {"Compras", "Contas Correntes de Fornecedores"},
    {"Artigos", "Dados de Artigos"},
    {"Artigos", "Documentos de Movimentação de Stocks"},
    {"Artigos", "Produção"},
    {"Obras", "Dados de Obras"},
    {"Obras", "Movimentos de Obra"},
    {"Pessoal", "Dados de Pessoal"},
    {"Pessoal", "Movimentos de Pessoal"},
    {"Equipamentos", "Dados de Equipamentos"},
    {"Equipamentos", "Movimentos de Equipamentos"},
    {"Tesouraria", "Clientes"},
    {"Tesouraria", "Fornecedores"},
    {"Tesouraria", "Contas Bancárias"},
    {"Exploração", "Geral"},
    {"Exploração", "Obras"},
    {"Exploração", "Análise de Documentos de Clientes"},
    {"Exploração", "Análise de Documentos de Fornecedores"},
    {"Exploração", "Outros"},
    {"Utilitários", "Contactos"},
    {"Utilitários", "Diversos"},
    {"Utilitários", "Arquivo Digital"},
    {"Utilitários", "Seguros"},
    {"Utilitários", "Movimentos"},
    {"Sistema", "Configuração"},
    {"Sistema", "Utilizadores"},
    {"Sistema", "Empresas"},
    {"Manutenção", "Operações"},
    {"Manutenção", "Cópias de Segurança"},
    {"Manutenção", "Ajuda"},
};

// The captions are spelled as the menu places in kCommands spell their first piece, ampersand
// included, because places are compared as whole strings. The root "&Ficheiros" finds
// FichaClientes through commandsIn(), while "Ficheiros" finds nothing. A caption changed here must
// therefore be changed in the places that start with it. "Obras" carries no mark and is also the
// name of a ribbon tab, so that string alone does not tell the two apart. "Aplicação", the root of
// VistaClassica and SairPrograma, has no row in this table.
constexpr TClassicMenu kClassicMenus[] = {
    {"&Ficheiros", 0, true},     {"&Movimentos", 0, true}, {"Obras", 0, false},  {"&Pessoal", 0, false},
    {"&Equipamentos", 0, false}, {"&Tesouraria", 0, true}, {"&Bancos", 0, true}, {"Exp&loração", 70000, true},
    {"&Utilitários", 0, true},   {"&Sistema", 0, true},    {"A&juda", 0, true},
};

// The third column is the key of a kCommands row and the fourth, where present, the key of a Menu
// row. homeButtonIndex() answers with a position in this array, so inserting or moving a row
// shifts the numbers after it: FichaClientes is 0, FichaFornecedores 9 and FichaArtigos 18. Where
// the last column is not -1, it repeats the large image of the DocTypes row in the same drop-down:
// OrcamentosCli has 99, as DocTiposOrcamentosCli does. Change both together. AssistenciasTecnicas
// has no opener, so isAvailable() is false for it.
constexpr THomeButton kHomeButtons[] = {
    {"Operações com Clientes", "Clientes", "FichaClientes", "popClientes", -1},
    {"Operações com Clientes", "Orçamentos", "OrcamentosCli", "ddOrcamentosCli", 99},
    {"Operações com Clientes", "Medições", "AutosMedicaoCli", "ddAutosMedicaoCli", 102},
    {"Operações com Clientes", "Encomendas", "EncomendasCli", "ddEncomendasCli", 100},
    {"Operações com Clientes", "Vendas", "DocumentosCli", "ddVendas", 98},
    {"Operações com Clientes", "Guias", "DocGuiasCli", "ddGuiasCli", 97},
    {"Operações com Clientes", "Diversos", "DocOutrosCli", "ddDiversosCli", 68},
    {"Operações com Clientes", "Recebimentos", "LiquidacoesCli", "ddRecebimentos", 32},
    {"Operações com Clientes", "Contas Correntes", "CCorrentesCli", "popCCCli", -1},
    {"Operações com Fornecedores", "Fornecedores", "FichaFornecedores", "popFornecedores", -1},
    {"Operações com Fornecedores", "Orçamentos", "OrcamentosFor", "ddOrcamentosFor", 99},
    {"Operações com Fornecedores", "Medições", "AutosMedicaoFor", "ddAutosMedicaoFor", 102},
    {"Operações com Fornecedores", "Encomendas", "EncomendasFor", "ddEncomendasFor", 100},
    {"Operações com Fornecedores", "Compras", "DocumentosFor", "ddCompras", 98},
    {"Operações com Fornecedores", "Guias", "DocGuiasFor", "ddGuiasFor", 97},
    {"Operações com Fornecedores", "Diversos", "DocOutrosFor", "ddDiversosFor", 68},
    {"Operações com Fornecedores", "Pagamentos", "LiquidacoesFor", "ddPagamentos", 32},
    {"Operações com Fornecedores", "Contas Correntes", "CCorrentesFor", "popCCFor", -1},
    {"Operações com Artigos", "Artigos", "FichaArtigos", "popArtigos", -1},
    {"Operações com Artigos", "Gestão de Preços", "GestaoPrecos", nullptr, -1},
    {"Operações com Artigos", "Gestão de Artigos Compostos", "FichaCompostos", nullptr, -1},
    {"Operações com Artigos", "Entradas e Saídas de Armazém", "MovStocksArmz", "ddMovStocksArmz", 104},
    {"Operações com Artigos", "Entradas e Saídas de Obra", "MovStocksObras", "ddMovStocksObras", 104},
    {"Operações com Artigos", "Inventários", "DocInventarios", "ddInventarios", 104},
    {"Operações com Artigos", "Ordem de Produção", "Producoes", "ddProducoes", 122},
    {"Operações com Artigos", "Assistências Técnicas", "AssistenciasTecnicas", nullptr, -1},
};

// The create routines of the windows the main window hosts, with their tabs.
// clang-format off
constexpr THostedWindow kHostedWindows[] = {
    {"CreateDocumentosCliForm", "TDocFactCliForm", "Vendas/Clientes", 174},
    {"CreateDocumentosForForm", "TDocFactForForm", "Compras/Fornecedores", 175},
    {"CreateDocGuiasCliForm", "TDocGuiasCliForm", "Guias/Clientes", 174},
    {"CreateDocGuiasForForm", "TDocGuiasForForm", "Guias/Fornecedores", 175},
    {"CreateDocOutrosCliForm", "TDocOutrosCliForm", "Diversos/Clientes", 174},
    {"CreateDocOutrosForForm", "TDocOutrosForForm", "Diversos/Fornecedores", 175},
    {"CreateEncomendasCliForm", "TEncomendasCliForm", "Encomendas/Clientes", 174},
    {"CreateEncomendasForForm", "TEncomendasForForm", "Encomendas/Fornecedores", 175},
    {"CreateOrcamentosCliForm", "TOrcamentosCliForm", "Orçamentos/Clientes", 174},
    {"CreateOrcamentosForForm", "TOrcamentosForForm", "Orçamentos/Fornecedores", 175},
    {"CreateMovStocksObrasForm", "TMovStocksObrasForm", "Entradas e Saídas de Obra", 88},
    {"CreateMovStocksArmzForm", "TMovStocksArmzForm", "Entradas e Saídas de Armazém", 88},
    {"CreateDocInventariosForm", "TDocInventariosForm", "Inventários", 88},
    {"CreateLiquidacoesCliForm", "TLiquidacoesCliForm", "Liquidações/Clientes", 174},
    {"CreateLiquidacoesForForm", "TLiquidacoesForForm", "Liquidações/Fornecedores", 175},
    {"CreateAutosMedicaoCliForm", "TAutosMedicaoCliForm", "Autos Medição/Clientes", 174},
    {"CreateAutosMedicaoForForm", "TAutosMedicaoForForm", "Autos Medição/Fornecedores", 175},
    {"CreateProducoesForm", "TProducoesForm", "Ordem de Produção", 118},
    {"CreateBankMovsForm", "TBankMovsForm", "Bancos", 117},
    {"CreateGestaoPrecosForm", "TGestaoPrecosForm", "Gestão de Preços", 105},
    {"CreateFichaCompostosForm", "TFichaCompostosForm", "Gestão de Artigos Compostos", 105},
    {"CreateArquivoDigitalForm", "TArquivoDigitalForm", "Arquivo Digital", 154},
    {"CreateUserDlgForm", "TUserDlgForm", "Gestão de Utilizadores", 124},
    {"TMainForm.ShowAgendaDlg", "TAgendaForm", "Agenda", 21},
    {"CreateFichaClientesForm", "TFichaClientesForm", "Ficha de Clientes", 103},
    {"CreateFichaFornecedoresForm", "TFichaFornecedoresForm", "Ficha de Fornecedores", 104},
    {"CreateFichaArtigosForm", "TFichaArtigosForm", "Ficha de Artigos", 105},
    {"CreateFichaObrasForm", "TFichaObrasForm", "Ficha de Obras", 40},
    {"CreateFichaEquipamentosForm", "TFichaEquipamentosForm", "Ficha de Equipamentos", 131},
    {"CreateFichaPessoalForm", "TFichaPessoalForm", "Ficha de Pessoal", 73},
    {"CreateFichaVendedoresForm", "TFichaVendedoresForm", "Ficha de Vendedores", 102},
};

// The general "Tabelas" menu: the tables every area uses, then one in-place group per
// area, each once. A table of several areas stands in each of their groups.
constexpr const char* kClientes = "Clientes/Fornecedores/Contactos";
// Rows with an empty section come first, then the rows of each named section stand together. A key
// may appear more than once under different sections: TabelaIvas stands in the unnamed part and
// under "Artigos", TabelaMarcas under "Artigos" and "Equipamentos". menuPlaces() turns each
// appearance into a place of its own. The row with a null command names no table and has to be
// skipped by code that compares keys. Tables such as TabelaMoedas have empty places in kCommands,
// so this layout is the only thing that puts them in a menu.
constexpr TMenuLayoutItem kTabelasLayout[] = {
    {"", "TabelaMoedas"}, {"", "TabelaSeries"}, {"", "TabelaIvas"}, {"", nullptr},
    {"", "TabelaTiposAnotacoes"}, {"", "TabelaTiposAnexos"},
    {kClientes, "TabelaCondicoesPagamento"}, {kClientes, "TabelaFormasPagamento"},
    {kClientes, "TabelaTiposEntidades"}, {kClientes, "TabelaCAE"}, {kClientes, "TabelaRegioes"},
    {kClientes, "TabelaLocais"}, {kClientes, "TabelaIdiomas"}, {kClientes, "TabelaCargos"},
    {kClientes, "TabelaDepartamentos"}, {kClientes, "TabelaTitulos"}, {kClientes, "TabelaCrmFontes"},
    {kClientes, "TabelaCrmCampanhas"}, {kClientes, "TabelaCrmSituacoes"}, {kClientes, "TabelaCrmCategorias"},
    {kClientes, "TabelaTiposTelefones"},
    {"Obras", "TabelaRubricas"}, {"Obras", "TabelaTipologias"}, {"Obras", "TabelaTiposObra"},
    {"Obras", "TabelaEstadosObra"}, {"Obras", "TabelaEstadosFraccoes"},
    {"Artigos", "TabelaArmazens"}, {"Artigos", "TabelaMarcas"}, {"Artigos", "TabelaFamilias"},
    {"Artigos", "TabelaSubFamilias"}, {"Artigos", "TabelaIvas"}, {"Artigos", "TabelaUnidades"},
    {"Artigos", "TabelaFormulas"}, {"Artigos", "TabelaCategoriasArtigos"}, {"Artigos", "TabelaComposicoes"},
    {"Artigos", "TabelaEcoREEE"}, {"Artigos", "TabelaEcoValor"}, {"Artigos", "TabelaDireitosAutor"},
    {"Artigos", "TabelaTiposGrelhas"}, {"Artigos", "TabelaEstadosStock"}, {"Artigos", "TabelaGeneros"},
    {"Artigos", "TabelaUser1"}, {"Artigos", "TabelaUser2"}, {"Artigos", "TabelaUser3"},
    {"Artigos", "TabelaTecnicosProducao"}, {"Artigos", "TabelaTarefasProducao"},
    {"Pessoal", "TabelaUnidadesTrabalho"}, {"Pessoal", "TabelaNacionalidades"}, {"Pessoal", "TabelaProfissoes"},
    {"Pessoal", "TabelaCategoriasPessoas"}, {"Pessoal", "TabelaDepartamentos"}, {"Pessoal", "TabelaQualificacoes"},
    {"Equipamentos", "TabelaMarcas"}, {"Equipamentos", "TabelaCAE"}, {"Equipamentos", "TabelaTiposEquipamentos"},
    {"Equipamentos", "TabelaUnidades"}, {"Equipamentos", "TabelaContadores"},
    {"Bancos", "Classificacoes"}, {"Bancos", "TabelaTiposContas"}, {"Bancos", "TabelaTitulares"},
    {"Seguros", "TabelaRamosSeguros"},
};
// clang-format on

// The order is part of the stored favourites: items are stored by position.
constexpr TNavItem kNavItems[] = {
    {"Envio de Emails/SMS", "EnvioEmailsSMS"},
    {"Agenda && Tarefas", "Agenda"},
    {"Contactos", "ListaContactos"},
    {"Anotações", "RegistoAnotacoes"},
    {"Anexos", "RegistoAnexos"},
    {"Pedidos/Suporte", "ListagemPedidos"},
    {"Folha de Cálculo", "FolhaCalculo"},
    {"Navegador da Internet", "Internet"},
    {"Editor de Texto", "EditorTexto"},
};

} // namespace

// The span covers the built-in rows only; commands passed to addCommand() are not in it. Row order
// carries meaning beyond display: commandByOpener() returns the first row that names an opener,
// the id index keeps the first row with an id, and allRightIds() lists rights in row order. Moving
// a row can therefore change results that have nothing to do with menus.
std::span<const TCommand> Commands() {
    // The array has static storage, so the span and pointers to its rows stay valid for the whole
    // run. The registry relies on this when it keeps row addresses in its indexes instead of
    // copies.
    return kCommands;
}
// Each row pairs a tab with a group, and the rows of a tab stand together. The first two pieces of
// a ribbon place in kCommands name such a pair: "Exploração > Geral > Entidades" belongs to the
// group "Geral" of the tab "Exploração", with "Entidades" one level further down. A new pair used
// by a command needs a row here with the same spelling, accents included.
std::span<const TRibbonGroup> RibbonGroups() {
    return kRibbonGroups;
}
// These are the top-level classic menus only. Roots such as expClientes, ddVendas or popArtigos,
// which also occur as the first piece of a menu place, are Menu rows of kCommands and have to be
// looked up there.
std::span<const TClassicMenu> ClassicMenus() {
    return kClassicMenus;
}
// The rows of a section follow one another, and the section text is repeated on each row instead
// of being held in a separate table. A caller that groups buttons can start a new section when
// that text changes, which works only as long as the rows of a section are kept together.
std::span<const THomeButton> HomeButtons() {
    return kHomeButtons;
}
// The captions here are independent of the command captions: the row "Contactos" stands for
// ListaContactos, whose own caption is "Lista de Contactos". The key in the second column is the
// link, and navItemIndex() searches by it. Since favourites are stored by position, new items
// belong at the end; one inserted at the front would make a stored 0 mean something other than
// EnvioEmailsSMS.
std::span<const TNavItem> NavItems() {
    return kNavItems;
}

// The first column repeats opener names from kCommands, which ties a command to the window class,
// tab caption and tab image given here. Commands that share an opener share the row as well:
// OrcamentosCli and DocTiposOrcamentosCli both name CreateOrcamentosCliForm and so both lead to
// "Orçamentos/Clientes".
std::span<const THostedWindow> HostedWindows() {
    return kHostedWindows;
}

// Looks a window up by the name of its create routine, not by command key, menu id or class name.
// For "CreateBankMovsForm" it returns the row with TBankMovsForm and the caption "Bancos". The
// match is exact and case-sensitive. The pointer goes into the static table, so the caller must
// not delete it and may keep it.
const THostedWindow* FindHostedWindow(const QString& routine) {
    // The comparison wraps the C string without copying it and reads it as Latin-1. That is enough
    // for routine names, which are plain ASCII; the captions in the same row contain accents and
    // must be decoded as UTF-8 instead.
    for (const THostedWindow& w : kHostedWindows)
        if (routine == QLatin1String(w.routine)) return &w;
    // Null is a normal answer here, not an error: many openers, such as EnsureCaixasForm, have no
    // row in kHostedWindows. Callers have to test the pointer before they read the tab caption or
    // image.
    return nullptr;
}

// Gives the explicit order of a menu that does not follow the order of kCommands. An empty span
// means that the menu has no layout of its own and is described by the menu places of the commands
// alone. menuPlaces() calls this too, so a row added to the layout changes both the menu's order
// and the places its command reports.
std::span<const TMenuLayoutItem> MenuLayout(const QString& menuKey) {
    // The key must match in full. mnuTabelasArtigos, mnuTabelasBancos and the other group menus
    // begin with the same letters but have no layout; their tables link themselves through the
    // menus column.
    if (menuKey == QLatin1String("mnuTabelas")) return kTabelasLayout;
    // An empty span can be walked like a filled one, so callers such as menuPlaces() need no
    // special case for a menu without a layout.
    return {};
}

// Joins two sources: the layout of the general tables menu, which refers to commands by key, and
// the menus text of the row itself. For TabelaIvas it gives three places: mnuTabelas with an empty
// section, mnuTabelas with the section "Artigos", and mnuTabelasArtigos. The layout places come
// first. Nothing removes duplicates, so a row that also wrote mnuTabelas in its menus text would
// report that menu once more. The list is built afresh on each call.
QList<TCommandPlace> TCommand::menuPlaces() const {
    // Starts empty and may stay so: a row with empty menus that the layout does not mention, such
    // as popClientes, has no menu place at all.
    QList<TCommandPlace> result;
    // The key serves both as the argument that selects the layout and as the root of the places
    // made from it, so the two cannot drift apart. It must stay equal to the key of the Menu row
    // in kCommands and to the key tested in MenuLayout().
    const QString tabelas = QStringLiteral("mnuTabelas");
    // The loop does not stop at the first match, because one table can stand in several sections.
    // The null test comes first to pass over the layout row without a command. Keys are compared
    // by content, since the layout and the command row hold separate string literals. The path is
    // left empty: the section is a heading inside the menu itself, not a sub-menu below it.
    for (const TMenuLayoutItem& item : MenuLayout(tabelas))
        if (item.command && qstrcmp(item.command, key) == 0)
            result.append({tabelas, {}, QString::fromUtf8(item.section)});
    // parsePlaces() returns an empty list for a null or empty text, so a command known only to the
    // layout, like TabelaMoedas, comes out with just its layout place.
    return result + parsePlaces(menus);
}

// Splits the compact place text of a row into structured places. Three separators are used: " | "
// between places, " > " between the levels of one place and " # " before the section. From "expOrc
// > Clientes # Listagens" it makes root "expOrc", path ["Clientes"] and section "Listagens". The
// spaces belong to the separators, so names may contain "/" or "&&", but a separator written
// without its spaces is taken as part of a name. Malformed pieces are dropped without a message.
QList<TCommandPlace> TCommand::parsePlaces(const char* places) {
    // Places are appended in the order they are written in the row, so the first place in the text
    // is also the first in the list.
    QList<TCommandPlace> result;
    // Both null and an empty string end in an empty list: null returns here, while the empty
    // string passes on and yields no pieces in the split below. A row may use either for a command
    // without places.
    if (!places) return result;
    // The place texts contain accented letters, as in "Exploração > Geral", so they are decoded as
    // UTF-8. Reading them as Latin-1, which is fine for keys and openers, would break the accents,
    // and the roots would no longer equal the tab and menu names.
    const QString text = QString::fromUtf8(places);
    // For "expContasCorrentes | expClientes # Contas Correntes Clientes | popCCCli" this loop runs
    // three times. Only pieces of zero length are skipped by the split itself; a piece made of
    // blanks still arrives and is rejected further down, once it has been trimmed.
    for (const QString& item : text.split(QLatin1String(" | "), Qt::SkipEmptyParts)) {
        // Made inside the loop so that no section or path is carried over from the previous piece.
        // In the text "expContasCorrentes | expClientes # Contas Correntes Clientes | popCCCli"
        // only the middle place has a section; the last one must come out with none.
        TCommandPlace place;
        // A copy to cut up: the piece itself is a constant reference, and the section has to be
        // removed before the levels are split.
        QString path = item;
        // Only the first " # " counts. The section is taken off before the split into levels,
        // because otherwise it would stay attached to the last level and "expOrc > Clientes #
        // Listagens" would give a level named "Clientes # Listagens".
        const qsizetype hash = path.indexOf(QLatin1String(" # "));
        // A result of -1 means that the place has no section; the section then stays empty and the
        // whole piece is treated as levels.
        if (hash >= 0) {
            // The 3 is the length of " # ". In "expOrc > Clientes # Listagens" the separator is
            // found at 17, so the section starts at 20 and runs to the end. A " > " after the mark
            // would stay in the section text, because the section is not split into levels.
            place.section = path.mid(hash + 3).trimmed();
            // Cutting at the start of the separator removes its leading blank too; in the example
            // 17 characters remain, "expOrc > Clientes". This has to follow the reading of the
            // section, which still needs the text behind the mark.
            path.truncate(hash);
        }
        // Empty parts are kept in this split. A piece such as " # Listagens", which has nothing
        // before the mark, therefore yields one empty part instead of an empty list, and the test
        // on the first part catches it.
        QStringList parts = path.split(QLatin1String(" > "));
        // Trimming in place needs the non-const reference. The separators already take one blank
        // on each side, so this matters only for extra blanks in a hand-aligned row. Without it
        // "Obras  > Orçamentos" would give the root "Obras " with a trailing blank, which equals
        // no menu name.
        for (QString& part : parts) part = part.trimmed();
        // A place without a root cannot be attached to any menu or tab, so it is left out and the
        // remaining pieces are still read. Only the first level is tested; an empty level further
        // along would stay in the path.
        if (parts.isEmpty() || parts.first().isEmpty()) continue;
        // Removing the root from the list, and not merely reading it, is what leaves only the
        // lower levels for the path. These two statements cannot change places: the path would
        // then contain the root again.
        place.root = parts.takeFirst();
        // Empty for a place directly in its menu, such as "&Ficheiros", and one or more names
        // otherwise. "Obras > Custos && Receitas" leaves ["Custos && Receitas"], with the doubled
        // ampersand untouched, because it is part of the stored name and no separator.
        place.path = parts;
        // Repeated places are kept as written. The parser compares nothing with earlier pieces, so
        // a text that names the same menu twice produces two places.
        result.append(place);
    }
    // Nothing in the result refers back to the row: root, path and section are strings decoded for
    // this call. Callers may change the list without touching the table, and each new call pays
    // for the parsing again.
    return result;
}

// Indexes the built-in rows, so that lookups by id or key need no walk over the table. The indexes
// hold addresses of rows in kCommands, which is constant data with static storage and outlives the
// registry. Openers are not touched here: until they are registered, isAvailable() accepts only
// Menu rows.
CommandRegistry::CommandRegistry() {
    // The loop variable has to be a reference. Its address goes into the indexes, and a copy would
    // leave them pointing at a variable that ends with each turn of the loop.
    for (const TCommand& command : kCommands) {
        // An id of 0 means that the row has no menu id. Many rows share it, ListaClientes and
        // FichaLotes among them, so it is kept out of the index and such rows are reached by key
        // or opener. If two rows carried the same positive id, the earlier one would keep it.
        if (command.menuId > 0 && !m_byId.contains(command.menuId)) m_byId.insert(command.menuId, &command);
        // Each row goes in by key, with or without an id. Unlike the id index, nothing is tested
        // first: with a repeated key the later row would replace the earlier one, so keys must be
        // unique in the table. Reading the key as Latin-1 is enough because keys are ASCII;
        // accented text belongs in the captions.
        m_byKey.insert(QString::fromLatin1(command.key), &command);
    }
}

// One registry serves the whole program, so openers registered in one place are visible wherever
// commands are opened. It is built on the first call, which lets static objects in other source
// files register openers during start-up whatever the order in which those files are initialised.
// The tables it reads are compile-time constants and are ready by then.
CommandRegistry& CommandRegistry::instance() {
    // The language guarantees that this is constructed once, even if the first calls come from
    // several threads. That covers the construction only; the methods below change and read the
    // maps without taking a lock.
    static CommandRegistry registry;
    // A reference to the shared object is handed out. Callers should keep it as a reference,
    // because openers and commands registered on a copy would not be seen by the rest of the
    // program.
    return registry;
}

// The key is an opener name from the opener column, such as "CreateFichaClientesForm", and not a
// command key such as "FichaClientes". One registration serves each command that names the opener:
// CreateOrcamentosCliForm runs for OrcamentosCli and for DocTiposOrcamentosCli, and the routine
// can tell them apart by the command it is given. The result tells whether a command with this
// opener is known at the moment.
bool CommandRegistry::registerOpener(const QString& key, Opener opener) {
    // Registering a name again replaces the earlier routine, so the last registration wins. The
    // routine is stored before the name is looked up, and it stays stored whatever the result.
    m_openers.insert(key, std::move(opener));
    // False is a hint that no row names this opener, for instance after a spelling mistake. It
    // does not undo the registration: if addCommand() later brings a row with that opener name,
    // the routine is already in place and the command becomes available at once.
    return commandByOpener(key) != nullptr;
}

// Adds a command beyond the built-in table. Only the address is stored, in up to three containers,
// and no method here takes it out again. The object passed in must therefore outlive its use
// through the registry; a temporary or a local variable will not do. An added row is seen by the
// lookups by key and opener and by commandsIn(), while Commands() and allRightIds() go through the
// built-in table only.
bool CommandRegistry::addCommand(const TCommand& command) {
    // Converted in the same way as in the constructor, so that an added key and a built-in key
    // with the same letters are found equal by the test that follows.
    const QString key = QString::fromLatin1(command.key);
    // Both tests run before anything is stored, so a refused command leaves the registry as it
    // was. An added command can neither replace a built-in one nor be added a second time. A menu
    // id of 0 is exempt, because it means no id and may be shared. The opener is not tested:
    // sharing one with an existing row is allowed.
    if (m_byKey.contains(key) || (command.menuId > 0 && m_byId.contains(command.menuId))) return false;
    // After the test above this cannot overwrite an entry. The stored pointer is the caller's
    // object and not a copy, so text pointers inside it, such as the caption and the places, have
    // to stay valid as well.
    m_byKey.insert(key, &command);
    // Same rule as in the constructor: an added row without an id stays out of the id index and
    // can be opened only through the command itself.
    if (command.menuId > 0) m_byId.insert(command.menuId, &command);
    // The list keeps the order in which commands were added. The two indexes are enough for single
    // lookups, but the walks in commandByOpener() and commandsIn() need an ordered list to put
    // behind the built-in rows.
    m_added.append(&command);
    // True says that the command is known, not that it can be opened. That also takes a registered
    // opener, which may come before or after this call, or the kind Menu.
    return true;
}

// For routines that have no use for the argument text. The wrapper has the full signature and
// drops the argument, so the registry stores and calls one kind of opener. A text given to open()
// for such a command is ignored without a message.
bool CommandRegistry::registerOpener(const QString& key, SimpleOpener opener) {
    // Building the Opener explicitly selects the other overload. The routine is moved into the
    // lambda, which then owns it, so nothing refers to the parameter once this call has ended.
    // Replacement and the meaning of the result are those of the overload called here.
    return registerOpener(key, Opener([opener = std::move(opener)](const TCommand& command, const QString&) {
                              opener(command);
                          }));
}

// Takes the opener name used at registration, not a command key. The commands that name it stay in
// the registry and in their menus, but isAvailable() turns false for them until a routine is
// registered again. An object whose routine refers to itself should call this before it is
// destroyed.
void CommandRegistry::unregisterOpener(const QString& key) {
    // An unknown name is ignored, so the call can be repeated. It may also come from inside the
    // running opener, because open() works on its own copy of the routine.
    m_openers.remove(key);
}

// Tells whether a command could be run at this moment, apart from rights. The answer follows the
// registrations, so it can change while the program runs. A true result does not promise that
// open() succeeds: the access check may refuse, and a Menu row counts as available although it
// cannot be opened.
bool CommandRegistry::isAvailable(const TCommand& command) const {
    // The flags are tested first and win over everything else: a command marked hidden or disabled
    // stays unavailable even if its opener is registered or its kind is Menu.
    // AnaliseGraficaOrcDocCli is an example with cfDisabled. Other flags, such as
    // cfThenLoadSeries, have no effect here.
    if (command.flags & (cfHidden | cfDisabled)) return false;
    // Menu rows have no opener by design, so without this line they would fail the test below and
    // count as unavailable. The contents of the menu are not looked at: one whose commands are all
    // unavailable still answers true.
    if (command.kind == TCommandKind::Menu) return true;
    // The null test comes first because some rows name no opener at all, for example
    // AnaliseMovimentos4Obras and AssistenciasTecnicas. These stay unavailable whatever is
    // registered, until the row itself is given an opener name.
    return command.opener && m_openers.contains(QLatin1String(command.opener));
}

// The form for callers that hold only a menu id, for instance from a classic menu item. Rows with
// id 0, such as ListaClientes, cannot be asked about this way, since the id index leaves them out.
bool CommandRegistry::isAvailable(int menuId) const {
    // The lookup covers built-in and added commands, because both are entered in the same id
    // index.
    const TCommand* command = commandById(menuId);
    // An unknown id gives a null pointer and therefore false, the same answer as for a known
    // command that is unavailable. A caller who must tell the two apart has to look the command up
    // first.
    return command && isAvailable(*command);
}

// Runs a command after three gates: it must not be a menu, it must be available, and its right
// must be granted where the registry is the one to check. The argument is passed on to the opener
// unchanged. False means that the opener was not called; which gate refused is not reported.
// Opening a command anywhere else than here would skip the right check.
bool CommandRegistry::open(const TCommand& command, const QString& argument) const {
    // Menu rows need the separate test because isAvailable() accepts them. Without it a row such
    // as popClientes, with no right and no opener, would get as far as the opener lookup below.
    // Availability comes before rights, so the access check is not called for a command that could
    // not run anyway.
    if (command.kind == TCommandKind::Menu || !isAvailable(command)) return false;
    // Rights the opened window checks itself are left to it.
    switch (command.rightKind) {
    // The kinds in this group are checked here, before the window exists. The switch has no
    // default, so an enumerator added to TRightKind must be given a place in it: an unlisted value
    // would pass through and the opener would run without a check.
    case TRightKind::Command:
    // Handled like Command, but the kind is passed on, so the access check can treat the two
    // differently. RePrintDocs, for example, asks with 30001 and ItemId.
    case TRightKind::ItemId:
    // Used by RelatoriosLivres, which asks with 99999 and Print. As with ItemId, the difference
    // from Command lies only in the kind handed to the access check.
    case TRightKind::Print:
        // A missing access check counts as a refusal, so commands of these three kinds cannot be
        // opened before one is set, while the Window and None commands can. The id asked for is
        // the checked right, which need not be the menu id: ActualizarIVA has no menu id and asks
        // for 10700.
        if (!m_accessCheck || !m_accessCheck(command.checkedRight(), command.rightKind)) return false;
        break;
    // Rows such as MudarUtilizador and AcercaDe have no right to check and pass straight on,
    // whoever the user is.
    case TRightKind::None:
    // The registry asks nothing here even though the row gives a right id. That id still counts in
    // allRightIds(), so the right can be granted while the check is made elsewhere. An opener
    // registered for such a row has to lead to a window that does check it; changing the kind to
    // Command moves the check here.
    case TRightKind::Window:
        break;
    }
    // A copy: the opener may register or drop openers while it runs.
    const Opener opener = m_openers.value(QLatin1String(command.opener));
    // The opener receives the command as well as the argument, because it may serve several rows.
    // With CreateOrcamentosCliForm, for example, the routine can see whether it was called for
    // OrcamentosCli or for DocTiposOrcamentosCli.
    opener(command, argument);
    // True means that the opener was called. The opener returns nothing that is looked at here, so
    // a window that refuses the user by its own check still leads to true.
    return true;
}

// Opens by menu id with the same gates as the other overload. It suits only commands that carry an
// id: ListaClientes has none, although it checks 70101, and the id 70101 opens ListagemClientes
// instead.
bool CommandRegistry::open(int menuId, const QString& argument) const {
    // What matters is the id a row carries, not the right it checks. Asking for 10700 finds the
    // Menu row mnuTabelas, which cannot be opened, and not one of the many tables that check
    // 10700.
    const TCommand* command = commandById(menuId);
    // An unknown id ends in false without calling anything, so ids that come from outside, such as
    // stored ones, need no test beforehand.
    return command && open(*command, argument);
}

// Finds the command behind an opener name, while m_openers goes the other way, from the name to
// the routine. Several rows can name the same opener, and the first one is returned: for
// CreateOrcamentosCliForm that is OrcamentosCli with id 30110, not DocTiposOrcamentosCli, which
// stands later and has no id. Moving rows can change the answer. registerOpener() uses only
// whether a row was found.
const TCommand* CommandRegistry::commandByOpener(const QString& opener) const {
    // Rows without an opener are passed over before the comparison, so an empty name does not
    // match them by accident. There is no index by opener: the walk stops at the first match and
    // goes through the whole table only for a name that no built-in row uses.
    for (const TCommand& command : kCommands)
        if (command.opener && opener == QLatin1String(command.opener)) return &command;
    // Added commands come second, so one that shares its opener with a built-in row does not hide
    // that row here. Among themselves they are tried in the order in which they were added.
    for (const TCommand* command : std::as_const(m_added))
        if (command->opener && opener == QLatin1String(command->opener)) return command;
    // Null stands for an opener that no known command names. The routine may still be registered,
    // since registerOpener() keeps it in that case too.
    return nullptr;
}

// Collects the commands that stand under one tab or menu, at any depth below it. For "popClientes"
// the built-in rows give FichaClientes, ListaClientes and mnuTabelasClientes, in that order. The
// commands inside a linked sub-menu are not followed; ask again with the key of that menu. Hidden
// and disabled rows are included, and neither rights nor openers are looked at, so the caller has
// to filter for those.
QList<const TCommand*> CommandRegistry::commandsIn(const QString& root) const {
    // The one test used for built-in and added commands, so both are judged by the same rule. It
    // captures the root by reference, which is fine because the lambda does not outlive this call.
    const auto standsIn = [&](const TCommand& command) {
        // Takes a list of places and not a command, so that the ribbon and the menu places go
        // through the same comparison.
        const auto names = [&](const QList<TCommandPlace>& places) {
            // Compares only the root, as a whole string with accents and ampersands. "Pessoal"
            // finds rows of the ribbon tab, while the classic menu has to be asked for as
            // "&Pessoal"; FichaPessoal stands under the second and not under the first. A name
            // further down a path, such as "Clientes" in "expOrc > Clientes", does not count as a
            // root.
            return std::any_of(places.begin(), places.end(),
                               [&](const TCommandPlace& place) { return place.root == root; });
        };
        // Either side is enough, and a command found on both sides is still reported once. "Obras"
        // is both a ribbon tab and a classic menu, so that root returns the commands of the two
        // together. The menu places are parsed only when the ribbon ones do not match. Using
        // menuPlaces() instead of the raw text also brings in the rows that only the tables layout
        // puts under mnuTabelas.
        return names(command.ribbonPlaces()) || names(command.menuPlaces());
    };
    // The result holds pointers to the rows, not copies. Those to built-in rows stay valid for the
    // whole run, those to added commands as long as the object given to addCommand() lives.
    QList<const TCommand*> result;
    // The result follows the order of kCommands, even where a layout prescribes another. For
    // "mnuTabelas" the command Classificacoes comes out ahead of TabelaMoedas, although the layout
    // has it near the end; use MenuLayout() when the order of that menu matters. TabelaIvas
    // appears once here, though the layout lists it twice.
    for (const TCommand& command : kCommands)
        if (standsIn(command)) result.append(&command);
    // Added commands follow all built-in ones, wherever their places put them. A caller that wants
    // an added command between two built-in ones has to arrange that itself.
    for (const TCommand* command : std::as_const(m_added))
        if (standsIn(*command)) result.append(command);
    // An unknown root gives an empty list and no error, so a misspelled name looks the same as a
    // menu without commands.
    return result;
}

// Derives the list of rights that can be granted from the rows, so no second list has to be kept
// in step with the table. It works in three steps: gather the ids that are checked, give each to
// the row that carries it as menu id, then give what is left to the first row that checks it. Each
// id comes out once. A menu id that no row checks is left out, such as 30520: FichaCompostos
// carries it but checks 10700.
QList<TRightEntry> CommandRegistry::allRightIds() const {
    // Holds the ids that still need an entry. The loops below take an id out as soon as it is
    // given to a row, so the set also guards against a second entry for the same id.
    QSet<int> checked;
    // Repeated ids fold into one, which matters for 10700, checked by most of the tables. Ids of 0
    // stay out: they stand for rows without a right and for the point-of-sale windows, which are
    // open to full access only. If 0 were let in, the loop below would give it an entry through
    // ListaClientes, the first row without a menu id.
    for (const TCommand& command : kCommands)
        if (command.checkedRight() > 0) checked.insert(command.checkedRight());
    // In the order of the rows that carry the ids, so that the tree follows the menus.
    QList<TRightEntry> result;
    // The set has no order of its own, so the table is walked again and the row order decides. The
    // result begins with 10200 from FichaClientes and 10100 from FichaFornecedores, skips 10110
    // because no row checks it, and goes on with 10300.
    for (const TCommand& command : kCommands) {
        // The removal is test and bookkeeping in one: it succeeds only if the id is checked
        // somewhere and has no entry yet. The row that carries an id need not check it itself.
        // 10700 is carried by mnuTabelas, which has no right of its own, yet that row gives the
        // entry its name, "Tabelas". Rows with menu id 0 never match, because 0 was kept out of
        // the set.
        if (!checked.remove(command.menuId)) continue;
        // The accelerator mark is no part of the name.
        QString caption = command.classicText();
        // In a Qt menu text a single ampersand marks the shortcut letter, and a doubled one stands
        // for a real ampersand. Only the first one in the text is examined.
        const qsizetype mark = caption.indexOf(QLatin1Char('&'));
        // In a text like "&Ficheiros" the mark is at 0 and followed by a letter, so it is removed
        // and "Ficheiros" remains. In "Custos && Receitas" it is at 7 and the next character is
        // another ampersand, so the text is left as it is. The test for -1 has to come first,
        // since there is nothing to remove without a mark.
        if (mark >= 0 && caption.mid(mark, 2) != QLatin1String("&&")) caption.remove(mark, 1);
        // The entry refers to the row that carries the id. For 70101 that is ListagemClientes and
        // not ListaClientes, which stands earlier in the table and checks the same id but does not
        // carry it.
        result.append({command.menuId, caption, &command});
    }
    // An id checked but carried by no row still gets an entry, under the caption of
    // the first command that checks it.
    for (const TCommand& command : kCommands) {
        // From here on the row is looked at by the right it checks and no longer by its menu id.
        // Going through the table in order makes the earliest command that checks an id the one
        // that names it.
        const int id = command.checkedRight();
        // The set now holds only ids that no menu id matched. Taking an id out again limits it to
        // one entry, however many rows check it. Rows that check nothing fail the test as well,
        // because only positive ids were collected.
        if (!checked.remove(id)) continue;
        // These entries come after all those of the first loop, so they stand together at the end
        // and not next to the menu of their command.
        result.append({id, command.classicText(), &command});
    }
    // The set is empty by now: the ids in it came from the rows of this table, and the last loop
    // has visited all of them. So no checked built-in right is missing from the list, even when no
    // row carries its id.
    return result;
}

// Gives the position of a command's button in kHomeButtons, or -1 when it has none. FichaClientes
// gives 0, DocumentosCli 4 and Producoes 24. The number is only as stable as the order of that
// table. The drop-down in the fourth column is not searched, so popClientes gives -1 although a
// button opens it.
int CommandRegistry::homeButtonIndex(const TCommand& command) const {
    // Keys are compared by content and not by address, because the table and the command hold
    // separate literals; this also lets an equal copy of a command be found. Each key stands on
    // one button, so stopping at the first match loses nothing.
    for (std::size_t i = 0; i < std::size(kHomeButtons); ++i)
        if (qstrcmp(kHomeButtons[i].command, command.key) == 0) return int(i);
    // Position 0 is a real button, so callers must compare with -1 or test for a negative number
    // instead of treating the result as true or false.
    return -1;
}

// Gives the position of a command in kNavItems, the same number under which favourites are stored.
// EnvioEmailsSMS gives 0, Internet 7 and EditorTexto 8. For that reason existing rows must keep
// their places. Most commands are not navigation items and give -1.
int CommandRegistry::navItemIndex(const TCommand& command) const {
    // The search uses the command key, so renaming the caption of an item does no harm to stored
    // positions, while changing a command key in kCommands has to be repeated in kNavItems or the
    // item is no longer found.
    for (std::size_t i = 0; i < std::size(kNavItems); ++i)
        if (qstrcmp(kNavItems[i].command, command.key) == 0) return int(i);
    // The value lies outside the valid positions, which start at 0. It has to be tested before the
    // result is used as an index or stored as a favourite.
    return -1;
}

} // namespace kv
