#pragma once

#include "platform/db/FbHandle.h"

#include <QStringList>

#include <vector>

namespace Firebird {
class ITransaction;
}

namespace kv::db {

class Database;
class Query;

enum class Isolation {
    ReadCommitted, // with rec_version: readers see the latest committed version
    Snapshot,
};

// The lock time-out (seconds) of transactions that ask for the default; 10 unless the
// settings name another. Nothing waits for a lock without limit.
int defaultLockTimeout();
void setDefaultLockTimeout(int seconds);

struct TransactionOptions {
    Isolation isolation = Isolation::ReadCommitted;
    bool readOnly = false;
    // -1 waits for a lock up to defaultLockTimeout(), 0 fails at once (no wait), n > 0
    // waits n seconds.
    int lockTimeout = -1;
    // Tables reserved for this transaction's writes from its start (protected write):
    // other transactions still read them, but a write of theirs waits its lock time-out
    // until this one ends. Names of the program's own tables.
    QStringList protectedWrites{};

    static TransactionOptions reading() { return {Isolation::ReadCommitted, true, -1}; }
    static TransactionOptions writing(int lockTimeout = -1) {
        return {Isolation::ReadCommitted, false, lockTimeout};
    }
    static TransactionOptions noWait() { return {Isolation::ReadCommitted, false, 0}; }
};

class Transaction;

// Told once when the transaction it watches ends; watching stops there (watch again
// for the next run of the transaction).
class TransactionObserver {
public:
    virtual void transactionEnded(Transaction& tr, bool committed) = 0;

protected:
    ~TransactionObserver() = default;
};

class Transaction {
public:
    explicit Transaction(Database& db, TransactionOptions options = {});
    // Rolls back when still active.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();
    // Starts the transaction when it is not running.
    void ensureStarted();
    bool isActive() const { return static_cast<bool>(m_tra); }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    Database& database() const { return *m_db; }
    // False once the database object is gone.
    bool hasDatabase() const { return m_db != nullptr; }
    const TransactionOptions& options() const { return m_options; }
    // Takes effect at the next start.
    void setOptions(const TransactionOptions& options) { m_options = options; }
    Firebird::ITransaction* handle() const { return m_tra.get(); }

    // Queries register while they use the transaction: ending it closes their
    // cursors, destroying it leaves them without a transaction.
    void registerQuery(Query* q);
    void unregisterQuery(Query* q);

    // Observers of the current run; commit (retaining too) and rollback (retaining too,
    // or a transaction lost with its connection) tell them how it ended.
    void watch(TransactionObserver* o);
    void unwatch(TransactionObserver* o);

    // Called by the database on detach and on its destruction.
    void abandon();
    void databaseGone() { m_db = nullptr; }

private:
    void closeCursors();
    void ended(bool committed);

    Database* m_db;
    TransactionOptions m_options;
    fb::Handle<Firebird::ITransaction> m_tra;
    std::vector<Query*> m_queries;
    std::vector<TransactionObserver*> m_observers;
};

// Rolls back on scope exit unless committed; starts the transaction when needed.
class TransactionScope {
public:
    explicit TransactionScope(Transaction& tr) : m_tr(tr) { m_tr.ensureStarted(); }
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
    void commit();

private:
    Transaction& m_tr;
    bool m_done = false;
};

} // namespace kv::db
