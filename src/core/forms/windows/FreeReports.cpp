#include "core/forms/windows/FreeReports.h"

#include "core/reports/engine/ReportDefaults.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/AboutDlg.h"
#include "core/sqltools/engine/QueryBuilder.h"
#include "platform/data/Messages.h"
#include "platform/db/Database.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"
#include "platform/report/ReportTemplate.h"
#include "platform/ui/ReportPreview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSet>

bool PreviewFreeReport(TMyDM& dm, const QString& file, QWidget* parent,
                       const QHash<QString, kv::DataSet*>& dataSets, const QVariantHash& variables) {
    const QString path = ReportTemplateFile(dm.ReportsDir, file);
    if (path.isEmpty()) {
        kv::ReportError(QStringLiteral("O nome do relatório não é válido: \"%1\".").arg(file));
        return false;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The template's queries run on an attachment of their own and only as reads: a
    // query that moves a generator or sets the session's context would else reach
    // the session's work.
    std::unique_ptr<kv::db::Database> queries;
    if (dm.WorkConnected() && !dm.Guard([&] { queries = dm.AttachWorkDatabaseAgain(); })) {
        QGuiApplication::restoreOverrideCursor();
        return false;
    }
    QVariantHash todas = ReportDefaultVariables(dm);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) todas.insert(it.key(), it.value());
    auto report = kv::report::OpenReport(
        path, dataSets, todas, queries.get(), [](kv::db::Transaction& tr, const QString& sql) {
            return kv::TQueryBuilder::isReadOnlySelect(tr, sql)
                       ? QString()
                       : QStringLiteral(
                             "a consulta só pode ler dados; não pode alterar registos, geradores nem o "
                             "contexto da sessão");
        });
    QGuiApplication::restoreOverrideCursor();
    if (!report) return false;
    kv::ui::TReportPreviewForm preview(*report, parent ? parent : QApplication::activeWindow());
    kv::report::PdfProperties pdf;
    pdf.creator = QStringLiteral("Brontavic® - Kelvamar (%1)").arg(kv::kMakerWeb);
    preview.setPdfProperties(pdf);
    preview.exec();
    return true;
}

bool PreviewListReport(TMyDM& dm, const QString& file, kv::DataSet* list, const QVariantHash& variables,
                       QWidget* parent) {
    QHash<QString, kv::DataSet*> dados;
    const QString path = ReportTemplateFile(dm.ReportsDir, file);
    if (!path.isEmpty() && list) {
        try {
            const kv::report::ReportTemplate modelo = kv::report::LoadReportTemplate(path);
            QSet<QString> proprias;
            for (const kv::report::ReportQuery& q : modelo.queries) proprias.insert(q.name.toUpper());
            for (const kv::report::ReportBand& b : modelo.bands)
                if (b.type == kv::report::BandType::MasterData && !b.dataSet.isEmpty() &&
                    !proprias.contains(b.dataSet.toUpper()))
                    dados.insert(b.dataSet, list);
        } catch (const kv::report::ReportError&) {
            // Said by the preview, which reads the template again.
        }
    }
    return PreviewFreeReport(dm, file, parent, dados, variables);
}

void RegisterFreeReports() {
    // The print right of the list (Imprime 99999) is checked by the command before this runs.
    kv::CommandRegistry::instance().registerOpener(
        QStringLiteral("RelatoriosLivres"),
        kv::CommandRegistry::Opener([](const kv::TCommand&, const QString& file) {
            if (TMyDM* dm = CurrentDataModule()) PreviewFreeReport(*dm, file);
        }));
}
