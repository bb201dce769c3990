// Grouping a grid's rows: group order, each group's summaries against the same sums
// worked out by hand, date groupings, and which rows show as groups close and footers
// change mode.
#include "platform/ui/GridGrouping.h"

#include "platform/data/MemTable.h"
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::ui;

namespace {

// One row of the test table. An empty cliente or an invalid data means the field is left unset.
struct Venda {
    const char* cliente;
    QDate data;
    double valor, iva;
};

class GridGroupingTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.addField("CLIENTE", FieldType::String, 20);
        t.addField("DATA", FieldType::Date);
        t.addField("VALOR", FieldType::Float);
        t.addField("IVA", FieldType::Float);
        t.open();
        // The customers and dates are out of order on purpose for these tests: grouping has to
        // arrange them, while the positions 0 to 5 remain the row numbers the tests refer to. The
        // last row has neither customer nor date and ends up under (vazio).
        for (const Venda& v : std::initializer_list<Venda>{{"Beta", {2024, 2, 1}, 10, 2.3},
                                                           {"Alfa", {2024, 1, 31}, 20, 4.6},
                                                           {"Beta", {2024, 1, 3}, 30, 6.9},
                                                           {"Alfa", {2024, 1, 3}, 40, 9.2},
                                                           {"Beta", {2024, 2, 20}, 50, 11.5},
                                                           {"", {}, 5, 0}}) {
            t.append();
            // Skipped for the empty name so that the field is never assigned, just like the date
            // on the next line.
            if (*v.cliente) t.setValue("CLIENTE", QString::fromLatin1(v.cliente));
            if (v.data.isValid()) t.setValue("DATA", v.data);
            t.setValue("VALOR", v.valor);
            t.setValue("IVA", v.iva);
            t.post();
        }
    }
    int f(const char* nome) const { return t.fieldByName(QString::fromLatin1(nome)).index(); }
    // Flattens the visible group rows into their captions, indented by two spaces per level, so
    // one list comparison checks order and nesting together.
    QStringList captions(const TGridGrouping& g) const {
        QStringList out;
        for (const auto& r : g.visibleRows(GroupFooters::Hidden))
            if (r.kind == TGridGrouping::RowKind::Group)
                out << QString(r.level * 2, QLatin1Char(' ')) + g.groups()[r.index].caption;
        return out;
    }
    MemTable t;
};

TEST_F(GridGroupingTest, ByCustomerThenMonthGroupsInOrderWithTheirSums) {
    TGridGrouping g;
    // The order of the three summaries given here is the order of the results in each group and in
    // the totals: 0 is the sum of VALOR, 1 the sum of IVA, 2 the row count.
    g.build(t, {f("CLIENTE"), f("DATA")},
            {{f("VALOR"), GridSummary::Sum}, {f("IVA"), GridSummary::Sum}, {f("VALOR"), GridSummary::Count}},
            DateGrouping::Month);
    // Empty values come first. Months follow the calendar and not their names, as Janeiro stands
    // before Fevereiro.
    EXPECT_EQ(captions(g),
              QStringList({QStringLiteral("(vazio)"), QStringLiteral("  (vazio)"), QStringLiteral("Alfa"),
                           QStringLiteral("  Janeiro de 2024"), QStringLiteral("Beta"),
                           QStringLiteral("  Janeiro de 2024"), QStringLiteral("  Fevereiro de 2024")}));
    // A path names the captions from the root down. For Beta, 10 + 30 + 50 gives 90 and 2.3 + 6.9
    // + 11.5 gives 20.7; its February holds the first and last of these, 60 and 13.8.
    const struct {
        const char* caminho;
        double valor, iva;
        int linhas;
    } casos[] = {
        {"(vazio)", 5, 0, 1},
        {"Alfa", 60, 13.8, 2},
        {"Alfa/Janeiro de 2024", 60, 13.8, 2},
        {"Beta", 90, 20.7, 3},
        {"Beta/Janeiro de 2024", 30, 6.9, 1},
        {"Beta/Fevereiro de 2024", 60, 13.8, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        const QStringList partes = QString::fromUtf8(c.caminho).split(QLatin1Char('/'));
        int grupo = -1;
        QVector<int> nivel = g.roots();
        for (const QString& p : partes) {
            // Reset at every level, so a caption that is missing stops the test instead of passing
            // with the group of the level above. Roots and children are both indexes into
            // groups().
            grupo = -1;
            for (int i : nivel)
                if (g.groups()[i].caption == p) grupo = i;
            ASSERT_GE(grupo, 0);
            nivel = g.groups()[grupo].children;
        }
        const TGridGroup& gr = g.groups()[grupo];
        EXPECT_DOUBLE_EQ(gr.summaries[0].toDouble(), c.valor);
        // The IVA amounts have no exact binary form, so their sums need a tolerance. The sums of
        // VALOR are whole numbers and can be compared directly.
        EXPECT_NEAR(gr.summaries[1].toDouble(), c.iva, 1e-9);
        EXPECT_EQ(gr.summaries[2].toInt(), c.linhas);
        EXPECT_EQ(gr.rowCount, c.linhas);
    }
    EXPECT_DOUBLE_EQ(g.totals()[0].toDouble(), 155);
    EXPECT_EQ(g.totals()[2].toInt(), 6);
    // Rows keep the data set's order inside their group.
    int fev = -1;
    // Only Beta sold in February, so the caption is unique although captions repeat between
    // customers. Its rows are the first and the fifth of the table.
    for (int i = 0; i < g.groups().size(); ++i)
        if (g.groups()[i].caption == QStringLiteral("Fevereiro de 2024")) fev = i;
    EXPECT_EQ(g.groups()[fev].rows, QVector<int>({0, 4}));
}

TEST_F(GridGroupingTest, DateGroupingsPutDatesTogetherOrApart) {
    const QDate hoje(2024, 2, 21); // a Wednesday
    // Two sales share 3 January, so the five dated rows make four groups by date. Relative to 21
    // February, the 20th is Ontem, the 1st is Este mês and all of January is Mais antigo; these
    // groups run from recent to old, the others from old to recent.
    const struct {
        DateGrouping agrupamento;
        QStringList grupos;
    } casos[] = {
        {DateGrouping::Month,
         {QStringLiteral("(vazio)"), QStringLiteral("Janeiro de 2024"), QStringLiteral("Fevereiro de 2024")}},
        {DateGrouping::Year, {QStringLiteral("(vazio)"), QStringLiteral("2024")}},
        {DateGrouping::Date,
         {QStringLiteral("(vazio)"), QStringLiteral("2024-01-03"), QStringLiteral("2024-01-31"),
          QStringLiteral("2024-02-01"), QStringLiteral("2024-02-20")}},
        {DateGrouping::RelativeToToday,
         {QStringLiteral("(vazio)"), QStringLiteral("Ontem"), QString::fromUtf8("Este mês"),
          QStringLiteral("Mais antigo")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.agrupamento));
        TGridGrouping g;
        // Today is passed in so that the relative groups do not change with the day the test runs.
        g.build(t, {f("DATA")}, {}, c.agrupamento, hoje);
        EXPECT_EQ(captions(g), c.grupos);
    }
}

TEST_F(GridGroupingTest, CollapsedGroupsHideTheirRowsAndFootersFollowTheirMode) {
    TGridGrouping g;
    g.build(t, {f("CLIENTE")}, {{f("VALOR"), GridSummary::Sum}});
    const auto contar = [&](GroupFooters modo, TGridGrouping::RowKind tipo) {
        int n = 0;
        for (const auto& r : g.visibleRows(modo)) n += r.kind == tipo;
        return n;
    };
    using K = TGridGrouping::RowKind;
    // With one level there are three groups, so at most three footers. Closing the groups hides
    // all six data rows in every mode, and only Always keeps the footers.
    const struct {
        GroupFooters modo;
        bool expandidos;
        int dados, rodapes;
    } casos[] = {
        {GroupFooters::Hidden, true, 6, 0},        {GroupFooters::WhenExpanded, true, 6, 3},
        {GroupFooters::Always, true, 6, 3},        {GroupFooters::Hidden, false, 0, 0},
        {GroupFooters::WhenExpanded, false, 0, 0}, {GroupFooters::Always, false, 0, 3},
    };
    for (const auto& c : casos) {
        // Puts mode and state in one number for the trace: the last digit is 1 when the groups are
        // open.
        SCOPED_TRACE(int(c.modo) * 10 + c.expandidos);
        g.setAllExpanded(c.expandidos);
        EXPECT_EQ(contar(c.modo, K::Group), 3);
        EXPECT_EQ(contar(c.modo, K::Data), c.dados);
        EXPECT_EQ(contar(c.modo, K::Footer), c.rodapes);
    }
    // One group opened: its rows, then its footer.
    g.setAllExpanded(false);
    const int beta = g.roots().last();
    g.setExpanded(beta, true);
    const auto linhas = g.visibleRows(GroupFooters::WhenExpanded);
    // Three group rows, the three sales of Beta and its footer. Beta is the last root, so its
    // footer is also the last row of all.
    ASSERT_EQ(linhas.size(), 3 + 3 + 1);
    EXPECT_EQ(linhas.last().kind, K::Footer);
    EXPECT_EQ(linhas.last().index, beta);
}

TEST_F(GridGroupingTest, TheGridShowsGroupsFootersAndGoesBackToItsRows) {
    TDBGrid grid;
    grid.resize(700, 400);
    grid.setDataSet(&t);
    grid.setFooterSummary(QStringLiteral("VALOR"), GridSummary::Sum);
    // The name is in lower case while the field is CLIENTE, so the grid must find columns whatever
    // their case.
    grid.setGroupColumns({QStringLiteral("cliente")});
    ASSERT_TRUE(grid.isGrouped());
    // Taken once the grid is grouped. After the grouping is removed, the test asks the view for
    // its model again and no longer uses this one.
    QAbstractItemModel* m = grid.view()->model();
    const auto texto = [&](int row, const char* campo) {
        return m->index(row, grid.columnOf(QString::fromLatin1(campo))).data().toString();
    };
    // (vazio): 1 row; Alfa: 2; Beta: 3; a footer after each open group.
    ASSERT_EQ(m->rowCount(), 3 + 6 + 3);
    // The rows run: 0 to 2 for (vazio) with its sale and footer, 3 to 6 for Alfa with two sales, 7
    // to 11 for Beta with three. Hence row 3 is a group, row 4 a data row and row 6 a footer.
    EXPECT_TRUE(m->index(0, 0).data().toString().contains(QStringLiteral("(vazio) (1)")));
    EXPECT_EQ(grid.view()->columnSpan(0, 0), m->columnCount());
    EXPECT_TRUE(m->index(3, 0).data().toString().contains(QStringLiteral("Alfa (2)")));
    // The expected text comes from the field's own formatting, so the test does not depend on how
    // numbers are displayed.
    EXPECT_EQ(texto(6, "VALOR"), t.fieldByName(QStringLiteral("VALOR")).displayText(60.0));
    EXPECT_EQ(texto(6, "IVA"), QString()); // no summary there
    // Group and footer rows have no row in the data set and give -1.
    EXPECT_EQ(grid.dataRowOf(m->index(6, 0)), -1);
    EXPECT_EQ(grid.dataRowOf(m->index(4, 0)), 1); // Alfa's first row is the data set's second
    EXPECT_DOUBLE_EQ(
        grid.groupedModel()->grouping().groups()[grid.groupedModel()->rowAt(6).index].summaries[0].toDouble(),
        60);

    // A data row chosen moves the data set; a group row does not.
    grid.view()->setCurrentIndex(m->index(4, 0));
    EXPECT_EQ(t.currentDisplayRow(), 1);
    grid.view()->setCurrentIndex(m->index(3, 0));
    EXPECT_EQ(t.currentDisplayRow(), 1);

    grid.setAllGroupsExpanded(false);
    // Closed groups leave three rows, footers on closed groups make six, and open groups without
    // footers make 3 + 6.
    EXPECT_EQ(m->rowCount(), 3);
    grid.setGroupFooters(GroupFooters::Always);
    EXPECT_EQ(m->rowCount(), 6);
    grid.setAllGroupsExpanded(true);
    grid.setGroupFooters(GroupFooters::Hidden);
    EXPECT_EQ(m->rowCount(), 9);

    // Sorted while grouped: in memory, inside each group.
    grid.setSorting({{QStringLiteral("VALOR"), Qt::DescendingOrder}});
    // Only rows that map to the data set are collected, so the result is the order of the sales of
    // Beta alone.
    QStringList beta;
    for (int r = 0; r < m->rowCount(); ++r)
        if (grid.dataRowOf(m->index(r, 0)) >= 0 && texto(r, "CLIENTE") == QLatin1String("Beta"))
            beta << texto(r, "VALOR");
    const Field& valor = t.fieldByName(QStringLiteral("VALOR"));
    EXPECT_EQ(beta, QStringList({valor.displayText(50.0), valor.displayText(30.0), valor.displayText(10.0)}));
    grid.clearSorting();

    grid.setGroupColumns({});
    EXPECT_FALSE(grid.isGrouped());
    EXPECT_EQ(grid.view()->model()->rowCount(), 6);
    grid.view()->setCurrentIndex(grid.view()->model()->index(4, 0));
    EXPECT_EQ(t.currentDisplayRow(), 4);

    // The picture is made only when the variable names a directory; an ordinary run skips this.
    // Events are processed after show so that the grid is laid out before it is captured.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        grid.setGroupColumns({QStringLiteral("CLIENTE"), QStringLiteral("DATA")});
        grid.setDateGrouping(DateGrouping::Month);
        grid.setGroupFooters(GroupFooters::WhenExpanded);
        grid.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(grid.grab().save(out + QStringLiteral("/grelha-agrupada.png")));
    }
}

TEST_F(GridGroupingTest, AdvancedModeGroupsWhatIsDroppedOnTheBoxAndUngroupsTheLastFirstWhenLeft) {
    TDBGrid grid;
    grid.resize(700, 400);
    grid.setDataSet(&t);
    grid.setFooterSummary(QStringLiteral("VALOR"), GridSummary::Sum);
    QStringList vistos;
    // Records the group columns at each change, which later shows the steps taken and not just the
    // final state.
    QObject::connect(&grid, &TDBGrid::groupingChanged, [&] { vistos << grid.groupColumns().join(','); });

    grid.setAdvancedMode(true);
    EXPECT_TRUE(grid.groupByBoxVisible());
    EXPECT_TRUE(grid.footerVisible());
    EXPECT_FALSE(grid.layoutState().gridMode);
    // Every row in memory, none grouped yet; a header click sorts them there.
    ASSERT_TRUE(grid.isGrouped());
    EXPECT_EQ(grid.view()->model()->rowCount(), 6);
    grid.headerClicked(grid.columnOf(QStringLiteral("VALOR")), false);
    const Field& valor = t.fieldByName(QStringLiteral("VALOR"));
    EXPECT_EQ(grid.view()->model()->index(0, valor.index()).data().toString(), valor.displayText(50.0));
    // The first click sorted downwards, with 50 on top. Two more complete the cycle and leave no
    // sort, which the next line confirms.
    grid.headerClicked(grid.columnOf(QStringLiteral("VALOR")), false);
    grid.headerClicked(grid.columnOf(QStringLiteral("VALOR")), false);
    ASSERT_TRUE(grid.sortState().isEmpty());

    // Captions dropped on the box: the second in front of the first, where it fell.
    const auto largar = [&](const char* campo, int x) {
        grid.groupByBox()->dropField(QString::fromLatin1(campo), x);
    };
    grid.show();
    largar("DATA", 5);
    // The second caption is placed by its x position against the first one's button, so that
    // button has to be laid out before the drop.
    QCoreApplication::processEvents();
    largar("CLIENTE", 0);
    EXPECT_EQ(grid.groupColumns(), QStringList({"CLIENTE", "DATA"}));
    ASSERT_EQ(grid.groupByBox()->buttons().size(), 2);
    EXPECT_TRUE(grid.groupByBox()->buttons()[1]->text().endsWith(grid.columnCaption(QStringLiteral("DATA"))));
    largar("NADA", 0); // not a column: nothing
    EXPECT_EQ(grid.groupColumns(), QStringList({"CLIENTE", "DATA"}));
    // Its button's "Desagrupar" takes one out.
    grid.groupByBox()->buttons()[0]->menu()->findChild<QAction*>(QStringLiteral("Desagrupar"))->trigger();
    EXPECT_EQ(grid.groupColumns(), QStringList({"DATA"}));
    // Grouped again, CLIENTE now comes after DATA and is the last level.
    grid.groupByColumn(QStringLiteral("CLIENTE"));

    vistos.clear();
    grid.setAdvancedMode(false);
    // Leaving the mode removes one level at a time from the end: first CLIENTE, which leaves DATA,
    // then DATA, which leaves nothing.
    EXPECT_EQ(vistos, QStringList({"DATA", ""}));
    EXPECT_FALSE(grid.isGrouped());
    EXPECT_FALSE(grid.groupByBoxVisible());
    EXPECT_FALSE(grid.footerVisible());
    EXPECT_EQ(grid.view()->model()->rowCount(), 6);
}

TEST_F(GridGroupingTest, ThePreviewTextGoesUnderEachRowAndAutoHeightMakesLongTextsTaller) {
    MemTable n;
    n.addField("NOME", FieldType::String, 20);
    n.addField("OBS", FieldType::String, 400);
    n.open();
    const QString longo =
        QStringLiteral("Uma observação comprida que não cabe numa só linha da grelha e que por "
                       "isso continua pela linha seguinte e ainda pela outra a seguir.");
    for (const auto& [nome, obs] :
         {std::pair{"Curto", QStringLiteral("Entregar de manhã")}, std::pair{"Longo", longo}}) {
        n.append();
        n.setValue("NOME", QString::fromLatin1(nome));
        n.setValue("OBS", obs);
        n.post();
    }
    TDBGrid grid;
    // Narrow enough that the long text needs several lines, on which the height comparisons below
    // depend.
    grid.resize(360, 300);
    grid.setDataSet(&n);
    grid.show();
    QCoreApplication::processEvents();
    // The height without a preview, against which the added text is measured.
    const int simples = grid.view()->rowHeight(0);
    grid.setPreviewColumn(QStringLiteral("obs"));
    // The column reads under the rows, not among them; it stays visible for the layout.
    EXPECT_TRUE(grid.view()->horizontalHeader()->isSectionHidden(grid.columnOf(QStringLiteral("OBS"))));
    EXPECT_TRUE(grid.isColumnVisible(QStringLiteral("OBS")));
    EXPECT_EQ(grid.previewText(1), longo);
    EXPECT_GT(grid.view()->rowHeight(0), simples);
    // Without automatic height, both rows reserve the same space for the preview however long
    // their text is.
    EXPECT_EQ(grid.view()->rowHeight(0), grid.view()->rowHeight(1));

    grid.setCellAutoHeight(true);
    QCoreApplication::processEvents();
    EXPECT_GT(grid.previewHeight(1), grid.previewHeight(0));
    EXPECT_GT(grid.view()->rowHeight(1), grid.view()->rowHeight(0));

    // Grouped, the group rows take no preview.
    grid.setGroupColumns({QStringLiteral("NOME")});
    // Row 0 is now the group row of Curto and row 1 its data row. The same call for row 1 gave the
    // long text before grouping, since row numbers count what is shown.
    EXPECT_EQ(grid.previewHeight(0), 0);
    EXPECT_EQ(grid.previewText(1), QStringLiteral("Entregar de manhã"));
    grid.setGroupColumns({});

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        EXPECT_TRUE(grid.grab().save(out + QStringLiteral("/grelha-pre-visualizacao.png")));
    }
    grid.setPreviewColumn({});
    // Giving up the preview has to bring the column back among the others.
    EXPECT_FALSE(grid.view()->horizontalHeader()->isSectionHidden(grid.columnOf(QStringLiteral("OBS"))));
}

} // namespace
