#pragma once

#include <QString>

#include "platform/db/Db.h"

namespace kvtest {

// Waits until another attachment runs a statement whose text holds `fragment` (one
// waiting for a lock runs until the lock is let go), as the engine's monitoring tables
// show it to `observer`; false when none does within `timeoutMs`. Tests of lock waits
// let the lock go only then, rather than after a pause that a slow machine outlasts.
bool waitForStatementElsewhere(kv::db::Database& observer, const QString& fragment, int timeoutMs = 20000);

// How many times a statement on the database waited for another transaction's record lock,
// since the engine opened the file, as the monitoring tables show it to `observer`. A test
// that something does not wait for a lock compares this before and after, rather than
// timing it.
qint64 recordLockWaits(kv::db::Database& observer);

} // namespace kvtest
