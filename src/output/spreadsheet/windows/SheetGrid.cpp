/*
 * Shows one sheet of a workbook in a table view and passes the user's changes to the workbook's
 * editor. Typing and pasting go through a guard that turns the editor's exceptions into a signal;
 * the editor's change callback then leads to Refresh, which brings spans, hidden rows and columns,
 * sizes and view options in line with the sheet. The grid remembers which of these it applied
 * itself, so that it can take them back when the sheet no longer has them. Painting runs in two
 * passes: the delegate draws the cells with overflowing text, then the grid draws the cells' own
 * lines on top.
 */
#include "output/spreadsheet/windows/SheetGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>

namespace sheet_grid_int {

// A column's width in characters as pixels, and a row's height in points.
int columnPixels(double characters) {
    // Seven pixels a character plus five of padding: 8.43 characters give 64.01, cut to 64 pixels.
    return std::max(0, int(characters * 7 + 5));
}
int rowPixels(double points) {
    // Points to pixels at 96 per inch, rounded to the nearest: 15 points give 20 pixels.
    return std::max(0, int(points * 96.0 / 72.0 + 0.5));
}

// Tells whether a cell's left line (vertical) or top line falls within a merged range and so must
// not be drawn. With columns 1 to 3 merged, the left lines of columns 2 and 3 are inside; that of
// column 1 is the range's edge and stays.
bool insideMerge(const QVector<kv::CellRange>& merges, int row, int column, bool vertical) {
    for (const kv::CellRange& m : merges)
        if (m.contains(row, column)) return vertical ? column > m.left : row > m.top;
    return false;
}

} // namespace sheet_grid_int

using namespace sheet_grid_int;

const QString TSheetGrid::kMimeType = QStringLiteral("application/x-kelvamarobras-celulas");

// Thick takes the pixel before the grid line as well as the grid line itself; double takes the
// pixels on both sides.
void TSheetDelegate::PaintLine(QPainter& p, kv::LineStyle style, bool vertical, int at, int from, int to,
                               const QColor& background) {
    auto line = [&](int pos, const QColor& colour) {
        p.setPen(QPen(colour, 1));
        if (vertical)
            p.drawLine(pos, from, pos, to);
        else
            p.drawLine(from, pos, to, pos);
    };
    switch (style) {
    case kv::LineStyle::None:
        break;
    case kv::LineStyle::Thin:
        line(at, Qt::black);
        break;
    case kv::LineStyle::Thick:
        line(at - 1, Qt::black);
        line(at, Qt::black);
        break;
    case kv::LineStyle::Double:
        line(at - 1, Qt::black);
        // Painting the middle in the background colour wipes out the grid line, which would
        // otherwise fill the gap between the two strokes.
        line(at, background);
        line(at + 1, Qt::black);
        break;
    }
}

void TSheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const auto* view = qobject_cast<const QTableView*>(opt.widget);
    const QString text = opt.text;
    const bool left = (opt.displayAlignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft;
    // The 6 pixels are the 3 left free on each side when the text is drawn below.
    const int need = QFontMetrics(opt.font).horizontalAdvance(text) + 6;
    // Text that fits, is not left-aligned or sits in a cell spanning columns takes the normal
    // path; the rest runs on to the right.
    if (!view || text.isEmpty() || !left || need <= opt.rect.width() ||
        view->columnSpan(index.row(), index.column()) > 1) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QAbstractItemModel* model = index.model();
    int width = opt.rect.width();
    // Widens the text's room column by column until it fits or a filled or merged cell stops it. A
    // text needing 150 pixels in a 64-pixel cell, with empty neighbours of the same width, goes
    // 64, 128, 192 and stops there. Hidden columns add nothing and do not block.
    for (int c = index.column() + 1; c < model->columnCount() && width < need; ++c) {
        if (view->isColumnHidden(c)) continue;
        if (!model->index(index.row(), c).data().toString().isEmpty() || view->columnSpan(index.row(), c) > 1)
            break;
        width += view->columnWidth(c);
    }
    // With the text removed, the style draws just the cell's background and selection, within the
    // cell's own width; the text follows separately over the wider rectangle.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    QRect rect = opt.rect;
    rect.setWidth(width);
    painter->save();
    // Cuts off what still does not fit, so the text does not cover the filled cell that stopped
    // it.
    painter->setClipRect(rect);
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(rect.adjusted(3, 0, -3, 0), int(Qt::AlignLeft | Qt::AlignVCenter), text);
    painter->restore();
}

TSheetGrid::TSheetGrid(QWidget* parent) : QTableView(parent) {
    m_model = new TSpreadsheetModel(this);
    m_delegate = new TSheetDelegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    horizontalHeader()->setDefaultSectionSize(columnPixels(8.43));
    verticalHeader()->setDefaultSectionSize(rowPixels(15));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QFont titles(QStringLiteral("Tahoma"));
    titles.setPointSize(8);
    horizontalHeader()->setFont(titles);
    verticalHeader()->setFont(titles);
    // A sheet shows what fits of a long text rather than an ellipsis.
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // The selection model exists once setModel has run, so these connections must come after it;
    // another setModel would bring a new selection model without them. Both signals are needed
    // because the current cell can move while the selection stays the same.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit Changed(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { emit Changed(); });
}

void TSheetGrid::SetEditor(kv::SheetEditor* editor, int sheet) {
    m_editor = editor;
    // The callback holds this grid's pointer, so the grid must outlive the editor's use of it.
    if (m_editor) m_editor->onChanged = [this] { Refresh(); };
    SetSheetIndex(sheet);
}

void TSheetGrid::SetSheetIndex(int sheet) {
    m_sheet = sheet;
    // Spans and hidden rows and columns belong to the view, not the model, so those of the
    // previous sheet are undone before the next one is bound.
    clearSpans();
    for (const int r : std::as_const(m_hiddenRows)) setRowHidden(r, false);
    for (const int c : std::as_const(m_hiddenColumns)) setColumnHidden(c, false);
    m_hiddenRows.clear();
    m_hiddenColumns.clear();
    m_sizedRows.clear();
    m_sizedColumns.clear();
    // An empty list stands for the spans just cleared, so Refresh builds them again if the new
    // sheet has any merges.
    m_spans.clear();
    if (!m_editor) {
        m_model->SetSheet(kv::Sheet());
        return;
    }
    kv::SheetEditor* editor = m_editor;
    // The model gets two callbacks: one sends typed text through Write, the other asks the
    // calculator for a formula in the local syntax. The second captures the editor and sheet
    // number by value and stays tied to the sheet bound here, while Write uses the current
    // m_sheet.
    m_model->SetWorkbook(
        &editor->workbook(), sheet,
        [this](int row, int column, const QString& text) { return Write(row, column, text); },
        [editor, sheet](int row, int column, bool r1c1) {
            return editor->calc().formulaText(
                sheet, row, column, r1c1 ? kv::RefStyle::R1C1 : kv::RefStyle::A1, kv::FormulaSyntax::Local);
        });
    horizontalHeader()->reset();
    verticalHeader()->reset();
    // Comes after the header resets, so that the sheet's sizes and hidden sections are applied to
    // the fresh headers.
    Refresh();
}

// The pointer leads into the workbook's list of sheets: fetch it anew for each use, since adding
// or removing sheets can move them. Null means no editor or an index out of range.
kv::Sheet* TSheetGrid::CurrentSheet() const {
    if (!m_editor || m_sheet < 0 || m_sheet >= m_editor->workbook().sheets.size()) return nullptr;
    return &m_editor->workbook().sheets[m_sheet];
}

void TSheetGrid::Refresh() {
    // The shown sheet may have been removed. If index 2 was shown and two sheets remain, the grid
    // moves to index 1; SetSheetIndex calls Refresh itself, hence the return.
    if (m_editor && m_sheet >= m_editor->workbook().sheets.size()) {
        SetSheetIndex(std::max(0, int(m_editor->workbook().sheets.size()) - 1));
        return;
    }
    m_model->Refresh();
    const kv::Sheet* sheet = CurrentSheet();
    if (!sheet) return;
    // Spans are rebuilt just when the merges differ from those last applied, as this runs after
    // each change to the workbook.
    if (m_spans != sheet->merges) {
        clearSpans();
        // Ranges have inclusive ends, hence the + 1: rows 2 to 4 span three. A range reaching past
        // the model's last row or column is left without a span.
        for (const kv::CellRange& m : sheet->merges)
            if (m.bottom < m_model->rowCount() && m.right < m_model->columnCount())
                setSpan(m.top, m.left, m.bottom - m.top + 1, m.right - m.left + 1);
        m_spans = sheet->merges;
    }
    // First shows again what the sheet no longer hides, then hides what it does. The sets are
    // refilled with the sections in fact hidden, and the size loops below rely on them.
    for (const int r : std::as_const(m_hiddenRows))
        if (!sheet->hiddenRows.contains(r)) setRowHidden(r, false);
    for (const int c : std::as_const(m_hiddenColumns))
        if (!sheet->hiddenColumns.contains(c)) setColumnHidden(c, false);
    m_hiddenRows.clear();
    m_hiddenColumns.clear();
    for (const int r : sheet->hiddenRows)
        if (r < m_model->rowCount()) {
            setRowHidden(r, true);
            m_hiddenRows.insert(r);
        }
    for (const int c : sheet->hiddenColumns)
        if (c < m_model->columnCount()) {
            setColumnHidden(c, true);
            m_hiddenColumns.insert(c);
        }
    // Sizes the sheet no longer gives (columns deleted, an undo) go back to the default.
    for (const int c : std::as_const(m_sizedColumns))
        if (!sheet->columnWidths.count(c) && c < m_model->columnCount() && !m_hiddenColumns.contains(c))
            setColumnWidth(c, horizontalHeader()->defaultSectionSize());
    for (const int r : std::as_const(m_sizedRows))
        if (!sheet->rowHeights.count(r) && r < m_model->rowCount() && !m_hiddenRows.contains(r))
            setRowHeight(r, verticalHeader()->defaultSectionSize());
    m_sizedColumns.clear();
    m_sizedRows.clear();
    // Hidden columns get no width here; a refresh after they are shown again applies it.
    for (const auto& [c, w] : sheet->columnWidths)
        if (c < m_model->columnCount() && !m_hiddenColumns.contains(c)) {
            setColumnWidth(c, columnPixels(w));
            m_sizedColumns.insert(c);
        }
    for (const auto& [r, h] : sheet->rowHeights)
        if (r < m_model->rowCount() && !m_hiddenRows.contains(r)) {
            setRowHeight(r, rowPixels(h));
            m_sizedRows.insert(r);
        }
    QTableView::setShowGrid(sheet->view.showGrid);
    horizontalHeader()->setVisible(sheet->view.showHeaders);
    verticalHeader()->setVisible(sheet->view.showHeaders);
    viewport()->update();
    emit Changed();
}

// Joins the selected blocks into one bounding rectangle, which may take in cells that are not
// selected: rows 0 to 1 of column 0 together with the cell at row 4, column 2 give rows 0 to 4,
// columns 0 to 2. The result is valid even with no current cell, when it is the top-left cell.
kv::CellRange TSheetGrid::Selection() const {
    kv::CellRange r;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& s : selection) {
        if (!r.isValid()) {
            r = {s.top(), s.left(), s.bottom(), s.right()};
            continue;
        }
        r.top = std::min(r.top, s.top());
        r.left = std::min(r.left, s.left());
        r.bottom = std::max(r.bottom, s.bottom());
        r.right = std::max(r.right, s.right());
    }
    if (r.isValid()) return r;
    const QModelIndex current = currentIndex();
    if (current.isValid()) return {current.row(), current.column(), current.row(), current.column()};
    return {0, 0, 0, 0};
}

void TSheetGrid::SelectRange(const kv::CellRange& r) {
    if (!r.isValid()) return;
    // Setting the current cell also changes the selection, so it goes first; the full range then
    // replaces that selection.
    setCurrentIndex(m_model->index(r.top, r.left));
    selectionModel()->select(QItemSelection(m_model->index(r.top, r.left), m_model->index(r.bottom, r.right)),
                             QItemSelectionModel::ClearAndSelect);
}

void TSheetGrid::SetShowGrid(bool on) {
    // View options are set directly on the sheet rather than through m_editor, so the change
    // callback is not relied on and Refresh is called here. The other three setters work the same
    // way.
    if (kv::Sheet* s = CurrentSheet()) s->view.showGrid = on;
    Refresh();
}

void TSheetGrid::SetShowHeaders(bool on) {
    if (kv::Sheet* s = CurrentSheet()) s->view.showHeaders = on;
    Refresh();
}

void TSheetGrid::SetShowFormulas(bool on) {
    if (kv::Sheet* s = CurrentSheet()) s->view.showFormulas = on;
    Refresh();
}

void TSheetGrid::SetR1C1(bool on) {
    if (kv::Sheet* s = CurrentSheet()) s->view.r1c1 = on;
    Refresh();
}

// Runs a change and turns the two spreadsheet exceptions into Refused with a message for the user;
// other exceptions pass through. False means there is no editor or the change was refused.
template <typename F> bool TSheetGrid::Guarded(F&& change) {
    if (!m_editor) return false;
    try {
        change();
        return true;
    } catch (const kv::FormulaError& e) {
        emit Refused(e.message());
    } catch (const kv::SpreadsheetError& e) {
        emit Refused(QString::fromUtf8(e.what()));
    }
    return false;
}

// Called by the model when a cell is typed into; the result tells it whether the text was taken.
bool TSheetGrid::Write(int row, int column, const QString& text) {
    return Guarded([&] { m_editor->setText(m_sheet, row, column, text, true); });
}

// Offers the cells as plain text, as HTML and in the program's own format. The caller owns the
// returned object. The editor's copy can throw, which is why CopyToClipboard wraps this call in
// Guarded.
QMimeData* TSheetGrid::MimeOfSelection() const {
    if (!m_editor) return nullptr;
    const kv::SheetClip clip = m_editor->copy(m_sheet, Selection());
    auto* mime = new QMimeData;
    mime->setText(clip.text());
    mime->setHtml(clip.html());
    mime->setData(kMimeType, clip.toBytes());
    return mime;
}

void TSheetGrid::CopyToClipboard() {
    Guarded([&] {
        if (QMimeData* mime = MimeOfSelection()) QApplication::clipboard()->setMimeData(mime);
    });
}

void TSheetGrid::CutToClipboard() {
    Guarded([&] {
        // The cut both removes the cells and yields the clip, so MimeOfSelection, which copies,
        // cannot serve here. If it throws, the clipboard keeps what it had.
        const kv::SheetClip clip = m_editor->cut(m_sheet, Selection());
        auto* mime = new QMimeData;
        mime->setText(clip.text());
        mime->setHtml(clip.html());
        mime->setData(kMimeType, clip.toBytes());
        QApplication::clipboard()->setMimeData(mime);
    });
}

void TSheetGrid::PasteMime(const QMimeData* mime) {
    if (!mime) return;
    const kv::CellRange at = Selection();
    Guarded([&] {
        // The program's own format goes first. If its bytes cannot be read as a clip, the paste
        // falls back to plain text.
        if (mime->hasFormat(kMimeType)) {
            if (const auto clip = kv::SheetClip::fromBytes(mime->data(kMimeType))) {
                m_editor->paste(m_sheet, at.top, at.left, *clip);
                return;
            }
        }
        if (mime->hasText()) m_editor->pasteText(m_sheet, at.top, at.left, mime->text());
    });
}

void TSheetGrid::PasteFromClipboard() {
    PasteMime(QApplication::clipboard()->mimeData());
}

bool TSheetGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A workbook only to be looked at takes no typing.
    if (m_editor && m_editor->readOnly()) return false;
    const bool started = QTableView::edit(index, trigger, event);
    // The base class can return true without opening an input widget, so the state is checked
    // before the workbook's editor is told that typing has begun.
    if (started && m_editor && state() == QAbstractItemView::EditingState) {
        m_editor->setEditingInPlace(true);
        emit Changed();
    }
    return started;
}

void TSheetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The parameter is the cell's input widget, while m_editor is the workbook's editor.
    QTableView::closeEditor(editor, hint);
    if (m_editor) m_editor->setEditingInPlace(false);
    emit Changed();
}

void TSheetGrid::keyPressEvent(QKeyEvent* event) {
    // While a cell is being edited these keys belong to its input widget. Otherwise they are
    // caught before the base class, whose own copy would take just the current cell's text.
    if (state() != QAbstractItemView::EditingState) {
        if (event->matches(QKeySequence::Copy)) {
            CopyToClipboard();
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            CutToClipboard();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            PasteFromClipboard();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// The cells' lines go over the grid lines, after every cell is drawn: a cell's left
// line is the grid line before its column, its top line the one above its row.
void TSheetGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    const kv::Sheet* sheet = CurrentSheet();
    if (!sheet) return;
    // rowAt and columnAt give -1 where there is no cell. At the start that becomes 0; at the far
    // end, when the sheet is smaller than the viewport, it becomes the last row or column.
    const int firstRow = std::max(0, rowAt(0)), firstColumn = std::max(0, columnAt(0));
    int lastRow = rowAt(viewport()->height() - 1), lastColumn = columnAt(viewport()->width() - 1);
    if (lastRow < 0) lastRow = m_model->rowCount() - 1;
    if (lastColumn < 0) lastColumn = m_model->columnCount() - 1;
    // One more row and column: their left and top lines close the visible cells.
    lastRow = std::min(lastRow + 1, m_model->rowCount() - 1);
    lastColumn = std::min(lastColumn + 1, m_model->columnCount() - 1);
    const kv::Workbook& book = m_editor->workbook();
    QPainter p(viewport());
    const QColor background = palette().color(QPalette::Base);
    sheet->forEachInRange(
        {firstRow, firstColumn, lastRow, lastColumn}, [&](int row, int column, const kv::SheetCellData& d) {
            // Style 0 is passed over as having no lines to draw.
            if (d.style == 0 || isRowHidden(row) || isColumnHidden(column)) return;
            const kv::CellStyle& st = book.style(d.style);
            // Qt draws the grid line on the last pixel of a section, so the line before this cell
            // lies one pixel ahead of its start.
            const int x = columnViewportPosition(column) - 1;
            const int y = rowViewportPosition(row) - 1;
            if (st.left != kv::LineStyle::None && !insideMerge(sheet->merges, row, column, true))
                TSheetDelegate::PaintLine(p, st.left, true, x, y, y + rowHeight(row), background);
            if (st.top != kv::LineStyle::None && !insideMerge(sheet->merges, row, column, false))
                TSheetDelegate::PaintLine(p, st.top, false, y, x, x + columnWidth(column), background);
        });
}
