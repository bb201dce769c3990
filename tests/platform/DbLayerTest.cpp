/*
 * Runs the database layer against a real engine and checks what its callers get back: rows,
 * converted types, error kinds and the texts a user reads. The usual path is a ScratchDatabase
 * filled by a schema script, a Transaction on its attachment, and a Query, StoredProc or
 * ScriptRunner working inside that transaction; failures come back as DbError. Objects are
 * declared after what they depend on, so that a query goes before its transaction and a
 * transaction before its database. Rows that another transaction must see are committed first. The
 * script and parameter parsers are also tested alone, on text, with no database.
 */
#include "TestSupport.h"
#include "LockWaits.h"
#include "platform/db/FbClient.h"

#include <dlfcn.h>

#include "platform/db/PlainDateTime.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace kv::db;
using kvtest::ScratchDatabase;

namespace {

// Run through ScriptRunner, so the schema is itself a test of SET TERM and of a semicolon inside a
// comment. The COMMIT before the last INSERT is needed because a new table is usable only once its
// creation is committed. Several tests count on PAIS holding exactly one row, with ID 1.
const char* kDbLayerSchema = R"(
CREATE TABLE PAIS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40) NOT NULL);
CREATE TABLE CLIENTE (
  ID INTEGER NOT NULL PRIMARY KEY,
  CODIGO VARCHAR(10) NOT NULL UNIQUE,
  PAIS_ID INTEGER REFERENCES PAIS(ID),
  IDADE SMALLINT CHECK (IDADE >= 0)
);
CREATE EXCEPTION E_RECUSADO 'Operação recusada';
CREATE GENERATOR GEN_CLIENTE_ID;
SET TERM ^ ;
CREATE PROCEDURE SOMA (A INTEGER, B INTEGER) RETURNS (RESULTADO INTEGER)
AS
BEGIN
  -- a comment; with a semicolon
  RESULTADO = A + B;
  SUSPEND;
END^
CREATE PROCEDURE RECUSA RETURNS (RESULTADO INTEGER)
AS
BEGIN
  EXCEPTION E_RECUSADO;
END^
SET TERM ; ^
COMMIT;
INSERT INTO PAIS VALUES (1, 'Portugal');
)";

} // namespace

// Takes a database through its whole life, from a file that does not exist yet to one that is gone
// again.
TEST(DbLayer, CreateScriptProcedureAndDrop) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("new.fdb"));
    Database db;
    db.create(kvtest::localParams(file));
    EXPECT_TRUE(QFile::exists(file));
    {
        // Each transaction has a block of its own, so that it has ended before the next step;
        // drop() further down needs the database free of them.
        Transaction tr(db);
        ScriptRunner(tr).run(QString::fromUtf8(kDbLayerSchema));
        tr.commit();
    }
    {
        Transaction tr(db, TransactionOptions::reading());
        // The procedure was created as SOMA and is asked for in lower case, and its parameters are
        // set out of order and in mixed case. Names must match whatever their case: B = 40 and A =
        // 2 give 42.
        StoredProc sp(tr, QStringLiteral("soma"));
        EXPECT_TRUE(sp.info().selectable);
        EXPECT_EQ(sp.info().inputs, (QStringList{"A", "B"}));
        sp.setParam(QStringLiteral("b"), 40);
        sp.setParam(QStringLiteral("A"), 2);
        sp.execute();
        EXPECT_EQ(sp.output(QStringLiteral("RESULTADO")).toInt(), 42);
    }
    EXPECT_GE(db.serverVersion().major, 3);
    db.drop();
    EXPECT_FALSE(db.isConnected());
    EXPECT_FALSE(QFile::exists(file));
}

// The reader starts before the row is committed and stays open throughout, so the change from 0 to
// 1 can only come from read committed isolation: each new statement sees what has been committed
// by then. A snapshot transaction would still count 0 at the end.
TEST(DbLayer, ReadCommittedSeesOnlyCommittedRows) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    Transaction a(s.db(), TransactionOptions::writing());
    Transaction b(s.db(), TransactionOptions::reading());
    Query ins(a, QStringLiteral("INSERT INTO PAIS (ID, NOME) VALUES (:ID, :NOME)"));
    ins.setParam(QStringLiteral("ID"), 2);
    ins.setParam(QStringLiteral("NOME"), QStringLiteral("Espanha"));
    ins.execute();

    // A new Query each time runs the count afresh in the same transaction b; rows already fetched
    // would not show the later commit.
    auto count = [&] {
        Query q(b, QStringLiteral("SELECT COUNT(*) FROM PAIS WHERE ID = 2"));
        q.execute();
        q.next();
        return q.value(0).toInt();
    };
    EXPECT_EQ(count(), 0);
    a.commit();
    EXPECT_EQ(count(), 1);
}

// Covers the three ways an update can meet a locked row: fail at once, fail when the time-out
// ends, or succeed because the holder lets go in time.
TEST(DbLayer, UpdateConflictNoWaitAndLockTimeout) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    // The lock is held on another attachment, as another user's program would.
    Database other;
    other.attach(kvtest::localParams(s.file()));
    auto first = std::make_unique<Transaction>(other, TransactionOptions::writing());
    Query upd1(*first, QStringLiteral("UPDATE PAIS SET NOME = 'A' WHERE ID = 1"));
    upd1.execute();

    // Tries to update the row that `first` holds, in a transaction of its own that ends with the
    // call, so one attempt leaves no lock for the next. Both options must give the same error
    // kind, which is why the kind alone cannot show whether there was a wait.
    const auto conflict = [&](const TransactionOptions& options) {
        Transaction second(s.db(), options);
        Query upd2(second, QStringLiteral("UPDATE PAIS SET NOME = 'B' WHERE ID = 1"));
        try {
            upd2.execute();
            ADD_FAILURE() << "no conflict";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::UpdateConflict) << e.message().toStdString();
        }
    };
    // The monitoring's count of lock waits tells the two apart (as tests of what must not
    // wait use it).
    const qint64 waits = kvtest::recordLockWaits(s.db());
    // The count taken just before is the baseline: it must be unchanged after the no-wait attempt
    // and higher after the one with a time-out of 1.
    conflict(TransactionOptions::noWait());
    EXPECT_EQ(kvtest::recordLockWaits(s.db()), waits);
    conflict(TransactionOptions::writing(1)); // the time-out ends the wait
    EXPECT_GT(kvtest::recordLockWaits(s.db()), waits);

    // Within its lock time-out the statement waits for the holder: here the holder gives
    // up meanwhile and the update goes through.
    Transaction waiting(s.db(), TransactionOptions::writing(30));
    Query upd3(waiting, QStringLiteral("UPDATE PAIS SET NOME = 'C' WHERE ID = 1"));
    // The holder rolls back only once it sees the 'C' update running on the other attachment.
    // Rolling back earlier could free the row before the update starts, and the test would pass
    // without any wait. The thread works on `other` while the main thread is blocked on s.db().
    std::thread holder([&] {
        EXPECT_TRUE(kvtest::waitForStatementElsewhere(other, QStringLiteral("NOME = 'C'")));
        first->rollback();
    });
    // A throw is turned into a test failure here, so join() is still reached; destroying a
    // std::thread that has not been joined ends the whole program.
    EXPECT_NO_THROW(upd3.execute());
    holder.join();
    waiting.commit();
}

// Each case checks two texts: the engine's message, which must contain textPart, and the one made
// for the user by userMessage().
TEST(DbLayer, ConstraintViolationsArriveWithTheirKindsAndAPortugueseText) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    // This row is what the later cases collide with: its CODIGO 'C1' and ID 1 cause the
    // duplicates, and its reference to PAIS 1 is what stops that country from being deleted.
    s.exec(QStringLiteral("INSERT INTO CLIENTE (ID, CODIGO, PAIS_ID) VALUES (1, 'C1', 1);"));
    // Only CLIENTE and its CODIGO get captions. The cases show both outcomes: a duplicate there
    // reads "um cliente com Código", while PAIS falls back to "um registo" and the ID column to
    // its own name.
    setRowCaption(QStringLiteral("CLIENTE"), QStringLiteral("um cliente"));
    setColumnCaption(QStringLiteral("CLIENTE"), QStringLiteral("CODIGO"), QStringLiteral("Código"));
    struct Case {
        const char* sql;
        ErrorKind kind;
        const char* textPart;
        const char* user; // what the user reads; null: the engine's own text
    };
    // The kind is coarser than the user's text. ForeignKey covers both a reference to a missing
    // row and the deletion of a row in use, with a different sentence for each, and a missing NOT
    // NULL value counts as Check.
    const Case cases[] = {
        {"INSERT INTO CLIENTE (ID, CODIGO, PAIS_ID) VALUES (2, 'C2', 99)", ErrorKind::ForeignKey,
         "FOREIGN KEY", "O registo indicado não existe: escolha um que exista."},
        {"DELETE FROM PAIS WHERE ID = 1", ErrorKind::ForeignKey, "FOREIGN KEY",
         "Este registo não pode ser eliminado nem alterado: há outros registos que o usam."},
        {"INSERT INTO CLIENTE (ID, CODIGO) VALUES (3, 'C1')", ErrorKind::UniqueViolation, "UNIQUE",
         "Já existe um cliente com Código \"C1\"."},
        {"INSERT INTO CLIENTE (ID, CODIGO) VALUES (1, 'C9')", ErrorKind::UniqueViolation, "PRIMARY",
         "Já existe um cliente com ID \"1\"."},
        {"INSERT INTO PAIS (ID, NOME) VALUES (1, 'Espanha')", ErrorKind::UniqueViolation, "PRIMARY",
         "Já existe um registo com ID \"1\"."},
        {"INSERT INTO CLIENTE (ID, CODIGO, IDADE) VALUES (4, 'C4', -1)", ErrorKind::Check, "CHECK", nullptr},
        {"INSERT INTO CLIENTE (ID) VALUES (5)", ErrorKind::Check, "CODIGO",
         "O campo Código tem de ser preenchido."},
        {"INSERT INTO CLIENTE (ID, CODIGO) VALUES (6, 'muito comprido')", ErrorKind::Other, "truncation",
         "O texto é demasiado longo para o campo."},
        {"EXECUTE PROCEDURE RECUSA", ErrorKind::Exception, "Operação recusada", "Operação recusada"},
        {"SELECT * FROM NAO_EXISTE", ErrorKind::Other, "NAO_EXISTE", nullptr},
    };
    for (const Case& c : cases) {
        // A new transaction for each case, never committed, keeps the cases independent of one
        // another and of their order.
        Transaction tr(s.db());
        try {
            // The query is built inside the try because a bad statement, such as the one on
            // NAO_EXISTE, may fail at a different step from a constraint, and either must end in
            // the same handler.
            Query q(tr, QString::fromUtf8(c.sql));
            q.execute();
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.sql << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.textPart), Qt::CaseInsensitive))
                << c.sql << ": " << e.message().toStdString();
            EXPECT_NE(e.sqlCode(), 0);
            EXPECT_NE(e.gdsCode(), 0);
            EXPECT_EQ(userMessage(e), c.user ? QString::fromUtf8(c.user) : e.message()) << c.sql;
        }
    }
}

// Writes three rows through one prepared insert: one full of edge values, one with a tiny negative
// number and one of nulls. They are read back in a second transaction, after the commit, so the
// values come from the database and not from the parameters.
TEST(DbLayer, EveryTypeRoundTrips) {
    ScratchDatabase s;
    s.exec(QStringLiteral(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, B BIGINT, N NUMERIC(15,4), "
        "N2 NUMERIC(9,2), D DOUBLE PRECISION, F FLOAT, C CHAR(5), V VARCHAR(20), DT DATE, TM TIME, TS "
        "TIMESTAMP, "
        "BO BOOLEAN, TB BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY, OC CHAR(16) CHARACTER SET OCTETS);"));
    // Ten mebibytes is far beyond the 65535 bytes one blob segment can hold, so the value has to
    // be written and read in many pieces.
    QByteArray big(10 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) & 0xFF);
    // Sixteen bytes fill CHAR(16) exactly, so no padding is involved. The leading zero byte and
    // the bytes above 0x7F would not survive being handled as terminated or encoded text.
    const QByteArray guid = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QDateTime ts(QDate(2011, 3, 15), QTime(14, 30, 5, 123));

    Transaction tr(s.db());
    Query ins(tr, QStringLiteral(
                      "INSERT INTO T VALUES (:ID, :S, :I, :B, :N, :N2, :D, :F, :C, :V, :DT, :TM, :TS, :BO, "
                      ":TB, :BB, :OC)"));
    ins.setParam("ID", 1);
    ins.setParam("S", -32768);
    ins.setParam("I", 2147483647);
    // This is 2^53 + 1, the first whole number a double cannot hold; a conversion by way of double
    // would bring back 9007199254740992.
    ins.setParam("B", Q_INT64_C(9007199254740993));
    ins.setParam("N", 12345.6789);
    // A number given as text must be converted to the column's scale: "-0.01" at two decimals is
    // stored as -1.
    ins.setParam("N2", QStringLiteral("-0.01"));
    ins.setParam("D", 1.0 / 3.0);
    ins.setParam("F", 2.5);
    ins.setParam("C", QStringLiteral("ab"));
    ins.setParam("V", QStringLiteral("ãçéÂ"));
    ins.setParam("DT", QDate(2024, 2, 29));
    ins.setParam("TM", QTime(23, 59, 58, 500));
    ins.setParam("TS", ts);
    ins.setParam("BO", true);
    ins.setParam("TB", QStringLiteral("Olá, ação"));
    ins.setParam("BB", big);
    ins.setParam("OC", guid);
    ins.execute();
    // Only ID and N change for the second run. At four decimals -0.0001 is stored as -1, the
    // smallest step below zero, so a conversion that lost the sign or cut the fraction would show.
    ins.setParam("ID", 2);
    ins.setParam("N", -0.0001);
    ins.execute();
    // After clearing, only ID is given a value, so the other parameters must go in as null rather
    // than keep what the earlier rows had.
    ins.clearParams();
    ins.setParam("ID", 3);
    ins.execute();
    tr.commit();

    Transaction rd(s.db(), TransactionOptions::reading());
    Query q(rd, QStringLiteral("SELECT * FROM T ORDER BY ID"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("S").toInt(), -32768);
    EXPECT_EQ(q.value("I").toInt(), 2147483647);
    EXPECT_EQ(q.value("B").toLongLong(), Q_INT64_C(9007199254740993));
    EXPECT_DOUBLE_EQ(q.value("N").toDouble(), 12345.6789);
    EXPECT_DOUBLE_EQ(q.value("N2").toDouble(), -0.01);
    EXPECT_DOUBLE_EQ(q.value("D").toDouble(), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(q.value("F").toDouble(), 2.5);
    EXPECT_EQ(q.value("C").toString(), QStringLiteral("ab"));
    EXPECT_EQ(q.value("V").toString(), QStringLiteral("ãçéÂ"));
    EXPECT_EQ(q.value("DT").toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(q.value("TM").toTime(), QTime(23, 59, 58, 500));
    EXPECT_EQ(q.value("TS").toDateTime(), plainDateTime(ts.date(), ts.time()));
    EXPECT_EQ(q.value("BO").toBool(), true);
    EXPECT_EQ(q.value("TB").toString(), QStringLiteral("Olá, ação"));
    EXPECT_EQ(q.value("BB").toByteArray(), big);
    EXPECT_EQ(q.value("OC").toByteArray(), guid);

    const ColumnInfo& n = q.column(q.columnIndex("N"));
    EXPECT_EQ(n.type, ColumnType::Numeric);
    EXPECT_EQ(n.scale, 4);
    EXPECT_EQ(n.relation, QStringLiteral("T"));
    // The size is the declared length in characters, 20 for VARCHAR(20).
    EXPECT_EQ(q.column(q.columnIndex("V")).size, 20);
    EXPECT_EQ(q.column(q.columnIndex("TB")).type, ColumnType::TextBlob);

    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value("N").toDouble(), -0.0001);
    ASSERT_TRUE(q.next());
    // Starts at 1 because column 0 is the ID, the one value the third row has.
    for (int i = 1; i < q.columnCount(); ++i) EXPECT_TRUE(q.value(i).isNull()) << i;
    EXPECT_FALSE(q.next());
}

// The name is listed once but fills two places, and the ':X' inside quotes is neither. Setting "x"
// to 1 must fill both: were the second left null, its comparison would not be true and the count
// would be 0 instead of 1.
TEST(DbLayer, NamedParameterUsedTwiceBindsBothPlaces) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    Transaction tr(s.db());
    Query q(tr, QStringLiteral("SELECT COUNT(*) FROM PAIS WHERE ID = :X AND ID + 0 = :X AND NOME <> ':X'"));
    EXPECT_EQ(q.paramNames(), QStringList{"X"});
    EXPECT_EQ(q.paramCount(), 2);
    q.setParam("x", 1);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// The check has to come from the layer with the lengths in it, here 23 characters against the 10
// of CODIGO.
TEST(DbLayer, TextLongerThanItsParameterIsRefusedClearly) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    Transaction tr(s.db());
    // The parameter is named by its name, or by its place for a "?"; the length in characters.
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"SELECT ID FROM CLIENTE WHERE CODIGO = ?",
         "O texto do parâmetro 1 tem 23 caracteres, mais do que os 10 que o campo guarda."},
        {"SELECT ID FROM CLIENTE WHERE CODIGO = :CODIGO",
         "O texto de \"CODIGO\" tem 23 caracteres, mais do que os 10 que o campo guarda."},
    };
    for (const auto& c : cases) {
        Query q(tr, QString::fromUtf8(c.sql));
        // Places are counted from 0 here but from 1 in the message, and a named parameter can be
        // set by its place too. The call stands outside the try, so the refusal is expected from
        // execute(), not from here.
        q.setParam(0, QStringLiteral("a-value-longer-than-ten"));
        try {
            q.execute();
            ADD_FAILURE() << c.sql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // A pattern that may be longer than the column goes through a cast.
    Query like(tr, QStringLiteral("SELECT ID FROM CLIENTE WHERE CODIGO LIKE CAST(? AS VARCHAR(100))"));
    // The pattern has 27 characters. Without the cast the parameter would take the column's length
    // of 10 and be refused like the cases above; the cast makes it 100.
    like.setParam(0, QStringLiteral("%a-pattern-longer-than-ten%"));
    like.execute();
    EXPECT_FALSE(like.next());
}

TEST(DbLayer, ReturningAndRowsAffected) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    Transaction tr(s.db());
    Query ins(tr,
              QStringLiteral(
                  "INSERT INTO CLIENTE (ID, CODIGO) VALUES (GEN_ID(GEN_CLIENTE_ID, 1), :C) RETURNING ID"));
    ins.setParam("C", "A");
    ins.execute();
    // The RETURNING value can be read straight after execute(), with no next().
    EXPECT_EQ(ins.value("ID").toInt(), 1);
    // Reading the current value must not advance the generator: the insert left it at 1, it still
    // reads 1, and the next value is 2.
    EXPECT_EQ(generatorCurrent(tr, QStringLiteral("GEN_CLIENTE_ID")), 1);
    EXPECT_EQ(generatorNext(tr, QStringLiteral("gen_cliente_id")), 2);
    // Text that is not a plain generator name is refused with an error. The update of PAIS that
    // follows finds its one row, so the table is still there.
    EXPECT_THROW(generatorNext(tr, QStringLiteral("X; DROP TABLE PAIS")), DbError);
    Query upd(tr, QStringLiteral("UPDATE PAIS SET NOME = NOME"));
    upd.execute();
    EXPECT_EQ(upd.rowsAffected(), 1);
}

// A failing script stops at the bad statement and leaves the transaction open, so the caller
// decides what becomes of the statements before it.
TEST(DbLayer, ScriptFailureReportsStatementAndKeepsEarlierInCallersTransaction) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    const QString script = QStringLiteral("INSERT INTO PAIS VALUES (10, 'A');\n"
                                          "/* second */ INSERT INTO PAIS VALUES (11, 'B;C');\n"
                                          "\n"
                                          "INSERT INTO PAIS VALUES (12, NULL);\n"
                                          "INSERT INTO PAIS VALUES (13, 'D');\n");
    // Counts in a transaction of its own, so it sees only what the script's transaction has
    // committed.
    auto count = [&] {
        Transaction r(s.db(), TransactionOptions::reading());
        Query q(r, QStringLiteral("SELECT COUNT(*) FROM PAIS WHERE ID >= 10"));
        q.execute();
        q.next();
        return q.value(0).toInt();
    };
    // The rollback pass comes first because it leaves IDs 10 and 11 free. After a commit, the next
    // pass would fail on its first statement with a duplicate key. Committing keeps 2 rows, as the
    // statement for 13 is not reached.
    for (bool commit : {false, true}) {
        Transaction tr(s.db());
        try {
            ScriptRunner(tr).run(script);
            FAIL() << "script ran";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.statementNumber(), 3);
            EXPECT_EQ(e.line(), 4);
            EXPECT_EQ(e.firstLine(), QStringLiteral("INSERT INTO PAIS VALUES (12, NULL)"));
            EXPECT_EQ(e.kind(), ErrorKind::Check);
            EXPECT_FALSE(e.causeMessage().isEmpty());
            EXPECT_TRUE(e.message().endsWith(e.causeMessage()));
        }
        if (commit)
            tr.commit();
        else
            tr.rollback();
        EXPECT_EQ(count(), commit ? 2 : 0);
    }
}

// SET TERM changes how the text is cut but is not returned as a statement, so seven lines give
// four: the procedure, the INSERT, the COMMIT and a last SELECT that has no terminator.
TEST(DbLayer, ScriptParserHandlesTermStringsAndComments) {
    const auto st = parseScript(QStringLiteral("-- head; comment\n"
                                               "SET TERM !! ;\n"
                                               "CREATE PROCEDURE P AS BEGIN EXIT; END!!\n"
                                               "SET TERM ; !!\n"
                                               "INSERT INTO X VALUES ('a;b', \"q;\"); /* ; */\n"
                                               "COMMIT WORK;\n"
                                               "SELECT 1 FROM RDB$DATABASE"));
    ASSERT_EQ(st.size(), 4);
    EXPECT_EQ(st[0].text, QStringLiteral("CREATE PROCEDURE P AS BEGIN EXIT; END"));
    // The line is that of the statement itself, not of the comment and SET TERM ahead of it.
    EXPECT_EQ(st[0].line, 3);
    EXPECT_EQ(st[1].text, QStringLiteral("INSERT INTO X VALUES ('a;b', \"q;\")"));
    EXPECT_EQ(st[2].number, 3);
    EXPECT_EQ(st[3].text, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

TEST(DbLayer, ScriptEndingInsideStringOrCommentIsInvalid) {
    struct Case {
        QString script;
        bool valid;
        QString where;
    };
    const Case cases[] = {
        {"INSERT INTO X VALUES ('a''b');\nSELECT 1 FROM RDB$DATABASE", true, {}},
        {"INSERT INTO X VALUES ('ab);\nSELECT 1 FROM RDB$DATABASE;", false, "linha 1"},
        {"SELECT 1 FROM RDB$DATABASE;\nSELECT \"A FROM T;", false, "linha 2"},
        {"SELECT 1 FROM RDB$DATABASE;\n\n/* never closed; SELECT 2 FROM RDB$DATABASE;", false, "linha 3"},
        {"SELECT 1 FROM RDB$DATABASE; -- a quote ' in a comment", true, {}},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty text shows that a valid script clears the error, and does not
        // merely leave it alone.
        QString error = QStringLiteral("stale");
        parseScript(c.script, &error);
        EXPECT_EQ(error.isEmpty(), c.valid) << c.script.toStdString() << " -> " << error.toStdString();
        if (!c.valid) {
            EXPECT_TRUE(error.contains(c.where)) << error.toStdString();
        }
    }
}

TEST(DbLayer, ParameterParsingLeavesStringsCommentsAndPsqlAlone) {
    struct Case {
        QString sql;
        QString expected;
        QVector<QString> params;
    };
    // Names come back in upper case and a bare "?" as an empty name, in the order of their places.
    // A CREATE PROCEDURE is left whole, since its :Y is a variable of its own. In EXECUTE BLOCK
    // only the :P in the header is a parameter; the one in the body belongs to the block.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :a AND B = '?:x' -- :c\n AND C = ?D AND E = ?",
         "SELECT * FROM T WHERE A = ? AND B = '?:x' -- :c\n AND C = ? AND E = ?",
         {"A", "D", ""}},
        {"CREATE PROCEDURE P AS DECLARE X INT; BEGIN X = :Y; END",
         "CREATE PROCEDURE P AS DECLARE X INT; BEGIN X = :Y; END",
         {}},
        {"EXECUTE BLOCK (P INT = :P) RETURNS (R INT) AS BEGIN R = :P; SUSPEND; END",
         "EXECUTE BLOCK (P INT = ?) RETURNS (R INT) AS BEGIN R = :P; SUSPEND; END",
         {"P"}},
        {"SELECT \"a:b\" FROM T /* :z */", "SELECT \"a:b\" FROM T /* :z */", {}},
    };
    for (const Case& c : cases) {
        const ParsedSql p = parseSqlParams(c.sql);
        EXPECT_EQ(p.sql, c.expected);
        EXPECT_EQ(p.params, c.params) << c.sql.toStdString();
    }
}

TEST(DbLayer, HandlesAreReleasedWhenExceptionsLeaveScopes) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    // Each round ends in the duplicate key error, since ID 1 already exists, with q still holding
    // its statement when the scope is left. One handle lost per round would add up to thousands in
    // the counts below.
    for (int i = 0; i < 10000; ++i) {
        try {
            Transaction tr(s.db());
            Query q(tr, QStringLiteral("SELECT ID FROM PAIS WHERE ID = :ID"));
            q.setParam("ID", i);
            q.execute();
            q.next();
            Query bad(tr, QStringLiteral("INSERT INTO PAIS VALUES (1, 'dup')"));
            bad.execute();
        } catch (const DbError&) {
        }
    }
    // The attachment still works and holds no stale transaction.
    Transaction tr(s.db(), TransactionOptions::reading());
    Query q(tr, QStringLiteral(
                    "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.execute();
    ASSERT_TRUE(q.next());
    // The one transaction is the one doing the counting.
    EXPECT_EQ(q.value(0).toInt(), 1);
    Query st(tr, QStringLiteral(
                     "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    st.execute();
    ASSERT_TRUE(st.next());
    // A bound rather than an exact number: q and st are counted themselves, and the layer may keep
    // some statements for reuse.
    EXPECT_LE(st.value(0).toInt(), 4);
}

// A missing file, a missing folder and a file that is no database must all be reported as the same
// kind, and a failed attach must leave the Database unconnected.
TEST(DbLayer, UnavailableDatabasesGiveClearErrors) {
    kvtest::TempDir dir;
    struct Case {
        QString path;
        ErrorKind kind;
    };
    QFile junk(dir.file("junk.fdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    // Closing writes out the buffered bytes, so the engine finds 8192 bytes of junk and not an
    // empty file.
    junk.close();
    const Case cases[] = {
        {dir.file("missing.fdb"), ErrorKind::Unavailable},
        {QStringLiteral("/no/such/folder/x.fdb"), ErrorKind::Unavailable},
        {dir.file("junk.fdb"), ErrorKind::Unavailable},
    };
    for (const Case& c : cases) {
        Database db;
        try {
            db.attach(kvtest::localParams(c.path));
            ADD_FAILURE() << "attached " << c.path.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.path.toStdString() << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_FALSE(db.isConnected());
    }
}

TEST(DbLayer, DatabaseHeldByAnotherProcessIsReportedNotCrashed) {
    ScratchDatabase s;
    s.exec(QString::fromUtf8(kDbLayerSchema));
    // isql in another process holds the file while we try to attach a second engine.
    const QString isql = QStringLiteral("/usr/bin/isql-fb");
    if (!QFile::exists(isql)) GTEST_SKIP() << "isql-fb not installed";
    const QString other = s.file();
    // This process lets go of the file first, so that isql can open it and be its only holder.
    s.db().detach();
    QProcess holder;
    holder.start(isql, {QStringLiteral("-q"), other});
    ASSERT_TRUE(holder.waitForStarted());
    // The query makes isql work on the database, and waiting for its output gives it time to open
    // the file before the attach below.
    holder.write("SELECT COUNT(*) FROM PAIS;\n");
    holder.waitForReadyRead(5000);
    Database db;
    bool attached = false;
    try {
        db.attach(kvtest::localParams(other));
        attached = true;
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Unavailable) << e.message().toStdString();
        EXPECT_TRUE(isOpenInAnotherProgram(e)) << e.message().toStdString();
        EXPECT_EQ(userMessage(e),
                  QStringLiteral("A base de dados está aberta noutro programa neste computador. "
                                 "Feche esse programa e tente de novo."));
    }
    // Ends isql before `s` is destroyed, so that the other process no longer has the file in use
    // by then.
    holder.write("QUIT;\n");
    holder.closeWriteChannel();
    holder.waitForFinished(5000);
    // The embedded engine may share the file (SuperClassic); either way nothing crashed.
    if (attached) db.detach();
}

// The engine's ICU probes: the version in memory loads at once, any other fails at once
// with an error text, and other libraries load as before.
TEST(DbLayer, EngineFindsTheIcuInMemoryWithoutSearching) {
    const QString version = kv::db::fb::icuInMemory();
    ASSERT_FALSE(version.isEmpty()) << "the GUI library brings ICU";
    const QByteArray loaded = "libicuuc.so." + version.toLatin1();
    // RTLD_NOLOAD returns a handle only if the library is already in memory and never loads it, so
    // a non-null result proves it was there. The handle still adds a reference, which dlclose()
    // gives back.
    void* icu = dlopen(loaded.constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(icu, nullptr);
    if (icu) dlclose(icu);
    for (const char* other : {"libicuuc.so.5_2", "libicuuc.so.4", "libicui18n.so.7_2", "libicuuc.so.719"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(dlopen(other, RTLD_NOW), nullptr);
        // dlerror() reports the most recent failure and then forgets it, so it is read right after
        // the dlopen() it belongs to.
        const char* why = dlerror();
        EXPECT_NE(why, nullptr);
    }
    void* m = dlopen("libm.so.6", RTLD_NOW);
    EXPECT_NE(m, nullptr);
    if (m) dlclose(m);

    // And the engine attaches with it.
    ScratchDatabase db;
    EXPECT_TRUE(db.db().isConnected());
}
