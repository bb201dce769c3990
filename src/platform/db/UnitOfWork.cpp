#include "platform/db/UnitOfWork.h"

#include "platform/db/Transaction.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

namespace kv::db {

QString busyRetryMessage() {
    return QStringLiteral("Não foi possível concluir a operação: os dados estão a ser alterados por outro "
                          "utilizador. Tente novamente.");
}

bool isRetryable(const DbError& e) {
    return e.kind() == ErrorKind::UpdateConflict;
}

namespace {

void rollbackQuietly(Transaction& tr) {
    try {
        tr.rollback();
    } catch (...) {
        // The unit's own failure is the one to report.
    }
}

int pauseBefore(int retry, const RetryOptions& o) {
    const int low = std::min(o.maxPauseMs, o.firstPauseMs << std::min(retry - 1, 16));
    const int high = std::min(o.maxPauseMs, 2 * low);
    return high > low ? static_cast<int>(QRandomGenerator::global()->bounded(low, high + 1)) : low;
}

} // namespace

void runWithRetry(Transaction& tr, const std::function<void(Transaction&)>& unit,
                  const RetryOptions& options) {
    const int attempts = std::max(1, options.attempts);
    for (int attempt = 1;; ++attempt) {
        try {
            tr.ensureStarted();
            unit(tr);
            tr.commit();
            return;
        } catch (const DbError& e) {
            rollbackQuietly(tr);
            if (!isRetryable(e)) throw;
            if (attempt >= attempts) throw e.withMessage(busyRetryMessage());
            if (options.onRetry) options.onRetry(e, attempt);
            const int pause = pauseBefore(attempt, options);
            if (pause > 0) QThread::msleep(static_cast<unsigned long>(pause));
        } catch (...) {
            rollbackQuietly(tr);
            throw;
        }
    }
}

void runWithRetry(Database& db, const std::function<void(Transaction&)>& unit, const RetryOptions& options) {
    Transaction tr(db, TransactionOptions::writing());
    runWithRetry(tr, unit, options);
}

} // namespace kv::db
