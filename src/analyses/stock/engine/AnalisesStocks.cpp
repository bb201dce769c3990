/*
 * Describes the stock analyses as data: each row of one constant table becomes a TAnaliseMembro
 * with its title, query name, report data name, row actions and columns. AnalisesStocks walks that
 * table and passes each definition to Membro, which picks a column builder by view number and,
 * where it matters, by the kind of item. The builders append to a vector through a few small
 * helpers, so the order of their calls is the order of the columns. The code runs no query: a
 * column is a field name with its presentation, and the name has to agree with what the query
 * returns. LegendasDeArtigo answers from the same table by key, and the shared constants and table
 * do not change after start-up.
 */
#include "analyses/stock/engine/AnalisesStocks.h"

#include "analyses/AnalysesSql.h"
#include "core/analysis/engine/CamposPivot.h"

namespace membros_stocks {

using R = TRodape;
// Two decimals, the default of soma, which also formats some quantities. These two strings are set
// up during static initialisation, so call the builders from running code and not from another
// file's static initialiser.
const QString kDinheiro = QStringLiteral("#,##0.00");
// Three decimals, passed explicitly by the lot view for its quantities; the other builders keep
// two.
const QString kQtd = QStringLiteral("#,##0.000");
// The lookup names are plain C strings because col takes its lookup that way; an empty string
// there stands for a column without one.
const char* const kMeses = "EditRepository_Meses";
const char* const kEstado = "EditRepository_EstadoDocumento";
const char* const kClasse = "EditRepository_ClasseDoc";
const char* const kDestino = "EditRepository_Destino";
const char* const kVisto = "EditRepository_FilterCheckBoxItem";
const char* const kTipoStock = "EditRepository_TipoStock";

// Common constructor of the columns here. The defaults give a visible column with no lookup,
// footer or format, so a caller states just what differs. The width follows the field name and not
// the caption: the first four letters are compared, so NOME, NOME_MARCA and NOME_1ST_CHAR get 160,
// DESCRICAO gets 160 by exact match, and MARCA_PK gets 90.
TAnaliseColuna col(const char* campo, const char* legenda, const QString& banda, bool visivel = true,
                   const char* lookup = "", R rodape = R::Nenhum, const QString& formato = {}) {
    // Names read wider than codes and figures.
    const int largura = qstrncmp(campo, "NOME", 4) == 0 || qstrcmp(campo, "DESCRICAO") == 0 ? 160 : 90;
    // ColunaAnalise wants the footer and the width ahead of visibility and lookup; the reordering
    // is done here once, so the builders can keep the shorter order of col.
    return ColunaAnalise(campo, legenda, banda, rodape, largura, visivel, lookup, formato);
}
// A column with a sum in its footer and no lookup. Use col with an explicit format for a figure
// that should look the same but not be added up, as PorArmazem does with QTD_DISPONIVEL.
TAnaliseColuna soma(const char* campo, const char* legenda, const QString& banda, bool visivel = true,
                    const QString& formato = kDinheiro) {
    return col(campo, legenda, banda, visivel, "", R::Soma, formato);
}
// Several hidden or shown columns with the field catalogue's captions.
void varias(QVector<TAnaliseColuna>& c, std::initializer_list<const char*> campos, const QString& banda,
            bool visivel = true) {
    // No caption of their own: the field catalogue's.
    for (const char* f : campos) c << col(f, "", banda, visivel);
}
// Appends twelve user fields, and with comTextos also the table-valued ones with their names and
// the class. PorArmazem asks for the whole set. Movimentos passes false and then adds the
// table-valued codes itself, without names, and the document and line builders stop at the twelve.
void utilizador(QVector<TAnaliseColuna>& c, const QString& banda, bool comTextos) {
    varias(c,
           {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1D", "USER2D", "USER3D",
            "USER1N", "USER2N", "USER3N"},
           banda);
    if (!comTextos) return;
    // Each table-valued field followed by the name its code stands for.
    c << col("USER1T", "", banda) << col("NOME_USER1T", "NOME do USER1T", banda) << col("USER2T", "", banda)
      << col("NOME_USER2T", "NOME do USER2T", banda) << col("USER3T", "", banda)
      << col("NOME_USER3T", "NOME do USER3T", banda) << col("USER_CLASSE", "", banda);
}

// What a stock row is of: the article itself, or one of its references, serial numbers
// or lots (CODIGO then names the item).
enum TItem { Artigo, Referencia, NumSerie, Lote };

// Serves views 0 and 1 for the four kinds of item. The body is common; totais switches off the
// warehouse columns, and item decides which identification columns are added and where CODIGO
// goes.
QVector<TAnaliseColuna> PorArmazem(bool totais, TItem item = Artigo) {
    // Serial numbers and lots get a band of their own further down, so the article's band is then
    // named as the article's to keep the two apart.
    const QString id = QString::fromUtf8(item == NumSerie || item == Lote ? "IDENTIFICAÇÃO DO ARTIGO"
                                                                          : "IDENTIFICAÇÃO"),
                  stk = QStringLiteral("STOCK"), enc = QStringLiteral("ENCOMENDAS"),
                  ts = QString::fromUtf8("TOTAL SAÍDAS"), te = QStringLiteral("TOTAL ENTRADAS"),
                  div = QStringLiteral("DIVERSOS"), car = QString::fromUtf8("CARACTERÍSTICAS"),
                  pre = QString::fromUtf8("PREÇOS"), usr = QStringLiteral("CAMPOS DO UTILIZADOR"),
                  sis = QStringLiteral("SISTEMA");
    QVector<TAnaliseColuna> c = {
        col("ARTIGO_ID", "CÓDIGO", id),
        col("NOME", "NOME", id),
        col("MARCA_PK", "MARCA", id),
        col("NOME_MARCA", "NOME MARCA", id),
        col("FAMILIA_ID", "1ª FAMÍLIA", id),
        col("NOME_FAMILIA", "NOME FAMILIA", id),
        col("SUB_FAMILIA_ID", "2ª FAMÍLIA", id),
        col("NOME_SUBFAMILIA", "NOME SUBFAMILIA", id),
        col("FORNECEDOR_ID", "FORNECEDOR", id),
        col("IS_NUMSERIE", "IS NUMSERIE", id, false, kVisto),
        col("IS_REFERENCIA", "IS REFERENCIA", id, false, kVisto),
        col("IS_LOTE", "IS LOTE", id, false, kVisto),
        col("NOME_FORNECEDOR", "NOME FORNECEDOR", id),
        col("CLASSE_SAFT", "CLASSE", id, true, "EditRepository_TipoArtigoSAFT"),
        col("NOME_GENERO", "NOME GENERO", id),
        col("GENERO_PK", "GENERO", id, false),
    };
    // A reference has no separate band: its columns are appended to the article's identification.
    // By the captions HOR is the colour and VER the size, the same reading as in Movimentos and
    // ListaReferencias.
    if (item == Referencia)
        c << col("HOR", "COR", id) << col("ORDEM", "ORDEM", id) << col("REFERENCIA", "REFERÊNCIA", id)
          << col("NOME_TAMANHO", "NOME DO TAMANHO", id) << col("VER", "TAMANHO", id)
          << col("NOME_COR", "NOME DA COR", id);
    // A serial number's or a lot's own band comes first.
    if (item == NumSerie) {
        const QString ns = QString::fromUtf8("NÚMERO DE SÉRIE");
        // The right-hand side joins the four new columns and the old contents of c before the
        // assignment replaces c. ARTIGO_ID, until now at index 0, ends up at index 4.
        c = QVector<TAnaliseColuna>{col("CODIGO", "NÚMERO DE SÉRIE", ns),
                                    col("NUMSERIE_ORIGEM", "NUMSERIE de ORIGEM", ns),
                                    col("GARANTIA_CLI", "VALIDADE GARANTIA VENDA", ns),
                                    col("GARANTIA_FOR", "VALIDADE GARANTIA COMPRA", ns)} +
            c;
    } else if (item == Lote) {
        const QString lt = QStringLiteral("LOTE");
        // Same prepending as for serial numbers, again with four columns, so the rest of the list
        // keeps the same positions for both kinds.
        c = QVector<TAnaliseColuna>{col("CODIGO", "LOTE", lt), col("LOTE_ORIGEM", "LOTE de ORIGEM", lt),
                                    col("DATA_FABRICO", "DATA de FABRICO", lt),
                                    col("DATA_VALIDADE", "DATA de VALIDADE", lt)} +
            c;
    }
    // The totals are of all warehouses: no warehouse column, not even in the chooser.
    for (TAnaliseColuna a : {col("ARMAZEM_ID", "ARMAZÉM", stk), col("NOME_ARMAZEM", "NOME DO ARMAZÉM", stk),
                             col("LOCALIZACAO", "LOCALIZAÇÃO", stk)}) {
        // The loop variable is a copy because the elements of a braced list are const; the flags
        // are changed on the copy, which is then appended.
        if (totais) {
            // Both flags are needed: hiding alone would still let the user bring the column back.
            // The three columns stay in the vector, so the totals list has as many columns as the
            // list by warehouse.
            a.visivel = false;
            a.escolhivel = false;
        }
        c << a;
    }
    // The quantity and the value of the stock are summed in the footer. QTD_DISPONIVEL here and
    // QTD_PREVISTA in the next band take the same number format but no sum.
    c << col("UNIDADE_ID", "UNIDADE", stk) << soma("STOCK", "STOCK", stk)
      << col("QTD_DISPONIVEL", "QTD. DISPONÍVEL", stk, true, "", R::Nenhum, kDinheiro)
      << soma("VALOR_STOCK", "VALOR STOCK", stk)
      << col("MOVIMENTA_STOCK", "MOVIMENTA STOCK", stk, false, kVisto)
      << col("ESTADO_ID", "ESTADO", stk, false) << col("QTD_ENC_OBRA", "QTD. ENC. OBRA", stk, false);
    c << soma("QTD_RESERVADA", "QTD. RESERVADA", enc) << soma("QTD_ENC_CLI", "QTD. ENC. CLI.", enc)
      << soma("QTD_ENC_FOR", "QTD. ENC. FOR.", enc)
      << col("QTD_PREVISTA", "QTD. PREVISTA", enc, true, "", R::Nenhum, kDinheiro);
    // The exits and the entries share the captions QTD. and VALOR; the band above them is what
    // tells them apart, so keep the TS_ fields in ts and the TE_ fields in te.
    c << soma("TS_QTD", "QTD.", ts) << soma("TS_VALOR", "VALOR", ts) << soma("TE_QTD", "QTD.", te)
      << soma("TE_VALOR", "VALOR", te);
    varias(c, {"CATEGORIA_ID", "NOME_CATEGORIA", "CODIGO_ALTERNATIVO", "CODIGO_BARRAS1", "CODIGO_BARRAS2"},
           div);
    c << col("INACTIVO", "INACTIVO", div, true, kVisto) << col("TIPO_ARTIGO", "TIPO ARTIGO", div, false);
    varias(c,
           {"TIPO_COMPOSTO", "IVA_VENDA_ID", "NOME_IVA_VENDA", "IVA_COMPRA_ID", "NOME_IVA_COMPRA",
            "ARTIGO_ASSOCIADO", "ARTIGO_SUBSTITUTO", "OBSERVACAO", "STOCK_MINIMO", "STOCK_MAXIMO"},
           div);
    // Pairs a field prefix with the band of its columns, so that the first and last entry and exit
    // can share one loop.
    struct Extremo {
        const char* prefixo;
        const char* banda;
    };
    // Four prefixes with nine columns each give 36 columns. The captions are the same in the four
    // groups, and the band distinguishes them.
    for (const Extremo& e : {Extremo{"PE", "PRIMEIRA ENTRADA"}, Extremo{"UE", "ÚLTIMA ENTRADA"},
                             Extremo{"PS", "PRIMEIRA SAÍDA"}, Extremo{"US", "ÚLTIMA SAÍDA"}}) {
        const QString banda = QString::fromUtf8(e.banda);
        // Joins the prefix and a suffix: with PE and QTD the result is PE_QTD. It returns a byte
        // array by value, because col needs a C string and something has to own the characters.
        const auto campo = [&e](const char* sufixo) {
            return QStringLiteral("%1_%2").arg(QLatin1String(e.prefixo), QLatin1String(sufixo)).toLatin1();
        };
        // Each constData pointer refers to a temporary that lives until the semicolon ending this
        // whole chain, which covers the col and soma calls that read it. Storing the pointer in a
        // variable for a later statement would leave it dangling.
        c << col(campo("NUMERO").constData(), "NUMERO", banda)
          << col(campo("TIPO").constData(), "TIPO", banda) << col(campo("SERIE").constData(), "SÉRIE", banda)
          << col(campo("DATA").constData(), "DATA", banda) << soma(campo("QTD").constData(), "QTD.", banda)
          << soma(campo("VALOR").constData(), "VALOR", banda)
          << col(campo("ENT").constData(), "ENTIDADE", banda)
          << col(campo("ARMZ").constData(), "ARMAZÉM", banda)
          << col(campo("VEND").constData(), "VENDEDOR", banda);
    }
    varias(c,
           {"PESO", "VOLUME", "LARGURA", "COMPRIMENTO", "ALTURA", "UNIDADE1", "UNIDADE1_FACTOR", "UNIDADE2",
            "UNIDADE2_FACTOR", "UNIDADE3", "UNIDADE3_FACTOR"},
           car);
    c << col("FORMULA_ID", "FÓRMULA", car);
    // Passed as hidden, so the columns exist with the catalogue's captions but do not show at
    // first; the same last argument hides the group after the three check boxes.
    varias(c, {"QTD_A", "QTD_B", "QTD_C"}, car, false);
    c << col("TEM_NUMSERIES", "TEM NUMSERIES", car, true, kVisto)
      << col("TEM_GRELHAS", "TEM GRELHAS", car, true, kVisto)
      << col("TEM_LOTES", "TEM LOTES", car, true, kVisto);
    varias(c,
           {"ECO_VALOR", "ECO_REEE", "DIREITOS_AUTOR", "GARANTIA_VENDA", "GARANTIA_COMPRA",
            "GRELHAS_MEDIDA_HOR", "GRELHAS_MEDIDA_VER"},
           car, false);
    c << soma("PRECO_CUSTO", "PRECO CUSTO", pre);
    varias(c, {"PRECO_COMPRA"}, pre);
    // These have captions of their own to show the unit: the first two discounts are percentages
    // and the third is an amount.
    c << col("DESCONTO1", "DESCONTO 1 (%)", pre) << col("DESCONTO2", "DESCONTO 2 (%)", pre)
      << col("DESCONTO3", "DESCONTO 3 ($)", pre);
    varias(c,
           {"PRECO_COMPRA_LIQUIDO", "PRECO_VENDA1", "PRECO_VENDA2", "PRECO_VENDA3", "PRECO_VENDA4",
            "PRECO_VENDA5", "MARGEM_LUCRO1", "MARGEM_LUCRO2", "MARGEM_LUCRO3", "MARGEM_LUCRO4",
            "MARGEM_LUCRO5", "DATA_PRECO_CUSTO", "DATA_PRECO_COMPRA", "PC_ULTIMO", "DATA_PC_ULTIMO",
            "PC_MAIS_ALTO", "DATA_PC_MAIS_ALTO", "PC_MAIS_BAIXO", "DATA_PC_MAIS_BAIXO"},
           pre);
    utilizador(c, usr, true);
    varias(c, {"ID", "LASTCHANGE", "OPERADOR"}, sis);
    varias(c, {"NOME_1ST_CHAR", "STOCK_ARMAZEM_ID", "DATA_REGISTO"}, sis, false);
    // For serial numbers and lots CODIGO already opens the list in their own band, and adding it
    // here would put the same field in twice. For articles and references it is kept as a hidden
    // system column.
    if (item != NumSerie && item != Lote) varias(c, {"CODIGO"}, sis, false);
    return c;
}

// Builds the same columns for every kind of item and adjusts them at the end: the fields that
// identify the item start hidden, and the last loop reveals those that belong to the kind asked
// for. With Artigo nothing is revealed. No column here has a footer sum.
QVector<TAnaliseColuna> Movimentos(TItem item = Artigo) {
    const QString doc = QStringLiteral("DADOS do DOCUMENTO"), mov = QStringLiteral("MOVIMENTO de STOCK"),
                  rel = QStringLiteral("DOCUMENTO RELACIONADO"),
                  car = QString::fromUtf8("CARACTERÍSTICAS DO ARTIGO"),
                  usr = QStringLiteral("CAMPOS DO UTILIZADOR"), sis = QStringLiteral("SISTEMA");
    QVector<TAnaliseColuna> c = {
        col("TIPO_DOC", "TIPO DOC.", doc),
        col("NOME_TIPO_DOCUMENTO", "NOME TIPO DOCUMENTO", doc),
        col("NUMERO", "NUMERO", doc),
        col("ANO", "ANO", doc),
        col("SERIE", "SERIE", doc),
        col("NOME_SERIE", "NOME SERIE", doc),
        col("DATA", "DATA", doc),
        col("ENTIDADE_ID", "ENTIDADE", doc),
        col("DESTINO", "DESTINO", doc, true, kDestino),
        col("MES", "MÊS", doc, true, kMeses),
        col("SEMANA", "SEMANA", doc),
        col("TIPO_TIPO_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, true, kClasse),
        col("ARTIGO_ID", "CÓDIGO DO ARTIGO", mov),
        col("NOME_ARTIGO", "NOME ARTIGO", mov),
        col("ARMAZEM_ID", "ARMAZEM", mov),
        col("NOME_ARMAZEM", "NOME ARMAZEM", mov),
        col("UN_ID", "UNIDADE", mov),
        col("NOME_UNIDADE", "NOME UNIDADE", mov),
        col("ESTADO_ID", "ESTADO", mov, false),
        col("IS_NUMSERIE", "É Nº DE SÉRIE?", mov, false, kVisto),
        col("IS_REFERENCIA", "É REFERÊNCIA?", mov, false, kVisto),
        col("IS_LOTE", "É LOTE?", mov, false, kVisto),
        col("QTD", "QTD", mov, true, "", R::Nenhum, kDinheiro),
    };
    // The parts and factors behind the quantity are available but hidden; QTD is the quantity
    // shown.
    varias(c, {"QTD_A", "QTD_B", "QTD_C", "QTD_ABC", "QTD_TOTAL", "QTD_FACTOR"}, mov, false);
    c << col("PRECO", "PRECO", mov, true, "", R::Nenhum, kDinheiro) << col("DESCONTO_1", "DESCONTO % 1", mov)
      << col("DESCONTO_2", "DESCONTO % 2", mov, false) << col("DESCONTO_3", "DESCONTO € 3", mov, false)
      << col("PRECO_LIQUIDO", "PRECO LIQUIDO", mov, true, "", R::Nenhum, kDinheiro)
      << col("STK_DELTA", "TIPO STOCK", mov, true, kTipoStock)
      << col("STK_OK", "STOCK OK", mov, true, kVisto);
    // CODIGO, HOR, VER, CODIGO_EXTRA, DATA_1 and DATA_2 must be added here for the final loop to
    // find them. A field taken out of this list would make its row in mostradas do nothing, with
    // no error. ANULADO and VENDEDOR_ID have no such row and stay hidden for all kinds.
    varias(c, {"ANULADO", "CODIGO", "HOR", "VER", "CODIGO_EXTRA", "DATA_1", "DATA_2", "VENDEDOR_ID"}, mov,
           false);
    // Several captions repeat those of the document band, such as TIPO DOC. and ANO; the band
    // marks these as belonging to the related document.
    c << col("REF_DOCUMENTO", "REFERENTE A", rel, true, kClasse) << col("REF_DOC_NUMERO", "NÚMERO", rel)
      << col("REF_DOC_TIPO_DOC", "TIPO DOC.", rel)
      << col("NOME_REF_TIPO_DOCUMENTO", "NOME REF TIPO DOCUMENTO", rel) << col("REF_DOC_ANO", "ANO", rel)
      << col("REF_DOC_SERIE", "SÉRIE", rel) << col("NOME_REF_SERIE", "NOME REF SERIE", rel)
      << col("REF_DOC_LINHA", "LINHA", rel)
      << col("TIPO_REF_TIPO_DOCUMENTO", "CLASSE DO DOCUMENTO", rel, true, kClasse);
    c << col("INACTIVO", "INACTIVO", car, true, kVisto);
    varias(c, {"CODIGO_ALTERNATIVO", "CODIGO_BARRAS1", "CODIGO_BARRAS2", "TIPO_COMPOSTO"}, car);
    c << col("TIPO_ARTIGO", "TIPO ARTIGO", car, false);
    varias(c,
           {"MARCA_PK", "NOME_MARCA", "FAMILIA_ID", "NOME_FAMILIA", "SUB_FAMILIA_ID", "NOME_SUBFAMILIA",
            "CATEGORIA_ID", "NOME_CATEGORIA_ARTIGO", "CLASSE_SAFT", "GENERO_PK", "NOME_GENERO",
            "COMPOSICAO_ID", "NOME_COMPOSICAO"},
           car);
    c << col("OBS_ARTIGO", "OBSERVAÇÃO do ARTIGO", car);
    utilizador(c, usr, false);
    // The table-valued codes come without their NOME_ columns here, which is why utilizador was
    // called with false just before.
    varias(c, {"USER1T", "USER2T", "USER3T"}, usr);
    c << col("USER_CLASSE", "CLASSE", usr);
    varias(c, {"OPERADOR", "LASTCHANGE", "ID"}, sis);
    // The movement band shows the item the row moved.
    struct Mostrada {
        // The kind of item for which the field is shown; a field may have one row for each kind.
        TItem item;
        const char* campo;
        const char* legenda;
    };
    // The same field means different things by kind: CODIGO is captioned as a reference, a serial
    // number or a lot, and DATA_1 and DATA_2 are the manufacture and expiry dates for lots alone.
    // A row changes the caption as well as the visibility, replacing the catalogue's caption.
    static const Mostrada mostradas[] = {
        {Referencia, "CODIGO", "REFERÊNCIA"},
        {Referencia, "HOR", "COR"},
        {Referencia, "VER", "TAMANHO"},
        {NumSerie, "CODIGO", "NÚMERO DE SÉRIE"},
        {NumSerie, "CODIGO_EXTRA", "NÚMERO DE SÉRIE EXTRA"},
        {Lote, "CODIGO", "NÚMERO DE LOTE"},
        {Lote, "CODIGO_EXTRA", "LOTE NA ORIGEM"},
        {Lote, "DATA_1", "DATA FABRICO"},
        {Lote, "DATA_2", "DATA VALIDADE"},
    };
    // Has to run after the columns are in c, since it edits them in place through the reference.
    // For Lote four rows apply: CODIGO, CODIGO_EXTRA, DATA_1 and DATA_2 appear, while HOR and VER
    // stay hidden.
    for (const Mostrada& m : mostradas)
        for (TAnaliseColuna& a : c)
            if (m.item == item && a.campo == QLatin1String(m.campo)) {
                a.visivel = true;
                // The captions have accents and are stored as UTF-8, so they need fromUtf8; the
                // field names are plain ASCII and compare as Latin-1.
                a.legenda = QString::fromUtf8(m.legenda);
            }
    return c;
}

// The article's band of the item lists.
void ArtigoDoItem(QVector<TAnaliseColuna>& c, const QString& banda, TItem item) {
    // The callers pass Referencia, NumSerie or Lote. References differ most from the other two,
    // hence the flag.
    const bool ref = item == Referencia;
    // In these lists CODIGO is the article's code, not the item's as in PorArmazem; the item has
    // its own field, such as NUMSERIE or LOTE. Membro relies on this when it names CODIGO as the
    // article column. The subfamily's name has two spellings, one for references and one for the
    // other lists, and the name is handed on exactly as written.
    c << col("CODIGO", ref ? "CÓDIGO" : "ARTIGO", banda) << col("NOME", "NOME do ARTIGO", banda)
      << col("MARCA_PK", "MARCA", banda) << col("NOME_MARCA", "NOME MARCA", banda)
      << col("FAMILIA_ID", "1ª FAMÍLIA", banda) << col("NOME_FAMILIA", "NOME FAMILIA", banda)
      << col("SUB_FAMILIA_ID", "2ª FAMÍLIA", banda)
      << col(ref ? "NOME_SUBFAMILIA" : "NOME_SUB_FAMILIA", "NOME SUBFAMILIA", banda);
    if (ref) c << col("FORNECEDOR_ID", "FORNECEDOR", banda);
    c << col("CODIGO_ALTERNATIVO", "CÓDIGO ALTERNATIVO", banda) << col("UNIDADE_ID", "UNIDADE", banda)
      << col("CATEGORIA_ID", "CATEGORIA", banda);
    // The category code is common to the three lists, but the serial number list goes without the
    // category's name.
    if (item != NumSerie) c << col("NOME_CATEGORIA", "NOME CATEGORIA", banda);
    if (ref) {
        c << col("COMPOSICAO_ID", "COMPOSIÇÃO", banda) << col("NOME_COMPOSICAO", "NOME COMPOSIÇÃO", banda)
          << col("GENERO_PK", "GENERO", banda) << col("NOME_GENERO", "NOME GENERO", banda)
          << col("INACTIVO", "INACTIVO", banda, true, kVisto)
          << col("TIPO_ARTIGO", "TIPO ARTIGO", banda, false);
        // References end here with the flag named INACTIVO. Serial numbers and lots go on to use
        // ARTIGO_INACTIVO, which in the serial number list stands apart from the item's own
        // NUMSERIE_INACTIVO.
        return;
    }
    c << col("ARTIGO_INACTIVO", "INACTIVO?", banda, true, kVisto)
      << col("TIPO_ARTIGO", "TIPO ARTIGO", banda, false);
    if (item == NumSerie)
        c << col("TEM_NUMSERIES", "TEM NUMSERIES?", banda, true, kVisto)
          << col("CUSTO_NUMSERIES", "CUSTO NUMSERIE?", banda, true, kVisto)
          << col("AUTO_NUMSERIES", "NUMSERIES AUTO?", banda, true, kVisto);
    else
        c << col("CUSTO_NUMSERIES", "CUSTO NUMSERIE?", banda, false, kVisto);
}

// The five sale prices, shared by the three item lists. Each caller chooses the band, so a list
// can add more prices to it, as the lot list does.
void PrecosDeVenda(QVector<TAnaliseColuna>& c, const QString& banda) {
    varias(c, {"PRECO_VENDA1", "PRECO_VENDA2", "PRECO_VENDA3", "PRECO_VENDA4", "PRECO_VENDA5"}, banda);
}

// The item's own user fields, hidden (the article's are not theirs).
void UtilizadorDoItem(QVector<TAnaliseColuna>& c, const QString& banda) {
    // The last three fields end in F where those of utilizador end in N, so that helper cannot
    // stand in for this one. There are no table-valued fields here either.
    varias(c,
           {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1D", "USER2D", "USER3D",
            "USER1F", "USER2F", "USER3F"},
           banda, false);
}

// One row for each reference, in the order reference, article, prices, sundries, user fields and
// system. Unlike the other two item lists it shows its user fields.
QVector<TAnaliseColuna> ListaReferencias() {
    const QString ref = QString::fromUtf8("IDENTIFICAÇÃO DA REFERÊNCIA"),
                  art = QString::fromUtf8("IDENTIFICAÇÃO DO ARTIGO"), pre = QString::fromUtf8("PREÇOS"),
                  div = QStringLiteral("DIVERSOS"), usr = QStringLiteral("CAMPOS DO UTILIZADOR"),
                  sis = QStringLiteral("SISTEMA");
    // The columns leave col at 90, or 160 for the two NOME_ fields. The loop below then sets the
    // two barcodes to 130; it matches by prefix and sees just these eight columns, as the
    // article's are appended later.
    QVector<TAnaliseColuna> c = {
        col("REFERENCIA", "REFERÊNCIA", ref),          col("HOR", "COR", ref),
        col("NOME_COR", "NOME da COR", ref),           col("VER", "TAMANHO", ref),
        col("NOME_TAMANHO", "NOME do TAMANHO", ref),   col("ORDEM", "ORDEM", ref),
        col("CODIGO_BARRAS1", "CÓDIGO BARRAS 1", ref), col("CODIGO_BARRAS2", "CÓDIGO BARRAS 2", ref)};
    // A whole code and its caption read at once.
    for (TAnaliseColuna& a : c)
        if (a.campo.startsWith(QLatin1String("CODIGO_BARRAS"))) a.largura = 130;
    ArtigoDoItem(c, art, Referencia);
    PrecosDeVenda(c, pre);
    varias(c, {"MOSTRAR_ONLINE", "PRAZO_COMPRA", "PRAZO_VENDA", "OBS_ARTIGO"}, div);
    // The same fields in the same order as utilizador gives with comTextos, but written out
    // because the name columns and USER_CLASSE have different captions here.
    varias(c,
           {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1D", "USER2D", "USER3D",
            "USER1N", "USER2N", "USER3N", "USER1T"},
           usr);
    c << col("NOME_USER1T", "NOME de USER1T", usr) << col("USER2T", "", usr)
      << col("NOME_USER2T", "NOME de USER2T", usr) << col("USER3T", "", usr)
      << col("NOME_USER3T", "NOME de USER3T", usr) << col("USER_CLASSE", "CLASSE", usr);
    varias(c, {"DATA_REGISTO", "OPERADOR", "OBS", "LASTCHANGE", "ID"}, sis);
    return c;
}

// The serial number's own fields come first, then the article, the sale prices and the rest. The
// inactive flag in the first band is the serial number's, and the article's follows in the second.
QVector<TAnaliseColuna> ListaNumSeries() {
    const QString ns = QString::fromUtf8("Identificação do Número de Série"),
                  art = QString::fromUtf8("Identificação do Artigo"), pre = QString::fromUtf8("Preços"),
                  out = QStringLiteral("Outros");
    QVector<TAnaliseColuna> c = {col("NUMSERIE", "NÚMERO de SÉRIE", ns),
                                 col("NUMSERIE_ORIGEM", "NÚMERO de SÉRIE de ORIGEM", ns),
                                 col("NUMSERIE_INACTIVO", "INACTIVO?", ns, true, kVisto),
                                 col("ESTADO", "ESTADO", ns, false),
                                 col("GARANTIA_FOR", "GARANTIA COMPRA", ns),
                                 col("GARANTIA_CLI", "GARANTIA VENDA", ns)};
    // Uses the serial number's band, so these hidden fields are grouped with the item and cannot
    // be taken for the article's.
    UtilizadorDoItem(c, ns);
    ArtigoDoItem(c, art, NumSerie);
    PrecosDeVenda(c, pre);
    varias(c, {"OBS", "ID", "OPERADOR", "LASTCHANGE"}, out);
    return c;
}

// Laid out like the serial number list, with the manufacture and expiry dates in place of the
// warranties.
QVector<TAnaliseColuna> ListaLotes() {
    const QString lt = QString::fromUtf8("Identificação do Lote"),
                  art = QString::fromUtf8("Identificação do Artigo"), pre = QString::fromUtf8("Preços"),
                  out = QStringLiteral("Outros");
    QVector<TAnaliseColuna> c = {
        col("LOTE", "LOTE", lt), col("LOTE_ORIGEM", "LOTE de ORIGEM", lt), col("ESTADO", "ESTADO", lt, false),
        col("DATA_FABRICO", "DATA de FABRICO", lt), col("DATA_VALIDADE", "DATA de VALIDADE", lt)};
    UtilizadorDoItem(c, lt);
    ArtigoDoItem(c, art, Lote);
    PrecosDeVenda(c, pre);
    // Joins the band that PrecosDeVenda has just filled, so the cost and purchase prices follow
    // the sale prices.
    varias(c, {"PRECO_CUSTO", "PRECO_COMPRA"}, pre);
    varias(c, {"OBS", "ID", "OPERADOR", "LASTCHANGE"}, out);
    return c;
}

// The document's columns of the entries and exits by line, cell, serial number and lot.
void Documento(QVector<TAnaliseColuna>& c, bool nomesDa) {
    // The flag does two jobs. True selects the field names NOME_DO_DOCUMENTO and NOME_DA_SERIE,
    // used by the serial number and lot views, and shows the series, its name and the week. False
    // selects NOME_DOCUMENTO and NOME_SERIE for the line and cell views and hides those three
    // columns.
    const QString doc = QStringLiteral("DOCUMENTO");
    c << col("TIPO_DOC", "TIPO DOC.", doc)
      << col(nomesDa ? "NOME_DO_DOCUMENTO" : "NOME_DOCUMENTO", "NOME DO DOCUMENTO", doc)
      << col("SERIE", "SÉRIE", doc, nomesDa)
      << col(nomesDa ? "NOME_DA_SERIE" : "NOME_SERIE", "NOME DA SÉRIE", doc, nomesDa)
      << col("NUMERO", "NUMERO", doc) << col("DATA", "DATA", doc) << col("ANO", "ANO", doc)
      << col("MES", "MÊS", doc, true, kMeses) << col("SEMANA", "SEMANA", doc, nomesDa)
      << col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, false, kClasse);
}

// The view by whole document. It lists its document columns itself instead of calling Documento,
// because it shows the series and the week with the shorter field names and adds the time and the
// state. Customer and supplier are separate columns, and there is no article column, which limits
// the actions Membro gives it.
QVector<TAnaliseColuna> DocStocks() {
    const QString doc = QStringLiteral("DOCUMENTO"), val = QStringLiteral("VALORES"),
                  ent = QStringLiteral("ENTIDADE"), div = QStringLiteral("DIVERSOS"),
                  mov = QStringLiteral("MOVIMENTO"), usr = QStringLiteral("CAMPOS DE UTILIZADOR"),
                  sis = QStringLiteral("SISTEMA");
    QVector<TAnaliseColuna> c = {col("TIPO_DOC", "TIPO DOC.", doc),
                                 col("NOME_DOCUMENTO", "NOME DOCUMENTO", doc),
                                 col("NUMERO", "NUMERO", doc),
                                 col("DATA", "DATA", doc),
                                 col("SERIE", "SERIE", doc),
                                 col("NOME_SERIE", "NOME SERIE", doc),
                                 col("ANO", "ANO", doc),
                                 col("MES", "MÊS", doc, true, kMeses),
                                 col("SEMANA", "SEMANA", doc),
                                 col("HORA", "HORA", doc),
                                 col("ESTADO", "ESTADO", doc, true, kEstado),
                                 col("CLASSE_DOCUMENTO", "CLASSE DO DOCUMENTO", doc, false, kClasse),
                                 soma("TOTAL", "TOTAL", val),
                                 col("MOEDA_ID", "MOEDA", val),
                                 col("CAMBIO", "CÂMBIO", val),
                                 soma("TOTAL_BASE", "TOTAL BASE", val),
                                 col("CLI_ID", "CLIENTE", ent),
                                 col("NOME_CLIENTE", "NOME CLIENTE", ent),
                                 col("FOR_ID", "FORNECEDOR", ent),
                                 col("NOME_FORNECEDOR", "NOME FORNECEDOR", ent),
                                 col("DESTINO", "DESTINO", ent, true, kDestino),
                                 col("OBS1", "OBS1", div),
                                 col("OBS2", "OBS2", div),
                                 col("LOCAL_CARGA", "LOCAL de CARGA", div),
                                 col("LOCAL_DESCARGA", "LOCAL de DESCARGA", div),
                                 col("EXPEDICAO", "EXPEDICAO", div),
                                 col("RUBRICA_ID", "RUBRICA", div),
                                 col("NOME_RUBRICA", "NOME RUBRICA", div),
                                 col("REFERENCIA", "REFERENCIA", div),
                                 col("DATA_REGISTO", "DATA REGISTO", div),
                                 col("TIPO_STK", "TIPO STOCK", mov, true, kTipoStock),
                                 col("VALOR_DELTA", "VALOR DELTA", mov, false),
                                 col("ARMAZEM_ID", "ARMAZEM", mov),
                                 col("NOME_ARMAZEM", "NOME ARMAZEM", mov),
                                 col("OBRA_ID", "OBRA", mov, false),
                                 col("NOME_OBRA", "NOME OBRA", mov, false),
                                 col("TIPOVALOR", "TIPOVALOR", mov, true, "EditRepository_TipoValor"),
                                 col("LINHAS", "LINHAS", mov)};
    utilizador(c, usr, false);
    varias(c, {"OPERADOR", "ID", "LASTCHANGE"}, sis);
    return c;
}

// The view by document line. The article comes first and the document after it, so the band order
// differs from that of DocStocks.
QVector<TAnaliseColuna> DocStocksLinhas() {
    const QString art = QStringLiteral("ARTIGO"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  val = QStringLiteral("VALORES"), lig = QString::fromUtf8("LIGAÇÃO"),
                  div = QStringLiteral("DIVERSOS"), usr = QStringLiteral("CAMPOS DO UTILIZADOR"),
                  sis = QStringLiteral("SISTEMA");
    QVector<TAnaliseColuna> c = {col("CODIGO", "CODIGO", art), col("DESCRICAO", "DESCRICAO", art),
                                 soma("QTD", "QTD", art), col("UNIDADE", "UNIDADE", art)};
    // The field name serves as its own caption, whereas varias passes an empty one and gets the
    // catalogue's. The columns are hidden but have a footer sum if the user shows them.
    for (const char* q : {"QTD_FACTOR", "QTD_A", "QTD_B", "QTD_C", "QTD_ABC", "QTD_TOTAL"})
        c << soma(q, q, art, false);
    Documento(c, false);
    varias(c, {"OBRA_ID", "NOME_OBRA", "ARMAZEM_ID", "NOME_ARMAZEM"}, id, false);
    varias(c, {"FAMILIA_ID", "NOME_FAMILIA", "SUB_FAMILIA_ID", "NOME_SUB_FAMILIA", "MARCA_PK", "NOME_MARCA"},
           id);
    c << col("DESTINO", "DESTINO", id, false, kDestino);
    varias(c, {"CLI_ID", "NOME_CLIENTE", "FOR_ID", "NOME_FORNECEDOR"}, id, false);
    // The origin and destination warehouses are shown, while the plain warehouse pair above starts
    // hidden.
    c << col("ARMAZEM_ORIGEM_ID", "ARMAZEM de ORIGEM", id)
      << col("NOME_ARMAZEM_ORIGEM", "NOME ARMAZEM ORIGEM", id)
      << col("ARMAZEM_DESTINO_ID", "ARMAZEM de DESTINO", id)
      << col("NOME_ARMAZEM_DESTINO", "NOME ARMAZEM DESTINO", id);
    // Price and total are visible; the currency, the exchange rate and the base amounts start
    // hidden. The cell view shows all of these.
    c << soma("PRECO", "PRECO", val) << soma("TOTAL", "TOTAL", val) << col("MOEDA_ID", "MOEDA", val, false)
      << col("CAMBIO", "CAMBIO", val, false) << soma("PRECO_BASE", "PRECO BASE", val, false)
      << soma("TOTAL_BASE", "TOTAL BASE", val, false);
    // REF_ARTIGO is the field Membro names as the article column of this view, so renaming it here
    // needs the same change there.
    varias(c,
           {"REF_ARTIGO", "REF_DOCUMENTO", "REF_DOC_NUMERO", "REF_DOC_TIPO_DOC", "REF_DOC_ANO",
            "REF_DOC_SERIE", "REF_DOC_LINHA"},
           lig);
    c << col("LINHA", "LINHA #", div) << col("PARENT_LINHA", "REF. A LINHA #", div, false)
      << col("TEM_LINHAS", "TEM LINHAS", div, false, kVisto)
      << col("READ_ONLY", "READ ONLY", div, false, kVisto)
      << col("TIPO_CODIGO", "TIPO CODIGO", div, true, "EditRepository_TipoArtigoLinha")
      << col("ESTADO", "ESTADO", div, false, kEstado) << col("OBS", "OBS", div)
      << col("IS_REFERENCIA", "IS REFERENCIA", div, true, kVisto)
      << col("TEM_SERIES", "TEM SERIES", div, true, kVisto)
      << col("TEM_GRELHAS", "TEM GRELHAS", div, true, kVisto)
      << col("TEM_LOTES", "TEM LOTES", div, true, kVisto)
      << col("TIPO_STK", "TIPO STOCK", div, true, kTipoStock);
    utilizador(c, usr, false);
    varias(c, {"DATA_REGISTO", "LASTCHANGE"}, sis, false);
    c << col("ID", "ID", sis);
    return c;
}

// The view by cell of the size and colour grid. HOR and VER are captioned by axis here, each with
// its measure's name, and CODIGO is the article's code, as Membro expects for this view.
QVector<TAnaliseColuna> DocStocksGrelhas() {
    const QString art = QStringLiteral("ARTIGO"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  qtd = QStringLiteral("QUANTIDADES"), val = QStringLiteral("VALORES"),
                  div = QStringLiteral("DIVERSOS"), sis = QStringLiteral("SISTEMA");
    QVector<TAnaliseColuna> c = {col("CODIGO", "CODIGO", art),
                                 col("NOME_ARTIGO", "NOME ARTIGO", art),
                                 col("REFERENCIA", "REFERENCIA", art),
                                 col("HOR", "HORIZONTAL", art),
                                 col("NOME_MEDIDA_HOR", "NOME MEDIDA HOR", art),
                                 col("VER", "VERTICAL", art),
                                 col("NOME_MEDIDA_VER", "NOME MEDIDA VER", art),
                                 col("ORDEM", "ORDEM", art)};
    Documento(c, false);
    c << col("ARMAZEM_ID", "ARMAZEM", id) << col("NOME_ARMAZEM", "NOME ARMAZEM", id)
      << col("DESTINO", "DESTINO", id, true, kDestino) << col("CLI_ID", "CLIENTE", id)
      << col("NOME_CLIENTE", "NOME CLIENTE", id) << col("OBRA_ID", "OBRA", id, false)
      << col("NOME_OBRA", "NOME OBRA", id, false) << col("FOR_ID", "FORNECEDOR", id)
      << col("NOME_FORNECEDOR", "NOME FORNECEDOR", id);
    varias(c, {"FAMILIA_ID", "NOME_FAMILIA", "SUB_FAMILIA_ID", "NOME_SUB_FAMILIA", "MARCA_PK", "NOME_MARCA"},
           id);
    // Quantities are summed with two decimals here, the default of soma; the lot view asks for
    // three.
    c << soma("QTD", "QTD", qtd) << col("UNIDADE", "UNIDADE", qtd) << soma("QTD_FACTOR", "QTD FACTOR", qtd)
      << soma("QTD_TOTAL", "QTD TOTAL", qtd);
    c << soma("PRECO", "PRECO", val) << soma("TOTAL", "TOTAL", val) << col("MOEDA_ID", "MOEDA", val)
      << col("CAMBIO", "CAMBIO", val) << soma("PRECO_BASE", "PRECO BASE", val)
      << soma("TOTAL_BASE", "TOTAL BASE", val);
    c << col("LINHA", "LINHA", div) << col("ESTADO", "ESTADO", div, true, kEstado);
    c << col("LASTCHANGE", "LASTCHANGE", sis, false) << col("ID", "ID", sis)
      << col("OPERADOR", "OPERADOR", sis);
    return c;
}

// The entity and article of the rows by serial number and by lot.
void IdentificacaoPorSerie(QVector<TAnaliseColuna>& c) {
    // Serves lots as well as serial numbers, whatever its name suggests. Most names follow the
    // NOME_DA_ and NOME_DO_ spelling that goes with Documento called with true. The entity is a
    // single column here, unlike the customer and supplier pairs of the other document views.
    const QString id = QString::fromUtf8("IDENTIFICAÇÃO");
    c << col("ENTIDADE_ID", "ENTIDADE", id) << col("NOME_DA_ENTIDADE", "NOME DA ENTIDADE", id);
    varias(c, {"OBRA_ID", "NOME_DA_OBRA", "ARMAZEM_ID", "NOME_ARMAZEM"}, id);
    c << col("DESTINO", "DESTINO", id, false, kDestino);
    varias(c,
           {"VENDEDOR_ID", "NOME_DO_VENDEDOR", "REGIAO_ID", "NOME_DA_REGIAO", "FAMILIA_ID", "NOME_DA_FAMILIA",
            "SUB_FAMILIA_ID", "NOME_DA_SUB_FAMILIA", "MARCA_PK", "NOME_DA_MARCA"},
           id);
}

// The view by serial number. It has neither quantities nor values, so nothing in it is summed.
QVector<TAnaliseColuna> DocStocksNumSeries() {
    const QString art = QStringLiteral("ARTIGO"), div = QStringLiteral("DIVERSOS"),
                  sis = QStringLiteral("SISTEMA");
    QVector<TAnaliseColuna> c = {col("CODIGO", "CODIGO", art), col("NOME_DO_ARTIGO", "NOME", art),
                                 col("NUMSERIE", "NÚMERO DE SÉRIE", art),
                                 col("NUMSERIE_ORIGEM", "NÚMERO DE SÉRIE (ORIGEM)", art)};
    Documento(c, true);
    IdentificacaoPorSerie(c);
    c << col("LINHA", "LINHA", div) << col("ESTADO", "ESTADO", div, true, kEstado);
    c << col("LASTCHANGE", "LASTCHANGE", sis, false) << col("OPERADOR", "OPERADOR", sis)
      << col("ID", "ID", sis);
    return c;
}

// The view by lot: the longer field names of the serial number view, plus quantities and values.
QVector<TAnaliseColuna> DocStocksLotes() {
    const QString art = QStringLiteral("ARTIGO"), qtd = QStringLiteral("QUANTIDADES"),
                  val = QStringLiteral("VALORES"), div = QStringLiteral("DIVERSOS"),
                  sis = QStringLiteral("SISTEMA");
    QVector<TAnaliseColuna> c = {col("CODIGO", "CODIGO", art),
                                 col("NOME_DO_ARTIGO", "NOME", art),
                                 col("LOTE", "LOTE", art),
                                 col("LOTE_ORIGEM", "LOTE (ORIGEM)", art),
                                 col("DATA_FABRICO", "DATA de FABRICO", art),
                                 col("DATA_VALIDADE", "DATA de VALIDADE", art),
                                 col("VALOR", "VALOR", art)};
    Documento(c, true);
    // The band text is the one Documento uses, and the call comes straight after it, so the state
    // is listed with the document's columns. In the serial number view it is under DIVERSOS.
    c << col("ESTADO", "ESTADO", QStringLiteral("DOCUMENTO"), true, kEstado);
    // Three decimals are asked for on each quantity: 0.125 shows in full, where the default format
    // would round it to two places.
    c << soma("QTD", "QTD", qtd, true, kQtd) << col("UNIDADE", "UNIDADE", qtd)
      << soma("QTD_FACTOR", "QTD FACTOR", qtd, true, kQtd) << soma("QTD_TOTAL", "QTD TOTAL", qtd, true, kQtd);
    c << soma("PRECO", "PRECO", val) << soma("ILIQUIDO", "ILIQUIDO", val)
      << soma("INCIDENCIA", "INCIDÊNCIA", val) << soma("TOTAL", "TOTAL", val) << col("MOEDA_ID", "MOEDA", val)
      << col("CAMBIO", "CAMBIO", val) << soma("PRECO_BASE", "PRECO BASE", val)
      << soma("INCIDENCIA_BASE", "INCIDÊNCIA BASE", val) << soma("TOTAL_BASE", "TOTAL BASE", val);
    IdentificacaoPorSerie(c);
    c << col("LINHA", "LINHA", div);
    c << col("LASTCHANGE", "LASTCHANGE", sis, false) << col("OPERADOR", "OPERADOR", sis)
      << col("ID", "ID", sis);
    return c;
}

// One analysis as plain constants. The rows are filled by position, so a new field belongs at the
// end with a default value, as item and legendas have; otherwise the existing rows would shift.
struct TStockDef {
    // Identifies the analysis and must be unique: LegendasDeArtigo stops at the first row that
    // matches.
    const char* chave;
    int categoria;
    const char* titulo;
    const char* query;
    // 0 by warehouse, 1 totals, 2 movements, 3 document, 4 line, 5 cell, 6 serial, 7 lot,
    // 8 the list of the items themselves
    int vista;
    // Reaches the member in views 3 to 7. For the stock, movement and item list views Membro sets
    // ARTIGOS in its place.
    const char* tabela;
    // Read by views 0, 1, 2 and 8; the document views ignore it, so their rows can leave it out. A
    // row with view 8 must name a kind other than Artigo, because the choices for that view end in
    // the lot list.
    TItem item = Artigo;
    bool legendas = false; // the article user fields captioned as the company named them
};

// The order of the rows is the order in which AnalisesStocks returns the members. A new analysis
// of an existing kind needs just a row. A new view number also needs a case in Membro and a name
// in DadosDoRelatorio.
const TStockDef kStocks[] = {
    {"EnsureHostedAnaliseStkArmzForm", 70410, "LISTAGEM DE STOCK DE ARTIGOS POR ARMAZÉM",
     "ANALISE_STOCKS_ARMZ", 0, "STOCK_ARMAZENS", Artigo, true},
    {"EnsureHostedAnaliseStkArmzTotaisForm", 70411, "LISTAGEM DE STOCK DE ARTIGOS POR ARMAZÉM [TOTAIS]",
     "ANALISE_STOCKS_ARMZ_TOTAIS", 1, "STOCK_ARMAZENS", Artigo, true},
    {"EnsureHostedAnaliseStkRuturaForm", 70417, "LISTAGEM DE ARTIGOS EM RUTURA DE STOCK POR ARMAZÉM",
     "ANALISE_STOCKS_RUTURA", 0, "STOCK_ARMAZENS", Artigo, true},
    {"EnsureHostedAnaliseStkMovsForm", 70420, "LISTAGEM DE MOVIMENTOS DE STOCK DE ARTIGOS",
     "ANALISE_STOCKS_MOVS", 2, "STOCK_MOVIMENTOS", Artigo, true},
    {"EnsureHostedAnaliseDocStocksForm", 70430, "LISTAGEM DE ENTRADAS E SAÍDAS DE ARMAZÉNS",
     "ANALISE_DOCSTOCKS", 3, "DOC_STOCKS"},
    {"EnsureHostedAnaliseDocStocksStkForm", 70431, "LISTAGEM DE ENTRADAS E SAÍDAS DE ARMAZÉNS POR ARTIGOS",
     "ANALISE_DOCSTOCKS_STK", 4, "DOC_STOCKS_LINHAS"},
    {"EnsureHostedAnaliseDocStocksGrelhasForm", 70432,
     "LISTAGEM DE ENTRADAS E SAÍDAS DE ARMAZÉNS POR CORES E TAMANHOS", "ANALISE_DOCSTOCKS_GRELHAS", 5,
     "DOC_STOCKS_GRELHAS"},
    {"EnsureHostedAnaliseDocStocksNumSeriesForm", 70856, "LISTAGEM DE ENTRADAS E SAÍDAS POR NÚMEROS DE SÉRIE",
     "ANALISE_DOCSTOCKS_NUMSERIES", 6, "DOC_STOCKS_NUMSERIES"},
    {"EnsureHostedAnaliseDocStocksLotesForm", 70857, "LISTAGEM DE ENTRADAS E SAÍDAS POR LOTES",
     "ANALISE_DOCSTOCKS_LOTES", 7, "DOC_STOCKS_LOTES"},
    {"EnsureHostedAnaliseStkGrelhasArmzForm", 70412, "LISTAGEM DE STOCK DE REFERÊNCIAS POR ARMAZÉM",
     "ANALISE_STOCKS_GRELHAS", 0, "STOCK_ARMAZENS", Referencia, true},
    {"EnsureHostedAnaliseStkGrelhasArmzTotaisForm", 70413,
     "LISTAGEM DE STOCK DE REFERÊNCIAS POR ARMAZÉM [TOTAIS]", "ANALISE_STOCKS_GRELHAS_TOTAIS", 1,
     "STOCK_ARMAZENS", Referencia, true},
    {"EnsureHostedAnaliseStkMovsGrelhasForm", 70421, "LISTAGEM DE MOVIMENTOS DE STOCK DE REFERÊNCIAS",
     "ANALISE_STOCKS_MOVS_GRELHAS", 2, "STOCK_MOVIMENTOS", Referencia, true},
    {"EnsureHostedAnaliseStkGrelhasForm", 70402, "LISTAGEM DE REFERÊNCIAS (CORES E TAMANHOS)",
     "LISTAGEM_STK_GRELHAS", 8, "ARTIGOS", Referencia, true},
    {"EnsureHostedAnaliseStkMovsNumSeriesForm", 70422, "LISTAGEM DE MOVIMENTOS DE STOCK DE NÚMEROS DE SÉRIE",
     "ANALISE_STOCKS_MOVS_NUMSERIES", 2, "STOCK_MOVIMENTOS", NumSerie, true},
    {"EnsureHostedAnaliseNumSeriesForm", 70403, "LISTAGEM DE NÚMEROS DE SÉRIE", "LISTAGEM_NUMSERIES", 8,
     "ARTIGOS", NumSerie},
    {"EnsureHostedAnaliseStkNumSeriesArmzForm", 70416, "LISTAGEM DE STOCK DE NÚMEROS DE SÉRIE POR ARMAZÉM",
     "ANALISE_STOCKS_NUMSERIES", 0, "STOCK_ARMAZENS", NumSerie},
    {"EnsureHostedAnaliseStkMovsLotesForm", 70423, "LISTAGEM DE MOVIMENTOS DE STOCK DE LOTES",
     "ANALISE_STOCKS_MOVS_LOTES", 2, "STOCK_MOVIMENTOS", Lote},
    {"EnsureHostedAnaliseLotesForm", 70404, "LISTAGEM DE LOTES", "LISTAGEM_LOTES", 8, "ARTIGOS", Lote},
    {"EnsureHostedAnaliseStkLotesArmzForm", 70414, "LISTAGEM DE STOCK DE LOTES POR ARMAZÉM",
     "ANALISE_STOCKS_LOTES", 0, "STOCK_ARMAZENS", Lote},
    {"EnsureHostedAnaliseStkLotesArmzTotaisForm", 70415, "LISTAGEM DE STOCK DE LOTES POR ARMAZÉM [TOTAIS]",
     "ANALISE_STOCKS_LOTES_TOTAIS", 1, "STOCK_ARMAZENS", Lote},
};

// The name a list's templates read it by.
QString DadosDoRelatorio(const TStockDef& d) {
    // Indexed by view number, with eight entries for views 0 to 7. The first two are empty because
    // views 0 and 1 return before the array is read; they only keep the later indexes in step.
    static const char* const porVista[] = {"",
                                           "",
                                           "DBListMovStocks",
                                           "DBListDocStocks",
                                           "DBListDocStocksArtigos",
                                           "DBListDocStocksGrelhas",
                                           "DBListDocStocksNumSeries",
                                           "DBListDocStocksLotes"};
    // View 8 must be dealt with before the array, whose last index is 7. The name depends on the
    // kind of item, with lots as the remaining case.
    if (d.vista == 8)
        return QLatin1String(d.item == Referencia ? "DBListArtigosGrelhas"
                             : d.item == NumSerie ? "DBListArtigosNumSeries"
                                                  : "DBListArtigosLotes");
    // The list by warehouse and its totals share one name for each kind of item, so a template can
    // serve both.
    if (d.vista <= 1)
        return QLatin1String(d.item == Referencia ? "DBListStocksGrelhas"
                             : d.item == NumSerie ? "DBListStocksNumSeries"
                             : d.item == Lote     ? "DBListStocksLotes"
                                                  : "DBListStocks");
    // Views 2 to 7 arrive here, one name for each view. The row with category 70431 has view 4 and
    // gets DBListDocStocksArtigos; the movements share DBListMovStocks whatever the item.
    return QLatin1String(porVista[d.vista]);
}

// Fills in what the views have in common, then lets the switch add the columns and actions and
// replace some of the defaults. The common part must therefore stay ahead of the switch.
TAnaliseMembro Membro(const TStockDef& d) {
    TAnaliseMembro m;
    m.chave = QString::fromLatin1(d.chave);
    m.categoria = d.categoria;
    // The titles have accents and are decoded as UTF-8; the key and the query name are ASCII, so
    // Latin-1 is enough.
    m.titulo = QString::fromUtf8(d.titulo);
    m.query = QString::fromLatin1(d.query);
    // A pointer to the statements that AnalysesStatements returns by reference. The members share
    // them and the code here does not own them.
    m.sql = &AnalysesStatements();
    // The stock rows carry their article's columns: captioned as the article's.
    m.tabela = d.vista <= 2 || d.vista == 8 ? QStringLiteral("ARTIGOS") : QString::fromLatin1(d.tabela);
    m.colunaChave = QStringLiteral("ID");
    // Each row's entity is the customer or the supplier of its side.
    m.colunaEntidade = QStringLiteral("ENTIDADE_ID");
    // A default that fits views 0 to 2. The item lists and views 4 to 7 replace it below, and view
    // 3 has no article action.
    m.colunaArtigo = QStringLiteral("ARTIGO_ID");
    m.outrasOcultas = true;
    // The main report name. For references, serial numbers and lots in views 0 and 1, DBListStocks
    // is added below as a second one: the lots by warehouse get DBListStocksLotes and also
    // DBListStocks. Articles already have DBListStocks as their main name.
    m.dadosRelatorio = DadosDoRelatorio(d);
    // The stock of references, serial numbers and lots by warehouse is stock by warehouse too.
    if (d.vista <= 1 && d.item != Artigo) m.outrosDadosRelatorio = {QStringLiteral("DBListStocks")};
    switch (d.vista) {
    // Both stock views share one builder and the same actions; the comparison with 1 is what turns
    // on the totals form.
    case 0:
    case 1:
        m.colunas = PorArmazem(d.vista == 1, d.item);
        m.accoes = AccaoArtigo;
        // Names a field that PorArmazem puts under DIVERSOS; the two must keep the same name.
        m.preview = QStringLiteral("OBSERVACAO");
        break;
    case 2:
        m.colunas = Movimentos(d.item);
        // The actions are flags joined with a bitwise or. A movement row identifies both an
        // article and a document, so it gets the actions of both.
        m.accoes = AccaoArtigo | AccaoDocumento | AccaoPreVisualizar;
        break;
    case 8:
        // Chooses by item, with lots as the last branch.
        m.colunas = d.item == Referencia ? ListaReferencias()
                    : d.item == NumSerie ? ListaNumSeries()
                                         : ListaLotes();
        m.accoes = AccaoArtigo;
        // Overrides the default set above, because ArtigoDoItem puts the article's code in CODIGO.
        m.colunaArtigo = QStringLiteral("CODIGO");
        // Each of the three list builders adds an OBS column, so one preview field fits them all.
        m.preview = QStringLiteral("OBS");
        break;
    case 3:
        m.colunas = DocStocks();
        // By document the entity is two columns, customer and supplier: no entity action.
        m.accoes = AccaoDocumento | AccaoPreVisualizar | AccaoObra;
        break;
    default:
        // Views 4 to 7 arrive here, and the last branch takes whatever is not 4, 5 or 6. A new
        // view number without a case of its own would get the lot columns.
        m.colunas = d.vista == 4   ? DocStocksLinhas()
                    : d.vista == 5 ? DocStocksGrelhas()
                    : d.vista == 6 ? DocStocksNumSeries()
                                   : DocStocksLotes();
        // The four builders add OBRA_ID, an article code and the document's type and number, so
        // these views get the widest set of actions.
        m.accoes = AccaoEntidade | AccaoArtigo | AccaoDocumento | AccaoPreVisualizar | AccaoObra;
        // A reference line's code is the cell's; its article is REF_ARTIGO.
        m.colunaArtigo = d.vista == 4 ? QStringLiteral("REF_ARTIGO") : QStringLiteral("CODIGO");
        // Of these four views the line view is the one whose builder adds an OBS column, so the
        // others get no preview field.
        if (d.vista == 4) m.preview = QStringLiteral("OBS");
        break;
    }
    return m;
}

} // namespace membros_stocks

// Builds the members afresh on each call and returns them by value, 20 of them in table order. A
// caller that needs them often should keep the result.
QVector<TAnaliseMembro> AnalisesStocks() {
    QVector<TAnaliseMembro> out;
    for (const membros_stocks::TStockDef& d : membros_stocks::kStocks) out << membros_stocks::Membro(d);
    return out;
}

// Tells whether the analysis with this key has the article's user fields captioned with the
// company's names. Membro does not copy the flag into the member, so it has to be asked for here.
// The comparison is exact and case-sensitive.
bool LegendasDeArtigo(const QString& chave) {
    for (const membros_stocks::TStockDef& d : membros_stocks::kStocks)
        if (chave == QLatin1String(d.chave)) return d.legendas;
    // A key that is not in the table gives false, the same answer as a stock analysis without the
    // flag, so the result cannot be used to test whether a key is a stock analysis.
    return false;
}
