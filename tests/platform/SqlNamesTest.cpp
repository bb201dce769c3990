/*
 * Checks that column names survive the trip into SQL text, first by quoting single names, then by
 * running a grid's filter and sort against a scratch table. Typed filter text becomes criteria
 * that are applied to an open data set, and a sort state becomes an order clause that is set
 * before the data set is reopened.
 */
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DBGrid.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(SqlNames, QuotedExactlyWhenTheServerWouldNotReadThemBackUnchanged) {
    // Upper-case ASCII names pass bare; an unquoted qtd would be folded to QTD, reserved words
    // would not parse as names, and an inner quote is doubled.
    const std::pair<const char*, const char*> cases[] = {
        {"CODIGO", "CODIGO"},           {"GEN_X$1", "GEN_X$1"}, {"qtd", "\"qtd\""},
        {"Nome", "\"Nome\""},           {"USER", "\"USER\""},   {"user", "\"user\""},
        {"DATE", "\"DATE\""},           {"VALUE", "\"VALUE\""}, {"NOME COMPLETO", "\"NOME COMPLETO\""},
        {"A\"B", "\"A\"\"B\""},         {"1A", "\"1A\""},       {"_A", "\"_A\""},
        {"DESCRIÇÃO", "\"DESCRIÇÃO\""},
    };
    for (const auto& [name, quoted] : cases)
        EXPECT_EQ(db::quoteIdentifier(QString::fromUtf8(name)), QString::fromUtf8(quoted)) << name;
}

// Columns whose names need quoting, through the grid's filter and order.
TEST(SqlNames, GridFilterAndOrderQuoteTheColumns) {
    kvtest::ScratchDatabase s;
    // The COMMIT makes the table visible to the inserts that follow.
    s.exec(QStringLiteral("CREATE TABLE \"Linhas\" (ID INTEGER NOT NULL PRIMARY KEY, \"qtd\" INTEGER, "
                          "\"USER\" VARCHAR(20), \"NOME COMPLETO\" VARCHAR(40), \"A\"\"B\" INTEGER);"
                          "COMMIT;"
                          "INSERT INTO \"Linhas\" VALUES (1, 5, 'ana', 'Ana Dias', 3);"
                          "INSERT INTO \"Linhas\" VALUES (2, 7, 'rui', 'Rui Sá', 1);"
                          "INSERT INTO \"Linhas\" VALUES (3, 7, 'eva', 'Eva Lima', 2);"));
    FibDataSet ds(s.db());
    ds.setSelectSql(QStringLiteral(
        "SELECT L.ID, L.\"qtd\", L.\"USER\", L.\"NOME COMPLETO\", L.\"A\"\"B\" FROM \"Linhas\" L"));
    ds.open();
    auto ids = [&] {
        QList<int> out;
        for (ds.first(); !ds.eof(); ds.next()) out << ds.value("ID").toInt();
        return out;
    };
    struct Case {
        const char* field;
        const char* typed;
        QList<int> expected;
    };
    const Case cases[] = {
        {"qtd", "= 7", {2, 3}},
        {"USER", "eva", {3}},
        {"NOME COMPLETO", "Rui", {2}},
        {"A\"B", "> 1", {1, 3}},
    };
    for (const Case& c : cases) {
        FilterCriteria f;
        for (const FilterCriteriaItem& it : ui::FilterRowItems(ds.fieldByName(c.field), c.typed))
            f.root.addItem(it.field, it.op, it.value);
        // Each call replaces the previous filter: "Rui" finds row 2 although the case before it
        // left only row 3.
        ASSERT_NO_THROW(applyFilterCriteria(ds, f)) << c.field;
        EXPECT_EQ(ids(), c.expected) << c.field;
    }
    // The last filter, A"B > 1, would still hide row 2 from the order check.
    clearFilterCriteria(ds);

    ui::TGridSortState sort;
    sort.click("A\"B", false);
    EXPECT_EQ(ui::GridOrderClause(ds, sort), "L.\"A\"\"B\" DESC");
    ds.close();
    ds.setOrderClause(ui::GridOrderClause(ds, sort));
    ds.open();
    // Descending A"B values 3, 2, 1 belong to IDs 1, 3, 2.
    EXPECT_EQ(ids(), (QList<int>{1, 3, 2}));
}
