/*
 * Runs a Firebird transaction on a database and tells those that depend on it when it ends.
 * Queries stay registered from one run to the next, while observers are dropped once told. A full
 * commit or rollback closes the cursors, then ends the server's transaction, then tells the
 * observers; the retaining forms leave cursors and handle in place.
 */
#include "platform/db/Transaction.h"

#include "platform/db/Database.h"
#include "platform/db/FbClient.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <atomic>

using namespace Firebird;

namespace kv::db {

namespace {
// Atomic, so that a change of the setting may meet transactions starting in other threads.
std::atomic<int> g_defaultLockTimeout{10};
}

int defaultLockTimeout() {
    return g_defaultLockTimeout.load();
}

void setDefaultLockTimeout(int seconds) {
    g_defaultLockTimeout.store(seconds > 0 ? seconds : 10);
}

Transaction::Transaction(Database& db, TransactionOptions options) : m_db(&db), m_options(options) {
    m_db->registerTransaction(this);
}

Transaction::~Transaction() {
    try {
        rollback();
    } catch (...) {
        // Gone either way; the handle has let it go.
    }
    // Goes through a copy, so that a query may unregister while it is being told. m_db is null
    // here when the database object went first.
    for (Query* q : std::vector<Query*>(m_queries)) q->transactionGone();
    if (m_db) m_db->unregisterTransaction(this);
}

// Throws when already active; ensureStarted() is the form that accepts a running one. A lost
// connection is restored before the check, so it fails only if that did not help.
void Transaction::start() {
    if (m_tra) throw DbError(ErrorKind::Other, QStringLiteral("A transacção já está activa."));
    if (m_db) m_db->restoreConnectionIfLost();
    if (!m_db || !m_db->isConnected())
        throw DbError(ErrorKind::Other, QStringLiteral("Base de dados não ligada."));
    fb::call(*m_db, [&] {
        fb::Status st;
        const fb::Handle<IXpbBuilder> tpb(fb::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        if (m_options.isolation == Isolation::ReadCommitted) {
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, isc_tpb_rec_version);
        } else {
            tpb->insertTag(&st, isc_tpb_concurrency);
        }
        tpb->insertTag(&st, m_options.readOnly ? isc_tpb_read : isc_tpb_write);
        // With a default of 10, writing() gives wait with a time-out of 10 seconds, and noWait()
        // gives nowait alone. The time-out tag has a meaning only next to wait.
        if (m_options.lockTimeout == 0) {
            tpb->insertTag(&st, isc_tpb_nowait);
        } else {
            tpb->insertTag(&st, isc_tpb_wait);
            tpb->insertInt(&st, isc_tpb_lock_timeout,
                           m_options.lockTimeout > 0 ? m_options.lockTimeout : defaultLockTimeout());
        }
        for (const QString& tabela : m_options.protectedWrites) {
            // The order counts: the protected tag applies to the table named just before it.
            // Unquoted names are stored in upper case, hence toUpper().
            tpb->insertString(&st, isc_tpb_lock_write, tabela.toUpper().toUtf8().constData());
            tpb->insertTag(&st, isc_tpb_protected);
        }
        m_tra.reset(m_db->handle()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st)));
    });
}

void Transaction::ensureStarted() {
    if (!m_tra) start();
}

void Transaction::closeCursors() {
    for (Query* q : std::vector<Query*>(m_queries)) q->transactionEnded();
}

// Does nothing when not active. If the server refuses, the exception leaves before ended(), so no
// observer hears of a commit that did not happen.
void Transaction::commit() {
    if (!m_tra) return;
    closeCursors();
    fb::call(*m_db, [&] {
        m_tra.finish([](ITransaction* t) {
            fb::Status st;
            t->commit(&st); // releases the interface on success
        });
    });
    ended(true);
}

// The handle stays, so isActive() remains true and work goes on in the same transaction; observers
// are told all the same and must watch again.
void Transaction::commitRetaining() {
    if (!m_tra) return;
    fb::call(*m_db, [&] {
        fb::Status st;
        m_tra->commitRetaining(&st);
    });
    ended(true);
}

// Leaves the transaction inactive even when the server call fails: the handle is dropped, the
// observers are told, and only then does the error go on to the caller.
void Transaction::rollback() {
    if (!m_tra) return;
    closeCursors();
    try {
        fb::call(*m_db, [&] {
            m_tra.finish([](ITransaction* t) {
                fb::Status st;
                t->rollback(&st); // releases the interface on success
            });
        });
    } catch (...) {
        // The transaction is gone either way (a lost connection, say).
        m_tra.reset();
        ended(false);
        throw;
    }
    ended(false);
}

void Transaction::rollbackRetaining() {
    if (!m_tra) return;
    fb::call(*m_db, [&] {
        fb::Status st;
        m_tra->rollbackRetaining(&st);
    });
    ended(false);
}

void Transaction::registerQuery(Query* q) {
    if (std::find(m_queries.begin(), m_queries.end(), q) == m_queries.end()) m_queries.push_back(q);
}

void Transaction::unregisterQuery(Query* q) {
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), q), m_queries.end());
}

void Transaction::watch(TransactionObserver* o) {
    if (std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end()) m_observers.push_back(o);
}

void Transaction::unwatch(TransactionObserver* o) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), o), m_observers.end());
}

void Transaction::ended(bool committed) {
    std::vector<TransactionObserver*> observers;
    // The list is emptied before anyone is told, so an observer that watches again from its
    // callback is kept for the next run and not called twice in this one.
    observers.swap(m_observers);
    for (TransactionObserver* o : observers) o->transactionEnded(*this, committed);
}

void Transaction::abandon() {
    try {
        rollback();
    } catch (...) {
    }
}

TransactionScope::~TransactionScope() {
    // m_done is set only after a commit that succeeded, so a failed one is rolled back here. An
    // exception must not leave a destructor.
    if (!m_done) {
        try {
            m_tr.rollback();
        } catch (...) {
        }
    }
}

void TransactionScope::commit() {
    m_tr.commit();
    m_done = true;
}

} // namespace kv::db
