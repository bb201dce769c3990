/*
 * Runs a unit of work in a transaction and repeats it when other users' locks get in the way. Each
 * attempt starts the transaction if needed, calls the unit and commits; a failure rolls back
 * before anything else is decided. Since the unit may run several times, whatever it does outside
 * the database is repeated too.
 */
#include "platform/db/UnitOfWork.h"

#include "platform/db/Transaction.h"

#include <QElapsedTimer>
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

// Drawn anew each time, so that users who met on one lock do not meet again; the range
// widens with each retry up to maxPauseMs.
int pauseBefore(int retry, const RetryOptions& o) {
    const int low = std::min(o.firstPauseMs, o.maxPauseMs);
    // With 50 and 400 ms the first retry draws from 50 to 100, the second from 50 to 200, and from
    // the third on 50 to 400. The shift stops at 16 so that many retries do not overflow the int.
    const int high = std::min(o.maxPauseMs, o.firstPauseMs << std::min(retry, 16));
    return high > low ? static_cast<int>(QRandomGenerator::global()->bounded(low, high + 1)) : low;
}

int budgetOf(const Transaction& tr, const RetryOptions& o) {
    if (o.budgetMs >= 0) return o.budgetMs;
    // A lock time-out of 3 gives 3000 ms; both -1 and 0 take the default, so a no-wait transaction
    // is retried too.
    const int wait = tr.options().lockTimeout;
    return 1000 * (wait > 0 ? wait : defaultLockTimeout());
}

} // namespace

void runWithRetry(Transaction& tr, const std::function<void(Transaction&)>& unit,
                  const RetryOptions& options) {
    const int budget = budgetOf(tr, options);
    QElapsedTimer since;
    since.start();
    for (int attempt = 1;; ++attempt) {
        try {
            tr.ensureStarted();
            unit(tr);
            // Inside the try, since a conflict may show up only at commit.
            tr.commit();
            return;
        } catch (const DbError& e) {
            rollbackQuietly(tr);
            if (!isRetryable(e)) throw;
            const int pause = pauseBefore(attempt, options);
            // The coming pause counts: with 9900 of 10000 ms gone, a pause of 200 ends the
            // attempts now.
            if ((options.attempts > 0 && attempt >= options.attempts) || since.elapsed() + pause > budget)
                throw e.withMessage(busyRetryMessage());
            if (options.onRetry) options.onRetry(e, attempt);
            // Sleeps after the rollback, so no locks are held meanwhile.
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
