#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace kv {

class DataSet;
class FibDataSet;
class RowRef;
using RowFilter = std::function<bool(const RowRef&)>;

// A filter that cannot be read or cannot be turned into a condition (unknown field,
// value of the wrong kind, damaged stored form). The message is for the user.
class FilterCriteriaError : public std::runtime_error {
public:
    explicit FilterCriteriaError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

enum class FilterBoolOperator { And, Or, NotAnd, NotOr };

enum class FilterOperator {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Like,
    NotLike,
    BeginsWith, // prefix without wildcards (the pickers' text filters)
    Between,    // value: a list of two
    NotBetween,
    InList, // value: a list of any length
    NotInList,
    // Date operators: a range of days around "today", start included, end excluded.
    Yesterday,
    Today,
    Tomorrow,
    Last7Days,
    LastWeek,
    Last14Days,
    LastTwoWeeks,
    Last30Days,
    LastMonth,
    LastYear,
    InPast,
    ThisWeek,
    ThisMonth,
    ThisYear,
    Next7Days,
    NextWeek,
    Next14Days,
    NextTwoWeeks,
    Next30Days,
    NextMonth,
    NextYear,
    InFuture,
};

bool isDateOperator(FilterOperator op);

// The kinds of date filter a grid offers (its "Filtros:" set), as flags; every date
// operator is of one of the first six kinds.
enum DateFilterKind : int {
    DateFilterRelativeDays = 0x01,       // yesterday, today, tomorrow
    DateFilterRelativeDayPeriods = 0x02, // the last and next 7, 14, 30 days
    DateFilterRelativeWeeks = 0x04,
    DateFilterRelativeMonths = 0x08,
    DateFilterRelativeYears = 0x10,
    DateFilterPastFuture = 0x20,
    DateFilterMonths = 0x40, // a month of this year picked by name
    DateFilterYears = 0x80,  // a year picked by number
    DateFilterAll = 0xff
};
// The kind of a date operator (0: not a date operator).
int dateFilterKind(FilterOperator op);
// The operator's name in the stored form and in SQL: "=", "<>", "LIKE", "NOT IN",
// "STARTING WITH", "TODAY", "LAST_7_DAYS", ...
QString filterOperatorName(FilterOperator op);
std::optional<FilterOperator> filterOperatorFromName(const QString& name);
QString filterBoolOperatorName(FilterBoolOperator op); // "AND", "OR", "NOT AND", "NOT OR"
std::optional<FilterBoolOperator> filterBoolOperatorFromName(const QString& name);

// The days a date operator stands for, start included and end excluded; an invalid
// date is an open side (InPast has no start, InFuture no end). Weeks start on Monday.
//   Yesterday/Today/Tomorrow   that one day
//   Last 7/14/30 days          the N days before today (today excluded)
//   Next 7/14/30 days          the N days after today (today excluded)
//   Last/This/Next week        calendar weeks; last/next two weeks: the two weeks before
//                              this one / after it
//   Last/This/Next month, year calendar months and years
//   InPast                     before today;  InFuture: after today
// Not a date operator: both sides invalid.
struct FilterDateRange {
    QDate start;
    QDate end;
};
FilterDateRange filterDateRange(FilterOperator op, const QDate& today);

// One condition on one field. The field is a field name of the data set or the
// origin ("E.NOME") of one of its fields.
struct FilterCriteriaItem {
    QString field;
    FilterOperator op = FilterOperator::Equal;
    QVariant value; // a list for Between (two values) and the in-lists; null allowed
    bool operator==(const FilterCriteriaItem& o) const;
};

// Entries joined by one operator; an entry is an item or a list of its own.
struct FilterCriteriaList {
    struct Entry;
    FilterBoolOperator boolOperator = FilterBoolOperator::And;
    std::vector<Entry> entries;

    FilterCriteriaItem& addItem(const QString& field, FilterOperator op, const QVariant& value = {});
    FilterCriteriaList& addList(FilterBoolOperator op);
    bool isEmpty() const { return entries.empty(); }
    // True when no item is found in the list or the lists inside it.
    bool hasNoItem() const;
    bool operator==(const FilterCriteriaList& o) const;
};

struct FilterCriteriaList::Entry {
    std::variant<FilterCriteriaItem, FilterCriteriaList> node;
    const FilterCriteriaItem* item() const { return std::get_if<FilterCriteriaItem>(&node); }
    const FilterCriteriaList* list() const { return std::get_if<FilterCriteriaList>(&node); }
    bool operator==(const Entry& o) const { return node == o.node; }
};

// A filter as the grid's filter row, the filter builder, the pickers and the saved
// filters describe it: a root list, and whether text is compared without case.
class FilterCriteria {
public:
    FilterCriteriaList root;
    bool caseInsensitive = false;
    // A switched-off filter is kept but filters nothing.
    bool active = true;

    bool isEmpty() const { return root.hasNoItem(); }
    void clear() { root = FilterCriteriaList(); }
    bool operator==(const FilterCriteria& o) const;

    // The stored form (FILTROS.DADOS): JSON text,
    //   {"format": "kv-filter", "version": 1, "caseInsensitive": bool, "active": bool,
    //    "root": LIST}
    //   LIST  = {"op": "AND"|"OR"|"NOT AND"|"NOT OR", "entries": [LIST or ITEM, ...]}
    //   ITEM  = {"field": text, "op": filterOperatorName, "value": VALUE}
    //   VALUE = {"t": "null"} | {"t": "bool"|"int"|"float"|"text", "v": ...}
    //         | {"t": "date"|"time"|"datetime", "v": ISO text} | {"t": "list", "v": [VALUE, ...]}
    QString toText() const;
    // Throws FilterCriteriaError on anything it does not recognise.
    static FilterCriteria fromText(const QString& text);
    // The same as UTF-8 bytes, for the blob column.
    QByteArray toData() const;
    static FilterCriteria fromData(const QByteArray& data);

    // A picker's filter combo: text fields by prefix, other kinds by equality.
    // Throws FilterCriteriaError when the data set has no such field.
    static FilterCriteria prefixOrEqual(const DataSet& dataSet, const QString& field, const QVariant& value);
};

// A condition with named parameters (":PREFIX1", ":PREFIX2", ...) and their values.
struct FilterSql {
    QString text;
    QVariantMap params;
    bool isEmpty() const { return text.isEmpty(); }
};

// The grid filter's named condition on a Firebird data set.
inline const QString kGridFilterCondition = QStringLiteral("cxFilter");

// The condition for the data set's select. Columns come only from the data set's data
// fields (a field name, or a field's origin, which is then written); values are never
// written into the text. Text is compared through "CAST(:P AS VARCHAR(n))" (UPPER on
// both sides without case); an entry that gives no text leaves no connector behind;
// = and LIKE with a null value give IS NULL, <> and NOT LIKE IS NOT NULL. An invalid
// today means the current date. Throws FilterCriteriaError.
FilterSql filterCriteriaToSql(const FilterCriteria& criteria, const DataSet& dataSet,
                              const QString& paramPrefix = QStringLiteral("CXFILTER_"),
                              const QDate& today = {});

// The criteria become the named condition of the data set: set and switched on (off
// when they give no text), conditions applied, and the data set brought back open or
// closed as it was. Inactive or empty criteria clear the condition. The criteria are
// translated before anything changes, so a refused filter leaves the data set as it
// was; a reopen that fails puts the previous condition back before the error goes on.
void applyFilterCriteria(FibDataSet& dataSet, const FilterCriteria& criteria,
                         const QString& conditionName = kGridFilterCondition, const QDate& today = {});
// Switches the condition off; the data set is reopened only when conditions were applied.
void clearFilterCriteria(FibDataSet& dataSet, const QString& conditionName = kGridFilterCondition);

// The same criteria as a predicate over rows in memory (a memory table has no select to
// put a condition in), with the meaning the condition has in SQL: a comparison with a
// null is false, = and LIKE with a null value ask for null; LIKE takes "%" and "_".
// Throws FilterCriteriaError for a field the data set does not have.
RowFilter filterCriteriaToRowFilter(const FilterCriteria& criteria, const DataSet& dataSet,
                                    const QDate& today = {});

} // namespace kv
