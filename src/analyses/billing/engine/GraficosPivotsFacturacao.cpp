/*
 * Builds the descriptors of the billing charts and pivots for each kind of document, view and
 * side. Base() fills what the two have in common: key, category, title, query name, side and the
 * condition on closed documents. GraficoFacturacao() then has one of three functions set the
 * chart's groups and series, while PivotFacturacao() assigns one of three field lists. The enum
 * values are used directly as indexes into the constant tables, so the order of the enums and of
 * the table rows must change together. GraficosPivotsFacturacao() goes through every combination
 * and returns the charts and pivots in one vector.
 */
#include "analyses/billing/engine/GraficosPivotsFacturacao.h"

#include "analyses/AnalysesSql.h"
#include "analyses/common/engine/ColunasAnalise.h"

using namespace kv::pivot;
using colunas::TCampos;
using colunas::grupo;
using colunas::serie;
using colunas::kDimensao;
using colunas::kMedida;

namespace {

// The first three tables are indexed by int(TTipoFacturacao): Facturas, Guias, Outros. A new kind
// needs an entry in each of them and a block in both caption tables, or the lookups in Base() read
// past the end.
const char* const kTipoChave[] = {"Fact", "Guias", "Outros"};
const char* const kTipoQuery[] = {"FACT", "GUIAS", "OUTROS"};
const int kTipoCategoria[] = {70800, 71200, 71300};
// These two are indexed by int(TVistaFacturacao): Documento, Ivas, Artigos. The first gives the
// part used in the member's key, the second the part used in the query name.
const char* const kVistaChave[] = {"Doc", "Ivas", "Stk"};
const char* const kVistaQuery[] = {"DOC", "IVAS", "STK"};

// The captions, by kind, view and side (customers first).
const char* const kLegendasGraficos[3][3][2] = {
    {{"Análise Gráfica de Documentos (Clientes)", "Análise Gráfica de Documentos (Fornecedores)"},
     {"Análise Gráfica de Vendas por Ivas (Clientes)", "Análise Gráfica de Compras por Ivas (Fornecedores)"},
     {"Análise Gráfica de Vendas por Artigo", "Análise Gráfica de Compras por Artigo (Fornecedores)"}},
    {{"Análise Gráfica de Guias (Clientes)", "Análise Gráfica de Guias (Fornecedores)"},
     {"Análise Gráfica de Guias por Ivas (Clientes)", "Análise Gráfica de Guias por Ivas (Fornecedores)"},
     {"Análise Gráfica de Guias por Artigo (Clientes)",
      "Análise Gráfica de Guias por Artigo (Fornecedores)"}},
    {{"Análise Gráfica de Documentos Diversos (Clientes)",
      "Análise Gráfica de Documentos Diversos (Fornecedores)"},
     {"Análise Gráfica de Documentos Diversos por Ivas (Clientes)",
      "Análise Gráfica de Documentos Diversos por Ivas (Fornecedores)"},
     {"Análise Gráfica de Documentos Diversos por Artigo (Clientes)",
      "Análise Gráfica de Documentos Diversos por Artigo (Fornecedores)"}}};

// Same order of indexes as the chart captions. The texts are written out in full because they
// don't follow one pattern: the sales captions by VAT rate leave out the side, for example, while
// those by article name it. They hold accents, so they must be read as UTF-8, as Base() does.
const char* const kLegendasPivots[3][3][2] = {
    {{"Análise Dinâmica de Vendas (Clientes)", "Análise Dinâmica de Compras (Fornecedores)"},
     {"Análise Dinâmica de Vendas por Ivas", "Análise Dinâmica de Compras por Ivas"},
     {"Análise Dinâmica de Vendas por Artigos (Clientes)",
      "Análise Dinâmica de Compras por Artigos (Fornecedores)"}},
    {{"Análise Dinâmica de Guias (Clientes)", "Análise Dinâmica de Guias (Fornecedores)"},
     {"Análise Dinâmica de Guias por Ivas (Clientes)", "Análise Dinâmica de Guias por Ivas (Fornecedores)"},
     {"Análise Dinâmica de Guias por Artigos (Clientes)",
      "Análise Dinâmica de Guias por Artigos (Fornecedores)"}},
    {{"Análise Dinâmica de Documentos Diversos (Clientes)",
      "Análise Dinâmica de Documentos Diversos (Fornecedores)"},
     {"Análise Dinâmica de Documentos Diversos por Ivas (Clientes)",
      "Análise Dinâmica de Documentos Diversos por Ivas (Fornecedores)"},
     {"Análise Dinâmica de Documentos Diversos por Artigos (Clientes)",
      "Análise Dinâmica de Documentos Diversos por Artigos (Fornecedores)"}}};

// The part shared by charts and pivots. genero goes into the key, offset separates the category
// numbers of the two, and legendas is the caption table to read. The groups, series and pivot
// fields are left for the caller to fill. The first dimension of legendas isn't checked by the
// compiler, because an array parameter is really a pointer, so a table with fewer than three kinds
// would be accepted and read out of bounds.
TAnaliseMembro Base(TTipoFacturacao tipo, TVistaFacturacao vista, bool clientes, const char* genero,
                    int offset, const char* const legendas[3][3][2]) {
    const int t = int(tipo), v = int(vista);
    TAnaliseMembro m;
    // A chart of sales by document for customers gives "EnsureHostedAnaliseGraficaFactDocCliForm";
    // the pivot has "Pivot" in place of "Grafica". The genre is what keeps the two keys apart.
    m.chave = QStringLiteral("EnsureHostedAnalise%1%2%3%4Form")
                  .arg(QLatin1String(genero), QLatin1String(kTipoChave[t]), QLatin1String(kVistaChave[v]),
                       clientes ? QLatin1String("Cli") : QLatin1String("For"));
    // Categories follow the lists': by document, by line, by VAT rate.
    const int porVista[] = {0, 2, 1};
    // porVista turns the enum order into the category order, where Artigos comes before Ivas. A
    // chart of supplier delivery notes by VAT rate gives 71200 + 50 + 8 + 2 = 71260, and a pivot
    // of customer sales by article 70800 + 0 + 14 + 1 = 70815. Charts thus take offsets 8 to 10
    // and pivots 14 to 16, so the two ranges don't meet.
    m.categoria = kTipoCategoria[t] + (clientes ? 0 : 50) + offset + porVista[v];
    m.titulo = QString::fromUtf8(legendas[t][v][clientes ? 0 : 1]);
    // genero is not part of this name, so the chart and the pivot of one kind, view and side read
    // the same query, such as ANALISE_GUIASIVAS_FOR. That query must supply the fields named by
    // both.
    m.query = QStringLiteral("ANALISE_%1%2_%3")
                  .arg(QLatin1String(kTipoQuery[t]), QLatin1String(kVistaQuery[v]),
                       clientes ? QLatin1String("CLI") : QLatin1String("FOR"));
    // Only the address is kept: the statements are shared by all the members and must live longer
    // than they do.
    m.sql = &AnalysesStatements();
    m.destino = clientes ? 0 : 1;
    // Closed documents only: a voided one was never a sale or a purchase, an open one is a
    // draft not yet issued. The lists show every state.
    m.condicao = QStringLiteral("ESTADO = 1");
    return m;
}

// Sets the title, groups and series of the chart by document. The amounts are the document's own
// totals, the T_ fields and TOTAL_BASE, so each document should count once; the charts by article
// and by VAT rate use other fields, because their queries differ. The assignments replace whatever
// the member held.
void GraficoPorDocumento(TAnaliseMembro& m) {
    m.tituloGrafico = QString::fromUtf8("GRÁFICO DE FACTURAÇÃO");
    m.grupos = {grupo("ANO", "ANO"),
                grupo("MES", "MÊS"),
                grupo("NOME_DA_REGIAO", "REGIÃO", true),
                grupo("NOME_COND_PAG", "COND. PAGAMENTO", true),
                grupo("NOME_DA_ENTIDADE", "ENTIDADE", true),
                grupo("NOME_FORMA_PAG", "FORMA PAGAMENTO", true),
                grupo("NOME_DA_OBRA", "OBRA", true),
                grupo("NOME_DA_SERIE", "SÉRIE", true),
                grupo("NOME_DO_DOCUMENTO", "TIPO DOC.", true),
                grupo("NOME_DO_VENDEDOR", "VENDEDOR", true),
                grupo("SEMANA", "SEMANA", true),
                grupo("DATA", "DATA", true),
                grupo("NOME_DA_RUBRICA", "RÚBRICA", true),
                grupo("ESTADO", "ESTADO", true)};
    // All the amounts are _BASE fields, as in the other two charts, so a series added here should
    // be one as well to stay comparable with the rest.
    m.series = {serie("TOTAL_BASE", "TOTAL"),
                serie("T_IVA_BASE", "IVA"),
                serie("T_LIQUIDO_BASE", "LIQUIDO"),
                serie("T_DESCONTO_BASE", "DESCONTO", true),
                serie("T_DESCONTO_FINAL_BASE", "DESCONTO FINAL", true),
                serie("T_ILIQUIDO_BASE", "ILIQUIDO", true),
                serie("T_IRS_BASE", "IRS", true),
                serie("T_CUSTO_BASE", "CUSTO", true),
                serie("T_LUCRO_BASE", "LUCRO", true)};
}

// The chart by article adds region, families, brand and article code to the groups, and takes its
// amounts from the line fields: VAT is VALOR_IVA_BASE here, where the chart by document has
// T_IVA_BASE.
void GraficoPorArtigos(TAnaliseMembro& m) {
    m.tituloGrafico = QString::fromUtf8("GRÁFICO DE FACTURAÇÃO POR ARTIGOS");
    m.grupos = {grupo("NOME_DA_REGIAO", "REGIÃO"),
                grupo("NOME_DA_SUB_FAMILIA", "SUB-FAMÍLIA"),
                grupo("NOME_DA_FAMILIA", "FAMÍLIA"),
                grupo("NOME_DA_MARCA", "MARCA"),
                grupo("CODIGO", "ARTIGO"),
                grupo("ANO", "ANO"),
                grupo("NOME_DA_ENTIDADE", "ENTIDADE", true),
                grupo("NOME_DA_OBRA", "OBRA", true),
                grupo("NOME_DA_SERIE", "SÉRIE", true),
                grupo("NOME_DO_DOCUMENTO", "TIPO DOC.", true),
                grupo("NOME_DO_VENDEDOR", "VENDEDOR", true),
                grupo("MES", "MÊS"),
                grupo("SEMANA", "SEMANA", true),
                grupo("IVA_TAXA", "TAXA IVA %", true),
                grupo("ESTADO", "ESTADO", true)};
    m.series = {serie("TOTAL_BASE", "TOTAL"),
                serie("VALOR_DESCO_BASE", "DESCONTO"),
                serie("VALOR_DESCO_FINAL_BASE", "DESCONTO FINAL"),
                serie("ILIQUIDO_BASE", "ILIQUIDO"),
                serie("INCIDENCIA_BASE", "INCIDÊNCIA"),
                serie("VALOR_IVA_BASE", "IVA"),
                serie("CUSTO_TOTAL_BASE", "CUSTO"),
                serie("LUCRO_VALOR_BASE", "LUCRO"),
                serie("T_DIREITOS_AUTOR_BASE", "DIREITOS AUTOR"),
                serie("T_ECO_REEE_BASE", "ECO REEE"),
                serie("T_ECO_VALOR_BASE", "ECO VALOR")};
}

// The chart by VAT rate has three series, because a row of this view carries the taxable amount,
// the tax and their total. VAT is named VALOR_BASE in this view, and the rate TAXA instead of the
// IVA_TAXA used by article.
void GraficoPorIvas(TAnaliseMembro& m) {
    m.tituloGrafico = QString::fromUtf8("GRÁFICO DE FACTURAÇÃO POR IVAS");
    m.grupos = {grupo("ANO", "ANO"),
                grupo("NOME_DA_ENTIDADE", "ENTIDADE", true),
                grupo("NOME_DA_OBRA", "OBRA", true),
                grupo("NOME_DA_SERIE", "SÉRIE", true),
                grupo("NOME_DO_DOCUMENTO", "TIPO DOC.", true),
                grupo("IVA_ID", "IVA #", true),
                grupo("MES", "MÊS"),
                grupo("SEMANA", "SEMANA", true),
                grupo("TAXA", "TAXA IVA %"),
                grupo("ESTADO", "ESTADO", true)};
    m.series = {serie("TOTAL_BASE", "TOTAL"), serie("INCIDENCIA_BASE", "INCIDÊNCIA"),
                serie("VALOR_BASE", "VALOR do IVA")};
}

// Field list of the pivot by document. It opens with region and month as rows, year and quarter as
// columns, and TOTAL_BASE as the measure. The fields placed in TArea::Nenhuma take no area at the
// start but are still part of the list.
QVector<TCampo> PivotPorDocumento() {
    TCampos p;
    p.dim("NOME_DA_REGIAO", "NOME REGIÃO", TArea::Linha);
    // The month is taken from DATA by its grouping, whereas the charts group by the MES field.
    // TRIMESTRE and DIA are made from DATA in the same way, so this pivot depends on DATA even
    // when the date itself isn't laid out.
    p.dim("MES_DATA", "MÊS", TArea::Linha, TAgrupamento::Mes, "DATA");
    p.dim("ANO", "ANO", TArea::Coluna);
    p.dim("TRIMESTRE", "TRIMESTRE", TArea::Coluna, TAgrupamento::Trimestre, "DATA");
    p.val("TOTAL_BASE", "Total $");
    p.val("T_CUSTO_BASE", "Custo $", true);
    p.val("T_DESCONTO_BASE", "Desconto Linhas $", true);
    p.val("T_DESCONTO_FINAL_BASE", "Desconto Final $", true);
    p.val("T_ILIQUIDO_BASE", "Iliquido $", true);
    p.val("T_LIQUIDO_BASE", "Liquido $", true);
    p.val("T_IVA_BASE", "IVA $", true);
    p.val("T_IRS_BASE", "IRS $", true);
    p.val("T_LUCRO_BASE", "Lucro $", true);
    // An age is averaged, never summed.
    p.val("IDADE_ENTIDADE", "IDADE ENTIDADE", true, TResumo::Media);
    const TArea f = TArea::Filtro;
    p.dim("OBRA_ID", "OBRA", f);
    p.dim("MOEDA_ID", "MOEDA", f);
    p.dim("PRECO_VENDA", "PREÇO VENDA", f);
    p.dim("ENTIDADE_ID", "ENTIDADE", f);
    p.dim("NOME_DA_ENTIDADE", "NOME ENTIDADE", f);
    p.dim("SERIE", "SÉRIE", f);
    p.dim("NOME_DA_SERIE", "NOME SÉRIE", f);
    p.dim("DATA", "DATA", f);
    p.dim("SEMANA", "SEMANA", f);
    // DATA is already a filter field under its own name; this is a second field over it, grouped
    // by day of the week.
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("NOME_FORMA_PAG", "NOME FORMA PAGAMENTO", f);
    p.dim("NOME_COND_PAG", "NOME COND. PAGAMENTO", f);
    p.dim("TIPOVALOR", "TIPOVALOR", f);
    p.dim("NOME_DA_OBRA", "NOME OBRA", f);
    p.dim("TIPO_DOC", "TIPO DOCUMENTO", f);
    p.dim("REGIAO_ID", "REGIÃO", f);
    p.dim("VENDEDOR_ID", "VENDEDOR", f);
    p.dim("NOME_DO_VENDEDOR", "NOME VENDEDOR", f);
    p.dim("OPERADOR", "OPERADOR", f);
    p.dim("NOME_DO_DOCUMENTO", "NOME do DOCUMENTO", f);
    p.dim("FILIAL", "FILIAL", f);
    p.dim("NOME_FILIAL", "NOME FILIAL", f);
    p.dim("CAIXA_PK", "CAIXA", f);
    p.dim("TERMINAL_PK", "TERMINAL", f);
    p.dim("TIPO_ENTIDADE", "TIPO ENTIDADE", f);
    p.dim("NOME_TIPO_ENTIDADE", "NOME TIPO ENTIDADE", f);
    p.dim("ESTADO", "ESTADO", f);
    const TArea n = TArea::Nenhuma;
    p.dim("NUMERO", "NUMERO", n);
    p.dim("RUBRICA_ID", "RÚBRICA", n);
    p.dim("ARMAZEM_ID", "ARMAZÉM", n);
    p.dim("COND_PAG_ID", "COND. PAGAMENTO", n);
    p.dim("FORMA_PAG_ID", "FORMA PAGAMENTO", n);
    p.dim("NOME_DA_RUBRICA", "NOME RÚBRICA", n);
    p.dim("NOME_ARMAZEM", "NOME ARMAZÉM", n);
    return p.campos;
}

// Field list of the pivot by article, the longest of the three. It opens with years as rows
// against months as columns, so the same month of two years falls in one column and can be
// compared down it.
QVector<TCampo> PivotPorArtigos() {
    TCampos p;
    p.dim("ANO", "ANO", TArea::Linha);
    p.dim("MES_DATA", "MÊS", TArea::Coluna, TAgrupamento::Mes, "DATA");
    // QTD can be placed as a measure or as a dimension, since both flags are set. The summary is
    // given only to reach the flags, which come after it.
    p.val("QTD", "QTD.", false, TResumo::Soma, kMedida | kDimensao);
    p.val("TOTAL_BASE", "TOTAL $");
    p.val("ILIQUIDO_BASE", "ILÍQUIDO", true);
    p.val("VALOR_DESCO_BASE", "DESCONTO $", true);
    p.val("VALOR_DESCO_FINAL_BASE", "DESCONTO FINAL $", true);
    p.val("VALOR_IVA_BASE", "IVA $", true);
    p.val("INCIDENCIA_BASE", "INCIDÊNCIA $", true);
    p.val("LUCRO_VALOR_BASE", "LUCRO $", true);
    // Rates and ages are averaged, never summed.
    p.val("LUCRO_PERCENT", "LUCRO %", true, TResumo::Media);
    p.val("CUSTO_UN_BASE", "CUSTO UN. $", true);
    p.val("CUSTO_TOTAL_BASE", "CUSTO TOTAL $", true);
    p.val("PRECO_BASE", "PREÇO $", true);
    p.val("QTD_TOTAL", "QTD. TOTAL", true);
    p.val("ECO_VALOR_BASE", "ECO_VALOR_BASE", true);
    p.val("T_ECO_VALOR_BASE", "T_ECO_VALOR_BASE", true);
    p.val("ECO_REEE_BASE", "ECO_REEE_BASE", true);
    p.val("T_ECO_REEE_BASE", "T_ECO_REEE_BASE", true);
    p.val("DIREITOS_AUTOR_BASE", "DIREITOS_AUTOR_BASE", true);
    p.val("T_DIREITOS_AUTOR_BASE", "T_DIREITOS_AUTOR_BASE", true);
    p.val("QTD_ABC", "QTD_ABC", true);
    p.val("QTD_A", "QTD_A", true);
    p.val("QTD_B", "QTD_B", true);
    p.val("QTD_C", "QTD_C", true);
    p.val("DESCONTO_1", "DESCONTO_1", true, TResumo::Media);
    p.val("DESCONTO_2", "DESCONTO_2", true, TResumo::Media);
    p.val("DESCONTO_3", "DESCONTO_3", true);
    p.val("IDADE_ENTIDADE", "IDADE ENTIDADE", true, TResumo::Media);
    const TArea f = TArea::Filtro;
    p.dim("DATA", "DATA", f);
    p.dim("TIPO_DOC", "TIPO DOC.", f);
    p.dim("SERIE", "SÉRIE", f);
    p.dim("NOME_DA_SERIE", "NOME DA SÉRIE", f);
    p.dim("ENTIDADE_ID", "ENTIDADE", f);
    p.dim("OBRA_ID", "OBRA", f);
    p.dim("ARMAZEM_ID", "ARMAZÉM", f);
    p.dim("TIPO_CODIGO", "TIPO CÓDIGO", f);
    p.dim("DESCRICAO", "DESCRIÇÃO", f);
    p.dim("UNIDADE", "UNIDADE", f);
    p.dim("IVA_ID", "IVA #", f);
    p.dim("IVA_TAXA", "IVA %", f);
    p.dim("MOEDA_ID", "MOEDA", f);
    p.dim("SEMANA", "SEMANA", f);
    p.dim("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", f);
    p.dim("NOME_DA_OBRA", "NOME DA OBRA", f);
    p.dim("NOME_DO_ARMAZEM", "NOME DO ARMAZÉM", f);
    p.dim("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", f);
    p.dim("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", f);
    p.dim("CODIGO", "CÓDIGO", f);
    p.dim("REGIAO_ID", "REGIÃO", f);
    p.dim("NOME_DA_REGIAO", "NOME DA REGIÃO", f);
    // DIA, like MES_DATA above and TRIMESTRE below, groups DATA instead of naming a field of that
    // name.
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("SUB_FAMILIA_ID", "2ª FAMÍLIA", f);
    p.dim("NOME_DA_SUB_FAMILIA", "NOME DA 2ª FAMÍLIA", f);
    p.dim("FAMILIA_ID", "1ª FAMÍLIA", f);
    p.dim("NOME_DA_FAMILIA", "NOME DA 1ª FAMÍLIA", f);
    p.dim("NOME_DA_MARCA", "NOME DA MARCA", f);
    p.dim("TRIMESTRE", "TRIMESTRE", f, TAgrupamento::Trimestre, "DATA");
    p.dim("NUMERO", "NUMERO", f);
    p.dim("MARCA_PK", "MARCA", f);
    p.dim("TIPO_ENTIDADE", "TIPO ENTIDADE", f);
    p.dim("NOME_TIPO_ENTIDADE", "NOME TIPO ENTIDADE", f);
    p.dim("FILIAL", "FILIAL", f);
    p.dim("NOME_FILIAL", "NOME FILIAL", f);
    p.dim("NOME_CATEGORIA_ARTIGO", "NOME CATEGORIA ARTIGO", f);
    p.dim("NOME_GENERO", "NOME GENERO ARTIGO", f);
    p.dim("ESTADO", "ESTADO", f);
    p.dim("DESTINO", "DESTINO", TArea::Nenhuma);
    return p.campos;
}

// Field list of the pivot by VAT rate. It opens with the VAT code and its rate as rows and the
// year as columns, with taxable amount, tax and total side by side. Both row fields are needed to
// tell apart two codes that have the same rate.
QVector<TCampo> PivotPorIvas() {
    TCampos p;
    p.dim("IVA_ID", "IVA #", TArea::Linha);
    // The number format is the last argument, so the grouping and the argument after it have to be
    // written out to reach it.
    p.dim("TAXA", "TAXA IVA %", TArea::Linha, TAgrupamento::Valor, "", "#0.00 %");
    p.dim("ANO", "ANO", TArea::Coluna);
    p.val("INCIDENCIA_BASE", "Incidência $");
    p.val("VALOR_BASE", "Valor Iva $");
    p.val("TOTAL_BASE", "Total $");
    const TArea f = TArea::Filtro;
    p.dim("NOME_DO_DOCUMENTO", "TIPO DOCUMENTO", f);
    p.dim("NOME_DA_SERIE", "NOME SÉRIE", f);
    p.dim("NOME_DA_OBRA", "NOME OBRA", f);
    p.dim("NOME_DA_ENTIDADE", "NOME ENTIDADE", f);
    p.dim("NOME_DA_REGIAO", "NOME REGIÃO", f);
    p.dim("SEMANA", "SEMANA", f);
    p.dim("DATA", "DATA", f);
    p.dim("REGIAO_ID", "REGIÃO", f);
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    // The month waits in the filter area here, while the pivots by document and by article open
    // with it as a row or a column.
    p.dim("MES_DATA", "MÊS", f, TAgrupamento::Mes, "DATA");
    p.dim("TRIMESTRE", "TRIMESTRE", f, TAgrupamento::Trimestre, "DATA");
    p.dim("ESTADO", "ESTADO", f);
    const TArea n = TArea::Nenhuma;
    p.dim("NUMERO", "NUMERO", n);
    p.dim("OBRA_ID", "OBRA", n);
    p.dim("MOEDA_ID", "MOEDA", n);
    p.dim("ENTIDADE_ID", "ENTIDADE", n);
    p.dim("OPERADOR", "OPERADOR", n);
    p.dim("SERIE", "SÉRIE", n);
    return p.campos;
}

} // namespace

// Builds a chart: the common part from Base() with offset 8, then the groups and series of the
// view. Base() must come first, since the functions called below only complete the member it
// returns.
TAnaliseMembro GraficoFacturacao(TTipoFacturacao tipo, TVistaFacturacao vista, bool clientes) {
    TAnaliseMembro m = Base(tipo, vista, clientes, "Grafica", 8, kLegendasGraficos);
    m.rotulosValores = true;
    // There is no default, so a compiler with switch warnings on can point out a view added to the
    // enum. Without a case here its chart would come out with no groups and no series.
    switch (vista) {
    case TVistaFacturacao::Documento:
        GraficoPorDocumento(m);
        break;
    case TVistaFacturacao::Ivas:
        GraficoPorIvas(m);
        break;
    case TVistaFacturacao::Artigos:
        GraficoPorArtigos(m);
        break;
    }
    return m;
}

// Builds a pivot: the common part from Base() with offset 14, then the field list of the view.
// Unlike the chart functions, which change the member they are given, the list functions return a
// vector that is assigned here.
TAnaliseMembro PivotFacturacao(TTipoFacturacao tipo, TVistaFacturacao vista, bool clientes) {
    TAnaliseMembro m = Base(tipo, vista, clientes, "Pivot", 14, kLegendasPivots);
    // Most of the field list waits in the filter area or the list, and its names are
    // looked up on every line the server reads.
    m.soColunasVistas = true;
    // The view picks the field list that matches the query chosen in Base(). The two must agree:
    // PivotPorIvas() asks for TAXA, for example, which the list by article calls IVA_TAXA.
    switch (vista) {
    case TVistaFacturacao::Documento:
        m.camposPivot = PivotPorDocumento();
        break;
    case TVistaFacturacao::Ivas:
        m.camposPivot = PivotPorIvas();
        break;
    case TVistaFacturacao::Artigos:
        m.camposPivot = PivotPorArtigos();
        break;
    }
    return m;
}

// Returns 3 kinds x 3 views x 2 sides x 2 genres = 36 members. Each chart is followed by its
// pivot, customers come before suppliers, and the views follow the enum order, not the category
// order worked out in Base().
QVector<TAnaliseMembro> GraficosPivotsFacturacao() {
    QVector<TAnaliseMembro> out;
    for (TTipoFacturacao t : {TTipoFacturacao::Facturas, TTipoFacturacao::Guias, TTipoFacturacao::Outros})
        for (TVistaFacturacao v :
             {TVistaFacturacao::Documento, TVistaFacturacao::Ivas, TVistaFacturacao::Artigos})
            for (bool clientes : {true, false})
                out << GraficoFacturacao(t, v, clientes) << PivotFacturacao(t, v, clientes);
    return out;
}
