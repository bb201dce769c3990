#pragma once

#include "platform/db/DbError.h"
#include "platform/db/FbHandle.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace kv::db {

class Transaction;
class StatementCache;

struct ConnectParams {
    // A file path (embedded engine), "host:path" or "host/port:path" (server).
    QString database;
    // Empty user: "SYSDBA", which the embedded engine accepts without a password.
    QString user;
    QString password;
    QString charset = QStringLiteral("ISO8859_1");
    QString role;
};

struct ServerVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    bool atLeast(int maj, int min) const { return major > maj || (major == maj && minor >= min); }
};

// How a stored procedure is called: its inputs and outputs in catalogue order.
struct ProcedureInfo {
    QString name;
    bool selectable = false;
    QStringList inputs;
    QStringList outputs;
};

// One attachment to a database. Several transactions may run on it at once.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void attach(const ConnectParams& params);
    // Creates the database file (SQL dialect 3, default character set = params.charset)
    // and stays attached to it. Without forced writes the engine does not wait for the
    // disk after each page it writes: for a database being built that nobody uses yet,
    // whose writes are made safe once, at the end (setForcedWrites, then a flush).
    void create(const ConnectParams& params, int pageSize = 16384, bool forcedWrites = true);
    // Detaches; transactions still running are rolled back first.
    void detach();
    // Drops the attached database: the file is gone afterwards.
    void drop();

    bool isConnected() const { return static_cast<bool>(m_att); }

    // A dropped connection (the server went away, the attachment was ended from
    // outside): the failing call reports it, and the next use of the database attaches
    // again through restoreConnection(). What was running is not repeated.
    bool connectionLost() const { return m_lost; }
    void setConnectionLost() { m_lost = true; }
    // Attaches again with the same parameters: the transactions of the old attachment
    // end as rolled back (their observers are told), statements are prepared again at
    // their next use, and the user is told that the connection is back. Throws DbError
    // (LostConnect) while the database cannot be reached; it stays marked as lost.
    void restoreConnection();
    // Runs restoreConnection() when the connection was lost.
    void restoreConnectionIfLost() {
        if (m_lost) restoreConnection();
    }
    // Counts the attachments made by this object: a statement prepared on an earlier one
    // is prepared again.
    quint64 attachmentNumber() const { return m_attachmentNumber; }
    const ConnectParams& params() const { return m_params; }
    const QString& charset() const { return m_params.charset; }
    ServerVersion serverVersion();

    // Whether a connection in that character set carries the text unchanged.
    static bool canEncode(const QString& charset, const QString& text);
    // Text in the connection's character set and back. A character the set cannot
    // hold throws DbError naming it and `what` (a field or parameter; none: the statement).
    QByteArray encode(const QString& text, const QString& what = {}) const;
    QString decode(const char* data, int length) const;
    // The most bytes one character takes in the connection's character set.
    int bytesPerChar() const { return m_bytesPerChar; }

    // A value of the attachment's USER_SESSION context (RDB$GET_CONTEXT('USER_SESSION', name)),
    // set now when attached and again at every later attach; a null value removes it.
    void setSessionContext(const QString& name, const QVariant& value);
    QVariant sessionContext(const QString& name) const { return m_sessionContext.value(name); }

    // Statements prepared on this attachment and kept between uses, by text: a query of
    // a text prepared before takes it instead of preparing it again. Emptied on detach
    // and before DDL runs through the layer.
    StatementCache& statementCache() { return *m_statements; }
    void clearStatementCache();
    int keptStatementCount() const;

    // Procedure signature from the catalogue, read once per attachment.
    const ProcedureInfo& procedureInfo(Transaction& tr, const QString& name);
    // The columns of a table (as the catalogue spells it) that an insert may leave out
    // and still store NULL: no default of their own or of their domain, not computed, not
    // identity. Read once per attachment and again after DDL through the layer (the set
    // handed out before is then let go: hold it weakly to know). A view or an unknown
    // table has none.
    std::shared_ptr<const QSet<QString>> columnsStoredNullWhenLeftOut(Transaction& tr, const QString& table);

    // Splits "host:path" / "host/port:path"; a local path gives an empty host.
    static void splitConnectionString(const QString& conn, QString* host, QString* path);

    Firebird::IAttachment* handle() const { return m_att.get(); }

    // Transactions register themselves so that detach can end them.
    void registerTransaction(Transaction* t);
    void unregisterTransaction(Transaction* t);

private:
    void setCodec(const QString& charset);
    void applySessionContext(const QString& name, const QVariant& value);
    void applySessionContext();

    fb::Handle<Firebird::IAttachment> m_att;
    ConnectParams m_params;
    bool m_utf8 = false;
    QByteArray m_codec; // empty: Latin-1
    int m_bytesPerChar = 1;
    std::vector<Transaction*> m_transactions;
    QHash<QString, ProcedureInfo> m_procCache;
    QHash<QString, std::shared_ptr<const QSet<QString>>> m_leftOutCache;
    std::unique_ptr<StatementCache> m_statements;
    QHash<QString, QVariant> m_sessionContext;
    bool m_lost = false;
    quint64 m_attachmentNumber = 0;
};

// Sets the database's forced writes (each page written waits for the disk) through an
// attachment of its own, let go at once; the change is kept in the file.
void setForcedWrites(const ConnectParams& params, bool on);

// Stops the embedded engine's threads at the end of the program.
void shutdownClient();

} // namespace kv::db
