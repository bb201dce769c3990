/*
 * Runs the transaction, retry and data set code against a scratch Firebird database, often with a
 * second connection that holds or wants the same row. SetUp loads the schema and seed rows, and
 * the counts expected later follow from them. Units of work go through runWithRetry, given either
 * a Database or the caller's own Transaction, and failures come back as DbError, whose kind tells
 * a conflict from a refused check or a raised exception. In the lock tests the holder must have
 * its lock before the other writer starts. The lock time-out is a setting shared by the whole
 * layer, so a test that shortens it must put it back.
 */
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

using namespace kv;
using namespace kv::db;
using kvtest::ScratchDatabase;

namespace {

// Seeds one counter at 0 and document 1 with number 100, two lines of kind 1, one of kind 2 and
// none of kind 3. The generators start at 10, so new keys do not meet the seeded ones. SET TERM is
// needed because the procedure body holds semicolons, and the COMMIT makes the tables usable by
// the inserts after it. The LINHAS inserts go by position: a column added to that table means
// changing them as well.
const char* kUnitOfWorkSchema = R"(
CREATE TABLE CONTADOR (ID INTEGER NOT NULL PRIMARY KEY, VALOR INTEGER NOT NULL);
CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, NUMERO INTEGER NOT NULL, NOME VARCHAR(40),
  CC_OK SMALLINT DEFAULT 0 NOT NULL, FACTURADO SMALLINT DEFAULT 0 NOT NULL);
CREATE TABLE LINHAS (ID INTEGER NOT NULL PRIMARY KEY, DOC_ID INTEGER NOT NULL REFERENCES DOCS(ID),
  TIPO SMALLINT NOT NULL, ARTIGO VARCHAR(20), QTD DOUBLE PRECISION CHECK (QTD > 0));
CREATE GENERATOR GEN_DOCS_ID;
CREATE GENERATOR GEN_LINHAS_ID;
CREATE EXCEPTION E_DOC_JA_LANCADO 'Este documento já está lançado em stocks!';
CREATE EXCEPTION E_SEM_ARMAZEM 'Existem linhas sem armazém.';
SET TERM ^ ;
CREATE PROCEDURE LANCAR_DOC (ID INTEGER) RETURNS (RESULTADO INTEGER)
AS
DECLARE OK SMALLINT;
BEGIN
  SELECT CC_OK FROM DOCS WHERE ID = :ID INTO :OK;
  IF (OK = 1) THEN EXCEPTION E_DOC_JA_LANCADO;
  IF (ID < 0) THEN EXCEPTION E_SEM_ARMAZEM;
  UPDATE DOCS SET CC_OK = 1 WHERE ID = :ID;
  RESULTADO = 1;
END^
SET TERM ; ^
COMMIT;
INSERT INTO CONTADOR VALUES (1, 0);
INSERT INTO DOCS (ID, NUMERO, NOME) VALUES (1, 100, 'Primeiro');
INSERT INTO LINHAS VALUES (1, 1, 1, 'A1', 2);
INSERT INTO LINHAS VALUES (2, 1, 1, 'A2', 3);
INSERT INTO LINHAS VALUES (3, 1, 2, 'B1', 1);
SET GENERATOR GEN_DOCS_ID TO 10;
SET GENERATOR GEN_LINHAS_ID TO 10;
)";

// The lock time-out of the layer for the length of a test.
struct LockTimeout {
    explicit LockTimeout(int seconds) { setDefaultLockTimeout(seconds); }
    // Sets a fixed 10 seconds and not the value found before, so two of these cannot be nested:
    // the end of the inner one would also end the outer one's setting.
    ~LockTimeout() { setDefaultLockTimeout(10); }
};

// Googletest makes a new fixture object for each test, and the scratch database is a member of it,
// so rows changed by one test are not seen by the next.
class UnitOfWorkTest : public ::testing::Test {
protected:
    void SetUp() override { s.exec(QString::fromUtf8(kUnitOfWorkSchema)); }

    // Builds a data set able to write back. The select, table and key are set first because
    // generateModifySql works from them. It is returned closed, so a caller can still choose a
    // shared transaction or exclude columns before opening it.
    std::unique_ptr<FibDataSet> dataSet(const QString& select, const QString& table) {
        auto ds = std::make_unique<FibDataSet>(s.db());
        ds->setSelectSql(select);
        ds->setUpdateTableName(table);
        ds->setKeyGenerator(QStringLiteral("ID"));
        ds->generateModifySql();
        return ds;
    }
    // The lines of document 1 of one kind, three of them making the details of a document.
    std::unique_ptr<FibDataSet> lines(int tipo) {
        // Kinds 1, 2 and 3 start with 2, 1 and 0 records. The order by ID keeps seeded lines ahead
        // of new ones, which the walk with first() and next() relies on.
        auto ds = dataSet(QStringLiteral("SELECT ID, DOC_ID, TIPO, ARTIGO, QTD FROM LINHAS WHERE TIPO = %1 "
                                         "ORDER BY ID")
                              .arg(tipo),
                          QStringLiteral("LINHAS"));
        return ds;
    }
    // Asks the database itself, so an expectation cannot be met by a value that is merely in a
    // data set's buffer.
    QVariant scalar(const QString& sql) { return kvtest::scalar(s.db(), sql); }

    ScratchDatabase s;
};

} // namespace

// Each thread adds 1 to the same row 200 times, so the counter must end at 2 x 200 = 400. A lost
// update would leave it lower without raising any error.
TEST_F(UnitOfWorkTest, TwoThreadsReadModifyWriteOneRowWithoutLosingAnUpdate) {
    std::atomic<int> retried{0};
    std::atomic<int> surfaced{0};
    // Guards the text in why, which both threads may write. It is read without the lock after the
    // joins, when no thread is left to change it.
    QMutex guard;
    QString why;
    auto worker = [&] {
        // A connection of its own for each thread, so the two meet in the database as two
        // workstations would.
        Database db;
        db.attach(kvtest::localParams(s.file()));
        RetryOptions options;
        options.onRetry = [&](const DbError& e, int) {
            EXPECT_EQ(e.kind(), ErrorKind::UpdateConflict);
            ++retried;
        };
        for (int i = 0; i < 200; ++i) {
            // Caught inside the loop because an exception that leaves a std::thread function ends
            // the whole process.
            try {
                runWithRetry(
                    db,
                    [](Transaction& tr) {
                        // Locked as it is read: a second writer waits for the first and
                        // then reads what it committed.
                        Query read(tr, QStringLiteral("SELECT VALOR FROM CONTADOR WHERE ID = 1 WITH LOCK"));
                        read.execute();
                        read.next();
                        // The new value is worked out here and not by the UPDATE, which is what
                        // makes the lock matter: if both threads read 7 before either wrote, both
                        // would write 8 and one increment would be gone.
                        const int value = read.value(0).toInt();
                        // Closing the cursor does not give up the row: the lock belongs to the
                        // transaction and lasts until that ends. The unit itself never commits;
                        // runWithRetry does so once it returns.
                        read.close();
                        // Held a moment, so that the other thread meets the lock.
                        QThread::msleep(1);
                        Query write(tr, QStringLiteral("UPDATE CONTADOR SET VALOR = :V WHERE ID = 1"));
                        write.setParam(QStringLiteral("V"), value + 1);
                        write.execute();
                    },
                    options);
            } catch (const DbError& e) {
                ++surfaced;
                const QMutexLocker lock(&guard);
                why = errorKindName(e.kind()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
            // A user's pause between two saves.
            QThread::msleep(QRandomGenerator::global()->bounded(3));
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(surfaced.load(), 0) << why.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM CONTADOR WHERE ID = 1")).toInt(), 400);
    // Recorded and not checked, since how often the threads collide depends on timing.
    RecordProperty("conflicts_retried", retried.load());
}

// One connection keeps document 1 locked while a plain post and then two retried units try to
// write it. After the lock is released, the very edit that failed is posted.
TEST_F(UnitOfWorkTest, ALockedRowEndsTheWaitWithTheLockTimeOut) {
    LockTimeout oneSecond(1);
    Database other;
    other.attach(kvtest::localParams(s.file()));
    Transaction holder(other, TransactionOptions::writing());
    Query lock(holder, QStringLiteral("UPDATE DOCS SET NOME = 'Outro posto' WHERE ID = 1"));
    // From here until holder.rollback() the row is locked. Readers still get the last committed
    // version, so the data set below opens without waiting.
    lock.execute();

    // A data set's writing transaction waits no longer than the time-out.
    auto docs = dataSet(QStringLiteral("SELECT ID, NUMERO, NOME FROM DOCS"), QStringLiteral("DOCS"));
    docs->open();
    docs->edit();
    // Changes the buffer alone; the lock is first met in post().
    docs->setValue("NOME", "Este posto");
    QElapsedTimer timer;
    timer.start();
    try {
        docs->post();
        // ADD_FAILURE records the failure and lets the test go on to release the lock, where FAIL
        // would leave the function.
        ADD_FAILURE() << "the post went through a locked row";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::UpdateConflict) << e.message().toStdString();
    }
    // The wait should take about one second. The bound leaves room for a slow machine yet stays
    // below the 10 seconds that would pass if the shortened time-out were ignored.
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_EQ(docs->state(), DataSetState::Edit); // kept for another try

    // A unit of work retries while its budget lasts, then gives up with the message for
    // the user. By default the budget is the lock time-out, which one wait here (nearly)
    // uses up.
    struct Case {
        const char* name;
        int attempts, budgetMs, least, most;
    };
    // With a 60,000 ms budget, two waits of about a second fit easily, so the attempt limit
    // decides and the count is exactly 2. With the budget left at the time-out of one second, the
    // first wait may end just before or just after it, so 1 or 2 attempts are both right.
    for (const Case& c :
         {Case{"attempts run out first", 2, 60000, 2, 2}, Case{"the lock time-out", 0, -1, 1, 2}}) {
        SCOPED_TRACE(c.name);
        int attempts = 0;
        RetryOptions quick;
        quick.attempts = c.attempts;
        quick.budgetMs = c.budgetMs;
        quick.firstPauseMs = 1;
        try {
            runWithRetry(
                s.db(),
                [&](Transaction& tr) {
                    // Counted outside the database, so the number survives the rollback of each
                    // failed attempt.
                    ++attempts;
                    Query(tr, QStringLiteral("UPDATE DOCS SET NUMERO = 7 WHERE ID = 1")).execute();
                },
                quick);
            ADD_FAILURE() << "the unit went through a locked row";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::UpdateConflict);
            EXPECT_EQ(e.message(), busyRetryMessage());
        }
        EXPECT_GE(attempts, c.least);
        EXPECT_LE(attempts, c.most);
    }

    // Frees the row and drops the holder's name. The data set is still in Edit with its value, so
    // post() can simply be called again.
    holder.rollback();
    docs->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM DOCS WHERE ID = 1")).toString(), "Este posto");
}

// A master and three detail data sets write into one transaction. The test fails the unit by a
// refused value, then by a conflict, and checks both times that the buffers agree with the
// database.
TEST_F(UnitOfWorkTest, MasterAndDetailsShareOneTransactionAndReplayAfterAFailure) {
    auto master =
        dataSet(QStringLiteral("SELECT ID, NUMERO, NOME FROM DOCS ORDER BY ID"), QStringLiteral("DOCS"));
    std::unique_ptr<FibDataSet> details[3] = {lines(1), lines(2), lines(3)};
    Transaction unit(s.db(), TransactionOptions::writing());
    // Makes post() write through this transaction instead of completing by itself, so the posts of
    // the four data sets stand or fall together when the unit ends.
    master->postInto(&unit);
    master->open();
    for (auto& d : details) {
        d->postInto(&unit);
        d->open();
    }

    int attempt = 0;
    // The argument is unused because the data sets already hold the unit. The body may run several
    // times, so it must not rely on where an earlier attempt left a cursor: it starts with
    // append() and first().
    auto save = [&](Transaction&) {
        ++attempt;
        master->append();
        master->setValue("NUMERO", 101);
        master->post();
        // The master must be posted before its details: the foreign key on DOC_ID accepts a line
        // only when its document exists, and the lines need this key.
        const QVariant id = master->value("ID");
        // The first detail also changes and drops lines it had.
        details[0]->first();
        // Of the seeded lines A1 and A2, A1 goes from quantity 2 to 20 and A2 is deleted. With the
        // line appended below, this detail ends with 2 records again.
        details[0]->edit();
        details[0]->setValue("QTD", 20);
        details[0]->post();
        details[0]->next();
        details[0]->deleteRecord();
        for (int k = 0; k < 3; ++k) {
            details[k]->append();
            details[k]->setValue("DOC_ID", id);
            details[k]->setValue("TIPO", k + 1);
            details[k]->setValue("ARTIGO", QStringLiteral("N%1").arg(k));
            // The third detail's quantity is refused the first time.
            details[k]->setValue("QTD", k == 2 && attempt == 1 ? 0 : 5);
            details[k]->post();
        }
    };

    // The zero breaks the check QTD > 0, but it comes last, after the master, the edit, the
    // deletion and two new lines were posted. The rollback therefore has work of every kind to
    // undo.
    try {
        runWithRetry(unit, save);
        FAIL() << "the refused quantity was posted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Check);
    }
    EXPECT_EQ(attempt, 1); // a refusal is not retried
    // Every data set shows what the database holds again.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOCS")).toInt(), 1);
    EXPECT_EQ(master->recordCount(), 1);
    EXPECT_EQ(master->value("NUMERO").toInt(), 100);
    EXPECT_EQ(details[0]->recordCount(), 2);
    details[0]->first();
    // The edit is undone (2, not 20), and A2 below shows that the deleted line is back as well.
    EXPECT_EQ(details[0]->value("QTD").toDouble(), 2.0);
    details[0]->next();
    EXPECT_EQ(details[0]->value("ARTIGO").toString(), "A2");
    EXPECT_EQ(details[1]->recordCount(), 1);
    EXPECT_EQ(details[2]->recordCount(), 0);
    for (auto* ds : {master.get(), details[0].get(), details[1].get(), details[2].get()}) {
        EXPECT_EQ(ds->state(), DataSetState::Browse) << ds->selectSql().toStdString();
        EXPECT_EQ(ds->pendingWrites(), 0);
    }

    // A conflict on the way runs the unit again from the start; nothing of the failed
    // attempt is left in the data sets.
    bool conflictOnce = true;
    runWithRetry(unit, [&](Transaction& tr) {
        save(tr);
        // exchange() returns true once and leaves false. The throw comes after save() has
        // finished, so a complete set of writes has to be undone before the second run. The
        // attempt counter is past 1 by now, so the quantity is accepted.
        if (std::exchange(conflictOnce, false))
            throw DbError(ErrorKind::UpdateConflict, QStringLiteral("deadlock"));
    });
    // Documents: 1 seeded + 1 new = 2. Lines: 3 seeded - 1 deleted + 3 new = 5. Had the failed run
    // left anything behind, there would be a third document.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOCS")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LINHAS")).toInt(), 5);
    EXPECT_EQ(master->recordCount(), 2);
    EXPECT_EQ(details[0]->recordCount(), 2);
    EXPECT_EQ(details[1]->recordCount(), 2);
    EXPECT_EQ(details[2]->recordCount(), 1);
    for (auto* ds : {master.get(), details[0].get(), details[1].get(), details[2].get()})
        EXPECT_EQ(ds->pendingWrites(), 0);
    details[0]->first();
    EXPECT_EQ(details[0]->value("QTD").toDouble(), 20.0);
}

// Other writers may change a row between its reading and its posting. The update must name just
// the edited columns, or it would put the old values back.
TEST_F(UnitOfWorkTest, AnEditWritesOnlyTheColumnsItChanged) {
    auto docs = dataSet(QStringLiteral("SELECT ID, NUMERO, NOME, CC_OK, FACTURADO FROM DOCS ORDER BY ID"),
                        QStringLiteral("DOCS"));
    docs->setNeverWrittenFields(QStringLiteral("CC_OK;FACTURADO"));
    // The exclusion is set after the statements were first generated, so this also shows that it
    // reaches them.
    EXPECT_EQ(docs->insertSql(), "INSERT INTO DOCS (ID,NUMERO,NOME) VALUES (:ID,:NUMERO,:NOME)");
    docs->open();
    // A procedure posts the document after the data set read it.
    {
        // Committed in a scope of its own, so no lock is left for the edit below. The data set
        // still holds NUMERO 100 and CC_OK 0, both now out of date.
        Transaction tr(s.db(), TransactionOptions::writing());
        StoredProc sp(tr, QStringLiteral("LANCAR_DOC"));
        sp.setParam(QStringLiteral("ID"), 1);
        sp.execute();
        Query(tr, QStringLiteral("UPDATE DOCS SET NUMERO = 555 WHERE ID = 1")).execute();
        tr.commit();
    }
    docs->edit();
    docs->setValue("NOME", "Alterado");
    docs->setValue("FACTURADO", 1); // owned by procedures: never written from here
    docs->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM DOCS WHERE ID = 1")).toString(), "Alterado");
    EXPECT_EQ(scalar(QStringLiteral("SELECT CC_OK FROM DOCS WHERE ID = 1")).toInt(), 1);
    // An update of every column would have put back 100 here and 0 in CC_OK.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NUMERO FROM DOCS WHERE ID = 1")).toInt(), 555);
    EXPECT_EQ(scalar(QStringLiteral("SELECT FACTURADO FROM DOCS WHERE ID = 1")).toInt(), 0);
    // The refused value does not linger in the buffer either: after the post the field shows what
    // the table holds.
    EXPECT_EQ(docs->value("FACTURADO").toInt(), 0);

    // A new row leaves those columns to their defaults; an edit that changed nothing writes nothing.
    docs->append();
    docs->setValue("NUMERO", 102);
    docs->setValue("CC_OK", 1);
    docs->post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CC_OK FROM DOCS WHERE NUMERO = 102")).toInt(), 0);
    // Locks the row the data set stands on, turning any UPDATE sent by the next post into a lock
    // error. That makes a statement that should not be sent visible.
    Transaction holder(s.db(), TransactionOptions::noWait());
    Query(holder, QStringLiteral("UPDATE DOCS SET NOME = 'Preso' WHERE NUMERO = 102")).execute();
    docs->edit();
    // The field already holds 102, so assigning it again does not count as a change.
    docs->setValue("NUMERO", 102);
    EXPECT_NO_THROW(docs->post()); // no statement met the lock
    holder.rollback();
}

// Callers can tell database exceptions apart by their declared name, without comparing message
// texts. A failure of another kind must leave that name empty.
TEST_F(UnitOfWorkTest, ADatabaseExceptionArrivesWithItsName) {
    struct Case {
        int id;
        const char* name;
    };
    s.exec(QStringLiteral("UPDATE DOCS SET CC_OK = 1 WHERE ID = 1;"));
    // Document 1 is already marked, so the first test in the procedure raises. There is no
    // document -5: the SELECT finds no row, OK stays NULL, NULL = 1 is not true, and the check for
    // a negative ID raises instead.
    for (const Case& c : {Case{1, "E_DOC_JA_LANCADO"}, Case{-5, "E_SEM_ARMAZEM"}}) {
        try {
            runWithRetry(s.db(), [&](Transaction& tr) {
                StoredProc sp(tr, QStringLiteral("LANCAR_DOC"));
                sp.setParam(QStringLiteral("ID"), c.id);
                sp.execute();
            });
            ADD_FAILURE() << c.name << " not raised";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Exception);
            EXPECT_EQ(e.exceptionName(), QString::fromLatin1(c.name)) << e.message().toStdString();
        }
    }
    // Other failures name no exception.
    try {
        runWithRetry(s.db(), [](Transaction& tr) {
            // The key 99 is free and document 1 exists, so the quantity of -1 is the one thing
            // that can be refused.
            Query(tr, QStringLiteral("INSERT INTO LINHAS VALUES (99, 1, 1, 'X', -1)")).execute();
        });
        ADD_FAILURE() << "check not raised";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Check);
        EXPECT_TRUE(e.exceptionName().isEmpty());
    }
}

TEST_F(UnitOfWorkTest, SessionContextFollowsTheAttachment) {
    s.db().setSessionContext(QStringLiteral("APP_USER"), QStringLiteral("ANA"));
    const QString read =
        QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', 'APP_USER') FROM RDB$DATABASE");
    EXPECT_EQ(scalar(read).toString(), "ANA");
    // Set before attaching, and kept through a new attachment.
    Database other;
    other.setSessionContext(QStringLiteral("APP_USER"), QStringLiteral("RUI"));
    other.attach(kvtest::localParams(s.file()));
    EXPECT_EQ(kvtest::scalar(other, read).toString(), "RUI");
    other.detach();
    other.attach(kvtest::localParams(s.file()));
    EXPECT_EQ(kvtest::scalar(other, read).toString(), "RUI");
    // A null value removes the variable; Firebird then answers NULL for it.
    other.setSessionContext(QStringLiteral("APP_USER"), QVariant());
    EXPECT_TRUE(kvtest::scalar(other, read).isNull());
}

TEST_F(UnitOfWorkTest, ATableReservedForWritingMakesOtherWritersWaitButNotReaders) {
    LockTimeout oneSecond(1);
    TransactionOptions reserva = TransactionOptions::writing();
    reserva.protectedWrites = {QStringLiteral("DOCS")};
    Transaction dono(s.db(), reserva);
    // Started by hand because this transaction runs no statement, and a table reservation is taken
    // when a transaction starts.
    dono.start();

    Database other;
    other.attach(kvtest::localParams(s.file()));
    // Readers read; another table is free.
    EXPECT_EQ(kvtest::scalar(other, QStringLiteral("SELECT NOME FROM DOCS WHERE ID = 1")).toString(),
              QStringLiteral("Primeiro"));
    runWithRetry(other, [](Transaction& tr) {
        // Setting a column to itself changes no data but is still a write, which is enough to show
        // that LINHAS is not reserved.
        Query(tr, QStringLiteral("UPDATE LINHAS SET QTD = QTD WHERE ID = 1")).execute();
    });
    // A new row of the reserved table waits, then gives up with the user's message.
    const auto inserir = [](Transaction& tr) {
        Query(tr, QStringLiteral("INSERT INTO DOCS (ID, NUMERO, NOME) VALUES (2, 200, 'Outro')")).execute();
    };
    RetryOptions quick;
    quick.firstPauseMs = 1;
    try {
        runWithRetry(other, inserir, quick);
        ADD_FAILURE() << "a reserved table was written by another transaction";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), busyRetryMessage());
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOCS")).toInt(), 1);
    // Ends the reservation although nothing was written. The same insert, refused a moment ago,
    // now goes through.
    dono.commit();
    runWithRetry(other, inserir);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOCS")).toInt(), 2);
}
