#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace kv::db;

namespace {

int count(Database& db, const char* table) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                    .arg(QLatin1String(table)));
    q.execute();
    q.next();
    return q.value(0).toInt();
}

} // namespace

// Every way out of the layer lets go of what the client handed over: failed prepares,
// values that do not convert after preparing, blobs written and read, cursors left
// open, transactions ended by destruction.
TEST(DbHandles, NothingIsHeldAfterFailuresOnEveryPath) {
    kvtest::ScratchDatabase s;
    s.exec(QStringLiteral(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N SMALLINT, NOTA BLOB SUB_TYPE TEXT);"
        "COMMIT;"
        "INSERT INTO T VALUES (1, 1, 'um');"
        "INSERT INTO T VALUES (2, 2, 'dois');"));
    const QString big(70000, QLatin1Char('x'));
    for (int i = 0; i < 300; ++i) {
        Transaction tr(s.db());
        Query bad(tr, QStringLiteral("SELECT NAO_EXISTE FROM T"));
        EXPECT_THROW(bad.execute(), DbError);
        EXPECT_FALSE(bad.isPrepared());
        Query range(tr, QStringLiteral("UPDATE T SET N = :N WHERE ID = 1"));
        range.prepare();
        EXPECT_THROW(range.setParam("N", 70000), DbError);
        Query blob(tr, QStringLiteral("INSERT INTO T VALUES (:ID, :N, :NOTA)"));
        blob.setParam("ID", 1); // a duplicate key: fails after the blob was written
        blob.setParam("N", 0);
        blob.setParam("NOTA", big);
        EXPECT_THROW(blob.execute(), DbError);
        Query open(tr, QStringLiteral("SELECT NOTA FROM T ORDER BY ID"));
        open.execute();
        ASSERT_TRUE(open.next());
        EXPECT_EQ(open.value(0).toString(), QStringLiteral("um"));
        // The transaction goes with its cursor still open.
    }
    EXPECT_EQ(count(s.db(), "MON$TRANSACTIONS"), 1); // the counting one
    // Statements kept for reuse are bounded and let go on purpose; beyond them nothing stays.
    EXPECT_LE(s.db().keptStatementCount(), 4);
    s.db().clearStatementCache();
    EXPECT_LE(count(s.db(), "MON$STATEMENTS"), 2);

    // A query whose statement failed to prepare works once its text is right.
    Transaction tr(s.db());
    Query q(tr, QStringLiteral("SELECT NAO_EXISTE FROM T"));
    EXPECT_THROW(q.prepare(), DbError);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM T"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}
