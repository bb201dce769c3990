#pragma once

#include "platform/db/DbError.h"

#include <functional>

namespace kv::db {

class Database;
class Transaction;

// The text a caller shows when a unit of work kept meeting other users' locks.
QString busyRetryMessage();

// An update conflict, a deadlock or a lock time-out: the unit may succeed when run again.
bool isRetryable(const DbError& e);

struct RetryOptions {
    // Ordinary contention must never reach the user: the unit is run again for as long
    // as this much time has not passed since its first attempt. -1: the transaction's
    // lock time-out (no wait is longer than that).
    int budgetMs = -1;
    // At most this many attempts as well; 0: only the time bounds them.
    int attempts = 0;
    // The pause before the n-th retry is drawn between firstPauseMs and firstPauseMs·2^n,
    // capped at maxPauseMs.
    int firstPauseMs = 50;
    int maxPauseMs = 400;
    // Told before each retry: the error that ended the attempt and the attempt's number (from 1).
    std::function<void(const DbError&, int attempt)> onRetry;
};

// Runs a unit of work in tr and commits it. A retryable failure rolls the unit back and
// runs it again after a short pause; once the budget is spent the failure leaves as a
// DbError of kind UpdateConflict with busyRetryMessage() as its text. Any other failure
// rolls the unit back and leaves as it came. The transaction is started here; the unit
// must not commit or roll it back itself.
void runWithRetry(Transaction& tr, const std::function<void(Transaction&)>& unit,
                  const RetryOptions& options = {});
// The same in a writing transaction of its own on db.
void runWithRetry(Database& db, const std::function<void(Transaction&)>& unit,
                  const RetryOptions& options = {});

} // namespace kv::db
