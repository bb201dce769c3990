#pragma once

// A data set's conditions and order: the free filter text, the grid's criteria, the
// select's WHERE written out.

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"

#include <QString>
#include <QVariantMap>

namespace kv {

// A condition with its values bound as parameters.
struct SqlCondition {
    QString sql;
    QVariantMap params;
};

// Sets the named condition "SetFilter" to the text (with its own parameter values)
// and switches it on; an empty text switches it off. The data set comes back open
// or closed as it was. Data sets other than Firebird ones are left alone.
void ApplySetFilter(DataSet* dataSet, const QString& condition, const QVariantMap& params = {});

// A new order, the data set reopened when it was open. A single field name is
// replaced by that field's origin ("NOME" sorts by "E.NOME"). When reopening fails
// the previous order is put back and the answer is false.
bool SetDataSetOrder(DataSet* dataSet, const QString& order);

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

// The rows the data set selects, as one condition over the select's own tables and
// aliases: its WHERE and its applied conditions joined by AND, with the values of every
// parameter they use. For a statement over the same rows ("... WHERE X IN (SELECT ...
// WHERE <text>)"). Empty text: no condition, every row.
FilterSql SelectionCondition(const FibDataSet& dataSet);

// The select's own WHERE with the parameters' current values written in as each
// parameter's SQL type takes them (texts, dates and times quoted; doubles in the
// shortest text that reads back the same); for copying a selection into a statement
// without parameters. A value its parameter cannot take throws DataSetError.
QString ExpandedWhereClause(const FibDataSet* dataSet);

} // namespace kv
