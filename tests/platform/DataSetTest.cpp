/*
 * Tests the data sets against a real scratch database: how a select is taken apart and rebuilt
 * with conditions, order and macros, how rows are read, and how changes are written back. The main
 * fixture creates a small schema for each test and offers a data set with all its statements, plus
 * helpers that look at or change the database from transactions of their own. Checks through those
 * helpers see committed data, which is how a test tells a stored change from one held in the data
 * set. A second fixture adds a wide table with defaults and a trigger, for inserts that leave null
 * columns out. A few tests need no database and work on plain text and values.
 */
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/SelectSql.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::ScratchDatabase;

namespace {

// The generator is set to 10, above the keys inserted by hand, so the first generated key is 11.
// The tables are committed before the inserts because Firebird needs them committed to use them.
const char* kDataSetSchema = R"(
CREATE TABLE ZONAS (CODIGO CHAR(3) NOT NULL PRIMARY KEY, NOME VARCHAR(30));
CREATE TABLE ENTIDADES (
  ID INTEGER NOT NULL PRIMARY KEY,
  CODIGO VARCHAR(10) NOT NULL UNIQUE,
  NOME VARCHAR(60),
  ZONA CHAR(3) REFERENCES ZONAS(CODIGO),
  SALDO NUMERIC(15,2)
);
CREATE GENERATOR GEN_ENTIDADES_ID;
CREATE TABLE TAB_CARGOS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30));
CREATE TABLE TAB_OUTROS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30));
COMMIT;
INSERT INTO ZONAS VALUES ('NOR', 'Norte');
INSERT INTO ZONAS VALUES ('SUL', 'Sul');
INSERT INTO ENTIDADES VALUES (1, 'C001', 'Ana', 'NOR', 10.5);
INSERT INTO ENTIDADES VALUES (2, 'C002', 'Bruno', 'SUL', 200);
INSERT INTO ENTIDADES VALUES (3, 'C003', 'Carla', 'NOR', 0);
INSERT INTO TAB_CARGOS VALUES (1, 'Gerente');
INSERT INTO TAB_OUTROS VALUES (1, 'Outro');
SET GENERATOR GEN_ENTIDADES_ID TO 10;
)";

// Has a joined column, a computed one, a WHERE and an ORDER BY, so rewriting it touches each part.
// By code the rows come as Ana, Bruno, Carla.
const QString kDataSetSelect = QStringLiteral(
    "SELECT E.ID, E.CODIGO, E.NOME, E.ZONA, Z.NOME AS ZONA_NOME, E.SALDO, E.SALDO * 2 AS DOBRO "
    "FROM ENTIDADES E LEFT JOIN ZONAS Z ON Z.CODIGO = E.ZONA WHERE E.ID > 0 ORDER BY E.CODIGO");

// Each test gets a new fixture, and so its own scratch database: keys, counts and generator values
// start the same whatever ran before.
class FibDataSetTest : public ::testing::Test {
protected:
    void SetUp() override { s.exec(QString::fromUtf8(kDataSetSchema)); }

    // A data set over ENTIDADES with all five statements.
    std::unique_ptr<FibDataSet> entidades() {
        auto ds = std::make_unique<FibDataSet>(s.db());
        ds->setSelectSql(kDataSetSelect);
        ds->setInsertSql(QStringLiteral("INSERT INTO ENTIDADES (ID, CODIGO, NOME, ZONA, SALDO) "
                                        "VALUES (:ID, :CODIGO, :NOME, :ZONA, :SALDO)"));
        // OLD_ID stands for the key as it was before the edit, so the statement finds the row even
        // when the key itself is changed.
        ds->setUpdateSql(QStringLiteral("UPDATE ENTIDADES SET CODIGO = :CODIGO, NOME = :NOME, ZONA = :ZONA, "
                                        "SALDO = :SALDO WHERE ID = :OLD_ID"));
        ds->setDeleteSql(QStringLiteral("DELETE FROM ENTIDADES WHERE ID = :OLD_ID"));
        // Answers the same columns as the select for a single key, so joined and computed values
        // can be read again after a post.
        ds->setRefreshSql(
            QStringLiteral("SELECT E.ID, E.CODIGO, E.NOME, E.ZONA, Z.NOME AS ZONA_NOME, E.SALDO, "
                           "E.SALDO * 2 AS DOBRO FROM ENTIDADES E LEFT JOIN ZONAS Z ON "
                           "Z.CODIGO = E.ZONA WHERE E.ID = :ID"));
        ds->setUpdateTableName(QStringLiteral("ENTIDADES"));
        // Names the key field whose value comes from a generator when a row is added; the tests
        // see it take the value after 10 from GEN_ENTIDADES_ID.
        ds->setKeyGenerator(QStringLiteral("ID"));
        return ds;
    }

    // What a reader that starts now sees.
    QVariant fresh(const QString& sql, const QVariantMap& params = {}) {
        // A transaction begun here sees what was committed before it and nothing pending in the
        // data set's own transactions.
        db::Transaction tr(s.db(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        // No row gives an invalid QVariant, which tests use to tell a deleted row from a null
        // value.
        return q.next() ? q.value(0) : QVariant();
    }

    // Commits before it returns, so it acts as another user whose change is already stored.
    void run(const QString& sql) {
        db::Transaction tr(s.db());
        db::Query(tr, sql).execute();
        tr.commit();
    }

    ScratchDatabase s;
};


// A wide table as document lines have: most columns with no default, one with its own
// default, one whose domain has one, a blob, and a trigger that fills the key and a
// column left null.
const char* kLargasSchema = R"(
CREATE DOMAIN D_SIMNAO AS SMALLINT DEFAULT 0;
CREATE GENERATOR GEN_LARGAS_ID;
CREATE TABLE LARGAS (
  ID INTEGER NOT NULL PRIMARY KEY,
  CODIGO VARCHAR(10),
  QTD DOUBLE PRECISION,
  PRECO NUMERIC(15,2),
  DATA DATE,
  MARCA TIMESTAMP,
  OBS BLOB SUB_TYPE TEXT,
  ESTADO SMALLINT DEFAULT 7,
  FECHADO D_SIMNAO,
  ORIGEM CHAR(3)
);
SET TERM ^ ;
CREATE TRIGGER LARGAS_BI FOR LARGAS ACTIVE BEFORE INSERT AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_LARGAS_ID;
  IF (NEW.ORIGEM IS NULL) THEN NEW.ORIGEM = 'TRG';
END^
SET TERM ; ^
COMMIT;
)";

// The order matters: stored() answers values in it, and tests read them by position. ESTADO is 6,
// FECHADO is 7 and ORIGEM is 8.
const QString kLargasColunas = QStringLiteral("CODIGO, QTD, PRECO, DATA, MARCA, OBS, ESTADO, FECHADO, ORIGEM");

// Adds the wide table to the schema of the base fixture. Its tests compare inserts that leave null
// columns out with inserts that name all of them.
class FibDataSetInsertTest : public FibDataSetTest {
protected:
    void SetUp() override {
        // The base creates its own tables first; the wide table is added to the same database.
        FibDataSetTest::SetUp();
        s.exec(QString::fromUtf8(kLargasSchema));
    }

    // Statements generated, the key left to the trigger (as document lines). Not generated:
    // the same insert set as text, which binds every column, null or not.
    std::unique_ptr<FibDataSet> largas(bool generated, const QString& columns = kLargasColunas) {
        auto ds = std::make_unique<FibDataSet>(s.db());
        ds->setSelectSql(QStringLiteral("SELECT ID, %1 FROM LARGAS ORDER BY ID").arg(columns));
        ds->setUpdateTableName(QStringLiteral("LARGAS"));
        // Comes after the select and the table name, since the statements are built from them.
        ds->generateModifySql();
        // Setting the generated text back unchanged is what turns it into a statement given by the
        // caller, which is then run as written.
        if (!generated) ds->setInsertSql(ds->insertSql());
        ds->open();
        return ds;
    }

    // Posts a new row and answers the key the trigger gave it.
    int append(FibDataSet& ds, const QVariantMap& values) {
        ds.append();
        for (auto it = values.begin(); it != values.end(); ++it) ds.setValue(it.key(), it.value());
        ds.post();
        // The trigger takes its keys from a generator that grows, and nothing else inserts
        // meanwhile, so the highest key is that of the row just posted. It is read from the
        // database because the data set doesn't learn it by itself.
        return fresh(QStringLiteral("SELECT MAX(ID) FROM LARGAS")).toInt();
    }

    // Every stored column but the key.
    QVariantList stored(int id) {
        db::Transaction tr(s.db(), db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral("SELECT %1 FROM LARGAS WHERE ID = :ID").arg(kLargasColunas));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        // Stays empty when the key isn't found, so comparing it with a full row fails.
        QVariantList out;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i) out << q.value(i);
        return out;
    }
};
} // namespace

// Each case adds the condition X=1 to a select and compares the result letter for letter. They
// cover keywords where they must not count: in subselects, quoted texts, quoted names, functions
// and comments.
TEST(SelectSql, ConditionsAndOrderGoInTheRightPlace) {
    struct Case {
        const char* sql;
        const char* order; // null: keep the select's own
        const char* expected;
    };
    // The order has three meanings: null keeps the select's own, an empty text removes it, and any
    // other text replaces it. The existing condition goes into brackets before AND is added, so an
    // OR inside it could not take in the new one.
    const Case cases[] = {
        {"SELECT A FROM T", nullptr, "SELECT A FROM T WHERE (X=1)"},
        {"SELECT A FROM T WHERE B IN (SELECT C FROM U WHERE D=1 ORDER BY C) ORDER BY A", nullptr,
         "SELECT A FROM T WHERE (B IN (SELECT C FROM U WHERE D=1 ORDER BY C)) AND (X=1) ORDER BY A"},
        {"SELECT B, COUNT(*) FROM T WHERE A=1 GROUP BY B HAVING COUNT(*) > 1 ORDER BY 1", "2 DESC",
         "SELECT B, COUNT(*) FROM T WHERE (A=1) AND (X=1) GROUP BY B HAVING COUNT(*) > 1 ORDER BY 2 DESC"},
        {"SELECT A FROM T WHERE A = 'ORDER BY x' FOR UPDATE WITH LOCK", nullptr,
         "SELECT A FROM T WHERE (A = 'ORDER BY x') AND (X=1) FOR UPDATE WITH LOCK"},
        {"SELECT SUBSTRING(A FROM 1 FOR 2) FROM T ROWS 5", "A",
         "SELECT SUBSTRING(A FROM 1 FOR 2) FROM T WHERE (X=1) ORDER BY A ROWS 5"},
        {"SELECT A FROM T UNION SELECT A FROM U WHERE Z=1 ORDER BY 1", nullptr,
         "SELECT A FROM T WHERE (X=1) UNION SELECT A FROM U WHERE Z=1 ORDER BY 1"},
        {"select a\nfrom t\nwhere b = :p\norder by a", "", "select a\nfrom t WHERE (b = :p) AND (X=1)"},
        {"SELECT \"WHERE\" FROM T E WHERE E.\"ORDER\" > 0", nullptr,
         "SELECT \"WHERE\" FROM T E WHERE (E.\"ORDER\" > 0) AND (X=1)"},
        // A line comment at the end of a part must not swallow what follows it.
        {"SELECT A FROM T -- all of T\nWHERE A = 1 -- only one\nORDER BY A", nullptr,
         "SELECT A FROM T -- all of T\n WHERE (A = 1 -- only one\n) AND (X=1) ORDER BY A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Keeps null apart from an empty text, since the two ask for different things.
        const std::optional<QString> order = c.order ? std::optional<QString>(c.order) : std::nullopt;
        EXPECT_EQ(joinSelect(splitSelect(c.sql), {"X=1"}, order).toStdString(), c.expected);
    }
    // Without extra conditions or order the parts come back as they were.
    EXPECT_EQ(joinSelect(splitSelect("SELECT A FROM T WHERE B=1 ORDER BY A")),
              "SELECT A FROM T WHERE B=1 ORDER BY A");
    // The value given for T wins over both defaults, X and Y, inside quotes as well. W has neither
    // value nor default and becomes nothing, which leaves the two spaces around it.
    EXPECT_EQ(expandMacros("SELECT * FROM @@T%X@ WHERE @@W@ 1=1 AND '@@T%Y@'", {{"T", "Z"}}),
              "SELECT * FROM Z WHERE  1=1 AND 'Z'");
}

// Walks one data set through an insert, an edit, a delete and two kinds of refresh, checking the
// database after each change.
TEST_F(FibDataSetTest, AppendEditDeleteReachTheDatabase) {
    auto ds = entidades();
    ds->setRefreshAfterPost(true); // for the joined name and the computed column
    ds->open();
    // Record numbers start at 0.
    EXPECT_EQ(ds->recNo(), 0);
    // Fields are found whatever the case of the name.
    EXPECT_EQ(ds->value("codigo").toString(), "C001");

    ds->append();
    ds->setValue("CODIGO", "C010");
    ds->setValue("NOME", "Duarte");
    ds->setValue("ZONA", "SUL");
    ds->post();
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    // Key from GEN_ENTIDADES_ID, joined column from the refresh statement.
    EXPECT_EQ(ds->value("ID").toInt(), 11);
    // ZONA_NOME was never set: it is there because the refresh after the post read the row back
    // with its join.
    EXPECT_EQ(ds->value("ZONA_NOME").toString(), "Sul");
    EXPECT_EQ(fresh("SELECT NOME FROM ENTIDADES WHERE ID = 11").toString(), "Duarte");

    ds->edit();
    ds->fieldByName("NOME").setValue("Duarte Lima");
    // Given as text typed with a decimal comma, and converted to the field's type.
    ds->fieldByName("SALDO").setValue("12,5");
    ds->post();
    EXPECT_EQ(fresh("SELECT NOME FROM ENTIDADES WHERE ID = 11").toString(), "Duarte Lima");
    // Twice 12.5, computed by the server and brought back by the refresh statement.
    EXPECT_DOUBLE_EQ(ds->value("DOBRO").toDouble(), 25.0);

    // A change made elsewhere comes in through the refresh statement.
    run("UPDATE ENTIDADES SET NOME = 'Mudado' WHERE ID = 11");
    ds->refreshRecord();
    EXPECT_EQ(ds->value("NOME").toString(), "Mudado");

    ASSERT_TRUE(ds->locate("CODIGO", "C002"));
    ds->deleteRecord();
    EXPECT_FALSE(fresh("SELECT ID FROM ENTIDADES WHERE ID = 2").isValid());
    EXPECT_EQ(ds->recordCount(), 3);
    // After the delete the cursor stands on the row that followed the deleted one. The count is 3
    // loaded, plus 1 added, less 1 deleted.
    EXPECT_EQ(ds->value("CODIGO").toString(), "C003");

    // A full refresh reads the rows again and stays on the record.
    run("INSERT INTO ENTIDADES VALUES (50, 'C000', 'Primeiro', NULL, NULL)");
    ds->refresh();
    EXPECT_EQ(ds->recordCount(), 4);
    // C000 sorts before the others and shifts every row by one, so staying on C003 shows that the
    // record is found again by what it is and not by its number.
    EXPECT_EQ(ds->value("CODIGO").toString(), "C003");
}

// A post the database refuses must lose nothing the user typed: the values stay, the state stays
// Insert, and a corrected value can be posted without starting again.
TEST_F(FibDataSetTest, FailedPostStaysInInsertWithValuesAndReportsTheError) {
    auto ds = entidades();
    ds->open();
    QString reported;
    // The handler hears of the error and the exception is still thrown to the caller; both are
    // checked.
    ds->onPostError = [&](DataSet&, const std::exception& e) { reported = QString::fromUtf8(e.what()); };
    ds->append();
    ds->setValue("CODIGO", "C001"); // taken
    ds->setValue("NOME", "Repetido");
    try {
        ds->post();
        FAIL() << "a duplicate code was posted";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::UniqueViolation);
    }
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(ds->value("CODIGO").toString(), "C001");
    EXPECT_EQ(ds->value("NOME").toString(), "Repetido");
    // The row that failed to post is not counted.
    EXPECT_EQ(ds->recordCount(), 3);

    ds->setValue("CODIGO", "C099");
    // The second post reuses the name entered before the failure; only the code was changed.
    ds->post();
    EXPECT_EQ(fresh("SELECT NOME FROM ENTIDADES WHERE CODIGO = 'C099'").toString(), "Repetido");
    EXPECT_EQ(ds->recordCount(), 4);
}

// A text longer than its column is refused when it is given, naming the field by its
// caption, whichever way it is written: the column's length comes from the database
// for a data set over a table, from its definition for a memory table.
TEST_F(FibDataSetTest, ATextLongerThanItsColumnIsRefusedWhenGiven) {
    // Each case begins a new row, tries one way of writing too long a text, and expects the same
    // message and an untouched field.
    auto ds = entidades();
    ds->open();
    ds->fieldByName("NOME").setDisplayLabel(QStringLiteral("Nome"));
    MemTable mem;
    mem.addField("NOME", FieldType::String, 60).setDisplayLabel(QStringLiteral("Nome"));
    mem.addField("ZONA", FieldType::FixedChar, 3).setUpperCase(true);
    mem.addField("OBS", FieldType::Memo);
    mem.open();
    MemTable fonte;
    // Declared without a length, so this table takes the 61 characters that the target, with 60,
    // must refuse.
    fonte.addField("NOME", FieldType::String);
    fonte.open();
    fonte.appendRecord({{0, QString(61, QLatin1Char('n'))}});
    const QString longo(61, QLatin1Char('n'));
    const struct {
        const char* name;
        DataSet* ds;
        std::function<void(DataSet&)> write;
        const char* field;
    } cases[] = {
        {"typed into a table's data set", ds.get(), [&](DataSet& d) { d.setValue("NOME", longo); }, "Nome"},
        {"typed into a memory table", &mem, [&](DataSet& d) { d.setValue("NOME", longo); }, "Nome"},
        {"written with a row's values", &mem,
         [&](DataSet&) {
             mem.setValues({{mem.fieldIndex("NOME"), longo}});
         },
         "Nome"},
        {"copied from another set's row", &mem,
         [&](DataSet&) {
             mem.setValues(fonte, {{0, mem.fieldIndex("NOME")}});
         },
         "Nome"},
        {"turned to upper case", &mem, [&](DataSet& d) { d.setValue("ZONA", QStringLiteral("nort")); },
         "ZONA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.ds->append();
        try {
            c.write(*c.ds);
            // Records the failure and goes on, so one case that is wrongly accepted doesn't hide
            // the others.
            ADD_FAILURE() << "taken";
        } catch (const DataSetError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("O texto de \"%1\" tem ").arg(c.field)))
                << e.message().toStdString();
        }
        // The case holds the caption used in the message, which for NOME differs from the field's
        // name; it is turned back here. A refused value must leave the field null.
        EXPECT_TRUE(c.ds->fieldByName(c.field == QLatin1String("Nome") ? "NOME" : c.field).isNull());
        // Ends the insert, so the next case on the same set starts from a new row.
        c.ds->cancel();
    }
    // As long as the column, and a memo of any length, are taken.
    mem.append();
    // Exactly at the limit: 60 characters are taken where 61 were refused.
    mem.setValue("NOME", QString(60, QLatin1Char('n')));
    mem.setValue("ZONA", QStringLiteral("nor"));
    mem.setValue("OBS", QString(5000, QLatin1Char('o')));
    mem.post();
    // Written as nor, stored in upper case by the field's own setting.
    EXPECT_EQ(mem.value("ZONA").toString(), "NOR");
    ds->append();
    ds->setValue("CODIGO", "C050");
    ds->setValue("NOME", QString(60, QLatin1Char('n')));
    ds->post();
    EXPECT_EQ(fresh("SELECT CHAR_LENGTH(NOME) FROM ENTIDADES WHERE CODIGO = 'C050'").toInt(), 60);

    // Saved into a column shorter than the one it was read from: the save names the field.
    auto zonas = entidades();
    // The field was read from a column of 60, but this statement saves it into one of 30. The 40
    // characters pass the check on entry and can be refused only when the row is posted.
    zonas->setInsertSql(QStringLiteral("INSERT INTO ZONAS (CODIGO, NOME) VALUES ('CEN', :NOME)"));
    zonas->open();
    zonas->fieldByName("NOME").setDisplayLabel(QStringLiteral("Nome"));
    zonas->append();
    zonas->setValue("CODIGO", "C051");
    zonas->setValue("NOME", QString(40, QLatin1Char('z')));
    try {
        zonas->post();
        ADD_FAILURE() << "saved";
    } catch (const DataSetError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("O texto de \"Nome\" tem 40 caracteres, mais do que os 30 que o campo "
                                 "guarda."));
    }
    // As with other failed posts, the row stays open for correction.
    EXPECT_EQ(zonas->state(), DataSetState::Insert);
}

// The update runs without a database error but finds no row, and that must count as a failure
// instead of passing for a saved change.
TEST_F(FibDataSetTest, UpdateOfARowGoneElsewhereFails) {
    auto ds = entidades();
    ds->open();
    ds->edit();
    ds->setValue("NOME", "Ana Maria");
    // Deletes the row under edit, the first in code order, from another transaction.
    run("DELETE FROM ENTIDADES WHERE ID = 1");
    EXPECT_THROW(ds->post(), DataSetError);
    // The typed values are kept, and leaving the edit is up to the caller.
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    ds->cancel();
}

// A data set with nothing but a select can be read, but refuses to begin a change instead of
// failing later at the post.
TEST_F(FibDataSetTest, WithoutStatementsTheDataSetRefusesChanges) {
    FibDataSet ds(s.db());
    ds.setSelectSql("SELECT CODIGO, NOME FROM ZONAS");
    ds.open();
    EXPECT_THROW(ds.append(), DataSetError);
    EXPECT_THROW(ds.edit(), DataSetError);
    EXPECT_THROW(ds.deleteRecord(), DataSetError);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

// Field definitions come from the description of the prepared select, so they can be checked
// before any row is read.
TEST_F(FibDataSetTest, FieldsCarryTypeSizeAndOrigin) {
    auto ds = entidades();
    ds->prepareFields(); // without opening
    ASSERT_EQ(ds->fieldCount(), 7);
    struct Case {
        const char* name;
        FieldType type;
        int size;
        int scale;
        bool required;
        const char* origin;
    };
    // Size is counted in characters for texts and in bytes for numbers: VARCHAR(10) gives 10, an
    // INTEGER gives 4. Required follows NOT NULL. DOBRO is an expression, so no column is its
    // origin.
    const Case cases[] = {
        {"ID", FieldType::Integer, 4, 0, true, "E.ID"},
        {"codigo", FieldType::String, 10, 0, true, "E.CODIGO"},
        {"ZONA", FieldType::FixedChar, 3, 0, false, "E.ZONA"},
        {"ZONA_NOME", FieldType::String, 30, 0, false, "Z.NOME"},
        {"SALDO", FieldType::BCD, 8, 2, false, "E.SALDO"},
        {"DOBRO", FieldType::BCD, 8, 2, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Field& f = ds->fieldByName(c.name);
        EXPECT_EQ(f.type(), c.type);
        EXPECT_EQ(f.size(), c.size);
        EXPECT_EQ(f.scale(), c.scale);
        EXPECT_EQ(f.required(), c.required);
        EXPECT_EQ(f.origin(), QString::fromLatin1(c.origin));
    }
    // Two ways to ask: one answers null for an unknown name, the other throws.
    EXPECT_EQ(ds->findField("NAO_HA"), nullptr);
    EXPECT_THROW(ds->fieldByName("NAO_HA"), DataSetError);

    // Two columns of one name: the second is numbered; a table without alias names itself.
    FibDataSet both(s.db());
    // Neither CODIGO has an alias, so the names clash and the second becomes CODIGO_1; the origin
    // still tells the tables apart.
    both.setSelectSql("SELECT ZONAS.CODIGO, E.CODIGO FROM ZONAS JOIN ENTIDADES E ON E.ZONA = ZONAS.CODIGO");
    both.open();
    EXPECT_EQ(both.fieldNames(), (QStringList{"CODIGO", "CODIGO_1"}));
    EXPECT_EQ(both.field(0).origin(), "ZONAS.CODIGO");
    EXPECT_EQ(both.field(1).origin(), "E.CODIGO");
}

// Conditions are named pieces that are switched on and off around the select's own WHERE, each
// bringing its parameters.
TEST_F(FibDataSetTest, ConditionsJoinTheWhereWithAnd) {
    auto ds = entidades();
    ds->setCondition("SetFilter", "E.ZONA = :ZONA", true, {{"ZONA", "NOR"}});
    // Added switched off: it is known to the data set but has no part in the statement until
    // enabled.
    ds->setCondition("cxFilter", "E.SALDO > :MINIMO", false, {{"MINIMO", 5}});
    // Not applied yet: the select runs as written.
    EXPECT_EQ(ds->effectiveSelectSql(), kDataSetSelect);
    ds->applyConditions();
    EXPECT_EQ(ds->effectiveSelectSql(),
              "SELECT E.ID, E.CODIGO, E.NOME, E.ZONA, Z.NOME AS ZONA_NOME, E.SALDO, E.SALDO * 2 AS DOBRO "
              "FROM ENTIDADES E LEFT JOIN ZONAS Z ON Z.CODIGO = E.ZONA WHERE (E.ID > 0) AND (E.ZONA = :ZONA) "
              "ORDER BY E.CODIGO");
    ds->open();
    EXPECT_EQ(ds->recordCount(), 2); // Ana, Carla

    ds->close();
    // Once conditions have been applied, switching one changes the statement without applying
    // again. The set is closed first, so the next open runs the new text.
    ds->setConditionEnabled("cxFilter", true);
    // The select's own condition is kept apart and doesn't grow with the added ones.
    EXPECT_EQ(ds->mainWhereClause(), "E.ID > 0");
    EXPECT_TRUE(
        ds->effectiveSelectSql().contains("WHERE (E.ID > 0) AND (E.ZONA = :ZONA) AND (E.SALDO > :MINIMO)"));
    ds->open();
    // Of the two NOR rows, Ana has 10.5 and passes the minimum of 5; Carla has 0 and doesn't.
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->value("NOME").toString(), "Ana");

    ds->close();
    ds->setConditionEnabled("SetFilter", false);
    ds->setConditionEnabled("cxFilter", false);
    ds->open();
    EXPECT_EQ(ds->recordCount(), 3);
    // With no condition enabled the text comes back exactly as written, without the added
    // brackets.
    EXPECT_EQ(ds->effectiveSelectSql(), kDataSetSelect);
}

// With no WHERE in the select, one is created before the real ORDER BY. The words inside the
// comment must not be taken for it, and ROWS stays at the end.
TEST_F(FibDataSetTest, ConditionsOnASelectWithoutWhere) {
    FibDataSet ds(s.db());
    ds.setSelectSql("SELECT CODIGO FROM ZONAS /* ORDER BY NOME */ ORDER BY CODIGO ROWS 10");
    ds.setCondition("SetFilter", "NOME STARTING WITH 'S'");
    ds.applyConditions();
    EXPECT_EQ(ds.effectiveSelectSql(), "SELECT CODIGO FROM ZONAS /* ORDER BY NOME */ WHERE (NOME STARTING "
                                       "WITH 'S') ORDER BY CODIGO ROWS 10");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.value("CODIGO").toString(), "SUL");
}

// A macro is replaced in the text before the statement is prepared, so it can stand for a table
// name, which a parameter can't.
TEST_F(FibDataSetTest, MacroTakesItsDefaultOrTheValueSet) {
    FibDataSet ds(s.db());
    ds.setSelectSql("SELECT NOME FROM @@TN%TAB_CARGOS@ WHERE ID = 1");
    EXPECT_EQ(ds.effectiveSelectSql(), "SELECT NOME FROM TAB_CARGOS WHERE ID = 1");
    ds.open();
    EXPECT_EQ(ds.value("NOME").toString(), "Gerente");
    ds.close();
    // The name is matched whatever its case. The set is closed here because a new table means a
    // new statement.
    ds.setMacro("tn", "TAB_OUTROS");
    ds.open();
    EXPECT_EQ(ds.value("NOME").toString(), "Outro");
}

TEST_F(FibDataSetTest, OrderClauseChangesTheOrder) {
    auto ds = entidades();
    EXPECT_EQ(ds->orderClause(), "E.CODIGO");
    // Replaces the ORDER BY and leaves the WHERE alone.
    ds->setOrderClause("E.SALDO DESC");
    EXPECT_TRUE(ds->effectiveSelectSql().endsWith("WHERE E.ID > 0 ORDER BY E.SALDO DESC"));
    ds->open();
    QStringList names;
    for (ds->first(); !ds->eof(); ds->next()) names << ds->value("NOME").toString();
    // By falling balance: 200, 10.5 and 0.
    EXPECT_EQ(names, (QStringList{"Bruno", "Ana", "Carla"}));
}

// A list of every column reads only those asked for (and the key), the others staying
// null in their places, under its conditions and order; asking for none reads them all.
TEST_F(FibDataSetTest, ASelectOfEveryColumnReadsOnlyThoseAskedFor) {
    // The condition and the order name columns that aren't asked for, which must still work though
    // their values are not read.
    FibDataSet ds(s.db());
    ds.setSelectSql("SELECT * FROM ENTIDADES ORDER BY SALDO DESC");
    ds.setCondition("zona", "ZONA = :Z", true, {{"Z", "NOR"}});
    ds.applyConditions();
    ds.setFieldsRead({"nome"});
    ds.open();
    // The star has been replaced by a list of columns in the statement that reads the rows.
    EXPECT_FALSE(ds.rowsSelectSql().contains("*"));
    // All five fields still exist, so code that looks them up by name or position finds them;
    // those not read are null.
    EXPECT_EQ(ds.fieldCount(), 5);
    QStringList lidos;
    for (ds.first(); !ds.eof(); ds.next())
        lidos << QStringLiteral("%1 %2 %3")
                     .arg(ds.value("ID").toInt())
                     .arg(ds.value("NOME").toString())
                     .arg(ds.value("SALDO").isNull() ? "-" : "?");
    // The dash shows SALDO as null although the table has values for it, and the rows are still
    // sorted by it.
    EXPECT_EQ(lidos, (QStringList{"1 Ana -", "3 Carla -"}));
    EXPECT_TRUE(ds.readsField("NOME"));
    EXPECT_TRUE(ds.readsField("ID"));
    EXPECT_FALSE(ds.readsField("SALDO"));
    EXPECT_FALSE(ds.readsField("CODIGO"));

    ds.setFieldsRead({});
    // Reads the rows again with the full list, which fills the values left null before.
    ds.refresh();
    EXPECT_EQ(ds.rowsSelectSql(), ds.effectiveSelectSql());
    EXPECT_TRUE(ds.readsField("SALDO"));
    ds.first();
    EXPECT_DOUBLE_EQ(ds.value("SALDO").toDouble(), 10.5);
    EXPECT_EQ(ds.value("CODIGO").toString(), "C001");
}

// A list of named columns reads the items asked for, and leaves out a look-up join (on a
// unique key of its table) that nothing read, filtered or sorted names; any other join stays.
TEST_F(FibDataSetTest, ANamedListReadsItsItemsAskedForAndOnlyTheLookUpsTheyNeed) {
    // Shared by the first four cases. CODIGO is the primary key of ZONAS, so this join matches at
    // most one row and dropping it can't change how many rows come back.
    const QString zona = "SELECT E.ID, E.NOME, Z.NOME AS ZONA_NOME, E.SALDO FROM ENTIDADES E "
                         "LEFT JOIN ZONAS Z ON (Z.CODIGO = E.ZONA) ";
    struct Caso {
        const char* nome;
        QString sql;
        QStringList lidos;
        const char* junta; // the join's text, in the narrowed statement or not
        bool fica;
        QStringList linhas; // "NOME ZONA_NOME SALDO", '-' for a value not read
    };
    // The cases go from a join nothing needs to joins kept for a value read, a condition, an
    // order, and the number of rows. In the last, Ana and Carla share the zone NOR, so each
    // matches both and comes twice: five rows in all.
    const Caso casos[] = {
        {"the look-up not read goes",
         zona + "ORDER BY E.ID",
         {"NOME"},
         "ZONAS",
         false,
         {"Ana - -", "Bruno - -", "Carla - -"}},
        {"the look-up read stays",
         zona + "ORDER BY E.ID",
         {"ZONA_NOME"},
         "ZONAS",
         true,
         {"- Norte -", "- Sul -", "- Norte -"}},
        {"a condition names it",
         zona + "WHERE Z.NOME = 'Sul' ORDER BY E.ID",
         {"NOME"},
         "ZONAS",
         true,
         {"Bruno - -"}},
        {"the order names it",
         zona + "ORDER BY Z.NOME DESC, E.ID",
         {"NOME"},
         "ZONAS",
         true,
         {"Bruno - -", "Ana - -", "Carla - -"}},
        // Not on a unique key: it may repeat rows, so it stays.
        {"a join that may repeat rows",
         "SELECT E.ID, E.NOME, O.NOME AS OUTRA FROM ENTIDADES E LEFT JOIN ENTIDADES O ON (O.ZONA = E.ZONA) "
         "ORDER BY E.ID, O.ID",
         {"NOME"},
         "O.ZONA",
         true,
         {"Ana - -", "Ana - -", "Bruno - -", "Carla - -", "Carla - -"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        FibDataSet ds(s.db());
        ds.setSelectSql(c.sql);
        ds.setFieldsRead(c.lidos);
        ds.open();
        // In every case the list is narrowed, even where the join stays.
        EXPECT_NE(ds.rowsSelectSql(), ds.effectiveSelectSql());
        EXPECT_EQ(ds.rowsSelectSql().contains(c.junta), c.fica) << ds.rowsSelectSql().toStdString();
        QStringList linhas;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList l;
            for (const char* f : {"NOME", "ZONA_NOME", "SALDO"}) {
                // The last select has no ZONA_NOME or SALDO, so a missing field is shown with the
                // same dash as a value not read.
                const int i = ds.fieldIndex(f);
                const QVariant v = i < 0 ? QVariant() : ds.value(f);
                l << (v.isNull() ? QStringLiteral("-") : v.toString());
            }
            linhas << l.join(' ');
        }
        EXPECT_EQ(linhas, c.linhas);
    }
}

// Selects whose list would change meaning, or rows that may be written back, read every
// column whatever was asked for.
TEST_F(FibDataSetTest, OtherSelectsAndWritableRowsReadEveryColumn) {
    // The counterpart of the two tests before it: for these the statement that reads the rows must
    // be the whole select.
    struct Caso {
        const char* sql;
        bool escreve;
    };
    // Each case shows a reason to leave the list alone: aggregates, DISTINCT, a name that occurs
    // twice, an order by position and a UNION, all of which depend on the list itself. The last is
    // a plain select that could be narrowed but for its update statement.
    const Caso casos[] = {
        {"SELECT COUNT(*) AS N, MAX(E.NOME) AS NOME, 10.5 AS SALDO FROM ENTIDADES E WHERE E.ID = 1", false},
        {"SELECT DISTINCT E.NOME, E.SALDO FROM ENTIDADES E WHERE E.ID = 1", false},
        {"SELECT * FROM ENTIDADES E JOIN ZONAS Z ON Z.CODIGO = E.ZONA WHERE E.ID = 1", false}, // NOME twice
        {"SELECT * FROM ENTIDADES WHERE ID = 1 ORDER BY 3", false},                  // order by position
        {"SELECT * FROM ENTIDADES WHERE ID = 1 UNION ALL SELECT * FROM ENTIDADES WHERE ID = 1", false},
        {"SELECT DISTINCT * FROM ENTIDADES WHERE ID = 1", false},
        {"SELECT * FROM ENTIDADES WHERE ID = 1", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        FibDataSet ds(s.db());
        ds.setSelectSql(c.sql);
        // With an update statement the rows can be written back, and it sets SALDO: a column left
        // unread would be saved as null over the stored value.
        if (c.escreve) ds.setUpdateSql("UPDATE ENTIDADES SET NOME = :NOME, SALDO = :SALDO WHERE ID = :OLD_ID");
        ds.setFieldsRead({"NOME"});
        ds.open();
        EXPECT_EQ(ds.rowsSelectSql(), ds.effectiveSelectSql());
        EXPECT_TRUE(ds.readsField("SALDO"));
        // SALDO wasn't asked for, so its real value here proves that it was read.
        EXPECT_DOUBLE_EQ(ds.value("SALDO").toDouble(), 10.5);
    }
}

// Parameters are listed by name without the colon, and set whatever the case of the name.
TEST_F(FibDataSetTest, SelectParametersAreBound) {
    FibDataSet ds(s.db());
    ds.setSelectSql("SELECT NOME FROM ENTIDADES WHERE ZONA = :ZONA ORDER BY ID");
    EXPECT_EQ(ds.paramNames(), QStringList{"ZONA"});
    ds.setParam("zona", "SUL");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.value("NOME").toString(), "Bruno");
}

// Rows come from the server as they are needed, and the test watches how many have been read after
// each operation.
TEST_F(FibDataSetTest, RowsAreReadAsNeeded) {
    // Adds keys 100 to 1099, a thousand rows, to the three of the schema: 1003.
    s.exec("SET TERM ^ ;\n"
           "EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 1100) DO BEGIN "
           "INSERT INTO ENTIDADES (ID, CODIGO, NOME) VALUES (:I, 'X' || :I, 'Nome ' || :I); I = I + 1; END "
           "END^\n"
           "SET TERM ; ^\n");
    auto ds = entidades();
    ds->open();
    // Opening reads just the first row, enough to stand on.
    EXPECT_EQ(ds->displayRowCount(), 1);
    EXPECT_TRUE(ds->canFetchMore());
    // Locating reads on until it finds the row.
    ASSERT_TRUE(ds->locate("CODIGO", "X500"));
    EXPECT_EQ(ds->value("NOME").toString(), "Nome 500");
    EXPECT_LT(ds->displayRowCount(), 1003);
    // Reading the rest to count them must not move the cursor, checked on the next line.
    EXPECT_EQ(ds->recordCount(), 1003); // counting reads the rest
    EXPECT_EQ(ds->value("CODIGO").toString(), "X500");
    ds->last();
    EXPECT_EQ(ds->recordCount(), 1003);
    EXPECT_FALSE(ds->canFetchMore());
    EXPECT_TRUE(ds->eof());
}

// Checks the walk that reuses one record for all rows, for long results that needn't be held in
// memory.
TEST_F(FibDataSetTest, AForwardWalkKeepsOnlyTheRowItStandsOn) {
    auto ds = entidades();
    // A calculated value must follow each row read into the same record.
    ds->addCalculatedField("NOME_ZONA", FieldType::String, 60);
    // Runs again for each row read; a value left over from the row before would show up in the
    // list below.
    ds->onCalcFields = [](DataSet& d) {
        d.setValue("NOME_ZONA", d.value("NOME").toString() + "/" + d.value("ZONA_NOME").toString());
    };
    QStringList vistos;
    // openForward answers whether there is a first row and nextForward whether there is another,
    // so the loop also copes with an empty result.
    for (bool ha = ds->openForward(); ha; ha = ds->nextForward()) {
        EXPECT_EQ(ds->recordCount(), 1);
        vistos << ds->value("NOME_ZONA").toString();
    }
    EXPECT_EQ(vistos, (QStringList{"Ana/Norte", "Bruno/Sul", "Carla/Norte"}));
    // Asking again past the end answers false again.
    EXPECT_FALSE(ds->nextForward());
    ds->close();
    // Closing ends the forward mode, so the same data set can then be opened in the usual way.
    EXPECT_FALSE(ds->forwardOnly());
    // Opened as usual afterwards, every row is kept again.
    ds->open();
    EXPECT_EQ(ds->recordCount(), 3);

    FibDataSet nenhum(s.db());
    nenhum.setSelectSql("SELECT NOME FROM ENTIDADES WHERE ZONA = :ZONA");
    nenhum.setParam("ZONA", "OES");
    // No zone matches, so there is no first row and the loop form above would not be entered.
    EXPECT_FALSE(nenhum.openForward());
    EXPECT_FALSE(nenhum.nextForward());
}

// An append must stand after all the rows of the select, including those the server hasn't sent
// yet.
TEST_F(FibDataSetTest, AppendGoesAfterRowsNotYetRead) {
    s.exec("SET TERM ^ ;\n"
           "EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 400) DO BEGIN "
           "INSERT INTO ENTIDADES (ID, CODIGO, NOME) VALUES (:I, 'X' || :I, 'Nome ' || :I); I = I + 1; END "
           "END^\n"
           "SET TERM ; ^\n");
    auto ds = entidades();
    ds->open();
    ASSERT_TRUE(ds->canFetchMore());
    ds->append();
    // 300 rows added and 3 from the schema take numbers 0 to 302, so the new one is 303.
    EXPECT_EQ(ds->recNo(), 303);
    EXPECT_EQ(ds->currentDisplayRow(), 303);
    ds->cancel();
}

// Each case starts on the first row and searches with its own options; the row found, or staying
// put, is the result.
TEST_F(FibDataSetTest, LocateAndLookupOptions) {
    auto ds = entidades();
    ds->open();
    struct Case {
        const char* fields;
        QVariant values;
        LocateOptions options;
        const char* found; // CODIGO, or null when none
    };
    // Without options a text must match fully and in case, so bruno finds nothing. Several fields
    // are separated by semicolons and take a list of values in the same order.
    const Case cases[] = {
        {"NOME", "bruno", {}, nullptr},
        {"NOME", "bruno", LocateOption::CaseInsensitive, "C002"},
        {"NOME", "Car", LocateOption::PartialKey, "C003"},
        {"NOME", "car", LocateOption::PartialKey | LocateOption::CaseInsensitive, "C003"},
        {"ZONA;SALDO", QVariantList{"NOR", 0}, {}, "C003"},
        {"ID", "2", {}, "C002"}, // converted to the field's type
        {"SALDO", 10.5, {}, "C001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Goes back to row 0, so a search that fails can be seen to leave the cursor there.
        ds->first();
        const bool ok = ds->locate(c.fields, c.values, c.options);
        EXPECT_EQ(ok, c.found != nullptr);
        if (c.found)
            EXPECT_EQ(ds->value("CODIGO").toString(), c.found);
        else
            EXPECT_EQ(ds->recNo(), 0); // stays where it was
    }
    ds->first();
    EXPECT_EQ(ds->lookup("CODIGO", "C002", "NOME").toString(), "Bruno");
    // Several result fields give a list, in the order named; a single one gives the bare value.
    EXPECT_EQ(ds->lookup("CODIGO", "C002", "NOME;ZONA").toList(), (QVariantList{"Bruno", "SUL"}));
    EXPECT_FALSE(ds->lookup("CODIGO", "C999", "NOME").isValid());
    // Unlike locate, a lookup leaves the cursor where it was, found or not.
    EXPECT_EQ(ds->recNo(), 0);
}

// Compares the generated statements by their text, then uses them for an insert, an update and a
// delete.
TEST_F(FibDataSetTest, GeneratedStatementsWork) {
    FibDataSet ds(s.db());
    ds.setSelectSql("SELECT E.ID, E.CODIGO, E.NOME, Z.NOME AS ZONA_NOME FROM ENTIDADES E "
                    "LEFT JOIN ZONAS Z ON Z.CODIGO = E.ZONA ORDER BY E.ID");
    ds.setUpdateTableName("ENTIDADES");
    ds.setKeyFields("ID");
    ds.setKeyGenerator("ID");
    // Called once the select, the table name and the key are known, since all three go into the
    // statements.
    ds.generateModifySql();
    // ZONA_NOME is missing here because it belongs to ZONAS, not to the table being updated.
    EXPECT_EQ(ds.insertSql(), "INSERT INTO ENTIDADES (ID,CODIGO,NOME) VALUES (:ID,:CODIGO,:NOME)");
    EXPECT_EQ(ds.updateSql(), "UPDATE ENTIDADES SET ID=:ID,CODIGO=:CODIGO,NOME=:NOME WHERE ID=:OLD_ID");
    EXPECT_EQ(ds.deleteSql(), "DELETE FROM ENTIDADES WHERE ID=:OLD_ID");
    // The refresh statement is the select with its order removed and the key as condition, so the
    // joined column comes along.
    EXPECT_EQ(ds.refreshSql(), "SELECT E.ID, E.CODIGO, E.NOME, Z.NOME AS ZONA_NOME FROM ENTIDADES E "
                               "LEFT JOIN ZONAS Z ON Z.CODIGO = E.ZONA WHERE (E.ID=:ID)");
    ds.open();
    ds.append();
    ds.setValue("CODIGO", "G1");
    ds.post();
    EXPECT_EQ(fresh("SELECT CODIGO FROM ENTIDADES WHERE ID = :ID", {{"ID", ds.value("ID")}}).toString(),
              "G1");
    ds.edit();
    ds.setValue("NOME", "Gerado");
    ds.post();
    EXPECT_EQ(fresh("SELECT NOME FROM ENTIDADES WHERE CODIGO = 'G1'").toString(), "Gerado");
    ds.deleteRecord();
    EXPECT_FALSE(fresh("SELECT ID FROM ENTIDADES WHERE CODIGO = 'G1'").isValid());
}

// Posts the same values through two data sets, one leaving null columns out of the insert and one
// binding all of them, and compares what the database stored.
TEST_F(FibDataSetInsertTest, LeavingOutNullColumnsStoresWhatBindingEveryColumnStored) {
    // Has milliseconds, so a loss of precision in either way of writing would show.
    const QDateTime marca(QDate(2027, 3, 1), QTime(10, 30, 15, 250));
    const struct {
        const char* name;
        QVariantMap values;
    } cases[] = {
        {"every column null", {}},
        {"the defaulted columns null, the rest set",
         {{"CODIGO", "A1"},
          {"QTD", 2.5},
          {"PRECO", 3.1},
          {"DATA", QDate(2027, 3, 1)},
          {"MARCA", marca},
          {"OBS", "nota"},
          {"ORIGEM", "MAN"}}},
        {"a wide row",
         {{"CODIGO", "A2"},
          {"QTD", -1.25},
          {"PRECO", 0},
          {"DATA", QDate(2027, 12, 31)},
          {"MARCA", marca},
          {"OBS", QString(3000, QLatin1Char('x'))},
          {"ESTADO", 2},
          {"FECHADO", 1},
          {"ORIGEM", "MAN"}}},
        {"the defaulted columns set, the rest null", {{"ESTADO", 0}, {"FECHADO", 1}}},
        {"empty texts are not null", {{"CODIGO", ""}, {"OBS", ""}, {"ORIGEM", ""}}},
        {"a few values", {{"QTD", 0.0}, {"OBS", "só isto"}}},
    };
    auto leftOut = largas(true);
    auto everyColumn = largas(false);
    for (const auto& c : cases) {
        const int a = append(*leftOut, c.values);
        const int b = append(*everyColumn, c.values);
        // The two rows have different keys, which is why stored() leaves the key out.
        EXPECT_EQ(stored(a), stored(b)) << c.name;
    }
    // A null is written where the table has a default, as an explicit null stores it; the
    // trigger sees the other nulls as before.
    const int nulls = append(*leftOut, {});
    const QVariantList row = stored(nulls);
    // Had the column been left out, the table would have stored 7. A null the data set holds must
    // stay null, so such a column is written explicitly.
    EXPECT_TRUE(row[6].isNull()) << "ESTADO, whose column has a default";
    EXPECT_TRUE(row[7].isNull()) << "FECHADO, whose domain has a default";
    // ORIGEM has no default, so it can be left out; the trigger finds it null and fills it as it
    // would after an explicit null.
    EXPECT_EQ(row[8].toString(), "TRG");
    // Those defaults are real: an insert that leaves the columns out takes them.
    run(QStringLiteral("INSERT INTO LARGAS (CODIGO) VALUES ('P')"));
    EXPECT_EQ(fresh(QStringLiteral("SELECT ESTADO FROM LARGAS WHERE CODIGO = 'P'")).toInt(), 7);
    EXPECT_EQ(fresh(QStringLiteral("SELECT FECHADO FROM LARGAS WHERE CODIGO = 'P'")).toInt(), 0);
}

// Each set of columns left out needs its own insert statement. The test checks that statements are
// reused, that values never slip into the wrong column, and that the number kept is limited.
TEST_F(FibDataSetInsertTest, OneStatementPerSetOfColumnsLeftOutAndFewOfThem) {
    auto ds = largas(true);
    // Rows of two shapes, alternating: two statements, each value stored where a row before
    // left that column out.
    QVector<int> ids;
    for (int i = 0; i < 40; ++i) {
        QVariantMap v{{"CODIGO", QStringLiteral("L%1").arg(i)}};
        // Odd rows have a quantity and even ones don't, so the two statements take turns and a
        // value left bound from an earlier row would be noticed.
        if (i % 2) v.insert("QTD", i);
        ids << append(*ds, v);
    }
    EXPECT_EQ(ds->preparedInsertPatterns(), 2);
    for (int i = 0; i < 40; ++i) {
        // Position 1 is QTD in the stored columns.
        const QVariant qtd = stored(ids[i])[1];
        if (i % 2)
            EXPECT_EQ(qtd.toDouble(), i) << i;
        else
            EXPECT_TRUE(qtd.isNull()) << i;
    }
    // Every combination of five columns: 32 shapes, the statements kept stay bounded.
    const QStringList columns{"CODIGO", "QTD", "PRECO", "DATA", "OBS"};
    const QVariantList values{"M", 4.5, 7.25, QDate(2027, 1, 2), "obs"};
    // Each bit of the mask stands for one column: 5 is 00101 in binary, which sets CODIGO and
    // PRECO and leaves the other three null.
    for (int mask = 0; mask < 32; ++mask) {
        QVariantMap v;
        for (int c = 0; c < columns.size(); ++c)
            if (mask & (1 << c)) v.insert(columns[c], values[c]);
        const QVariantList row = stored(append(*ds, v));
        for (int c = 0; c < columns.size(); ++c) {
            // The first four columns have the same positions in the stored row; OBS is the fifth
            // here but stands at 5 there, because MARCA comes between.
            const QVariant got = row[c == 4 ? 5 : c];
            if (mask & (1 << c))
                EXPECT_EQ(got.toString(), values[c].toString()) << mask << " " << columns[c].toStdString();
            else
                EXPECT_TRUE(got.isNull()) << mask << " " << columns[c].toStdString();
        }
    }
    // 32 shapes have gone through, yet 8 statements are kept, and the rows checked above were
    // right all the same.
    EXPECT_EQ(ds->preparedInsertPatterns(), 8);
    // Only columns the table has no default for, all null: the row takes the table's
    // defaults for the columns the data set does not write, as it did.
    auto curto = largas(true, QStringLiteral("CODIGO"));
    const QVariantList row = stored(append(*curto, {}));
    EXPECT_TRUE(row[0].isNull());
    // This data set doesn't know ESTADO at all, so the table's default of 7 applies. In the
    // earlier test the data set had the field, held null in it, and null was stored.
    EXPECT_EQ(row[6].toInt(), 7);
    EXPECT_EQ(row[7].toInt(), 0);
}

// Which columns may be left out depends on the table's defaults, and those can change while a data
// set is open.
TEST_F(FibDataSetInsertTest, AColumnGivenADefaultLaterIsWrittenNullAgain) {
    auto ds = largas(true);
    append(*ds, {{"QTD", 1}});
    // From here on, leaving CODIGO out would store NOVO instead of the null the data set holds.
    s.exec(QStringLiteral("ALTER TABLE LARGAS ALTER CODIGO SET DEFAULT 'NOVO';\nCOMMIT;"));
    run(QStringLiteral("INSERT INTO LARGAS (QTD) VALUES (-1)"));
    EXPECT_EQ(fresh(QStringLiteral("SELECT CODIGO FROM LARGAS WHERE QTD = -1")).toString(), "NOVO");
    // Rows of the shape met before and of a new one.
    for (const QVariantMap& v : {QVariantMap{{"QTD", 2}}, QVariantMap{{"PRECO", 3}}}) {
        const int id = append(*ds, v);
        // The first row has the shape whose statement was prepared before the change, so that
        // statement must not be used again as it was.
        EXPECT_TRUE(stored(id)[0].isNull()) << v.firstKey().toStdString();
    }
}

// With automatic commit off, a post runs its statement in the caller's transaction and leaves it
// open.
TEST_F(FibDataSetTest, AutoCommitOffLeavesTheCommitToTheCaller) {
    // Declared before the data set that uses it, so it is destroyed after it.
    db::Transaction upd(s.db(), db::TransactionOptions::writing());
    auto ds = entidades();
    ds->setUpdateTransaction(&upd);
    ds->setAutoCommit(false);
    ds->open();
    ds->edit();
    ds->setValue("NOME", "Pendente");
    ds->post();
    EXPECT_EQ(ds->value("NOME").toString(), "Pendente");
    // The data set shows the new name while other transactions still see Ana, which proves that
    // the post didn't commit.
    EXPECT_EQ(fresh("SELECT NOME FROM ENTIDADES WHERE ID = 1").toString(), "Ana");
    upd.commit();
    EXPECT_EQ(fresh("SELECT NOME FROM ENTIDADES WHERE ID = 1").toString(), "Pendente");
    // The select's cursor is in another transaction and still reads.
    ds->next();
    EXPECT_EQ(ds->value("CODIGO").toString(), "C002");
}

// Copies rows to a memory table, changes them there and inserts them as new rows through the
// statements of the original data set.
TEST_F(FibDataSetTest, RowsCopyIntoAMemoryTableAndBack) {
    auto ds = entidades();
    ds->open();
    MemTable mem;
    mem.createFieldsFrom(*ds);
    // The copied fields don't take over the NOT NULL of the database, so the memory table can hold
    // rows without a key or code for a while.
    EXPECT_FALSE(mem.fieldByName("CODIGO").required());
    EXPECT_EQ(mem.loadFromDataSet(*ds), 3);
    EXPECT_EQ(ds->recNo(), 0); // the source did not move
    mem.first();
    EXPECT_EQ(mem.value("ZONA_NOME").toString(), "Norte");

    // New codes, then written back through the data set's statements.
    for (mem.first(); !mem.eof(); mem.next()) {
        mem.edit();
        // A null key makes the data set take a new one from the generator; the old one would clash
        // with the row it was copied from.
        mem.setValue("ID", QVariant());
        // CODIGO is unique in the table, so the copies need codes of their own: C002 becomes
        // NC002.
        mem.setValue("CODIGO", "N" + mem.value("CODIGO").toString());
        mem.post();
    }
    EXPECT_EQ(mem.saveToDataSet(*ds), 3);
    // The three original rows are still there beside the three copies.
    EXPECT_EQ(fresh("SELECT COUNT(*) FROM ENTIDADES").toInt(), 6);
    EXPECT_EQ(fresh("SELECT NOME FROM ENTIDADES WHERE CODIGO = 'NC002'").toString(), "Bruno");
}

// The same text field must accept numbers typed with a decimal comma and numbers written by
// programs with a point.
TEST(FieldValues, NumbersAreReadAsTypedHereAndAsProgramsWriteThem) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"50.000,00", true, 50000.0}, {"12,5", true, 12.5},   {"12.5", true, 12.5}, {"1.000.000", true, 1e6},
        {"1,000.50", true, 1000.5},   {"-3,25", true, -3.25}, {"abc", false, 0},    {"1,2,3", false, 0},
    };
    // Where both signs occur, the last one is the decimal sign: 50.000,00 is fifty thousand and
    // 1,000.50 is a thousand and a half. A single point is decimal, as in 12.5, but repeated
    // points separate thousands. Repeated commas, as in 1,2,3, are refused.
    for (const auto& c : cases) {
        bool ok = false;
        const QVariant v = kv::toFieldValue(QString::fromLatin1(c.text), kv::FieldType::Float, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v.toDouble(), c.value) << c.text;
        }
    }
    bool ok = false;
    // Grouping points are accepted for whole numbers too.
    EXPECT_EQ(kv::toFieldValue(QStringLiteral("1.500.000"), kv::FieldType::Integer, &ok).toInt(), 1500000);
    EXPECT_TRUE(ok);
}
