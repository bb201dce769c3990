/*
 * Gives grids, tables, tree lists and charts a modal print preview. The first three take one path:
 * visible columns are gathered in visual order, a report template is built from them, a data set
 * is bound to it and the prepared report is shown. A grid lends its own data set, while tables and
 * trees have their cell texts copied into a MemTable first. A chart skips the report and is drawn
 * as a picture by a one-page source. Sources and tables are locals of the calling function, which
 * works because the preview does not return until it is closed.
 */
#include "platform/ui/GridPrint.h"

#include "platform/data/DataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ReportPreview.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QTreeWidget>
#include <functional>

namespace kv::ui {

namespace {
// The preview works on the caller's source by reference, and exec() blocks until the window
// closes, so a source on the caller's stack lives long enough.
void ShowSource(kv::report::PageSource& source, QWidget* parent) {
    TReportPreviewForm preview(source, parent);
    preview.setWindowTitle(QStringLiteral("Pré-Visualização"));
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

// The report is prepared before the window exists. A kv::report::ReportError thrown here passes
// through to the caller, whose try block also covers building the template.
void ShowPreview(kv::report::Report& r, QWidget* parent) {
    r.prepare();
    ShowSource(r, parent);
}

// One A4 landscape page: the heading, then the widget drawn to fit what is left.
class WidgetPage : public kv::report::PageSource {
public:
    // Only a reference to the widget is kept, so it must outlive the page; the texts are the
    // page's own copies.
    WidgetPage(QWidget& widget, QString title, QString header, QString company)
        : m_widget(widget), m_title(std::move(title)), m_header(std::move(header)),
          m_company(std::move(company)) {}
    int pageCount() const override { return 1; }
    QSizeF pageSizeMm() const override { return {297, 210}; }
    bool landscape() const override { return true; }
    QString title() const override { return m_title; }
    // Draws the two heading lines and then a picture of the widget. The live widget is resized for
    // a moment to get that picture, so its size is saved and put back.
    void paintPage(int, QPainter& p) override {
        const double mm = kUnitsPerMm;
        // Margins of 10 mm on each side of the 297 x 210 page leave 277 x 190.
        const QRectF area(10 * mm, 10 * mm, 277 * mm, 190 * mm);
        // Sizes in page units (a point is a seventy-second of an inch), whatever the device.
        QFont f = p.font();
        f.setPixelSize(int(9 * kUnitsPerInch / 72));
        p.setFont(f);
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop, m_company);
        p.drawText(area, Qt::AlignHCenter | Qt::AlignTop, m_header);
        f.setPixelSize(int(14 * kUnitsPerInch / 72));
        f.setBold(true);
        p.setFont(f);
        const QRectF titulo(area.left(), area.top() + 8 * mm, area.width(), 10 * mm);
        p.drawText(titulo, Qt::AlignLeft | Qt::AlignVCenter, m_title);
        // The title box runs from 18 to 28 mm down the page and a gap of 4 follows, so the body
        // starts at 32 and ends at 200: 277 wide by 168 high.
        const QRectF corpo(area.left(), titulo.bottom() + 4 * mm, area.width(),
                           area.bottom() - titulo.bottom() - 4 * mm);
        // The widget as it would look on a screen of that shape, scaled onto the page.
        const QSize tamanho(1000, int(1000 * corpo.height() / corpo.width()));
        const QSize antes = m_widget.size();
        m_widget.resize(tamanho);
        QPixmap imagem(tamanho);
        // A new pixmap has undefined contents; white shows wherever the widget paints nothing.
        imagem.fill(Qt::white);
        m_widget.render(&imagem);
        m_widget.resize(antes);
        // The picture has the proportions of the body (1000 x 606 for 277 x 168), so stretching it
        // to fill the rectangle does not distort it.
        p.drawPixmap(corpo, imagem, QRectF(imagem.rect()));
    }

private:
    QWidget& m_widget;
    QString m_title, m_header, m_company;
};
} // namespace

// Walks the header by visual position, so columns the user dragged come out in their new order.
// The data set may be null: the columns are still listed, only without the alignment by type.
QVector<kv::report::GridPrintColumn> GridPrintColumns(const TDBGrid& grid) {
    QVector<kv::report::GridPrintColumn> out;
    const QHeaderView* header = grid.view()->horizontalHeader();
    const QAbstractItemModel* model = grid.view()->model();
    DataSet* ds = grid.dataSet();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical)) continue;
        kv::report::GridPrintColumn c;
        c.field = grid.fieldAt(logical);
        // A column with no field behind it has nothing the report could read, so it is left out.
        if (c.field.isEmpty()) continue;
        c.caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        c.width = header->sectionSize(logical);
        const Field* f = ds ? ds->findField(c.field) : nullptr;
        // Numbers go to the right so that their digits line up; other types keep the default
        // alignment of GridPrintColumn.
        if (f && (isIntegerType(f->type()) || isFloatType(f->type()))) c.align = Qt::AlignRight;
        c.footer = grid.footerText(c.field);
        out << c;
    }
    return out;
}

// Also returns false when the report fails, after the message has been shown; true means the
// preview was opened and closed again.
bool PreviewGrid(TDBGrid& grid, const QString& title, const QString& header, const QString& company,
                 QWidget* parent) {
    DataSet* ds = grid.dataSet();
    if (!ds || !ds->active()) return false;
    try {
        // The name given to the template is the one setDataSet uses below; the two must stay equal
        // for the bands to find their rows.
        kv::report::Report r(kv::report::GridReportTemplate(GridPrintColumns(grid), QStringLiteral("Grelha"),
                                                            title, header, company));
        r.setDataSet(QStringLiteral("Grelha"), ds);
        ShowPreview(r, parent ? parent : grid.window());
        return true;
    } catch (const kv::report::ReportError& e) {
        // kv::ReportError is the function that tells the user, not the exception type
        // kv::report::ReportError caught above.
        kv::ReportError(e.message());
    }
    return false;
}

// Copies the visible cells into a table in memory and prints that, since the report reads a data
// set and not an item model. Without a model it returns silently.
void PreviewTableView(const QTableView& table, const QString& title, const QString& header,
                      const QString& company, QWidget* parent) {
    const QAbstractItemModel* model = table.model();
    if (!model) return;
    const QHeaderView* head = table.horizontalHeader();
    QVector<kv::report::GridPrintColumn> columns;
    QVector<int> logicals;
    MemTable rows;
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (logical < 0 || table.isColumnHidden(logical)) continue;
        kv::report::GridPrintColumn c;
        // Names come from the logical index, so logical column 3 is C3 wherever it stands. They
        // stay unique even when two captions are equal.
        c.field = QStringLiteral("C%1").arg(logical);
        c.caption = model->headerData(logical, Qt::Horizontal).toString();
        c.width = table.columnWidth(logical);
        columns << c;
        logicals << logical;
        // Every field is text, so a cell prints as the table displays it, whatever type lies
        // beneath.
        rows.addField(c.field, FieldType::String, 1000);
    }
    rows.open();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (table.isRowHidden(r)) continue;
        rows.append();
        for (int i = 0; i < logicals.size(); ++i)
            rows.setValue(columns[i].field, model->index(r, logicals[i]).data().toString());
        rows.post();
    }
    // Appending leaves the cursor at the end; the report is handed the table at its first row.
    rows.first();
    try {
        kv::report::Report rep(
            kv::report::GridReportTemplate(columns, QStringLiteral("Grelha"), title, header, company));
        rep.setDataSet(QStringLiteral("Grelha"), &rows);
        ShowPreview(rep, parent ? parent : table.window());
    } catch (const kv::report::ReportError& e) {
        kv::ReportError(e.message());
    }
}

// Flattens the tree into a table in memory, one row for each node, and prints it like a table
// view. Whether a node is expanded is not looked at, so children of collapsed nodes are printed
// too.
void PreviewTreeList(const QTreeWidget& tree, const QString& title, const QString& header,
                     const QString& company, QWidget* parent) {
    const QHeaderView* head = tree.header();
    const QTreeWidgetItem* captions = tree.headerItem();
    QVector<kv::report::GridPrintColumn> columns;
    QVector<int> logicals;
    MemTable rows;
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (logical < 0 || head->isSectionHidden(logical)) continue;
        kv::report::GridPrintColumn c;
        c.field = QStringLiteral("C%1").arg(logical);
        c.caption = captions->text(logical);
        c.width = head->sectionSize(logical);
        columns << c;
        logicals << logical;
        rows.addField(c.field, FieldType::String, 1000);
    }
    rows.open();
    // Writes a node and then its children, depth first, which keeps each child below its parent.
    // It is a std::function because the lambda has to call itself by name.
    const std::function<void(const QTreeWidgetItem*, int)> add = [&](const QTreeWidgetItem* item, int depth) {
        rows.append();
        for (int i = 0; i < logicals.size(); ++i) {
            const QString text = item->text(logicals[i]);
            // The indent goes to the first visible column, whichever logical column that is: four
            // spaces a level, so a node at depth 2 starts after eight.
            rows.setValue(columns[i].field, i == 0 ? QString(depth * 4, QLatin1Char(' ')) + text : text);
        }
        // The row is posted before going down to the children, because each of them appends a row
        // of its own to the same table.
        rows.post();
        for (int c = 0; c < item->childCount(); ++c) add(item->child(c), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i) add(tree.topLevelItem(i), 0);
    rows.first();
    try {
        kv::report::Report r(
            kv::report::GridReportTemplate(columns, QStringLiteral("Grelha"), title, header, company));
        r.setDataSet(QStringLiteral("Grelha"), &rows);
        ShowPreview(r, parent ? parent : tree.window());
    } catch (const kv::report::ReportError& e) {
        kv::ReportError(e.message());
    }
}

// No report is involved here, so there is no report error to catch; the page lives on the stack
// while the modal preview runs.
void PreviewChart(QWidget& chart, const QString& title, const QString& header, const QString& company,
                  QWidget* parent) {
    WidgetPage page(chart, title, header, company);
    ShowSource(page, parent ? parent : chart.window());
}

} // namespace kv::ui
