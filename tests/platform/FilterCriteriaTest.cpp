/*
 * Checks how a tree of filter criteria becomes a parameterised SQL condition, which days the
 * relative date operators cover, and how criteria survive being written as text and read back. For
 * the database tests the fixture fills a scratch database and points a FibDataSet at a join of two
 * tables. A test then either inspects the FilterSql that filterCriteriaToSql returns, or applies
 * the criteria to the data set and compares the IDs it delivers. Those expected IDs rest on the
 * rows inserted by the schema script, so changing one row can change the answers of several tests.
 * Relative dates are worked out from a fixed today, which keeps the results independent of the
 * clock.
 */
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/MemTable.h"
#include "platform/db/PlainDateTime.h"

#include <QTime>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::ScratchDatabase;

// Readable failures.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// The type name goes before the text because two values can read alike and still differ, such as
// the string 1 and the integer 1.
static void PrintTo(const QVariant& v, std::ostream* os) {
    *os << v.typeName() << ':' << v.toString().toStdString();
}

namespace {

// The rows are chosen for their edges. SALDO holds 10.56 and 10.55, one on each side of the bound
// 10,555 used below. MOMENTO in DIAS is the last second of its day, except in row 15, which is
// exactly midnight, so a range that is wrong at either end picks up or loses a row. The COMMIT
// separates the table definitions from the inserts that need them.
const char* kFilterSchema = R"(
CREATE TABLE ENTIDADES (
  ID INTEGER NOT NULL PRIMARY KEY,
  NOME VARCHAR(60),
  ZONA CHAR(3),
  EMAIL VARCHAR(40),
  ACTIVO SMALLINT,
  DATA DATE
);
CREATE TABLE DOCS (
  ID INTEGER NOT NULL PRIMARY KEY,
  ENTIDADE_ID INTEGER,
  VALOR DOUBLE PRECISION,
  SALDO NUMERIC(15,2),
  MOMENTO TIMESTAMP
);
CREATE TABLE DIAS (ID INTEGER NOT NULL PRIMARY KEY, DIA DATE, MOMENTO TIMESTAMP);
CREATE INDEX IX_ENTIDADES_NOME ON ENTIDADES (NOME);
CREATE INDEX IX_ENTIDADES_ZONA ON ENTIDADES (ZONA);
COMMIT;
INSERT INTO ENTIDADES VALUES (1, 'Ana', 'NOR', 'ana@exemplo.pt', 1, '2024-03-13');
INSERT INTO ENTIDADES VALUES (2, 'Abel', 'SUL', NULL, 0, '2024-03-12');
INSERT INTO ENTIDADES VALUES (3, 'Bruno', 'NOR', 'bruno@exemplo.pt', 1, NULL);
INSERT INTO ENTIDADES VALUES (4, 'O''Neil', NULL, NULL, 1, '2024-01-01');
INSERT INTO ENTIDADES VALUES (5, 'abílio', 'CEN', 'abilio@exemplo.pt', 0, '2024-03-14');
INSERT INTO DOCS VALUES (1, 1, 10.5, 10.56, '2024-03-13 10:00:00');
INSERT INTO DOCS VALUES (2, 2, 20.25, 10.55, '2024-03-12 09:00:00');
INSERT INTO DOCS VALUES (3, 3, 5, 0, NULL);
INSERT INTO DOCS VALUES (4, 4, 10.5, 100, '2024-01-01 00:00:00');
INSERT INTO DOCS VALUES (5, 5, NULL, NULL, NULL);
INSERT INTO DIAS VALUES (1, '2023-12-31', '2023-12-31 23:59:59');
INSERT INTO DIAS VALUES (2, '2024-01-01', '2024-01-01 23:59:59');
INSERT INTO DIAS VALUES (3, '2024-02-29', '2024-02-29 23:59:59');
INSERT INTO DIAS VALUES (4, '2024-03-01', '2024-03-01 23:59:59');
INSERT INTO DIAS VALUES (5, '2024-03-10', '2024-03-10 23:59:59');
INSERT INTO DIAS VALUES (6, '2024-03-11', '2024-03-11 23:59:59');
INSERT INTO DIAS VALUES (7, '2024-03-12', '2024-03-12 23:59:59');
INSERT INTO DIAS VALUES (8, '2024-03-13', '2024-03-13 23:59:59');
INSERT INTO DIAS VALUES (9, '2024-03-14', '2024-03-14 23:59:59');
INSERT INTO DIAS VALUES (10, '2024-03-17', '2024-03-17 23:59:59');
INSERT INTO DIAS VALUES (11, '2024-03-18', '2024-03-18 23:59:59');
INSERT INTO DIAS VALUES (12, '2024-03-31', '2024-03-31 23:59:59');
INSERT INTO DIAS VALUES (13, '2024-04-01', '2024-04-01 23:59:59');
INSERT INTO DIAS VALUES (14, '2025-01-01', '2025-01-01 23:59:59');
INSERT INTO DIAS VALUES (15, '2024-03-14', '2024-03-14 00:00:00');
)";

// Each entity has exactly one row in DOCS, so the join keeps all five and the ID identifies a
// result row. DOBRO is an expression and has no table column behind it, which the test of refused
// filters relies on. The ORDER BY lets tests compare lists of IDs directly.
const QString kFilterSelect =
    QStringLiteral("SELECT E.ID, E.NOME, E.ZONA, E.EMAIL, E.ACTIVO, E.DATA, D.VALOR, D.SALDO, D.MOMENTO, "
                   "D.VALOR * 2 AS DOBRO FROM ENTIDADES E JOIN DOCS D ON D.ENTIDADE_ID = E.ID ORDER BY E.ID");

// A Wednesday; its week starts on Monday 2024-03-11.
const QDate kToday(2024, 3, 13);

// Walks the whole data set and leaves it at its end. Order and duplicates are kept, so a
// comparison with the result also checks the sort order and would show a row delivered twice.
QList<int> ids(DataSet& ds) {
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.value("ID").toInt();
    return out;
}

// The values in parameter order (PREFIX1, PREFIX2, ...).
QVariantList paramList(const FilterSql& sql, const QString& prefix = QStringLiteral("CXFILTER_")) {
    QVariantList out;
    // Looks the values up by number, starting at 1, because sorting by name would put CXFILTER_10
    // before CXFILTER_2. The prefix has to be the one given to the translation.
    for (int i = 1; i <= sql.params.size(); ++i) out << sql.params.value(prefix + QString::number(i));
    return out;
}

// Criteria with a single item directly in the root list. The default value is an invalid QVariant,
// which suits operators such as Today that need no value.
FilterCriteria single(const QString& field, FilterOperator op, const QVariant& value = {}) {
    FilterCriteria c;
    c.root.addItem(field, op, value);
    return c;
}

// Every test gets its own database and a closed data set. Tests that need rows open it themselves,
// and tests that only translate call prepareFields instead.
class FilterCriteriaTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.exec(QString::fromUtf8(kFilterSchema));
        ds = std::make_unique<FibDataSet>(s.db());
        ds->setSelectSql(kFilterSelect);
    }

    // Asks the database in a transaction made just for this query, so the answer does not come
    // from rows the data set has already fetched. Gives the first column of the first row, or an
    // invalid QVariant when there is no row.
    QVariant fresh(const QString& sql) {
        db::Transaction tr(s.db(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    // Declared before the data set so that it is destroyed after it: members go in reverse order,
    // and the data set was built on this database.
    ScratchDatabase s;
    std::unique_ptr<FibDataSet> ds;
};

} // namespace

// Translates each tree without running it and compares the text literally, parentheses and casts
// included. A change in the generated SQL shows up here even when it would select the same rows.
TEST_F(FilterCriteriaTest, TranslatesToConditionWithParameters) {
    struct Case {
        const char* name;
        std::function<void(FilterCriteria&)> build;
        QString text;
        QVariantList values;
    };
    // A default QVariant stands for NULL in the criteria. Some lambdas below capture it by
    // reference, so it has to live until the loop has run.
    const QVariant null;
    const std::vector<Case> cases = {
        {"the AND example: case-insensitive LIKE and a decimal comma",
         [](FilterCriteria& c) {
             // The option folds case on the server: UPPER goes around both the column and the
             // parameter, and the bound value stays as typed. VALOR is a number and gets no UPPER.
             c.caseInsensitive = true;
             c.root.addItem("NOME", FilterOperator::Like, "AB%");
             // The decimal comma is read as a number, so the text 10,5 is bound as the double
             // 10.5.
             c.root.addItem("VALOR", FilterOperator::Greater, "10,5");
         },
         "(UPPER(E.NOME) LIKE UPPER(CAST(:CXFILTER_1 AS VARCHAR(60)))) AND (D.VALOR > :CXFILTER_2)",
         {"AB%", 10.5}},
        {"the in-list example inside its list",
         [](FilterCriteria& c) {
             // An in-list becomes one equality per value joined by OR, with parentheses of its own
             // so that a neighbouring AND cannot split it. The cast takes its length from the
             // column, 3 for ZONA.
             c.root.addItem("ZONA", FilterOperator::InList, QVariantList{"N", "S"});
         },
         "((E.ZONA = CAST(:CXFILTER_1 AS VARCHAR(3))) OR (E.ZONA = CAST(:CXFILTER_2 AS VARCHAR(3))))",
         {"N", "S"}},
        {"NOT AND wraps the whole list",
         [](FilterCriteria& c) {
             c.root.boolOperator = FilterBoolOperator::NotAnd;
             c.root.addItem("ZONA", FilterOperator::Equal, "NOR");
             // ACTIVO is a SMALLINT, so the value true is expected as the number 1.
             c.root.addItem("ACTIVO", FilterOperator::Equal, true);
         },
         "NOT ((E.ZONA = CAST(:CXFILTER_1 AS VARCHAR(3))) AND (E.ACTIVO = :CXFILTER_2))",
         {"NOR", 1}},
        {"NOT OR inside an AND list",
         [](FilterCriteria& c) {
             c.root.addItem("ID", FilterOperator::Greater, 1);
             // addList returns the nested list itself, so the next two items go into it and not
             // into the root. Parameters are numbered in reading order through the nesting: 1 for
             // the ID outside, then 2 and 3 for the names inside.
             FilterCriteriaList& l = c.root.addList(FilterBoolOperator::NotOr);
             l.addItem("NOME", FilterOperator::Equal, "Ana");
             l.addItem("NOME", FilterOperator::Equal, "Bruno");
         },
         "(E.ID > :CXFILTER_1) AND (NOT ((E.NOME = CAST(:CXFILTER_2 AS VARCHAR(60))) OR "
         "(E.NOME = CAST(:CXFILTER_3 AS VARCHAR(60)))))",
         {1, "Ana", "Bruno"}},
        {"empty lists and an empty in-list leave no connector",
         [](FilterCriteria& c) {
             // Six entries go into the root and only the two ID comparisons yield text, so a
             // single OR must remain. An empty list takes its NOT with it, also when all it holds
             // is another empty list.
             c.root.boolOperator = FilterBoolOperator::Or;
             c.root.addList(FilterBoolOperator::And);
             c.root.addItem("ID", FilterOperator::Equal, 1);
             c.root.addList(FilterBoolOperator::NotAnd).addList(FilterBoolOperator::Or);
             // An in-list without values is left out as if it were not there; it does not turn
             // into a condition that matches no row.
             c.root.addItem("ZONA", FilterOperator::InList, QVariantList{});
             c.root.addItem("ID", FilterOperator::Equal, 2);
             c.root.addList(FilterBoolOperator::NotOr);
         },
         "(E.ID = :CXFILTER_1) OR (E.ID = :CXFILTER_2)",
         {1, 2}},
        {"only empty lists give no text",
         [](FilterCriteria& c) {
             // Negating nothing is still nothing. The empty text means there is no condition at
             // all, not one that is false.
             c.root.addList(FilterBoolOperator::NotOr);
             c.root.addList(FilterBoolOperator::Or).addList(FilterBoolOperator::NotAnd);
         },
         "",
         {}},
        {"null with =, <>, LIKE and NOT LIKE",
         [&](FilterCriteria& c) {
             // NULL needs no parameter and no UPPER, even with the case option on. The equalities
             // and the LIKE forms alike turn into IS NULL or IS NOT NULL, since comparing with
             // NULL by = or LIKE would never be true in SQL.
             c.caseInsensitive = true;
             c.root.addItem("EMAIL", FilterOperator::Equal, null);
             c.root.addItem("ZONA", FilterOperator::NotEqual, null);
             c.root.addItem("NOME", FilterOperator::Like, null);
             c.root.addItem("EMAIL", FilterOperator::NotLike, null);
         },
         "(E.EMAIL IS NULL) AND (E.ZONA IS NOT NULL) AND (E.NOME IS NULL) AND (E.EMAIL IS NOT NULL)",
         {}},
        {"between, not between and not in",
         [](FilterCriteria& c) {
             // Each bound is converted by itself to the kind of the field: 5 and the text 20,5
             // become 5.0 and 20.5 for VALOR, while the text 3 becomes an integer for ID.
             c.root.addItem("VALOR", FilterOperator::Between, QVariantList{5, "20,5"});
             c.root.addItem("ID", FilterOperator::NotBetween, QVariantList{2, "3"});
             c.root.addItem("ZONA", FilterOperator::NotInList, QVariantList{"SUL"});
         },
         "(D.VALOR BETWEEN :CXFILTER_1 AND :CXFILTER_2) AND (E.ID NOT BETWEEN :CXFILTER_3 AND :CXFILTER_4) "
         "AND "
         "(NOT ((E.ZONA = CAST(:CXFILTER_5 AS VARCHAR(3)))))",
         {5.0, 20.5, 2, 3, "SUL"}},
        {"values take their field's kind",
         [](FilterCriteria& c) {
             // SALDO is NUMERIC(15,2), and the cast keeps the bound from being rounded to two
             // decimals. With 10.555 intact, the 10.56 of row 1 lies above it and the 10.55 of row
             // 2 below; a rounded bound of 10.56 would lose row 1 from a comparison with >.
             c.root.addItem("SALDO", FilterOperator::GreaterEqual, "10,555");
             c.root.addItem("DATA", FilterOperator::Equal, "2024-03-13");
             c.root.addItem("ACTIVO", FilterOperator::Equal, true);
             // A plain date compared with a timestamp becomes midnight at the start of that day,
             // so this means anything before 14 March.
             c.root.addItem("MOMENTO", FilterOperator::Less, QDate(2024, 3, 14));
         },
         "(D.SALDO >= CAST(:CXFILTER_1 AS DOUBLE PRECISION)) AND (E.DATA = :CXFILTER_2) AND "
         "(E.ACTIVO = :CXFILTER_3) AND (D.MOMENTO < :CXFILTER_4)",
         {10.555, QDate(2024, 3, 13), 1, db::plainDateTime(QDate(2024, 3, 14))}},
        {"without case only text is upper-cased",
         [](FilterCriteria& c) {
             c.caseInsensitive = true;
             c.root.addItem("NOME", FilterOperator::Equal, "ana");
             c.root.addItem("ID", FilterOperator::LessEqual, "3");
         },
         "(UPPER(E.NOME) = UPPER(CAST(:CXFILTER_1 AS VARCHAR(60)))) AND (E.ID <= :CXFILTER_2)",
         {"ana", 3}},
        {"a field named by its origin, by prefix",
         [](FilterCriteria& c) { c.root.addItem("e.nome", FilterOperator::BeginsWith, "A_"); },
         "(E.NOME STARTING WITH CAST(:CXFILTER_1 AS VARCHAR(60)))",
         {"A_"}},
        {"LIKE on a number compares it as text",
         [](FilterCriteria& c) { c.root.addItem("ID", FilterOperator::Like, "1%"); },
         "(E.ID LIKE CAST(:CXFILTER_1 AS VARCHAR(2)))",
         {"1%"}},
        {"a null in an in-list",
         [&](FilterCriteria& c) {
             // The NULL adds an alternative but no parameter, which is why two alternatives come
             // with a single value.
             c.root.addItem("ZONA", FilterOperator::InList, QVariantList{"NOR", null});
         },
         "((E.ZONA = CAST(:CXFILTER_1 AS VARCHAR(3))) OR (E.ZONA IS NULL))",
         {"NOR"}},
    };
    // The translation takes origins and sizes from the fields, such as E.NOME and its 60
    // characters, so they have to be there before the first case. The data set itself need not be
    // open.
    ds->prepareFields();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterCriteria criteria;
        c.build(criteria);
        const FilterSql sql = filterCriteriaToSql(criteria, *ds, QStringLiteral("CXFILTER_"), kToday);
        EXPECT_EQ(sql.text, c.text);
        EXPECT_EQ(paramList(sql), c.values);
        EXPECT_EQ(sql.params.size(), c.values.size());
    }
}

TEST_F(FilterCriteriaTest, RefusesWhatCannotBeAColumnOrAValue) {
    struct Case {
        const char* name;
        FilterCriteria criteria;
        // Just a fragment, typically the field or value at fault or a key word, so the rest of the
        // Portuguese message can change without breaking the test.
        const char* inMessage;
    };
    // A calculated field exists in the data set but has no column on the server. Its name is
    // therefore found, and the refusal must come from its kind.
    ds->addCalculatedField("CALCULADO", FieldType::Integer);
    ds->prepareFields();
    const std::vector<Case> cases = {
        {"a column the data set does not have", single("CIDADE", FilterOperator::Equal, "Lisboa"),
         "«CIDADE»"},
        {"SQL as a field name", single("NOME = NOME OR 1=1 --", FilterOperator::Equal, "x"), "não existe"},
        {"a calculated field", single("CALCULADO", FilterOperator::Equal, 1), "calculado"},
        {"text for a number", single("ID", FilterOperator::Equal, "abc"), "«abc»"},
        {"a fraction for an integer", single("ID", FilterOperator::Greater, 2.5), "«ID»"},
        {"between with one value", single("VALOR", FilterOperator::Between, 5), "dois valores"},
        {"a date operator on text", single("NOME", FilterOperator::Today), "campos de data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            filterCriteriaToSql(c.criteria, *ds);
            // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const FilterCriteriaError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.inMessage))) << e.message().toStdString();
        }
    }
}

// Ranges are half open: Today is 13 March up to but not including 14 March. This lets the same
// range serve dates and timestamps, as no last moment of a day has to be named.
TEST(FilterDateRange, StartIncludedEndExcluded) {
    struct Case {
        FilterOperator op;
        // An invalid date means that side is open: InPast has no start and InFuture no end. Equal
        // is no date operator and gives neither.
        QDate today, start, end;
    };
    const QDate t = kToday;
    // The operators that count days leave today out and run up to it or on from it: Last7Days is 6
    // to 12 March. Those that name a week, month or year follow the calendar instead, so LastWeek
    // is Monday 4 to Sunday 10 March.
    const std::vector<Case> cases = {
        {FilterOperator::Yesterday, t, {2024, 3, 12}, {2024, 3, 13}},
        {FilterOperator::Today, t, {2024, 3, 13}, {2024, 3, 14}},
        {FilterOperator::Tomorrow, t, {2024, 3, 14}, {2024, 3, 15}},
        {FilterOperator::Last7Days, t, {2024, 3, 6}, {2024, 3, 13}},
        {FilterOperator::LastWeek, t, {2024, 3, 4}, {2024, 3, 11}},
        {FilterOperator::Last14Days, t, {2024, 2, 28}, {2024, 3, 13}},
        {FilterOperator::LastTwoWeeks, t, {2024, 2, 26}, {2024, 3, 11}},
        {FilterOperator::Last30Days, t, {2024, 2, 12}, {2024, 3, 13}},
        {FilterOperator::LastMonth, t, {2024, 2, 1}, {2024, 3, 1}},
        {FilterOperator::LastYear, t, {2023, 1, 1}, {2024, 1, 1}},
        {FilterOperator::InPast, t, {}, {2024, 3, 13}},
        {FilterOperator::ThisWeek, t, {2024, 3, 11}, {2024, 3, 18}},
        {FilterOperator::ThisMonth, t, {2024, 3, 1}, {2024, 4, 1}},
        {FilterOperator::ThisYear, t, {2024, 1, 1}, {2025, 1, 1}},
        {FilterOperator::Next7Days, t, {2024, 3, 14}, {2024, 3, 21}},
        {FilterOperator::NextWeek, t, {2024, 3, 18}, {2024, 3, 25}},
        {FilterOperator::Next14Days, t, {2024, 3, 14}, {2024, 3, 28}},
        {FilterOperator::NextTwoWeeks, t, {2024, 3, 18}, {2024, 4, 1}},
        {FilterOperator::Next30Days, t, {2024, 3, 14}, {2024, 4, 13}},
        {FilterOperator::NextMonth, t, {2024, 4, 1}, {2024, 5, 1}},
        {FilterOperator::NextYear, t, {2025, 1, 1}, {2026, 1, 1}},
        {FilterOperator::InFuture, t, {2024, 3, 14}, {}},
        // A Sunday still belongs to the week that began on the Monday before.
        {FilterOperator::ThisWeek, {2024, 3, 17}, {2024, 3, 11}, {2024, 3, 18}},
        {FilterOperator::LastWeek, {2024, 1, 3}, {2023, 12, 25}, {2024, 1, 1}},
        {FilterOperator::LastMonth, {2024, 1, 15}, {2023, 12, 1}, {2024, 1, 1}},
        {FilterOperator::NextMonth, {2024, 12, 31}, {2025, 1, 1}, {2025, 2, 1}},
        {FilterOperator::Equal, t, {}, {}},
    };
    for (const Case& c : cases) {
        // The date is part of the trace because ThisWeek, LastWeek, LastMonth and NextMonth each
        // appear twice with a different today.
        SCOPED_TRACE(filterOperatorName(c.op).toStdString() + " " +
                     c.today.toString(Qt::ISODate).toStdString());
        const FilterDateRange r = filterDateRange(c.op, c.today);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
    }
}

TEST_F(FilterCriteriaTest, DateOperatorsSelectTheirDays) {
    // Must come before prepareFields, as the fields are read from this statement. The table has no
    // alias here, so the conditions name its columns by DIAS.
    ds->setSelectSql(QStringLiteral("SELECT ID, DIA, MOMENTO FROM DIAS ORDER BY ID"));
    // The text: only the sides the range has, the timestamp bound at midnight.
    ds->prepareFields();
    FilterSql sql = filterCriteriaToSql(single("DIA", FilterOperator::ThisWeek), *ds, "P", kToday);
    EXPECT_EQ(sql.text, "((DIAS.DIA >= :P1) AND (DIAS.DIA < :P2))");
    EXPECT_EQ(paramList(sql, "P"), (QVariantList{QDate(2024, 3, 11), QDate(2024, 3, 18)}));
    sql = filterCriteriaToSql(single("MOMENTO", FilterOperator::InPast), *ds, "P", kToday);
    EXPECT_EQ(sql.text, "((DIAS.MOMENTO < :P1))");
    EXPECT_EQ(paramList(sql, "P"), QVariantList{db::plainDateTime(kToday)});
    EXPECT_EQ(filterCriteriaToSql(single("DIA", FilterOperator::InFuture), *ds, "P", kToday).text,
              "((DIAS.DIA >= :P1))");

    struct Case {
        const char* field;
        FilterOperator op;
        QList<int> ids;
    };
    // Rows 8 and 15 test the ends on MOMENTO. Row 8, at 23:59:59 on 13 March, is still Today
    // because it lies before midnight of the 14th; row 15, at exactly that midnight, is already
    // Tomorrow because the start is included.
    const std::vector<Case> cases = {
        {"DIA", FilterOperator::Yesterday, {7}},
        {"DIA", FilterOperator::Today, {8}},
        {"DIA", FilterOperator::Tomorrow, {9, 15}},
        {"DIA", FilterOperator::ThisWeek, {6, 7, 8, 9, 10, 15}},
        {"DIA", FilterOperator::LastWeek, {5}},
        {"DIA", FilterOperator::NextWeek, {11}},
        {"DIA", FilterOperator::ThisMonth, {4, 5, 6, 7, 8, 9, 10, 11, 12, 15}},
        {"DIA", FilterOperator::LastMonth, {3}},
        {"DIA", FilterOperator::NextMonth, {13}},
        {"DIA", FilterOperator::ThisYear, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}},
        {"DIA", FilterOperator::LastYear, {1}},
        {"DIA", FilterOperator::NextYear, {14}},
        {"DIA", FilterOperator::InPast, {1, 2, 3, 4, 5, 6, 7}},
        {"DIA", FilterOperator::InFuture, {9, 10, 11, 12, 13, 14, 15}},
        {"DIA", FilterOperator::Last7Days, {5, 6, 7}},
        {"DIA", FilterOperator::Next7Days, {9, 10, 11, 15}},
        {"MOMENTO", FilterOperator::Today, {8}},
        {"MOMENTO", FilterOperator::Tomorrow, {9, 15}},
        {"MOMENTO", FilterOperator::InPast, {1, 2, 3, 4, 5, 6, 7}},
    };
    ds->open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + filterOperatorName(c.op).toStdString());
        // Each call replaces the condition of the same name left by the previous case, so the rows
        // answer to one operator at a time.
        applyFilterCriteria(*ds, single(c.field, c.op), kGridFilterCondition, kToday);
        EXPECT_EQ(ids(*ds), c.ids);
    }
}

// Values reach the server as parameters, so SQL inside them is compared as ordinary text. The test
// looks at the statement, at the rows returned and, at the end, at the table itself.
TEST_F(FilterCriteriaTest, ValuesNeverChangeTheStatement) {
    const QString attack = QStringLiteral("x'; DROP TABLE ENTIDADES; --");
    const std::vector<FilterCriteria> attacks = {
        single("NOME", FilterOperator::Equal, attack),
        single("NOME", FilterOperator::Like, "%" + attack + "%"),
        single("ZONA", FilterOperator::InList, QVariantList{attack, "' OR '1'='1"}),
        single("EMAIL", FilterOperator::Less, "' OR 1=1 --"),
    };
    ds->open();
    // Without these five rows to begin with, the empty results below would prove nothing. The
    // extra parentheses keep the commas of the braces from splitting the macro's arguments.
    ASSERT_EQ(ids(*ds), (QList<int>{1, 2, 3, 4, 5}));
    // Taken by value because the loop switches the case option on its own copy.
    for (FilterCriteria c : attacks) {
        for (bool ci : {false, true}) {
            c.caseInsensitive = ci;
            applyFilterCriteria(*ds, c);
            EXPECT_FALSE(ds->effectiveSelectSql().contains("DROP"));
            EXPECT_EQ(ids(*ds), QList<int>{});
        }
    }
    clearFilterCriteria(*ds);
    // Counted in a separate transaction: the table must still exist and hold its five rows.
    EXPECT_EQ(fresh("SELECT COUNT(*) FROM ENTIDADES").toInt(), 5);
    EXPECT_EQ(ids(*ds), (QList<int>{1, 2, 3, 4, 5}));

    // A quote in a value is just a character of it.
    applyFilterCriteria(*ds, single("NOME", FilterOperator::Equal, "O'Neil"));
    EXPECT_EQ(ids(*ds), QList<int>{4});
}

// Runs each tree twice, once as SQL on the server and once as a row filter in memory, and expects
// the same IDs from both. A rule changed in one of the two translations fails here.
TEST_F(FilterCriteriaTest, FiltersRowsInTheDatabase) {
    struct Case {
        const char* name;
        std::function<void(FilterCriteria&)> build;
        QList<int> ids;
    };
    const std::vector<Case> cases = {
        {"the AND example",
         [](FilterCriteria& c) {
             // Abel and abílio both match the pattern once case is ignored. The VALOR of abílio is
             // NULL, which no comparison accepts, so only row 2 remains.
             c.caseInsensitive = true;
             c.root.addItem("NOME", FilterOperator::Like, "ab%");
             c.root.addItem("VALOR", FilterOperator::Greater, "10,5");
         },
         {2}},
        {"the in-list example",
         [](FilterCriteria& c) {
             c.root.addItem("ZONA", FilterOperator::InList, QVariantList{"NOR", "SUL"});
         },
         {1, 2, 3}},
        {"case kept without the option",
         [](FilterCriteria& c) { c.root.addItem("NOME", FilterOperator::Like, "a%"); },
         {5}},
        {"NOT OR",
         [](FilterCriteria& c) {
             // Rows 1 and 3 drop out for being NOR and row 4 for having no zone, which leaves 2
             // and 5.
             FilterCriteriaList& l = c.root.addList(FilterBoolOperator::NotOr);
             l.addItem("ZONA", FilterOperator::Equal, "NOR");
             l.addItem("ZONA", FilterOperator::Equal, QVariant());
         },
         {2, 5}},
        {"a decimal bound is not rounded to the column's decimals",
         [](FilterCriteria& c) { c.root.addItem("SALDO", FilterOperator::Greater, "10,555"); },
         {1, 4}},
        {"a text longer than its column",
         [](FilterCriteria& c) {
             // Both texts exceed their columns, 14 characters against 3 and more than 200 against
             // 60. They must simply match nothing instead of raising an error. The operator
             // belongs to the whole list, so setting it between the two items joins both.
             c.root.addItem("ZONA", FilterOperator::Equal, "NORTE E CENTRO");
             c.root.boolOperator = FilterBoolOperator::Or;
             c.root.addItem("NOME", FilterOperator::Like, "%" + QString(200, 'a') + "%");
         },
         {}},
        {"NOT LIKE null keeps the rows with a value",
         [](FilterCriteria& c) { c.root.addItem("EMAIL", FilterOperator::NotLike, QVariant()); },
         {1, 3, 5}},
        {"between dates",
         [](FilterCriteria& c) {
             // A text in day, month, year order and a QDate can be mixed in one pair. Unlike the
             // relative ranges, BETWEEN includes both ends, so 12 and 13 March both count.
             c.root.addItem("DATA", FilterOperator::Between, QVariantList{"12-03-2024", QDate(2024, 3, 13)});
         },
         {1, 2}},
    };
    ds->open();
    // The same rows in memory, filtered there, give the same answers.
    MemTable memory;
    memory.createFieldsFrom(*ds);
    memory.open();
    // Loaded before the first filter is applied to ds. Later on, the copy would hold only the rows
    // that filter let through.
    memory.loadFromDataSet(*ds);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterCriteria criteria;
        c.build(criteria);
        applyFilterCriteria(*ds, criteria);
        EXPECT_EQ(ids(*ds), c.ids);
        memory.setFilter(filterCriteriaToRowFilter(criteria, memory));
        memory.setFiltered(true);
        EXPECT_EQ(ids(memory), c.ids);
    }
}

// A value longer than its column, on an indexed column, where the server would refuse
// it for the index's key size: what no row can hold matches nothing (its negation every
// row with a value); an order against it is refused in Portuguese.
TEST_F(FilterCriteriaTest, AValueLongerThanItsColumnMatchesNothing) {
    const QString longo(5000, QLatin1Char('a'));
    const QList<int> todos{1, 2, 3, 4, 5};
    // Length alone does not settle a LIKE: 5000 percent signs demand no character at all, so they
    // match every name. In the mixed list, Ana still finds row 1 beside the value that is too
    // long. The negations give all five rows because no NOME is NULL.
    const struct {
        const char* name;
        FilterOperator op;
        QVariant value;
        QList<int> ids;
    } cases[] = {
        {"equal", FilterOperator::Equal, longo, {}},
        {"not equal", FilterOperator::NotEqual, longo, todos},
        {"containing", FilterOperator::Like, "%" + longo + "%", {}},
        {"not containing", FilterOperator::NotLike, "%" + longo + "%", todos},
        {"a pattern of wildcards", FilterOperator::Like, QString(5000, QLatin1Char('%')), todos},
        {"starting with", FilterOperator::BeginsWith, longo, {}},
        {"in a list", FilterOperator::InList, QVariantList{longo, "Ana"}, {1}},
        {"in a list of nothing held", FilterOperator::InList, QVariantList{longo}, {}},
        {"not in a list", FilterOperator::NotInList, QVariantList{longo}, todos},
    };
    // The entities alone: the server then looks the name up in its index.
    ds->setSelectSql(QStringLiteral("SELECT E.ID, E.NOME, E.ZONA FROM ENTIDADES E ORDER BY E.ID"));
    ds->open();
    for (const bool semCaixa : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (semCaixa ? " (case insensitive)" : ""));
            FilterCriteria criteria = single("NOME", c.op, c.value);
            criteria.caseInsensitive = semCaixa;
            applyFilterCriteria(*ds, criteria);
            EXPECT_EQ(ids(*ds), c.ids);
        }
    }
    // Blanks at the end do not count, as the server compares without them.
    applyFilterCriteria(*ds, single("ZONA", FilterOperator::Equal, "NOR" + QString(4997, QLatin1Char(' '))));
    EXPECT_EQ(ids(*ds), QList<int>({1, 3}));

    // An order cannot be settled the way equality can, since a text no row can hold still sorts
    // somewhere among the names. The translation therefore throws and names the field and its
    // limit.
    for (const FilterOperator op : {FilterOperator::Less, FilterOperator::GreaterEqual}) {
        try {
            filterCriteriaToSql(single("NOME", op, longo), *ds);
            ADD_FAILURE() << "accepted";
        } catch (const FilterCriteriaError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("O valor do filtro do campo «NOME» tem mais caracteres do que o "
                                     "campo guarda (60)."));
        }
    }
}

TEST_F(FilterCriteriaTest, ApplyingTwiceAndClearingLeavesTheSqlAsItWas) {
    const QString original = ds->effectiveSelectSql();
    int opens = 0;
    // Counts how often the data set opens, which tells a clearing that reopens it from one that
    // leaves it alone.
    ds->afterOpen = [&](DataSet&) { ++opens; };

    // Clearing a filter never applied reopens nothing.
    ds->open();
    // Forgets the opening just made, so that only what the clearing does is counted.
    opens = 0;
    clearFilterCriteria(*ds);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(ds->effectiveSelectSql(), original);

    applyFilterCriteria(*ds, single("ZONA", FilterOperator::Equal, "NOR"));
    EXPECT_EQ(ids(*ds), (QList<int>{1, 3}));
    applyFilterCriteria(*ds, single("ZONA", FilterOperator::Equal, "SUL"));
    EXPECT_EQ(ids(*ds), QList<int>{2});
    // The second filter took the place of the first under the same name. Had both stayed, NOR and
    // SUL together would have matched no row.
    EXPECT_EQ(ds->conditions().size(), 1);
    EXPECT_EQ(ds->condition(kGridFilterCondition)->params.value("CXFILTER_1"), "SUL");

    opens = 0;
    clearFilterCriteria(*ds);
    EXPECT_EQ(opens, 1);
    // Clearing switches the condition off but keeps it in the list, which is why the count at the
    // end of the test is still 1.
    EXPECT_FALSE(ds->condition(kGridFilterCondition)->enabled);
    EXPECT_EQ(ds->effectiveSelectSql(), original);
    EXPECT_EQ(ids(*ds), (QList<int>{1, 2, 3, 4, 5}));

    // Inactive or empty criteria clear too.
    applyFilterCriteria(*ds, single("ZONA", FilterOperator::Equal, "NOR"));
    FilterCriteria off = single("ZONA", FilterOperator::Equal, "NOR");
    // The item is still there and would select rows 1 and 3, but inactive criteria count as no
    // filter.
    off.active = false;
    applyFilterCriteria(*ds, off);
    EXPECT_EQ(ds->effectiveSelectSql(), original);
    applyFilterCriteria(*ds, single("ZONA", FilterOperator::Equal, "NOR"));
    applyFilterCriteria(*ds, FilterCriteria());
    EXPECT_EQ(ds->effectiveSelectSql(), original);
    EXPECT_EQ(ds->conditions().size(), 1);
}

TEST_F(FilterCriteriaTest, RefusedFilterLeavesTheDataSetAsItWas) {
    ds->open();
    applyFilterCriteria(*ds, single("ZONA", FilterOperator::Equal, "NOR"));
    const QString before = ds->effectiveSelectSql();

    // This filter already fails in the translation, hence the FilterCriteriaError. The one on
    // DOBRO further down gets through the translation and fails in the database with a DbError, so
    // the data set has to return to its earlier condition.
    EXPECT_THROW(applyFilterCriteria(*ds, single("CIDADE", FilterOperator::Equal, "Lisboa")),
                 FilterCriteriaError);
    EXPECT_TRUE(ds->active());
    EXPECT_EQ(ds->effectiveSelectSql(), before);
    EXPECT_EQ(ids(*ds), (QList<int>{1, 3}));

    // An expression's alias is no column the server can filter on: the previous filter comes back.
    EXPECT_THROW(applyFilterCriteria(*ds, single("DOBRO", FilterOperator::Greater, 1)), db::DbError);
    EXPECT_TRUE(ds->active());
    // Controls left disabled after the failure would keep attached views from following the data
    // set.
    EXPECT_FALSE(ds->controlsDisabled());
    EXPECT_EQ(ds->effectiveSelectSql(), before);
    EXPECT_EQ(ids(*ds), (QList<int>{1, 3}));
}

TEST_F(FilterCriteriaTest, ConditionsOfSeveralFiltersKeepTheirOwnValues) {
    // A closed data set reads its fields to resolve the filter and stays closed.
    applyFilterCriteria(*ds, single("ZONA", FilterOperator::InList, QVariantList{"NOR", "SUL"}));
    EXPECT_FALSE(ds->active());
    // prefixOrEqual picks the operator by the kind of field: a prefix for the text NOME, equality
    // for the number ACTIVO. The condition's name also starts its parameter names, so FILTRO1_1
    // and FILTRO2_1 do not collide in the one statement.
    applyFilterCriteria(*ds, FilterCriteria::prefixOrEqual(*ds, "NOME", "A"), "FILTRO1");
    applyFilterCriteria(*ds, FilterCriteria::prefixOrEqual(*ds, "ACTIVO", 0), "FILTRO2");
    EXPECT_EQ(ds->condition("FILTRO1")->text, "(E.NOME STARTING WITH CAST(:FILTRO1_1 AS VARCHAR(60)))");
    EXPECT_EQ(ds->condition("FILTRO2")->text, "(E.ACTIVO = :FILTRO2_1)");
    ds->open();
    // All three conditions hold together. The zones leave rows 1, 2 and 3, the capital A leaves 1
    // and 2, and ACTIVO 0 leaves 2.
    EXPECT_EQ(ids(*ds), QList<int>{2});
    clearFilterCriteria(*ds, "FILTRO2");
    EXPECT_EQ(ids(*ds), (QList<int>{1, 2}));
    EXPECT_THROW(FilterCriteria::prefixOrEqual(*ds, "CIDADE", "x"), FilterCriteriaError);
}

TEST(FilterCriteriaText, RoundTrip) {
    FilterCriteria c;
    c.caseInsensitive = true;
    c.root.boolOperator = FilterBoolOperator::NotOr;
    // Double quotes, an apostrophe and accented letters have to come through the quoting of the
    // text form unchanged.
    c.root.addItem("NOME", FilterOperator::Like, QStringLiteral("Jo\u00e3o \"o\" d'Ávila %"));
    c.root.addItem("E.EMAIL", FilterOperator::Equal, QVariant());
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. If it passed
    // through a double it would come back as 9007199254740992.
    c.root.addItem("ID", FilterOperator::InList, QVariantList{1, qlonglong(9007199254740993LL), QVariant()});
    FilterCriteriaList& sub = c.root.addList(FilterBoolOperator::And);
    sub.addItem("VALOR", FilterOperator::Between, QVariantList{0.1, 1234567.891});
    sub.addItem("ACTIVO", FilterOperator::NotEqual, false);
    sub.addList(FilterBoolOperator::NotAnd).addItem("DATA", FilterOperator::ThisMonth);
    // An empty list gives no SQL, but it is part of the tree and has to be kept in the text.
    sub.addList(FilterBoolOperator::Or);
    FilterCriteriaList& deep = c.root.addList(FilterBoolOperator::Or);
    deep.addItem("DATA", FilterOperator::GreaterEqual, QDate(2024, 2, 29));
    deep.addItem("HORA", FilterOperator::Less, QTime(13, 5, 7, 250));
    deep.addItem("MOMENTO", FilterOperator::NotBetween,
                 QVariantList{db::plainDateTime(QDate(2024, 3, 1), QTime(8, 0)),
                              db::plainDateTime(QDate(2024, 3, 1), QTime(18, 30, 0, 5))});
    // Covers every operator from 0 up to InFuture; one numbered after it would not be tested. Each
    // gets a text value, even those that need none, because the text form keeps the value whatever
    // the operator.
    for (int i = 0; i <= static_cast<int>(FilterOperator::InFuture); ++i)
        deep.addItem("X", static_cast<FilterOperator>(i), QStringLiteral("v%1").arg(i));

    const QString text = c.toText();
    const FilterCriteria back = FilterCriteria::fromText(text);
    EXPECT_TRUE(back == c);
    // Writing the criteria read back must give the very same text, so texts can be compared to see
    // whether two filters are equal.
    EXPECT_EQ(back.toText(), text);
    EXPECT_TRUE(FilterCriteria::fromData(c.toData()) == c);

    FilterCriteria off;
    off.active = false;
    EXPECT_TRUE(FilterCriteria::fromText(off.toText()) == off);
    // Shows that the comparison can tell criteria apart, without which the equalities above would
    // mean little.
    EXPECT_FALSE(FilterCriteria::fromText(off.toText()) == c);
}

TEST(FilterCriteriaText, DamagedTextIsRefused) {
    const QString good = single("ID", FilterOperator::Equal, 1).toText();
    QString deep = QStringLiteral("{\"op\":\"AND\",\"entries\":[]}");
    // Ends with 101 lists inside one another, the innermost and 100 around it. Each level is well
    // formed, and still the text must be refused.
    for (int i = 0; i < 100; ++i) deep = QStringLiteral("{\"op\":\"AND\",\"entries\":[%1]}").arg(deep);
    // Most of these spoil one detail of a good text. replace does nothing when it finds no match,
    // so if the written form changes, the text stays valid and the case fails for want of an
    // exception. The patterns then have to follow the new form.
    const QStringList damaged = {
        "",
        "not json",
        "[1,2]",
        QString(good).replace("kv-filter", "other"),
        QString(good).replace("\"version\":1", "\"version\":2"),
        QString(good).replace("\"op\":\"=\"", "\"op\":\"~\""),
        QString(good).replace("\"op\":\"AND\"", "\"op\":\"XOR\""),
        QString(good).replace("\"field\":\"ID\"", "\"field\":\"\""),
        QString(good).replace("\"t\":\"int\"", "\"t\":\"blob\""),
        QString(good).replace("\"v\":1", "\"v\":\"1\""),
        QString("{\"format\":\"kv-filter\",\"version\":1,\"root\":%1}").arg(deep),
    };
    for (const QString& t : damaged) {
        // Cut to 120 characters because the deeply nested text runs to thousands.
        SCOPED_TRACE(t.left(120).toStdString());
        EXPECT_THROW(FilterCriteria::fromText(t), FilterCriteriaError);
    }
}
