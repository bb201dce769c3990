#include "platform/db/StatementCache.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace kv::db;
using kvtest::ScratchDatabase;

namespace {

int statementsOnServer(Database& db) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, QStringLiteral(
                    "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.execute();
    q.next();
    return q.value(0).toInt();
}

QStringList columns(Database& db, const QString& sql) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, sql);
    QStringList out;
    for (int i = 0; i < q.columnCount(); ++i) out << q.column(i).name;
    return out;
}

} // namespace

// A text prepared once serves the next query of the same text; two queries of one text
// at once each have their own statement, and neither sees the other's rows or values.
TEST(StatementCache, ReusedByTextOneQueryAtATime) {
    ScratchDatabase s;
    s.exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20));"
                          "COMMIT;"
                          "INSERT INTO T VALUES (1, 'um');"
                          "INSERT INTO T VALUES (2, 'dois');"));
    s.db().clearStatementCache();
    const QString sql = QStringLiteral("SELECT NOME FROM T WHERE ID >= :ID ORDER BY ID");
    Transaction tr(s.db());
    {
        Query q(tr, sql);
        q.setParam("ID", 2);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("dois"));
    }
    EXPECT_EQ(s.db().keptStatementCount(), 1);

    Query outer(tr, sql);
    EXPECT_EQ(s.db().keptStatementCount(), 1); // taken when it runs, not before
    outer.setParam("ID", 1);
    outer.execute();
    EXPECT_EQ(s.db().keptStatementCount(), 0);
    ASSERT_TRUE(outer.next());
    {
        Query inner(tr, sql); // prepared anew: the kept one is in use
        inner.setParam("ID", 2);
        inner.execute();
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.value(0).toString(), QStringLiteral("dois"));
        EXPECT_FALSE(inner.next());
    }
    EXPECT_EQ(outer.value(0).toString(), QStringLiteral("um"));
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.value(0).toString(), QStringLiteral("dois"));

    // A kept statement runs in whatever transaction the next query has.
    const QString update = QStringLiteral("UPDATE T SET NOME = :N WHERE ID = 1");
    {
        Transaction first(s.db());
        Query q(first, update);
        q.setParam("N", QStringLiteral("primeiro"));
        q.execute();
        first.commit();
    }
    const int kept = s.db().keptStatementCount();
    Transaction second(s.db());
    Query again(second, update);
    again.setParam("N", QStringLiteral("outra vez"));
    again.execute();
    EXPECT_EQ(s.db().keptStatementCount(), kept - 1);
    EXPECT_EQ(again.rowsAffected(), 1);
    second.commit();
    EXPECT_EQ(kvtest::scalar(s.db(), QStringLiteral("SELECT NOME FROM T WHERE ID = 1")).toString(),
              QStringLiteral("outra vez"));
}

// What the schema changes through the layer is not held back by a statement kept for
// reuse: a table read a moment ago can be dropped, and a changed table shows its new
// columns to the next select of the same text.
TEST(StatementCache, SchemaChangesAreNotHeldBackNorSeenStale) {
    ScratchDatabase s;
    s.exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);"
                          "CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY);"));
    const QString all = QStringLiteral("SELECT * FROM T");
    EXPECT_EQ(columns(s.db(), all), QStringList{QStringLiteral("ID")});
    EXPECT_GE(s.db().keptStatementCount(), 1);

    s.exec(QStringLiteral("ALTER TABLE T ADD NOME VARCHAR(20);"));
    EXPECT_EQ(columns(s.db(), all), (QStringList{QStringLiteral("ID"), QStringLiteral("NOME")}));
    s.exec(QStringLiteral("DROP TABLE T;"));

    // The same through a DDL statement run as a query.
    EXPECT_EQ(columns(s.db(), QStringLiteral("SELECT * FROM U")), QStringList{QStringLiteral("ID")});
    Transaction tr(s.db());
    Query drop(tr, QStringLiteral("DROP TABLE U"));
    EXPECT_NO_THROW(drop.execute());
    tr.commit();
}

// Kept statements are bounded, belong to one attachment and go with it.
TEST(StatementCache, BoundedAndFreedWithTheAttachment) {
    ScratchDatabase s;
    s.exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);"));
    {
        Transaction tr(s.db(), TransactionOptions::reading());
        for (int i = 0; i < StatementCache::kCapacity + 50; ++i) {
            Query q(tr, QStringLiteral("SELECT %1 FROM T").arg(i));
            q.execute();
        }
    }
    EXPECT_EQ(s.db().keptStatementCount(), StatementCache::kCapacity);
    EXPECT_LE(statementsOnServer(s.db()), StatementCache::kCapacity + 1);

    // A query prepared on the old attachment prepares again on the new one.
    Transaction tr(s.db());
    Query q(tr, QStringLiteral("SELECT COUNT(*) FROM T"));
    q.prepare();
    const ConnectParams params = s.db().params();
    s.db().detach();
    EXPECT_EQ(s.db().keptStatementCount(), 0);
    s.db().attach(params);
    EXPECT_LE(statementsOnServer(s.db()), 1);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}
