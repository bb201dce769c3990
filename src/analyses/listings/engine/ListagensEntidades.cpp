#include "analyses/listings/engine/ListagensEntidades.h"

#include "analyses/AnalysesSql.h"
#include "core/session/engine/MainModule.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

using namespace kv;
using namespace kv::db;

namespace {

using Colunas = QVector<TAnaliseColuna>;

// Wide enough for the caption; names and texts wider.
int Largura(const QString& campo, const QString& legenda) {
    if (campo == QLatin1String("NOME") || campo.startsWith(QLatin1String("NOME_")) ||
        campo == QLatin1String("MORADA") || campo == QLatin1String("OBS") ||
        campo == QLatin1String("DESCRICAO"))
        return 200;
    return std::max<int>(70, int(legenda.size()) * 8 + 16);
}

// A band's columns, each "CAMPO" (its caption the field's name), "CAMPO=LEGENDA", and
// with a leading '~' available but not shown.
void Banda(Colunas& out, const QString& banda, std::initializer_list<const char*> specs) {
    for (const char* spec : specs) {
        QString s = QString::fromUtf8(spec);
        const bool oculta = s.startsWith(QLatin1Char('~'));
        if (oculta) s.remove(0, 1);
        const qsizetype igual = s.indexOf(QLatin1Char('='));
        TAnaliseColuna c;
        c.campo = igual < 0 ? s : s.left(igual);
        c.legenda = igual < 0 ? s : s.mid(igual + 1);
        c.banda = banda;
        c.visivel = !oculta;
        c.largura = Largura(c.campo, c.legenda);
        out << c;
    }
}

// The field's name in words, as the articles list captions its columns:
// PRECO_COMPRA "PREÇO COMPRA", CODIGO_BARRAS1 "CÓDIGO BARRAS 1".
QString EmPalavras(const QString& campo) {
    static const QHash<QString, QString> acentos{{"CODIGO", "CÓDIGO"},
                                                 {"PRECO", "PREÇO"},
                                                 {"DESCRICAO", "DESCRIÇÃO"},
                                                 {"COMPOSICAO", "COMPOSIÇÃO"},
                                                 {"LIQUIDO", "LÍQUIDO"},
                                                 {"ULTIMO", "ÚLTIMO"},
                                                 {"MAXIMO", "MÁXIMO"},
                                                 {"MINIMO", "MÍNIMO"},
                                                 {"GENERO", "GÉNERO"},
                                                 {"FAMILIA", "FAMÍLIA"},
                                                 {"SUBFAMILIA", "SUBFAMÍLIA"},
                                                 {"MULTIPLOS", "MÚLTIPLOS"},
                                                 {"FORMULA", "FÓRMULA"},
                                                 {"BALANCA", "BALANÇA"},
                                                 {"BOTOES", "BOTÕES"},
                                                 {"RAPIDOS", "RÁPIDOS"},
                                                 {"NUMSERIES", "Nº SÉRIE"},
                                                 {"MARGEM", "MARGEM"},
                                                 {"CARACTERISTICAS", "CARACTERÍSTICAS"}};
    QStringList palavras;
    static const QRegularExpression digitos(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    for (const QString& p : campo.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = digitos.match(p);
        const QString raiz = m.hasMatch() && !p.startsWith(QLatin1String("USER")) ? m.captured(1) : p;
        palavras << acentos.value(raiz, raiz);
        if (raiz != p) palavras << m.captured(2);
    }
    return palavras.join(QLatin1Char(' '));
}

// Every column of the articles list in words, but those the list names otherwise.
void BandaArtigos(Colunas& out, const QString& banda, std::initializer_list<const char*> specs) {
    const qsizetype antes = out.size();
    Banda(out, banda, specs);
    for (qsizetype i = antes; i < out.size(); ++i)
        if (out[i].legenda == out[i].campo) {
            out[i].legenda = EmPalavras(out[i].campo);
            out[i].largura = Largura(out[i].campo, out[i].legenda);
        }
}

TAnaliseMembro Membro(const QString& chave, int categoria, const char* titulo, const char* query) {
    TAnaliseMembro m;
    m.chave = chave;
    m.categoria = categoria;
    m.titulo = QString::fromUtf8(titulo);
    m.query = QString::fromLatin1(query);
    m.sql = &AnalysesStatements();
    m.colunaChave = QStringLiteral("ID");
    return m;
}

void Telefones(Colunas& c, const QString& banda) {
    for (int i = 1; i <= 5; ++i) {
        TAnaliseColuna tipo{QStringLiteral("TELEFONE%1_TIPO").arg(i),
                            QStringLiteral("TELEFONE%1_TIPO").arg(i), banda};
        tipo.visivel = false;
        c << tipo
          << TAnaliseColuna{QStringLiteral("TIPO_TELEFONE%1_NOME").arg(i),
                            QStringLiteral("TELEFONE %1 (NOME)").arg(i), banda}
          << TAnaliseColuna{QStringLiteral("TELEFONE%1").arg(i), QStringLiteral("TELEFONE %1").arg(i), banda};
    }
}

void CamposUtilizador(Colunas& c, const QString& banda, bool artigos = false) {
    for (int i = 1; i <= 6; ++i)
        c << TAnaliseColuna{QStringLiteral("USER%1C").arg(i), QStringLiteral("USER%1C").arg(i), banda};
    for (int i = 1; i <= 3; ++i)
        c << TAnaliseColuna{QStringLiteral("USER%1D").arg(i), QStringLiteral("USER%1D").arg(i), banda};
    for (int i = 1; i <= 3; ++i)
        c << TAnaliseColuna{QStringLiteral("USER%1N").arg(i), QStringLiteral("USER%1N").arg(i), banda};
    if (!artigos) return;
    for (int i = 1; i <= 3; ++i)
        c << TAnaliseColuna{QStringLiteral("USER%1T").arg(i), QStringLiteral("USER%1T").arg(i), banda}
          << TAnaliseColuna{QStringLiteral("NOME_USER%1T").arg(i), QStringLiteral("NOME_USER%1T").arg(i),
                            banda};
    c << TAnaliseColuna{QStringLiteral("USER_CLASSE"), QStringLiteral("USER CLASSE"), banda};
}

TAnaliseMembro Clientes(const QString& chave) {
    TAnaliseMembro m = Membro(chave, 70101, "LISTAGEM DE CLIENTES", "LISTAGEM_CLIENTES");
    m.tabela = QStringLiteral("CLIENTES");
    m.colunaChave = QStringLiteral("PK");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoEntidade;
    // The record opens by the row's integer id, whatever key the list shows.
    m.colunaEntidade = QStringLiteral("ID");
    Colunas& c = m.colunas;
    Banda(c, QString::fromUtf8("Identificação"),
          {"ID", "~FILIAL", "~PK", "NOME", "MORADA", "CODPOSTAL=CÓD. POSTAL", "LOCALIDADE", "DISTRITO",
           "PAIS=PAÍS", "NIF", "INACTIVO=INACTIVO?"});
    Telefones(c, QStringLiteral("Contactos"));
    Banda(c, QStringLiteral("Contactos"), {"CONTACTO", "EMAIL", "WEB"});
    Banda(c, QStringLiteral("Comercial"),
          {"DESCONTO=DESCONTO %",
           "RETENCAO=RETENÇÃO %",
           "~TIPO_MERCADO",
           "ACTIVIDADE_ID=ACTIVIDADE",
           "NOME_ACTIVIDADE=NOME da ACTIVIDADE",
           "COND_PAG_ID=COND. PAGAMENTO",
           "NOME_CONDICAO_PAGAMENTO=NOME da CONDIÇÃO de PAGAMENTO",
           "FORMA_PAG_ID=FORMA PAGAMENTO",
           "NOME_FORMA_PAGAMENTO=NOME da FORMA de PAGAMENTO",
           "REGIAO_ID=REGIÃO",
           "NOME_REGIAO=NOME da REGIÃO",
           "IDIOMA_ID=IDIOMA",
           "NOME_IDIOMA=NOME do IDIOMA",
           "PRECO_VENDA=PREÇO VENDA",
           "VENDEDOR_ID=VENDEDOR",
           "NOME_VENDEDOR=NOME do VENDEDOR",
           "MOEDA_ID=MOEDA",
           "EXPEDICAO_ID=EXPEDIÇÃO",
           "ISENTO_IVA=ISENTO IVA?",
           "ISENTO_TAXAS=ISENTO TAXAS?"});
    Banda(c, QStringLiteral("Conta Corrente"),
          {"CC_PLAFOND=PLAFOND", "CC_BLOQUEADA=BLOQUEADA ?", "CC_TIPO_BLOQUEIO=TIPO de BLOQUEIO",
           "CC_BLOQUEIO_DIAS=BLOQUEIO (DIAS)"});
    c[c.size() - 4].rodape = TRodape::Soma; // the customers' credit limits together
    Banda(c, QStringLiteral("Diversos"),
          {"LIGADOA_ID=LIGADO AO CLIENTE", "TIPO", "NOME_TIPO=NOME do TIPO", "BI", "BI_DATA=BI. DATA",
           "BI_ARQUIVO=BI. ARQUIVO", "ANIVERSARIO=ANIVERSÁRIO", "~RECEBE_DOC_EMAIL", "OBS=OBSERVAÇÕES"});
    Banda(c, QString::fromUtf8("Informação Bancária"),
          {"BK_BANCO_ID=BANCO ID", "NOME_BANCO=NOME do BANCO", "BK_NIB=NIB", "BK_IBAN=IBAN",
           "BK_CONTA=Nº da CONTA", "BK_CONTACTO=CONTACTO", "BK_TELEFONE=TELEFONE", "BK_DIVERSOS=DIVERSOS",
           "BK_BALCAO=BALCÃO"});
    CamposUtilizador(c, QStringLiteral("Campos do Utilizador"));
    Banda(c, QStringLiteral("Sistema"), {"LASTCHANGE", "DATA_REGISTO=DATA de REGISTO"});
    return m;
}

TAnaliseMembro Fornecedores(const QString& chave) {
    TAnaliseMembro m = Membro(chave, 70151, "LISTAGEM DE FORNECEDORES", "LISTAGEM_FORNECEDORES");
    m.tabela = QStringLiteral("FORNECEDORES");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoEntidade;
    m.destino = 1;
    m.colunaEntidade = QStringLiteral("ID");
    Colunas& c = m.colunas;
    // The text key is what the list shows as the supplier's number; the id stays out of sight.
    Banda(c, QString::fromUtf8("Identificação"),
          {"~ID", "PK=ID", "~FILIAL", "NUM_CLIENTE=Nº de CLIENTE", "NOME", "MORADA", "CODPOSTAL=CÓD. POSTAL",
           "LOCALIDADE", "DISTRITO", "PAIS=PAÍS", "NIF", "INACTIVO=INACTIVO?"});
    Telefones(c, QStringLiteral("Contactos"));
    Banda(c, QStringLiteral("Contactos"), {"CONTACTO", "EMAIL", "WEB"});
    Banda(c, QStringLiteral("Comercial"),
          {"DESCONTO=DESCONTO %", "RETENCAO=RETENÇÃO %", "~TIPO_MERCADO", "ACTIVIDADE_ID=ACTIVIDADE",
           "NOME_ACTIVIDADE=NOME da ACTIVIDADE", "COND_PAG_ID=COND. PAGAMENTO",
           "NOME_CONDICAO_PAGAMENTO=NOME da CONDIÇÃO de PAGAMENTO", "FORMA_PAG_ID=FORMA PAGAMENTO",
           "NOME_FORMA_PAGAMENTO=NOME da FORMA de PAGAMENTO", "REGIAO_ID=REGIÃO",
           "NOME_REGIAO=NOME da REGIÃO", "IDIOMA_ID=IDIOMA", "NOME_IDIOMA=NOME do IDIOMA",
           "PRECO_VENDA=PREÇO VENDA", "MOEDA_ID=MOEDA", "EXPEDICAO_ID=EXPEDIÇÃO (ID)"});
    Banda(c, QStringLiteral("Diversos"),
          {"CC_PLAFOND=PLAFOND", "LIGADOA_ID=LIGADO AO FORNECEDOR (ID)",
           "LIGADOA_CLI_ID=LIGADO AO CLIENTE (ID)", "TIPO", "NOME_TIPO=NOME do TIPO", "~RECEBE_DOC_EMAIL",
           "OBS=OBSERVAÇÕES", "ALVARA_OBS=ALVARA", "SEGURO_OBS=SEGURO"});
    Banda(c, QString::fromUtf8("Informação Bancária"),
          {"BK_BANCO_ID=BANCO ID", "NOME_BANCO=NOME do BANCO", "BK_NIB=NIB", "BK_IBAN=IBAN",
           "BK_CONTA=Nº da CONTA", "BK_CONTACTO=CONTACTO", "BK_TELEFONE=TELEFONE", "BK_DIVERSOS=DIVERSOS",
           "BK_BALCAO=BALCÃO"});
    CamposUtilizador(c, QStringLiteral("Campos do Utilizador"));
    Banda(c, QStringLiteral("Sistema"), {"LASTCHANGE", "DATA_REGISTO=DATA de REGISTO"});
    return m;
}

TAnaliseMembro Artigos(const QString& chave) {
    TAnaliseMembro m = Membro(chave, 70401, "LISTAGEM DE ARTIGOS", "LISTAGEM_ARTIGOS");
    m.tabela = QStringLiteral("ARTIGOS");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoArtigo;
    Colunas& c = m.colunas;
    BandaArtigos(c, QString::fromUtf8("IDENTIFICAÇÃO"),
                 {"CODIGO", "NOME", "STOCK", "CODIGO_ALTERNATIVO", "CODIGO_BARRAS1", "CODIGO_BARRAS2",
                  "CLASSE_SAFT=CLASSE", "~TIPO_ARTIGO", "ARTIGO_ASSOCIADO", "ARTIGO_SUBSTITUTO", "INACTIVO",
                  "~CODIGO_ADUANEIRO"});
    BandaArtigos(c, QString::fromUtf8("PREÇOS DE COMPRA"),
                 {"PRECO_COMPRA", "DESCONTO1", "DESCONTO2", "DESCONTO3", "PRECO_COMPRA_LIQUIDO",
                  "DATA_PRECO_COMPRA", "PRECO_CUSTO", "DATA_PRECO_CUSTO", "PC_ULTIMO", "DATA_PC_ULTIMO",
                  "PC_MAIS_ALTO", "DATA_PC_MAIS_ALTO", "PC_MAIS_BAIXO", "DATA_PC_MAIS_BAIXO"});
    BandaArtigos(c, QString::fromUtf8("PREÇOS DE VENDA"),
                 {"PRECO_VENDA1", "PRECO_VENDA2", "PRECO_VENDA3", "PRECO_VENDA4", "PRECO_VENDA5",
                  "MARGEM_LUCRO1", "MARGEM_LUCRO2", "MARGEM_LUCRO3", "MARGEM_LUCRO4", "MARGEM_LUCRO5",
                  "DESCONTO1_VENDA", "DESCONTO2_VENDA", "DESCONTO3_VENDA", "DESCONTO_MAXIMO"});
    BandaArtigos(c, QStringLiteral("IMPOSTOS/TAXAS"),
                 {"~ECO_VALOR", "~ECO_VALOR_ID", "~ECO_REEE", "~ECO_REEE_ID", "~DIREITOS_AUTOR",
                  "~DIREITOS_AUTOR_ID", "IVA_COMPRA_ID", "NOME_IVA_COMPRA", "IVA_VENDA_ID",
                  "NOME_IVA_VENDA"});
    BandaArtigos(c, QStringLiteral("DIVERSOS"),
                 {"DESCRICAO", "CATEGORIA_ID", "NOME_CATEGORIA", "MARCA_PK", "NOME_MARCA",
                  "FAMILIA_ID=1ª FAMÍLIA", "NOME_FAMILIA", "SUB_FAMILIA_ID=2ª FAMÍLIA", "NOME_SUBFAMILIA",
                  "GENERO_PK", "NOME_GENERO", "WEB_FABRICANTE", "WEB_INTERNO"});
    BandaArtigos(c, QString::fromUtf8("CARACTERÍSTICAS"),
                 {"PESO", "VOLUME", "LARGURA", "COMPRIMENTO", "ALTURA", "TEM_GRELHAS", "TEM_NUMSERIES",
                  "~CUSTO_NUMSERIES", "~AUTO_NUMSERIES", "GARANTIA_VENDA", "GARANTIA_COMPRA", "TEM_LOTES",
                  "MOSTRAR_ONLINE", "GRELHAS_MEDIDA_HOR", "GRELHAS_MEDIDA_VER", "COMPOSICAO_ID",
                  "NOME_COMPOSICAO"});
    BandaArtigos(c, QString::fromUtf8("LOGÍSTICA"),
                 {"TIPO_QTD",
                  "UNIDADE_ID",
                  "UNIDADE_COMPRA_ID",
                  "UNIDADE_VENDA_ID",
                  "MOVIMENTA_STOCK",
                  "UNIDADE1",
                  "UNIDADE1_FACTOR",
                  "UNIDADE2",
                  "UNIDADE2_FACTOR",
                  "UNIDADE3",
                  "UNIDADE3_FACTOR",
                  "FORMULA_ID",
                  "~QTD_A",
                  "~QTD_B",
                  "~QTD_C",
                  "FORNECEDOR_ID",
                  "NOME_FORNECEDOR",
                  "STOCK_MINIMO",
                  "STOCK_MAXIMO",
                  "FACTURAR_QTD_MINIMA",
                  "FACTURAR_MULTIPLOS",
                  "PRAZO_COMPRA",
                  "PRAZO_VENDA",
                  "TIPO_COMPOSTO"});
    CamposUtilizador(c, QStringLiteral("CAMPOS DO UTILIZADOR"), true);
    BandaArtigos(c, QStringLiteral("PONTO DE VENDA"),
                 {"POS_UTILIZAR", "POS_NOME", "POS_PEDE_QTD", "POS_PEDE_PRECO", "POS_USA_BALANCA",
                  "POS_IMAGEM", "POS_MOVIMENTA_PONTOS", "POS_TIPO_VALOR_PONTOS", "POS_VALOR_PONTOS",
                  "POS_BOTOES_RAPIDOS", "POS_ARTIGO_SUGERIDO", "POS_GERA_CHEQUE"});
    BandaArtigos(
        c, QStringLiteral("SISTEMA"),
        {"OBS", "~FOTO", "DATA_REGISTO", "OPERADOR", "NOME_1ST_CHAR=1ª LETRA do NOME", "ID", "LASTCHANGE"});
    // Prices, discounts and margins are averaged: a sum of unit prices or of rates is no
    // figure (the first two sale prices too).
    static const QStringList medias{"MARGEM_LUCRO1", "MARGEM_LUCRO2",        "MARGEM_LUCRO3", "MARGEM_LUCRO4",
                                    "MARGEM_LUCRO5", "PRECO_COMPRA",         "DESCONTO1",     "DESCONTO2",
                                    "DESCONTO3",     "PRECO_COMPRA_LIQUIDO", "PRECO_CUSTO",   "PRECO_VENDA1",
                                    "PRECO_VENDA2",  "PRECO_VENDA3",         "PRECO_VENDA4",  "PRECO_VENDA5"};
    for (TAnaliseColuna& col : c)
        if (medias.contains(col.campo)) {
            col.rodape = TRodape::Media;
            col.formato = QStringLiteral("#,##0.00");
        }
    return m;
}

TAnaliseMembro Vendedores() {
    TAnaliseMembro m = Membro(listagens::kVendedores, 70101, "LISTAGEM DE VENDEDORES", "LISTAGEM_VENDEDORES");
    m.tabela = QStringLiteral("VENDEDORES");
    m.accoes = AccaoEntidade;
    m.colunaEntidade = QStringLiteral("ID");
    Colunas& c = m.colunas;
    Banda(c, QString::fromUtf8("Identificação"),
          {"ID", "NOME", "MORADA", "CODPOSTAL=COD.POSTAL", "LOCALIDADE", "DISTRITO", "PAIS", "NIF", "NSS",
           "BI", "NACIONALIDADE_ID", "NOME_NACIONALIDADE"});
    Banda(c, QStringLiteral("Diversos"),
          {"TELEFONE1",
           "TELEFONE2",
           "PROFISSAO_ID",
           "NOME_PROFISSAO",
           "PATRONO_ID",
           "NOME_ENTIDADE_PATRONAL",
           "CATEGORIA_ID",
           "DEPARTAMENTO_ID",
           "NOME_DEPARTAMENTO",
           "VALOR_HORA",
           "DATA_ADMISSAO",
           "TIPO_CONTRATO_ID",
           "NOME_TIPO_CONTRATO",
           "DATA_CESSACAO",
           "MOTIVO_CESSACAO_ID",
           "NOME_MOTIVO_CESSACAO",
           "INACTIVO",
           "OBS",
           "SALARIO=SALÁRIO",
           "TIPO_SALARIO=TIPO SALÁRIO",
           "NOME_UNIDADE_TRABALHO=NOME TIPO SALÁRIO",
           "ID_CONTABILIDADE",
           "SEXO_ID",
           "NOME_SEXO",
           "ESTADO_CIVIL_ID",
           "NOME_ESTADO_CIVIL",
           "HABILITACOES_ID",
           "NOME_HABILITACOES",
           "QUALIFICACAO_ID",
           "NOME_QUALIFICACAO"});
    Banda(c, QString::fromUtf8("Info. Bancária"),
          {"BK_BANCO_ID=BANCO", "BK_NIB", "BK_IBAN", "BK_CONTA=Nº CONTA", "BK_CONTACTO", "BK_TELEFONE",
           "BK_DIVERSOS", "BK_BALCAO=BALCAO"});
    return m;
}

TAnaliseMembro Seguros() {
    TAnaliseMembro m = Membro(listagens::kSeguros, 71151, "LISTAGEM DE SEGUROS", "LISTAGEM_SEGUROS");
    m.tabela = QStringLiteral("SEGUROS");
    m.hospedada = false;
    Colunas& c = m.colunas;
    Banda(c, QString::fromUtf8("APÓLICE"),
          {"ID", "APOLICE", "SEGURADORA_ID=SEGURADORA", "NOME_SEGURADORA=NOME DA SEGURADORA", "RAMO_ID=RAMO",
           "NOME_RAMO=NOME DO RAMO", "INACTIVO=INACTIVO?"});
    Banda(c, QStringLiteral("OBJECTO SEGURO"),
          {"OBJECTO_TIPO=TIPO DE OBJECTO", "OBJECTO=NOME DO OBJECTO", "EQUIPAMENTO_ID=EQUIPAMENTO",
           "NOME_EQUIPAMENTO=NOME DO EQUIPAMENTO", "PESSOAL_ID=PESSOA", "NOME_PESSOAL=NOME DA PESSOA",
           "OBRA_ID", "NOME_OBRA=NOME DA OBRA"});
    Banda(c, QString::fromUtf8("PRÉMIO"), {"PREMIO", "CAPITAL"});
    Banda(c, QStringLiteral("AGENDAMENTO"),
          {"DATA_INICIO=DATA INÍCIO", "DATA_VENCIMENTO=DATA DE VENCIMENTO", "ALARME=ALARME?",
           "ALARME_DATA=DATA DO ALARME", "PERIODICIDADE", "~VENCIDO=VENCIDO?", "~ALERTA=ALERTA?"});
    CamposUtilizador(c, QStringLiteral("CAMPOS DO UTILIZADOR"));
    Banda(c, QStringLiteral("SISTEMA"), {"DATA_REGISTO=DATA DE REGISTO", "LASTCHANGE", "OBS"});
    return m;
}

TAnaliseMembro Cartoes() {
    TAnaliseMembro m =
        Membro(listagens::kCartoes, 70103, "LISTAGEM DE CARTÕES DE CLIENTES", "LISTAGEM_CLI_CARTOES");
    Colunas& c = m.colunas;
    Banda(c, QString::fromUtf8("Identificação do Cartão"),
          {"NOME_CARTAO=NOME NO CARTÃO", "OBS", "NUMERO_CARTAO=NUMERO DO CARTÃO",
           "DATA_REGISTO=DATA DE REGISTO", "DATA_VALIDADE=DATA DE VALIDADE", "SEM_VALIDADE=SEM VALIDADE?",
           "PONTOS_INICIAIS", "PONTOS_REGISTADOS", "PONTOS_DEDUZIDOS",
           "PONTOS_DISPONIVEIS=PONTOS DISPONÍVEIS"});
    Banda(c, QString::fromUtf8("Identificação da Ficha"),
          {"PK=Nº de CLIENTE", "NOME_CLIENTE=NOME DA ENTIDADE", "INACTIVO=INACTIVO?", "TIPO",
           "NOME_TIPO_ENTIDADE=NOME DO TIPO", "REGIAO_ID=REGIÃO ID", "NOME_REGIAO=NOME DA REGIÃO",
           "ACTIVIDADE_ID", "NOME_ACTIVIDADE=NOME DA ACTIVIDADE", "CODPOSTAL=CÓDIGO POSTAL", "LOCALIDADE",
           "DISTRITO", "PAIS=PAÍS", "NIF"});
    Banda(c, QStringLiteral("Sistema"), {"ID"});
    return m;
}

} // namespace

QVector<TAnaliseMembro> ListagensEntidades() {
    // The in-line lists are the same rows under keys of their own: a window, a filter
    // and rows apart from the tab's.
    QVector<TAnaliseMembro> membros{Clientes(listagens::kClientes),
                                    Clientes(listagens::kClientesEmbutida),
                                    Fornecedores(listagens::kFornecedores),
                                    Fornecedores(listagens::kFornecedoresEmbutida),
                                    Artigos(listagens::kArtigos),
                                    Artigos(listagens::kArtigosEmbutida),
                                    Vendedores(),
                                    Seguros(),
                                    Cartoes()};
    for (TAnaliseMembro& m : membros)
        for (TAnaliseColuna& c : m.colunas)
            if (c.largura == 0) c.largura = Largura(c.campo, c.legenda);
    return membros;
}

QString QueryListagemArtigos(const QVariant& stkListaStock) {
    const bool stock = !stkListaStock.isNull() && stkListaStock.isValid() && stkListaStock.toInt() == 1;
    return stock ? QStringLiteral("LISTAGEM_ARTIGOS_STOCK") : QStringLiteral("LISTAGEM_ARTIGOS");
}

QHash<QString, QString> LegendasCamposUtilizador(const QHash<QString, QVariant>& definicoes) {
    QHash<QString, QString> out;
    const auto legenda = [&](const QString& coluna) {
        const QString texto = definicoes.value(QStringLiteral("A_") + coluna).toString().trimmed();
        if (!texto.isEmpty()) out.insert(coluna, texto);
        return texto;
    };
    for (int i = 1; i <= 3; ++i) {
        const QString t = legenda(QStringLiteral("USER%1T").arg(i));
        if (!t.isEmpty()) out.insert(QStringLiteral("NOME_USER%1T").arg(i), QStringLiteral("NOME de ") + t);
        legenda(QStringLiteral("USER%1N").arg(i));
        legenda(QStringLiteral("USER%1D").arg(i));
    }
    for (int i = 1; i <= 6; ++i) legenda(QStringLiteral("USER%1C").arg(i));
    return out;
}

QHash<QString, QString> LegendasCamposUtilizador(TMyDM& dm) {
    QHash<QString, QVariant> definicoes;
    Transaction tr(dm.WorkDatabase(), TransactionOptions::reading());
    Query q(tr, AnalysesSql("Listagens.LegendasUtilizador"));
    q.setParam(QStringLiteral("FILIAL"), dm.Filial());
    q.execute();
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i) definicoes.insert(q.column(i).name.toUpper(), q.value(i));
    return LegendasCamposUtilizador(definicoes);
}

QString EstiloSeguro(const QVariant& vencido, const QVariant& alerta) {
    if (!alerta.isNull() && alerta.toInt() == 1) return QStringLiteral("cxStyleVermelho");
    if (!vencido.isNull() && vencido.toInt() == 1) return QStringLiteral("cxStyleRealce");
    return {};
}
