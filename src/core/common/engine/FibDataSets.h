#pragma once

// Firebird data sets made with the program's settings, and copies of them.

#include "platform/data/FibDataSet.h"

class QObject;

namespace kv::db {
class Database;
class Transaction;
} // namespace kv::db

namespace kv {

// A Firebird data set owned by owner (without one the caller deletes it), with
// automatic commit and the program's date formats. Without transactions it uses
// its own.
FibDataSet* NewFIBDataSet(QObject* owner, db::Database& db, db::Transaction* readTransaction = nullptr,
                          db::Transaction* updateTransaction = nullptr);
// Closes the data set for good: an edit taken back, its transactions ended.
void CloseFIBDataSet(FibDataSet& dataSet);
// The same owner, database and transactions; no statements.
FibDataSet* CloneFIBDataSet(const FibDataSet& dataSet);
// Select, refresh, insert and update statements (not delete) into the target.
void CopyDataSetSQL(const FibDataSet* source, FibDataSet* target);
// A new row (appended, in insert) with the current row's values, but for the data fields
// named in `skip` (upper case) and the read-only ones.
void AppendCopyOfCurrent(DataSet& dataSet, const QStringList& skip);
// Closed data sets only: the fields made again from the select, with their origins.
void CreateFieldsWithOrigin(FibDataSet& dataSet);

} // namespace kv
