/*
 * Turns a data set's signals into Qt's begin and end notifications, and serves cells, flags and
 * edits from its displayed rows. The layout a view sees is m_rows and m_columns, which change
 * between a begin call and its end. The data set has already changed when it signals, so m_pending
 * describes the change while begin runs and sourceRow translates the row that data() is asked for.
 * m_announcing holds back fetching during that time. setData writes through the data set and emits
 * no dataChanged of its own; that comes from onRowChanged.
 */
#include "platform/data/DataSetModel.h"

#include <QScopedValueRollback>
#include <algorithm>

namespace kv {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
    setDataSet(dataSet);
}

// Null is allowed: rebuild then leaves no columns and no rows. The old links are cut before the
// pointer changes, so the previous data set no longer reaches this model.
void DataSetModel::setDataSet(DataSet* dataSet) {
    beginResetModel();
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_ds = dataSet;
    if (m_ds) {
        m_links << connect(m_ds, &DataSet::dataSetReset, this, &DataSetModel::onReset)
                << connect(m_ds, &DataSet::rowsInserted, this, &DataSetModel::onRowsInserted)
                << connect(m_ds, &DataSet::rowsRemoved, this, &DataSetModel::onRowsRemoved)
                << connect(m_ds, &DataSet::rowChanged, this, &DataSetModel::onRowChanged)
                << connect(m_ds, &DataSet::rowMoved, this, &DataSetModel::onRowMoved)
                << connect(m_ds, &QObject::destroyed, this, [this] {
                       // QPointer is already null when destroyed is emitted, but m_rows still
                       // holds the old count, so the layout is emptied here.
                       beginResetModel();
                       m_columns.clear();
                       m_rows = 0;
                       endResetModel();
                   });
    }
    rebuild();
    endResetModel();
}

void DataSetModel::rebuild() {
    m_columns.clear();
    m_rows = 0;
    if (!m_ds) return;
    // Maps model columns to fields: with field 1 of 0, 1, 2 hidden the list is 0, 2, and model
    // column 1 shows field 2.
    for (int i = 0; i < m_ds->fieldCount(); ++i)
        if (m_ds->field(i).visible()) m_columns << i;
    m_rows = m_ds->displayRowCount();
}

void DataSetModel::onReset() {
    {
        // Must end with this inner block: were it still true below, fetchMore would return at
        // once.
        const QScopedValueRollback<bool> busy(m_announcing, true);
        beginResetModel();
        rebuild();
        endResetModel();
    }
    // A view does not always ask for rows again after a reset (a grid filter reopening
    // the rows left it on the one row the opening read): the first batch comes with it.
    if (m_ds && m_rows < m_batch && m_ds->canFetchMore()) fetchMore({});
}

void DataSetModel::onRowsInserted(int first, int count) {
    if (count <= 0) return;
    first = std::clamp(first, 0, m_rows);
    const QScopedValueRollback<bool> busy(m_announcing, true);
    // Set before begin, whose listeners may read cells in the old numbering, and cleared before
    // end, whose listeners read in the new one.
    m_pending = {Pending::Insert, first, count, 0};
    beginInsertRows({}, first, first + count - 1);
    m_rows += count;
    m_pending = {};
    endInsertRows();
}

void DataSetModel::onRowsRemoved(int first, int count) {
    if (count <= 0 || first < 0 || first >= m_rows) return;
    // Cut to the rows known here: 5 rows from row 8 of 10 become 2.
    count = std::min(count, m_rows - first);
    const QScopedValueRollback<bool> busy(m_announcing, true);
    m_pending = {Pending::Remove, first, count, 0};
    beginRemoveRows({}, first, first + count - 1);
    m_rows -= count;
    m_pending = {};
    endRemoveRows();
}

void DataSetModel::onRowMoved(int from, int to) {
    if (from < 0 || from >= m_rows || to < 0 || to >= m_rows) {
        onReset();
        return;
    }
    if (from == to) {
        onRowChanged(to);
        return;
    }
    const QScopedValueRollback<bool> busy(m_announcing, true);
    m_pending = {Pending::Move, from, 1, to};
    // Qt wants the row before which the moved one lands, counted in the old layout: 2 to 5 passes
    // 6, 5 to 2 passes 2.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_pending = {};
    endMoveRows();
    onRowChanged(to);
}

void DataSetModel::onRowChanged(int row) {
    if (row < 0 || row >= m_rows || m_columns.isEmpty()) return;
    emit dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1));
}

// Insert of 2 at 3: old row 3 is now 5. Remove of 2 at 3: rows 3 and 4 give -1, and 5 becomes 3.
// Move of 2 to 5: 2 becomes 5, and 3 to 5 become 2 to 4. Move of 5 to 2: 5 becomes 2, and 2 to 4
// become 3 to 5.
int DataSetModel::sourceRow(int row) const {
    const Pending& p = m_pending;
    switch (p.kind) {
    case Pending::None:
        return row;
    case Pending::Insert:
        return row < p.first ? row : row + p.count;
    case Pending::Remove:
        if (row < p.first) return row;
        return row < p.first + p.count ? -1 : row - p.count;
    case Pending::Move:
        if (row == p.first) return p.to;
        if (p.first < p.to) return row > p.first && row <= p.to ? row - 1 : row;
        return row >= p.to && row < p.first ? row + 1 : row;
    }
    return row;
}

Field* DataSetModel::fieldAt(int column) const {
    if (!m_ds || column < 0 || column >= m_columns.size()) return nullptr;
    return &m_ds->field(m_columns[column]);
}

int DataSetModel::columnOf(const QString& fieldName) const {
    if (!m_ds) return -1;
    return static_cast<int>(m_columns.indexOf(m_ds->fieldIndex(fieldName)));
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    Field* f = fieldAt(index.column());
    if (!f || index.row() < 0 || index.row() >= m_rows) return {};
    const int row = sourceRow(index.row());
    if (row < 0) return {};
    const QVariant v = m_ds->displayValue(row, f->index());
    switch (role) {
    case Qt::DisplayRole:
        // A boolean is shown through CheckStateRole alone, so no text stands beside its box.
        if (f->type() == FieldType::Boolean) return {};
        return f->displayText(v);
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (f->type() != FieldType::Boolean) return {};
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (isIntegerType(f->type()) || isFloatType(f->type()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Field* f = fieldAt(index.column());
    if (!f || index.row() < 0 || index.row() >= m_rows) return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
    const QVariant v = role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked) : value;
    DataSet& ds = *m_ds;
    // A field with no label of its own is named, while it takes the value, as its column.
    struct Rotulo {
        // The destructor takes the lent caption off again on every way out, exceptions included;
        // with f null it touches nothing.
        Field* f = nullptr;
        ~Rotulo() {
            if (f) f->setDisplayLabel(QString());
        }
    } rotulo;
    if (m_captionOf && f->displayLabel() == f->name()) {
        const QString caption = m_captionOf(f->name());
        if (!caption.isEmpty() && caption != f->name()) {
            f->setDisplayLabel(caption);
            rotulo.f = f;
        }
    }
    try {
        if (ds.isEditing() && ds.currentDisplayRow() == index.row()) {
            f->setValue(v);
            return true;
        }
        // The record, not the row number: posting a pending insert may move rows.
        const Bookmark target = ds.displayRowBookmark(index.row());
        if (!target || !ds.gotoBookmark(target)) return false;
        ds.edit();
        // A refused value or post cancels the edit begun here, and the rethrow leaves the telling
        // to the handlers below.
        try {
            f->setValue(v);
            if (m_postEach) ds.post();
        } catch (...) {
            ds.cancel();
            throw;
        }
        return true;
    } catch (const Abort&) {
        // An Abort ends the edit without a message, so editFailed is not emitted.
        m_lastError.clear();
    } catch (const std::exception& e) {
        m_lastError = QString::fromStdString(e.what());
        emit editFailed(m_lastError);
    }
    return false;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    Field* f = fieldAt(index.column());
    if (!f) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // m_ds needs no test here, as fieldAt gives null without one.
    if (!m_ds->readOnly() && f->isData() && !f->readOnly()) {
        fl |= Qt::ItemIsEditable;
        if (f->type() == FieldType::Boolean) fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    Field* f = fieldAt(section);
    return f ? QVariant(f->displayLabel()) : QVariant();
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_announcing && m_ds && m_ds->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !m_ds || m_announcing) return;
    try {
        // m_rows grows in onRowsInserted, not here. An exception must not pass into the view that
        // called, so only its message is kept.
        m_ds->fetchMore(m_batch);
    } catch (const std::exception& e) {
        m_lastError = QString::fromStdString(e.what());
    }
}

} // namespace kv
