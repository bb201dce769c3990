/*
 * Exercises the query builder from the bottom up: the schema and SQL generator, the check that
 * lets only reading statements run, the saved queries, and finally the window that joins them. The
 * engine tests work on a scratch database built for each test, while the window tests open a
 * company and patch its existing tables, so both see the same customers, documents and articles.
 * Designs are turned into SQL text, the text is compared literally and then usually run on the
 * server, and row counts confirm what it means. In the window tests messages are collected in
 * `texts`, where an empty list means the user was told nothing.
 */
#include "core/sqltools/engine/QueryBuilder.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/forms/windows/ContentForm.h"
#include "core/rights/engine/Acessos.h"
#include "core/sqltools/windows/QueryBuilderDlg.h"
#include "core/sqltools/windows/SqlEditor.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// Customers (with their town), documents and articles: built whole in a scratch
// database; in the company database, whose customers and articles already exist, the
// town is added to its customers.
const char* const kDocumentos =
    "CREATE TABLE DOCUMENTOS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE_ID INTEGER, TOTAL DOUBLE PRECISION,"
    " \"DATE\" DATE, LAST_UPDATE TIMESTAMP);";
// The documents' rows, after the key columns a database's own DOCUMENTOS requires.
QString documentRows(const QString& keyColumns, const QStringList& keys) {
    // The values follow the column order of the INSERT below. Customer 1 has two documents,
    // customer 2 has one and customer 3 has none, which is what lets a left join be told from an
    // inner one.
    const char* const values[] = {"10, 1, 100, '2024-01-02', '2024-01-02 10:00:00'",
                                  "11, 1, 50, '2024-01-03', '2024-01-03 11:00:00'",
                                  "12, 2, 70, '2024-02-01', NULL"};
    QString out;
    // Both lists carry their own leading comma, so `", TIPO_DOC"` and `", 'FT'"` simply extend the
    // statement. `value(i)` gives an empty string past the end of the list, so a caller without
    // key columns passes an empty list and gets the plain INSERT.
    for (int i = 0; i < 3; ++i)
        out += QStringLiteral(
                   "INSERT INTO DOCUMENTOS (ID, CLIENTE_ID, TOTAL, \"DATE\", LAST_UPDATE%1) VALUES (%2%3);")
                   .arg(keyColumns, QString::fromLatin1(values[i]), keys.value(i));
    return out;
}
// The COMMIT comes first because Firebird does not let rows go into a table whose creation is
// still uncommitted. The terminator changes to ^ around the procedures, whose bodies contain
// semicolons. RENOMEIA has a SUSPEND and can therefore be read with SELECT although it writes;
// APAGA has none and is meant for EXECUTE PROCEDURE.
const char* const kRows = "COMMIT;"
                          "INSERT INTO CLIENTES (ID, NOME, CIDADE) VALUES (1, 'ANA', 'PORTO');"
                          "INSERT INTO CLIENTES (ID, NOME, CIDADE) VALUES (2, 'RUI', 'BRAGA');"
                          "INSERT INTO CLIENTES (ID, NOME, CIDADE) VALUES (3, 'EVA', 'PORTO');"
                          "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (1, 'T1', 'TIJOLO');"
                          "SET TERM ^ ;"
                          "CREATE PROCEDURE RENOMEIA RETURNS (N INTEGER) AS BEGIN"
                          "  UPDATE CLIENTES SET NOME = 'X'; N = 1; SUSPEND; END^"
                          "CREATE PROCEDURE APAGA AS BEGIN DELETE FROM DOCUMENTOS; END^"
                          "SET TERM ; ^";

// Order matters: the tables must exist before the rows, and APAGA in the shared script needs
// DOCUMENTOS to compile. No key columns are passed, since this DOCUMENTOS is declared without
// them.
QString scratchTables() {
    return QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                          "CIDADE VARCHAR(40));"
                          "CREATE TABLE ARTIGOS (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(30), "
                          "NOME VARCHAR(40));") +
           QString::fromLatin1(kDocumentos) + QString::fromLatin1(kRows) + documentRows({}, {});
}

// Only the missing columns are added here, so TOTAL comes from the company's own table. The
// documents get the numbers 1 to 3 under one type and year, which keeps their keys distinct.
QString companyTables() {
    // The company's own documents, with the columns the cases read added.
    return QStringLiteral("ALTER TABLE CLIENTES ADD CIDADE VARCHAR(40);"
                          "ALTER TABLE DOCUMENTOS ADD CLIENTE_ID INTEGER, ADD \"DATE\" DATE, ADD LAST_UPDATE "
                          "TIMESTAMP;") +
           QString::fromLatin1(kRows) +
           documentRows(QStringLiteral(", TIPO_DOC, ANO, NUMERO"),
                        {QStringLiteral(", 'FT', 2024, 1"), QStringLiteral(", 'FT', 2024, 2"),
                         QStringLiteral(", 'FT', 2024, 3")});
}

// Sorting, aggregate and visibility stay at their defaults, so a case sets just what it is about.
TQueryField field(const QString& alias, const QString& column, const QString& caption = {}) {
    TQueryField f;
    f.alias = alias;
    f.column = column;
    f.caption = caption;
    return f;
}

// The join of the must-have case: customers and their documents.
TQueryDesign customersAndDocuments() {
    // `addTable` returns the alias it chose, and joins and fields refer to tables by that alias,
    // not by name. Summing TOTAL beside a plain NOME also forces a GROUP BY: ANA gives 150, RUI
    // 70, and EVA a null total.
    TQueryDesign d;
    const QString c = d.addTable(QStringLiteral("CLIENTES"));
    const QString doc = d.addTable(QStringLiteral("DOCUMENTOS"));
    d.joins.append({c, QStringLiteral("ID"), doc, QStringLiteral("CLIENTE_ID"), TJoinKind::Left});
    TQueryField nome = field(c, QStringLiteral("NOME"), QStringLiteral("Cliente"));
    nome.sort = TSortKind::Asc;
    TQueryField total = field(doc, QStringLiteral("TOTAL"), QStringLiteral("TOTAL"));
    total.aggregate = TAggregate::Sum;
    d.fields = {nome, total};
    return d;
}

// GoogleTest constructs a fresh fixture for each test, so the procedures, generators and rows one
// test adds do not reach the next.
struct ScratchSchema : ::testing::Test {
    kvtest::ScratchDatabase scratch;
    TQuerySchema schema;
    void SetUp() override {
        // The schema is read after the script has run; read earlier it would not know the tables,
        // and generation would refuse the designs.
        scratch.exec(scratchTables());
        schema.read(scratch.db());
    }
    // Rows the statement gives (it must prepare and run).
    int rowsOf(const QString& sql) {
        // The query is declared after its transaction and is therefore destroyed before it.
        // Fetching to the end, instead of stopping at the first row, also brings out errors that
        // the server raises only while rows are produced.
        Transaction tr(scratch.db(), TransactionOptions::reading());
        Query q(tr, sql);
        q.execute();
        int n = 0;
        while (q.next()) ++n;
        return n;
    }
    // Used to prove that a refused or failed write left the data alone. A missing customer gives a
    // null string, which differs from any expected name.
    QString nameOf(int id) {
        Transaction tr(scratch.db(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT NOME FROM CLIENTES WHERE ID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        return q.next() ? q.value(0).toString() : QString();
    }
};

} // namespace

TEST_F(ScratchSchema, SchemaListsUserTablesWithTheirColumnsInOrder) {
    // Tables come sorted by name, but columns keep the order in which they were declared. DATE is
    // listed bare: the quotes belong to the generated SQL, not to the schema.
    EXPECT_EQ(schema.tables(), (QStringList{"ARTIGOS", "CLIENTES", "DOCUMENTOS"}));
    EXPECT_EQ(schema.columns("DOCUMENTOS"),
              (QStringList{"ID", "CLIENTE_ID", "TOTAL", "DATE", "LAST_UPDATE"}));
    EXPECT_FALSE(schema.hasColumn("CLIENTES", "TOTAL"));
}

TEST_F(ScratchSchema, TwoTablesJoinedGenerateTheExpectedSql) {
    const TQueryDesign d = customersAndDocuments();
    // The alias is the first letter of the table name while that letter is free.
    EXPECT_EQ(d.tables[0].alias, "C");
    EXPECT_EQ(d.tables[1].alias, "D");
    const QString sql = d.generateSql(schema);
    // The caption Cliente is quoted because Firebird would fold it to upper case otherwise, while
    // TOTAL can stand unquoted. The grouping appears without being asked for, from the one field
    // that has no aggregate.
    EXPECT_EQ(sql, "SELECT C.NOME AS \"Cliente\", SUM(D.TOTAL) AS TOTAL\n"
                   "FROM CLIENTES C\n"
                   "  LEFT JOIN DOCUMENTOS D ON (C.ID = D.CLIENTE_ID)\n"
                   "GROUP BY C.NOME\n"
                   "ORDER BY C.NOME");
    // The server reads it: every customer once, the one without documents too.
    EXPECT_EQ(rowsOf(sql), 3);
}

TEST_F(ScratchSchema, GenerationCases) {
    // Each build function fills an empty design, and the expected text is compared character by
    // character, including line breaks and indentation.
    struct Case {
        const char* what;
        std::function<void(TQueryDesign&)> build;
        QString sql; // empty: refused
    };
    const Case cases[] = {
        {"link drawn from the second table keeps its side",
         [](TQueryDesign& d) {
             // DOCUMENTOS was added first and so opens the FROM, although the link was drawn from
             // C to D. Its left side is now the table being joined, so LEFT has to become RIGHT to
             // go on keeping the customers without documents; the ON condition stays as drawn.
             d.addTable("DOCUMENTOS");
             d.addTable("CLIENTES");
             d.joins.append({"C", "ID", "D", "CLIENTE_ID", TJoinKind::Left});
             d.fields = {field("D", "ID"), field("C", "NOME")};
         },
         "SELECT D.ID, C.NOME\nFROM DOCUMENTOS D\n  RIGHT JOIN CLIENTES C ON (C.ID = D.CLIENTE_ID)"},
        {"unlinked table is crossed in; reserved and quoted names",
         [](TQueryDesign& d) {
             // DATE is a reserved word and must be quoted wherever it appears, in ORDER BY as
             // well. Quotes inside a caption are doubled. With no link, the three documents are
             // combined with the single article, which still gives rows.
             d.addTable("DOCUMENTOS");
             d.addTable("ARTIGOS");
             TQueryField f = field("D", "DATE", "Data \"doc\"");
             f.sort = TSortKind::Desc;
             d.fields = {f, field("A", "NOME")};
             d.distinct = true;
         },
         "SELECT DISTINCT D.\"DATE\" AS \"Data \"\"doc\"\"\", A.NOME\nFROM DOCUMENTOS D\n  CROSS JOIN "
         "ARTIGOS A\n"
         "ORDER BY D.\"DATE\" DESC"},
        {"same table twice gets a second alias; no fields gives *",
         [](TQueryDesign& d) {
             // The second copy is named C1 because C is taken. Matching by town pairs the two
             // PORTO customers four ways and BRAGA with itself, five rows in all.
             d.addTable("CLIENTES");
             d.addTable("CLIENTES");
             d.joins.append({"C", "CIDADE", "C1", "CIDADE", TJoinKind::Inner});
         },
         "SELECT *\nFROM CLIENTES C\n  INNER JOIN CLIENTES C1 ON (C.CIDADE = C1.CIDADE)"},
        {"sort order decides, hidden fields still sort",
         [](TQueryDesign& d) {
             // CIDADE is listed first but has sort order 2, so NOME with order 1 leads the ORDER
             // BY. Hiding NOME removes it from the SELECT list and nowhere else.
             d.addTable("CLIENTES");
             TQueryField cidade = field("C", "CIDADE");
             cidade.sort = TSortKind::Asc;
             cidade.sortOrder = 2;
             TQueryField nome = field("C", "NOME");
             nome.sort = TSortKind::Desc;
             nome.sortOrder = 1;
             nome.visible = false;
             d.fields = {cidade, nome};
         },
         "SELECT C.CIDADE\nFROM CLIENTES C\nORDER BY C.NOME DESC, C.CIDADE"},
        {"unknown column", [](TQueryDesign& d) { d.fields = {field(d.addTable("CLIENTES"), "TOTAL")}; }, ""},
        {"unknown table", [](TQueryDesign& d) { d.addTable("RDB$RELATIONS"); }, ""},
        {"alias that is not a name",
         [](TQueryDesign& d) {
             // The row is appended directly because `addTable` would pick the alias itself.
             // Aliases are written into the SQL unquoted, so generation has to refuse one that is
             // not a plain identifier.
             d.tables.append(TQueryTable{"CLIENTES", "C; DROP"});
         },
         ""},
        {"link to a table not in the design",
         [](TQueryDesign& d) {
             // X is no table's alias, so the link has nothing to attach to and the whole design is
             // refused, not just the link.
             d.addTable("CLIENTES");
             d.joins.append({"C", "ID", "X", "ID", TJoinKind::Inner});
         },
         ""},
    };
    for (const Case& c : cases) {
        TQueryDesign d;
        c.build(d);
        QStringList errors;
        const QString sql = d.generateSql(schema, &errors);
        // Text and errors must agree: a refusal gives no SQL and at least one error, a success
        // gives SQL and none. Accepted statements are also run, since text that looks right could
        // still fail to prepare.
        EXPECT_EQ(sql, c.sql) << c.what;
        EXPECT_EQ(errors.isEmpty(), !c.sql.isEmpty()) << c.what;
        if (!sql.isEmpty()) {
            EXPECT_GE(rowsOf(sql), 1) << c.what;
        }
    }
}

TEST(QueryDesign, TextLinesRoundTripAndDamagedTextIsRefused) {
    // The flags are moved away from their defaults so that a value lost in saving would show up in
    // the comparison.
    TQueryDesign d = customersAndDocuments();
    d.distinct = true;
    d.fields[1].visible = false;
    d.fields[1].sortOrder = 3;
    TQueryDesign back;
    ASSERT_TRUE(back.loadFromLines(d.saveToLines()));
    EXPECT_EQ(back, d);

    // This relies on the join kind being saved as a quoted word. Should that spelling change, the
    // replacement would match nothing, the text would load, and the next expectation would fail.
    QStringList damaged = d.saveToLines();
    damaged.replaceInStrings("\"LEFT\"", "\"SIDEWAYS\"");
    EXPECT_FALSE(back.loadFromLines(damaged));
    // `back` held a complete design from the round trip, so being empty here shows that a failed
    // load clears the target instead of leaving the old or a half-read design.
    EXPECT_TRUE(back.isEmpty());
    EXPECT_FALSE(back.loadFromLines({"not json"}));
}

TEST_F(ScratchSchema, ReadOnlyGuardGoesByThePreparedStatement) {
    // The allowed cases hold what a search for words would trip over: UPDATE inside LAST_UPDATE, a
    // leading comment, lower case, and a statement that starts with WITH. The refused ones include
    // an EXECUTE BLOCK that returns rows like a query, and a SELECT that takes locks through FOR
    // UPDATE.
    struct Case {
        const char* sql;
        bool allowed;
    };
    const Case cases[] = {
        {"SELECT ID, LAST_UPDATE FROM DOCUMENTOS", true},
        {"  /* note */ select d.last_update from documentos d where d.last_update is not null", true},
        {"WITH T AS (SELECT ID FROM CLIENTES) SELECT * FROM T", true},
        {"UPDATE CLIENTES SET NOME = 'X'", false},
        {"DELETE FROM DOCUMENTOS", false},
        {"INSERT INTO ARTIGOS (ID, NOME) VALUES (9, 'AREIA')", false},
        {"EXECUTE BLOCK AS BEGIN UPDATE CLIENTES SET NOME = 'X'; END", false},
        {"EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN UPDATE CLIENTES SET NOME = 'X'; N = 1; SUSPEND; END",
         false},
        {"EXECUTE PROCEDURE APAGA", false},
        {"SELECT * FROM CLIENTES FOR UPDATE", false},
    };
    // One transaction serves all the cases, because the check judges a statement without running
    // it.
    Transaction readOnly(scratch.db(), TransactionOptions::reading());
    for (const Case& c : cases)
        EXPECT_EQ(TQueryBuilder::isReadOnlySelect(readOnly, QString::fromLatin1(c.sql)), c.allowed) << c.sql;
    // Only a read-only transaction is accepted to check in.
    Transaction writing(scratch.db(), TransactionOptions::writing());
    // The statement itself is harmless; it is refused purely because of the transaction it would
    // be checked in.
    EXPECT_FALSE(TQueryBuilder::isReadOnlySelect(writing, "SELECT ID FROM CLIENTES"));
}

// Generators move even in a read-only transaction, so the guard reads the statement
// and what it calls.
TEST_F(ScratchSchema, StatementsThatMoveAGeneratorAreRefused) {
    // Callees are created before their callers: the sequence first, then PROXIMO, which POR_CIMA
    // selects from, and last the view over POR_CIMA. That makes chains one, two and three steps
    // long. CONTA, F_DOBRO and V_CLIENTES have the same shapes but move nothing, so they catch a
    // check that refuses every procedure, function or view.
    scratch.exec(QStringLiteral(
        "CREATE SEQUENCE GEN_CLIENTES_ID;"
        "COMMIT;"
        "SET TERM ^ ;"
        "CREATE PROCEDURE PROXIMO RETURNS (N BIGINT) AS BEGIN N = GEN_ID(GEN_CLIENTES_ID, 1); SUSPEND; END^"
        "CREATE PROCEDURE SEGUINTE RETURNS (N BIGINT) AS BEGIN N = NEXT VALUE FOR GEN_CLIENTES_ID; "
        "SUSPEND; END^"
        "CREATE PROCEDURE POR_CIMA RETURNS (N BIGINT) AS BEGIN SELECT N FROM PROXIMO INTO :N; SUSPEND; END^"
        "CREATE PROCEDURE DINAMICO RETURNS (N BIGINT) AS BEGIN "
        "EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE' INTO :N; SUSPEND; END^"
        "CREATE PROCEDURE CONTA RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM CLIENTES INTO :N; "
        "SUSPEND; END^"
        "CREATE FUNCTION F_PROXIMO RETURNS BIGINT AS BEGIN RETURN GEN_ID(GEN_CLIENTES_ID, 1); END^"
        "CREATE FUNCTION F_DOBRO (X INTEGER) RETURNS INTEGER AS BEGIN RETURN 2 * X; END^"
        "SET TERM ; ^"
        "COMMIT;"
        "CREATE VIEW V_PROXIMO (N) AS SELECT N FROM POR_CIMA;"
        "CREATE VIEW V_CLIENTES AS SELECT ID, NOME FROM CLIENTES;"));
    struct Case {
        const char* sql;
        bool allowed;
    };
    // A step of 0 moves nothing but is refused like the rest. In the `q'{'}'` case the engine sees
    // a literal holding one quote, then a real GEN_ID call, then a comment up to the line break; a
    // reader unaware of that quoting would take the call for part of a string. The allowed cases
    // turn this round, with the generator's name or NEXT VALUE FOR only in literals, comments or
    // quoted captions.
    const Case cases[] = {
        {"SELECT GEN_ID(GEN_CLIENTES_ID, -10) FROM RDB$DATABASE", false},
        {"select gen_id(gen_clientes_id, 0) from rdb$database", false},
        {"SELECT C.ID FROM CLIENTES C WHERE C.ID > GEN_ID(GEN_CLIENTES_ID, 5)", false},
        {"SELECT NEXT /* c */ VALUE\nFOR GEN_CLIENTES_ID FROM RDB$DATABASE", false},
        {"WITH T AS (SELECT GEN_ID(GEN_CLIENTES_ID, 1) AS N FROM RDB$DATABASE) SELECT N FROM T", false},
        {"SELECT (SELECT N FROM PROXIMO) FROM CLIENTES", false},
        {"SELECT N FROM SEGUINTE", false},
        {"SELECT N FROM POR_CIMA", false},  // through another procedure
        {"SELECT N FROM V_PROXIMO", false}, // through a view
        {"SELECT N FROM DINAMICO", false},  // dynamic SQL could do anything
        {"SELECT F_PROXIMO() FROM RDB$DATABASE", false},
        {"SELECT \"PROXIMO\".N FROM \"PROXIMO\"", false},
        // Hidden from a naive reading, seen by the engine.
        {"SELECT q'{'}' , GEN_ID(GEN_CLIENTES_ID, -1) --' FROM RDB$DATABASE\n FROM RDB$DATABASE", false},
        // Reading stays allowed.
        {"SELECT N FROM CONTA", true},
        {"SELECT F_DOBRO(ID) FROM CLIENTES", true},
        {"SELECT ID, NOME FROM V_CLIENTES", true},
        {"SELECT 'GEN_ID(GEN_CLIENTES_ID, 1)' AS T FROM RDB$DATABASE -- GEN_ID", true},
        {"SELECT q'[NEXT VALUE FOR X]' FROM RDB$DATABASE", true},
        {"SELECT NOME AS \"PROXIMO VALOR\" FROM CLIENTES", true},
    };
    Transaction readOnly(scratch.db(), TransactionOptions::reading());
    for (const Case& c : cases)
        EXPECT_EQ(TQueryBuilder::isReadOnlySelect(readOnly, QString::fromLatin1(c.sql)), c.allowed) << c.sql;
    // GEN_ID with step 0 reads the current value, so the row comes back only while the generator
    // still stands at 0. `rowsOf` runs the query directly, without the check, which would refuse
    // this very statement.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE GEN_ID(GEN_CLIENTES_ID, 0) = 0")), 1);

    // The first database is the one queried, the second holds the saved queries, and the number is
    // the user. No query is saved here, so the scratch database can stand in for both.
    TQueryBuilder b(scratch.db(), scratch.db(), 1);
    b.readSchema();
    b.sql = "SELECT GEN_ID(GEN_CLIENTES_ID, -10) FROM RDB$DATABASE";
    EXPECT_EQ(b.openResult(), TQueryBuilder::OpenResult::Refused);
    // Had the refused statement run even once, the generator would be at -10 and no row would come
    // back.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE GEN_ID(GEN_CLIENTES_ID, 0) = 0")), 1);
}

TEST_F(ScratchSchema, ResultRunsReadOnlyWithBothConditions) {
    TQueryBuilder b(scratch.db(), scratch.db(), 1);
    b.readSchema();
    b.design() = customersAndDocuments();

    // The statement is generated when the text is empty or too short.
    b.sql = "S ";
    // The two characters are too short to be a statement, so opening generates the SQL from the
    // design and also writes it back into `sql`, where the next line finds it.
    ASSERT_EQ(b.openResult(), TQueryBuilder::OpenResult::Opened);
    EXPECT_EQ(b.sql, b.design().generateSql(b.schema()));
    EXPECT_EQ(b.result().recordCount(), 3);
    // The column is named by its caption, yet its origin still leads back to the table column,
    // which a filter condition needs because it cannot refer to a SELECT alias.
    EXPECT_EQ(b.result().fieldByName("Cliente").origin(), "C.NOME");

    b.sql = "SELECT C.ID, C.NOME, C.CIDADE FROM CLIENTES C";
    ASSERT_EQ(b.openResult(), TQueryBuilder::OpenResult::Opened);
    // Setting a condition reruns the open result at once, with no second `openResult`. PORTO
    // leaves customers 1 and 3.
    b.setAdvancedFilter("C.CIDADE = :CIDADE", {{"CIDADE", "PORTO"}});
    EXPECT_TRUE(b.result().active());
    EXPECT_EQ(b.result().recordCount(), 2);
    // The two conditions are combined with AND: of customers 1 and 3 only 3 has an ID above 1.
    // Dropping the advanced one then leaves 2 and 3, so each can be changed without disturbing the
    // other.
    b.setGridFilter("C.ID > :MINIMO", {{"MINIMO", 1}});
    EXPECT_EQ(b.result().recordCount(), 1);
    b.setAdvancedFilter({});
    EXPECT_EQ(b.result().recordCount(), 2);
    EXPECT_EQ(b.gridFilter(), "C.ID > :MINIMO");

    // A writing statement is refused before it reaches the database; a selectable
    // procedure that writes passes the check but cannot write.
    b.newQuery();
    // A condition left over from the previous statement would be applied to the next one, whose
    // tables may not have the alias C.
    EXPECT_TRUE(b.gridFilter().isEmpty());
    b.sql = "update clientes set nome = 'X'";
    EXPECT_EQ(b.openResult(), TQueryBuilder::OpenResult::Refused);
    b.sql = "SELECT N FROM RENOMEIA";
    // The rows are read inside the block as well, because the procedure's UPDATE may fail either
    // on opening or at the first fetch. The read-only transaction is what stops it here.
    EXPECT_THROW(
        {
            b.openResult();
            b.result().recordCount();
        },
        DbError);
    EXPECT_EQ(nameOf(1), "ANA");

    // The design must be empty for this outcome; with a design present, the same short text would
    // be replaced by generated SQL, as above.
    b.newQuery();
    b.sql = "ab";
    EXPECT_EQ(b.openResult(), TQueryBuilder::OpenResult::NoStatement);
    EXPECT_FALSE(b.result().active());
}

namespace {

// Two databases are used as in the program: the general one holds the users and their saved
// queries, the work one holds the tables being queried.
struct SavedQueriesFixture : ::testing::Test {
    kvtest::SystemFixture sys;
    kvtest::ScratchDatabase work;
    int ana = 0, rui = 0;
    void SetUp() override {
        work.exec(scratchTables());
        kvtest::SystemFixture::exec(sys.general(), "INSERT INTO USERS (USER_ID, NOME) VALUES (70, 'ANA');"
                                                   "INSERT INTO USERS (USER_ID, NOME) VALUES (71, 'RUI');");
        ana = 70;
        rui = 71;
    }
    // The list is read again on each call and is limited to the builder's category, so it shows
    // what that user would be offered at that moment.
    QStringList names(int user) {
        QStringList out;
        for (const TSavedQuery& q : TSavedQueries(sys.general(), user, TQueryBuilder::kCategoria).list())
            out << q.nome;
        return out;
    }
};

} // namespace

TEST_F(SavedQueriesFixture, ASavedQueryReloadsToTheSameState) {
    TQueryBuilder b(work.db(), sys.general(), ana);
    b.readSchema();
    b.design() = customersAndDocuments();
    b.generateSql();
    // The extra line makes the text differ from what the design generates, so the reload below
    // proves that the typed text is stored and not rebuilt.
    b.sql += "\n-- editado";
    ASSERT_TRUE(b.saveQuery("vendas por cliente", "Totais", false));
    const TQueryDesign design = b.design();
    const QString sql = b.sql;

    const QList<TSavedQuery> saved = b.savedQueries().list();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].nome, "VENDAS POR CLIENTE");
    EXPECT_EQ(saved[0].userId, ana);

    // Another user loads it, which works because it was not saved as private. The builder is given
    // a statement and a filter beforehand to show that loading replaces the first and drops the
    // second.
    TQueryBuilder other(work.db(), sys.general(), rui);
    other.readSchema();
    other.sql = "SELECT * FROM ARTIGOS";
    other.setAdvancedFilter("ID > 0");
    ASSERT_TRUE(other.loadQuery(saved[0].id));
    EXPECT_EQ(other.design(), design);
    EXPECT_EQ(other.sql, sql);
    EXPECT_TRUE(other.advancedFilter().isEmpty());
    ASSERT_EQ(other.openResult(), TQueryBuilder::OpenResult::Opened);
    EXPECT_EQ(other.result().recordCount(), 3);

    // Saving under the same name replaces the row.
    b.design().distinct = true;
    // Names are stored in upper case, so this spelling meets the existing row. The unchanged id
    // shows an update in place, not a delete followed by an insert.
    ASSERT_TRUE(b.saveQuery("Vendas por cliente", "", false));
    ASSERT_EQ(b.savedQueries().list().size(), 1);
    EXPECT_EQ(b.savedQueries().list()[0].id, saved[0].id);
}

TEST_F(SavedQueriesFixture, PrivateRowsAndEmptyData) {
    TSavedQueries asAna(sys.general(), ana, TQueryBuilder::kCategoria);
    TSavedQueries asRui(sys.general(), rui, TQueryBuilder::kCategoria);
    int privateId = 0, emptyId = 0;
    ASSERT_TRUE(asAna.save("minha", "", true, "{}", &privateId));
    ASSERT_TRUE(asAna.save("vazia", "", false, {}, &emptyId));
    // The same user saves this one under another category, and it must not turn up in the lists
    // below.
    ASSERT_TRUE(TSavedQueries(sys.general(), ana, 20030).save("outra categoria", "", false, "{}"));
    EXPECT_EQ(names(ana), (QStringList{"MINHA", "VAZIA"}));
    EXPECT_EQ(names(rui), (QStringList{"VAZIA"}));

    // Another user's private query can be neither read, overwritten nor removed.
    EXPECT_TRUE(asRui.load(privateId).isNull());
    QString refusal;
    // The name is taken by a row that this user cannot see, so the save has to be refused with a
    // reason; replacing the row would destroy the other user's query. The content read back
    // afterwards is still the original.
    EXPECT_FALSE(asRui.save("MINHA", "", false, "{\"x\":1}", nullptr, &refusal));
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(asRui.remove(privateId));
    EXPECT_EQ(asAna.load(privateId), "{}");
    EXPECT_FALSE(asAna.save("  ", "", false, "{}", nullptr, &refusal));
    EXPECT_EQ(refusal, "O campo NOME não pode estar vazio!");

    // An empty row leaves the builder empty.
    TQueryBuilder b(work.db(), sys.general(), rui);
    // The text is set first so that the failed load can be seen to clear it. Loading returns false
    // here, but the previous query is gone all the same.
    b.sql = "SELECT * FROM ARTIGOS";
    EXPECT_FALSE(b.loadQuery(emptyId));
    EXPECT_TRUE(b.design().isEmpty());
    EXPECT_TRUE(b.sql.isEmpty());

    EXPECT_TRUE(asAna.remove(privateId));
    EXPECT_EQ(names(ana), (QStringList{"VAZIA"}));
}

// ---------------------------------------------------------------- the window

namespace {

// The company with the tables above; the user may open the builder and type SQL.
struct BuilderWindowFixture : CompanyUserFixture {
    // The last argument is the user's rights for this window, written as column assignments.
    // Printing and exporting are left out, and the tests that need them grant them later.
    void SetUp() override {
        openCompany(companyTables(), TQueryBuilderForm::kMenuId, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    }
    // `prepare` builds the builder and fills the lists without showing the window, so most tests
    // never need it on screen.
    std::unique_ptr<TQueryBuilderForm> window() {
        auto f = std::make_unique<TQueryBuilderForm>(*dm);
        f->prepare();
        return f;
    }
    static int rows(TQueryBuilderForm& f) { return rowsOf(f.resultView()); }
    // Tables are found by the alias kept in the item's data, because the same table may stand in
    // the design twice. The result is null when nothing matches, and the callers use it unchecked,
    // so the table must already have been added.
    static QTreeWidgetItem* columnItem(TQueryBuilderForm& f, const QString& alias, const QString& column) {
        for (int t = 0; t < f.designTree()->topLevelItemCount(); ++t) {
            QTreeWidgetItem* top = f.designTree()->topLevelItem(t);
            if (top->data(0, Qt::UserRole).toString() != alias) continue;
            for (int c = 0; c < top->childCount(); ++c)
                if (top->child(c)->text(0) == column) return top->child(c);
        }
        return nullptr;
    }
    QString clienteNome(int id) {
        return workValue(QStringLiteral("SELECT NOME FROM CLIENTES WHERE ID = :ID"), {{"ID", id}}).toString();
    }
};

} // namespace

TEST_F(BuilderWindowFixture, TwoTablesJoinedInTheWindowGenerateTheSqlAndShowTheRows) {
    auto f = window();
    ASSERT_TRUE(f->tableList()->findItems("DOCUMENTOS", Qt::MatchExactly).size() == 1);
    // Emitting the signal takes the same path as a double click, without needing the window to be
    // visible.
    emit f->tableList()->itemDoubleClicked(f->tableList()->findItems("CLIENTES", Qt::MatchExactly)[0]);
    EXPECT_EQ(f->addTable("DOCUMENTOS"), "D");
    EXPECT_TRUE(f->addTable("NAO_EXISTE").isEmpty());
    // The link starts as Inner and is changed to Left through its combo, so LEFT JOIN in the SQL
    // proves that the combo writes to the design. The combo entries stand in the order of the enum
    // values, which is why the cast works as an index.
    f->addJoin({"C", "ID", "D", "CLIENTE_ID", TJoinKind::Inner});
    // The link's kind from its combo, the fields from the tree's check marks.
    qobject_cast<QComboBox*>(f->joinsGrid()->cellWidget(0, 2))->setCurrentIndex(int(TJoinKind::Left));
    columnItem(*f, "C", "NOME")->setCheckState(0, Qt::Checked);
    columnItem(*f, "D", "TOTAL")->setCheckState(0, Qt::Checked);
    // Ticking adds one row per field, in ticking order, so row 0 is NOME and row 1 is TOTAL. In
    // this grid column 2 is the caption, 4 the sort and 6 the aggregate.
    ASSERT_EQ(f->fieldsGrid()->rowCount(), 2);
    f->fieldsGrid()->item(0, 2)->setText("Cliente");
    f->fieldsGrid()->item(1, 2)->setText("TOTAL");
    qobject_cast<QComboBox*>(f->fieldsGrid()->cellWidget(0, 4))->setCurrentIndex(int(TSortKind::Asc));
    qobject_cast<QComboBox*>(f->fieldsGrid()->cellWidget(1, 6))->setCurrentIndex(int(TAggregate::Sum));

    f->GerarSQL();
    EXPECT_EQ(f->editor()->text(), "SELECT C.NOME AS \"Cliente\", SUM(D.TOTAL) AS TOTAL\n"
                                   "FROM CLIENTES C\n"
                                   "  LEFT JOIN DOCUMENTOS D ON (C.ID = D.CLIENTE_ID)\n"
                                   "GROUP BY C.NOME\n"
                                   "ORDER BY C.NOME");
    f->VerDados();
    EXPECT_EQ(f->pages()->currentIndex(), TQueryBuilderForm::PageResultado);
    // The customer without documents is counted too, and the ascending sort puts ANA first.
    EXPECT_EQ(rows(*f), 3);
    EXPECT_EQ(f->resultView()->model()->index(0, 0).data().toString(), "ANA");

    // Unticking a field takes it out; leaving the result closes it.
    columnItem(*f, "D", "TOTAL")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(f->fieldsGrid()->rowCount(), 1);
    f->pages()->setCurrentIndex(TQueryBuilderForm::PageConstrutor);
    // Leaving the page releases the query, so no cursor stays open while the design is being
    // changed.
    EXPECT_FALSE(f->builder()->result().active());
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST_F(BuilderWindowFixture, WritingStatementsAreRefusedAndALastUpdateColumnRuns) {
    auto f = window();
    f->editor()->setText("SELECT ID, LAST_UPDATE FROM DOCUMENTOS");
    f->VerDados();
    EXPECT_EQ(rows(*f), 3);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();

    for (const char* sql :
         {"UPDATE CLIENTES SET NOME = 'X'", "DELETE FROM DOCUMENTOS",
          "EXECUTE BLOCK AS BEGIN UPDATE CLIENTES SET NOME = 'X'; END",
          "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN UPDATE CLIENTES SET NOME = 'X'; N = 1; SUSPEND; END",
          "EXECUTE PROCEDURE APAGA"}) {
        // Cleared on each pass so that exactly one message per statement can be expected.
        texts.clear();
        f->editor()->setText(QString::fromLatin1(sql));
        f->VerDados();
        EXPECT_EQ(
            texts,
            QStringList{"Não é permitido executar este tipo de comandos SQL. \"Insert, Update ou Delete\""})
            << sql;
        // The three rows from the first query must be gone, or the user would see old data under a
        // refused statement.
        EXPECT_EQ(rows(*f), 0) << sql;
    }
    EXPECT_EQ(clienteNome(1), "ANA");

    // One or two characters count as no statement: an empty grid and nothing opened.
    texts.clear();
    // The design is emptied first; otherwise the single character would lead to a generated
    // statement instead of none.
    f->NovaConsulta();
    f->editor()->setText("x");
    f->VerDados();
    EXPECT_EQ(rows(*f), 0);
    EXPECT_FALSE(f->builder()->result().active());
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST_F(BuilderWindowFixture, TheGridFilterNarrowsTheRowsOnTheServerUntilTheNextShowing) {
    auto f = window();
    f->editor()->setText("SELECT C.ID, C.NOME, C.CIDADE FROM CLIENTES C");
    f->VerDados();
    ASSERT_EQ(rows(*f), 3);
    // Typed and rubbed out letter by letter: each text shows exactly the rows it selects.
    const std::pair<const char*, int> typing[] = {{"P", 2}, {"PO", 2},    {"B", 1},
                                                  {"", 3},  {"PORTO", 2}, {"", 3}};
    // Going from a longer text to a shorter one, or to none, must widen the rows again, so each
    // filter has to start from the full query and not from the rows already narrowed.
    for (const auto& [text, expected] : typing) {
        f->resultGrid()->setFilterText("CIDADE", QString::fromLatin1(text));
        EXPECT_EQ(rows(*f), expected) << "\"" << text << "\"";
    }
    // The same typed into the filter cell of the window on screen, as the program
    // filters, counting the rows the view shows without reading further than it does.
    InstallGridServices();
    f->resize(900, 600);
    f->show();
    f->pages()->setCurrentIndex(TQueryBuilderForm::PageResultado);
    QApplication::processEvents();
    // The events are processed several rounds because handling one may queue another; the count is
    // taken once the typing has had its effect.
    auto shown = [&] {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        return f->resultView()->model()->rowCount();
    };
    ASSERT_EQ(shown(), 3);
    auto* cell = f->resultGrid()->findChild<QLineEdit*>(QStringLiteral("filter_CIDADE"));
    ASSERT_TRUE(cell);
    cell->setFocus();
    QTest::keyClicks(cell, QStringLiteral("PO"));
    EXPECT_EQ(shown(), 2);
    QTest::keyClick(cell, Qt::Key_Backspace);
    QTest::keyClick(cell, Qt::Key_Backspace);
    // Both letters are gone, so the cell is empty and the three rows must be back without Return
    // being pressed.
    EXPECT_EQ(cell->text(), QString());
    EXPECT_EQ(shown(), 3);
    QTest::keyClicks(cell, QStringLiteral("B"));
    QTest::keyClick(cell, Qt::Key_Return);
    EXPECT_EQ(shown(), 1);
    cell->selectAll();
    QTest::keyClick(cell, Qt::Key_Delete);
    // The cell is emptied and the next key goes to the rows, not the cell, so here too the cleared
    // filter has to take effect without Return.
    QTest::keyClick(f->resultView(), Qt::Key_Down);
    EXPECT_EQ(shown(), 3);
    f->hide();

    f->resultGrid()->setFilterText("CIDADE", "PORTO");
    EXPECT_EQ(rows(*f), 2);
    EXPECT_FALSE(f->builder()->gridFilter().isEmpty());

    // Showing the result again (new columns) drops the old columns' filter with them.
    f->editor()->setText("SELECT C.ID, C.NOME FROM CLIENTES C");
    f->VerDados();
    EXPECT_EQ(rows(*f), 3);
    EXPECT_TRUE(f->builder()->gridFilter().isEmpty());
    EXPECT_TRUE(f->resultGrid()->filterText("CIDADE").isEmpty());
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST_F(BuilderWindowFixture, AHeaderSortEndsWithItsQuery) {
    InstallGridServices(); // as the program does at start
    auto f = window();
    f->editor()->setText("SELECT C.ID, C.NOME, C.CIDADE FROM CLIENTES C");
    f->VerDados();
    ASSERT_EQ(rows(*f), 3);
    f->resultGrid()->headerClicked(f->resultGrid()->columnOf("NOME"), false);
    ASSERT_FALSE(f->resultGrid()->sortState().isEmpty());
    // Column 1 is NOME, and RUI is last in the alphabet, so the first click sorted downwards.
    EXPECT_EQ(f->resultView()->model()->index(0, 1).data().toString(), "RUI") << "descending first";

    // A new query on other columns runs unsorted, as does the same text shown again.
    f->NovaConsulta();
    // This result has no NOME, so a sort carried over from the previous query would refer to a
    // column that does not exist.
    f->editor()->setText("SELECT D.ID, D.TOTAL FROM DOCUMENTOS D");
    f->VerDados();
    EXPECT_EQ(rows(*f), 3);
    EXPECT_TRUE(f->resultGrid()->sortState().isEmpty());
    // This time the text is replaced without starting a new query first, and ARTIGOS has no TOTAL,
    // so showing the result must drop the sort by itself.
    f->resultGrid()->headerClicked(f->resultGrid()->columnOf("TOTAL"), false);
    f->editor()->setText("SELECT A.ID, A.NOME FROM ARTIGOS A");
    f->VerDados();
    EXPECT_EQ(rows(*f), 1);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST_F(BuilderWindowFixture, PreviewAndExportNeedImprimeAndExporta) {
    auto f = window();
    int previews = 0;
    // The hooks replace the preview and the file dialog, which would otherwise wait for a user.
    // The counter and the file's existence then tell whether each action got past the rights
    // check.
    f->previewGrid = [&](DataSet&) { ++previews; };
    const QString file = home.file("clientes.txt");
    f->chooseExportFile = [&](int) { return file; };
    f->editor()->setText("SELECT NOME FROM CLIENTES ORDER BY ID");
    f->VerDados();
    f->PreVisualizar();
    f->Exportar(0);
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(QFile::exists(file));
    // One message for each of the two actions, and nothing was printed or written.
    EXPECT_EQ(texts, (QStringList{"Opção não autorizada!", "Opção não autorizada!"}));

    // The same window picks up the new rights without another `prepare`, so they are looked up
    // when the action runs.
    grant(QStringLiteral("ACEDE = 1, IMPRIME = 1, EXPORTA = 1"));
    texts.clear();
    f->PreVisualizar();
    f->Exportar(0);
    EXPECT_EQ(previews, 1);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The export has a header line, every value in double quotes and CRLF after each line, the
    // last included.
    EXPECT_EQ(QString::fromUtf8(out.readAll()), "\"NOME\"\r\n\"ANA\"\r\n\"RUI\"\r\n\"EVA\"\r\n");
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();

    // The window's own preview is the program's, as every grid's.
    auto g = window();
    g->editor()->setText("SELECT NOME FROM CLIENTES ORDER BY ID");
    g->VerDados();
    int pages = 0;
    // The handler is registered before the preview opens, because a modal window blocks the call
    // until something closes it. The spin box maximum is taken as the page count; -1 would mean no
    // spin box, and 0 that the preview never appeared.
    kvtest::onModal<kv::ui::TReportPreviewForm>([&](kv::ui::TReportPreviewForm* p) {
        pages = p->findChild<QSpinBox*>() ? p->findChild<QSpinBox*>()->maximum() : -1;
        p->reject();
    });
    g->PreVisualizar();
    EXPECT_EQ(pages, 1);
}

TEST_F(BuilderWindowFixture, AChangeOfCompanyDropsTheBuilderOnTheOldDatabase) {
    auto f = window();
    f->addTable("CLIENTES");
    f->setColumnChecked("C", "NOME", true);
    f->VerDados();
    ASSERT_EQ(rows(*f), 3);

    // Opening a company again replaces the work database even when it is the same one, so a
    // builder kept from before would refer to a database that is no longer open.
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName())) << texts.join(" | ").toStdString();
    EXPECT_EQ(f->builder(), nullptr);
    // The grid must let go of its data set too, since that belonged to the builder just dropped.
    EXPECT_EQ(f->resultGrid()->dataSet(), nullptr);
    EXPECT_TRUE(f->editor()->text().isEmpty());
    EXPECT_EQ(f->fieldsGrid()->rowCount(), 0);
    EXPECT_EQ(f->tableList()->count(), 0);
    f->VerDados(); // nothing to run on

    // The next opening builds on the company now open.
    f->prepare();
    ASSERT_NE(f->builder(), nullptr);
    // The addresses are compared to make sure that the new builder uses the database object now
    // open, not an equal-looking earlier one.
    EXPECT_EQ(&f->builder()->result().database(), &dm->WorkDatabase());
    EXPECT_EQ(f->tableList()->findItems("CLIENTES", Qt::MatchExactly).size(), 1);
    f->editor()->setText("SELECT NOME FROM ARTIGOS");
    f->VerDados();
    EXPECT_EQ(rows(*f), 1);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST_F(BuilderWindowFixture, WithoutAlteraTheEditorTakesNoTypingButQueriesStillRun) {
    // Granted before the window is made, because `prepare` is where the editor is set to read-only
    // or not.
    grant(QStringLiteral("ACEDE = 1"));
    auto f = window();
    EXPECT_TRUE(f->editor()->isReadOnly());
    EXPECT_FALSE(f->editorActions()->paste()->isEnabled());
    EXPECT_FALSE(f->editorActions()->clear()->isEnabled());
    // Triggering the action in code must have no effect either; blocking the keyboard alone would
    // leave this way in.
    f->editorActions()->insertAction("SELECT")->trigger();
    EXPECT_TRUE(f->editor()->text().isEmpty());
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString(); // the check is silent

    f->addTable("ARTIGOS");
    f->setColumnChecked("A", "NOME", true);
    f->VerDados();
    // The program can still write its generated SQL into the editor, so a user without this right
    // can query through the design alone.
    EXPECT_EQ(f->editor()->text(), "SELECT A.NOME\nFROM ARTIGOS A");
    EXPECT_EQ(rows(*f), 1);

    grant(QStringLiteral("ACEDE = 1, ALTERA = 1"));
    // Unlike printing and exporting, the editor's state is set in `prepare`, so the new right
    // shows only after this call.
    f->prepare();
    EXPECT_FALSE(f->editor()->isReadOnly());
    // The generated SELECT has to go first, because the insert action adds its text to what is
    // there.
    f->editorActions()->clear()->trigger();
    f->editorActions()->insertAction("LEFT JOIN")->trigger();
    EXPECT_EQ(f->editor()->text(), "LEFT JOIN   ON () ");

    // Without Acede the window does not open.
    grant(QStringLiteral("ACEDE = 0"));
    texts.clear();
    EXPECT_FALSE(f->Execute());
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
}

TEST_F(BuilderWindowFixture, ASavedQueryReloadsFromItsMenuToTheSameState) {
    auto f = window();
    f->addTable("CLIENTES");
    f->setColumnChecked("C", "NOME", true);
    f->setColumnChecked("C", "CIDADE", true);
    f->pages()->setCurrentIndex(TQueryBuilderForm::PageFiltro);
    f->addFilterCondition("CIDADE", FilterOperator::Equal, "PORTO");
    f->AplicarFiltro();
    EXPECT_EQ(rows(*f), 2);
    QStringList offered;
    // Stands in for the save dialog: it keeps the names it was offered and answers with fixed
    // values. Returning true means that the user confirmed.
    f->askSaveQuery = [&](const QStringList& names, QString* nome, QString* descricao, bool* privado) {
        offered = names;
        *nome = "clientes e cidades";
        *descricao = "Teste";
        *privado = true;
        return true;
    };
    f->GuardarConsulta();
    const TQueryDesign saved = f->builder()->design();
    const QString sql = f->editor()->text();
    ASSERT_EQ(f->savedQueriesButtons().count(), 1);
    // The first save saw an empty list and the second sees the stored name in upper case. The
    // count of one shows that the row was replaced.
    f->GuardarConsulta(); // the second time the name is offered
    EXPECT_EQ(offered, QStringList{"CLIENTES E CIDADES"});
    ASSERT_EQ(f->savedQueriesButtons().count(), 1);

    f->NovaConsulta();
    EXPECT_TRUE(f->builder()->design().isEmpty());
    // The design was emptied just before, so equality afterwards can come only from the load.
    // Events are then processed in case the menu defers the work.
    f->savedQueriesButtons().buttons[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(f->builder()->design(), saved);
    EXPECT_EQ(f->editor()->text(), sql);
    EXPECT_EQ(f->fieldsGrid()->rowCount(), 2);
    EXPECT_EQ(f->filterGrid()->rowCount(), 0);
    f->VerDados();
    EXPECT_EQ(rows(*f), 3); // the filter is not part of the saved query

    // A row without data leaves the builder empty.
    kvtest::SystemFixture::exec(
        dm->MainDatabase(),
        QStringLiteral("INSERT INTO VISTAS (CATEGORIA, NOME, PRIVADO) VALUES (99910, 'VAZIA', 0);"));
    // The row was inserted behind the window's back, so the list has to be read again before its
    // button exists. VAZIA comes after CLIENTES E CIDADES, hence index 1 below.
    f->prepare();
    ASSERT_EQ(f->savedQueriesButtons().count(), 2);
    texts.clear();
    f->savedQueriesButtons().buttons[1]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(texts, QStringList{"Definições inválidas!"});
    // The query loaded before is cleared along with the message, so its design and text cannot be
    // mistaken for those of the empty row.
    EXPECT_TRUE(f->builder()->design().isEmpty());
    EXPECT_TRUE(f->editor()->text().isEmpty());
    EXPECT_EQ(f->fieldsGrid()->rowCount(), 0);
}

TEST(BuilderSaveDialog, AnEmptyNameKeepsTheDialogOpen) {
    QStringList texts;
    // The sink takes the place of the message box, which would block the test, and answers OK for
    // the user.
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        texts << text;
        return int(kv::AnswerOk);
    });
    TGuardarConsultaForm form({"OBRAS"});
    form.nomeBox()->setEditText("  ");
    form.accept();
    // A QDialog's result is Rejected until it is accepted, so this means that `accept` stopped at
    // the blank name. Spaces count as empty.
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
    EXPECT_EQ(texts, QStringList{"O campo NOME não pode estar vazio!"});
    form.nomeBox()->setEditText("vendas");
    // The name is put in upper case on reading, in line with how saved queries are stored.
    EXPECT_EQ(form.nome(), "VENDAS");
    form.accept();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
}
