/*
 * Serves a sheet to a table view from one of two sources: a private copy with row marks, or a
 * workbook's sheet read in place. SetSheet() and SetWorkbook() choose the source, Sheet() returns
 * it, and data() answers through copied() or styled() to match. The size a view knows is held in
 * m_rows and m_columns; rowsWanted() and columnsWanted() work out what the content now needs, and
 * the difference is announced as a reset or as rows and columns added or removed. Typing changes
 * the copy here, while for a workbook it goes out through the write callback and the grid catches
 * up in Refresh().
 */
#include "core/forms/windows/SpreadsheetModel.h"

#include "core/common/engine/ImportFromExcel.h"
#include "platform/data/CellFormat.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

// What is shown past the last cell with content, to type into.
constexpr int kSpareRows = 50;
constexpr int kSpareColumns = 10;
// The grid never gets smaller than this, so a nearly empty sheet still fills a window.
constexpr int kMinRows = 100;
constexpr int kMinColumns = 26;

// Unmarked rows get an invalid colour, which copied() tests for before falling back to the cell's
// own fill.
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

// No view can be attached yet, so the first size is set without announcing it.
TSpreadsheetModel::TSpreadsheetModel(QObject* parent) : QAbstractTableModel(parent) {
    m_rows = rowsWanted();
    m_columns = columnsWanted();
}

void TSpreadsheetModel::SetSheet(const kv::Sheet& sheet, const QHash<int, int>& marks) {
    beginResetModel();
    // Cleared before the sizes are worked out: Sheet() keeps returning the workbook's sheet while
    // this is set. The style table in m_styles is left as it was.
    m_book = nullptr;
    m_sheet = sheet;
    m_marks = marks;
    m_rows = rowsWanted();
    m_columns = columnsWanted();
    endResetModel();
}

void TSpreadsheetModel::SetWorkbook(const kv::Workbook* book, int sheet,
                                    std::function<bool(int, int, const QString&)> write,
                                    std::function<QString(int, int, bool)> formula) {
    beginResetModel();
    // A null book or an index outside its sheets falls back to the empty copy, so Sheet() never
    // indexes out of range here.
    m_book = book && sheet >= 0 && sheet < book->sheets.size() ? book : nullptr;
    m_sheetIndex = m_book ? sheet : 0;
    m_sheet = kv::Sheet();
    m_marks.clear();
    // The callbacks came in by value, so Refresh() can pass these same members back in without
    // losing them to the move.
    m_write = std::move(write);
    m_formula = std::move(formula);
    m_rows = rowsWanted();
    m_columns = columnsWanted();
    endResetModel();
}

// To be called after the workbook has changed, while m_rows and m_columns still hold the old size.
// Rows and columns are added or removed at the end wherever the change really was; the dataChanged
// over the whole grid then corrects the contents. Unlike a reset, this lets a view keep its
// selection.
void TSpreadsheetModel::Refresh() {
    // The sheet shown no longer exists: the last one left takes its place. With index 3 and two
    // sheets left, sheet 1 is shown; with none left, the empty copy.
    if (m_book && m_sheetIndex >= m_book->sheets.size()) {
        SetWorkbook(m_book->sheets.isEmpty() ? nullptr : m_book, std::max(0, int(m_book->sheets.size()) - 1),
                    m_write, m_formula);
        return;
    }
    const int rows = rowsWanted(), columns = columnsWanted();
    if (rows > m_rows) {
        // Both ends are inclusive: growing from 100 to 130 rows announces rows 100 to 129. The
        // count must change between the begin and end calls.
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    } else if (columns < m_columns) {
        beginRemoveColumns({}, columns, m_columns - 1);
        m_columns = columns;
        endRemoveColumns();
    }
    emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    // The headers can change without any change of size, since the sheet's R1C1 setting turns
    // column letters into numbers.
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

// An unmarked row is kept out of the hash rather than stored, so RowMark() falls back to its
// default. Marks show only on the copy; styled() does not read them.
void TSpreadsheetModel::SetRowMark(int row, int mark) {
    if (row < 0) return;
    if (mark == imNenhuma)
        m_marks.remove(row);
    else
        m_marks.insert(row, mark);
    // The whole row is shown again, as a mark colours each of its cells and may strike out their
    // text.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TSpreadsheetModel::ClearMarks() {
    beginResetModel();
    m_marks.clear();
    endResetModel();
}

void TSpreadsheetModel::SetText(int row, int column, const QString& text) {
    if (m_book) {
        // The callback's answer is dropped and nothing is emitted here; setData() is the way in
        // that reports a refusal.
        if (m_write) m_write(row, column, text);
        return;
    }
    // Taken before the write, to see whether the new text stretched the grid. If it makes an empty
    // sheet 61 rows long, 61 + 50 = 111 replaces 100 and the model resets; at 21 rows the grid
    // stays at 100 and only the one cell is announced.
    const int rows = rowCount(), cols = columnCount();
    m_sheet.setCell(row, column, kv::Workbook::CsvValue(text));
    if (rowsWanted() != rows || columnsWanted() != cols) {
        beginResetModel();
        m_rows = rowsWanted();
        m_columns = columnsWanted();
        endResetModel();
    } else {
        emit dataChanged(index(row, column), index(row, column));
    }
}

// A sheet of 30 rows gives max(100, 80) = 100; one of 80 rows gives 130.
int TSpreadsheetModel::rowsWanted() const {
    return std::max(kMinRows, Sheet().rowCount() + kSpareRows);
}

int TSpreadsheetModel::columnsWanted() const {
    return std::max(kMinColumns, Sheet().columnCount() + kSpareColumns);
}

// Returns the announced size, not rowsWanted(), because a view must not meet rows it was never
// told of. A valid parent has no rows, since cells of a table have no children.
int TSpreadsheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TSpreadsheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

// A workbook's cell as its style shows it.
QVariant TSpreadsheetModel::styled(const QModelIndex& index, int role) const {
    const kv::Sheet& sheet = Sheet();
    const kv::SheetCellData* d = sheet.find(index.row(), index.column());
    // A place with no stored cell takes style 0, so its font and fill still come from the
    // workbook.
    const kv::CellStyle& st = m_book->style(d ? d->style : 0);
    switch (role) {
    case Qt::DisplayRole: {
        if (!d || st.hidden) return QString();
        if (sheet.view.showFormulas && !d->formula.isEmpty())
            return m_formula ? m_formula(index.row(), index.column(), sheet.view.r1c1) : d->formula;
        return kv::FormatCellValue(d->value, st.numberFormat);
    }
    case Qt::EditRole:
        if (!d) return QString();
        // Editing starts from the formula, not its result; otherwise closing the editor would put
        // the value in the formula's place.
        if (!d->formula.isEmpty())
            return m_formula ? m_formula(index.row(), index.column(), sheet.view.r1c1) : d->formula;
        return kv::Sheet::CellText(d->value);
    case Qt::FontRole: {
        QFont f(st.fontName);
        // Qt rejects point sizes of zero or less, hence the fallback to 10.
        f.setPointSizeF(st.fontSize > 0 ? st.fontSize : 10);
        f.setBold(st.bold);
        f.setItalic(st.italic);
        f.setUnderline(st.underline);
        f.setStrikeOut(st.strikeOut);
        return f;
    }
    case Qt::ForegroundRole:
        // The alpha byte is forced to opaque: 0x00FF0000 becomes 0xFFFF0000, a solid red, instead
        // of invisible text.
        return QBrush(QColor::fromRgba(st.color | 0xFF000000u));
    case Qt::BackgroundRole:
        // A zero alpha byte means no fill, and the empty answer leaves the view's own background.
        if ((st.fill >> 24) == 0) return {};
        return QBrush(QColor::fromRgba(st.fill));
    case Qt::TextAlignmentRole: {
        Qt::Alignment h = Qt::AlignLeft;
        switch (st.align) {
        case kv::HAlign::Center:
            h = Qt::AlignHCenter;
            break;
        case kv::HAlign::Right:
            h = Qt::AlignRight;
            break;
        case kv::HAlign::Justify:
            h = Qt::AlignJustify;
            break;
        // Without an explicit alignment the value's type decides: numbers and dates go right, the
        // rest left. A formula shown as text stays left, whatever the type of its result.
        case kv::HAlign::General: {
            const int t = d ? d->value.typeId() : 0;
            const bool number = t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Int ||
                                t == QMetaType::QDate || t == QMetaType::QDateTime;
            if (number && !(sheet.view.showFormulas && d && !d->formula.isEmpty())) h = Qt::AlignRight;
            break;
        }
        default:
            break;
        }
        return int(h | Qt::AlignVCenter);
    }
    case LinesRole:
        // The left line takes the low two bits and the top line the bits above: left 1 with top 2
        // gives 1 | 8 = 9.
        return int(st.left) | int(st.top) << 2;
    default:
        return {};
    }
}

QVariant TSpreadsheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (m_book) return styled(index, role);
    return copied(index, role);
}

// A cell of the sheet's copy, with the row's mark and, when there is a style table, the
// cell's style.
QVariant TSpreadsheetModel::copied(const QModelIndex& index, int role) const {
    const kv::SheetCell cell = m_sheet.cell(index.row(), index.column());
    // Null without a style table; the roles below then go by the value's type and the row's mark
    // alone.
    const kv::CellStyle* st =
        m_styles ? &m_styles->style(m_sheet.style(index.row(), index.column())) : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        return st ? kv::FormatCellValue(cell, st->numberFormat) : kv::Sheet::CellText(cell);
    case Qt::EditRole:
        return kv::Sheet::CellText(cell);
    case Qt::TextAlignmentRole: {
        const int t = cell.typeId();
        const bool right = t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::QDate ||
                           t == QMetaType::QDateTime || t == QMetaType::QTime;
        Qt::Alignment h = right ? Qt::AlignRight : Qt::AlignLeft;
        // The type's choice stands only for styles that name no alignment of their own.
        if (st && st->align == kv::HAlign::Center) h = Qt::AlignHCenter;
        if (st && st->align == kv::HAlign::Right) h = Qt::AlignRight;
        if (st && (st->align == kv::HAlign::Left || st->align == kv::HAlign::Fill)) h = Qt::AlignLeft;
        if (st && st->align == kv::HAlign::Justify) h = Qt::AlignJustify;
        return int(h | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole: {
        // The mark wins over the cell's fill, so a marked row keeps one colour all the way across.
        const QColor c = markColor(RowMark(index.row()));
        if (c.isValid()) return QBrush(c);
        if (st && (st->fill >> 24) != 0) return QBrush(QColor::fromRgba(st->fill));
        return {};
    }
    case Qt::ForegroundRole:
        // Black counts as no colour of its own, leaving the text to the view's palette.
        if (st && (st->color & 0xFFFFFFu) != 0) return QBrush(QColor::fromRgba(st->color | 0xFF000000u));
        return {};
    case Qt::FontRole: {
        const bool ignored = RowMark(index.row()) == imIgnorar;
        // A default style to compare with: a cell that differs in nothing gets no font, and the
        // view's own is used.
        static const kv::CellStyle plain;
        const bool ownFont = st && (st->fontName != plain.fontName || st->fontSize != plain.fontSize ||
                                    st->bold || st->italic || st->underline || st->strikeOut);
        if (!ignored && !ownFont) return {};
        QFont f;
        if (ownFont) {
            f = QFont(st->fontName);
            f.setPointSizeF(st->fontSize > 0 ? st->fontSize : 10);
            f.setBold(st->bold);
            f.setItalic(st->italic);
            f.setUnderline(st->underline);
            f.setStrikeOut(st->strikeOut);
        }
        // Added last, so an ignored row is struck out whether or not the cell has its own font.
        if (ignored) f.setStrikeOut(true);
        return f;
    }
    default:
        return {};
    }
}

// Only the pointer is kept, so the workbook must outlive its use here or be replaced with null
// first.
void TSpreadsheetModel::SetStyleBook(const kv::Workbook* styles) {
    beginResetModel();
    m_styles = styles;
    endResetModel();
}

void TSpreadsheetModel::SetCellStyle(int row, int column, quint32 style) {
    if (m_book || row < 0 || column < 0) return;
    m_sheet.setStyle(row, column, style);
    emit dataChanged(index(row, column), index(row, column));
}

bool TSpreadsheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // Calls the callback directly instead of SetText() to pass its answer on to the view; without
    // a callback the edit is refused.
    if (m_book) return m_write && m_write(index.row(), index.column(), value.toString());
    SetText(index.row(), index.column(), value.toString());
    return true;
}

QVariant TSpreadsheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // R1C1 references number the columns too.
    const bool numbers = m_book && Sheet().view.r1c1;
    // Section 0 reads "A", or 1 when columns are numbered; rows always read section + 1.
    return orientation == Qt::Horizontal && !numbers ? QVariant(kv::ColumnLetters(section))
                                                     : QVariant(section + 1);
}

Qt::ItemFlags TSpreadsheetModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}
