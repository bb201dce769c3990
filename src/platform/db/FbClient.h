#pragma once

// Internal: the Firebird client's interfaces and the conversion of its failures.
// Only the data layer includes this header.

#include "platform/db/DbError.h"

#include <firebird/Interface.h>

namespace kv::db::fb {

Firebird::IMaster* master();
// The version of the ICU library in the process ("72"), or empty. While there is one,
// the embedded engine's probes for other ICU versions fail at once (EngineIcu.cpp).
QString icuInMemory();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// A status for one call; thrown failures arrive as Firebird::FbException (which
// keeps its own copy of the vector). The status object itself is one per thread,
// cleared for each call, so that fetching a row allocates nothing.
class Status {
public:
    Status() : m_wrapper(threadStatus()) { m_wrapper.init(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }
    Firebird::ThrowStatusWrapper* get() { return &m_wrapper; }

private:
    static Firebird::IStatus* threadStatus();
    Firebird::ThrowStatusWrapper m_wrapper;
};

// The failure in a status vector as our error, with its kind and texts.
DbError toDbError(const Firebird::IStatus* status, const QString& statement = {});

} // namespace kv::db::fb

namespace kv::db {
class Database;
// Marks the database's connection as lost (Database.cpp).
void markConnectionLost(Database& db);
} // namespace kv::db

namespace kv::db::fb {

// Runs f; a Firebird failure leaves as DbError.
template <typename F> auto call(F&& f, const QString& statement = {}) -> decltype(f()) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw toDbError(e.getStatus(), statement);
    }
}

// The same for a call on db's attachment: a failure that says the connection is gone
// marks the database, so that its next use attaches again.
template <typename F> auto call(Database& db, F&& f, const QString& statement = {}) -> decltype(f()) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        DbError error = toDbError(e.getStatus(), statement);
        if (error.kind() == ErrorKind::LostConnect) markConnectionLost(db);
        throw error;
    }
}

} // namespace kv::db::fb
