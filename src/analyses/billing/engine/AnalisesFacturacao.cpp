/*
 * Builds the descriptions of the billing analyses: eighteen lists, one for each mix of document
 * kind, view and side, customers or suppliers. Three functions give the columns by document, by
 * IVA and by article line, and two helpers add the user fields and put the origin columns out of
 * sight. AnaliseFacturacao picks a row from each of two constant tables, composes key, title,
 * query name and category from them, then takes the view's columns and adjusts them for the side.
 * AnalisesFacturacao calls it for every combination. No data is read here.
 */
#include "analyses/billing/engine/AnalisesFacturacao.h"

#include "analyses/AnalysesSql.h"
#include "analyses/common/engine/ColunasAnalise.h"

namespace {

using namespace colunas;

// Returns twelve columns, the six C fields, then three D and three N. The field name doubles as
// the caption, and none takes a total. The caller decides the band and the visibility:
// PorDocumento asks for hidden columns, PorArtigos for visible ones, and PorIvas has no user
// fields.
QVector<TAnaliseColuna> utilizador(const QString& banda, bool visivel) {
    QVector<TAnaliseColuna> c;
    for (const char* f : {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C"})
        c << col(f, f, banda, R::Nenhum, 100, visivel);
    for (const char* f : {"USER1D", "USER2D", "USER3D"}) c << col(f, f, banda, R::Nenhum, 85, visivel);
    for (const char* f : {"USER1N", "USER2N", "USER3N"}) c << col(f, f, banda, R::Nenhum, 85, visivel);
    return c;
}

// Put together in stages: the large literal first, then the user, system, generic entity and point
// of sale groups, and DESTINO last. Many amounts come in pairs: T_LIQUIDO, captioned $, passes
// false for its visibility, while its twin T_LIQUIDO_BASE, captioned €, keeps the default. A new
// amount of this sort needs both halves.
QVector<TAnaliseColuna> PorDocumento() {
    // The bands are named once, so that columns far apart still carry the same text: DESTINO at
    // the very end belongs to the band id, like ENTIDADE_ID near the top.
    const QString doc = QStringLiteral("DOCUMENTO"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  val = QStringLiteral("VALORES"), com = QStringLiteral("COMERCIAL"),
                  div = QStringLiteral("DIVERSOS"), tax = QStringLiteral("TAXAS"),
                  usr = QStringLiteral("CAMPOS DE UTILIZADOR"), sis = QStringLiteral("SISTEMA"),
                  gen = QString::fromUtf8("ENTIDADE GENÉRICA"), pos = QStringLiteral("PONTO DE VENDA");
    // TIPO_DOC alone carries the count. The other columns made directly with col have R::Nenhum,
    // so numbers such as PORTES, IRS_TAXA or T_PESO get no total even where they have a money
    // format.
    QVector<TAnaliseColuna> c = {
        col("TIPO_DOC", "TIPO DOC.", doc, R::Contagem, 60),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", doc, R::Nenhum, 150),
        col("SERIE", "SÉRIE", doc, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", doc, R::Nenhum, 120, false),
        col("FILIAL", "FILIAL", doc, R::Nenhum, 50, false),
        col("NOME_FILIAL", "NOME DA FILIAL", doc, R::Nenhum, 120, false),
        col("NUMERO", "NUMERO", doc, R::Nenhum, 70),
        col("DATA", "DATA", doc, R::Nenhum, 85),
        col("HORA", "HORA", doc, R::Nenhum, 60, false),
        col("ANO", "ANO", doc, R::Nenhum, 50),
        col("MES", "MÊS", doc, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", doc, R::Nenhum, 55, false),
        col("NUMERO_ORIGEM", "NUMERO DE ORIGEM", doc, R::Nenhum, 100),
        col("DATA_ORIGEM", "DATA DE ORIGEM", doc, R::Nenhum, 85),
        col("DATA_VENCIMENTO", "VENCIMENTO", doc, R::Nenhum, 85),
        col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, R::Nenhum, 120, false, kClasse),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", id, R::Nenhum, 200),
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60),
        col("NOME_DA_OBRA", "NOME DA OBRA", id, R::Nenhum, 150),
        col("ARMAZEM_ID", "ARMAZÉM", id, R::Nenhum, 75),
        col("NOME_ARMAZEM", "NOME DO ARMAZÉM", id, R::Nenhum, 120),
        col("REFERENCIA", "REFERÊNCIA", id, R::Nenhum, 90),
        col("TIPO_ENTIDADE", "TIPO DA ENTIDADE", id, R::Nenhum, 70),
        col("NOME_TIPO_ENTIDADE", "NOME DO TIPO DA ENTIDADE", id, R::Nenhum, 120),
        col("NIF_ENTIDADE", "NIF DA ENTIDADE", id, R::Nenhum, 90),
        col("IDADE_ENTIDADE", "IDADE DA ENTIDADE", id, R::Nenhum, 60),
        taxa("DESCONTO_FINAL", "DESC. FINAL %", val),
        valor("T_DESCONTO", "DESCONTO $", val, false),
        valor("T_DESCONTO_FINAL", "DESC. FINAL $", val, false),
        valor("T_ILIQUIDO", "ILIQUIDO $", val, false),
        valor("T_LIQUIDO", "LIQUIDO $", val, false),
        valor("T_IVA", "IVA $", val, false),
        valor("T_IRS", "IRS $", val, false),
        valor("TOTAL", "TOTAL $", val, false),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", val, R::Nenhum, 80, false, "", kCambio),
        taxa("DESCONTO_FINANCEIRO", "DESC. FINANCEIRO %", val),
        taxa("DESCONTO_COMERCIAL", "DESC. COMERCIAL %", val),
        valor("T_DESCONTO_BASE", "DESCONTO €", val),
        valor("T_DESCONTO_FINAL_BASE", "DESC. FINAL €", val),
        valor("T_ILIQUIDO_BASE", "ILIQUIDO €", val),
        valor("T_LIQUIDO_BASE", "LIQUIDO €", val),
        valor("T_IVA_BASE", "IVA €", val),
        valor("T_IRS_BASE", "IRS €", val),
        valor("TOTAL_BASE", "TOTAL €", val),
        valor("T_CUSTO", "CUSTO $", val, false),
        valor("T_LUCRO", "LUCRO $", val, false),
        valor("T_CUSTO_BASE", "CUSTO €", val),
        valor("T_LUCRO_BASE", "LUCRO €", val),
        col("TIPOVALOR", "TIPO VALOR", val, R::Nenhum, 90, false, "EditRepository_TipoValor"),
        col("VALOR_DELTA", "VALOR DELTA", val, R::Nenhum, 60, false),
        col("IRS_TAXA", "IRS %", val, R::Nenhum, 60, true, "", kDinheiro),
        col("IRS_DEDUZIR", "DEDUZIR IRS?", val, R::Nenhum, 60, true, kVisto),
        col("PORTES", "PORTES $", val, R::Nenhum, 80, false, "", kDinheiro),
        col("PORTES_BASE", "PORTES €", val, R::Nenhum, 80, true, "", kDinheiro),
        col("IVA_PORTES_ID", "IVA dos PORTES", val, R::Nenhum, 60),
        col("NOME_IVA_PORTES", "NOME do IVA dos PORTES", val, R::Nenhum, 120),
        col("COND_PAG_ID", "COND. PAG.", com, R::Nenhum, 60),
        col("NOME_COND_PAG", "CONDIÇÕES DE PAGAMENTO", com, R::Nenhum, 140),
        col("FORMA_PAG_ID", "FORMA PAG.", com, R::Nenhum, 60),
        col("NOME_FORMA_PAG", "FORMA DE PAGAMENTO", com, R::Nenhum, 140),
        col("PRECO_VENDA", "PREÇO VENDA", com, R::Nenhum, 80, true, "EditRepository_Precos"),
        col("REGIAO_ID", "REGIÃO", com, R::Nenhum, 60),
        col("NOME_DA_REGIAO", "NOME DA REGIÃO", com, R::Nenhum, 120),
        col("VENDEDOR_ID", "VENDEDOR", com, R::Nenhum, 60),
        col("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", com, R::Nenhum, 140),
        col("ESTADO", "ESTADO", div, R::Nenhum, 80, true, kEstado),
        col("CC_OK", "CC. OK", div, R::Nenhum, 50, true, kVisto),
        col("OPERADOR", "OPERADOR", div, R::Nenhum, 80),
        col("LINHAS", "LINHAS", div, R::Nenhum, 50),
        col("RUBRICA_ID", "RÚBRICA ID", div, R::Nenhum, 80),
        col("NOME_DA_RUBRICA", "NOME DA RÚBRICA", div, R::Nenhum, 140),
        col("LOCAL_CARGA", "LOCAL DE CARGA", div, R::Nenhum, 120),
        col("LOCAL_DESCARGA", "LOCAL DE DESCARGA", div, R::Nenhum, 120),
        col("EXPEDICAO", "EXPEDIÇÃO", div, R::Nenhum, 100),
        col("VIATURA_EXPEDICAO", "VIATURA de EXPEDIÇÃO", div, R::Nenhum, 90),
        col("DATA_HORA_EXPEDICAO", "DATA/HORA da EXPEDIÇÃO", div, R::Nenhum, 120),
        col("OBS1", "OBS1", div, R::Nenhum, 150),
        col("OBS2", "OBS2", div, R::Nenhum, 150),
        col("FACTURADO", "FACTURADO", div, R::Nenhum, 60, true, kVisto),
        col("NUMERO_VOLUMES", "NUMERO de VOLUMES", div, R::Nenhum, 60),
        col("T_VOLUME", "VOLUME TOTAL", div, R::Nenhum, 80),
        col("T_PESO", "PESO TOTAL", div, R::Nenhum, 80),
        col("ENCOMENDA", "ENCOMENDA", div, R::Nenhum, 100),
        col("TIPO_STK", "TIPO STOCK", div, R::Nenhum, 90, true, kTipoStock),
        col("MORADA_ENTREGA", "MORADA de ENTREGA", div, R::Nenhum, 150),
        col("T_ECO_VALOR", "ECO VALOR", tax, R::Nenhum, 80, false, "", kDinheiro),
        col("T_ECO_REEE", "ECO REEE", tax, R::Nenhum, 80, false, "", kDinheiro),
        col("T_DIREITOS_AUTOR", "DIREITOS AUTOR", tax, R::Nenhum, 80, false, "", kDinheiro),
        col("T_ECO_VALOR_BASE", "ECO VALOR (BASE)", tax, R::Nenhum, 80, false, "", kDinheiro),
        col("T_ECO_REEE_BASE", "ECO REEE (BASE)", tax, R::Nenhum, 80, false, "", kDinheiro),
        col("T_DIREITOS_AUTOR_BASE", "DIREITOS AUTOR (BASE)", tax, R::Nenhum, 80, false, "", kDinheiro),
        col("P_RETENCAO", "RETENÇÃO %", tax, R::Nenhum, 70, false, "", kDinheiro),
        col("T_RETENCAO", "RETENÇÃO", tax, R::Nenhum, 80, false, "", kDinheiro),
        col("T_RETENCAO_BASE", "RETENÇÃO (BASE)", tax, R::Nenhum, 80, false, "", kDinheiro),
    };
    c << utilizador(usr, false);
    // These four keep the default visibility, whereas PorIvas hides LASTCHANGE and ID. ID is also
    // the name AnaliseFacturacao puts in colunaChave, so dropping it here would leave that name
    // without a column.
    c << col("DATA_FECHO", "DATA FECHO", sis, R::Nenhum, 120)
      << col("DATA_REGISTO", "DATA REGISTO", sis, R::Nenhum, 120)
      << col("LASTCHANGE", "LASTCHANGE", sis, R::Nenhum, 120) << col("ID", "ID", sis, R::Nenhum, 60);
    // This group and the point of sale group below start hidden, thirteen columns in all. Their
    // escolhivel is left as col set it, so hiding them is only a first state.
    c << col("ENTIDADE_NOME", "NOME da ENTIDADE GENÉRICA", gen, R::Nenhum, 150, false)
      << col("ENTIDADE_MORADA", "MORADA da ENTIDADE GENÉRICA", gen, R::Nenhum, 150, false)
      << col("ENTIDADE_CODPOSTAL", "CÓDIGO POSTAL da ENTIDADE GENÉRICA", gen, R::Nenhum, 90, false)
      << col("ENTIDADE_LOCALIDADE", "LOCALIDADE da ENTIDADE GENÉRICA", gen, R::Nenhum, 110, false)
      << col("ENTIDADE_NIF", "NIF da ENTIDADE GENÉRICA", gen, R::Nenhum, 90, false);
    c << col("TERMINAL_PK", "TERMINAL", pos, R::Nenhum, 70, false) << col("CAIXA_PK", "CAIXA", pos, R::Nenhum, 70, false)
      << col("CAIXA_SESSAO", "SESSÃO de CAIXA", pos, R::Nenhum, 70, false)
      << col("CAIXA_DELTA", "MOVIMENTO de CAIXA", pos, R::Nenhum, 70, false)
      << col("CARTAO_CLIENTE", "CARTÃO CLIENTE", pos, R::Nenhum, 90, false)
      << col("PONTOS_VALOR", "PONTOS $", pos, R::Nenhum, 70, false, "", kDinheiro)
      << col("PONTOS_TOTAL", "PONTOS #", pos, R::Nenhum, 70, false)
      << col("PONTOS_GERADOS", "PONTOS GERADOS", pos, R::Nenhum, 70, false);
    // The side's lookup: kept for filters, never a column.
    TAnaliseColuna destino = col("DESTINO", "DESTINO", id, R::Nenhum, 60, false, kDestino);
    // The column is hidden already, but that alone is only a first state; clearing escolhivel is
    // what bars it from the selector. PorIvas and PorArtigos list DESTINO without this step, so
    // there it is a hidden column like the others.
    destino.escolhivel = false;
    c << destino;
    return c;
}

// Complete in a single literal: no user fields are added and escolhivel is not touched. IVA_ID,
// DESIGNACAO, TAXA and INCLUIDO describe the rate of the row; INCIDENCIA, VALOR and TOTAL are its
// amounts, hidden at first in favour of their _BASE twins.
QVector<TAnaliseColuna> PorIvas() {
    const QString doc = QStringLiteral("DOCUMENTO"), iva = QStringLiteral("IVA"),
                  val = QStringLiteral("VALORES"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  div = QStringLiteral("DIVERSOS"), sis = QStringLiteral("SISTEMA");
    // Rates of different rows do not add up to anything, so TAXA is made with col and R::Nenhum
    // and only borrows the format kDinheiro, while the amounts go through valor.
    return {
        col("TIPO_DOC", "TIPO DOC.", doc, R::Contagem, 60),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", doc, R::Nenhum, 150),
        col("SERIE", "SÉRIE", doc, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", doc, R::Nenhum, 120, false),
        col("NUMERO", "NUMERO", doc, R::Nenhum, 70),
        col("DATA", "DATA", doc, R::Nenhum, 85),
        col("HORA", "HORA", doc, R::Nenhum, 60, false),
        col("ANO", "ANO", doc, R::Nenhum, 50),
        col("MES", "MÊS", doc, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", doc, R::Nenhum, 55, false),
        col("NUMERO_ORIGEM", "NUMERO DE ORIGEM", doc, R::Nenhum, 100),
        col("DATA_ORIGEM", "DATA DE ORIGEM", doc, R::Nenhum, 85),
        col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, R::Nenhum, 120, false, kClasse),
        col("ESTADO", "ESTADO", doc, R::Nenhum, 80, true, kEstado),
        col("IVA_ID", "IVA #", iva, R::Nenhum, 50),
        col("DESIGNACAO", "DESIGNAÇÃO", iva, R::Nenhum, 120),
        col("TAXA", "TAXA %", iva, R::Nenhum, 60, true, "", kDinheiro),
        col("INCLUIDO", "INCLUÍDO?", iva, R::Nenhum, 60, true, kVisto),
        valor("INCIDENCIA", "INCIDÊNCIA $", val, false),
        valor("VALOR", "IVA $", val, false),
        valor("TOTAL", "TOTAL $", val, false),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", val, R::Nenhum, 80, false, "", kCambio),
        valor("INCIDENCIA_BASE", "INCIDÊNCIA €", val),
        valor("VALOR_BASE", "IVA €", val),
        valor("TOTAL_BASE", "TOTAL €", val),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", id, R::Nenhum, 200),
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60, false),
        col("NOME_DA_OBRA", "NOME DA OBRA", id, R::Nenhum, 150, false),
        col("DESTINO", "DESTINO", id, R::Nenhum, 60, false, kDestino),
        col("NIF_ENTIDADE", "NIF DA ENTIDADE", id, R::Nenhum, 90),
        col("REGIAO_ID", "REGIÃO DA ENTIDADE", id, R::Nenhum, 60),
        col("NOME_DA_REGIAO", "NOME DA REGIÃO DA ENTIDADE", id, R::Nenhum, 140),
        col("OPERADOR", "OPERADOR", div, R::Nenhum, 80, false),
        col("LASTCHANGE", "LASTCHANGE", sis, R::Nenhum, 120, false),
        col("ID", "ID", sis, R::Nenhum, 60, false),
    };
}

// Visibility weighs more here than in the other lists, since AnaliseFacturacao sets
// soColunasVistas for this view: a column made visible is one more value worked out for every line
// read. Field names cannot be copied blindly from PorDocumento: the warehouse name is
// NOME_DO_ARMAZEM here and NOME_ARMAZEM there.
QVector<TAnaliseColuna> PorArtigos() {
    const QString art = QStringLiteral("ARTIGO"), doc = QStringLiteral("DOCUMENTO"),
                  id = QString::fromUtf8("IDENTIFICAÇÃO"), val = QStringLiteral("VALORES"),
                  tax = QStringLiteral("TAXAS"), res = QStringLiteral("RESULTADOS"),
                  lig = QString::fromUtf8("LIGAÇÃO"), div = QStringLiteral("DIVERSOS"),
                  sis = QStringLiteral("SISTEMA"), usr = QStringLiteral("CAMPOS DE UTILIZADOR");
    // The seven quantities share band, sum and number format, so only field, caption and
    // visibility vary; QTD alone is shown at first. The lambda holds art by reference and must not
    // outlive this call.
    const auto qtd = [&art](const char* campo, const char* legenda, bool visivel) {
        return col(campo, legenda, art, R::Soma, 70, visivel, "", kDinheiro);
    };
    // The count sits on CODIGO here, and TIPO_DOC, which carries it in the other two lists, has
    // none.
    QVector<TAnaliseColuna> c = {
        col("CODIGO", "CÓDIGO", art, R::Contagem, 100),
        col("DESCRICAO", "DESCRIÇÃO", art, R::Nenhum, 200),
        qtd("QTD", "QTD.", true),
        col("UNIDADE", "UNIDADE", art, R::Nenhum, 50),
        qtd("QTD_FACTOR", "QTD. FACTOR", false),
        qtd("QTD_A", "QTD_A", false),
        qtd("QTD_B", "QTD_B", false),
        qtd("QTD_C", "QTD_C", false),
        qtd("QTD_ABC", "QTD_ABC", false),
        qtd("QTD_TOTAL", "QTD. TOTAL", false),
        valor("PRECO", "PREÇO", art),
        taxa("DESCONTO_1", "DESCONTO 1 %", art),
        taxa("DESCONTO_2", "DESCONTO 2 %", art),
        valor("DESCONTO_3", "DESCONTO $", art),
        valor("TOTAL", "TOTAL", art),
        col("IVA_ID", "IVA #", art, R::Nenhum, 50),
        taxa("IVA_TAXA", "IVA %", art),
        col("TIPO_DOC", "TIPO DOC.", doc, R::Nenhum, 60),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", doc, R::Nenhum, 150),
        col("SERIE", "SÉRIE", doc, R::Nenhum, 50, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", doc, R::Nenhum, 120, false),
        col("FILIAL", "FILIAL", doc, R::Nenhum, 50, false),
        col("NOME_FILIAL", "NOME DA FILIAL", doc, R::Nenhum, 120, false),
        col("NUMERO", "NÚMERO", doc, R::Nenhum, 70),
        col("DATA", "DATA", doc, R::Nenhum, 85),
        col("ANO", "ANO", doc, R::Nenhum, 50),
        col("MES", "MÊS", doc, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", doc, R::Nenhum, 55, false),
        col("NUMERO_ORIGEM", "NÚMERO DE ORIGEM", doc, R::Nenhum, 100),
        col("DATA_ORIGEM", "DATA DE ORIGEM", doc, R::Nenhum, 85),
        col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, R::Nenhum, 120, false, kClasse),
        col("ESTADO", "ESTADO", doc, R::Nenhum, 80, true, kEstado),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", id, R::Nenhum, 200),
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60),
        col("NOME_DA_OBRA", "NOME DA OBRA", id, R::Nenhum, 150),
        col("ARMAZEM_ID", "ARMAZÉM", id, R::Nenhum, 75),
        col("NOME_DO_ARMAZEM", "NOME DO ARMAZÉM", id, R::Nenhum, 120),
        col("DESTINO", "DESTINO", id, R::Nenhum, 60, false, kDestino),
        col("VENDEDOR_ID", "VENDEDOR", id, R::Nenhum, 60),
        col("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", id, R::Nenhum, 140),
        col("REGIAO_ID", "REGIÃO", id, R::Nenhum, 60),
        col("NOME_DA_REGIAO", "NOME DA REGIÃO", id, R::Nenhum, 120),
        col("FAMILIA_ID", "1ª FAMÍLIA", id, R::Nenhum, 80),
        col("NOME_DA_FAMILIA", "NOME DA 1ª FAMÍLIA", id, R::Nenhum, 140),
        col("SUB_FAMILIA_ID", "2ª FAMÍLIA", id, R::Nenhum, 80),
        col("NOME_DA_SUB_FAMILIA", "NOME DA 2ª FAMÍLIA", id, R::Nenhum, 140),
        col("MARCA_PK", "MARCA", id, R::Nenhum, 80),
        col("NOME_DA_MARCA", "NOME DA MARCA", id, R::Nenhum, 120),
        col("TIPO_ENTIDADE", "TIPO DA ENTIDADE", id, R::Nenhum, 70),
        col("NOME_TIPO_ENTIDADE", "NOME DO TIPO DA ENTIDADE", id, R::Nenhum, 120),
        col("NIF_ENTIDADE", "NIF DA ENTIDADE", id, R::Nenhum, 90),
        col("IDADE_ENTIDADE", "IDADE DA ENTIDADE", id, R::Nenhum, 60),
        col("CATEGORIA_ID", "CATEGORIA DO ARTIGO", id, R::Nenhum, 70),
        col("NOME_CATEGORIA_ARTIGO", "NOME DA CATEGORIA DO ARTIGO", id, R::Nenhum, 140),
        col("GENERO_PK", "GÉNERO DO ARTIGO", id, R::Nenhum, 80),
        col("NOME_GENERO", "NOME DO GÉNERO DO ARTIGO", id, R::Nenhum, 140),
        taxa("DESCONTO_FINAL", "DESC. FINAL %", val),
        valor("PRECO_BASE", "PREÇO BASE", val),
        valor("VALOR_DESCO", "DESCONTO $", val, false),
        valor("VALOR_DESCO_FINAL", "DESCO. FINAL $", val, false),
        valor("ILIQUIDO", "ILIQUIDO", val, false),
        valor("VALOR_IVA", "IVA", val, false),
        valor("INCIDENCIA", "INCIDÊNCIA", val, false),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", val, R::Nenhum, 80, false, "", kCambio),
        valor("VALOR_DESCO_BASE", "DESCONTO $", val),
        valor("VALOR_DESCO_FINAL_BASE", "DESCO. FINAL $", val),
        valor("VALOR_IVA_BASE", "IVA BASE", val),
        valor("INCIDENCIA_BASE", "INCIDÊNCIA BASE", val),
        valor("TOTAL_BASE", "TOTAL BASE", val),
        col("IRS_DEDUZIR", "DEDUZIR IRS?", val, R::Nenhum, 60, false, kVisto),
        valor("ILIQUIDO_BASE", "ILIQUIDO BASE", val),
        valor("ECO_VALOR_UN", "ECO VALOR UN.", tax, false),
        valor("T_ECO_VALOR", "ECO VALOR TOTAL", tax, false),
        valor("ECO_REEE_UN", "ECO REEE UN.", tax, false),
        valor("T_ECO_REEE", "ECO REEE TOTAL", tax, false),
        valor("DIREITOS_AUTOR_UN", "DIREITOS AUTOR UN.", tax, false),
        valor("T_DIREITOS_AUTOR", "DIREITOS AUTOR TOTAL", tax, false),
        valor("ECO_VALOR_UN_BASE", "ECO VALOR UN. BASE", tax, false),
        valor("T_ECO_VALOR_BASE", "ECO VALOR TOTAL  BASE", tax, false),
        valor("ECO_REEE_UN_BASE", "ECO REEE UN. BASE", tax, false),
        valor("T_ECO_REEE_BASE", "ECO REEE TOTAL BASE", tax, false),
        valor("DIREITOS_AUTOR_UN_BASE", "DIREITOS AUTOR UN. BASE", tax, false),
        valor("T_DIREITOS_AUTOR_BASE", "DIREITOS AUTOR TOTAL BASE", tax, false),
        valor("CUSTO_UN", "CUSTO UN.", res, false),
        valor("CUSTO_TOTAL", "CUSTO TOTAL", res, false),
        valor("LUCRO_VALOR", "LUCRO", res, false),
        valor("CUSTO_UN_BASE", "CUSTO  UN. BASE", res, false),
        valor("CUSTO_TOTAL_BASE", "CUSTO TOTAL BASE", res, false),
        valor("LUCRO_VALOR_BASE", "LUCRO BASE", res, false),
        taxa("LUCRO_PERCENT", "LUCRO %", res, false),
        col("REF_ARTIGO", "REF. ARTIGO", lig, R::Nenhum, 100, false),
        col("REF_DOCUMENTO", "REF. DOCUMENTO", lig, R::Nenhum, 70, false),
        col("REF_DOC_NUMERO", "REF. NÚMERO", lig, R::Nenhum, 70, false),
        col("REF_DOC_TIPO_DOC", "REF. TIPO", lig, R::Nenhum, 60, false),
        col("REF_DOC_ANO", "REF. ANO", lig, R::Nenhum, 50, false),
        col("REF_DOC_SERIE", "REF. SÉRIE", lig, R::Nenhum, 50, false),
        col("REF_DOC_LINHA", "REF. LINHA", lig, R::Nenhum, 50, false),
        col("LINHA", "LINHA #", div, R::Nenhum, 50),
        col("PARENT_LINHA", "REF. A LINHA #", div, R::Nenhum, 50, false),
        col("TEM_LINHAS", "TEM LINHAS", div, R::Nenhum, 50, false, kVisto),
        col("READ_ONLY", "SÓ LEITURA", div, R::Nenhum, 50, false, kVisto),
        col("TIPO_CODIGO", "TIPO CÓDIGO", div, R::Nenhum, 90, true, kTipoLinha),
        col("OBS", "OBSERVAÇÕES", div, R::Nenhum, 150),
        col("IS_REFERENCIA", "É REFERÊNCIA?", div, R::Nenhum, 60, true, kVisto),
        col("TEM_SERIES", "TEM Nºs de SÉRIE?", div, R::Nenhum, 60, true, kVisto),
        col("TEM_GRELHAS", "TEM GRELHAS?", div, R::Nenhum, 60, true, kVisto),
        col("TEM_LOTES", "TEM LOTES?", div, R::Nenhum, 60, true, kVisto),
        col("TIPO_STK", "TIPO STOCK", div, R::Nenhum, 90, true, kTipoStock),
        col("CLASSE_SAFT", "CLASSE SAFT", div, R::Nenhum, 70, false, "EditRepository_TipoArtigoSAFT"),
        col("DATA_REGISTO", "DATA REGISTO", sis, R::Nenhum, 120, false),
        col("LASTCHANGE", "LASTCHANGE", sis, R::Nenhum, 120, false),
        col("ID", "ID", sis, R::Nenhum, 60),
    };
    c << utilizador(usr, true);
    // Kept for filters and reports, never a column.
    for (TAnaliseColuna fora : {col("HORA", "HORA", doc, R::Nenhum, 60, false),
                                col("TIPO_ARTIGO", "TIPO ARTIGO", div, R::Nenhum, 90, false, kTipoLinha)}) {
        // The elements of a braced list are constant, so the loop takes each column by copy,
        // changes the copy and appends that. HORA is in the other two lists as well, hidden but
        // not barred from the selector.
        fora.escolhivel = false;
        c << fora;
    }
    return c;
}

// Puts NUMERO_ORIGEM and DATA_ORIGEM out of sight, editing the list in place. It has two
// strengths: with doSeletorTambem the columns also leave the selector, without it they are merely
// hidden and can be chosen again. The customers' lists by document use the first, their lists by
// article the second. The columns stay in the vector either way, and a list without these fields
// passes through unchanged.
void origemForaDaLista(QVector<TAnaliseColuna>& colunas, bool doSeletorTambem) {
    for (TAnaliseColuna& c : colunas)
        if (c.campo == QLatin1String("NUMERO_ORIGEM") || c.campo == QLatin1String("DATA_ORIGEM")) {
            c.visivel = false;
            // The flag is only cleared, never set, so a column already barred from the selector
            // stays barred when doSeletorTambem is false.
            if (doSeletorTambem) c.escolhivel = false;
        }
}

} // namespace

// Describes one list. Texts and numbers that vary by kind or view come from the two tables below;
// the columns, the extra action and the treatment of the origin fields are settled in the switch.
// The flag clientes, false for suppliers, changes the key, category, title and query name in every
// view, the origin columns in two of them and destino in the document view.
TAnaliseMembro AnaliseFacturacao(TTipoFacturacao tipo, TVistaFacturacao vista, bool clientes) {
    struct Tipo {
        const char* chave;
        const char* sufixoQuery;
        int categoria;
        const char* palavra; // the customers' word when it differs by side
        const char* palavraFornecedores;
    };
    // The integer value of TTipoFacturacao picks the row, so the rows must keep the order of the
    // enumerators and a new kind needs its row at the matching place. Only the first kind has a
    // different word for each side; the other two repeat theirs, which spares the title a special
    // case.
    static const Tipo tipos[] = {{"Fact", "FACT", 70800, "VENDAS", "COMPRAS"},
                                 {"Guias", "GUIAS", 71200, "GUIAS", "GUIAS"},
                                 {"Outros", "OUTROS", 71300, "DOCUMENTOS DIVERSOS", "DOCUMENTOS DIVERSOS"}};
    struct Vista {
        const char* chave;
        const char* sufixoQuery;
        int categoria;
        const char* palavra;
        const char* tabela;
        const char* dados; // the templates' name of the list
    };
    // Picked by the value of TVistaFacturacao in the same way. The category numbers do not follow
    // the row order, Ivas having 4 and Stk 3, so they cannot be replaced by the index.
    static const Vista vistas[] = {{"Doc", "DOC", 2, "DOCUMENTO", "DOCUMENTOS", "DBListFactDocumento"},
                                   {"Ivas", "IVAS", 4, "IVAS", "DOCUMENTOS_IVAS", "DBListFactIvas"},
                                   {"Stk", "STK", 3, "ARTIGOS", "DOCUMENTOS_LINHAS", "DBListFactArtigos"}};
    // Both enums must hold one of their three values, 0 to 2; any other would read beyond the
    // tables.
    const Tipo& t = tipos[int(tipo)];
    const Vista& v = vistas[int(vista)];

    TAnaliseMembro m;
    // Facturas, Documento and customers give EnsureHostedAnaliseFactDocCliForm; Guias, Artigos and
    // suppliers give EnsureHostedAnaliseGuiasStkForForm, in which For is the side and Form the
    // fixed ending.
    m.chave = QStringLiteral("EnsureHostedAnalise%1%2%3Form")
                  .arg(QLatin1String(t.chave), QLatin1String(v.chave),
                       clientes ? QLatin1String("Cli") : QLatin1String("For"));
    // The sum is different for each list: the kinds lie at least 100 apart, suppliers add 50 and
    // the view adds 2 to 4. Facturas by document for customers is 70800 + 0 + 2 = 70802, Guias by
    // IVA for suppliers 71200 + 50 + 4 = 71254. A further view must stay below 50, or it would run
    // into the supplier range.
    m.categoria = t.categoria + (clientes ? 0 : 50) + v.categoria;
    // Facturas by article reads LISTAGEM DE VENDAS POR ARTIGOS (CLIENTES) on one side and LISTAGEM
    // DE COMPRAS POR ARTIGOS (FORNECEDORES) on the other.
    m.titulo =
        QStringLiteral("LISTAGEM DE %1 POR %2 %3")
            .arg(QString::fromLatin1(clientes ? t.palavra : t.palavraFornecedores), QLatin1String(v.palavra),
                 clientes ? QStringLiteral("(CLIENTES)") : QStringLiteral("(FORNECEDORES)"));
    // Kind and view are joined without a separator and the side follows an underscore, as in
    // ANALISE_FACTDOC_CLI or ANALISE_OUTROSIVAS_FOR. Each suffix of the tables goes into six
    // names, so changing one renames six queries at once.
    m.query = QStringLiteral("ANALISE_%1%2_%3")
                  .arg(QLatin1String(t.sufixoQuery), QLatin1String(v.sufixoQuery),
                       clientes ? QLatin1String("CLI") : QLatin1String("FOR"));
    // Held by address, so the statements must outlive the member that is returned.
    m.sql = &AnalysesStatements();
    m.dadosRelatorio = QLatin1String(v.dados);
    m.tabela = QLatin1String(v.tabela);
    // One key field and one entity field serve all the views, because ID and ENTIDADE_ID are in
    // each of the three column lists. A new view has to bring both or set other names.
    m.colunaChave = QStringLiteral("ID");
    m.colunaEntidade = QStringLiteral("ENTIDADE_ID");
    // Has to come before the switch: the article view adds AccaoArtigo to these four with |=, and
    // an assignment after it would wipe that action out.
    m.accoes = AccaoEntidade | AccaoObra | AccaoDocumento | AccaoPreVisualizar;
    // The same select feeds the charts and pivots, which read more than the list shows.
    m.outrasOcultas = true;
    // Within a branch the columns are assigned first, because origemForaDaLista edits them in
    // place and would find nothing in an empty list.
    switch (vista) {
    case TVistaFacturacao::Documento:
        m.colunas = PorDocumento();
        // The suppliers' lists by document answer for the supplier when a row's type is gone.
        m.destino = clientes ? 0 : 1;
        // A customer document has no outside origin: neither shown nor offered.
        if (clientes) origemForaDaLista(m.colunas, true);
        break;
    case TVistaFacturacao::Ivas:
        // Taken as it is for both sides: the origin columns stay visible for customers too, and
        // destino, colunaArtigo and soColunasVistas keep the values of a new TAnaliseMembro.
        m.colunas = PorIvas();
        break;
    case TVistaFacturacao::Artigos:
        m.colunas = PorArtigos();
        // Only this view has article fields, so the action joins the four common ones here and not
        // above.
        m.accoes |= AccaoArtigo;
        // A reference line's code is the cell's; its article is REF_ARTIGO.
        m.colunaArtigo = QStringLiteral("REF_ARTIGO");
        // The others are most of the lines' view, each computed on every line read.
        m.soColunasVistas = true;
        // Hidden at every preparation, yet the customers may show them again.
        if (clientes) origemForaDaLista(m.colunas, false);
        break;
    }
    return m;
}

// Returns 3 * 3 * 2 = 18 members, built anew on each call. The side changes fastest, then the
// view, then the kind: categories begin 70802, 70852, 70804, 70854 and end with 71353. The order
// is therefore not that of the category numbers. A new enumerator must be added to these lists by
// hand, besides its row in the tables of AnaliseFacturacao.
QVector<TAnaliseMembro> AnalisesFacturacao() {
    QVector<TAnaliseMembro> out;
    for (TTipoFacturacao t : {TTipoFacturacao::Facturas, TTipoFacturacao::Guias, TTipoFacturacao::Outros})
        for (TVistaFacturacao v :
             {TVistaFacturacao::Documento, TVistaFacturacao::Ivas, TVistaFacturacao::Artigos})
            for (bool clientes : {true, false}) out << AnaliseFacturacao(t, v, clientes);
    return out;
}
