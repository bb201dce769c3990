/*
 * Turns grid filter criteria into a condition on a Firebird select and checks the rows that are
 * left. The fixture joins three entities to one document each, so a filter's effect can be read as
 * a short list of IDs. The tests start with the parser's text and parameters, go on to switching
 * the data set's condition on and off, and end with the call that also handles the wait cursor and
 * the grid's painting.
 */
#include "TestSupport.h"
#include "core/common/engine/DataSetConditions.h"
#include "core/forms/windows/GridUtils.h"
#include "platform/data/MemTable.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Zone NOR holds IDs 1 and 3, and SUL holds 2. The COMMIT comes before the inserts because
// Firebird needs new tables committed before rows can go into them.
const char* kSchemaFiltro = R"(
CREATE TABLE ENTIDADES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), ZONA CHAR(3));
CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, ENTIDADE_ID INTEGER, VALOR DOUBLE PRECISION);
COMMIT;
INSERT INTO ENTIDADES VALUES (1, 'Ana', 'NOR');
INSERT INTO ENTIDADES VALUES (2, 'Abel', 'SUL');
INSERT INTO ENTIDADES VALUES (3, 'Bruno', 'NOR');
INSERT INTO DOCS VALUES (1, 1, 10.5);
INSERT INTO DOCS VALUES (2, 2, 20);
INSERT INTO DOCS VALUES (3, 3, 30);
)";

// Leaves the data set at its end; the order of the list comes from the select's ORDER BY.
QList<int> idsFiltrados(DataSet& ds) {
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.value("ID").toInt();
    return out;
}

class GridFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.exec(QString::fromUtf8(kSchemaFiltro));
        ds.setSelectSql(QStringLiteral("SELECT E.ID, E.NOME, E.ZONA, D.VALOR FROM ENTIDADES E "
                                       "JOIN DOCS D ON D.ENTIDADE_ID = E.ID ORDER BY E.ID"));
    }
    kvtest::ScratchDatabase s;
    // Declared after s because it is built on its database and must be destroyed first.
    FibDataSet ds{s.db()};
};

} // namespace

TEST_F(GridFilterTest, ParserGivesTheConditionAndItsValues) {
    FilterCriteria c;
    c.caseInsensitive = true;
    c.root.addItem("NOME", FilterOperator::Like, "AB%");
    // The value is typed with a decimal comma and reaches the parameter as the number 10.5.
    c.root.addItem("VALOR", FilterOperator::Greater, "10,5");
    ds.prepareFields();
    const FilterSql sql = TFilterCriteriaParser::GetFilterText(c, ds);
    EXPECT_EQ(sql.text.toStdString(),
              "(UPPER(E.NOME) LIKE UPPER(CAST(:CXFILTER_1 AS VARCHAR(40)))) AND (D.VALOR > :CXFILTER_2)");
    EXPECT_EQ(sql.params, (QVariantMap{{"CXFILTER_1", "AB%"}, {"CXFILTER_2", 10.5}}));
}

TEST_F(GridFilterTest, TheGridFilterTextSaysWhetherAFilterIsSet) {
    FilterCriteria nor;
    nor.root.addItem("ZONA", FilterOperator::Equal, "NOR");
    ds.open();
    const QString plain = ds.effectiveSelectSql();

    ApplyFilterCriteria(&nor, &ds, QStringLiteral("ZONA = NOR"));
    EXPECT_TRUE(ds.condition(kGridFilterCondition)->enabled);
    EXPECT_EQ(idsFiltrados(ds), (QList<int>{1, 3}));

    // The text decides: an empty one switches the condition off although the criteria still hold
    // an item.
    ApplyFilterCriteria(&nor, &ds, QString());
    EXPECT_FALSE(ds.condition(kGridFilterCondition)->enabled);
    EXPECT_EQ(ds.effectiveSelectSql(), plain);
    EXPECT_EQ(idsFiltrados(ds), (QList<int>{1, 2, 3}));

    FilterCriteria off = nor;
    off.active = false;
    ApplyFilterCriteria(&nor, &ds, QStringLiteral("ZONA = NOR"));
    ApplyFilterCriteria(&off, &ds, QStringLiteral("ZONA = NOR"));
    EXPECT_EQ(ds.effectiveSelectSql(), plain);
    // Four calls so far have reused one condition under the same name; they do not pile up.
    EXPECT_EQ(ds.conditions().size(), 1);

    // No criteria, no data set, or a memory table: nothing happens.
    ApplyFilterCriteria(nullptr, &ds, QStringLiteral("x"));
    ApplyFilterCriteria(&nor, nullptr, QStringLiteral("x"));
    MemTable mem;
    mem.addField("ZONA", FieldType::String, 3);
    mem.open();
    ApplyFilterCriteria(&nor, &mem, QStringLiteral("x"));
    EXPECT_EQ(idsFiltrados(ds), (QList<int>{1, 2, 3}));
}

TEST_F(GridFilterTest, HourglassAndGridPaintingOnlyWhileFiltering) {
    QWidget grid;
    FilterCriteria nor;
    nor.root.addItem("ZONA", FilterOperator::Equal, "NOR");
    FilterCriteria unknown;
    // CIDADE is not a column of the select, which is what makes this filter refused.
    unknown.root.addItem("CIDADE", FilterOperator::Equal, "Lisboa");
    ds.open();
    // Both start at the opposite of what is expected, so the test fails if afterOpen never runs.
    bool waitingWhileOpening = false;
    bool paintingWhileOpening = true;
    ds.afterOpen = [&](DataSet&) {
        waitingWhileOpening =
            QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        paintingWhileOpening = grid.updatesEnabled();
    };

    ApplyGridFilter(&grid, &nor, &ds, QStringLiteral("ZONA = NOR"));
    EXPECT_TRUE(waitingWhileOpening);
    EXPECT_FALSE(paintingWhileOpening);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(grid.updatesEnabled());
    EXPECT_EQ(idsFiltrados(ds), (QList<int>{1, 3}));

    // A refused filter restores both as well, and leaves the filter as it was.
    EXPECT_THROW(ApplyGridFilter(&grid, &unknown, &ds, QStringLiteral("CIDADE = Lisboa")),
                 FilterCriteriaError);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(grid.updatesEnabled());
    EXPECT_EQ(idsFiltrados(ds), (QList<int>{1, 3}));

    // The grid is optional, and an empty text removes the filter here as well.
    ApplyGridFilter(nullptr, &nor, &ds, QString());
    EXPECT_EQ(idsFiltrados(ds), (QList<int>{1, 2, 3}));
}
