#pragma once

// Grouping the rows of a grid's data set by columns in order, each group with the
// summaries of the grid's footer, and the flat list of rows a grid shows for it: group
// rows, data rows and group footers, by what is expanded.

#include "platform/ui/DBGrid.h"

#include <QAbstractProxyModel>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace kv {
class DataSet;
class DataSetModel;
} // namespace kv

namespace kv::ui {

// The value a cell groups by: dates and times by the grouping (a month is its first day, a
// year its number, "relative to today" a bucket number: 0 later, 1 tomorrow, 2 today,
// 3 yesterday, 4 earlier this week, 5 last week, 6 earlier this month, 7 older); any
// other value as it is.
QVariant GroupValue(const QVariant& value, DateGrouping grouping, const QDate& today);
// The caption of a group value made by GroupValue; days in the date format given
// (empty: year-month-day).
QString GroupCaption(const QVariant& groupValue, const QVariant& sample, DateGrouping grouping,
                     const QString& dateFormat = {});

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
    // rowOrder: the rows in the order they go into their groups (empty: the data set's).
    // No fields: no groups, the rows in that order and the totals.
    void build(const DataSet& dataSet, const QVector<int>& groupFields, const QVector<Summary>& summaries,
               DateGrouping dates = DateGrouping::Default, const QDate& today = QDate::currentDate(),
               const QVector<int>& rowOrder = {}, const QString& dateFormat = {});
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
    QVector<int> m_flat; // the rows when nothing is grouped
};

// A grid's rows as a grouping shows them, over its model (one row per data-set row):
// a group row spanning the columns with its caption and count, the data rows of open
// groups, and group footers with each column's summary. Read-only.
class TGroupedModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    // rows: the data set's model (its fields); shown: the model the grid shows over it,
    // row for row (captions, styles).
    TGroupedModel(DataSetModel* rows, QAbstractItemModel* shown, QObject* parent = nullptr);

    // Grouped by these fields (data-set field indexes) in order; summaries by field. No
    // fields: every row, in memory, in the row order.
    void setGrouping(const QVector<int>& fields, const QVector<TGridGrouping::Summary>& summaries,
                     DateGrouping dates, const QString& dateFormat = {}, const QVector<int>& rowOrder = {});
    // Out of the grid's view: the data set's resets no longer read every row.
    void setInactive();
    void setFooters(GroupFooters footers);
    GroupFooters footers() const { return m_footers; }
    // The rows sorted in memory, each group keeping that order (empty: the data set's).
    void setRowOrder(const QVector<int>& rows);
    // The grouping again over the data set's rows (all read first), open groups kept.
    void regroup();
    const TGridGrouping& grouping() const { return m_grouping; }
    const TGridGrouping::Row& rowAt(int row) const { return m_rows[row]; }
    void setExpanded(int row, bool expanded);
    void setAllExpanded(bool expanded);

    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The group rows moved: the view's spans follow.
    void groupRowsChanged();

private:
    void relayout();
    QString groupPath(int group) const;
    DataSetModel* m_source;
    TGridGrouping m_grouping;
    QVector<int> m_fields;
    QVector<TGridGrouping::Summary> m_summaries;
    DateGrouping m_dates = DateGrouping::Default;
    QString m_dateFormat;
    bool m_active = false;
    GroupFooters m_footers = GroupFooters::WhenExpanded;
    QVector<TGridGrouping::Row> m_rows;
    QVector<int> m_rowOfSource; // proxy row of each source row, -1 when hidden
    QVector<int> m_order;
    bool m_regrouping = false;
};

// The box over a grid in advanced mode where its grouped columns stand, in order: a
// column caption dragged onto it groups by that column where it is dropped; each
// column's button offers to move it or take it out of the grouping.
class TGroupByBox : public QWidget {
    Q_OBJECT
public:
    // What a dragged caption carries: the field's name.
    static constexpr const char* kMime = "application/x-kv-grid-field";
    explicit TGroupByBox(TDBGrid* grid);
    // The buttons again from the grid's grouped columns.
    void refresh();
    // Where a column dropped at x goes among the grouped ones (0 … their count).
    int positionAt(int x) const;
    // A caption dropped at x: false when the field is not a column of the grid.
    bool dropField(const QString& field, int x);
    const QList<QToolButton*>& buttons() const { return m_buttons; }
    QSize sizeHint() const override;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TDBGrid* m_grid;
    QHBoxLayout* m_layout;
    QLabel* m_hint;
    QList<QToolButton*> m_buttons;
};

} // namespace kv::ui
