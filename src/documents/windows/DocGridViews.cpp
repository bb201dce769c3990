/*
 * Builds the grid views that lay out a document's lines: one set of columns for commercial lines
 * and one for the items of a settlement. GridViewDocLinhas looks first for a view registered
 * through RegistarVistaLinhas, then falls back to the settlement view for tdLiquidacoes and to the
 * commercial one for other categories. A kind with its own layout takes a copy from
 * VistaLinhasComerciais, changes it and registers the result. The registered views sit in one map
 * that lasts as long as the program.
 */
#include "documents/windows/DocGridViews.h"

#include <map>

using kv::ui::GridSummary;
using kv::ui::TGridView;
using kv::ui::TGridViewColumn;

namespace {

// The three small helpers nest: col adds a visible column, oculta adds a hidden one and leitura
// makes either read-only. Each hands back the column, so a further setting can follow the call.
TGridView LinhasComerciais() {
    TGridView v;
    v.keyField = QStringLiteral("Linha");
    v.others = TGridView::Others::Hidden;
    QString band;
    // The reference returned points into v.columns, so it is to be used before the next column is
    // added, which may move the elements. The band is captured by reference: a column falls under
    // the band assigned last before its call.
    auto col = [&](const char* field, const char* caption, int width) -> TGridViewColumn& {
        TGridViewColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.band = band;
        v.add(c);
        return v.columns.last();
    };
    auto oculta = [&](const char* field, const char* caption, int width = 80) -> TGridViewColumn& {
        TGridViewColumn& c = col(field, caption, width);
        c.visible = false;
        return c;
    };
    auto leitura = [](TGridViewColumn& c) -> TGridViewColumn& {
        c.readOnly = true;
        return c;
    };
    const QStringList reticencias{QString::fromUtf8("…")};

    band = QString::fromUtf8("IDENTIFICAÇÃO");
    col("Armazem", "Armazém", 90).lookup = QString::fromLatin1(kListaArmazensLinhas);
    {
        TGridViewColumn& c = col("Codigo", "Código", 130);
        c.buttons = QStringList{QString::fromUtf8("…"), QStringLiteral("*")};
        c.buttonsEditable = true;
    }
    {
        TGridViewColumn& c = col("Descricao", "Descrição", 280);
        c.buttons = reticencias;
        c.buttonsEditable = true;
    }
    col("DataEntrega", "Entrega", 85);
    {
        TGridViewColumn& c = oculta("LOTE", "Lote", 90);
        c.buttons = reticencias;
        c.buttonsEditable = true;
    }
    {
        // The line's observation: its first line, edited in a box or cleared.
        TGridViewColumn& c = col("OBS", "Observação", 110);
        c.buttons = QStringList{QString::fromUtf8("…"), QStringLiteral("X")};
        c.readOnly = true;
    }

    band = QStringLiteral("VALORES");
    col("Qtd", "Qtd.", 70);
    col("Un", "Un.", 50).lookup = QString::fromLatin1(kListaUnidadesLinhas);
    leitura(oculta("QtdFactor", "Factor Qtd."));
    for (const char* m : {"Qtd_A", "Qtd_B", "Qtd_C"}) {
        // Position 4 is the letter after the underscore, so "Qtd_B" gives "Medida B". The byte
        // array must outlive the call below, which receives only a pointer to its text.
        const QByteArray caption = QByteArray("Medida ") + m[4];
        leitura(oculta(m, caption.constData()));
    }
    leitura(oculta("Qtd_ABC", "Medida Total"));
    leitura(oculta("QtdTotal", "Qtd. Total"));
    col("Preco", "Preço", 80);
    leitura(oculta("Preco_Base", "Preço Base"));
    for (const char* d : {"Desconto_1", "Desconto_2"}) {
        // Position 9 is the digit that ends the name: "Desconto_1" has '1' there and gets "Desc. %
        // 1", the other one "Desc. % 2".
        TGridViewColumn& c = col(d, d[9] == '1' ? "Desc. % 1" : "Desc. % 2", 75);
        c.buttons = reticencias;
        c.buttonsEditable = true;
    }
    col("Desconto_3", "Desc. € 3", 70);
    col("Iva", "IVA", 80).lookup = QString::fromLatin1(kListaIvasLinhas);
    col("Total", "Total", 90).readOnly = true;
    // Total was the last column added, so last() still means it; a column inserted between these
    // two lines would take the sum instead.
    v.columns.last().summary = GridSummary::Sum;
    leitura(oculta("Total_Base", "Total Base", 90));

    band = QStringLiteral("FINANCEIRO");
    // The first entry spells out std::pair so that the element type of the list can be deduced;
    // the plain braces after it then convert to that type.
    for (auto [f, c] : {std::pair{"VDesco", "Desconto €"},
                        {"VDescoFinal", "Desconto Final €"},
                        {"VIncidencia", "Incidência €"}})
        leitura(oculta(f, c, 90)).style = QStringLiteral("cxStyleReadOnly");
    leitura(oculta("VIva", "Iva €")).style = QStringLiteral("cxStyleReadOnly");
    // Cost and profit: the editors show them only to who may see them; only the unit
    // cost is typed in.
    col("Custo_Un", "Custo Un.", 80);
    leitura(col("Custo_Total", "Custo Total", 90)).summary = GridSummary::Sum;
    leitura(col("Lucro_Valor", "Lucro €", 80)).summary = GridSummary::Sum;
    // Shown without a sum, unlike the two amounts before it, because the percentages of separate
    // lines do not add up to a meaningful total.
    leitura(col("Lucro_Per", "Lucro %", 65));

    band = QStringLiteral("DIVERSOS");
    leitura(oculta("Linha", "Nº da Linha", 70));
    for (auto [f, c] : {std::pair{"Tem_Lotes", "Tem Lotes?"},
                        {"Tem_Grelhas", "Tem Grelhas?"},
                        {"Tem_Series", "Tem Séries?"}}) {
        TGridViewColumn& x = leitura(oculta(f, c, 75));
        x.checkBox = true;
    }
    leitura(oculta("Parent_Linha", "Ligado à Linha", 90));
    oculta("PESO_UN", "Peso Un.");
    leitura(oculta("PESO_TOTAL", "Peso Total"));
    oculta("VOLUME_UN", "Volume Un.");
    leitura(oculta("VOLUME_TOTAL", "Volume Total"));

    band = QStringLiteral("TAXAS");
    oculta("EcoValor", "EcoValor Un.");
    oculta("EcoREEE", "EcoREEE Un.");
    oculta("DireitosAutor", "DireitosAutor Un.", 100);
    oculta("IRS_DEDUZIR", "Deduz IRS?").checkBox = true;
    // The T_ columns are read-only, while the unit values above them, whose captions end in "Un.",
    // stay editable.
    leitura(oculta("T_EcoValor", "EcoValor"));
    leitura(oculta("T_DireitosAutor", "DireitosAutor", 90));
    leitura(oculta("T_EcoREEE", "EcoREEE"));

    band = QStringLiteral("UTILIZADOR");
    for (const char* u : {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1N", "USER2N",
                          "USER3N", "USER1D", "USER2D", "USER3D"})
        oculta(u, u);
    return v;
}

// A settlement's items: read-only, toggled by click or Space; the works' name under
// each row.
TGridView LinhasLiquidacao() {
    TGridView v;
    v.keyField = QStringLiteral("ID");
    v.others = TGridView::Others::Hidden;
    v.previewColumn = QStringLiteral("Obra_Nome");
    // The two trailing arguments default to a visible column without a summary. Read-only is set
    // for every column here, so a new one cannot be made editable through the arguments.
    auto col = [&](const char* field, const char* caption, int width, bool visivel = true,
                   GridSummary soma = GridSummary::None) -> TGridViewColumn& {
        TGridViewColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.visible = visivel;
        c.readOnly = true;
        c.summary = soma;
        v.add(c);
        return v.columns.last();
    };
    // This is the view's keyField: it stays among the columns, but hidden and not customizable.
    col("ID", "ID", 40, false).customizable = false;
    col("Check", " ", 28).checkBox = true;
    // The summary counts the items here, while the amount columns further on add up their values.
    col("Serie", "Série", 45, true, GridSummary::Count);
    col("Numero", "Número", 90);
    col("Tipo", "Tipo", 50);
    col("Data", "Data", 85);
    col("DATA_VENCIMENTO", "Data Vencimento", 110);
    col("TipoValor", "D/C", 40).lookup = QString::fromLatin1(kListaDebitoCredito);
    col("Obra_ID", "Obra ID", 60);
    col("REF_PRESTACAO", "Prestação", 70);
    col("TOTAL", "Valor", 95, true, GridSummary::Sum);
    col("SALDO", "Saldo", 95, true, GridSummary::Sum);
    col("TOTAL_MOEDA", "Valor (Moeda)", 100, false, GridSummary::Sum);
    col("SALDO_MOEDA", "Saldo (Moeda)", 100, false, GridSummary::Sum);
    col("LIQUIDADO_MOEDA", "Liquidado (Moeda)", 115, false, GridSummary::Sum);
    col("LIQUIDADO", "Liquidado", 95, true, GridSummary::Sum);
    col("CC_OK", "CC Ok", 50).checkBox = true;
    col("CC_ID", "ID", 60, false);
    col("Moeda", "Moeda", 50, false);
    col("Cambio", "Câmbio", 60, false);
    return v;
}

} // namespace

namespace {
// A node map: the editors keep references to the views.
std::map<int, TGridView>& VistasDosTipos() {
    static std::map<int, TGridView> vistas;
    return vistas;
}
} // namespace

void RegistarVistaLinhas(TTipoDocumento categoria, const TGridView& vista) {
    // Assigning to an existing entry changes the view in place, so a reference handed out earlier
    // stays valid and shows the new content. A reference to a fallback view, obtained before the
    // first registration, does not follow.
    VistasDosTipos()[int(categoria)] = vista;
}

// Builds a new view on each call and returns it by value, so the caller can change it without
// touching the one that GridViewDocLinhas serves.
TGridView VistaLinhasComerciais() {
    return LinhasComerciais();
}

const TGridView& GridViewDocLinhas(TTipoDocumento categoria) {
    static const TGridView comerciais = LinhasComerciais();
    static const TGridView liquidacoes = LinhasLiquidacao();
    // The registered views are searched first, so a registration for tdLiquidacoes also takes
    // precedence over the built-in settlement view.
    const auto propria = VistasDosTipos().find(int(categoria));
    if (propria != VistasDosTipos().end()) return propria->second;
    return categoria == tdLiquidacoes ? liquidacoes : comerciais;
}
