#pragma once

// Statements generated from a data set's fields, and their parameters filled from its record.

#include "platform/data/DataSet.h"

#include <QString>
#include <QStringList>

namespace kv::db {
class Query;
class Transaction;
} // namespace kv::db

namespace kv {

// Exclusion lists hold field or parameter names compared exactly (case included).

// The source's current record into the target (appended unless the target is being
// edited), field by field by name; the target is left editing, for the caller to
// post. True when fewer copies failed than the target has fields.
bool CopyRecordFields(DataSet& source, DataSet& target, const QStringList& exclude = {});

// "INSERT INTO T (A,B) VALUES (:A,:B)" or "UPDATE T SET A=:A,B=:B" (no WHERE) from the
// data fields; by position the parameters are ":P" + field index, and so is the
// parameter of a field whose name needs quoting ("qtd", "MY COL"). Without a table
// only the part from "(" or from "SET " is given.
QString BuildDMLSQL(const QString& table, const DataSet& dataSet, bool insert, bool visibleOnly,
                    bool allFields, bool byPosition, const QStringList& exclude = {});

// "ID;ANO" gives "(ID=:ID AND ANO=:ANO)"; an empty list gives an empty text. A key whose
// name needs quoting takes its parameter by position in the data set ("my key"=:P3),
// which it then needs.
QString KeyFieldsWhere(const QString& keyFields, const DataSet* dataSet = nullptr);

// The statement's parameters from the current record: by name, or by position
// (":P12" is field 12; by name too for a field whose name needs quoting). False at
// the first parameter that cannot be filled.
bool FillParamsFromRecord(db::Query* params, const DataSet* dataSet, bool byPosition,
                          const QStringList& exclude = {});

// Whether the table already holds a row with the current record's key values (keyFields
// as KeyFieldsWhere takes them; the table name is quoted as an identifier). False when a
// key value cannot be bound.
bool RecordKeyExists(db::Transaction& tr, const QString& table, const QString& keyFields,
                     const DataSet* dataSet);

} // namespace kv
