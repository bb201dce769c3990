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

// Applies (+1) or reverses (-1) the stock movement rows of one document, through the
// database procedure PROCESSAR_STOCKS: stock by warehouse, costs and prices, serial
// numbers and lots, the orders the document was copied from, the invoiced state of its
// origins and its customer points. A call changes everything or nothing.
//
// With its own transactions each call runs as a unit of work of its own, repeated when
// it meets other users' locks, and committed. With the caller's transaction the call
// runs in it once and never commits nor rolls it back: after a failure nothing of the
// call is left in it and the caller decides; a caller that repeats its own unit of
// work on conflicts rethrows LastError() when kv::db::isRetryable() says so. The
// caller's transaction outlives the engine.
class TStockMovs {
public:
    explicit TStockMovs(kv::db::Database& database);
    TStockMovs(kv::db::Database& database, kv::db::Transaction& transaction);
    ~TStockMovs();
    TStockMovs(const TStockMovs&) = delete;
    TStockMovs& operator=(const TStockMovs&) = delete;

    // True when every live movement row of the document (number, year, type, series)
    // is now in the requested state. False when the type does not exist or the call
    // failed (LastError()); nothing changed then.
    bool Processar(const QString& userName, int nDoc, int aDoc, const QString& tDoc, const QString& sDoc,
                   int delta);
    // Applies (+1) or withdraws (-1) the document's customer points alone; true when
    // done or nothing was to do.
    bool ProcessaPontos(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta);

    // Why the last call answered false; empty after a success.
    const std::optional<kv::db::DbError>& LastError() const { return m_lastError; }
    // How the own unit of work is repeated on conflicts.
    void SetRetryOptions(const kv::db::RetryOptions& options) { m_retry = options; }

private:
    // Runs the procedure (prepared once, kept for later calls) with its inputs in the
    // caller's transaction, or in a unit of work of its own.
    bool run(std::unique_ptr<kv::db::StoredProc>& proc, const QString& name, const QVariantMap& inputs,
             bool successAbove0);

    std::unique_ptr<kv::db::Transaction> m_own;
    kv::db::Transaction& m_tr;
    bool m_shared;
    kv::db::RetryOptions m_retry;
    std::optional<kv::db::DbError> m_lastError;
    std::unique_ptr<kv::db::StoredProc> m_processar;
    std::unique_ptr<kv::db::StoredProc> m_pontos;
};
