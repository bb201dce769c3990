// The upgrade engine: which scripts run, in which order, what a failure leaves,
// and two programs upgrading one database.
#include "SystemFixture.h"
#include "LockWaits.h"

#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace kv;
using namespace kv::db;
using kvtest::ScratchDatabase;

namespace {

DBVersion ver(int y, int m, int d, const char* letter) {
    return {QDate(y, m, d), QString::fromLatin1(letter)};
}

// A script that records its own version in APPLIED.
DBUpdateScript marker(const DBVersion& v) {
    DBUpdateScript s;
    s.version = v;
    // N is drawn from the sequence when the statement runs, so sorting APPLIED by N gives the
    // order of execution whatever order the scripts were handed over in. V holds the version as
    // date and letter with nothing between, such as 2011-03-01C, which is the form the expected
    // lists use.
    s.sql =
        QStringLiteral("INSERT INTO APPLIED (N, V) VALUES (NEXT VALUE FOR G_APPLIED, '%1');").arg(v.text());
    return s;
}

// With especial set the engine sends sql to the server as one statement; without it the text is
// split at its semicolons and may hold several.
DBUpdateScript script(const DBVersion& v, const QString& sql, bool especial = false) {
    DBUpdateScript s;
    s.version = v;
    s.sql = sql;
    s.especial = especial;
    return s;
}

// The shapes of version table the engine has to cope with: date and letter, date alone, or no
// SISTEMA table at all.
enum class Sistema { WithLetter, WithoutLetter, None };

// A target database whose SISTEMA holds the given version, and a table that shows
// which scripts ran and in which order.
struct Target {
    ScratchDatabase s;
    // Tests that build a plain Target count on this default: a script is due only if it is later
    // than 2011-03-01B, so 2011-03-01C and 2011-03-02A both run.
    explicit Target(Sistema kind = Sistema::WithLetter, const DBVersion& v = ver(2011, 3, 1, "B")) {
        QString sql = QStringLiteral("CREATE TABLE APPLIED (N INTEGER NOT NULL, V VARCHAR(20) NOT NULL);\n"
                                     "CREATE SEQUENCE G_APPLIED;\n");
        // The COMMIT between CREATE TABLE and INSERT is needed because Firebird does not let a
        // transaction use a table it has itself just created. For Sistema::None neither branch
        // runs and v is ignored.
        if (kind == Sistema::WithLetter)
            sql += QStringLiteral(
                       "CREATE TABLE SISTEMA (VER_DATE DATE, VER_CHAR VARCHAR(10), VER_OK SMALLINT);\n"
                       "COMMIT;\n"
                       "INSERT INTO SISTEMA (VER_DATE, VER_CHAR) VALUES ('%1', '%2');\n")
                       .arg(v.date.toString(Qt::ISODate), v.letter);
        else if (kind == Sistema::WithoutLetter)
            sql += QStringLiteral("CREATE TABLE SISTEMA (VER_DATE DATE, VER_OK SMALLINT);\n"
                                  "COMMIT;\n"
                                  "INSERT INTO SISTEMA (VER_DATE) VALUES ('%1');\n")
                       .arg(v.date.toString(Qt::ISODate));
        s.exec(sql);
    }
    Database& db() { return s.db(); }
    QStringList applied() { return appliedIn(db()); }
    static QStringList appliedIn(Database& db) {
        // Each call opens a transaction of its own, so a test sees what has been committed by then
        // and not a view kept from an earlier call.
        Transaction tr(db, TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT V FROM APPLIED ORDER BY N"));
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    DBVersion version() {
        // Reads through the engine's own ReadVersion, so for a SISTEMA without VER_CHAR the letter
        // comes back as A. Use sistemaRow() to check the stored columns themselves.
        Transaction tr(db(), TransactionOptions::reading());
        return TDBUpgrade::ReadVersion(tr).version;
    }
    // Only what SISTEMA holds, without the engine's reading of it.
    QVariantList sistemaRow() {
        Transaction tr(db(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT * FROM SISTEMA"));
        q.execute();
        QVariantList out;
        // Only the first row is taken, and an empty table gives an empty list. As the query is
        // SELECT *, the length of the list is also the number of columns, so a column added by the
        // engine would show.
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i) out << q.value(i);
        return out;
    }
};

} // namespace

TEST(DBUpgrade, ChoosesAndOrdersScriptsByDateAndLetter) {
    struct Case {
        const char* name;
        Sistema sistema;
        DBVersion start;
        QVector<DBVersion> scripts; // in the order given to the engine
        QStringList applied;
        DBVersion end;
    };
    // Versions compare by date first and then by letter as text, so A < AA < B. In the first case
    // the start is 2011-03-01B: 2011-03-01A and 2011-03-01B are not later and drop out, and the
    // other two are sorted, which puts 2011-03-01C before 2011-04-02A although it was given after
    // it.
    const Case cases[] = {
        {"later letters of the same date, then later dates",
         Sistema::WithLetter,
         ver(2011, 3, 1, "B"),
         {ver(2011, 4, 2, "A"), ver(2011, 3, 1, "C"), ver(2011, 3, 1, "A"), ver(2011, 3, 1, "B")},
         {"2011-03-01C", "2011-04-02A"},
         ver(2011, 4, 2, "A")},
        {"AA after A and before B",
         Sistema::WithLetter,
         ver(2011, 3, 1, "A"),
         {ver(2011, 3, 1, "B"), ver(2011, 3, 1, "AA"), ver(2011, 3, 1, "A")},
         {"2011-03-01AA", "2011-03-01B"},
         ver(2011, 3, 1, "B")},
        {"nothing due",
         Sistema::WithLetter,
         ver(2011, 3, 1, "B"),
         {ver(2011, 3, 1, "B"), ver(2010, 12, 31, "Z")},
         {},
         ver(2011, 3, 1, "B")},
        {"without VER_CHAR the letter is A and only the date is stamped",
         Sistema::WithoutLetter,
         ver(2011, 3, 1, "A"),
         {ver(2011, 3, 1, "A"), ver(2011, 3, 1, "B"), ver(2011, 2, 1, "Z")},
         {"2011-03-01B"},
         ver(2011, 3, 1, "A")},
        {"without SISTEMA every script runs and nothing is stamped",
         Sistema::None,
         {},
         {ver(2011, 3, 1, "B"), ver(2011, 3, 1, "A")},
         {"2011-03-01A", "2011-03-01B"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(c.sistema, c.start);
        QVector<DBUpdateScript> scripts;
        for (const DBVersion& v : c.scripts) scripts << marker(v);
        TDBUpgrade up;
        QStringList captions;
        int lastPercent = -1;
        // The engine reports percent 0 once for each script it starts, so the captions count the
        // scripts begun. For the second of two scripts the caption reads 2/2 2011-04-02A.
        up.progress = [&](const DBUpgradeProgress& p) {
            if (p.percent == 0)
                captions << QStringLiteral("%1/%2 %3").arg(p.script).arg(p.scripts).arg(p.version.text());
            lastPercent = p.percent;
        };
        EXPECT_TRUE(up.Execute(t.db(), scripts))
            << (up.lastError() ? up.lastError()->message().toStdString() : "");
        EXPECT_EQ(t.applied(), c.applied);
        EXPECT_EQ(up.appliedCount(), c.applied.size());
        EXPECT_EQ(captions.size(), c.applied.size());
        // With nothing due there is no progress call at all: captions stays empty, so last() must
        // not be called on it, and lastPercent keeps its -1.
        if (!c.applied.isEmpty()) {
            EXPECT_EQ(captions.last(),
                      QStringLiteral("%1/%1 %2").arg(c.applied.size()).arg(c.applied.last()));
            EXPECT_EQ(lastPercent, 100);
        }
        // This is the version the engine holds after the run; further down t.version() reads the
        // database afresh, so the two together show that the stamp was really stored. Without
        // SISTEMA the engine's version stays the default one even though both scripts ran, and
        // there is no table to read back.
        EXPECT_EQ(up.version(), c.end);
        if (c.sistema == Sistema::WithoutLetter) {
            const QVariantList row = t.sistemaRow();
            ASSERT_EQ(row.size(), 2); // VER_DATE, VER_OK: nothing was added
            EXPECT_EQ(row[0].toDate(), c.end.date);
        }
        if (c.sistema != Sistema::None) {
            EXPECT_EQ(t.version(), c.end);
        }
    }
}

// The body has semicolons inside BEGIN and END and no SET TERM, so splitting it would cut the
// procedure into pieces that do not compile. Calling DOBRO with 21 and getting 42 shows that it
// reached the server whole and was committed.
TEST(DBUpgrade, EspecialScriptRunsAsOneStatement) {
    Target t;
    const QString body = QStringLiteral("CREATE PROCEDURE DOBRO (X INTEGER) RETURNS (R INTEGER)\n"
                                        "AS\n"
                                        "BEGIN\n"
                                        "  R = X * 2;\n"
                                        "  SUSPEND;\n"
                                        "END");
    TDBUpgrade up;
    // The streamed text is evaluated only when the assertion fails, so lastError() is not
    // dereferenced after a run that went well.
    ASSERT_TRUE(up.Execute(t.db(), {script(ver(2011, 3, 2, "A"), body, true)}))
        << up.lastError()->message().toStdString();
    Transaction tr(t.db(), TransactionOptions::reading());
    StoredProc sp(tr, QStringLiteral("DOBRO"));
    sp.setParam(QStringLiteral("X"), 21);
    sp.execute();
    EXPECT_EQ(sp.output(QStringLiteral("R")).toInt(), 42);
    EXPECT_EQ(t.version(), ver(2011, 3, 2, "A"));
}

// The middle script breaks at its second statement: V is NOT NULL and the table already has rows
// by then, so setting V to NULL is refused. One script before it and one after it show where the
// run stops.
TEST(DBUpgrade, FailingStatementLeavesVersionAndDataAndNamesTheStatement) {
    Target t;
    const DBVersion bad = ver(2011, 4, 1, "A");
    QVector<DBUpdateScript> scripts = {
        marker(ver(2011, 3, 1, "C")),
        script(bad, QStringLiteral("INSERT INTO APPLIED (N, V) VALUES (100, 'antes');\n"
                                   "\n"
                                   "UPDATE APPLIED SET V = NULL;\n"
                                   "INSERT INTO APPLIED (N, V) VALUES (101, 'depois');\n")),
        marker(ver(2011, 5, 1, "A")),
    };
    TDBUpgrade up;
    EXPECT_FALSE(up.Execute(t.db(), scripts));
    // The row 'antes' was inserted without error but is gone, because the failing script is rolled
    // back as a unit. The marker before it was committed together with its own stamp, so data and
    // version still agree at 2011-03-01C.
    EXPECT_EQ(t.applied(), QStringList{"2011-03-01C"}); // the script before it stays
    EXPECT_EQ(t.version(), ver(2011, 3, 1, "C"));
    EXPECT_EQ(up.appliedCount(), 1);
    ASSERT_TRUE(up.lastError().has_value());
    const DBSchemaError& e = *up.lastError();
    EXPECT_EQ(e.kind(), DBSchemaError::Kind::StatementFailed);
    ASSERT_TRUE(e.version().has_value());
    EXPECT_EQ(*e.version(), bad);
    EXPECT_EQ(e.line(), 3);
    EXPECT_EQ(e.statement(), QStringLiteral("UPDATE APPLIED SET V = NULL"));
    EXPECT_FALSE(e.serverText().isEmpty());
    // The message shown to the user writes the version with a dot before the letter, unlike
    // DBVersion::text().
    EXPECT_TRUE(e.message().contains(QStringLiteral("2011-04-01.A"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("Linha: 3"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("SQL: UPDATE APPLIED SET V = NULL")))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(e.serverText()));

    // Mended, the same scripts go on from the version written last.
    scripts[1] = marker(bad);
    // The same engine object is used again. The version now stands at 2011-03-01C, so the first
    // script is no longer due and only the other two run.
    EXPECT_TRUE(up.Execute(t.db(), scripts));
    EXPECT_EQ(t.applied(), (QStringList{"2011-03-01C", "2011-04-01A", "2011-05-01A"}));
}

// The server refuses the procedure when it compiles it, as the table it names does not exist. A
// script sent whole has no statement position to report, so the line is -1 and the statement is
// the entire body.
TEST(DBUpgrade, FailingEspecialStatementIsReportedWholeAndStampsNothing) {
    Target t;
    TDBUpgrade up;
    const QString body = QStringLiteral("CREATE PROCEDURE P AS BEGIN INSERT INTO NAO_EXISTE VALUES (1); END");
    EXPECT_FALSE(up.Execute(t.db(), {script(ver(2011, 3, 2, "A"), body, true)}));
    ASSERT_TRUE(up.lastError().has_value());
    EXPECT_EQ(up.lastError()->kind(), DBSchemaError::Kind::StatementFailed);
    EXPECT_EQ(up.lastError()->line(), -1);
    EXPECT_EQ(up.lastError()->statement(), body);
    EXPECT_EQ(t.version(), ver(2011, 3, 1, "B"));
}

// The quote opened before sem fim is never closed, so the second statement has no end. The first
// statement is valid by itself, yet it must leave no row, and the error is InvalidScript rather
// than StatementFailed because the text is at fault and not the server's answer.
TEST(DBUpgrade, ScriptThatDoesNotParseRunsNothing) {
    Target t;
    TDBUpgrade up;
    const QString sql = QStringLiteral("INSERT INTO APPLIED (N, V) VALUES (1, 'a');\n"
                                       "INSERT INTO APPLIED (N, V) VALUES (2, 'sem fim);\n");
    EXPECT_FALSE(up.Execute(t.db(), {script(ver(2011, 4, 2, "B"), sql)}));
    ASSERT_TRUE(up.lastError().has_value());
    EXPECT_EQ(up.lastError()->kind(), DBSchemaError::Kind::InvalidScript);
    EXPECT_EQ(up.lastError()->message(),
              QStringLiteral("O script para actualizar a versão 2011-04-02B não é válido!"));
    EXPECT_TRUE(t.applied().isEmpty());
    EXPECT_EQ(t.version(), ver(2011, 3, 1, "B"));
}

// The script's own COMMIT makes NOVA usable by the INSERT after it. The engine must still stamp
// the version after a script that ended a transaction midway, and must go on to the next script.
TEST(DBUpgrade, ScriptWithItsOwnCommitCanUseTheTablesItCreates) {
    Target t;
    TDBUpgrade up;
    const QString sql = QStringLiteral("CREATE TABLE NOVA (A INTEGER);\n"
                                       "COMMIT;\n"
                                       "INSERT INTO NOVA (A) VALUES (7);\n");
    ASSERT_TRUE(up.Execute(t.db(), {script(ver(2011, 3, 5, "A"), sql), marker(ver(2011, 3, 6, "A"))}))
        << up.lastError()->message().toStdString();
    EXPECT_EQ(t.version(), ver(2011, 3, 6, "A"));
    Transaction tr(t.db(), TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT A FROM NOVA"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
}

// The request comes at the 100 percent report of the first script. That script stays applied and
// stamped, the second never starts, and Execute returns false although no statement failed.
TEST(DBUpgrade, AbortStopsBeforeTheNextScript) {
    Target t;
    TDBUpgrade up;
    up.progress = [&](const DBUpgradeProgress& p) {
        if (p.percent == 100) up.RequestAbort();
    };
    EXPECT_FALSE(up.Execute(t.db(), {marker(ver(2011, 3, 2, "A")), marker(ver(2011, 3, 3, "A"))}));
    EXPECT_EQ(t.applied(), QStringList{"2011-03-02A"});
    EXPECT_EQ(t.version(), ver(2011, 3, 2, "A"));
}

// Two programs, one database: a second attachment plays the other program.
TEST(DBUpgrade, SecondProgramDoesNotApplyAScriptTwice) {
    Target t;
    Database other;
    // A second attachment has its own transactions, so its locks clash with those of t.db() just
    // as another program's would, even on a single thread.
    other.attach(kvtest::localParams(t.s.file()));
    const QVector<DBUpdateScript> scripts = {marker(ver(2011, 3, 2, "A")), marker(ver(2011, 3, 3, "A"))};

    // While the first applies a script, the second finds the version locked.
    {
        TDBUpgrade first;
        TDBUpgrade second;
        // The second engine runs inside the first one's progress callback, on the same thread. The
        // first cannot finish until the callback returns, so any wait for its lock would be in
        // vain; 0 makes the second give up at once.
        second.lockTimeout = 0;
        bool tried = false;
        first.progress = [&](const DBUpgradeProgress& p) {
            // The report at percent 0 comes before the version is locked, so the attempt waits for
            // a later one, when the lock is held. The flag keeps it to a single attempt.
            if (p.percent > 0 && !tried) {
                tried = true;
                EXPECT_FALSE(second.Execute(other, scripts));
                ASSERT_TRUE(second.lastError().has_value());
                EXPECT_EQ(second.lastError()->kind(), DBSchemaError::Kind::Locked);
                EXPECT_EQ(second.appliedCount(), 0);
            }
        };
        EXPECT_TRUE(first.Execute(t.db(), scripts));
        EXPECT_TRUE(tried);
        // With the first run over the lock is free and the stamp is at 2011-03-03A. Having nothing
        // left to do counts as success.
        EXPECT_TRUE(second.Execute(other, scripts));
        EXPECT_EQ(second.appliedCount(), 0);
    }
    EXPECT_EQ(t.applied(), (QStringList{"2011-03-02A", "2011-03-03A"}));

    // Scripts found due, then applied by the other program before the lock: the
    // version read under the lock says they are done.
    const QVector<DBUpdateScript> more = {marker(ver(2011, 4, 1, "A")), marker(ver(2011, 4, 2, "A"))};
    TDBUpgrade late;
    TDBUpgrade quick;
    bool overtaken = false;
    // The first report comes when late has already chosen its two scripts but has not yet locked
    // the version. Running quick to its end right there puts the other program's whole upgrade
    // into that gap.
    late.progress = [&](const DBUpgradeProgress& p) {
        if (!overtaken) {
            overtaken = true;
            EXPECT_EQ(p.percent, 0);
            EXPECT_TRUE(quick.Execute(other, more));
        }
    };
    EXPECT_TRUE(late.Execute(t.db(), more));
    EXPECT_EQ(late.appliedCount(), 0);
    EXPECT_EQ(quick.appliedCount(), 2);
    EXPECT_EQ(late.version(), ver(2011, 4, 2, "A"));
    EXPECT_EQ(t.applied(), (QStringList{"2011-03-02A", "2011-03-03A", "2011-04-01A", "2011-04-02A"}));
}

// The second program waits on the version lock while the first finishes the same
// scripts; once it has the lock it reads the version again and applies nothing.
// (Should it reach the lock only after the first has finished, it sees the new
// version anyway: the test can pass without waiting, never fail for timing.)
TEST(DBUpgrade, ProgramWaitingForTheLockReadsTheVersionAgain) {
    Target t;
    Database other;
    other.attach(kvtest::localParams(t.s.file()));
    // This transaction plays the first program and stays open until the commit further down,
    // holding the version row all that time.
    Transaction first(other, TransactionOptions::writing());
    {
        // Setting VER_DATE to itself changes no value, but it writes the row, and in Firebird that
        // keeps other transactions from updating it until this one ends.
        Query lock(first, QStringLiteral("UPDATE SISTEMA SET VER_DATE = VER_DATE"));
        lock.execute();
    }
    const QVector<DBUpdateScript> scripts = {marker(ver(2011, 4, 1, "A")), marker(ver(2011, 4, 2, "A"))};
    TDBUpgrade waiting;
    // Carries the first progress report from the worker thread to this one. set_value may be
    // called only once on a promise, a second call throws, hence the signalled flag.
    std::promise<void> aboutToLock;
    bool signalled = false;
    waiting.progress = [&](const DBUpgradeProgress&) {
        if (!signalled) {
            signalled = true;
            aboutToLock.set_value();
        }
    };
    bool ok = false;
    // Until the join the worker alone uses t.db(), while this thread keeps to other. The plain
    // bool ok is written there and read only after the join, so it needs no lock.
    std::thread second([&] { ok = waiting.Execute(t.db(), scripts); });
    aboutToLock.get_future().wait();
    // EXPECT and not ASSERT while the thread runs: an early return would destroy a std::thread
    // that is still joinable, which ends the whole process.
    EXPECT_TRUE(kvtest::waitForStatementElsewhere(other, QStringLiteral("UPDATE SISTEMA")));

    // The first program applies both scripts and stamps the version.
    {
        // These inserts do what the marker scripts would, with the same sequence, and share one
        // transaction with the stamp. The waiting engine therefore meets both the rows and the new
        // version, or neither.
        Query q(first, QStringLiteral("INSERT INTO APPLIED (N, V) VALUES (NEXT VALUE FOR G_APPLIED, :V)"));
        for (const DBUpdateScript& s : scripts) {
            q.setParam(QStringLiteral("V"), s.version.text());
            q.execute();
        }
        Query stamp(first, QStringLiteral("UPDATE SISTEMA SET VER_DATE = '2011-04-02', VER_CHAR = 'A'"));
        stamp.execute();
    }
    // The commit frees the version row and has to come before the join; the other way round, this
    // thread would wait for a worker that is itself waiting for this transaction.
    first.commit();
    second.join();
    EXPECT_TRUE(ok) << (waiting.lastError() ? waiting.lastError()->message().toStdString() : "");
    EXPECT_EQ(waiting.appliedCount(), 0);
    EXPECT_EQ(t.applied(), (QStringList{"2011-04-01A", "2011-04-02A"}));
    EXPECT_EQ(t.version(), ver(2011, 4, 2, "A"));
}

TEST(DBUpgrade, ExecuteWorkAndGeralTakeTheirScriptsFromTheSystemDatabase) {
    kvtest::SystemFixture f;
    // After the later of the two databases' versions: new to both.
    DBVersion base;
    for (Database* d : {&f.company(), &f.general()}) {
        Transaction tr(*d, TransactionOptions::reading());
        const DBVersion v = TDBUpgrade::ReadVersion(tr).version;
        if (base < v) base = v;
    }
    const QDate next = base.date.addDays(1);
    // An old script at a date no real script has, and two new ones.
    kvtest::SystemFixture::exec(
        f.system(),
        QStringLiteral("INSERT INTO UPDATES_EMPRESAS (VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT) VALUES "
                       "('%1', 'A', 'INSERT INTO TAB_SERIES (SERIE_ID) VALUES (''OLD'');');\n"
                       "INSERT INTO UPDATES_EMPRESAS (VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT) VALUES "
                       "('%2', 'B', 'INSERT INTO TAB_SERIES (SERIE_ID) VALUES (''B'');');\n"
                       "INSERT INTO UPDATES_EMPRESAS (VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT) VALUES "
                       "('%2', 'A', 'INSERT INTO TAB_SERIES (SERIE_ID) VALUES (''A'');');\n"
                       "INSERT INTO UPDATES_GERAL (VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT, ESPECIAL) VALUES "
                       "('%2', 'A', 'INSERT INTO MOEDAS (MOEDA_ID) VALUES (''USD'')', 1);\n")
            .arg(base.date.addYears(-10).toString(Qt::ISODate), next.toString(Qt::ISODate)));
    // Sorting by ID gives the order of insertion. B was stored in UPDATES_EMPRESAS before A, so
    // the result A, B shows that the engine sorted the scripts. OLD is missing because its version
    // lies ten years before the base.
    auto series = [&] {
        Transaction tr(f.company(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT SERIE_ID FROM TAB_SERIES ORDER BY ID"));
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    };
    TDBUpgrade up;
    ASSERT_TRUE(up.ExecuteWork(f.system(), f.company())) << up.lastError()->message().toStdString();
    EXPECT_EQ(series(), (QStringList{"A", "B"}));
    EXPECT_EQ(up.version(), (DBVersion{next, QStringLiteral("B")}));
    // Run again on the same object, nothing is due, and the count starts afresh at 0 instead of
    // keeping the 2 of the run before.
    ASSERT_TRUE(up.ExecuteWork(f.system(), f.company()));
    EXPECT_EQ(up.appliedCount(), 0);

    // The general database takes its scripts from UPDATES_GERAL and keeps a version of its own, so
    // it ends at letter A while the company is at B. Its script is marked ESPECIAL and has no
    // closing semicolon.
    ASSERT_TRUE(up.ExecuteGeral(f.system(), f.general())) << up.lastError()->message().toStdString();
    EXPECT_EQ(up.appliedCount(), 1);
    EXPECT_EQ(up.version(), (DBVersion{next, QStringLiteral("A")}));
}
