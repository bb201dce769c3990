/*
 * Checks the SQL text the engine builds from a data set's fields, and then runs that text against
 * a scratch database to see that it does what it says. One test takes columns whose names need
 * quoting through a generated insert and update. The other writes parameter values into a WHERE
 * clause and compares the rows found with those of the bound query. Data must be committed before
 * it is checked, since the checking query reads in a transaction of its own.
 */
#include "TestSupport.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/RecordSql.h"
#include "platform/data/MemTable.h"
#include "platform/db/PlainDateTime.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// One column for each difficulty: lower case, a reserved word, a space, an embedded quote (the
// column is called A"B), and a two-part key of which one part needs quotes.
const char* kAwkward = R"(
CREATE TABLE "Linhas" (ID INTEGER NOT NULL, "qtd" INTEGER, "USER" VARCHAR(20), "NOME COMPLETO" VARCHAR(40),
  "A""B" INTEGER, "my key" INTEGER NOT NULL, PRIMARY KEY (ID, "my key"));
)";

// Opens its own reading transaction, so it sees committed data only. No row gives -1, which keeps
// it apart from a stored 0; a NULL gives 0.
int intScalar(db::Database& d, const QString& sql) {
    db::Transaction tr(d, db::TransactionOptions::reading());
    db::Query q(tr, sql);
    q.execute();
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Columns that need quoting go into generated statements quoted, and their parameters
// are bound by position; the statements run and hit the right columns.
TEST(GeneratedSql, AwkwardColumnNamesAreQuotedAndBoundByPosition) {
    kvtest::ScratchDatabase s;
    s.exec(QString::fromUtf8(kAwkward));
    std::unique_ptr<FibDataSet> ds(NewFIBDataSet(nullptr, s.db()));
    ds->setSelectSql(QStringLiteral("SELECT L.ID, L.\"qtd\", L.\"USER\", L.\"NOME COMPLETO\", L.\"A\"\"B\", "
                                    "L.\"my key\" FROM \"Linhas\" L"));
    ds->open();
    // Positions count from 0: "qtd" is field 1 and becomes :P1, "my key" is field 5 and becomes
    // :P5. USER has to be quoted as a column but is usable as a parameter name, so it keeps it.
    EXPECT_EQ(BuildDMLSQL("T", *ds, true, false, true, false),
              "INSERT INTO T (ID,\"qtd\",\"USER\",\"NOME COMPLETO\",\"A\"\"B\",\"my key\") "
              "VALUES (:ID,:P1,:USER,:P3,:P4,:P5)");
    EXPECT_EQ(BuildDMLSQL("", *ds, false, false, true, false),
              "SET ID=:ID,\"qtd\"=:P1,\"USER\"=:USER,"
              "\"NOME COMPLETO\"=:P3,\"A\"\"B\"=:P4,\"my key\"=:P5");
    // The key's parameter takes its number from the field's place in the data set, so it must
    // match the one in the SET list.
    EXPECT_EQ(KeyFieldsWhere("ID;my key", ds.get()), "(ID=:ID AND \"my key\"=:P5)");
    EXPECT_EQ(KeyFieldsWhere("USER"), "(\"USER\"=:USER)");
    EXPECT_THROW(KeyFieldsWhere("my key"), DataSetError); // no data set to take the position from

    // A memory copy of the row, its values written through the generated statements.
    MemTable row;
    // The fields are added in the order of the SELECT above, because :P1 to :P5 depend on that
    // order.
    row.addField("ID", FieldType::Integer);
    row.addField("qtd", FieldType::Integer);
    row.addField("USER", FieldType::String, 20);
    row.addField("NOME COMPLETO", FieldType::String, 40);
    row.addField("A\"B", FieldType::Integer);
    row.addField("my key", FieldType::Integer);
    row.open();
    row.append();
    const QVariantList values{1, 5, "ana", "Ana Dias", 3, 9};
    for (int i = 0; i < values.size(); ++i) row.setValue(i, values[i]);
    row.post();

    db::Transaction tr(s.db());
    db::Query ins(tr, BuildDMLSQL("\"Linhas\"", row, true, false, true, false));
    // Finds the value for :P1 and the like by field position and for :ID by name; the result says
    // whether the parameters could be filled.
    ASSERT_TRUE(FillParamsFromRecord(&ins, &row, false));
    ins.execute();
    row.edit();
    row.setValue("qtd", 6);
    row.setValue("NOME COMPLETO", "Ana Dias Lima");
    row.post();
    db::Query upd(tr, QStringLiteral("UPDATE \"Linhas\" ") + BuildDMLSQL("", row, false, false, true, false) +
                          QStringLiteral(" WHERE ") + KeyFieldsWhere("ID;my key", &row));
    ASSERT_TRUE(FillParamsFromRecord(&upd, &row, false));
    upd.execute();
    // Exactly one row shows that both key parts were bound to the right values.
    EXPECT_EQ(upd.rowsAffected(), 1);
    // Needed before the check, whose separate transaction would not see the changes otherwise.
    tr.commit();
    EXPECT_EQ(intScalar(s.db(), "SELECT \"qtd\" FROM \"Linhas\" WHERE \"my key\" = 9 AND \"NOME COMPLETO\" = "
                                "'Ana Dias Lima' AND \"USER\" = 'ana' AND \"A\"\"B\" = 3"),
              6);

    // A field called like another field's position cannot be told apart: refused.
    MemTable clash;
    // This field is at position 0 and would be given :P0, the very name of the second field.
    clash.addField("my col", FieldType::Integer);
    clash.addField("P0", FieldType::Integer);
    clash.open();
    EXPECT_THROW(BuildDMLSQL("T", clash, true, false, true, false), DataSetError);
}

namespace {

struct WhereCase {
    const char* column; // the column the parameter is compared with
    QVariant value;
    const char* written;
};

} // namespace

// Each value is written as its parameter's SQL type takes it, and the written clause
// finds the same rows as the bound one.
TEST(GeneratedSql, ExpandedWhereClauseWritesValuesByTheParameterType) {
    kvtest::ScratchDatabase s;
    // The COMMIT in the script makes the new table usable for the inserts that follow. Row 3 holds
    // little more than its ID and VALOR.
    s.exec(QStringLiteral(
        "CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(10), DIA DATE, HORA TIME, MOMENTO "
        "TIMESTAMP, VALOR DOUBLE PRECISION, SALDO NUMERIC(15,2), QTD INTEGER, GRANDE BIGINT, ACTIVO BOOLEAN);"
        "COMMIT;"
        "INSERT INTO V VALUES (1, '7', '2024-03-31', '01:30:00', '2024-03-31 01:30:00.250', 0.1, -12.5, -3, "
        "9007199254740993, TRUE);"
        "INSERT INTO V VALUES (2, 'A1', '2024-04-01', '00:00:00', '2024-04-01 00:00:00', 1234567.891, "
        "0, 4, 0, "
        "FALSE);"));
    // 0.1 + 0.2 is not the same double as 0.3; it takes 17 digits to write it so that reading
    // gives the same value again.
    const double sum = 0.1 + 0.2;
    s.exec(QStringLiteral("INSERT INTO V (ID, VALOR) VALUES (3, %1);").arg(sum, 0, 'g', 17));
    // The column decides the form, not the type of the value: 7 is quoted for a VARCHAR, a date
    // with time loses the time for a DATE, and "4" goes unquoted into an INTEGER. 9007199254740993
    // is 2^53 + 1, which a double cannot hold, so it must not pass through one.
    const WhereCase cases[] = {
        {"CODIGO", 7, "'7'"},
        {"CODIGO", "A1", "'A1'"},
        {"CODIGO", "O'Neil", "'O''Neil'"},
        {"CODIGO", 2.5, "'2.5'"},
        {"DIA", QDateTime(QDate(2024, 3, 31), QTime(1, 30)), "'2024-03-31'"},
        {"DIA", QDate(2024, 4, 1), "'2024-04-01'"},
        {"DIA", "2024-03-31", "'2024-03-31'"},
        {"HORA", QTime(1, 30), "'01:30:00.000'"},
        {"MOMENTO", QDateTime(QDate(2024, 3, 31), QTime(1, 30, 0, 250)), "'2024-03-31 01:30:00.250'"},
        {"MOMENTO", QDate(2024, 4, 1), "'2024-04-01 00:00:00.000'"},
        {"VALOR", 0.1, "0.1"},
        {"VALOR", sum, "0.30000000000000004"},
        {"VALOR", 1234567.891, "1234567.891"},
        {"SALDO", -12.5, "(-12.5)"},
        {"QTD", -3, "(-3)"},
        {"QTD", "4", "4"},
        {"QTD", 4.0, "4"},
        {"GRANDE", Q_INT64_C(9007199254740993), "9007199254740993"},
        {"ACTIVO", true, "TRUE"},
        {"CODIGO", QVariant(), "NULL"},
    };
    for (const WhereCase& c : cases) {
        std::unique_ptr<FibDataSet> ds(NewFIBDataSet(nullptr, s.db()));
        ds->setSelectSql(QStringLiteral("SELECT V.ID FROM V WHERE V.%1 = :X ORDER BY V.ID").arg(c.column));
        ds->setParam("X", c.value);
        const QString where = ExpandedWhereClause(ds.get());
        EXPECT_EQ(where, QStringLiteral("V.%1 = %2").arg(c.column, QString::fromUtf8(c.written)))
            << c.column << ' ' << c.value.toString().toStdString();
        ds->open();
        // No row counts as 0, the same as the COALESCE in the written query; the NULL case relies
        // on it, since a comparison with NULL finds nothing either way.
        const int bound = ds->isEmpty() ? 0 : ds->value("ID").toInt();
        EXPECT_EQ(intScalar(s.db(), "SELECT COALESCE(MIN(V.ID), 0) FROM V WHERE " + where), bound)
            << c.column << ' ' << where.toStdString();
    }
    // Written into a subtraction, a negative number stays a number, not a comment.
    std::unique_ptr<FibDataSet> ds(NewFIBDataSet(nullptr, s.db()));
    ds->setSelectSql("SELECT V.ID FROM V WHERE V.QTD - :X = 0");
    ds->setParam("X", -3);
    EXPECT_EQ(ExpandedWhereClause(ds.get()), "V.QTD - (-3) = 0");
    // A value its parameter cannot take is refused, not written in.
    for (const auto& [column, value] :
         {std::pair<const char*, QVariant>{"QTD", "1 OR 1=1"}, {"DIA", "amanhã"}, {"VALOR", "abc"}}) {
        // Each value would make sense as text but not as the column's type; "1 OR 1=1" would even
        // change the condition if it were copied in as it stands.
        ds->setSelectSql(QStringLiteral("SELECT V.ID FROM V WHERE V.%1 = :X").arg(column));
        ds->setParam("X", value);
        EXPECT_THROW(ExpandedWhereClause(ds.get()), DataSetError) << column;
    }
}
