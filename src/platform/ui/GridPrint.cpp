#include "platform/ui/GridPrint.h"

#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ReportPreview.h"

#include <QHeaderView>
#include <QTableView>

namespace kv::ui {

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
        if (c.field.isEmpty()) continue;
        c.caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        c.width = header->sectionSize(logical);
        const Field* f = ds ? ds->findField(c.field) : nullptr;
        if (f && (isIntegerType(f->type()) || isFloatType(f->type()))) c.align = Qt::AlignRight;
        c.footer = grid.footerText(c.field);
        out << c;
    }
    return out;
}

bool PreviewGrid(TDBGrid& grid, const QString& title, const QString& header, const QString& company,
                 QWidget* parent) {
    DataSet* ds = grid.dataSet();
    if (!ds || !ds->active()) return false;
    try {
        kv::report::Report r(kv::report::GridReportTemplate(GridPrintColumns(grid), QStringLiteral("Grelha"),
                                                            title, header, company));
        r.setDataSet(QStringLiteral("Grelha"), ds);
        r.prepare();
        TReportPreviewForm preview(r, parent ? parent : grid.window());
        preview.setWindowTitle(QStringLiteral("Pré-Visualização"));
        preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        preview.exec();
        return true;
    } catch (const kv::report::ReportError& e) {
        kv::ReportError(e.message());
    }
    return false;
}

} // namespace kv::ui
