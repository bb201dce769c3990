// A grid's layout saved and loaded into a fresh grid over the same data.
#include "platform/ui/GridViewLayout.h"
#include "TestSupport.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::ui;

namespace {

// The codes run A3, A2, A1 while Qtd runs 1, 2, 3, so a sort by Codigo turns the table's own order
// around. Descricao, OBS, Preco and Total are left unset.
struct Linhas {
    MemTable t;
    Linhas() {
        for (const char* f : {"Codigo", "Descricao", "OBS"})
            t.addField(QString::fromLatin1(f), FieldType::String, 40);
        for (const char* f : {"Qtd", "Preco", "Total"}) t.addField(QString::fromLatin1(f), FieldType::Float);
        t.open();
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setValue("Codigo", QStringLiteral("A%1").arg(3 - i));
            t.setValue("Qtd", i + 1);
            t.post();
        }
    }
};

// A snapshot of a grid's look as plain values, so two grids can be compared with one equality. The
// lists larguras, visiveis and legendas run parallel to ordem: position i in each describes the
// column named at ordem[i].
struct Layout {
    QStringList ordem;
    QList<int> larguras;
    QList<bool> visiveis;
    QStringList legendas;
    QVector<TGridSortState::Column> sort;
    QString preview;
    bool autoWidth;
    QStringList bandas;
    QStringList grupos;
    int rodapesGrupos = 0, datas = 0;
    bool operator==(const Layout&) const = default;
    // For the failure message.
    friend void PrintTo(const Layout& l, std::ostream* os) {
        QStringList sort;
        // The sort direction becomes a suffix, so an ascending sort on Codigo prints as "Codigo+".
        for (const auto& c : l.sort) sort << c.field + (c.order == Qt::AscendingOrder ? "+" : "-");
        QStringList larguras, visiveis;
        for (int w : l.larguras) larguras << QString::number(w);
        for (bool v : l.visiveis) visiveis << (v ? "1" : "0");
        *os << QStringList({l.ordem.join(','), larguras.join(','), visiveis.join(','), l.legendas.join(','),
                            sort.join(','), l.preview, l.autoWidth ? "auto" : "fixa", l.bandas.join(';'),
                            l.grupos.join(','), QString::number(l.rodapesGrupos), QString::number(l.datas)})
                   .join(" | ")
                   .toStdString();
    }
};

// Reads the grid through its getters and nothing else. Because columns are walked in view order, a
// moved column changes the position of its width, visibility and caption as well as ordem.
Layout De(const TDBGrid& g) {
    Layout l;
    l.ordem = g.columnsInViewOrder();
    for (const QString& f : l.ordem) {
        // A hidden column's width shows nowhere.
        l.larguras << (g.isColumnVisible(f) ? g.columnWidth(f) : -1);
        l.visiveis << g.isColumnVisible(f);
        l.legendas << g.columnCaption(f);
    }
    l.sort = g.sortState().columns();
    l.preview = g.previewColumn();
    l.autoWidth = g.columnAutoWidth();
    for (const TGridBand& b : g.bands())
        l.bandas << b.caption + QLatin1Char(':') + b.fields.join(QLatin1Char(','));
    l.grupos = g.groupColumns();
    l.rodapesGrupos = int(g.groupFooters());
    l.datas = int(g.dateGrouping());
    return l;
}

TEST(GridViewLayout, AGridSavedAndLoadedIntoAFreshOneLooksTheSame) {
    Linhas d;
    TDBGrid a;
    a.setObjectName(QStringLiteral("LinhasGrid"));
    a.setDataSet(&d.t);
    // VALORES lists Total first here and last in the second grid below, so the load has to restore
    // the order inside a band too.
    a.setBands({{QStringLiteral("IDENTIFICAÇÃO"), {QStringLiteral("Codigo"), QStringLiteral("Descricao")}},
                {QStringLiteral("VALORES"),
                 {QStringLiteral("Total"), QStringLiteral("Qtd"), QStringLiteral("Preco")}}});
    a.moveColumn(QStringLiteral("Total"), 0);
    a.setColumnWidth(QStringLiteral("Codigo"), 111);
    a.setColumnWidth(QStringLiteral("Descricao"), 222);
    a.setColumnVisible(QStringLiteral("Preco"), false);
    // The line break in the caption checks that a caption of two lines comes through the stream
    // whole.
    a.setColumnCaption(QStringLiteral("Qtd"), QStringLiteral("Quantidade\nPedida"));
    a.setColumnAutoWidth(true);
    a.setPreviewColumn(QStringLiteral("OBS"));
    a.setSorting({{QStringLiteral("Codigo"), Qt::AscendingOrder}});
    // Descricao comes before Codigo, the reverse of the field order, so a load that fell back to
    // field order would show up.
    a.setGroupColumns({QStringLiteral("Descricao"), QStringLiteral("Codigo")});
    a.setGroupFooters(GroupFooters::Always);
    a.setDateGrouping(DateGrouping::Month);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    ASSERT_TRUE(SaveBandedViewToStream(&a, &b));

    // The same view as designed: its bands are there, in their first order.
    TDBGrid n;
    n.setDataSet(&d.t);
    n.setBands({{QStringLiteral("IDENTIFICAÇÃO"), {QStringLiteral("Codigo"), QStringLiteral("Descricao")}},
                {QStringLiteral("VALORES"),
                 {QStringLiteral("Qtd"), QStringLiteral("Preco"), QStringLiteral("Total")}}});
    // Guards the comparison after the load: if the two grids already looked alike, that later
    // equality would prove nothing.
    ASSERT_NE(De(n), De(a));
    // Saving left the buffer's position after the written bytes, so it has to go back to the start
    // before the load reads.
    b.seek(0);
    ASSERT_TRUE(LoadBandedViewFromStream(&n, &b));
    EXPECT_EQ(De(n), De(a));
    EXPECT_TRUE(n.isGrouped());
    // All three codes begin with A and a null value would give an empty text, so this checks that
    // the table still stands on a real row, whichever it is.
    EXPECT_EQ(d.t.value("Codigo").toString().left(1), QStringLiteral("A"));

    // What the grid does not draw is kept and given back.
    TGridViewState st = n.layoutState();
    // Tag and fixedKind are changed in a copy of the state, handed to the grid, then read back by
    // another route, GridViewStateOf.
    st.columns[st.columnByName(QStringLiteral("Qtd"))].tag = 42;
    st.bands[0].fixedKind = 1;
    n.setLayoutState(st);
    const TGridViewState de = GridViewStateOf(n, true);
    EXPECT_EQ(de.columns[de.columnByName(QStringLiteral("Qtd"))].tag, 42);
    EXPECT_EQ(de.bands[0].fixedKind, 1);
    // A null grid or a null stream is answered with false, not with a crash or an exception.
    EXPECT_FALSE(SaveBandedViewToStream(nullptr, &b));
    EXPECT_FALSE(LoadBandedViewFromStream(&n, nullptr));
}

} // namespace
