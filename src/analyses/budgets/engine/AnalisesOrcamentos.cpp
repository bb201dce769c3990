/*
 * Describes the budget analyses as data: each builder fills a TAnaliseMembro with a query name, a
 * key, a category, captions and its columns or pivot fields, and no query runs here. The lists
 * take their columns from one function per view, and those functions share small helpers that
 * append amounts, cost categories, measurements and user fields to a growing column vector. The
 * order of the appends is therefore the order of the columns. Customers and suppliers share the
 * same columns and fields and differ in names, category and destino. The pivot reads the same
 * queries as the lists by document, so its field names have to match what those queries return.
 */
#include "analyses/budgets/engine/AnalisesOrcamentos.h"

#include "analyses/AnalysesSql.h"
#include "analyses/common/engine/ColunasAnalise.h"

using namespace colunas;
using namespace kv::pivot;

namespace analises_orcamentos {

using Colunas = QVector<TAnaliseColuna>;

// Kept local because the shared lookups in the colunas namespace do not include it; only the
// SITUACAO column of the list by document uses it.
const char* const kSituacao = "EditRepository_Estado_Encomendas";
// Field-name parts, appended to prefixes such as CT_ or VT_. The order must match kNomesTipos,
// because porTipo reads both arrays with one index and a fixed bound of 5; a new category means
// changing all three.
const char* const kTipos[] = {"MATERIAIS", "MAO_OBRA", "EQUIPAMENTOS", "SUB_EMPREITADAS", "OUTROS"};
// Captions for kTipos, position by position. They are UTF-8 and need not equal the field part:
// index 3 is SUB_EMPREITADAS in the field and SUBEMPREITADAS in the caption.
const char* const kNomesTipos[] = {"MATERIAIS", "MÃO OBRA", "EQUIPAMENTOS", "SUBEMPREITADAS", "OUTROS"};

// Shorthand for columns without a footer, such as codes, names, dates and flags. It drops the
// footer argument of col, so the width comes right after the band here; mixing up the two argument
// orders puts values in the wrong place.
TAnaliseColuna c(const char* campo, const char* legenda, const QString& banda, int largura = 90,
                 bool visivel = true, const char* lookup = "", const QString& formato = {}) {
    return col(campo, legenda, banda, R::Nenhum, largura, visivel, lookup, formato);
}

// An amount and its twin in the base currency, hidden, captioned with the suffix.
void comBase(Colunas& cs, const QString& campo, const QString& legenda, const QString& banda, bool visivel,
             const QString& sufixo, R rodape = R::Soma) {
    // col takes C strings, so f and l hold the converted bytes while their pointers are in use.
    // Field names are plain Latin-1, whereas captions go through UTF-8 to keep letters such as Ã
    // and Ç.
    const QByteArray f = campo.toLatin1(), l = legenda.toUtf8();
    // The width of 95 is only a starting point: AjustarLarguras later widens each column by its
    // own caption, so an amount and its twin can end up with different widths.
    TAnaliseColuna a = col(f.constData(), l.constData(), banda, rodape, 95, visivel, "", kDinheiro);
    // Copying the finished column gives the twin the same band, footer and format; only the field
    // name, the caption and the visibility are changed below.
    TAnaliseColuna b = a;
    b.campo = campo + QStringLiteral("_BASE");
    b.legenda = legenda + sufixo;
    b.visivel = false;
    // The twin goes in last, right after its amount. porTipo relies on this when it reaches for
    // cs.last().
    cs << a << b;
}

// "VALORES POR TIPO" and their like: one amount per cost category, with its twin.
void porTipo(Colunas& cs, const char* prefixo, const char* legenda, const QString& banda,
             const QString& sufixo, R rodape = R::Soma, const QStringList& twinsVisiveis = {}) {
    // Each turn adds two columns, ten in all. With prefix VT_ and caption TOTAL, i = 1 gives
    // VT_MAO_OBRA captioned "TOTAL MÃO OBRA", then VT_MAO_OBRA_BASE with the suffix added to that
    // caption.
    for (int i = 0; i < 5; ++i) {
        const QString campo = QLatin1String(prefixo) + QLatin1String(kTipos[i]);
        comBase(cs, campo, QString::fromUtf8(legenda) + QLatin1Char(' ') + QString::fromUtf8(kNomesTipos[i]),
                banda, true, sufixo, rodape);
        // comBase has just hidden the twin, so this turns it back on. Entries in twinsVisiveis
        // must be full field names, prefix and _BASE included; one that matches nothing is
        // silently ignored.
        if (twinsVisiveis.contains(campo + QStringLiteral("_BASE"))) cs.last().visivel = true;
    }
}

// Appends the twelve user fields hidden, each with its field name as caption. Both the document
// and the article lists call it with their own band name.
void utilizador(Colunas& cs, const QString& banda) {
    for (const char* f : {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1D", "USER2D",
                          "USER3D", "USER1N", "USER2N", "USER3N"})
        cs << c(f, f, banda, 90, false);
}

// Shared by the lists by document and by article. comQtdTotal is false for articles because
// PorArtigos already has a QTD_TOTAL column in its ARTIGO band and a second one would repeat the
// field. Despite its name, perSatisfeita sets the footer of both percentages, satisfied and
// pending.
void medicoes(Colunas& cs, const QString& banda, bool comQtdTotal, R perSatisfeita) {
    if (comQtdTotal) cs << col("QTD_TOTAL", "QTD. TOTAL", banda, R::Nenhum, 80, true, "", kDinheiro);
    // Quantities get no footer here, while the three amounts at the end are summed through valor.
    cs << col("QTD_SATISFEITA", "QTD. SATISFEITA", banda, R::Nenhum, 95, true, "", kDinheiro)
       << col("PER_SATISFEITA", "QTD. SATISFEITA %", banda, perSatisfeita, 105, true, "", kDinheiro)
       << col("QTD_PENDENTE", "QTD. PENDENTE", banda, R::Nenhum, 95, true, "", kDinheiro)
       << col("PER_PENDENTE", "QTD. PENDENTE %", banda, perSatisfeita, 105, true, "", kDinheiro)
       << valor("VALOR_TOTAL", "VALOR_TOTAL", banda) << valor("VALOR_SATISFEITO", "VALOR_SATISFEITO", banda)
       << valor("VALOR_PENDENTE", "VALOR_PENDENTE", banda);
}

// Builds the columns of the list by document, band by band. AnaliseOrcamentos passes the result to
// AjustarLarguras, so the widths given here are minimums.
Colunas PorDocumento() {
    const QString doc = QStringLiteral("DOCUMENTO"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  com = QStringLiteral("COMERCIAL"), val = QStringLiteral("VALORES"),
                  tip = QStringLiteral("VALORES POR TIPO"), med = QString::fromUtf8("MEDIÇÕES"),
                  div = QStringLiteral("DIVERSOS"), usr = QStringLiteral("CAMPOS DE UTILIZADOR"),
                  sis = QStringLiteral("SISTEMA");
    // Suffix for the captions of the base-currency twins in this list; the lists by article and by
    // cost use " BASE" instead.
    const QString euro = QString::fromUtf8(" €");
    // Names and codes go in as pairs, with the less used ones hidden rather than left out. Fields
    // that hold a code for a fixed set of values, such as MES or OBRA_INACTIVA, name a lookup as
    // their sixth argument.
    Colunas cs = {
        c("TIPO_DOC", "TIPO DOC.", doc, 75),
        c("NOME_DOCUMENTO", "NOME_DOCUMENTO", doc, 150),
        c("SERIE", "SÉRIE", doc, 50, false),
        c("NOME_SERIE", "NOME_SERIE", doc, 120, false),
        c("NUMERO", "NÚMERO", doc, 70),
        c("DATA", "DATA", doc, 85),
        c("VERSAO", "VERSÃO", doc, 60),
        c("ANO", "ANO", doc, 50),
        c("MES", "MÊS", doc, 80, true, kMeses),
        c("SEMANA", "SEMANA", doc, 60, false),
        c("SEMESTRE", "SEMESTRE", doc, 70, false),
        c("TRIMESTRE", "TRIMESTRE", doc, 75, false),
        c("TITULO", "TÍTULO", id, 180),
        c("REFERENCIA", "REFERÊNCIA", id, 100),
        c("ENTIDADE_ID", "ENTIDADE", id, 70),
        c("NOME_ENTIDADE", "NOME_ENTIDADE", id, 200),
        c("REGIAO_ID", "REGIÃO", id, 60),
        c("NOME_REGIAO", "NOME_REGIAO", id, 120),
        c("OBRA_ID", "OBRA", id, 60, false),
        c("NOME_OBRA", "NOME_OBRA", id, 150, false),
        c("OBRA_INACTIVA", "OBRA INACTIVA?", id, 105, false, kVisto),
        c("OBRA_CONCLUIDA", "OBRA CONCLUÍDA?", id, 115, false, kVisto),
        c("NUM_OBRA", "NUM. OBRA", id, 80, false),
        c("RESPONSAVEL_ID", "RESPONSÁVEL", id, 95),
        c("NOME_RESPONSAVEL", "NOME_RESPONSAVEL", id, 150),
        c("DESCRICAO", "DESCRIÇÃO", id, 200),
        c("ESTADO_ID", "ESTADO DO ORÇAMENTO", id, 150),
        c("NOME_ESTADO", "NOME DO ESTADO DO ORÇAMENTO", id, 200),
        c("VENDEDOR_ID", "VENDEDOR", com, 70),
        c("NOME_VENDEDOR", "NOME_VENDEDOR", com, 150),
        c("COND_PAG_ID", "COND. PAG.", com, 80),
        c("NOME_COND_PAG", "CONDIÇÕES DE PAGAMENTO", com, 170),
        c("FORMA_PAG_ID", "FORMA PAG.", com, 80),
        c("NOME_FORMA_PAG", "FORMA DE PAGAMENTO", com, 150),
        c("PRECO_VENDA", "PREÇO VENDA", com, 90, true, "EditRepository_Precos"),
        c("FORCAR_PRECO", "FORÇAR PREÇO?", com, 100, true, kVisto),
        // Rates: their footers average (a sum of margins is no figure).
        taxa("MARGEM_1", "K Base (%)", com),
        taxa("MARGEM_2", "K Extra (%)", com),
        taxa("DESCONTO_FINAL", "DESC. FINAL %", com),
    };
    // Field and caption pairs for comBase, which adds _BASE itself: T_ILIQUIDO also yields
    // T_ILIQUIDO_BASE. The pivot uses several of these twin names, so renaming a field here means
    // checking PivotPorDocumento too.
    const std::pair<const char*, const char*> valores[] = {
        {"T_DESCONTO", "DESCONTO"}, {"T_DESCONTO_FINAL", "DESC. FINAL"},
        {"T_ILIQUIDO", "ILIQUIDO"}, {"T_LIQUIDO", "LIQUIDO"},
        {"T_IVA", "IVA"},           {"TOTAL", "TOTAL"}};
    for (const auto& [f, l] : valores) comBase(cs, QLatin1String(f), QString::fromUtf8(l), val, true, euro);
    // Currency and exchange rate stand between the sale totals and the cost totals, which is why
    // the amounts are added in two loops. The rate has its own format with five decimals.
    cs << c("MOEDA_ID", "MOEDA", val, 55) << c("CAMBIO", "CÂMBIO", val, 80, true, "", kCambio);
    const std::pair<const char*, const char*> custos[] = {{"T_CUSTO", "CUSTO"},
                                                          {"T_LUCRO", "LUCRO"},
                                                          {"T_CUSTO_DIRECTO", "CUSTO DIRECTO"},
                                                          {"T_CUSTO_INDIRECTO", "CUSTO INDIRECTO"}};
    for (const auto& [f, l] : custos) comBase(cs, QLatin1String(f), QString::fromUtf8(l), val, true, euro);
    cs << c("TIPOVALOR", "TIPO VALOR", val, 150, false, "EditRepository_TipoValor")
       << c("VALOR_DELTA", "VALOR_DELTA", val, 80, false);
    // Cost by category: all five twins stay hidden, since no list of visible twins is passed.
    porTipo(cs, "CT_", "CUSTO", tip, euro);
    // Sale value by category. The footer has to be given explicitly to reach the last argument,
    // which shows the base-currency twins of labour and equipment from the start.
    porTipo(cs, "VT_", "TOTAL", tip, euro, R::Soma, {"VT_MAO_OBRA_BASE", "VT_EQUIPAMENTOS_BASE"});
    cs << c("SITUACAO", "ESTADO DAS MEDIÇÕES", med, 140, true, kSituacao);
    // The document's percentages get no footer, while the list by article averages them.
    medicoes(cs, med, true, R::Nenhum);
    cs << c("ESTADO", "ESTADO", div, 80, true, kEstado) << c("LINHAS", "LINHAS", div, 55)
       << c("RUBRICA_ID", "RÚBRICA ID", div, 80) << c("NOME_RUBRICA", "NOME DA RÚBRICA", div, 150)
       << c("ADJUDICADO", "ADJUDICADO?", div, 90, true, kVisto)
       << c("ADJUDICADO_POR", "ADJUDICADO_POR", div, 110) << c("OBS1", "OBSERVAÇÃO 1", div, 200)
       << c("ADJUDICADO_EM", "ADJUDICADO_EM", div, 110) << c("DATA_ENTREGA", "DATA DE ENTREGA", div, 110)
       << c("DATA_APROVADO", "DATA_APROVADO", div, 110) << c("DATA_INICIO", "DATA_INICIO", div, 95)
       << c("DATA_FIM", "DATA CONCLUSÃO", div, 110)
       << c("OBRA_DATA_INICIO", "PREVISÃO INICIO DA OBRA", div, 170)
       << c("OBRA_DATA_FIM", "PREVISÃO CONCLUSÃO DA OBRA", div, 190)
       << c("PRAZO_ENTREGA", "PRAZO PARA ENTREGA", div, 140)
       << c("DATA_VALIDADE", "DATA DE VALIDADE", div, 120) << c("OBS2", "OBSERVAÇÃO 2", div, 200);
    utilizador(cs, usr);
    // ID is hidden but has to stay among the fields read, because AnaliseOrcamentos names it as
    // colunaChave.
    cs << c("OPERADOR", "OPERADOR", sis, 80, false) << c("DATA_REGISTO", "DATA_REGISTO", sis, 120, false)
       << c("LASTCHANGE", "LASTCHANGE", sis, 120, false) << c("ID", "ID", sis, 60, false);
    return cs;
}

// Builds the columns of the list by article line. Besides the article's own figures it repeats the
// document and entity fields on each line, so lines can be grouped by them without another query.
Colunas PorArtigos() {
    const QString art = QStringLiteral("ARTIGO"), doc = QStringLiteral("DOCUMENTO"),
                  id = QString::fromUtf8("IDENTIFICAÇÃO"), val = QStringLiteral("VALORES"),
                  cus = QStringLiteral("CUSTOS"), res = QStringLiteral("RESULTADOS"),
                  med = QString::fromUtf8("MEDIÇÕES"), div = QStringLiteral("DIVERSOS"),
                  usr = QStringLiteral("UTILIZADOR"), sis = QStringLiteral("SISTEMA"),
                  pvd = QString::fromUtf8("PREÇO DE VENDA DECOMPOSTO");
    const QString base = QStringLiteral(" BASE");
    // Quantities are summed like amounts but are narrower, and each call states whether the column
    // is visible. It differs from c, which would leave the footer empty.
    const auto qtd = [](const char* f, const char* l, const QString& b, bool v) {
        return col(f, l, b, R::Soma, 80, v, "", kDinheiro);
    };
    Colunas cs = {
        c("CAPITULO", "CAPÍTULO", art, 90),
        c("CODIGO", "CÓDIGO", art, 100),
        c("DESCRICAO", "DESCRIÇÃO", art, 220),
        qtd("QTD_A", "QTD_A", art, false),
        qtd("QTD_B", "QTD_B", art, false),
        qtd("QTD_C", "QTD_C", art, false),
        qtd("QTD_ABC", "QTD_ABC", art, false),
        qtd("QTD", "QTD.", art, true),
        c("UNIDADE", "UNIDADE", art, 60),
        qtd("QTD_FACTOR", "QTD. FACTOR", art, false),
        qtd("QTD_TOTAL", "QTD. TOTAL", art, false),
        valor("PRECO", "PREÇO", art),
        c("FORCAR_PV", "P.V. FORÇADO?", art, 100, true, kVisto),
        taxa("DESCONTO_1", "DESCONTO 1 %", art),
        // A rate: its footer averages.
        taxa("DESCONTO_2", "DESCONTO 2 %", art),
        valor("DESCONTO_3", "DESCONTO 3 $", art),
        valor("TOTAL", "TOTAL", art),
        c("IVA_ID", "IVA #", art, 55),
        taxa("IVA_TAXA", "IVA %", art),
        c("PARENT_CAPITULO", "CAPÍTULO LIGADO", art, 120),
        c("REF_ARTIGO", "CÓDIGO de ARTIGO", art, 120),
        c("FORNECEDOR_ID", "FORNECEDOR_ID", art, 100, false),
        c("OBS", "OBSERVAÇÃO", art, 200),
        c("TIPO_DOC", "TIPO DOC.", doc, 75),
        c("NOME_DO_DOCUMENTO", "NOME_DO_DOCUMENTO", doc, 150),
        c("SERIE", "SÉRIE", doc, 50),
        c("NOME_DA_SERIE", "NOME DA SÉRIE", doc, 120),
        c("NUMERO", "NUMERO", doc, 70),
        c("VERSAO", "VERSÃO", doc, 60),
        c("DATA", "DATA", doc, 85),
        c("ANO", "ANO", doc, 50),
        c("MES", "MÊS", doc, 80, true, kMeses),
        c("SEMANA", "SEMANA", doc, 60),
        c("SEMESTRE", "SEMESTRE", doc, 70),
        c("TRIMESTRE", "TRIMESTRE", doc, 75),
        c("ADJUDICADO", "ADJUDICADO?", doc, 90, true, kVisto),
        c("ADJUDICADO_EM", "ADJUDICADO_EM", doc, 110),
        c("ADJUDICADO_POR", "ADJUDICADO_POR", doc, 110),
        c("ENTIDADE_ID", "ENTIDADE", id, 70),
        c("NOME_DA_ENTIDADE", "NOME_DA_ENTIDADE", id, 200),
        c("REGIAO_ID", "REGIÃO", id, 60),
        c("NOME_DA_REGIAO", "NOME DA REGIÃO", id, 120),
        c("OBRA_ID", "OBRA", id, 60),
        c("NOME_DA_OBRA", "NOME_DA_OBRA", id, 150),
        c("DESTINO", "DESTINO", id, 60, false, kDestino),
        c("OBRA_INACTIVA", "OBRA INACTIVA?", id, 105, false, kVisto),
        c("OBRA_CONCLUIDA", "OBRA CONCLUÍDA?", id, 115, false, kVisto),
        c("NUM_OBRA", "NUM. OBRA", id, 80, false),
        taxa("DESCONTO_FINAL", "DESC. FINAL %", val),
    };
    const std::pair<const char*, const char*> valores[] = {{"VALOR_DESCO", "DESCONTO"},
                                                           {"VALOR_DESCO_FINAL", "DESCO. FINAL"},
                                                           {"ILIQUIDO", "ILIQUIDO"},
                                                           {"VALOR_IVA", "IVA"},
                                                           {"INCIDENCIA", "INCIDÊNCIA"}};
    // Runs before the loop below, which looks for ILIQUIDO_BASE among the columns added here and
    // would find nothing if it came first.
    for (const auto& [f, l] : valores) comBase(cs, QLatin1String(f), QString::fromUtf8(l), val, true, base);
    // The base-currency net amount is the one the Part leaves out of the footers.
    for (TAnaliseColuna& x : cs)
        if (x.campo == QLatin1String("ILIQUIDO_BASE")) x.rodape = R::Nenhum;
    // TOTAL and PRECO already stand in the ARTIGO band, so their base-currency twins are written
    // out here one by one; comBase would add the amounts a second time.
    cs << valor("TOTAL_BASE", "TOTAL BASE", val, false) << valor("PRECO_BASE", "PREÇO BASE", val, false)
       << c("MOEDA_ID", "MOEDA", val, 55) << c("CAMBIO", "CÂMBIO", val, 80, true, "", kCambio);
    cs << c("IGNORA_CI", "IGNORA CI?", cus, 85, true, kVisto);
    const std::pair<const char*, const char*> custos[] = {{"CUSTO_UN", "CUSTO UN."},
                                                          {"CUSTO_DIRECTO", "CUSTO_DIRECTO"},
                                                          {"CUSTO_INDIRECTO", "CUSTO_INDIRECTO"},
                                                          {"CUSTO_EXTRA", "CUSTO_EXTRA"},
                                                          {"CUSTO_TOTAL", "CUSTO_TOTAL"}};
    for (const auto& [f, l] : custos) comBase(cs, QLatin1String(f), QString::fromUtf8(l), cus, true, base);
    // Unit costs by category take the C_ prefix and total costs, just below, take CT_. Both keep
    // the default footer, a sum.
    porTipo(cs, "C_", "CUSTO UN.", cus, base);
    porTipo(cs, "CT_", "CUSTO TOTAL", cus, base);
    // Percentages go through taxa and are averaged, amounts go through valor and are summed.
    // LUCRO_VALOR_BASE is visible here, unlike the twins that comBase makes.
    cs << taxa("MARGEM_1", "MARGEM 1 (%)", res) << taxa("MARGEM_2", "MARGEM 2 (%)", res)
       << taxa("MARGEM_PERCENT", "MARGEM (%)", res) << valor("MARGEM_VALOR", "MARGEM ($)", res)
       << valor("LUCRO_VALOR", "LUCRO", res) << valor("LUCRO_VALOR_BASE", "LUCRO BASE", res)
       << taxa("LUCRO_PERCENT", "LUCRO %", res);
    // Passing false leaves out the total quantity, and R::Media averages the satisfied and pending
    // percentages over the lines.
    medicoes(cs, med, false, R::Media);
    cs << c("LINHA", "LINHA #", div, 60) << c("PARENT_LINHA", "REF. A LINHA #", div, 100, false)
       << c("TEM_LINHAS", "TEM_LINHAS", div, 90, false, kVisto)
       << c("READ_ONLY", "SÓ LEITURA", div, 90, false, kVisto)
       << c("TIPO_CODIGO", "TIPO ARTIGO", div, 110, true, kTipoLinha)
       << c("ESTADO", "ESTADO", div, 80, true, kEstado);
    utilizador(cs, usr);
    cs << c("DATA_REGISTO", "DATA_REGISTO", sis, 120, false) << c("LASTCHANGE", "LASTCHANGE", sis, 120, false)
       << c("ID", "ID", sis, 60);
    // Unit sale price by category. porTipo makes each amount visible and has no argument to hide
    // one, so the loop below hides V_SUB_EMPREITADAS afterwards. It compares the exact name, and
    // the _BASE twin was hidden from the start.
    porTipo(cs, "V_", "VENDA UN.", pvd, base);
    for (TAnaliseColuna& x : cs)
        if (x.campo == QLatin1String("V_SUB_EMPREITADAS")) x.visivel = false;
    porTipo(cs, "VT_", "VENDA TOTAL", pvd, base);
    return cs;
}

// Builds the columns of the list by cost line. Fields prefixed T_ hold the totals and share
// captions with the unit figures, so the band tells them apart: QTD and T_QTD both read "QTD.".
// Fields ending in _LINHA describe the budget line that the cost belongs to.
Colunas PorCustos() {
    const QString art = QStringLiteral("ARTIGO"), un = QString::fromUtf8("QUANTIDADES e VALORES UNITÁRIOS"),
                  tot = QStringLiteral("QUANTIDADES e VALORES TOTAIS"), doc = QStringLiteral("DOCUMENTO"),
                  id = QString::fromUtf8("IDENTIFICAÇÃO"), val = QStringLiteral("VALORES"),
                  cap = QString::fromUtf8("CAPÍTULO"), sis = QStringLiteral("SISTEMA");
    const auto qtd = [](const char* f, const char* l, const QString& b, bool v) {
        return col(f, l, b, R::Soma, 80, v, "", kDinheiro);
    };
    // Built with col directly because neither helper fits: taxa would average the weight and valor
    // would drop the percent sign from its format.
    TAnaliseColuna peso =
        col("PESO_CUSTO", "PESO NA LINHA %", tot, R::Soma, 110, true, "", QStringLiteral("#,##0.00%"));
    Colunas cs = {
        c("CODIGO", "CÓDIGO", art, 100),
        c("DESCRICAO", "DESCRIÇÃO", art, 220),
        c("FORNECEDOR_ID", "FORNECEDOR_ID", art, 100, false),
        c("TIPO_CODIGO", "TIPO ARTIGO", art, 110, true, kTipoLinha),
        c("REF_LINHA", "REF. LINHA #", art, 90, false),
        c("PARENT_LINHA", "REF. CUSTO #", art, 90, false),
        qtd("QTD_INICIAL", "QTD. INICIAL", art, false),
        qtd("QTD", "QTD.", un, true),
        c("UNIDADE", "UNIDADE", un, 60),
        qtd("QTD_TOTAL", "QTD. TOTAL", un, true),
        c("INDEXAR_QTD", "INDEXAR QTD?", un, 95, true, kVisto),
        valor("PRECO", "PREÇO", un),
        taxa("DESCONTO_1", "DESCONTO 1 %", un),
        // A rate: its footer averages.
        taxa("DESCONTO_2", "DESCONTO 2 %", un),
        valor("DESCONTO_3", "DESCONTO 3 $", un, false),
        valor("TOTAL", "TOTAL", un),
        c("IVA_ID", "IVA #", un, 55, false),
        taxa("IVA_TAXA", "IVA %", un),
        qtd("QTD_FACTOR", "QTD. FACTOR", un, false),
        qtd("QTD_A", "QTD_A", un, false),
        qtd("QTD_B", "QTD_B", un, false),
        qtd("QTD_C", "QTD_C", un, false),
        qtd("QTD_ABC", "QTD_ABC", un, false),
        qtd("T_QTD", "QTD.", tot, false),
        qtd("T_QTD_A", "QTD. A", tot, false),
        qtd("T_QTD_B", "QTD. B", tot, false),
        qtd("T_QTD_C", "QTD. C", tot, false),
        qtd("T_QTD_ABC", "QTD. ABC", tot, false),
        qtd("T_QTD_TOTAL", "QTD. TOTAL", tot, true),
        valor("T_PRECO", "PREÇO", tot, false),
        valor("T_PRECO_BASE", "PREÇO BASE", tot, false),
        valor("T_TOTAL", "TOTAL", tot),
        valor("T_TOTAL_BASE", "TOTAL BASE", tot, false),
        peso,
        c("TIPO_DOC", "TIPO DOC.", doc, 75),
        c("NOME_DOCUMENTO", "NOME_DOCUMENTO", doc, 150),
        c("SERIE", "SÉRIE", doc, 50, false),
        c("NOME_SERIE", "NOME_SERIE", doc, 120, false),
        c("NUMERO", "NÚMERO", doc, 70),
        c("VERSAO", "VERSÃO", doc, 60),
        c("DATA", "DATA", doc, 85),
        c("ANO", "ANO", doc, 50),
        c("SEMESTRE", "SEMESTRE", doc, 70),
        c("TRIMESTRE", "TRIMESTRE", doc, 75),
        c("MES", "MÊS", doc, 80, true, kMeses),
        c("SEMANA", "SEMANA", doc, 60, false),
        c("ESTADO", "ESTADO", doc, 80, true, kEstado),
        c("ADJUDICADO", "ADJUDICADO?", doc, 90, true, kVisto),
        c("ADJUDICADO_EM", "ADJUDICADO_EM", doc, 110),
        c("ADJUDICADO_POR", "ADJUDICADO_POR", doc, 110),
        c("DESCONTO_FINAL", "DESCONTO FINAL %", doc, 120, true, "", kDinheiro),
        c("ENTIDADE_ID", "ENTIDADE", id, 70),
        c("NOME_ENTIDADE", "NOME_ENTIDADE", id, 200),
        c("OBRA_ID", "OBRA", id, 60),
        c("NOME_OBRA", "NOME_OBRA", id, 150),
        c("DESTINO", "DESTINO", id, 60, false, kDestino),
        c("OBRA_INACTIVA", "OBRA INACTIVA?", id, 105, false, kVisto),
        c("OBRA_CONCLUIDA", "OBRA CONCLUÍDA?", id, 115, false, kVisto),
        c("NUM_OBRA", "NÚMERO da OBRA", id, 110, false),
        valor("PRECO_BASE", "PREÇO BASE", val, false),
    };
    const std::pair<const char*, const char*> valores[] = {
        {"VALOR_DESCO", "DESCONTO"}, {"VALOR_IVA", "IVA"}, {"INCIDENCIA", "INCIDÊNCIA"}};
    // The twins are added in the same way as in the other lists, so VALOR_IVA is followed by a
    // hidden VALOR_IVA_BASE captioned "IVA BASE".
    for (const auto& [f, l] : valores)
        comBase(cs, QLatin1String(f), QString::fromUtf8(l), val, true, QStringLiteral(" BASE"));
    cs << valor("TOTAL_BASE", "TOTAL BASE", val, false) << c("MOEDA_ID", "MOEDA", val, 55, false)
       << c("CAMBIO", "CÂMBIO", val, 80, false, "", kCambio);
    cs << c("CAPITULO", "CAPÍTULO", cap, 90) << c("CODIGO_LINHA", "CÓDIGO da LINHA", cap, 120)
       << c("DESCRICAO_LINHA", "DESCRIÇÃO da LINHA", cap, 200) << qtd("QTD_LINHA", "QTD. da LINHA", cap, true)
       << c("UNIDADE_LINHA", "UNIDADE da LINHA", cap, 120);
    // Extra quantities of the parent line, hidden and captioned with their field names. They go
    // through c, so they carry the amount format but no footer.
    for (const char* f : {"QTD_FACTOR_LINHA", "QTD_A_LINHA", "QTD_B_LINHA", "QTD_C_LINHA", "QTD_ABC_LINHA",
                          "QTD_TOTAL_LINHA"})
        cs << c(f, f, cap, 110, false, "", kDinheiro);
    // The parent line's discounts and VAT rate use c rather than taxa: they show two decimals but
    // are not averaged in the footers.
    cs << c("FORCAR_PV", "P.V. FORÇADO?", cap, 100, true, kVisto)
       << valor("PRECO_LINHA", "PREÇO da LINHA", cap)
       << c("PRECO_BASE_LINHA", "PRECO_BASE_LINHA", cap, 110, false, "", kDinheiro)
       << c("DESCONTO_1_LINHA", "DESCONTO 1 da LINHA", cap, 140, true, "", kDinheiro)
       << c("DESCONTO_2_LINHA", "DESCONTO 2 da LINHA", cap, 140, true, "", kDinheiro)
       << c("DESCONTO_3_LINHA", "DESCONTO 3 da LINHA", cap, 140, true, "", kDinheiro)
       << c("IVA_ID_LINHA", "IVA # da LINHA", cap, 100)
       << c("IVA_TAXA_LINHA", "IVA % da LINHA", cap, 100, true, "", kDinheiro)
       << valor("TOTAL_LINHA", "TOTAL da LINHA", cap)
       << c("TOTAL_BASE_LINHA", "TOTAL_BASE_LINHA", cap, 110, false, "", kDinheiro)
       << c("LINHA", "LINHA #", cap, 60);
    cs << c("LASTCHANGE", "LASTCHANGE", sis, 120, false) << c("ID", "ID", sis, 60, false);
    return cs;
}

// Lays out the pivot by document: sellers and award status in rows, year and month in columns, and
// cost, total and profit as the first measures. The remaining fields are offered as further
// measures, as filters or outside the layout. Customers and suppliers use the same fields.
QVector<TCampo> PivotPorDocumento() {
    TCampos p;
    p.dim("NOME_VENDEDOR", "NOME VENDEDOR", TArea::Linha);
    p.dim("ADJUDICADO", "ADJUDICADO?", TArea::Linha);
    p.dim("ANO", "ANO", TArea::Coluna);
    // MES_DATA is not a field of the query: it is taken from DATA and grouped by month. It needs a
    // name of its own because DATA is also a field of this pivot.
    p.dim("MES_DATA", "MÊS", TArea::Coluna, TAgrupamento::Mes, "DATA");
    // The measures use the _BASE fields, so budgets issued in different currencies can be added
    // together.
    p.val("T_CUSTO_BASE", "CUSTOS");
    p.val("TOTAL_BASE", "TOTAL");
    p.val("T_LUCRO_BASE", "LUCRO");
    // Twelve more measures, passed with naLista true, unlike the three above.
    for (const auto& [f, l] : std::initializer_list<std::pair<const char*, const char*>>{
             {"T_DESCONTO_BASE", "Desconto Linhas $"},
             {"T_DESCONTO_FINAL_BASE", "Desconto Final $"},
             {"T_ILIQUIDO_BASE", "Iliquido $"},
             {"T_LIQUIDO_BASE", "LÍQUIDO"},
             {"T_IVA_BASE", "IVA"},
             {"CT_MATERIAIS_BASE", "CUSTOS MATERIAIS"},
             {"CT_MAO_OBRA_BASE", "CUSTOS MÃO OBRA"},
             {"CT_EQUIPAMENTOS_BASE", "CUSTOS EQUIPAMENTOS"},
             {"CT_SUB_EMPREITADAS_BASE", "CUSTOS SUBEMPREITADAS"},
             {"CT_OUTROS_BASE", "CUSTOS OUTROS"},
             {"T_CUSTO_DIRECTO_BASE", "CUSTOS DIRECTOS"},
             {"T_CUSTO_INDIRECTO_BASE", "CUSTOS INDIRECTOS"}})
        p.val(f, l, true);
    // Second fields on the discounts: the same figures under their other captions.
    for (const auto& [f, l] : std::initializer_list<std::pair<const char*, const char*>>{
             {"T_DESCONTO_BASE", "DESCONTO $"}, {"T_DESCONTO_FINAL_BASE", "DESCONTO FINAL"}}) {
        // Each discount is already a measure under another caption, so the new field must not keep
        // the same name. T_DESCONTO_BASE becomes T_DESCONTO_BASE_2, and origem points back to
        // T_DESCONTO_BASE so that it still reads the real column. Both edits act on campos.last(),
        // so nothing may be added between val and them.
        p.val(f, l, true);
        p.campos.last().nome += QStringLiteral("_2");
        p.campos.last().origem = QLatin1String(f);
    }
    const TArea f = TArea::Filtro;
    // Filter fields are added in three steps so that the two derived from DATA keep their place in
    // the middle of the order.
    for (const auto& [n, l] :
         std::initializer_list<std::pair<const char*, const char*>>{{"OBRA_ID", "OBRA"},
                                                                    {"OBRA_INACTIVA", "OBRA INACTIVA?"},
                                                                    {"OBRA_CONCLUIDA", "OBRA CONCLUÍDA?"},
                                                                    {"NOME_OBRA", "NOME OBRA"},
                                                                    {"MOEDA_ID", "MOEDA"},
                                                                    {"PRECO_VENDA", "PREÇO VENDA"},
                                                                    {"ENTIDADE_ID", "ENTIDADE"},
                                                                    {"NOME_RUBRICA", "NOME RÚBRICA"},
                                                                    {"NOME_SERIE", "NOME SÉRIE"},
                                                                    {"DATA", "DATA"},
                                                                    {"SEMANA", "SEMANA"}})
        p.dim(n, l, f);
    // DIA groups DATA by day of the week, so all Mondays fall together whatever the month.
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    // Derived from DATA like the month, and named TRIMESTRE_DATA so that it stays distinct from
    // the TRIMESTRE column of the list by document.
    p.dim("TRIMESTRE_DATA", "TRIMESTRE", f, TAgrupamento::Trimestre, "DATA");
    for (const auto& [n, l] : std::initializer_list<std::pair<const char*, const char*>>{
             {"NOME_FORMA_PAG", "NOME FORMA PAGAMENTO"},
             {"NOME_COND_PAG", "NOME COND. PAGAMENTO"},
             {"OPERADOR", "OPERADOR"},
             {"REFERENCIA", "REFERÊNCIA"},
             {"ESTADO", "ESTADO"},
             {"RESPONSAVEL_ID", "RESPONSÁVEL"},
             {"NOME_ESTADO", "NOME ESTADO"},
             {"ADJUDICADO_POR", "ADJUDICADO POR"},
             {"NOME_DOCUMENTO", "NOME DOCUMENTO"},
             {"NOME_REGIAO", "NOME REGIÃO"},
             {"NOME_ENTIDADE", "NOME ENTIDADE"},
             {"NOME_RESPONSAVEL", "NOME RESPONSÁVEL"}})
        p.dim(n, l, f);
    const TArea n = TArea::Nenhuma;
    // Fields that start in no area, mostly the codes behind names already offered above. ESTADO_ID
    // has the same caption as the ESTADO filter, so only the field name tells them apart. The
    // binding is called nome because n already holds the area.
    for (const auto& [nome, l] :
         std::initializer_list<std::pair<const char*, const char*>>{{"NUMERO", "NUMERO"},
                                                                    {"RUBRICA_ID", "RÚBRICA"},
                                                                    {"COND_PAG_ID", "COND. PAGAMENTO"},
                                                                    {"FORMA_PAG_ID", "FORMA PAGAMENTO"},
                                                                    {"SERIE", "SÉRIE"},
                                                                    {"TIPO_DOC", "TIPO DOCUMENTO"},
                                                                    {"REGIAO_ID", "REGIÃO"},
                                                                    {"VENDEDOR_ID", "VENDEDOR"},
                                                                    {"VERSAO", "VERSÃO"},
                                                                    {"ESTADO_ID", "ESTADO"}})
        p.dim(nome, l, n);
    // Kept to the filter: a number, a plain date, the year and two names.
    const unsigned soFiltro = (1u << unsigned(TArea::Filtro)) | (1u << unsigned(TArea::Nenhuma));
    // Each bit of areasPermitidas stands for one TArea, so this mask leaves out rows and columns.
    // NUMERO, DATA and NOME_ENTIDADE are matched by exact name, so MES_DATA, DIA and
    // TRIMESTRE_DATA keep their own areas although they read DATA. Measures are skipped.
    for (TCampo& x : p.campos)
        if (!x.medida && (x.nome == QLatin1String("NUMERO") || x.nome == QLatin1String("DATA") ||
                          x.nome == QLatin1String("NOME_ENTIDADE")))
            x.areasPermitidas = soFiltro;
    return p.campos;
}

} // namespace analises_orcamentos

// Builds one list from a row of the table below plus the side. For Artigos and suppliers the key
// is EnsureHostedAnaliseOrcStkForForm, the category 70953 and the query ANALISE_ORCSTK_FOR, with
// destino 1.
TAnaliseMembro AnaliseOrcamentos(TVistaOrcamento vista, bool clientes) {
    struct Vista {
        // Middle part of the member's key, in mixed case; query holds the upper-case form used in
        // the statement name.
        const char* chave;
        const char* query;
        // Offset added to 70900 for customers or 70950 for suppliers, which gives 70902 to 70904
        // and 70952 to 70954.
        int categoria;
        const char* palavra;
        const char* tabela;
        const char* dados; // the templates' name of the list
    };
    // Indexed directly by the enum value, so the rows must stay in the order of TVistaOrcamento,
    // and a new view needs a row here as well as a case in the switch.
    static const Vista vistas[] = {{"Doc", "DOC", 2, "DOCUMENTO", "ORCAMENTOS", "DBListOrcDocumento"},
                                   {"Stk", "STK", 3, "ARTIGOS", "ORCAMENTOS_LINHAS", "DBListOrcArtigos"},
                                   {"Custos", "CUSTOS", 4, "CUSTOS", "ORCAMENTOS_CUSTOS", "DBListOrcCustos"}};
    const Vista& v = vistas[int(vista)];
    TAnaliseMembro m;
    // Both placeholders are filled in a single arg call, so text inserted for the first is not
    // searched for the second.
    m.chave = QStringLiteral("EnsureHostedAnaliseOrc%1%2Form")
                  .arg(QLatin1String(v.chave), clientes ? QLatin1String("Cli") : QLatin1String("For"));
    m.categoria = (clientes ? 70900 : 70950) + v.categoria;
    m.titulo = QString::fromUtf8("LISTAGEM DE ORÇAMENTOS POR %1 %2")
                   .arg(QLatin1String(v.palavra),
                        clientes ? QStringLiteral("(CLIENTES)") : QStringLiteral("(FORNECEDORES)"));
    m.query = QStringLiteral("ANALISE_ORC%1_%2")
                  .arg(QLatin1String(v.query), clientes ? QLatin1String("CLI") : QLatin1String("FOR"));
    // Keeps a pointer to the statement set, not a copy, so the set has to outlive the member.
    m.sql = &AnalysesStatements();
    m.dadosRelatorio = QLatin1String(v.dados);
    m.tabela = QLatin1String(v.tabela);
    m.colunaChave = QStringLiteral("ID");
    m.colunaEntidade = QStringLiteral("ENTIDADE_ID");
    m.destino = clientes ? 0 : 1;
    // Actions are bit flags. These four apply to all three views; the views by article and by cost
    // add AccaoArtigo below with |=, which must come after this assignment.
    m.accoes = AccaoEntidade | AccaoDocumento | AccaoPreVisualizar | AccaoObra;
    m.outrasOcultas = true;
    // Picks the columns and, for two of the views, the preview field: OBS1 by document and OBS by
    // article. The list by cost sets none.
    switch (vista) {
    case TVistaOrcamento::Documento:
        m.colunas = analises_orcamentos::PorDocumento();
        m.preview = QStringLiteral("OBS1");
        break;
    case TVistaOrcamento::Artigos:
        m.colunas = analises_orcamentos::PorArtigos();
        m.preview = QStringLiteral("OBS");
        m.accoes |= AccaoArtigo;
        break;
    case TVistaOrcamento::Custos:
        m.colunas = analises_orcamentos::PorCustos();
        m.accoes |= AccaoArtigo;
        break;
    }
    // Has to run after the switch, when the columns exist. It only widens: "NOME DO ESTADO DO
    // ORÇAMENTO" has 27 characters, so 27 * 7 + 16 = 205 replaces its 200, while "ESTADO DO
    // ORÇAMENTO" needs 149 and keeps its 150.
    AjustarLarguras(m.colunas);
    return m;
}

// Builds the pivot for one side. It fills camposPivot and leaves colunas, the table and the
// actions at their defaults, since those are set for the lists.
TAnaliseMembro PivotOrcamentos(bool clientes) {
    TAnaliseMembro m;
    m.chave = QStringLiteral("EnsureHostedAnalisePivotOrcDoc%1Form")
                  .arg(clientes ? QLatin1String("Cli") : QLatin1String("For"));
    // The suppliers' pivot shares the purchases pivot's filters, views and reports.
    m.categoria = clientes ? 70910 : 70864;
    m.titulo = QString::fromUtf8(clientes ? "ANÁLISE DINÂMICA DE ORÇAMENTOS (CLIENTES)"
                                          : "ANÁLISE DINÂMICA DE ORÇAMENTOS (FORNECEDORES)");
    // The same names that AnaliseOrcamentos composes for the Documento view, so a change to either
    // statement affects both the list and the pivot.
    m.query = clientes ? QStringLiteral("ANALISE_ORCDOC_CLI") : QStringLiteral("ANALISE_ORCDOC_FOR");
    m.sql = &AnalysesStatements();
    m.destino = clientes ? 0 : 1;
    m.camposPivot = analises_orcamentos::PivotPorDocumento();
    return m;
}

// Returns eight members: the three customer lists and their pivot, then the same four for
// suppliers. Each call builds them afresh.
QVector<TAnaliseMembro> AnalisesOrcamentos() {
    QVector<TAnaliseMembro> out;
    for (bool clientes : {true, false}) {
        for (TVistaOrcamento v :
             {TVistaOrcamento::Documento, TVistaOrcamento::Artigos, TVistaOrcamento::Custos})
            out << AnaliseOrcamentos(v, clientes);
        out << PivotOrcamentos(clientes);
    }
    return out;
}
