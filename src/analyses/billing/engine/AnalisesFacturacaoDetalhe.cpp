/*
 * Builds the descriptors of the billing analyses that go below the document line: colour and size
 * cells, serial numbers and lots. Small functions each return a block of columns, and three layout
 * functions join those blocks into a full list. AnaliseFacturacaoDetalhe() derives key, category,
 * title and query name from two tables indexed by the enums and then attaches the layout.
 * PivotFacturacaoGrelhas() works the same way for the pivot, with pivot fields in place of
 * columns, and AnalisesFacturacaoDetalhe() collects the results for every kind and side. The
 * functions share only constant tables and the SQL statements, so they need no order of calls.
 */
#include "analyses/billing/engine/AnalisesFacturacaoDetalhe.h"

#include "analyses/AnalysesSql.h"
#include "analyses/common/engine/ColunasAnalise.h"

using namespace colunas;
using namespace kv::pivot;

namespace detalhe_facturacao {

// Captions of the bands the columns sit under, given as the third argument of col(), valor() and
// taxa(). Moving a column to another band means changing that argument and also its place in the
// list, or the columns of one band no longer stand together.
const QString kArtigo = QStringLiteral("ARTIGO"), kDoc = QStringLiteral("DOCUMENTO"),
              kId = QString::fromUtf8("IDENTIFICAÇÃO"), kQtd = QStringLiteral("QUANTIDADES"),
              kVal = QStringLiteral("VALORES"), kRes = QStringLiteral("RESULTADOS"),
              kDiv = QStringLiteral("DIVERSOS"), kSis = QStringLiteral("SISTEMA");

// The columns that describe the document, shared by the three layouts. With comEstado false the
// caller must add ESTADO itself if it wants it, as PorGrelhas() does to place it in another band.
QVector<TAnaliseColuna> Documento(bool comEstado) {
    QVector<TAnaliseColuna> c = {
        col("TIPO_DOC", "TIPO DOC.", kDoc, R::Nenhum, 75),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", kDoc, R::Nenhum, 150),
        col("SERIE", "SÉRIE", kDoc, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", kDoc, R::Nenhum, 120, false),
        col("NUMERO", "NUMERO", kDoc, R::Nenhum, 70),
        col("DATA", "DATA", kDoc, R::Nenhum, 85),
        col("ANO", "ANO", kDoc, R::Nenhum, 50),
        col("MES", "MÊS", kDoc, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", kDoc, R::Nenhum, 55, false),
        col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", kDoc, R::Nenhum, 120, false, kClasse),
    };
    // ESTADO goes last so that the fixed part of the block is the same with or without it.
    if (comEstado) c << col("ESTADO", "ESTADO", kDoc, R::Nenhum, 80, true, kEstado);
    return c;
}

// Who and where: entity, site, warehouse, salesman, region, families and brand. ENTIDADE_ID has to
// stay here, because AnaliseFacturacaoDetalhe() names it as the entity column of every list.
QVector<TAnaliseColuna> Identificacao() {
    return {
        col("ENTIDADE_ID", "ENTIDADE", kId, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", kId, R::Nenhum, 200),
        col("OBRA_ID", "OBRA", kId, R::Nenhum, 60, false),
        col("NOME_DA_OBRA", "NOME DA OBRA", kId, R::Nenhum, 150, false),
        col("ARMAZEM_ID", "ARMAZÉM", kId, R::Nenhum, 75),
        col("NOME_ARMAZEM", "NOME DO ARMAZÉM", kId, R::Nenhum, 120),
        col("DESTINO", "DESTINO", kId, R::Nenhum, 60, false, kDestino),
        col("VENDEDOR_ID", "VENDEDOR", kId, R::Nenhum, 60),
        col("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", kId, R::Nenhum, 140),
        col("REGIAO_ID", "REGIÃO", kId, R::Nenhum, 60),
        col("NOME_DA_REGIAO", "NOME DA REGIÃO", kId, R::Nenhum, 120),
        col("FAMILIA_ID", "1ª FAMÍLIA", kId, R::Nenhum, 80),
        col("NOME_DA_FAMILIA", "NOME DA 1ª FAMÍLIA", kId, R::Nenhum, 140),
        col("SUB_FAMILIA_ID", "2ª FAMÍLIA", kId, R::Nenhum, 80),
        col("NOME_DA_SUB_FAMILIA", "NOME DA 2ª FAMÍLIA", kId, R::Nenhum, 140),
        col("MARCA_PK", "MARCA", kId, R::Nenhum, 80),
        col("NOME_DA_MARCA", "NOME DA MARCA", kId, R::Nenhum, 120),
    };
}

// The quantities: a lot's weigh to the thousandth, a cell's count to the hundredth.
QVector<TAnaliseColuna> Quantidades(bool lotes) {
    // One format serves QTD, QTD_FACTOR and QTD_TOTAL, so the three read to the same precision.
    // UNIDADE is text and takes neither format nor sum.
    const QString formato = lotes ? kQuantidade3 : kDinheiro;
    QVector<TAnaliseColuna> c = {col("QTD", "QTD.", kQtd, R::Soma, 70, true, "", formato),
                                 col("UNIDADE", "UNIDADE", kQtd, R::Nenhum, 50),
                                 col("QTD_FACTOR", "QTD. FACTOR", kQtd, R::Soma, 70, false, "", formato),
                                 col("QTD_TOTAL", "QTD. TOTAL", kQtd, R::Soma, 70, false, "", formato)};
    return c;
}

// The amounts of the line. MOEDA_ID and CAMBIO go through col() with no summary, since adding up
// currencies or exchange rates means nothing, and CAMBIO has a format of its own. The _BASE
// amounts start hidden here, while PivotPorGrelhas() takes its money measures from _BASE fields.
QVector<TAnaliseColuna> Valores() {
    return {valor("PRECO", "PREÇO", kVal),
            valor("ILIQUIDO", "ILIQUIDO", kVal),
            valor("INCIDENCIA", "INCIDÊNCIA", kVal),
            valor("TOTAL", "TOTAL", kVal),
            col("MOEDA_ID", "MOEDA", kVal, R::Nenhum, 50, false),
            col("CAMBIO", "CÂMBIO", kVal, R::Nenhum, 80, false, "", kCambio),
            valor("PRECO_BASE", "PREÇO BASE", kVal, false),
            valor("INCIDENCIA_BASE", "INCIDÊNCIA BASE", kVal, false),
            valor("TOTAL_BASE", "TOTAL BASE", kVal, false)};
}

// Hidden with their band until the user shows them.
QVector<TAnaliseColuna> Resultados() {
    return {valor("CUSTO_UN", "CUSTO UN.", kRes, false),
            valor("CUSTO_TOTAL", "CUSTO TOTAL", kRes, false),
            valor("LUCRO_VALOR", "LUCRO", kRes, false),
            valor("CUSTO_UN_BASE", "CUSTO  UN. BASE", kRes, false),
            valor("CUSTO_TOTAL_BASE", "CUSTO TOTAL BASE", kRes, false),
            valor("LUCRO_VALOR_BASE", "LUCRO BASE", kRes, false),
            taxa("LUCRO_PERCENT", "LUCRO %", kRes, false)};
}

// The technical columns that close each layout. The flag rules LINHA, OPERADOR and ID; LASTCHANGE
// starts hidden whatever its value. LINHA comes first because it belongs to the kDiv band and the
// other three to kSis.
QVector<TAnaliseColuna> Sistema(bool visiveis) {
    return {col("LINHA", "LINHA #", kDiv, R::Nenhum, 50, visiveis),
            col("LASTCHANGE", "LASTCHANGE", kSis, R::Nenhum, 120, false),
            col("OPERADOR", "OPERADOR", kSis, R::Nenhum, 80, visiveis),
            col("ID", "ID", kSis, R::Nenhum, 60, visiveis)};
}

// The widest layout, and the one of the three that includes Resultados(). Each << with a vector
// appends all its columns, so the order of the chain is the order of the blocks.
QVector<TAnaliseColuna> PorGrelhas() {
    QVector<TAnaliseColuna> c = {
        col("CODIGO", "CÓDIGO", kArtigo, R::Nenhum, 100),
        col("NOME_DO_ARTIGO", "NOME", kArtigo, R::Nenhum, 200),
        col("REFERENCIA", "REFERÊNCIA", kArtigo, R::Nenhum, 110),
        col("HOR", "HORIZONTAL", kArtigo, R::Nenhum, 70),
        col("NOME_MEDIDA_HOR", "NOME da MEDIDA HOR.", kArtigo, R::Nenhum, 110),
        col("VER", "VERTICAL", kArtigo, R::Nenhum, 70),
        col("NOME_MEDIDA_VER", "NOME da MEDIDA VER.", kArtigo, R::Nenhum, 110),
        col("ORDEM", "ORDEM", kArtigo, R::Nenhum, 50),
    };
    c << Documento(false) << Identificacao() << Quantidades(false) << Valores() << Resultados();
    // Documento(false) left ESTADO out so that it can go here, next to LINHA, the first column of
    // Sistema(), in the same kDiv band. Passing true above would put ESTADO in the list twice.
    c << col("ESTADO", "ESTADO", kDiv, R::Nenhum, 80, true, kEstado);
    c << Sistema(true);
    return c;
}

// A serial number has no amounts: no footers.
QVector<TAnaliseColuna> PorNumSeries() {
    QVector<TAnaliseColuna> c = {
        col("CODIGO", "CÓDIGO", kArtigo, R::Nenhum, 100),
        col("NOME_DO_ARTIGO", "NOME", kArtigo, R::Nenhum, 200),
        col("NUMSERIE", "NÚMERO DE SÉRIE", kArtigo, R::Nenhum, 140),
        col("NUMSERIE_ORIGEM", "NÚMERO DE SÉRIE (ORIGEM)", kArtigo, R::Nenhum, 140),
    };
    // Sistema(false) still adds ID and LINHA, only hidden, so the key column named by the member
    // exists in this list too.
    c << Documento(true) << Identificacao() << Sistema(false);
    return c;
}

// Here the amounts come before the identification, the reverse of PorGrelhas(), and there is no
// Resultados() block. VALOR sits with the lot's own data and has the money format but no sum,
// unlike the quantities that follow.
QVector<TAnaliseColuna> PorLotes() {
    QVector<TAnaliseColuna> c = {
        col("CODIGO", "CÓDIGO", kArtigo, R::Nenhum, 100),
        col("NOME_DO_ARTIGO", "NOME", kArtigo, R::Nenhum, 200),
        col("LOTE", "LOTE", kArtigo, R::Nenhum, 110),
        col("LOTE_ORIGEM", "LOTE (ORIGEM)", kArtigo, R::Nenhum, 110),
        col("DATA_FABRICO", "DATA de FABRICO", kArtigo, R::Nenhum, 115),
        col("DATA_VALIDADE", "DATA de VALIDADE", kArtigo, R::Nenhum, 120),
        col("VALOR", "VALOR", kArtigo, R::Nenhum, 80, true, "", kDinheiro),
    };
    c << Documento(true) << Quantidades(true) << Valores() << Identificacao() << Sistema(false);
    return c;
}

// What changes with the kind of document: the part it adds to the member's key and to the query
// name, the base of its category numbers, and the word for the title on the customer and on the
// supplier side.
struct Tipo {
    const char* chave;
    const char* query;
    int categoria;
    const char* palavra;
    const char* palavraFornecedores;
};
// Indexed by int(TTipoFacturacao), so the rows must keep the order Facturas, Guias, Outros. The
// words are read as Latin-1, so they must stay plain ASCII: an accented letter in UTF-8 takes two
// bytes and would show as two characters.
const Tipo kTipos[] = {{"Fact", "FACT", 70800, "VENDAS", "COMPRAS"},
                       {"Guias", "GUIAS", 71200, "GUIAS", "GUIAS"},
                       {"Outros", "OUTROS", 71300, "DOCUMENTOS DIVERSOS", "DOCUMENTOS DIVERSOS"}};

// Picks the text of the side. It is meant for ASCII pieces such as "CLI" or "(FORNECEDORES)";
// accented text must go through QString::fromUtf8() instead.
QString lado(bool clientes, const char* cli, const char* forn) {
    return QLatin1String(clientes ? cli : forn);
}

// Starts with article, horizontal measure and VER as rows, year and month as columns, and the
// other fields waiting in the filter area or outside the layout. MES_DATA, TRIMESTRE and DIA are
// three groupings of the same DATA field, by month, quarter and weekday.
QVector<TCampo> PivotPorGrelhas() {
    TCampos p;
    p.dim("NOME_DO_ARTIGO", "NOME DO ARTIGO", TArea::Linha);
    p.dim("NOME_MEDIDA_HOR", "MEDIDA HOR.", TArea::Linha);
    p.dim("VER", "VER", TArea::Linha);
    p.dim("ANO", "ANO", TArea::Coluna);
    p.dim("MES_DATA", "MÊS", TArea::Coluna, TAgrupamento::Mes, "DATA");
    // QTD carries both flags, so it can serve as a measure or as a dimension. The summary has to
    // be written out because the flags come after it in the argument list.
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
    p.val("IDADE_ENTIDADE", "IDADE ENTIDADE", true, TResumo::Media);
    const TArea f = TArea::Filtro;
    p.dim("TRIMESTRE", "TRIMESTRE", f, TAgrupamento::Trimestre, "DATA");
    p.dim("DATA", "DATA", f);
    p.dim("TIPO_DOC", "TIPO DOC.", f);
    p.dim("SERIE", "SÉRIE", f);
    p.dim("NOME_DA_SERIE", "NOME DA SÉRIE", f);
    p.dim("ARMAZEM_ID", "ARMAZÉM", f);
    p.dim("NOME_ARMAZEM", "NOME DO ARMAZÉM", f);
    p.dim("UNIDADE", "UNIDADE", f);
    p.dim("MOEDA_ID", "MOEDA", f);
    p.dim("SEMANA", "SEMANA", f);
    p.dim("ENTIDADE_ID", "ENTIDADE", f);
    p.dim("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", f);
    p.dim("VENDEDOR_ID", "VENDEDOR", f);
    p.dim("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", f);
    p.dim("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", f);
    p.dim("CODIGO", "CÓDIGO", f);
    p.dim("REGIAO_ID", "REGIÃO", f);
    p.dim("NOME_DA_REGIAO", "NOME DA REGIÃO", f);
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("SUB_FAMILIA_ID", "SUB-FAMÍLIA", f);
    p.dim("NOME_DA_SUB_FAMILIA", "NOME DA SUB-FAMÍLIA", f);
    p.dim("FAMILIA_ID", "FAMÍLIA", f);
    p.dim("NOME_DA_FAMILIA", "NOME DA FAMÍLIA", f);
    p.dim("MARCA_PK", "MARCA", f);
    p.dim("NOME_DA_MARCA", "NOME DA MARCA", f);
    p.dim("REFERENCIA", "REFERÊNCIA", f);
    p.dim("HOR", "HOR", f);
    p.dim("NOME_MEDIDA_VER", "MEDIDA VER.", f);
    p.dim("TIPO_ENTIDADE", "TIPO ENTIDADE", f);
    p.dim("NOME_TIPO_ENTIDADE", "NOME TIPO ENTIDADE", f);
    p.dim("FILIAL", "FILIAL", f);
    p.dim("NOME_FILIAL", "NOME FILIAL", f);
    p.dim("NOME_CATEGORIA_ARTIGO", "NOME CATEGORIA ARTIGO", f);
    p.dim("NOME_GENERO", "NOME GENERO ARTIGO", f);
    p.dim("ESTADO", "ESTADO", f);
    const TArea n = TArea::Nenhuma;
    p.dim("DESTINO", "DESTINO", n);
    p.dim("OBRA_ID", "OBRA", n);
    p.dim("NOME_DA_OBRA", "NOME DA OBRA", n);
    return p.campos;
}

} // namespace detalhe_facturacao

TAnaliseMembro AnaliseFacturacaoDetalhe(TTipoFacturacao tipo, TDetalheFacturacao detalhe, bool clientes) {
    struct Detalhe {
        const char* chave;
        const char* query;
        int categoria;
        const char* palavra;
        const char* tabela;
        const char* dados; // the templates' name of the list
    };
    // Indexed by int(TDetalheFacturacao), so the rows must follow the order of that enum. The
    // number is added to the category base of the kind; 5, 6 and 7 stay clear of the 17 that the
    // colour and size pivot adds.
    static const Detalhe detalhes[] = {
        {"Grelhas", "GRELHAS", 5, "CORES E TAMANHOS", "DOCUMENTOS_GRELHAS", "DBListFactGrelhas"},
        {"NumSeries", "NUMSERIES", 6, "NÚMEROS DE SÉRIE", "DOCUMENTOS_NUMSERIES", "DBListFactNumSeries"},
        {"Lotes", "LOTES", 7, "LOTES", "DOCUMENTOS_LOTES", "DBListFactLotes"}};
    const detalhe_facturacao::Tipo& t = detalhe_facturacao::kTipos[int(tipo)];
    const Detalhe& d = detalhes[int(detalhe)];

    TAnaliseMembro m;
    // Sales by colour and size for customers give "EnsureHostedAnaliseFactGrelhasCliForm". The
    // three values go into one arg() call, which replaces all the markers in a single pass.
    m.chave = QStringLiteral("EnsureHostedAnalise%1%2%3Form")
                  .arg(QLatin1String(t.chave), QLatin1String(d.chave),
                       detalhe_facturacao::lado(clientes, "Cli", "For"));
    // Suppliers sit 50 above customers. Lots on supplier delivery notes give 71200 + 50 + 7 =
    // 71257. An offset of 50 or more would run into the supplier numbers.
    m.categoria = t.categoria + (clientes ? 0 : 50) + d.categoria;
    m.titulo = QStringLiteral("LISTAGEM DE %1 POR %2 %3")
                   .arg(QString::fromLatin1(clientes ? t.palavra : t.palavraFornecedores),
                        QString::fromUtf8(d.palavra),
                        detalhe_facturacao::lado(clientes, "(CLIENTES)", "(FORNECEDORES)"));
    m.query = QStringLiteral("ANALISE_%1%2_%3")
                  .arg(QLatin1String(t.query), QLatin1String(d.query),
                       detalhe_facturacao::lado(clientes, "CLI", "FOR"));
    // The member keeps a pointer, not a copy, so the object behind AnalysesStatements() must
    // outlive it.
    m.sql = &AnalysesStatements();
    m.dadosRelatorio = QLatin1String(d.dados);
    m.tabela = QLatin1String(d.tabela);
    // Sistema() puts ID in all three layouts; removing it there would leave this name without a
    // column.
    m.colunaChave = QStringLiteral("ID");
    // The side comes from the row's document type: a purchase row opens the supplier.
    m.colunaEntidade = QStringLiteral("ENTIDADE_ID");
    m.destino = clientes ? 0 : 1;
    m.accoes = AccaoEntidade | AccaoArtigo | AccaoObra | AccaoDocumento | AccaoPreVisualizar;
    // The colour/size select also feeds the pivot, which reads more than the list shows.
    m.outrasOcultas = true;
    // There is no default, so a compiler with switch warnings on can point out a detail added to
    // the enum without a layout.
    switch (detalhe) {
    case TDetalheFacturacao::Grelhas:
        m.colunas = detalhe_facturacao::PorGrelhas();
        break;
    case TDetalheFacturacao::NumSeries:
        m.colunas = detalhe_facturacao::PorNumSeries();
        break;
    case TDetalheFacturacao::Lotes:
        m.colunas = detalhe_facturacao::PorLotes();
        break;
    }
    // Has to follow the switch, since it works on the columns that the switch has just assigned.
    AjustarLarguras(m.colunas);
    return m;
}

// The pivot over colours and sizes. It fills camposPivot and sets no columns, key column or
// actions, which belong to the lists.
TAnaliseMembro PivotFacturacaoGrelhas(TTipoFacturacao tipo, bool clientes) {
    static const char* const legendas[3][2] = {
        {"Análise Dinâmica de Vendas por Cores e Tamanhos",
         "Análise Dinâmica de Compras por Cores e Tamanhos"},
        {"Análise Dinâmica de Guias por Cores e Tamanhos (Clientes)",
         "Análise Dinâmica de Guias por Cores e Tamanhos (Fornecedores)"},
        {"Análise Dinâmica de Documentos Diversos por Cores e Tamanhos (Clientes)",
         "Análise Dinâmica de Documentos Diversos por Cores e Tamanhos (Fornecedores)"}};
    const detalhe_facturacao::Tipo& t = detalhe_facturacao::kTipos[int(tipo)];
    TAnaliseMembro m;
    m.chave = QStringLiteral("EnsureHostedAnalisePivot%1Grelhas%2Form")
                  .arg(QLatin1String(t.chave), detalhe_facturacao::lado(clientes, "Cli", "For"));
    // Other documents on the supplier side give 71300 + 50 + 17 = 71367.
    m.categoria = t.categoria + (clientes ? 0 : 50) + 17;
    m.titulo = QString::fromUtf8(legendas[int(tipo)][clientes ? 0 : 1]);
    // The same query name that the Grelhas list builds, for example ANALISE_FACTGRELHAS_CLI. A
    // change to that select therefore affects both, and it must return the fields of PorGrelhas()
    // as well as those of PivotPorGrelhas().
    m.query = QStringLiteral("ANALISE_%1GRELHAS_%2")
                  .arg(QLatin1String(t.query), detalhe_facturacao::lado(clientes, "CLI", "FOR"));
    m.sql = &AnalysesStatements();
    m.destino = clientes ? 0 : 1;
    m.camposPivot = detalhe_facturacao::PivotPorGrelhas();
    // As the other billing pivots: closed documents only.
    m.condicao = QStringLiteral("ESTADO = 1");
    return m;
}

// For each kind the customer side comes first: its three lists, then its pivot, then the same four
// for suppliers.
QVector<TAnaliseMembro> AnalisesFacturacaoDetalhe() {
    QVector<TAnaliseMembro> out;
    for (TTipoFacturacao t : {TTipoFacturacao::Facturas, TTipoFacturacao::Guias, TTipoFacturacao::Outros})
        for (bool clientes : {true, false}) {
            for (TDetalheFacturacao d :
                 {TDetalheFacturacao::Grelhas, TDetalheFacturacao::NumSeries, TDetalheFacturacao::Lotes})
                out << AnaliseFacturacaoDetalhe(t, d, clientes);
            out << PivotFacturacaoGrelhas(t, clientes);
        }
    return out;
}
