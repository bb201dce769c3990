#pragma once

#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>

namespace kv {

// Shows any data set in a Qt view: one row per record (plus the one being inserted),
// one column per visible field. Rows are read from the data set as the view asks
// for them (canFetchMore/fetchMore). An edit through the model goes through the data
// set: Edit, the value, Post; when the data set is already editing that row, only
// the value is set and the row is posted when the data set posts it.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_ds; }
    // Rows read per fetchMore.
    void setFetchBatch(int rows) { m_batch = rows > 0 ? rows : 1; }
    int fetchBatch() const { return m_batch; }
    // On (the default), a cell edited on a row not being edited is posted at once; off,
    // the row stays in edit until it is left or posted, as a data-aware grid does.
    void setPostEachEdit(bool on) { m_postEach = on; }
    bool postEachEdit() const { return m_postEach; }

    Field* fieldAt(int column) const;
    int columnOf(const QString& fieldName) const;
    // The caption a view shows over a field's column: a value typed there and refused
    // names the field by it, when the field has no label of its own.
    void setCaptionOf(std::function<QString(const QString& field)> captionOf) {
        m_captionOf = std::move(captionOf);
    }
    // The message of the last edit that the data set refused.
    const QString& lastError() const { return m_lastError; }
    void clearLastError() { m_lastError.clear(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void editFailed(const QString& message);

private:
    void rebuild();
    void onReset();
    void onRowsInserted(int first, int count);
    void onRowsRemoved(int first, int count);
    void onRowChanged(int row);
    void onRowMoved(int from, int to);
    // The data set's row that a model row shows (-1: none). The data set tells of a
    // change once it is made, so between begin and end the model still shows the
    // old layout over the new rows.
    int sourceRow(int row) const;

    QPointer<DataSet> m_ds;
    QVector<int> m_columns; // field index per column
    int m_rows = 0;
    // Set while a change is being announced: a view asking for more rows from its
    // signal handlers must wait until the change is done.
    bool m_announcing = false;
    struct Pending {
        enum Kind { None, Insert, Remove, Move } kind = None;
        int first = 0;
        int count = 0;
        int to = 0;
    } m_pending;
    int m_batch = 256;
    bool m_postEach = true;
    QString m_lastError;
    std::function<QString(const QString&)> m_captionOf;
    QList<QMetaObject::Connection> m_links;
};

} // namespace kv
