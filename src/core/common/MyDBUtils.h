#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QObject;

namespace kv::db {
class Database;
class Query;
class Transaction;
} // namespace kv::db

namespace kv {

// Routines over data sets that the windows lean on. Exclusion lists hold field or
// parameter names compared exactly (case included).

// Sets the named condition "SetFilter" to the text (with its own parameter values)
// and switches it on; an empty text switches it off. The data set comes back open
// or closed as it was. Data sets other than Firebird ones are left alone.
void ApplySetFilter(DataSet* dataSet, const QString& condition, const QVariantMap& params = {});

// A new order, the data set reopened when it was open. A single field name is
// replaced by that field's origin ("NOME" sorts by "E.NOME"). When reopening fails
// the previous order is put back and the answer is false.
bool SetDataSetOrder(DataSet* dataSet, const QString& order);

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

// Turns a grid's filter criteria into a condition for its data set: the text with
// named parameters ("CXFILTER_1", ...) and their values. Columns come only from the
// data set's fields and their origins; anything else throws FilterCriteriaError.
class TFilterCriteriaParser {
public:
    static FilterSql GetFilterText(const FilterCriteria& criteria, const DataSet& dataSet,
                                   const QDate& today = {});
};

// The grid's filter into the data set's condition "cxFilter". With a grid filter text
// (the sign that the grid has a filter) and active criteria, the translated condition
// is set and switched on; otherwise it is switched off, and the data set reopened only
// when its conditions were applied. The data set comes back open or closed as it was.
// Criteria that cannot be translated throw FilterCriteriaError and change nothing.
// Data sets other than Firebird ones are left alone.
void ApplyFilterCriteria(const FilterCriteria* criteria, DataSet* dataSet, const QString& gridFilterText);
// A Firebird data set owned by owner (without one the caller deletes it), with
// automatic commit and the program's date formats. Without transactions it uses
// its own.
FibDataSet* NewFIBDataSet(QObject* owner, db::Database& db, db::Transaction* readTransaction = nullptr,
                          db::Transaction* updateTransaction = nullptr);
// The same owner, database and transactions; no statements.
FibDataSet* CloneFIBDataSet(const FibDataSet& dataSet);
// Select, refresh, insert and update statements (not delete) into the target.
void CopyDataSetSQL(const FibDataSet* source, FibDataSet* target);
// Closed data sets only: the fields made again from the select, with their origins.
void CreateFieldsWithOrigin(FibDataSet& dataSet);
// The select's own WHERE with the parameters' current values written in as each
// parameter's SQL type takes them (texts, dates and times quoted; doubles in the
// shortest text that reads back the same); for copying a selection into a statement
// without parameters. A value its parameter cannot take throws DataSetError.
QString ExpandedWhereClause(const FibDataSet* dataSet);

// "#0" followed by "." and the decimals' zeros: 2 gives "#0.00".
QString DecimalsFormatMask(int decimals);
// Display "#,##0.00", edit "#0.00" for 2 decimals.
void SetFieldDecimals(Field* field, int decimals);

// Portuguese name of a field type ("Texto", "Inteiro", ...).
QString FieldTypeName(FieldType type);

} // namespace kv
