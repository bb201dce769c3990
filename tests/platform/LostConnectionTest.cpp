#include "TestSupport.h"
#include "platform/data/Messages.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kv::db;

namespace {

struct Observer : TransactionObserver {
    int rolledBack = 0;
    void transactionEnded(Transaction&, bool committed) override {
        if (!committed) ++rolledBack;
    }
};

qint64 connectionId(Transaction& tr) {
    Query q(tr, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    q.execute();
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Ends an attachment from another one, as an administrator or a server restart would.
void dropAttachment(const QString& file, qint64 id) {
    Database other;
    other.attach(kvtest::localParams(file));
    Transaction tr(other);
    Query q(tr, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    tr.commit();
}

} // namespace

TEST(LostConnection, IsReportedThenRestoredOnTheNextUse) {
    kvtest::ScratchDatabase s;
    s.exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);\n"));
    QStringList warnings;
    kv::ScopedMessageSink sink{[&](kv::MessageKind, const QString&, const QString& text) {
        warnings << text;
        return int(kv::AnswerOk);
    }};

    Database db;
    db.attach(kvtest::localParams(s.file()));
    // A long-lived transaction with a prepared statement, as a data module keeps them.
    Transaction kept(db, TransactionOptions::writing());
    Observer observer;
    const qint64 first = connectionId(kept);
    kept.watch(&observer);
    Query insert(kept, QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"));
    insert.setParam(QStringLiteral("ID"), 1);
    insert.execute();

    dropAttachment(s.file(), first);

    // The statement running when the connection drops fails as a lost connection.
    insert.setParam(QStringLiteral("ID"), 2);
    try {
        insert.execute();
        FAIL() << "the dropped connection went unnoticed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::LostConnect) << e.message().toStdString();
        EXPECT_EQ(userMessage(e),
                  QStringLiteral("A ligação à base de dados perdeu-se e a operação não foi "
                                 "concluída. A ligação é restabelecida na próxima operação."));
    }
    EXPECT_TRUE(db.connectionLost());
    EXPECT_TRUE(warnings.isEmpty());

    // The next use attaches again and says so; the transaction starts afresh, its
    // watchers told it rolled back, and the statement is prepared again.
    insert.setParam(QStringLiteral("ID"), 3);
    insert.execute();
    EXPECT_FALSE(db.connectionLost());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("A ligação à base de dados ")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("foi restabelecida")));
    EXPECT_EQ(observer.rolledBack, 1);
    EXPECT_NE(connectionId(kept), first);
    kept.commit();
    // Nothing of the lost transaction was replayed: only what ran after the reconnection.
    EXPECT_EQ(kvtest::scalar(db, QStringLiteral("SELECT LIST(ID) FROM T")).toString(), QStringLiteral("3"));
}

TEST(LostConnection, AnUnreachableDatabaseStaysLostUntilItIsBack) {
    kvtest::ScratchDatabase s;
    QStringList texts;
    kv::ScopedMessageSink sink{[&](kv::MessageKind, const QString&, const QString& text) {
        texts << text;
        return int(kv::AnswerOk);
    }};
    Database db;
    db.attach(kvtest::localParams(s.file()));
    Transaction tr(db, TransactionOptions::reading());
    const qint64 id = connectionId(tr);
    tr.commit();
    dropAttachment(s.file(), id);
    EXPECT_THROW(connectionId(tr), DbError);
    ASSERT_TRUE(db.connectionLost());

    // The file is away (a server that does not answer): each use says so, none crashes.
    s.db().detach(); // nobody else keeps the database open
    const QString away = s.file() + QStringLiteral(".fora");
    ASSERT_TRUE(QFile::rename(s.file(), away));
    for (int i = 0; i < 2; ++i) {
        try {
            connectionId(tr);
            FAIL() << "attached to a missing file";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::LostConnect);
            EXPECT_TRUE(e.message().contains(QStringLiteral("ainda não foi possível restabelecê-la")))
                << e.message().toStdString();
            // Only Portuguese reaches the user, never the engine's own words.
            EXPECT_FALSE(e.message().contains(QStringLiteral("unavailable"), Qt::CaseInsensitive) ||
                         e.message().contains(QStringLiteral("I/O error"), Qt::CaseInsensitive) ||
                         e.message().contains(QStringLiteral("shutdown"), Qt::CaseInsensitive))
                << e.message().toStdString();
        }
        EXPECT_TRUE(db.connectionLost());
    }
    ASSERT_TRUE(QFile::rename(away, s.file()));
    EXPECT_GT(connectionId(tr), 0);
    EXPECT_FALSE(db.connectionLost());
    EXPECT_EQ(texts.size(), 1);
}
