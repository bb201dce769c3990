/*
 * Builds the analysis members for orders: lists, charts and pivots, each for customers and for
 * suppliers. A view is a row of kVistas, from which Lista, Grafico and Pivot derive the opener
 * key, the category and the statement name, before adding the columns, chart groups and series, or
 * pivot fields of that view. The three kinds share one select per view and side, so a change to
 * that select reaches the list, its chart and its pivot together. Todas puts the members in order
 * for the public functions at the end.
 */
#include "analyses/orders/engine/AnalisesEncomendas.h"

#include "analyses/AnalysesSql.h"
#include "core/analysis/engine/CamposPivot.h"

using namespace kv::pivot;

namespace membros_encomendas {

using R = TRodape;
// Two decimals serve amounts, quantities and percentages alike, while exchange rates get five.
// These strings are built during static initialisation, so the members should not be asked for
// from another file's static object, which may be built earlier.
const QString kDinheiro = QStringLiteral("#,##0.00");
const QString kCambio = QStringLiteral("#,##0.00000");
// Look-up names, passed as the lookup argument of col for columns that hold a code. They are plain
// C strings because col takes const char*; a look-up needed by a single column is written in place
// instead.
const char* const kMeses = "EditRepository_Meses";
const char* const kEstado = "EditRepository_EstadoDocumento";
const char* const kSituacao = "EditRepository_Estado_Encomendas";
const char* const kClasse = "EditRepository_ClasseDoc";
const char* const kDestino = "EditRepository_Destino";
const char* const kVisto = "EditRepository_FilterCheckBoxItem";
const char* const kTipoLinha = "EditRepository_TipoArtigoLinha";
const char* const kSaft = "EditRepository_TipoArtigoSAFT";

// Shortens ColunaAnalise for the tables below. The arguments are positional, so a column that
// needs a format but no look-up must pass "" before it, as CAMBIO does.
TAnaliseColuna col(const char* campo, const char* legenda, const QString& banda, R rodape, int largura,
                   bool visivel = true, const char* lookup = "", const QString& formato = {}) {
    return ColunaAnalise(campo, legenda, banda, rodape, largura, visivel, lookup, formato);
}
// An amount or a quantity: summed in the footers.
TAnaliseColuna soma(const char* campo, const char* legenda, const QString& banda, bool visivel = true) {
    return col(campo, legenda, banda, R::Soma, 95, visivel, "", kDinheiro);
}
// A rate: a sum of rates is no figure, so the footers give their average.
TAnaliseColuna taxa(const char* campo, const char* legenda, const QString& banda, bool visivel = true) {
    return col(campo, legenda, banda, R::Media, 80, visivel, "", kDinheiro);
}

// The twelve user fields, six texts at width 100 and then three dates and three numbers at 85.
// They start hidden, with the field's name as caption and no footer, the numbers included. The
// columns are appended to c, so the place of the call decides where the band appears.
void utilizador(QVector<TAnaliseColuna>& c, const QString& banda) {
    for (const char* f : {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C"})
        c << col(f, f, banda, R::Nenhum, 100, false);
    for (const char* f : {"USER1D", "USER2D", "USER3D", "USER1N", "USER2N", "USER3N"})
        c << col(f, f, banda, R::Nenhum, 85, false);
}

// The order's fulfilment: its state, ordered, satisfied and pending quantities.
void Situacao(QVector<TAnaliseColuna>& c, const QString& banda, bool comTotal) {
    // The percentages go through taxa, not soma: two orders satisfied at 50 and 100 give a footer
    // of 75, where a sum would show 150. Without comTotal the ordered quantity is left out and the
    // other columns keep their order.
    c << col("SITUACAO", "SITUAÇÃO", banda, R::Nenhum, 160, true, kSituacao);
    if (comTotal) c << soma("QTD_TOTAL", "QTD. TOTAL", banda);
    c << soma("QTD_SATISFEITA", "QTD. SATISFEITA", banda)
      << taxa("PER_SATISFEITA", "QTD. SATISFEITA %", banda) << soma("QTD_PENDENTE", "QTD. PENDENTE", banda)
      << taxa("PER_PENDENTE", "QTD. PENDENTE %", banda);
}

// The columns of the list that has one row per order. Only the start of the table is a literal;
// the rest is appended in steps, because one column needs a change after it is built and two
// groups come from helpers. The order of the steps is the order of the columns.
QVector<TAnaliseColuna> PorDocumento() {
    // A band is known by its text, so the columns of a band take the same constant and stand next
    // to each other in the list.
    const QString doc = QStringLiteral("DOCUMENTO"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  val = QStringLiteral("VALORES"), sit = QString::fromUtf8("SITUAÇÃO"),
                  com = QStringLiteral("COMERCIAL"), div = QStringLiteral("DIVERSOS"),
                  usr = QStringLiteral("CAMPOS DE UTILIZADOR"), sis = QStringLiteral("SISTEMA");
    // The amounts come in two sets: the plain ones, mostly visible, and their _BASE partners,
    // which start hidden. The chart and the pivot of this view read the _BASE set, so those fields
    // must stay in the select although the list does not show them at first.
    QVector<TAnaliseColuna> c = {
        col("TIPO_DOC", "TIPO DOC.", doc, R::Nenhum, 75),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", doc, R::Nenhum, 150),
        col("SERIE", "SÉRIE", doc, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", doc, R::Nenhum, 120, false),
        col("NUMERO", "NÚMERO", doc, R::Nenhum, 70),
        col("DATA", "DATA", doc, R::Nenhum, 85),
        col("HORA", "HORA", doc, R::Nenhum, 60),
        col("ANO", "ANO", doc, R::Nenhum, 50),
        col("MES", "MÊS", doc, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", doc, R::Nenhum, 55, false),
        col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, R::Nenhum, 120, false, kClasse),
        col("REFERENCIA", "REFERÊNCIA", id, R::Nenhum, 90),
        col("DATA_ENTREGA", "DATA DE ENTREGA", id, R::Nenhum, 115),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", id, R::Nenhum, 200),
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60, false),
        col("NOME_DA_OBRA", "NOME DA OBRA", id, R::Nenhum, 150, false),
        col("ARMAZEM_ID", "ARMAZÉM", id, R::Nenhum, 75),
        col("NOME_ARMAZEM", "NOME DO ARMAZÉM", id, R::Nenhum, 120),
        col("DESTINO", "DESTINO", id, R::Nenhum, 90, true, kDestino),
        col("VENDEDOR_ID", "VENDEDOR ID", id, R::Nenhum, 60, false),
        taxa("DESCONTO_FINAL", "DESC. FINAL %", val),
        soma("T_DESCONTO", "DESCONTO $", val),
        soma("T_DESCONTO_FINAL", "DESC. FINAL $", val),
        soma("T_ILIQUIDO", "ILIQUIDO $", val),
        soma("T_LIQUIDO", "LIQUIDO $", val),
        soma("T_IVA", "IVA $", val),
        soma("T_IRS", "IRS $", val, false),
        soma("TOTAL", "TOTAL $", val),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", val, R::Nenhum, 80, false, "", kCambio),
        soma("T_DESCONTO_BASE", "DESCONTO €", val, false),
        soma("T_DESCONTO_FINAL_BASE", "DESC. FINAL €", val, false),
        soma("T_ILIQUIDO_BASE", "ILIQUIDO €", val, false),
        soma("T_LIQUIDO_BASE", "LIQUIDO €", val, false),
        soma("T_IVA_BASE", "IVA €", val, false),
        soma("T_IRS_BASE", "IRS €", val, false),
        soma("TOTAL_BASE", "TOTAL €", val, false),
        soma("T_CUSTO", "CUSTO $", val, false),
        soma("T_LUCRO", "LUCRO $", val, false),
        soma("T_CUSTO_BASE", "CUSTO €", val, false),
        soma("T_LUCRO_BASE", "LUCRO €", val, false),
    };
    // Built as a variable because escolhivel is not among col's arguments. It has to be set before
    // the append below, which stores a copy; a later change to tipoValor would not reach the list.
    TAnaliseColuna tipoValor =
        col("TIPOVALOR", "TIPO VALOR", val, R::Nenhum, 90, false, "EditRepository_TipoValor");
    tipoValor.escolhivel = false;
    // IRS_TAXA is a rate but takes no footer at all, which is why it goes through col with the
    // two-decimal format and not through taxa.
    c << tipoValor << col("VALOR_DELTA", "VALOR DELTA", val, R::Nenhum, 60, false)
      << col("IRS_TAXA", "IRS %", val, R::Nenhum, 60, false, "", kDinheiro)
      << col("IRS_DEDUZIR", "DEDUZIR IRS?", val, R::Nenhum, 60, false, kVisto);
    // Called here so that the SITUAÇÃO band falls between the values and the commercial terms.
    // This is the one list that takes the fulfilment columns from the helper.
    Situacao(c, sit, true);
    c << col("COND_PAG_ID", "COND. PAG.", com, R::Nenhum, 60)
      << col("NOME_COND_PAG", "CONDIÇÕES DE PAGAMENTO", com, R::Nenhum, 140)
      << col("FORMA_PAG_ID", "FORMA PAG.", com, R::Nenhum, 60)
      << col("NOME_FORMA_PAG", "FORMA DE PAGAMENTO", com, R::Nenhum, 140)
      << col("PRECO_VENDA", "PREÇO VENDA", com, R::Nenhum, 80, true, "EditRepository_Precos")
      << col("DATA_VENCIMENTO", "VENCIMENTO", com, R::Nenhum, 85)
      << col("REGIAO_ID", "REGIÃO", com, R::Nenhum, 60)
      << col("NOME_DA_REGIAO", "NOME DA REGIÃO", com, R::Nenhum, 120);
    c << col("ESTADO", "ESTADO", div, R::Nenhum, 80, true, kEstado)
      << col("LINHAS", "LINHAS", div, R::Nenhum, 50) << col("RUBRICA_ID", "RÚBRICA ID", div, R::Nenhum, 80)
      << col("NOME_DA_RUBRICA", "NOME DA RÚBRICA", div, R::Nenhum, 140)
      << col("LOCAL_CARGA", "LOCAL DE CARGA", div, R::Nenhum, 120)
      << col("LOCAL_DESCARGA", "LOCAL DE DESCARGA", div, R::Nenhum, 120)
      << col("EXPEDICAO", "EXPEDIÇÃO", div, R::Nenhum, 100) << col("OBS1", "OBS1", div, R::Nenhum, 150)
      << col("OBS2", "OBS2", div, R::Nenhum, 150);
    // Placed before the system columns, so the hidden user fields do not come last when someone
    // makes them visible.
    utilizador(c, usr);
    c << col("OPERADOR", "OPERADOR", sis, R::Nenhum, 80)
      << col("DATA_REGISTO", "DATA REGISTO", sis, R::Nenhum, 120)
      << col("LASTCHANGE", "LASTCHANGE", sis, R::Nenhum, 120) << col("ID", "ID", sis, R::Nenhum, 60);
    return c;
}

// The columns of the list with one row per order line, its ID being the key in ENCOMENDAS_LINHAS.
// The document's and the entity's fields repeat on each line of an order. Some names differ from
// the per-document select, such as NOME_DO_ARMAZEM here against NOME_ARMAZEM there, so a column
// cannot be copied between the two without checking its field.
QVector<TAnaliseColuna> PorArtigos() {
    const QString art = QStringLiteral("ARTIGO"), doc = QStringLiteral("DOCUMENTO"),
                  id = QString::fromUtf8("IDENTIFICAÇÃO"), qtd = QStringLiteral("QUANTIDADES"),
                  val = QStringLiteral("VALORES"), res = QStringLiteral("RESULTADOS"),
                  div = QStringLiteral("DIVERSOS"), sis = QStringLiteral("SISTEMA"),
                  usr = QStringLiteral("CAMPOS DE UTILIZADOR"), lig = QString::fromUtf8("LIGAÇÃO");
    // DESCONTO_1 is averaged like a rate but spelled out through col, because taxa fixes the width
    // at 80 and this caption is given 100. The fulfilment columns are spelled out too: here
    // SITUACAO belongs to the document's band and the quantities to QUANTIDADES, while the
    // Situacao helper puts them all in one band.
    QVector<TAnaliseColuna> c = {
        col("CODIGO", "CÓDIGO", art, R::Nenhum, 100),
        col("DESCRICAO", "DESCRIÇÃO", art, R::Nenhum, 200),
        soma("QTD_A", "QTD_A", art, false),
        soma("QTD_B", "QTD_B", art, false),
        soma("QTD_C", "QTD_C", art, false),
        soma("QTD_ABC", "QTD_ABC", art, false),
        soma("QTD_FACTOR", "QTD. FACTOR", art, false),
        soma("PRECO", "PREÇO", art),
        col("DESCONTO_1", "DESCONTO 1 %", art, R::Media, 100, true, "", kDinheiro),
        soma("DESCONTO_2", "DESCONTO 2 %", art, false),
        soma("DESCONTO_3", "DESCONTO 3 $", art, false),
        col("IVA_ID", "IVA #", art, R::Nenhum, 50, false),
        taxa("IVA_TAXA", "IVA %", art),
        col("CLASSE_SAFT", "CLASSE", art, R::Nenhum, 70, false, kSaft),
        col("DATA_ENTREGA", "DATA de ENTREGA", art, R::Nenhum, 115),
        col("IS_REFERENCIA", "É REFERÊNCIA?", art, R::Nenhum, 60, false, kVisto),
        col("TEM_GRELHAS", "TEM GRELHAS?", art, R::Nenhum, 60, false, kVisto),
        col("TIPO_DOC", "TIPO DOC.", doc, R::Nenhum, 75),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", doc, R::Nenhum, 150),
        col("SERIE", "SÉRIE", doc, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", doc, R::Nenhum, 120, false),
        col("NUMERO", "NUMERO", doc, R::Nenhum, 70),
        col("DATA", "DATA", doc, R::Nenhum, 85),
        col("ANO", "ANO", doc, R::Nenhum, 50),
        col("MES", "MÊS", doc, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", doc, R::Nenhum, 55, false),
        col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, R::Nenhum, 120, false, kClasse),
        col("ESTADO", "ESTADO", doc, R::Nenhum, 80, true, kEstado),
        col("SITUACAO", "SITUAÇÃO", doc, R::Nenhum, 160, true, kSituacao),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", id, R::Nenhum, 200),
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60, false),
        col("NOME_DA_OBRA", "NOME DA OBRA", id, R::Nenhum, 150, false),
        col("ARMAZEM_ID", "ARMAZÉM", id, R::Nenhum, 75),
        col("NOME_DO_ARMAZEM", "NOME DO ARMAZÉM", id, R::Nenhum, 120),
        col("DESTINO", "DESTINO", id, R::Nenhum, 90, false, kDestino),
        col("VENDEDOR_ID", "VENDEDOR", id, R::Nenhum, 60),
        col("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", id, R::Nenhum, 140),
        col("REGIAO_ID", "REGIÃO", id, R::Nenhum, 60),
        col("NOME_DA_REGIAO", "NOME DA REGIÃO", id, R::Nenhum, 120),
        col("FAMILIA_ID", "1ª FAMÍLIA", id, R::Nenhum, 80),
        col("NOME_DA_FAMILIA", "NOME DA 1ª FAMÍLIA", id, R::Nenhum, 140),
        col("SUB_FAMILIA_ID", "2ª FAMÍLIA", id, R::Nenhum, 80),
        col("NOME_DA_SUB_FAMILIA", "NOME DA 2ª FAMÍLIA", id, R::Nenhum, 140),
        col("MARCA_PK", "MARCA", id, R::Nenhum, 70),
        col("NOME_DA_MARCA", "NOME DA MARCA", id, R::Nenhum, 120),
        col("CATEGORIA_ID", "CATEGORIA", id, R::Nenhum, 70),
        col("NOME_CATEGORIA_ARTIGO", "NOME da CATEGORIA do ARTIGO", id, R::Nenhum, 140),
        col("GENERO_PK", "GÉNERO", id, R::Nenhum, 70),
        col("NOME_GENERO", "NOME do GÉNERO", id, R::Nenhum, 120),
        soma("QTD", "QTD.", qtd),
        col("UNIDADE", "UNIDADE", qtd, R::Nenhum, 60),
        soma("QTD_TOTAL", "QTD. TOTAL", qtd),
        soma("QTD_SATISFEITA", "QTD. SATISFEITA", qtd),
        taxa("PER_SATISFEITA", "QTD. SATISFEITA %", qtd),
        soma("QTD_PENDENTE", "QTD. PENDENTE", qtd),
        taxa("PER_PENDENTE", "QTD. PENDENTE %", qtd),
        col("SATISFEITO_MANUAL", "SATISFEITO MANUAL?", qtd, R::Nenhum, 70, true, kVisto),
        col("SATISFEITO_MANUAL_POR", "SATISFEITO MANUAL POR", qtd, R::Nenhum, 100),
        taxa("DESCONTO_FINAL", "DESC. FINAL %", val),
        soma("VALOR_DESCO", "DESCONTO", val),
        soma("VALOR_DESCO_FINAL", "DESCO. FINAL", val),
        soma("ILIQUIDO", "ILIQUIDO", val),
        soma("VALOR_IVA", "IVA", val),
        soma("INCIDENCIA", "INCIDÊNCIA", val),
        soma("TOTAL", "TOTAL", val),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", val, R::Nenhum, 80, false, "", kCambio),
        soma("PRECO_BASE", "PREÇO BASE", val, false),
        soma("VALOR_DESCO_BASE", "DESCONTO BASE", val, false),
        soma("VALOR_DESCO_FINAL_BASE", "DESCO. FINAL BASE", val, false),
        soma("ILIQUIDO_BASE", "ILIQUIDO_BASE", val, false),
        soma("VALOR_IVA_BASE", "IVA BASE", val, false),
        soma("INCIDENCIA_BASE", "INCIDÊNCIA BASE", val, false),
        soma("TOTAL_BASE", "TOTAL BASE", val, false),
        col("IRS_DEDUZIR", "DEDUZIR IRS?", val, R::Nenhum, 60, false, kVisto),
        soma("CUSTO_UN", "CUSTO UN.", res, false),
        soma("CUSTO_TOTAL", "CUSTO TOTAL", res, false),
        soma("LUCRO_VALOR", "LUCRO", res, false),
        soma("CUSTO_UN_BASE", "CUSTO  UN. BASE", res, false),
        soma("CUSTO_TOTAL_BASE", "CUSTO TOTAL BASE", res, false),
        soma("LUCRO_VALOR_BASE", "LUCRO BASE", res, false),
        taxa("LUCRO_PERCENT", "LUCRO %", res, false),
        col("LINHA", "LINHA #", div, R::Nenhum, 50, false),
        col("PARENT_LINHA", "REF. A LINHA #", div, R::Nenhum, 50, false),
        col("TEM_LINHAS", "TEM LINHAS", div, R::Nenhum, 50, false, kVisto),
        col("READ_ONLY", "SÓ LEITURA", div, R::Nenhum, 50, false, kVisto),
        col("TIPO_ARTIGO", "TIPO CODIGO", div, R::Nenhum, 90, false, kTipoLinha),
        col("OBS", "OBSERVAÇÕES", div, R::Nenhum, 150, false),
        col("DATA_REGISTO", "DATA REGISTO", sis, R::Nenhum, 120, false),
        col("LASTCHANGE", "LASTCHANGE", sis, R::Nenhum, 120, false),
        col("ID", "ID", sis, R::Nenhum, 60, false),
    };
    // The literal ends with the system columns, so the user fields and the links to other
    // documents come after them here, unlike in the per-document list.
    utilizador(c, usr);
    // The link fields start hidden, yet REF_ARTIGO is in use: Lista names it as the column the
    // article action reads. Taking it out of the select would leave that action without its
    // article.
    c << col("REF_ARTIGO", "REF. ARTIGO", lig, R::Nenhum, 100, false)
      << col("REF_DOCUMENTO", "REF. DOCUMENTO", lig, R::Nenhum, 100, false, kClasse)
      << col("REF_DOC_NUMERO", "REF. NUMERO", lig, R::Nenhum, 60, false)
      << col("REF_DOC_TIPO_DOC", "REF. TIPO", lig, R::Nenhum, 60, false)
      << col("REF_DOC_ANO", "REF. ANO", lig, R::Nenhum, 50, false)
      << col("REF_DOC_SERIE", "REF. SÉRIE", lig, R::Nenhum, 50, false)
      << col("REF_DOC_LINHA", "REF. LINHA", lig, R::Nenhum, 50, false);
    return c;
}

// The columns of the list over ENCOMENDAS_IVAS, the VAT rows of the orders. VALOR is the tax
// itself, INCIDENCIA the amount it is worked out on. IVA_ID and TAXA, which the chart and the
// pivot group by, are not declared here; they reach the list as extra fields of the shared select.
QVector<TAnaliseColuna> PorIvas() {
    const QString doc = QStringLiteral("DOCUMENTO"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  val = QStringLiteral("VALORES"), div = QStringLiteral("DIVERSOS"),
                  sis = QStringLiteral("SISTEMA");
    // The table is complete as it stands, so it is returned directly: this view takes neither the
    // user fields nor the fulfilment quantities, and shows just the order's SITUACAO.
    return {
        col("TIPO_DOC", "TIPO DOC.", doc, R::Nenhum, 75),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", doc, R::Nenhum, 150),
        col("SERIE", "SÉRIE", doc, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", doc, R::Nenhum, 120, false),
        col("NUMERO", "NUMERO", doc, R::Nenhum, 70),
        col("DATA", "DATA", doc, R::Nenhum, 85),
        col("ANO", "ANO", doc, R::Nenhum, 50),
        col("MES", "MÊS", doc, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", doc, R::Nenhum, 55, false),
        col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, R::Nenhum, 120, false, kClasse),
        col("ESTADO", "ESTADO", doc, R::Nenhum, 80, true, kEstado),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", id, R::Nenhum, 200),
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60),
        col("NOME_DA_OBRA", "NOME DA OBRA", id, R::Nenhum, 150),
        col("DESTINO", "DESTINO", id, R::Nenhum, 90, true, kDestino),
        soma("INCIDENCIA", "INCIDÊNCIA $", val),
        soma("VALOR", "IVA $", val),
        soma("TOTAL", "TOTAL $", val),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", val, R::Nenhum, 80, false, "", kCambio),
        soma("INCIDENCIA_BASE", "INCIDÊNCIA €", val, false),
        soma("VALOR_BASE", "IVA €", val, false),
        soma("TOTAL_BASE", "TOTAL €", val, false),
        col("SITUACAO", "SITUAÇÃO", div, R::Nenhum, 160, true, kSituacao),
        col("OPERADOR", "OPERADOR", div, R::Nenhum, 80),
        col("LASTCHANGE", "LASTCHANGE", sis, R::Nenhum, 120, false),
        col("ID", "ID", sis, R::Nenhum, 60),
    };
}

// The columns of the list by colour and size, over ENCOMENDAS_GRELHAS. HOR and VER are the two
// measures of a grid cell, each followed by its name, and ORDEM stands beside them. An order line
// split over several cells therefore gives several rows, with the line's number in LINHA, visible
// here and hidden in the list by article.
QVector<TAnaliseColuna> PorGrelhas() {
    const QString art = QStringLiteral("ARTIGO"), doc = QStringLiteral("DOCUMENTO"),
                  id = QString::fromUtf8("IDENTIFICAÇÃO"), qtd = QStringLiteral("QUANTIDADES"),
                  val = QStringLiteral("VALORES"), res = QStringLiteral("RESULTADOS"),
                  div = QStringLiteral("DIVERSOS"), sis = QStringLiteral("SISTEMA");
    // The quantities follow the same rule as in the list by article: amounts and counts are
    // summed, the percentages satisfied and pending are averaged. No user fields are added for
    // this view.
    return {
        col("CODIGO", "CÓDIGO", art, R::Nenhum, 100),
        col("NOME_ARTIGO", "NOME", art, R::Nenhum, 180),
        col("REFERENCIA", "REFERÊNCIA", art, R::Nenhum, 110),
        col("HOR", "HORIZONTAL", art, R::Nenhum, 70),
        col("NOME_MEDIDA_HOR", "NOME da MEDIDA HOR.", art, R::Nenhum, 110),
        col("VER", "VERTICAL", art, R::Nenhum, 70),
        col("NOME_MEDIDA_VER", "NOME da MEDIDA VER.", art, R::Nenhum, 110),
        col("ORDEM", "ORDEM", art, R::Nenhum, 50),
        col("CATEGORIA_ID", "CATEGORIA", art, R::Nenhum, 70),
        col("NOME_CATEGORIA_ARTIGO", "NOME DA CATEGORIA DO ARTIGO", art, R::Nenhum, 140),
        col("GENERO_PK", "GENERO", art, R::Nenhum, 70),
        col("NOME_GENERO", "NOME DO GENERO", art, R::Nenhum, 120),
        col("CLASSE_SAFT", "CLASSE", art, R::Nenhum, 70, false, kSaft),
        col("TIPO_ARTIGO", "TIPO", art, R::Nenhum, 90, false, kTipoLinha),
        col("TIPO_DOC", "TIPO DOC.", doc, R::Nenhum, 75),
        col("NOME_DOCUMENTO", "NOME DO DOCUMENTO", doc, R::Nenhum, 150),
        col("SERIE", "SÉRIE", doc, R::Nenhum, 50, false),
        col("NOME_SERIE", "NOME DA SÉRIE", doc, R::Nenhum, 120, false),
        col("NUMERO", "NUMERO", doc, R::Nenhum, 70),
        col("DATA", "DATA", doc, R::Nenhum, 85),
        col("ANO", "ANO", doc, R::Nenhum, 50),
        col("MES", "MÊS", doc, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", doc, R::Nenhum, 55, false),
        col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, R::Nenhum, 120, false, kClasse),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_ENTIDADE", "NOME DA ENTIDADE", id, R::Nenhum, 200),
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60),
        col("NOME_OBRA", "NOME DA OBRA", id, R::Nenhum, 150),
        col("ARMAZEM_ID", "ARMAZÉM", id, R::Nenhum, 75),
        col("NOME_ARMAZEM", "NOME DO ARMAZÉM", id, R::Nenhum, 120),
        col("DESTINO", "DESTINO", id, R::Nenhum, 90, false, kDestino),
        col("VENDEDOR_ID", "VENDEDOR", id, R::Nenhum, 60),
        col("NOME_VENDEDOR", "NOME DO VENDEDOR", id, R::Nenhum, 140),
        col("REGIAO_ID", "REGIÃO", id, R::Nenhum, 60),
        col("NOME_REGIAO", "NOME DA REGIÃO", id, R::Nenhum, 120),
        col("FAMILIA_ID", "1ª FAMÍLIA", id, R::Nenhum, 80),
        col("NOME_FAMILIA", "NOME DA 1ª FAMÍLIA", id, R::Nenhum, 140),
        col("SUB_FAMILIA_ID", "2ª FAMÍLIA", id, R::Nenhum, 80),
        col("NOME_SUB_FAMILIA", "NOME DA 2ª FAMÍLIA", id, R::Nenhum, 140),
        col("MARCA_PK", "MARCA", id, R::Nenhum, 70),
        col("NOME_MARCA", "NOME DA MARCA", id, R::Nenhum, 120),
        soma("QTD", "QTD.", qtd),
        col("UNIDADE", "UNIDADE", qtd, R::Nenhum, 60),
        soma("QTD_FACTOR", "QTD. FACTOR", qtd, false),
        soma("QTD_TOTAL", "QTD. TOTAL", qtd),
        soma("QTD_SATISFEITA", "QTD. SATISFEITA", qtd),
        taxa("PER_SATISFEITA", "QTD. SATISFEITA %", qtd),
        soma("QTD_PENDENTE", "QTD. PENDENTE", qtd),
        taxa("PER_PENDENTE", "QTD. PENDENTE %", qtd),
        soma("PRECO", "PREÇO", val),
        soma("ILIQUIDO", "ILIQUIDO", val),
        soma("INCIDENCIA", "INCIDÊNCIA", val),
        soma("TOTAL", "TOTAL", val),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", val, R::Nenhum, 80, false, "", kCambio),
        soma("PRECO_BASE", "PREÇO BASE", val, false),
        soma("INCIDENCIA_BASE", "INCIDÊNCIA BASE", val, false),
        soma("TOTAL_BASE", "TOTAL BASE", val, false),
        soma("CUSTO_UN", "CUSTO UN.", res, false),
        soma("CUSTO_TOTAL", "CUSTO TOTAL", res, false),
        soma("LUCRO_VALOR", "LUCRO", res, false),
        soma("CUSTO_UN_BASE", "CUSTO  UN. BASE", res, false),
        soma("CUSTO_TOTAL_BASE", "CUSTO TOTAL BASE", res, false),
        soma("LUCRO_VALOR_BASE", "LUCRO BASE", res, false),
        taxa("LUCRO_PERCENT", "LUCRO %", res, false),
        col("LINHA", "LINHA #", div, R::Nenhum, 50),
        col("ESTADO", "ESTADO", div, R::Nenhum, 80, true, kEstado),
        col("LASTCHANGE", "LASTCHANGE", sis, R::Nenhum, 120, false),
        col("ID", "ID", sis, R::Nenhum, 60),
    };
}

// What the three builders need to know of a view. chave goes into the opener keys and query into
// the statement name, so they must match the names used elsewhere exactly; palavra and tabela are
// read by Lista alone.
struct TVistaDef {
    const char* chave;
    const char* query;
    int categoria; // customers'; suppliers' + 50
    // Turned into a QString as Latin-1, so it has to stay plain ASCII; an accented letter would
    // come out garbled in the title.
    const char* palavra;
    const char* tabela;
};
// Reached by int(vista), so the rows must follow the order of TVistaEncomendas. The captions in
// Grafico and Pivot and the report names in Lista are indexed the same way. A new view needs a row
// in those tables, a case in the switches and a place in Todas.
const TVistaDef kVistas[] = {{"Doc", "DOC", 70702, "DOCUMENTO", "ENCOMENDAS"},
                             {"Stk", "STK", 70703, "ARTIGOS", "ENCOMENDAS_LINHAS"},
                             {"Ivas", "IVAS", 70704, "IVAS", "ENCOMENDAS_IVAS"},
                             {"Grelhas", "GRELHAS", 70705, "CORES E TAMANHOS", "ENCOMENDAS_GRELHAS"}};

// The name of the select: Documento for customers gives ANALISE_ENCDOC_CLI, Artigos for suppliers
// ANALISE_ENCSTK_FOR. The list, the chart and the pivot all ask here, which is what keeps them on
// the same statement.
QString Query(TVistaEncomendas vista, bool clientes) {
    return QStringLiteral("ANALISE_ENC%1_%2")
        .arg(QLatin1String(kVistas[int(vista)].query),
             clientes ? QLatin1String("CLI") : QLatin1String("FOR"));
}

// A field the chart can group by. Field names are ASCII and captions carry accents, hence the two
// conversions. The exact name MES also turns on month names, so its values are labelled as months
// and not as numbers; a field with another name, SEMANA for one, keeps its plain values.
TGrupoGrafico grupo(const char* campo, const char* legenda, bool oculto = false) {
    TGrupoGrafico g{QString::fromLatin1(campo), QString::fromUtf8(legenda)};
    if (qstrcmp(campo, "MES") == 0) g.nomes = TGrupoGrafico::Nomes::Mes;
    g.oculto = oculto;
    return g;
}
// A figure the chart can draw, summed within a group unless told otherwise. Percentages must pass
// the average: lines at 40 and 60 make 50 for their group, not 100.
TSerieGrafico serie(const char* campo, const char* legenda, kv::GridSummary resumo = kv::GridSummary::Sum) {
    TSerieGrafico s{QString::fromLatin1(campo), QString::fromUtf8(legenda)};
    s.resumo = resumo;
    return s;
}

// Builds the chart member of a view. vista must be Documento, Artigos or Ivas: legendas has rows
// for these three, and Todas asks for no chart by colour and size.
TAnaliseMembro Grafico(TVistaEncomendas vista, bool clientes) {
    static const char* const legendas[3][2] = {
        {"Análise Gráfica de Encomendas (Clientes)", "Análise Gráfica de Encomendas (Fornecedores)"},
        {"Análise Gráfica de Encomendas por Artigo (Clientes)",
         "Análise Gráfica de Encomendas por Artigo (Fornecedores)"},
        {"Análise Gráfica de Encomendas por Ivas (Clientes)",
         "Análise Gráfica de Encomendas por Ivas (Fornecedores)"}};
    const TVistaDef& v = kVistas[int(vista)];
    TAnaliseMembro m;
    // Documento for customers gives EnsureHostedAnaliseGraficaEncDocCliForm, Artigos for suppliers
    // EnsureHostedAnaliseGraficaEncStkForForm. The middle part is the row's chave, so the article
    // view appears as Stk.
    m.chave = QStringLiteral("EnsureHostedAnaliseGraficaEnc%1%2Form")
                  .arg(QLatin1String(v.chave), clientes ? QLatin1String("Cli") : QLatin1String("For"));
    // The lists take 70702 to 70705, so adding 4 starts the charts just after them: 70706 to 70708
    // for customers and 70756 to 70758 for suppliers. An offset that met another kind's numbers
    // would make the two share what is kept by category.
    m.categoria = v.categoria + 4 + (clientes ? 0 : 50);
    m.titulo = QString::fromUtf8(legendas[int(vista)][clientes ? 0 : 1]);
    m.query = Query(vista, clientes);
    // The address is kept, not a copy, so the statements have to outlive the member. The other two
    // builders do the same.
    m.sql = &AnalysesStatements();
    m.destino = clientes ? 0 : 1;
    m.rotulosValores = true;
    const kv::GridSummary media = kv::GridSummary::Average;
    switch (vista) {
    case TVistaEncomendas::Documento:
        m.tituloGrafico = QString::fromUtf8("GRÁFICO DE ENCOMENDAS");
        // Region, year and month are offered at first; the groups marked true start hidden. MES
        // gets its month names from grupo, with nothing to add here.
        m.grupos = {grupo("NOME_DA_REGIAO", "NOME DA REGIÃO"),
                    grupo("ANO", "ANO"),
                    grupo("NOME_COND_PAG", "COND. PAGAMENTO", true),
                    grupo("ENTIDADE_ID", "ENTIDADE", true),
                    grupo("NOME_FORMA_PAG", "FORMA PAGAMENTO", true),
                    grupo("NOME_DA_OBRA", "OBRA", true),
                    grupo("NOME_DA_SERIE", "SÉRIE", true),
                    grupo("NOME_DO_DOCUMENTO", "TIPO DOC.", true),
                    grupo("VENDEDOR_ID", "VENDEDOR", true),
                    grupo("MES", "MÊS"),
                    grupo("SEMANA", "SEMANA", true)};
        // The money series read the _BASE columns, which the list starts hidden. No percentages
        // are offered for this view, so the default sum is right for them all.
        m.series = {serie("TOTAL_BASE", "TOTAL"),
                    serie("T_CUSTO_BASE", "CUSTO"),
                    serie("T_DESCONTO_BASE", "DESCONTO"),
                    serie("T_DESCONTO_FINAL_BASE", "DESCONTO FINAL"),
                    serie("T_ILIQUIDO_BASE", "ILIQUIDO"),
                    serie("T_IRS_BASE", "IRS"),
                    serie("T_IVA_BASE", "IVA"),
                    serie("T_LIQUIDO_BASE", "LIQUIDO"),
                    serie("T_LUCRO_BASE", "LUCRO"),
                    serie("QTD_PENDENTE", "QTD. PENDENTE"),
                    serie("QTD_SATISFEITA", "QTD. SATISFEITA")};
        break;
    case TVistaEncomendas::Artigos:
        m.tituloGrafico = QString::fromUtf8("GRÁFICO DE ENCOMENDAS POR ARTIGOS");
        // The article's classification is offered at once, from family and sub-family to brand and
        // code, together with region, year and month. The document's and the entity's groups start
        // hidden. IVA_TAXA can be a group here though the list averages it, since grouping just
        // tells the rates apart.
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
                    grupo("IVA_TAXA", "TAXA IVA %", true)};
        // Percentages of several lines are averaged, never summed.
        m.series = {serie("TOTAL_BASE", "TOTAL"),
                    serie("VALOR_DESCO_BASE", "DESCONTO"),
                    serie("VALOR_DESCO_FINAL_BASE", "DESCONTO FINAL"),
                    serie("ILIQUIDO_BASE", "ILIQUIDO"),
                    serie("INCIDENCIA_BASE", "INCIDÊNCIA"),
                    serie("VALOR_IVA_BASE", "IVA"),
                    serie("CUSTO_TOTAL_BASE", "CUSTO"),
                    serie("LUCRO_VALOR_BASE", "LUCRO"),
                    serie("PER_PENDENTE", "% PENDENTE", media),
                    serie("PER_SATISFEITA", "% SATISFEITA", media),
                    serie("QTD_PENDENTE", "QTD. PENDENTE"),
                    serie("QTD_SATISFEITA", "QTD. SATISFEITA")};
        break;
    // Stands for Ivas. As the default it would also take in a view added later, which would then
    // get the VAT groups and series until it has a case of its own.
    default:
        m.tituloGrafico = QString::fromUtf8("GRÁFICO DE ENCOMENDAS POR IVAS");
        m.grupos = {grupo("ANO", "ANO"),
                    grupo("NOME_DA_ENTIDADE", "ENTIDADE", true),
                    grupo("NOME_DA_OBRA", "OBRA", true),
                    grupo("NOME_DA_SERIE", "SÉRIE", true),
                    grupo("NOME_DO_DOCUMENTO", "TIPO DOC.", true),
                    grupo("IVA_ID", "IVA #", true),
                    grupo("MES", "MÊS"),
                    grupo("SEMANA", "SEMANA"),
                    grupo("TAXA", "TAXA IVA %")};
        // Three plain amounts that can be added over any of the groups above: the base, the tax
        // and their total.
        m.series = {serie("TOTAL_BASE", "TOTAL"), serie("INCIDENCIA_BASE", "INCIDÊNCIA"),
                    serie("VALOR_BASE", "VALOR do IVA")};
        break;
    }
    return m;
}

// The fields of the pivot by order. It opens with region and month as rows against year and
// quarter as columns. TCamposPivot gathers the fields in p, and the finished list is returned by
// value.
QVector<TCampo> PivotDocumento() {
    TCamposPivot p;
    p.dim("NOME_DA_REGIAO", "NOME DA REGIÃO", TArea::Linha);
    // Month, quarter and weekday are all groupings of DATA, each under a field name of its own.
    // They can therefore stand in different areas at the same time, and beside DATA itself, which
    // is a filter further down.
    p.dim("MES_DATA", "MÊS", TArea::Linha, TAgrupamento::Mes, "DATA");
    p.dim("ANO", "ANO", TArea::Coluna);
    p.dim("TRIMESTRE", "TRIMESTRE", TArea::Coluna, TAgrupamento::Trimestre, "DATA");
    p.val("TOTAL_BASE", "Total $");
    p.val("QTD_TOTAL", "Qtd. Enc.");
    p.val("QTD_SATISFEITA", "Qtd. Satisfeita");
    p.val("QTD_PENDENTE", "Qtd. Pendente");
    p.val("T_CUSTO_BASE", "Custo $", true);
    p.val("T_DESCONTO_BASE", "Desconto Linhas $", true);
    p.val("T_DESCONTO_FINAL_BASE", "Desconto Final $", true);
    p.val("T_ILIQUIDO_BASE", "Iliquido $", true);
    p.val("T_LIQUIDO_BASE", "Liquido $", true);
    p.val("T_IVA_BASE", "IVA $", true);
    p.val("T_IRS_BASE", "IRS $", true);
    p.val("T_LUCRO_BASE", "Lucro $", true);
    // The percentages ask for the average, where the amounts and quantities above take val's
    // default summary. Without it, a cell covering four orders at 100 would show 400.
    p.val("PER_SATISFEITA", "% Satisfeita", true, TResumo::Media);
    p.val("PER_PENDENTE", "% Pendente", true, TResumo::Media);
    const TArea f = TArea::Filtro;
    p.dim("DATA", "DATA", f);
    p.dim("TIPO_DOC", "TIPO DOCUMENTO", f);
    p.dim("SERIE", "SÉRIE", f);
    p.dim("ENTIDADE_ID", "ENTIDADE", f);
    p.dim("OBRA_ID", "OBRA", f);
    p.dim("MOEDA_ID", "MOEDA", f);
    p.dim("PRECO_VENDA", "PREÇO VENDA", f);
    p.dim("OPERADOR", "OPERADOR", f);
    p.dim("VENDEDOR_ID", "VENDEDOR", f);
    p.dim("NOME_DA_RUBRICA", "NOME RÚBRICA", f);
    p.dim("NOME_DA_SERIE", "NOME SÉRIE", f);
    p.dim("SEMANA", "SEMANA", f);
    p.dim("NOME_FORMA_PAG", "NOME FORMA PAGAMENTO", f);
    p.dim("NOME_COND_PAG", "NOME COND. PAGAMENTO", f);
    p.dim("TIPOVALOR", "TIPOVALOR", f);
    p.dim("NOME_DA_OBRA", "NOME OBRA", f);
    p.dim("REGIAO_ID", "REGIÃO", f);
    p.dim("NOME_DA_ENTIDADE", "NOME ENTIDADE", f);
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    // These fields belong to the pivot but start in no area. They are mostly the codes of things
    // whose names are already among the filters.
    const TArea n = TArea::Nenhuma;
    p.dim("RUBRICA_ID", "RÚBRICA", n);
    p.dim("COND_PAG_ID", "COND. PAGAMENTO", n);
    p.dim("FORMA_PAG_ID", "FORMA PAGAMENTO", n);
    p.dim("NOME_ARMAZEM", "NOME ARMAZÉM", n);
    return p.campos;
}

// The fields of the pivot by article. It opens with family and month against year; the quarter, a
// column in the pivot by order, waits among the filters here.
QVector<TCampo> PivotArtigos() {
    TCamposPivot p;
    p.dim("NOME_DA_FAMILIA", "NOME DA FAMÍLIA", TArea::Linha);
    p.dim("MES_DATA", "MÊS", TArea::Linha, TAgrupamento::Mes, "DATA");
    p.dim("ANO", "ANO", TArea::Coluna);
    // val returns the field it has just added, and the dimension areas are joined to those it
    // already allows. QTD can thus be moved to rows, columns or filters as well, for instance to
    // see how many lines were ordered in each quantity.
    p.val("QTD", "QTD.").areasPermitidas |= kAreasDimensao;
    p.val("TOTAL_BASE", "TOTAL $");
    p.val("QTD_PENDENTE", "Qtd. Pendente");
    p.val("PER_PENDENTE", "% Pendente", false, TResumo::Media);
    p.val("QTD_SATISFEITA", "Qtd. Satisfeita");
    p.val("PER_SATISFEITA", "% Satisfeita", false, TResumo::Media);
    p.val("ILIQUIDO_BASE", "ILÍQUIDO", true);
    p.val("VALOR_DESCO_BASE", "DESCONTO $", true);
    p.val("VALOR_DESCO_FINAL_BASE", "DESCONTO FINAL $", true);
    p.val("VALOR_IVA_BASE", "IVA $", true);
    p.val("INCIDENCIA_BASE", "INCIDÊNCIA $", true);
    p.val("LUCRO_VALOR_BASE", "LUCRO $", true);
    // A margin is a rate like the two percentages above, so it is averaged too. Being an average
    // of the lines' rates, it need not equal the summed profit over the summed total.
    p.val("LUCRO_PERCENT", "LUCRO %", true, TResumo::Media);
    p.val("CUSTO_UN_BASE", "CUSTO UN. $", true);
    p.val("CUSTO_TOTAL_BASE", "CUSTO TOTAL $", true);
    p.val("PRECO_BASE", "PREÇO $", true);
    p.val("QTD_TOTAL", "QTD. TOTAL", true);
    const TArea f = TArea::Filtro;
    p.dim("DATA", "DATA", f);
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
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("NOME_DA_SUB_FAMILIA", "NOME DA SUB-FAMÍLIA", f);
    p.dim("NOME_DA_SERIE", "NOME DA SÉRIE", f);
    p.dim("FAMILIA_ID", "FAMÍLIA", f);
    p.dim("NOME_DA_MARCA", "NOME DA MARCA", f);
    p.dim("TRIMESTRE", "TRIMESTRE", f, TAgrupamento::Trimestre, "DATA");
    const TArea n = TArea::Nenhuma;
    p.dim("TIPO_DOC", "TIPO DOC.", n);
    p.dim("DESTINO", "DESTINO", n);
    p.dim("SERIE", "SÉRIE", n);
    p.dim("ENTIDADE_ID", "ENTIDADE", n);
    p.dim("OBRA_ID", "OBRA", n);
    p.dim("ARMAZEM_ID", "ARMAZÉM", n);
    return p.campos;
}

// The fields of the pivot by VAT. The rate's code and the rate itself are both rows, against the
// year. Month and quarter start as filters, so the first view shows whole years.
QVector<TCampo> PivotIvas() {
    TCamposPivot p;
    p.dim("IVA_ID", "IVA #", TArea::Linha);
    // The rate is a dimension here, a label to group by and not a figure to summarise, so its
    // format is set on the field that dim returns.
    p.dim("TAXA", "TAXA IVA %", TArea::Linha).formato = QStringLiteral("#0.00 %");
    p.dim("ANO", "ANO", TArea::Coluna);
    p.val("INCIDENCIA_BASE", "Incidência $");
    p.val("VALOR_BASE", "Valor Iva $");
    p.val("TOTAL_BASE", "Total $");
    const TArea f = TArea::Filtro;
    p.dim("NOME_DA_OBRA", "NOME OBRA", f);
    p.dim("NOME_DA_SERIE", "NOME SÉRIE", f);
    p.dim("NOME_DO_DOCUMENTO", "TIPO DOCUMENTO", f);
    p.dim("NOME_DA_ENTIDADE", "NOME ENTIDADE", f);
    p.dim("NOME_DA_REGIAO", "NOME REGIÃO", f);
    p.dim("SEMANA", "SEMANA", f);
    p.dim("DATA", "DATA", f);
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("MES_DATA", "MÊS", f, TAgrupamento::Mes, "DATA");
    p.dim("TRIMESTRE", "TRIMESTRE", f, TAgrupamento::Trimestre, "DATA");
    const TArea n = TArea::Nenhuma;
    p.dim("OBRA_ID", "OBRA", n);
    p.dim("MOEDA_ID", "MOEDA", n);
    p.dim("ENTIDADE_ID", "ENTIDADE", n);
    p.dim("OPERADOR", "OPERADOR", n);
    p.dim("SERIE", "SÉRIE", n);
    p.dim("REGIAO_ID", "REGIÃO", n);
    return p.campos;
}

// The fields of the pivot by colour and size. Article, horizontal measure and vertical measure are
// the rows, and year and month the columns. The horizontal measure appears by name and the
// vertical by code; HOR and NOME_MEDIDA_VER, the other halves of the two pairs, are among the
// filters.
QVector<TCampo> PivotGrelhas() {
    TCamposPivot p;
    p.dim("NOME_DO_ARTIGO", "NOME DO ARTIGO", TArea::Linha);
    p.dim("NOME_MEDIDA_HOR", "MEDIDA HOR.", TArea::Linha);
    p.dim("VER", "VER", TArea::Linha);
    p.dim("ANO", "ANO", TArea::Coluna);
    p.dim("MES_DATA", "MÊS", TArea::Coluna, TAgrupamento::Mes, "DATA");
    // As in the pivot by article, the quantity may also serve as a dimension.
    p.val("QTD", "QTD.").areasPermitidas |= kAreasDimensao;
    p.val("TOTAL_BASE", "TOTAL $");
    p.val("QTD_SATISFEITA", "QTD SATISFEITA");
    p.val("QTD_PENDENTE", "QTD PENDENTE");
    p.val("ILIQUIDO_BASE", "ILÍQUIDO", true);
    p.val("VALOR_DESCO_BASE", "DESCONTO $", true);
    p.val("VALOR_DESCO_FINAL_BASE", "DESCONTO FINAL $", true);
    p.val("VALOR_IVA_BASE", "IVA $", true);
    p.val("INCIDENCIA_BASE", "INCIDÊNCIA $", true);
    p.val("LUCRO_VALOR_BASE", "LUCRO $", true);
    p.val("LUCRO_PERCENT", "LUCRO %", true, TResumo::Media);
    p.val("CUSTO_UN_BASE", "CUSTO UN. $", true);
    p.val("CUSTO_TOTAL_BASE", "CUSTO TOTAL $", true);
    p.val("PRECO_BASE", "PREÇO $", true);
    p.val("QTD_TOTAL", "QTD. TOTAL", true);
    // Averaged for the same reason as in the other pivots, although here a row is one colour and
    // size of a line and not a whole line.
    p.val("PER_SATISFEITA", "% SATISFEITA", true, TResumo::Media);
    p.val("PER_PENDENTE", "% PENDENTE", true, TResumo::Media);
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
    p.dim("VENDEDOR_ID", "VENDEDOR_ID", f);
    p.dim("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", f);
    p.dim("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", f);
    p.dim("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", f);
    p.dim("CODIGO", "CÓDIGO", f);
    p.dim("REGIAO_ID", "REGIÃO", f);
    p.dim("NOME_DA_REGIAO", "NOME DA REGIÃO", f);
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("SUB_FAMILIA_ID", "SUB-FAMÍLIA", f);
    p.dim("NOME_DA_SUB_FAMILIA", "NOME DA SUB-FAMÍLIA", f);
    p.dim("FAMILIA_ID", "FAMÍLIA", f);
    p.dim("NOME_DA_FAMILIA", "NOME DA FAMÍLIA", f);
    p.dim("MARCA_ID", "MARCA", f);
    p.dim("NOME_DA_MARCA", "NOME DA MARCA", f);
    p.dim("REFERENCIA", "REFERÊNCIA", f);
    p.dim("HOR", "HOR", f);
    p.dim("NOME_MEDIDA_VER", "MEDIDA VER.", f);
    const TArea n = TArea::Nenhuma;
    p.dim("DESTINO", "DESTINO", n);
    p.dim("OBRA_ID", "OBRA", n);
    p.dim("NOME_DA_OBRA", "NOME DA OBRA", n);
    return p.campos;
}

// Builds the pivot member of a view, the four views included. Adding 8 to the list's category
// gives 70710 to 70712 for customers, and 50 more for suppliers, 70760 to 70762. Colour and size
// leaves that series and takes 70817 or 70867, which keep the same distance of 50 between the
// sides.
TAnaliseMembro Pivot(TVistaEncomendas vista, bool clientes) {
    static const char* const legendas[4][2] = {
        {"Análise Dinâmica de Encomendas (Clientes)", "Análise Dinâmica de Encomendas (Fornecedores)"},
        {"Análise Dinâmica de Encomendas por Artigos (Clientes)",
         "Análise Dinâmica de Encomendas por Artigos (Fornecedores)"},
        {"Análise Dinâmica de Encomendas por Ivas (Clientes)",
         "Análise Dinâmica de Encomendas por Ivas (Fornecedores)"},
        {"Análise Dinâmica de Encomendas por Cores e Tamanhos (Clientes)",
         "Análise Dinâmica de Encomendas por Cores e Tamanhos (Fornecedores)"}};
    const TVistaDef& v = kVistas[int(vista)];
    TAnaliseMembro m;
    m.chave = QStringLiteral("EnsureHostedAnalisePivotEnc%1%2Form")
                  .arg(QLatin1String(v.chave), clientes ? QLatin1String("Cli") : QLatin1String("For"));
    // By colour and size: the billing pivot's category, so both share saved filters, views,
    // report templates and print and export rights.
    m.categoria = vista == TVistaEncomendas::Grelhas ? (clientes ? 70817 : 70867)
                                                     : v.categoria + 8 + (clientes ? 0 : 50);
    m.titulo = QString::fromUtf8(legendas[int(vista)][clientes ? 0 : 1]);
    m.query = Query(vista, clientes);
    m.sql = &AnalysesStatements();
    m.destino = clientes ? 0 : 1;
    // There is no default here: a view without a case would get a member with no pivot fields, and
    // a compiler that checks enum switches can point it out.
    switch (vista) {
    case TVistaEncomendas::Documento:
        m.camposPivot = PivotDocumento();
        break;
    case TVistaEncomendas::Artigos:
        m.camposPivot = PivotArtigos();
        break;
    case TVistaEncomendas::Ivas:
        m.camposPivot = PivotIvas();
        break;
    case TVistaEncomendas::Grelhas:
        m.camposPivot = PivotGrelhas();
        break;
    }
    return m;
}

// Builds the list member of a view, the one kind that can open records. Besides the names and the
// columns it says which table and key a row stands for, and which actions the window offers.
TAnaliseMembro Lista(TVistaEncomendas vista, bool clientes) {
    const TVistaDef& v = kVistas[int(vista)];
    TAnaliseMembro m;
    m.chave = QStringLiteral("EnsureHostedAnaliseEnc%1%2Form")
                  .arg(QLatin1String(v.chave), clientes ? QLatin1String("Cli") : QLatin1String("For"));
    // Customers keep the row's own number and suppliers add 50, so the list by article is 70703
    // for one and 70753 for the other.
    m.categoria = v.categoria + (clientes ? 0 : 50);
    // Gives, for the article view of suppliers, LISTAGEM DE ENCOMENDAS POR ARTIGOS (FORNECEDORES).
    // Both markers are filled in a single call, so a percent sign in the first text could not be
    // taken for the second marker.
    m.titulo = QStringLiteral("LISTAGEM DE ENCOMENDAS POR %1 %2")
                   .arg(QLatin1String(v.palavra),
                        clientes ? QStringLiteral("(CLIENTES)") : QStringLiteral("(FORNECEDORES)"));
    m.query = Query(vista, clientes);
    m.sql = &AnalysesStatements();
    // In the order of the enum, like kVistas. The names do not depend on the side, so customers'
    // and suppliers' lists give their reports the same data name.
    static const char* const dados[] = {"DBListEncDocumento", "DBListEncArtigos", "DBListEncIvas",
                                        "DBListEncGrelhas"};
    m.dadosRelatorio = QLatin1String(dados[int(vista)]);
    // With ID as key, a row stands for a record of this table: an order in the first view, and a
    // line, a VAT row or a grid cell in the others. The four column lists all carry ID and
    // ENTIDADE_ID, as the names set below require.
    m.tabela = QLatin1String(v.tabela);
    m.colunaChave = QStringLiteral("ID");
    m.colunaEntidade = QStringLiteral("ENTIDADE_ID");
    m.destino = clientes ? 0 : 1;
    // The actions common to the four views. The article action is joined in the switch below for
    // the views whose rows have an article; an order or a VAT row has none.
    m.accoes = AccaoEntidade | AccaoObra | AccaoDocumento | AccaoPreVisualizar;
    // The same select feeds the charts and pivots, which read more than the list shows.
    m.outrasOcultas = true;
    switch (vista) {
    case TVistaEncomendas::Documento:
        m.colunas = PorDocumento();
        break;
    case TVistaEncomendas::Artigos:
        m.colunas = PorArtigos();
        m.accoes |= AccaoArtigo;
        // A reference line's code is the cell's; its article is REF_ARTIGO.
        m.colunaArtigo = QStringLiteral("REF_ARTIGO");
        break;
    case TVistaEncomendas::Ivas:
        m.colunas = PorIvas();
        break;
    case TVistaEncomendas::Grelhas:
        m.colunas = PorGrelhas();
        // Unlike the list by article, this one names no article column and leaves colunaArtigo as
        // the member has it.
        m.accoes |= AccaoArtigo;
        break;
    }
    return m;
}

// Customers come first, then suppliers. For each side the lists and pivots alternate view by view,
// and the three charts follow: 4 × 2 + 3 = 11 members a side, 22 in all.
QVector<TAnaliseMembro> Todas() {
    QVector<TAnaliseMembro> out;
    for (bool clientes : {true, false}) {
        for (TVistaEncomendas v : {TVistaEncomendas::Documento, TVistaEncomendas::Artigos,
                                   TVistaEncomendas::Ivas, TVistaEncomendas::Grelhas})
            out << Lista(v, clientes) << Pivot(v, clientes);
        // Colour and size is left out because Grafico has no captions for it.
        for (TVistaEncomendas v :
             {TVistaEncomendas::Documento, TVistaEncomendas::Artigos, TVistaEncomendas::Ivas})
            out << Grafico(v, clientes);
    }
    return out;
}

} // namespace membros_encomendas

// Gives the list member alone, built anew at each call; the chart and the pivot of the same view
// are reached through AnalisesEncomendas.
TAnaliseMembro AnaliseEncomendas(TVistaEncomendas vista, bool clientes) {
    return membros_encomendas::Lista(vista, clientes);
}

// Builds the whole set at each call, so a caller that needs it often does better to keep the
// result.
QVector<TAnaliseMembro> AnalisesEncomendas() {
    return membros_encomendas::Todas();
}
