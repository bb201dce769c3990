/*
 * Opens a report template given by file name and shows it in a modal preview. The opener
 * registered here takes the file name from the command and hands it to PreviewFreeReport with the
 * current data module; without a data module it does nothing.
 */
#include "core/windows/FreeReports.h"

#include "core/reports/ReportDefaults.h"
#include "core/session/MainModule.h"
#include "core/shell/AboutDlg.h"
#include "core/shell/Commands.h"
#include "platform/data/Messages.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"
#include "platform/ui/ReportPreview.h"

#include <QApplication>
#include <QGuiApplication>

bool PreviewFreeReport(TMyDM& dm, const QString& file, QWidget* parent) {
    const QString path = ReportTemplateFile(dm.ReportsDir, file);
    if (path.isEmpty()) {
        kv::ReportError(QStringLiteral("O nome do relatório não é válido: \"%1\".").arg(file));
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto report = kv::report::OpenReport(path, {}, ReportDefaultVariables(dm),
                                         dm.WorkConnected() ? &dm.WorkDatabase() : nullptr);
    // Restored before the result is tested, so that a failed open does not leave the wait cursor
    // on.
    QGuiApplication::restoreOverrideCursor();
    if (!report) return false;
    // Declared after the report, so it is destroyed first and does not outlive what it refers to.
    kv::ui::TReportPreviewForm preview(*report, parent ? parent : QApplication::activeWindow());
    kv::report::PdfProperties pdf;
    pdf.creator = QStringLiteral("Brontavic® - Kelvamar (%1)").arg(kv::kMakerWeb);
    preview.setPdfProperties(pdf);
    preview.exec();
    return true;
}

void RegisterFreeReports() {
    // The print right of the list (Imprime 99999) is checked by the command before this runs.
    kv::CommandRegistry::instance().registerOpener(
        QStringLiteral("RelatoriosLivres"),
        kv::CommandRegistry::Opener([](const kv::TCommand&, const QString& file) {
            if (TMyDM* dm = CurrentDataModule()) PreviewFreeReport(*dm, file);
        }));
}
