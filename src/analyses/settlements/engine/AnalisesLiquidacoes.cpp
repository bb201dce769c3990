/*
 * Builds, as plain data, the members that describe the settlement and current-account analyses,
 * for customers and for suppliers. Small helpers make one column, chart group or series; list
 * builders string columns together; member builders add the opener key, category, title, query
 * name and side. The settlement lists come from a constant table walked in a loop, while the
 * current-account members are spelled out call by call. No query runs here: a member carries the
 * name of its query and a pointer to the shared statements. The opener key ties it together, since
 * the view of a member is later found from that key alone.
 */
#include "analyses/settlements/engine/AnalisesLiquidacoes.h"

#include "analyses/AnalysesSql.h"
#include "core/analysis/engine/CamposPivot.h"

using namespace kv::pivot;

namespace membros_liquidacoes {

using R = TRodape;
// Thousands are grouped and two decimals always shown, so 1234.5 reads 1,234.50 with English
// separators. As namespace-scope QStrings these may be built at start-up, so the builders below
// should not be called from another file's static initialiser.
const QString kDinheiro = QStringLiteral("#,##0.00");
const QString kCambio = QStringLiteral("#,##0.0000");
// Shared by the month columns of the lists (MES, DOC_MES, MES_VENCIMENTO), so they all go through
// one lookup. The chart does not use it; its month names come from grupo().
const char* const kMeses = "EditRepository_Meses";
const char* const kEstado = "EditRepository_EstadoDocumento";
const char* const kTipoValor = "EditRepository_TipoValor";
// TIPOVALOR takes this lookup in the current-account lists but kTipoValor in the settlement lists.
// The field name is the same, so check which list a column belongs to before copying it.
const char* const kTipoCC = "EditRepository_TipoCC";
const char* const kVisto = "EditRepository_FilterCheckBoxItem";

// The defaults give a visible column with no lookup and no format of its own. Since visivel,
// lookup and formato are positional, a column that needs only a format still has to pass true and
// "" before it.
TAnaliseColuna col(const char* campo, const char* legenda, const QString& banda, R rodape, int largura,
                   bool visivel = true, const char* lookup = "", const QString& formato = {}) {
    return ColunaAnalise(campo, legenda, banda, rodape, largura, visivel, lookup, formato);
}
// Fixes the footer to a sum, the width to 95 and the format to money. An amount that must not be
// totalled therefore goes through col() with kDinheiro, as RETENCAO and DOC_VALOR do.
TAnaliseColuna valor(const char* campo, const char* legenda, const QString& banda, bool visivel = true) {
    return col(campo, legenda, banda, R::Soma, 95, visivel, "", kDinheiro);
}

// One row per settlement. The visible amounts have hidden _BASE twins, kept next to the hidden
// currency and exchange rate, so both sets can be compared once shown.
QVector<TAnaliseColuna> PorLiquidacao() {
    const QString id = QString::fromUtf8("IDENTIFICAÇÃO"), val = QStringLiteral("VALORES"),
                  cb = QString::fromUtf8("CONTA BANCÁRIA"), ent = QStringLiteral("ENTIDADE"),
                  sis = QStringLiteral("SISTEMA");
    // Columns of one band are kept next to each other, and their order here is the order of the
    // list. The discount percentage and the exchange rate are averaged because a sum of rates
    // means nothing: rows with 10 and 20 per cent give 15.00 in the footer, not 30.00. The
    // discount amount beside it is summed.
    return {
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", id, R::Nenhum, 200),
        col("TIPO_DOC", "TIPO DOC.", id, R::Nenhum, 75),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", id, R::Nenhum, 150),
        col("SERIE", "SÉRIE", id, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", id, R::Nenhum, 120, false),
        col("NUMERO", "NUMERO", id, R::Nenhum, 70),
        col("DATA", "DATA", id, R::Nenhum, 85),
        col("HORA", "HORA", id, R::Nenhum, 60, false),
        col("ANO", "ANO", id, R::Nenhum, 50),
        col("MES", "MÊS", id, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", id, R::Nenhum, 55, false),
        col("ESTADO", "ESTADO", id, R::Nenhum, 80, true, kEstado),
        col("CC_OK", "CC. OK?", id, R::Nenhum, 55, true, kVisto),
        col("DATA_REGISTO", "DATA REGISTO", id, R::Nenhum, 85, false),
        col("LINHAS", "LINHAS", id, R::Nenhum, 50, false),
        valor("ILIQUIDO", "ILIQUIDO", val),
        col("DESCONTO", "DESCONTO %", val, R::Media, 90, true, "", kDinheiro),
        valor("TOTAL_DESCONTO", "DESCONTO $", val),
        valor("IMPOSTO", "IMPOSTO", val),
        valor("TOTAL", "TOTAL", val),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", val, R::Media, 80, false, "", kCambio),
        valor("ILIQUIDO_BASE", "ILIQUIDO BASE", val, false),
        valor("TOTAL_DESCONTO_BASE", "DESCONTO $ BASE", val, false),
        valor("TOTAL_BASE", "TOTAL BASE", val, false),
        valor("IMPOSTO_BASE", "IMPOSTO BASE", val, false),
        col("TIPOVALOR", "TIPO VALOR", val, R::Nenhum, 90, false, kTipoValor),
        col("VALOR_DELTA", "VALOR DELTA", val, R::Nenhum, 60, false),
        col("CB_OK", "CB. OK", cb, R::Nenhum, 55, true, kVisto),
        col("CB_PK", "CONTA", cb, R::Nenhum, 70),
        col("NOME_DA_CONTA", "NOME DA CONTA", cb, R::Nenhum, 150),
        col("CB_NUMDOC", "DOCUMENTO", cb, R::Nenhum, 90, false),
        col("CB_DESCRICAO", "DESCRIÇÃO", cb, R::Nenhum, 150, false),
        col("CB_RUBRICA", "RÚBRICA", cb, R::Nenhum, 80),
        col("NOME_DA_RUBRICA_BANCOS", "NOME DA RÚBRICA", cb, R::Nenhum, 150),
        col("REGIAO_ID", "REGIÃO", ent, R::Nenhum, 60),
        col("NOME_DA_REGIAO", "NOME DA REGIÃO", ent, R::Nenhum, 120),
        col("OPERADOR", "OPERADOR", sis, R::Nenhum, 80),
        col("ID", "ID", sis, R::Nenhum, 60),
        col("LASTCHANGE", "LASTCHANGE", sis, R::Nenhum, 120),
    };
}

// The settlement's columns the detail and method lists open with.
QVector<TAnaliseColuna> IdentificacaoDaLiquidacao(const QString& banda, bool metodos) {
    // The two check columns are read as DOC_CC_OK and DOC_CB_OK, not CC_OK and CB_OK as in
    // PorLiquidacao(). The callers append a CC_OK (Detalhe) or a CB_OK (Metodos) of their own for
    // the row's item, and the two fields must stay distinct within one list. The metodos flag
    // changes only the spelling of one caption and whether SEMANA starts visible.
    return {
        col("ENTIDADE_ID", "ENTIDADE", banda, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", metodos ? "NOME DA ENTIDADE" : "NOME da ENTIDADE", banda, R::Nenhum, 200),
        col("TIPO_DOC", "TIPO DOC.", banda, R::Nenhum, 75),
        col("NOME_DO_DOCUMENTO", "NOME do DOCUMENTO", banda, R::Nenhum, 150),
        col("SERIE", "SÉRIE", banda, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME da SÉRIE", banda, R::Nenhum, 120, false),
        col("NUMERO", "NÚMERO", banda, R::Nenhum, 70),
        col("DATA", "DATA", banda, R::Nenhum, 85),
        col("ANO", "ANO", banda, R::Nenhum, 50),
        col("MES", "MÊS", banda, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", banda, R::Nenhum, 55, metodos),
        col("ESTADO", "ESTADO", banda, R::Nenhum, 80, true, kEstado),
        col("DOC_CC_OK", "CC. OK?", banda, R::Nenhum, 55, true, kVisto),
        col("DOC_CB_OK", "CB. OK?", banda, R::Nenhum, 55, true, kVisto),
    };
}

// One row per settled document, so the settlement's own columns repeat on every row of the same
// settlement. Fields starting with REF_ describe the settled document; NUMERO and DATA from the
// shared opening describe the settlement.
QVector<TAnaliseColuna> Detalhe() {
    const QString doc = QStringLiteral("DOCUMENTO LIQUIDADO"), val = QStringLiteral("VALORES LIQUIDADOS"),
                  div = QStringLiteral("DIVERSOS");
    QVector<TAnaliseColuna> c = IdentificacaoDaLiquidacao(QString::fromUtf8("IDENTIFICAÇÃO"), false);
    c << col("ORDEM", "ORDEM", doc, R::Nenhum, 50) << col("REF_DOCUMENTO", "DOCUMENTO", doc, R::Nenhum, 90)
      << col("REF_TIPO_DOC", "TIPO DOC.", doc, R::Nenhum, 60)
      << col("NOME_DO_REF_DOCUMENTO", "NOME do DOCUMENTO", doc, R::Nenhum, 150)
      << col("REF_SERIE", "SÉRIE", doc, R::Nenhum, 50, false)
      << col("NOME_DA_REF_SERIE", "NOME da SÉRIE", doc, R::Nenhum, 120, false)
      << col("REF_DATA", "DATA", doc, R::Nenhum, 85)
      << col("REF_TIPOVALOR", "TIPO VALOR", doc, R::Nenhum, 90, true, kTipoValor)
      << col("REF_ANO", "ANO", doc, R::Nenhum, 50, false) << col("OBRA_ID", "OBRA", doc, R::Nenhum, 60)
      << col("NOME_DA_OBRA", "NOME DA OBRA", doc, R::Nenhum, 150)
      << col("REF_PRESTACAO", "PRESTAÇÃO", doc, R::Nenhum, 60)
      << col("CC_OK", "CC. OK", doc, R::Nenhum, 55, true, kVisto)
      << col("VENDEDOR_ID", "VENDEDOR", doc, R::Nenhum, 60)
      << col("NOME_DO_VENDEDOR", "NOME do VENDEDOR", doc, R::Nenhum, 140);
    // LIQUIDADO is what this settlement took from the document, next to the document's value, tax
    // and balance. A document settled in several parts can appear on several rows, so the footers
    // of REF_VALOR and REF_SALDO add it once per row.
    c << valor("REF_VALOR", "VALOR", val) << valor("REF_IMPOSTO", "IMPOSTO", val)
      << valor("REF_SALDO", "SALDO", val) << valor("LIQUIDADO", "LIQUIDADO", val)
      << col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false)
      << col("CAMBIO", "CÂMBIO", val, R::Media, 80, false, "", kCambio);
    // Held in a variable because col() has no parameter for escolhivel; the flag has to be cleared
    // before the column is appended, as << stores a copy.
    TAnaliseColuna delta = col("VALOR_DELTA", "VALOR DELTA", val, R::Nenhum, 60, false);
    delta.escolhivel = false;
    c << delta << valor("REF_VALOR_BASE", "VALOR BASE", val, false)
      << valor("REF_IMPOSTO_BASE", "IMPOSTO BASE", val, false)
      << valor("REF_SALDO_BASE", "SALDO BASE", val, false)
      << valor("LIQUIDADO_BASE", "LIQUIDADO BASE", val, false);
    c << col("OPERADOR", "OPERADOR", div, R::Nenhum, 80, false)
      << col("OBS", "OBS", div, R::Nenhum, 150, false) << col("ID", "ID", div, R::Nenhum, 60, false)
      << col("LASTCHANGE", "LASTCHANGE", div, R::Nenhum, 120, false);
    // The settled document's number, which its actions read.
    c << col("REF_NUMERO", "NÚMERO", doc, R::Nenhum, 70, false);
    return c;
}

// One row per payment method of a settlement. The DOC_ prefix has two meanings here: DOC_CC_OK and
// DOC_CB_OK, from the shared opening, belong to the settlement, while DOC_NUMERO, DOC_DATA,
// DOC_VALOR and the rest of the second band belong to the means of payment.
QVector<TAnaliseColuna> Metodos() {
    const QString forma = QString::fromUtf8("FORMA DE LIQUIDAÇÃO"), div = QStringLiteral("DIVERSOS");
    QVector<TAnaliseColuna> c = IdentificacaoDaLiquidacao(QStringLiteral("IDENTIFICAÇÃO DO DOCUMENTO"), true);
    // DOC_VALOR and DOC_VALOR_BASE have the width and format that valor() would give but no
    // footer. Switching them to valor() would add a total and change nothing else.
    c << col("ORDEM", "ORDEM", forma, R::Nenhum, 50)
      << col("DOC_TIPO_PAGAMENTO", "FORMA PAGAMENTO", forma, R::Nenhum, 70)
      << col("NOME_FORMA_PAGAMENTO", "NOME da FORMA de PAGAMENTO", forma, R::Nenhum, 150)
      << col("DOC_BANCO_ID", "BANCO", forma, R::Nenhum, 60)
      << col("NOME_DO_BANCO", "NOME do BANCO", forma, R::Nenhum, 150)
      << col("DOC_NUMERO", "NÚMERO do DOCUMENTO", forma, R::Nenhum, 100)
      << col("DOC_DATA", "DATA do DOCUMENTO", forma, R::Nenhum, 85)
      << col("DOC_VENCIMENTO", "VENCIMENTO do DOCUMENTO", forma, R::Nenhum, 85)
      << col("DOC_VALOR", "VALOR", forma, R::Nenhum, 95, true, "", kDinheiro)
      << col("MOEDA_ID", "MOEDA", forma, R::Nenhum, 50, false)
      << col("CAMBIO", "CÂMBIO", forma, R::Media, 80, false, "", kCambio)
      << col("DOC_VALOR_BASE", "VALOR (MOEDA BASE)", forma, R::Nenhum, 95, false, "", kDinheiro)
      << col("DOC_ANO", "ANO do DOCUMENTO", forma, R::Nenhum, 60, false)
      << col("DOC_MES", "MÊS do DOCUMENTO", forma, R::Nenhum, 80, false, kMeses)
      << col("DOC_SEMANA", "SEMANA do DOCUMENTO", forma, R::Nenhum, 60, false)
      << col("CB_OK", "CB. OK?", forma, R::Nenhum, 55, true, kVisto);
    c << col("OPERADOR", "OPERADOR", div, R::Nenhum, 80, false)
      << col("DOC_OBSERVACAO", "DOC_OBSERVACAO", div, R::Nenhum, 150, false)
      << col("ID", "ID", div, R::Nenhum, 60, false)
      << col("LASTCHANGE", "LASTCHANGE", div, R::Nenhum, 120, false);
    return c;
}

// One settlement list as constants. The titles hold accented UTF-8 and are decoded as such; keys
// and query names are read as Latin-1 and must stay plain ASCII, or the key comparison in Vista()
// could fail.
struct TLiquidacaoDef {
    const char* chave;
    int categoria;
    const char* titulo;
    const char* query;
    TVistaLiquidacoes vista;
    bool clientes;
};

// Row order is the order of the members returned. A supplier row has the category of its customer
// twin plus 50 (71003 and 71053) and the same query name ending in _FOR instead of _CLI. A row
// added here is picked up by both Liquidacoes() and Vista(), so its key must be unique: Vista()
// stops at the first match.
const TLiquidacaoDef kLiquidacoes[] = {
    {"EnsureHostedAnaliseLiquidacoesCliForm", 71002, "LISTAGEM DE LIQUIDAÇÕES (CLIENTES)",
     "ANALISE_LIQUIDACOES0_CLI", TVistaLiquidacoes::PorLiquidacao, true},
    {"EnsureHostedAnaliseLiquidacoesDetalheCliForm", 71003, "LISTAGEM DE LIQUIDAÇÕES DETALHADA (CLIENTES)",
     "ANALISE_LIQUIDACOES1_CLI", TVistaLiquidacoes::Detalhe, true},
    {"EnsureHostedAnaliseLiquidacoesMetodosCliForm", 71004,
     "LISTAGEM DE RECEBIMENTOS - MÉTODOS DE LIQUIDAÇÃO (CLIENTES)", "ANALISE_LIQUIDACOES2_CLI",
     TVistaLiquidacoes::Metodos, true},
    {"EnsureHostedAnaliseLiquidacoesForForm", 71052, "LISTAGEM DE LIQUIDAÇÕES (FORNECEDORES)",
     "ANALISE_LIQUIDACOES0_FOR", TVistaLiquidacoes::PorLiquidacao, false},
    {"EnsureHostedAnaliseLiquidacoesDetalheForForm", 71053,
     "LISTAGEM DE LIQUIDAÇÕES DETALHADA (FORNECEDORES)", "ANALISE_LIQUIDACOES1_FOR",
     TVistaLiquidacoes::Detalhe, false},
    {"EnsureHostedAnaliseLiquidacoesMetodosForForm", 71054,
     "LISTAGEM DE PAGAMENTOS - MÉTODOS DE LIQUIDAÇÃO (FORNECEDORES)", "ANALISE_LIQUIDACOES2_FOR",
     TVistaLiquidacoes::Metodos, false},
};

// ---- current accounts

QVector<TAnaliseColuna> ContasCorrentes(bool clientes, bool ledger) {
    // Columns shared by the open-item lists and the ledgers of both sides. ledger decides only
    // whether SALDADO starts visible; clientes decides whether the two approval columns exist at
    // all.
    const QString id = QString::fromUtf8("IDENTIFICAÇÃO"), fin = QString::fromUtf8("INFORMAÇÃO FINANCEIRA"),
                  div = QStringLiteral("DIVERSOS"), lig = QString::fromUtf8("LIGAÇÃO"),
                  sis = QStringLiteral("SISTEMA");
    // This block ends where the first supplier-only column belongs, so the remainder is appended
    // in steps. TIPOVALOR has a count as its footer, which gives the number of rows rather than a
    // figure about the type.
    QVector<TAnaliseColuna> c = {
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60),
        col("NOME_OBRA", "NOME da OBRA", id, R::Nenhum, 150),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME", "NOME ENTIDADE", id, R::Nenhum, 200),
        col("DOCUMENTO", "DOCUMENTO", id, R::Nenhum, 90),
        col("TIPO_DOC", "TIPO DOCUMENTO", id, R::Nenhum, 60),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", id, R::Nenhum, 150),
        col("SERIE", "SÉRIE", id, R::Nenhum, 50),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", id, R::Nenhum, 120),
        col("DATA", "DATA", id, R::Nenhum, 85),
        col("DATA_VENCIMENTO", "VENCIMENTO", id, R::Nenhum, 85),
        col("DESIGNACAO", "DESIGNAÇÃO", id, R::Nenhum, 160),
        col("FILIAL", "FILIAL", id, R::Nenhum, 50, false),
        col("PRESTACAO", "PRESTAÇÃO", fin, R::Nenhum, 60),
        valor("DEBITO", "DÉBITO", fin),
        valor("CREDITO", "CRÉDITO", fin),
        valor("TOTAL", "TOTAL", fin),
        col("RETENCAO", "RETENÇÃO", fin, R::Nenhum, 90, true, "", kDinheiro),
        valor("IMPOSTO", "IMPOSTO", fin),
        valor("TOTAL_LIQUIDADO", "TOTAL LIQUIDADO", fin),
        valor("SALDO", "SALDO", fin),
        col("SALDADO", "SALDADO", fin, R::Nenhum, 60, ledger, kVisto),
        col("TIPOVALOR", "TIPO VALOR", fin, R::Contagem, 90, true, kTipoCC),
        valor("LIQUIDADO_PROVISORIO", "LIQUIDADO PROVISÓRIO", fin, false),
    };
    // Appended at this point to stay inside the financial band. From here on the supplier list is
    // one column ahead of the customer list, and two ahead after APROVADO_PAGAR, so code that
    // needs a column should find it by field name and not by position.
    if (!clientes) c << col("DATA_APROVACAO", "DATA APROVAÇÃO", fin, R::Nenhum, 85);
    c << col("SALDADO_PROVISORIO", "SALDADO PROVISÓRIO", fin, R::Nenhum, 60, false, kVisto)
      << col("CAMBIO", "CAMBIO", fin, R::Nenhum, 80, false, "", kCambio)
      << col("TOTAL_MOEDA", "TOTAL_MOEDA", fin, R::Nenhum, 95, false, "", kDinheiro)
      << col("RETENCAO_MOEDA", "RETENÇÃO MOEDA", fin, R::Nenhum, 95, false, "", kDinheiro)
      << col("IMPOSTO_MOEDA", "IMPOSTO_MOEDA", fin, R::Nenhum, 95, false, "", kDinheiro)
      << col("DEBITO_MOEDA", "DÉBITO MOEDA", fin, R::Nenhum, 95, false, "", kDinheiro)
      << col("CREDITO_MOEDA", "CRÉDITO MOEDA", fin, R::Nenhum, 95, false, "", kDinheiro)
      << col("MOEDA", "MOEDA", fin, R::Nenhum, 50, false)
      << valor("SALDO_PROVISORIO", "SALDO PROVISÓRIO", fin, false)
      << valor("TOTAL_LIQUIDADO_MOEDA", "TOTAL LIQUIDADO na MOEDA", fin, false)
      << valor("LIQUIDADO_PROVISORIO_MOEDA", "LIQUIDADO PROVISÓRIO na MOEDA", fin, false);
    if (!clientes) c << col("APROVADO_PAGAR", "APROVADO PAGAR", fin, R::Contagem, 70, true, kVisto);
    // ATRASO is averaged with its own two-decimal format: delays of 4 and 9 give 6.50. IDADE has
    // no footer in the list, though the chart averages it.
    c << col("RUBRICA_ID", "RÚBRICA ID", div, R::Nenhum, 80)
      << col("NOME_RUBRICA", "RÚBRICA NOME", div, R::Nenhum, 150)
      << col("REFERENCIA", "REFERÊNCIA", div, R::Nenhum, 90) << col("ANO", "ANO", div, R::Nenhum, 50)
      << col("MES", "MÊS", div, R::Nenhum, 80, true, kMeses) << col("SEMANA", "SEMANA", div, R::Nenhum, 55)
      << col("OBS", "OBS", div, R::Nenhum, 150)
      << col("DATA_LIQUIDACAO", "DATA LIQUIDAÇÃO", div, R::Nenhum, 85)
      << col("ATRASO", "ATRASO", div, R::Media, 60, true, "", QStringLiteral("#0.00"))
      << col("IDADE", "IDADE", div, R::Nenhum, 60) << col("REGIAO_ID", "REGIÃO", div, R::Nenhum, 60)
      << col("NOME_DA_REGIAO", "NOME DA REGIÃO", div, R::Nenhum, 120)
      << col("LIQUIDACAO", "LIQUIDAÇÃO", div, R::Nenhum, 70)
      << col("VENDEDOR_ID", "VENDEDOR", div, R::Nenhum, 60)
      << col("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", div, R::Nenhum, 140)
      << col("ANO_VENCIMENTO", "ANO VENCIMENTO", div, R::Nenhum, 60)
      << col("MES_VENCIMENTO", "MÊS VENCIMENTO", div, R::Nenhum, 80, true, kMeses)
      << col("SEMANA_VENCIMENTO", "SEMANA VENCIMENTO", div, R::Nenhum, 60);
    // These columns identify the document the entry is linked to, piece by piece. REF_DOC_FILIAL
    // carries the caption FILIAL without the REF. prefix, so on screen it reads like the entry's
    // own FILIAL, which sits hidden in the first band.
    c << col("REF_DOCUMENTO", "REF. DOCUMENTO", lig, R::Nenhum, 60)
      << col("REF_DOC_NUMERO", "REF. NUMERO", lig, R::Nenhum, 60)
      << col("REF_DOC_TIPO_DOC", "REF. TIPO DOC.", lig, R::Nenhum, 60)
      << col("REF_DOC_ANO", "REF. ANO", lig, R::Nenhum, 50)
      << col("REF_DOC_SERIE", "REF. SÉRIE", lig, R::Nenhum, 50)
      << col("REF_DOC_FILIAL", "FILIAL", lig, R::Nenhum, 50);
    c << col("OPERADOR", "OPERADOR", sis, R::Nenhum, 80) << col("ID", "ID", sis, R::Nenhum, 60)
      << col("GUID", "GUID", sis, R::Nenhum, 200, false);
    return c;
}

// Describes one current-account list. The caller must pass a query of the same side as clientes,
// because table, destination and columns all follow the flag and nothing compares it with the
// query name.
TAnaliseMembro ContaCorrente(const char* chave, int categoria, const char* titulo, const char* query,
                             bool clientes, bool ledger) {
    TAnaliseMembro m;
    m.chave = QString::fromLatin1(chave);
    m.categoria = categoria;
    m.titulo = QString::fromUtf8(titulo);
    m.query = QString::fromLatin1(query);
    // Keeps the address of the shared statements, not a copy, so they have to outlive every member
    // that points at them.
    m.sql = &AnalysesStatements();
    m.dadosRelatorio = QStringLiteral("DBListCC");
    m.tabela = clientes ? QStringLiteral("CONTAS_CORRENTES_CLI") : QStringLiteral("CONTAS_CORRENTES_FOR");
    m.colunaChave = QStringLiteral("ID");
    m.colunaEntidade = QStringLiteral("ENTIDADE_ID");
    // 0 stands for customers and 1 for suppliers, in every member builder here. It has to agree
    // with the table chosen above.
    m.destino = clientes ? 0 : 1;
    m.accoes = AccaoEntidade | AccaoObra | AccaoDocumento | AccaoPreVisualizar;
    m.colunas = ContasCorrentes(clientes, ledger);
    // The same select feeds the chart and the pivot, which read more than the list shows.
    m.outrasOcultas = true;
    return m;
}

// Makes a chart group from a field and its caption; a hidden group stays in the member with oculto
// set.
TGrupoGrafico grupo(const char* campo, const char* legenda, bool oculto = false) {
    TGrupoGrafico g{QString::fromLatin1(campo), QString::fromUtf8(legenda)};
    // Only a field named exactly MES gets month names. A group on another month field, such as
    // MES_VENCIMENTO, would keep the default naming unless it is added here.
    if (qstrcmp(campo, "MES") == 0) g.nomes = TGrupoGrafico::Nomes::Mes;
    g.oculto = oculto;
    return g;
}

// Sums unless told otherwise, which suits amounts; a measure that does not add up across rows has
// to pass its own summary.
TSerieGrafico serie(const char* campo, const char* legenda, kv::GridSummary resumo = kv::GridSummary::Sum) {
    TSerieGrafico s{QString::fromLatin1(campo), QString::fromUtf8(legenda)};
    s.resumo = resumo;
    return s;
}

// Reads the same query as the ledger list of its side, not the open-item one, so settled entries
// are part of the chart when the ledger select returns them. Columns, table and actions stay at
// their defaults, since the member has no list.
TAnaliseMembro GraficoCC(bool clientes) {
    TAnaliseMembro m;
    m.chave = clientes ? QStringLiteral("EnsureHostedAnaliseGraficaCCCliForm")
                       : QStringLiteral("EnsureHostedAnaliseGraficaCCForForm");
    m.categoria = clientes ? 70610 : 70612;
    m.titulo = clientes ? QString::fromUtf8("Análise Gráfica de Contas Correntes (Clientes)")
                        : QString::fromUtf8("Análise Gráfica de Contas Correntes (Fornecedores)");
    m.query = clientes ? QStringLiteral("CC_CLI") : QStringLiteral("CC_FOR");
    m.sql = &AnalysesStatements();
    m.destino = clientes ? 0 : 1;
    m.tituloGrafico = QString::fromUtf8("GRÁFICO DE CONTAS CORRENTES");
    m.rotulosValores = true;
    // The groups use NOME_DA_ENTIDADE and NOME_DA_OBRA where the list uses NOME and NOME_OBRA.
    // Both sets of names are read from one query, so a change to its select has to keep both.
    m.grupos = {grupo("ANO", "ANO"),
                grupo("NOME_DA_ENTIDADE", "ENTIDADE", true),
                grupo("NOME_DA_OBRA", "OBRA", true),
                grupo("NOME_DA_SERIE", "SÉRIE", true),
                grupo("NOME_DO_DOCUMENTO", "TIPO DOC."),
                grupo("MES", "MÊS"),
                grupo("SEMANA", "SEMANA", true),
                grupo("NOME_DA_REGIAO", "REGIÃO")};
    // Days summed over items are no figure: the delay and the age are averaged.
    m.series = {serie("TOTAL", "TOTAL"),
                serie("IMPOSTO", "IMPOSTO"),
                serie("TOTAL_LIQUIDADO", "LIQUIDADO"),
                serie("ATRASO", "ATRASO", kv::GridSummary::Average),
                serie("IDADE", "IDADE", kv::GridSummary::Average),
                serie("SALDO", "SALDO")};
    return m;
}

// Field order is the order in which they are added to p. The opening layout puts entities in rows,
// days around the due date in columns and the amounts as values; the other dimensions wait in the
// filter area, apart from RUBRICA_ID, which starts in none.
QVector<TCampo> PivotCC() {
    TCamposPivot p;
    p.dim("NOME", "NOME ENTIDADE", TArea::Linha);
    // The first name is the pivot field's own, while DATA_VENCIMENTO is the column it is computed
    // from. They must differ, because the raw due date is also a field and several groupings read
    // it.
    p.dim("IDADE_VENCIMENTO", "IDADE VENCIMENTO (DIAS)", TArea::Coluna, TAgrupamento::IdadeDias,
          "DATA_VENCIMENTO", 15);
    p.val("DEBITO", "Débito");
    p.val("CREDITO", "Crédito");
    p.val("TOTAL", "Total $");
    p.val("TOTAL_LIQUIDADO", "Liquidado $");
    p.val("SALDO", "Saldo $");
    p.val("IMPOSTO", "Imposto $", true);
    const TArea f = TArea::Filtro;
    p.dim("OBRA_ID", "OBRA", f);
    p.dim("MOEDA_ID", "MOEDA", f);
    p.dim("ENTIDADE_ID", "ENTIDADE", f);
    p.dim("OPERADOR", "OPERADOR", f);
    p.dim("VENDEDOR_ID", "VENDEDOR", f);
    p.dim("NOME_DA_RUBRICA", "NOME RÚBRICA", f);
    p.dim("SERIE", "SÉRIE", f);
    p.dim("NOME_DA_SERIE", "NOME SÉRIE", f);
    p.dim("SEMANA", "SEMANA", f);
    p.dim("DATA", "DATA", f);
    p.dim("TIPOVALOR", "TIPOVALOR", f);
    p.dim("ANO", "ANO", f);
    // A derived field names its source last: the quarter is taken from DATA, so an entry dated 20
    // May falls in the second quarter. The due-date quarter further down applies the same grouping
    // to DATA_VENCIMENTO and needs a name of its own.
    p.dim("TRIMESTRE", "TRIMESTRE", f, TAgrupamento::Trimestre, "DATA");
    p.dim("NOME_OBRA", "NOME OBRA", f);
    p.dim("TIPO_DOC", "TIPO DOCUMENTO", f);
    p.dim("REGIAO_ID", "REGIÃO", f);
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("DATA_VENCIMENTO", "DATA VENCIMENTO", f);
    // The _DATA ending keeps the groupings computed from a date apart from the columns the select
    // already supplies, such as MES_VENCIMENTO and ANO_VENCIMENTO in the list.
    p.dim("MES_VENCIMENTO_DATA", "MÊS VENCIMENTO", f, TAgrupamento::Mes, "DATA_VENCIMENTO");
    p.dim("TRIMESTRE_VENCIMENTO", "TRIMESTRE VENCIMENTO", f, TAgrupamento::Trimestre, "DATA_VENCIMENTO");
    p.dim("ANO_VENCIMENTO_DATA", "ANO VENCIMENTO", f, TAgrupamento::Ano, "DATA_VENCIMENTO");
    p.dim("NOME_DA_REGIAO", "NOME REGIÃO", f);
    p.dim("MES_DATA", "MÊS", f, TAgrupamento::Mes, "DATA");
    // The due-date ageing is offered in three units, each with its own step: 15 for days, 2 for
    // weeks and 3 for months. A step only makes sense with its unit, so change the two together.
    p.dim("IDADE_VENCIMENTO_SEMANAS", "IDADE VENCIMENTO (SEMANAS)", f, TAgrupamento::IdadeSemanas,
          "DATA_VENCIMENTO", 2);
    p.dim("IDADE_VENCIMENTO_MESES", "IDADE VENCIMENTO (MESES)", f, TAgrupamento::IdadeMeses,
          "DATA_VENCIMENTO", 3);
    // IDADE and ATRASO are already numbers of days in the row, so they are cut into intervals
    // directly. The IDADE_VENCIMENTO fields start from a date and need an age grouping instead.
    p.dim("IDADE_DIAS", "IDADE (DIAS)", f, TAgrupamento::Intervalo, "IDADE", 15);
    p.dim("ATRASO_DIAS", "ATRASO (DIAS)", f, TAgrupamento::Intervalo, "ATRASO", 15);
    p.dim("DIA_VENCIMENTO", "DIA VENCIMENTO", f, TAgrupamento::DiaSemana, "DATA_VENCIMENTO");
    p.dim("RUBRICA_ID", "RÚBRICA", TArea::Nenhuma);
    return p.campos;
}

// Shares its query with the chart and the ledger of the same side. Both sides use one field
// layout, so a field added to PivotCC() must exist in CC_CLI and in CC_FOR.
TAnaliseMembro PivotCCMembro(bool clientes) {
    TAnaliseMembro m;
    m.chave = clientes ? QStringLiteral("EnsureHostedAnalisePivotCCCliForm")
                       : QStringLiteral("EnsureHostedAnalisePivotCCForForm");
    m.categoria = clientes ? 70611 : 70613;
    m.titulo = clientes ? QString::fromUtf8("ANÁLISE DINÂMICA DE CONTAS CORRENTES (CLIENTES)")
                        : QString::fromUtf8("ANÁLISE DINÂMICA DE CONTAS CORRENTES (FORNECEDORES)");
    m.query = clientes ? QStringLiteral("CC_CLI") : QStringLiteral("CC_FOR");
    m.sql = &AnalysesStatements();
    m.destino = clientes ? 0 : 1;
    m.camposPivot = PivotCC();
    return m;
}

// Turns each table row into a member. The row with category 71053, for example, gives query
// ANALISE_LIQUIDACOES1_FOR, table LIQUIDACOES_FOR, destination 1 and the columns of Detalhe().
QVector<TAnaliseMembro> Liquidacoes() {
    QVector<TAnaliseMembro> out;
    for (const TLiquidacaoDef& d : kLiquidacoes) {
        TAnaliseMembro m;
        m.chave = QString::fromLatin1(d.chave);
        m.categoria = d.categoria;
        m.titulo = QString::fromUtf8(d.titulo);
        m.query = QString::fromLatin1(d.query);
        m.sql = &AnalysesStatements();
        m.dadosRelatorio = QStringLiteral("DBListLiquidacoes");
        m.tabela = d.clientes ? QStringLiteral("LIQUIDACOES_CLI") : QStringLiteral("LIQUIDACOES_FOR");
        m.destino = d.clientes ? 0 : 1;
        m.colunaEntidade = QStringLiteral("ENTIDADE_ID");
        // The per-settlement lists have no works column: the works action finds nothing.
        m.accoes = AccaoEntidade | AccaoObra | AccaoDocumento | AccaoPreVisualizar;
        // Only the columns differ by view; the key column is ID in all three. The default branch
        // serves Metodos, so a table row with a new view would quietly get the payment-method
        // columns until it has a case of its own.
        switch (d.vista) {
        case TVistaLiquidacoes::PorLiquidacao:
            m.colunas = PorLiquidacao();
            m.colunaChave = QStringLiteral("ID");
            break;
        case TVistaLiquidacoes::Detalhe:
            m.colunas = Detalhe();
            m.colunaChave = QStringLiteral("ID");
            break;
        default:
            m.colunas = Metodos();
            m.colunaChave = QStringLiteral("ID");
            break;
        }
        out << m;
    }
    return out;
}

// The last argument of ContaCorrente() is false for open items and true for ledgers, so the
// SALDADO column starts visible only in the ledgers. Members come out in this order, customers
// before suppliers in each pair.
QVector<TAnaliseMembro> ContasCorrentesTodas() {
    return {ContaCorrente("EnsureHostedCCPendentesCliForm", 60310,
                          "ANÁLISE DE PENDENTES DE CONTAS CORRENTES DE CLIENTES", "CC_PENDENTES_CLI", true,
                          false),
            ContaCorrente("EnsureHostedCCPendentesForForm", 60320,
                          "ANÁLISE DE PENDENTES DE CONTAS CORRENTES DE FORNECEDORES", "CC_PENDENTES_FOR",
                          false, false),
            ContaCorrente("EnsureHostedListCCCliForm", 70601, "ANÁLISE DE CONTAS CORRENTES DE CLIENTES",
                          "CC_CLI", true, true),
            ContaCorrente("EnsureHostedListCCForForm", 70602, "ANÁLISE DE CONTAS CORRENTES DE FORNECEDORES",
                          "CC_FOR", false, true),
            GraficoCC(true),
            GraficoCC(false),
            PivotCCMembro(true),
            PivotCCMembro(false)};
}

// Finds the view by exact, case-sensitive comparison, first among the settlement rows and then
// among the current-account lists.
TVistaLiquidacoes Vista(const QString& chave) {
    for (const TLiquidacaoDef& d : kLiquidacoes)
        if (chave == QLatin1String(d.chave)) return d.vista;
    // These keys repeat the ones given in ContasCorrentesTodas(). Renaming a list there without
    // changing it here makes its view Outra, with no error to show for it.
    for (const char* cc : {"EnsureHostedCCPendentesCliForm", "EnsureHostedCCPendentesForForm",
                           "EnsureHostedListCCCliForm", "EnsureHostedListCCForForm"})
        if (chave == QLatin1String(cc)) return TVistaLiquidacoes::ContaCorrente;
    // Reached by the charts, the pivots and unknown or empty keys alike, so Outra does not prove
    // that a member exists.
    return TVistaLiquidacoes::Outra;
}

} // namespace membros_liquidacoes

// Builds a new vector on each call, so a caller may change its copy without affecting others; one
// that needs the members often should keep the result.
QVector<TAnaliseMembro> AnalisesLiquidacoes() {
    return membros_liquidacoes::Liquidacoes();
}

QVector<TAnaliseMembro> AnalisesContasCorrentes() {
    return membros_liquidacoes::ContasCorrentesTodas();
}

// Needs no member to have been built: the answer comes from the constant keys alone.
TVistaLiquidacoes VistaDoMembro(const QString& chave) {
    return membros_liquidacoes::Vista(chave);
}
