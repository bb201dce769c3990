/*
 * Prints one sheet over as many pages as it needs and moves page settings between the sheet and
 * the printer. The printed area is cut into bands of columns and of rows, and each pair of bands
 * makes a page; on it the grid is drawn first, then the cells with their fill, text and lines.
 * Sizes are in points, with the painter scaled to the printer's resolution. Preview and direct
 * printing share this one routine, so both break pages by the same rules.
 */
#include "output/spreadsheet/windows/SheetPrinter.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace sheet_printer_int {

// A column's width in characters and a row's height in points, as points on paper.
constexpr double kDefaultColumn = 8.43;
constexpr double kDefaultRow = 12.75;

double columnPoints(const kv::Sheet& s, int column) {
    if (s.hiddenColumns.contains(column)) return 0;
    const auto it = s.columnWidths.find(column);
    const double chars = it == s.columnWidths.end() ? kDefaultColumn : it->second;
    return (chars * 7 + 5) * 0.75;
}

// Stored heights are in points already; rows without one get the default.
double rowPoints(const kv::Sheet& s, int row) {
    if (s.hiddenRows.contains(row)) return 0;
    const auto it = s.rowHeights.find(row);
    return it == s.rowHeights.end() ? kDefaultRow : it->second;
}

// Cuts an axis into pages: each page the sizes that fit its length (at least one).
std::vector<std::pair<int, int>> bands(int first, int last, double length,
                                       const std::function<double(int)>& size) {
    std::vector<std::pair<int, int>> out;
    int start = first;
    double used = 0;
    for (int i = first; i <= last; ++i) {
        const double s = size(i);
        // A page closes before the column or row that would overflow it: with widths of 48 and a
        // length of 500, ten columns make 480 and the eleventh starts a new page. The i > start
        // test lets an oversized column or row stand on a page by itself, instead of closing an
        // empty page before it.
        if (i > start && used + s > length) {
            out.push_back({start, i - 1});
            start = i;
            used = 0;
        }
        used += s;
    }
    // The last, partly filled page. An empty range gives no page at all.
    if (start <= last) out.push_back({start, last});
    return out;
}

void line(QPainter& p, kv::LineStyle style, const QPointF& a, const QPointF& b) {
    if (style == kv::LineStyle::None) return;
    QPen pen(Qt::black, style == kv::LineStyle::Thick ? 1.5 : 0.5);
    p.setPen(pen);
    if (style != kv::LineStyle::Double) {
        p.drawLine(a, b);
        return;
    }
    // Lines here run along an axis, so equal x means vertical. The double line is two strokes,
    // each shifted one point to either side of the true position.
    const bool vertical = a.x() == b.x();
    const QPointF d = vertical ? QPointF(1, 0) : QPointF(0, 1);
    p.drawLine(a - d, b - d);
    p.drawLine(a + d, b + d);
}

} // namespace sheet_printer_int

using namespace sheet_printer_int;

TSheetPrinter::TSheetPrinter(const kv::Workbook& book, int sheet) : m_book(book), m_sheet(sheet) {}

// The sheet's own print area wins; otherwise everything from the first cell to the last used row
// and column. A bad sheet number or an empty sheet gives an invalid range, which Print takes as
// nothing to do.
kv::CellRange TSheetPrinter::Area() const {
    if (m_sheet < 0 || m_sheet >= m_book.sheets.size()) return {};
    const kv::Sheet& s = m_book.sheets[m_sheet];
    if (s.printArea.isValid()) return s.printArea;
    if (s.rowCount() == 0) return {};
    return {0, 0, s.rowCount() - 1, std::max(0, s.columnCount() - 1)};
}

// Returns the number of pages drawn, 0 when there is nothing to print or the printer cannot be
// started.
int TSheetPrinter::Print(QPrinter& printer) const {
    const kv::CellRange area = Area();
    if (!area.isValid()) return 0;
    // A valid area implies that m_sheet was in range.
    const kv::Sheet& s = m_book.sheets[m_sheet];
    QPainter p;
    if (!p.begin(&printer)) return 0;
    // Everything is laid out in points from the page's printable corner.
    const QRectF paper = printer.pageLayout().paintRect(QPageLayout::Point);
    // Device dots per point: a 600 dpi printer gives about 8.33.
    const double scale = printer.resolution() / 72.0;
    p.scale(scale, scale);
    auto colSize = [&](int c) { return columnPoints(s, c); };
    auto rowSize = [&](int r) { return rowPoints(s, r); };
    const auto across = bands(area.left, area.right, paper.width(), colSize);
    const auto down = bands(area.top, area.bottom, paper.height(), rowSize);
    int pages = 0;
    // Goes down all the rows of one column band before moving right: with two bands across and
    // three down, pages 1 to 3 hold the left band.
    for (const auto& [left, right] : across)
        for (const auto& [top, bottom] : down) {
            // begin() has already opened the first page, so a new one is asked for just between
            // pages.
            if (pages > 0) printer.newPage();
            ++pages;
            // Running edges measured from the page's corner, one more than there are columns or
            // rows. Widths 48, 0 and 48 give 0, 48, 48, 96, so a hidden column collapses to
            // nothing.
            std::vector<double> xs{0}, ys{0};
            for (int c = left; c <= right; ++c) xs.push_back(xs.back() + colSize(c));
            for (int r = top; r <= bottom; ++r) ys.push_back(ys.back() + rowSize(r));
            auto cellRect = [&](int r, int c, int r2, int c2) {
                // Cuts a merged range at the page's last row and column, as the edges go no
                // further. The starting cell must itself be on this page.
                r2 = std::min(r2, bottom);
                c2 = std::min(c2, right);
                return QRectF(xs[c - left], ys[r - top], xs[c2 - left + 1] - xs[c - left],
                              ys[r2 - top + 1] - ys[r - top]);
            };
            // Merged ranges drawn as one, from the first cell of theirs on the page.
            auto mergeOf = [&](int r, int c) -> const kv::CellRange* {
                for (const kv::CellRange& m : s.merges)
                    if (m.contains(r, c)) return &m;
                return nullptr;
            };
            if (s.view.showGrid) {
                p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0.25));
                for (int r = top; r <= bottom; ++r)
                    for (int c = left; c <= right; ++c) {
                        if (colSize(c) <= 0 || rowSize(r) <= 0) continue;
                        const kv::CellRange* m = mergeOf(r, c);
                        const QRectF cell = cellRect(r, c, r, c);
                        // Each cell draws its right and bottom grid lines. Inside a merged range
                        // they are left out, except at the range's end or where the page cuts it.
                        // The left and top lines further down are needed just for the page's first
                        // column and row.
                        if (!m || c == m->right || c == right)
                            p.drawLine(cell.topRight(), cell.bottomRight());
                        if (!m || r == m->bottom || r == bottom)
                            p.drawLine(cell.bottomLeft(), cell.bottomRight());
                        if (c == left) p.drawLine(cell.topLeft(), cell.bottomLeft());
                        if (r == top) p.drawLine(cell.topLeft(), cell.topRight());
                    }
            }
            for (int r = top; r <= bottom; ++r)
                for (int c = left; c <= right; ++c) {
                    if (colSize(c) <= 0 || rowSize(r) <= 0) continue;
                    const kv::CellRange* m = mergeOf(r, c);
                    // The cell that draws the fill and text for its whole range. When a range of
                    // rows 8 to 12 meets a page starting at row 10, that is row 10, so the part on
                    // each page shows the content.
                    const bool first = !m || (r == std::max(m->top, top) && c == std::max(m->left, left));
                    // Content and style of a merged range come from its top-left cell, even when
                    // that cell is on an earlier page.
                    const kv::SheetCellData* d = s.find(m ? m->top : r, m ? m->left : c);
                    const kv::CellStyle& st = m_book.style(d ? d->style : 0);
                    const QRectF rect = m ? cellRect(r, c, m->bottom, m->right) : cellRect(r, c, r, c);
                    if (first && d) {
                        // The top byte is the colour's opacity; zero means the cell has no fill.
                        if ((st.fill >> 24) != 0) p.fillRect(rect, QColor::fromRgba(st.fill));
                        // A hidden style suppresses the text but not the fill or the lines.
                        const QString text = st.hidden ? QString() : kv::Sheet::CellText(d->value);
                        if (!text.isEmpty()) {
                            // The font's point size is already converted by the printer's
                            // resolution, and the painter's scale would enlarge it again. Dividing
                            // by the scale cancels that: at 600 dpi, 10 points are set as 1.2. A
                            // size of zero or less falls back to 10.
                            QFont f(st.fontName);
                            // The painter counts in points already.
                            f.setPointSizeF((st.fontSize > 0 ? st.fontSize : 10) / scale);
                            f.setBold(st.bold);
                            f.setItalic(st.italic);
                            f.setUnderline(st.underline);
                            f.setStrikeOut(st.strikeOut);
                            p.setFont(f);
                            // Forces full opacity, so a colour stored without an alpha byte still
                            // prints.
                            p.setPen(QColor::fromRgba(st.color | 0xFF000000u));
                            Qt::Alignment h = Qt::AlignLeft;
                            const int t = d->value.typeId();
                            // With general alignment the value's type decides: large integers,
                            // doubles and dates go right, everything else left.
                            if (st.align == kv::HAlign::Center)
                                h = Qt::AlignHCenter;
                            else if (st.align == kv::HAlign::Right ||
                                     (st.align == kv::HAlign::General &&
                                      (t == QMetaType::LongLong || t == QMetaType::Double ||
                                       t == QMetaType::QDate || t == QMetaType::QDateTime)))
                                h = Qt::AlignRight;
                            p.save();
                            // On paper a long text is cut at its cell or merged range; it does not
                            // run on over empty neighbours as on screen.
                            p.setClipRect(rect);
                            p.drawText(rect.adjusted(2, 0, -2, 0), int(h | Qt::AlignVCenter), text);
                            p.restore();
                        }
                    }
                    // The cell's own lines, and those of the cells after the page that
                    // close it (its right and bottom edges).
                    const QRectF cell = cellRect(r, c, r, c);
                    // A merged range shows its left line just along its first column and its top
                    // line along its first row.
                    if (!m || c == m->left) line(p, st.left, cell.topLeft(), cell.bottomLeft());
                    if (!m || r == m->top) line(p, st.top, cell.topLeft(), cell.topRight());
                    // Cells store left and top lines, so a right edge belongs to the next column's
                    // cell and a bottom edge to the next row's. At the end of the page that
                    // neighbour is not drawn here, so its line is fetched.
                    if (c == right)
                        line(p, m_book.style(s.style(r, c + 1)).left, cell.topRight(), cell.bottomRight());
                    if (r == bottom)
                        line(p, m_book.style(s.style(r + 1, c)).top, cell.bottomLeft(), cell.bottomRight());
                }
        }
    p.end();
    return pages;
}

void TSheetPrinter::ApplyPage(QPrinter& printer, const kv::PageSetup& page) {
    // Paper code 9 is A4, and any other code prints as Letter. Margins are in millimetres.
    printer.setPageSize(QPageSize(page.paperSize == 9 ? QPageSize::A4 : QPageSize::Letter));
    printer.setPageOrientation(page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                           QPageLayout::Millimeter);
}

// The reverse of ApplyPage: paper other than A4 comes back as 1, which ApplyPage reads as Letter.
// Fields not set here keep their defaults.
kv::PageSetup TSheetPrinter::PageOf(const QPrinter& printer) {
    kv::PageSetup page;
    const QPageLayout layout = printer.pageLayout();
    page.paperSize = layout.pageSize().id() == QPageSize::A4 ? 9 : 1;
    page.landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    page.marginLeft = m.left();
    page.marginTop = m.top();
    page.marginRight = m.right();
    page.marginBottom = m.bottom();
    return page;
}

void TSheetPrinter::Preview(QWidget* parent, const kv::Workbook& book, int sheet) {
    QPrinter printer(QPrinter::HighResolution);
    // An index out of range leaves the printer's own page settings.
    if (sheet >= 0 && sheet < book.sheets.size()) ApplyPage(printer, book.sheets[sheet].page);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Pré-visualizar"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { TSheetPrinter(book, sheet).Print(*target); });
    dialog.exec();
}

bool TSheetPrinter::PrintWithDialog(QWidget* parent, const kv::Workbook& book, int sheet) {
    QPrinter printer(QPrinter::HighResolution);
    if (sheet >= 0 && sheet < book.sheets.size()) ApplyPage(printer, book.sheets[sheet].page);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // False therefore means either that the user cancelled or that no page was printed.
    return TSheetPrinter(book, sheet).Print(printer) > 0;
}

bool TSheetPrinter::ConfigurePage(QWidget* parent, kv::PageSetup& page) {
    QPrinter printer(QPrinter::HighResolution);
    ApplyPage(printer, page);
    QPageSetupDialog dialog(&printer, parent);
    // On cancel the caller's settings stay untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    const kv::PageSetup chosen = PageOf(printer);
    // The header and footer margins are the sheet's; the dialog does not show them.
    page.paperSize = chosen.paperSize;
    page.landscape = chosen.landscape;
    page.marginLeft = chosen.marginLeft;
    page.marginTop = chosen.marginTop;
    page.marginRight = chosen.marginRight;
    page.marginBottom = chosen.marginBottom;
    return true;
}
