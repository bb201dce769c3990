#include "core/forms/windows/SpreadsheetModel.h"

#include "core/common/engine/ImportFromExcel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

// What is shown past the last cell with content, to type into.
constexpr int kSpareRows = 50;
constexpr int kSpareColumns = 10;
constexpr int kMinRows = 100;
constexpr int kMinColumns = 26;

QColor markColor(int mark) {
    switch (mark) {
    case imIgnorar:
        return QColor(0xD9, 0xD9, 0xD9);
    case imSubCapitulo:
        return QColor(0xFF, 0xCC, 0xCC);
    case imCapitulo:
        return QColor(0xCC, 0xFF, 0xCC);
    case imSoDescricao:
        return QColor(0xCC, 0xE5, 0xFF);
    case imSoSumario:
        return QColor(0xFF, 0xE0, 0xB2);
    default:
        return {};
    }
}

} // namespace

TSpreadsheetModel::TSpreadsheetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TSpreadsheetModel::SetSheet(const kv::Sheet& sheet, const QHash<int, int>& marks) {
    beginResetModel();
    m_sheet = sheet;
    m_marks = marks;
    endResetModel();
}

void TSpreadsheetModel::SetRowMark(int row, int mark) {
    if (row < 0) return;
    if (mark == imNenhuma)
        m_marks.remove(row);
    else
        m_marks.insert(row, mark);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TSpreadsheetModel::ClearMarks() {
    beginResetModel();
    m_marks.clear();
    endResetModel();
}

void TSpreadsheetModel::SetText(int row, int column, const QString& text) {
    const int rows = rowCount(), cols = columnCount();
    m_sheet.setCell(row, column, kv::Workbook::CsvValue(text));
    if (rowCount() != rows || columnCount() != cols) {
        beginResetModel();
        endResetModel();
    } else {
        emit dataChanged(index(row, column), index(row, column));
    }
}

int TSpreadsheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(kMinRows, m_sheet.rowCount() + kSpareRows);
}

int TSpreadsheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(kMinColumns, m_sheet.columnCount() + kSpareColumns);
}

QVariant TSpreadsheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const kv::SheetCell cell = m_sheet.cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return kv::Sheet::CellText(cell);
    case Qt::TextAlignmentRole: {
        const int t = cell.typeId();
        const bool right = t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::QDate ||
                           t == QMetaType::QDateTime || t == QMetaType::QTime;
        return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole: {
        const QColor c = markColor(RowMark(index.row()));
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::FontRole:
        if (RowMark(index.row()) == imIgnorar) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

bool TSpreadsheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    SetText(index.row(), index.column(), value.toString());
    return true;
}

QVariant TSpreadsheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    return orientation == Qt::Horizontal ? QVariant(kv::ColumnLetters(section)) : QVariant(section + 1);
}

Qt::ItemFlags TSpreadsheetModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}
