/*
 * Describes three analyses of bank movements as plain data: a listing with its columns, a chart
 * with its drill groups and series, and a pivot with its fields. All three name the same
 * statement, ANALISE_BANCOS, so a field renamed or dropped there has to be followed in each of
 * them. Nothing is read here: the function fills the members and hands them back by value. The
 * names are given as text, so the compiler does not notice one that the statement lacks.
 */
#include "invoicing/engine/AnalisesBancos.h"

#include "invoicing/InvoicingSql.h"

QVector<TAnaliseMembro> AnalisesBancos() {
    TAnaliseMembro lista;
    lista.chave = QStringLiteral("EnsureAnaliseBancosForm");
    lista.categoria = 71101;
    lista.titulo = QString::fromUtf8("ANÁLISE DE MOVIMENTOS BANCÁRIOS");
    lista.tituloInicial = QString::fromUtf8("Análise de Movimentos Bancários");
    lista.query = QStringLiteral("ANALISE_BANCOS");
    // Only the address of the statements is kept, here and in the two other members, so what it
    // points to has to outlive them.
    lista.sql = &InvoicingStatements();
    lista.dadosRelatorio = QStringLiteral("DBAnaliseBancosQuery");
    lista.tabela = QStringLiteral("BANCOS_MOVIMENTOS");
    lista.colunaChave = QStringLiteral("ID");
    lista.preview = QStringLiteral("OBS");
    // A row opens nothing.
    lista.accoes = 0;
    // Each listed column names one of these four headings as its group, so a heading changed here
    // changes for all the columns that share it.
    const QString id = QString::fromUtf8("IDENTIFICAÇÃO"), fin = QString::fromUtf8("INFORMAÇÃO FINANCEIRA"),
                  div = QStringLiteral("DIVERSOS"), sis = QStringLiteral("SISTEMA");
    // The first pattern shows two decimals and serves the amounts in the account's currency; the
    // second shows six and serves the _BASE amounts and the rate. An amount of 1234.5 shows as
    // 1,234.50 with the one and 1,234.500000 with the other, separators aside.
    const QString moeda = QStringLiteral("#,##0.00"), base = QStringLiteral("#,##0.000000");
    using R = TRodape;
    // Each entry gives field, caption, group, footer and width, then, where needed, a flag that is
    // false for fields kept out of the list, an editor name and a number format. The places are
    // positional: MES spells out true just to reach its editor, and DEBITO passes {} for the
    // editor to reach its format. Only DEBITO and CREDITO are summed in the footer; the balances
    // have none, and CONTA_PK, RUBRICA_ID and NOME_RUBRICA are counted.
    lista.colunas = {
        {QStringLiteral("CONTA_PK"), QStringLiteral("CONTA"), id, R::Contagem, 80},
        {QStringLiteral("NOME_CONTA"), QStringLiteral("NOME DA CONTA"), id, R::Nenhum, 180},
        {QStringLiteral("DATA_DOC"), QStringLiteral("DATA DOC."), fin, R::Nenhum, 90},
        {QStringLiteral("DATA_MOV"), QStringLiteral("DATA_MOV"), fin, R::Nenhum, 90, false},
        {QStringLiteral("DOCUMENTO"), QStringLiteral("DOCUMENTO"), fin, R::Nenhum, 100},
        {QStringLiteral("DESCRICAO"), QString::fromUtf8("DESCRIÇÃO"), fin, R::Nenhum, 220},
        {QStringLiteral("RUBRICA_ID"), QString::fromUtf8("ID RÚBRICA"), fin, R::Contagem, 90},
        {QStringLiteral("NOME_RUBRICA"), QString::fromUtf8("NOME RÚBRICA"), fin, R::Contagem, 180},
        {QStringLiteral("DEBITO"), QString::fromUtf8("DÉBITO"), fin, R::Soma, 100, true, {}, moeda},
        {QStringLiteral("CREDITO"), QString::fromUtf8("CRÉDITO"), fin, R::Soma, 100, true, {}, moeda},
        {QStringLiteral("SALDO"), QStringLiteral("SALDO"), fin, R::Nenhum, 100, true, {}, moeda},
        {QStringLiteral("SALDO_ANTERIOR"),
         QStringLiteral("SALDO ANTERIOR"),
         fin,
         R::Nenhum,
         100,
         false,
         {},
         moeda},
        {QStringLiteral("DEBITO_BASE"),
         QString::fromUtf8("DÉBITO BASE"),
         fin,
         R::Nenhum,
         100,
         false,
         {},
         base},
        {QStringLiteral("CREDITO_BASE"),
         QString::fromUtf8("CRÉDITO BASE"),
         fin,
         R::Nenhum,
         100,
         false,
         {},
         base},
        {QStringLiteral("SALDO_BASE"), QStringLiteral("SALDO BASE"), fin, R::Nenhum, 100, false, {}, base},
        {QStringLiteral("SALDO_ANTERIOR_BASE"),
         QStringLiteral("SALDO ANTERIOR BASE"),
         fin,
         R::Nenhum,
         100,
         false,
         {},
         base},
        {QStringLiteral("CAMBIO"), QStringLiteral("CAMBIO"), fin, R::Nenhum, 90, false, {}, base},
        {QStringLiteral("SALDO_REAL"), QStringLiteral("SALDO REAL"), fin, R::Nenhum, 100, true, {}, moeda},
        {QStringLiteral("SALDO_REAL_BASE"),
         QStringLiteral("SALDO REAL BASE"),
         fin,
         R::Nenhum,
         100,
         false,
         {},
         base},
        {QStringLiteral("SALDO_REAL_ANTERIOR"),
         QStringLiteral("SALDO REAL ANTERIOR"),
         fin,
         R::Nenhum,
         100,
         false,
         {},
         moeda},
        {QStringLiteral("SALDO_REAL_ANTERIOR_BASE"),
         QStringLiteral("SALDO REAL ANT. BASE"),
         fin,
         R::Nenhum,
         100,
         false,
         {},
         base},
        {QStringLiteral("VISTO"), QStringLiteral("V."), div, R::Nenhum, 40},
        {QStringLiteral("TRANSFERENCIA"), QStringLiteral("T."), div, R::Nenhum, 40},
        {QStringLiteral("ANO"), QStringLiteral("ANO"), div, R::Nenhum, 60},
        {QStringLiteral("MES"), QString::fromUtf8("MÊS"), div, R::Nenhum, 90, true,
         QStringLiteral("EditRepository_Meses")},
        {QStringLiteral("SEMANA"), QStringLiteral("SEMANA"), div, R::Nenhum, 70},
        {QStringLiteral("OBS"), QString::fromUtf8("OBSERVAÇÃO"), div, R::Nenhum, 200},
        {QStringLiteral("REF2TIPO"), QStringLiteral("REF2TIPO"), div, R::Nenhum, 70, false},
        {QStringLiteral("REF2ID"), QStringLiteral("REF2ID"), div, R::Nenhum, 70, false},
        {QStringLiteral("ID"), QStringLiteral("ID"), sis, R::Nenhum, 70},
        // Read but not listed.
        {QStringLiteral("CONTA_ID"), {}, {}, R::Nenhum, 0, false},
        {QStringLiteral("NUMERO_CONTA"), {}, {}, R::Nenhum, 0, false},
        {QStringLiteral("BANCO_ID"), {}, {}, R::Nenhum, 0, false},
        {QStringLiteral("NOME_BANCO"), {}, {}, R::Nenhum, 0, false},
        {QStringLiteral("MOEDA"), {}, {}, R::Nenhum, 0, false},
        {QStringLiteral("TIPO_MOVIMENTO"), {}, {}, R::Nenhum, 0, false},
        {QStringLiteral("NOME_TIPO_MOVIMENTO"), {}, {}, R::Nenhum, 0, false},
    };
    // The chart has no columns of its own: groups and series take their place over the same
    // statement, and their field names must match what it returns.
    TAnaliseMembro grafico;
    grafico.chave = QStringLiteral("EnsureAnaliseGraficaBankMovsForm");
    grafico.categoria = 71102;
    grafico.titulo = QString::fromUtf8("Análise Gráfica de Movimentos Bancários");
    grafico.query = QStringLiteral("ANALISE_BANCOS");
    grafico.sql = &InvoicingStatements();
    // The data groups in drill order; the account's and heading's codes are left out of
    // the drill, as the names stand for them.
    grafico.grupos = {{QStringLiteral("NOME_CONTA"), QStringLiteral("NOME da CONTA")},
                      {QStringLiteral("NOME_TIPO_MOVIMENTO"), QStringLiteral("NOME do TIPO de MOVIMENTO")},
                      {QStringLiteral("NOME_RUBRICA"), QString::fromUtf8("NOME da RÚBRICA")},
                      {QStringLiteral("ANO"), QStringLiteral("ANO")},
                      {QStringLiteral("MES"), QString::fromUtf8("MÊS"), TGrupoGrafico::Nomes::Mes},
                      {QStringLiteral("SEMANA"), QStringLiteral("SEMANA")}};
    // The series take the _BASE amounts, not those in each account's currency, so that accounts in
    // different currencies can be drawn on one scale.
    grafico.series = {{QStringLiteral("CREDITO_BASE"), QString::fromUtf8("CRÉDITO")},
                      {QStringLiteral("DEBITO_BASE"), QString::fromUtf8("DÉBITO")},
                      {QStringLiteral("SALDO_BASE"), QStringLiteral("SALDO")}};
    TAnaliseMembro pivot;
    pivot.chave = QStringLiteral("EnsureAnalisePivotBankMovsForm");
    pivot.categoria = 71103;
    pivot.titulo = QString::fromUtf8("Análise Dinâmica de Movimentos Bancários");
    pivot.query = QStringLiteral("ANALISE_BANCOS");
    pivot.sql = &InvoicingStatements();
    using namespace kv::pivot;
    // Dimensions go to rows, columns or the filter; the measures only to the data.
    const unsigned dimensao = (1u << unsigned(TArea::Linha)) | (1u << unsigned(TArea::Coluna)) |
                              (1u << unsigned(TArea::Filtro)) | (1u << unsigned(TArea::Nenhuma));
    // Each mask has one bit per area, at the position of the area's enum value: an area with value
    // 3 is 1u << 3 = 8. Nenhuma is in both masks, so a field of either sort may also be in no
    // area.
    const unsigned medida = (1u << unsigned(TArea::Dados)) | (1u << unsigned(TArea::Nenhuma));
    // Makes a dimension. A field whose name is not the source column gives the column in origem:
    // TRIMESTRE and MES_DATA both read DATA_DOC and differ in their grouping, so 17 May falls in
    // the second quarter for the one and in May for the other. Captions go through fromUtf8 as
    // they may carry accents; the field names are plain ASCII.
    const auto campo = [&](const char* nome, const char* legenda, TArea area, int ordem,
                           TAgrupamento agrupamento = TAgrupamento::Valor, const char* origem = "") {
        TCampo c;
        c.nome = QString::fromLatin1(nome);
        c.legenda = QString::fromUtf8(legenda);
        c.area = area;
        c.ordem = ordem;
        c.areasPermitidas = dimensao;
        c.agrupamento = agrupamento;
        c.origem = QString::fromLatin1(origem);
        return c;
    };
    // Makes a measure. It takes no area, as its mask allows only the data area or none, and medida
    // sets it apart from a dimension. Its format has no thousands separator: 1234.5 shows as
    // 1234.50.
    const auto valor = [&](const char* nome, const char* legenda, int ordem, bool visivel) {
        TCampo c;
        c.nome = QString::fromLatin1(nome);
        c.legenda = QString::fromUtf8(legenda);
        c.area = TArea::Dados;
        c.ordem = ordem;
        c.areasPermitidas = medida;
        c.medida = true;
        c.visivel = visivel;
        c.formato = QStringLiteral("0.00");
        return c;
    };
    // The opening layout has accounts down, years across, and debits and credits in the cells;
    // SALDO_BASE has its place among the data but starts hidden. The order number starts again at
    // 0 in each area: the data run from 0 to 2 and the filters from 0 to 11, so a further filter
    // would take 12.
    pivot.camposPivot = {
        campo("NOME_CONTA", "NOME da CONTA", TArea::Linha, 0),
        campo("ANO", "ANO", TArea::Coluna, 0),
        valor("DEBITO_BASE", "DÉBITOS", 0, true),
        valor("CREDITO_BASE", "CRÉDITOS", 1, true),
        valor("SALDO_BASE", "SALDO", 2, false),
        campo("DATA", "DATA", TArea::Filtro, 0, TAgrupamento::Valor, "DATA_DOC"),
        campo("CONTA_PK", "CONTA", TArea::Filtro, 1),
        campo("TIPO_MOVIMENTO", "TIPO de MOVIMENTO", TArea::Filtro, 2),
        campo("DOCUMENTO", "DOCUMENTO", TArea::Filtro, 3),
        campo("RUBRICA_ID", "RÚBRICA", TArea::Filtro, 4),
        campo("MOEDA", "MOEDA", TArea::Filtro, 5),
        campo("NOME_TIPO_MOVIMENTO", "NOME do TIPO de MOVIMENTO", TArea::Filtro, 6),
        campo("TRIMESTRE", "TRIMESTRE", TArea::Filtro, 7, TAgrupamento::Trimestre, "DATA_DOC"),
        campo("NOME_RUBRICA", "NOME da RÚBRICA", TArea::Filtro, 8),
        campo("MES_DATA", "MÊS", TArea::Filtro, 9, TAgrupamento::Mes, "DATA_DOC"),
        campo("DIA", "DIA", TArea::Filtro, 10, TAgrupamento::Valor, "DATA_DOC"),
        campo("SEMANA", "SEMANA", TArea::Filtro, 11),
    };
    return {lista, grafico, pivot};
}
