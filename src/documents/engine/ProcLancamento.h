#pragma once

#include "platform/db/DbError.h"
#include "platform/db/UnitOfWork.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kv::db {
class Database;
class StoredProc;
class Transaction;
} // namespace kv::db

// What the posting processors (stock, ordered quantities, …) share: each call runs one
// posting procedure, which changes everything or nothing.
//
// With its own transaction each call runs as a unit of work of its own, repeated when
// it meets other users' locks (waiting for each at most the lock time-out), and
// committed. With the caller's transaction the call runs in it once and never commits
// nor rolls it back: after a failure nothing of the call is left in it and the caller
// decides; a caller that repeats its own unit of work on conflicts rethrows LastError()
// when kv::db::isRetryable() says so. The caller's transaction outlives the processor.
class TProcLancamento {
public:
    explicit TProcLancamento(kv::db::Database& database);
    TProcLancamento(kv::db::Database& database, kv::db::Transaction& transaction);
    virtual ~TProcLancamento();
    TProcLancamento(const TProcLancamento&) = delete;
    TProcLancamento& operator=(const TProcLancamento&) = delete;

    // Why the last call answered false; empty after a success.
    const std::optional<kv::db::DbError>& LastError() const { return m_lastError; }
    // How the own unit of work is repeated on conflicts.
    void SetRetryOptions(const kv::db::RetryOptions& options) { m_retry = options; }

protected:
    // The transaction the calls run in (the caller's, or the processor's own).
    kv::db::Transaction& Transaccao() { return m_tr; }
    // Runs the procedure (prepared once in proc, kept for later calls) with its inputs;
    // true when its RESULTADO is 1 (or above 0 with successAbove0). RESULTADO -1 reads
    // as an unknown document type.
    bool Executar(std::unique_ptr<kv::db::StoredProc>& proc, const QString& name, const QVariantMap& inputs,
                  bool successAbove0 = false);

private:
    std::unique_ptr<kv::db::Transaction> m_own;
    kv::db::Transaction& m_tr;
    bool m_shared;
    kv::db::RetryOptions m_retry;
    std::optional<kv::db::DbError> m_lastError;
};
