#pragma once

// Grouping the rows of a grid's data set by columns in order, each group with the
// summaries of the grid's footer, and the flat list of rows a grid shows for it: group
// rows, data rows and group footers, by what is expanded.

#include "platform/ui/DBGrid.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

namespace kv {
class DataSet;
}

namespace kv::ui {

// How a date or date-and-time column groups its values.
enum class DateGrouping {
    Default = 0,
    DateTime = 1,
    RelativeToToday = 2,
    Hour = 3,
    Date = 4,
    Month = 5,
    Year = 6
};
// When group footers are shown.
enum class GroupFooters { Hidden = 0, WhenExpanded = 1, Always = 2 };

// The value a cell groups by: dates and times by the grouping (a month is its first day, a
// year its number, "relative to today" a bucket number: 0 later, 1 tomorrow, 2 today,
// 3 yesterday, 4 earlier this week, 5 last week, 6 earlier this month, 7 older); any
// other value as it is.
QVariant GroupValue(const QVariant& value, DateGrouping grouping, const QDate& today);
// The caption of a group value made by GroupValue.
QString GroupCaption(const QVariant& groupValue, const QVariant& sample, DateGrouping grouping);

struct TGridGroup {
    int level = 0;
    int field = -1; // the data set's field index grouped by
    QVariant value; // the group value
    QString caption;
    int parent = -1;
    QVector<int> children; // groups of the next level, in value order
    QVector<int> rows;     // data rows of the last level, in the data set's order
    int rowCount = 0;      // data rows under the group, at every level
    QVector<QVariant> summaries;
    bool expanded = true;
};

class TGridGrouping {
public:
    struct Summary {
        int field;
        GridSummary kind;
    };
    enum class RowKind { Group, Data, Footer };
    struct Row {
        RowKind kind;
        int index; // group index (Group, Footer) or data row (Data)
        int level;
    };

    // Every row of the data set (read to the end by the caller) grouped by the fields in
    // order; groups in value order, nulls first; summaries per group and in total.
    void build(const DataSet& dataSet, const QVector<int>& groupFields, const QVector<Summary>& summaries,
               DateGrouping dates = DateGrouping::Default, const QDate& today = QDate::currentDate());
    void clear();
    bool isEmpty() const { return m_groups.isEmpty(); }

    const QVector<TGridGroup>& groups() const { return m_groups; }
    const QVector<int>& roots() const { return m_roots; }
    const QVector<QVariant>& totals() const { return m_totals; }
    const QVector<Summary>& summaries() const { return m_summaries; }

    void setExpanded(int group, bool expanded);
    void setAllExpanded(bool expanded);

    // What the grid shows, top to bottom: a collapsed group hides what is under it; its
    // footer follows its rows by the footer mode (a collapsed group's only with Always).
    QVector<Row> visibleRows(GroupFooters footers) const;

private:
    void addRows(int group, GroupFooters footers, QVector<Row>& out) const;
    QVector<TGridGroup> m_groups;
    QVector<int> m_roots;
    QVector<Summary> m_summaries;
    QVector<QVariant> m_totals;
};

} // namespace kv::ui
