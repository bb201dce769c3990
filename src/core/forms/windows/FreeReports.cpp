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

namespace {

// A template bound to the data sets and variables given, its own queries run on the
// company read-only; none (the user told why) when it cannot be.
std::unique_ptr<kv::report::Report> OpenFreeReport(TMyDM& dm, const QString& file,
                                                   const QHash<QString, kv::DataSet*>& dataSets,
                                                   const QVariantHash& variables) {
    const QString path = ReportTemplateFile(dm.ReportsDir, file);
    if (path.isEmpty()) {
        kv::ReportError(QStringLiteral("O nome do relatório não é válido: \"%1\".").arg(file));
        return nullptr;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The template's queries run on an attachment of their own and only as reads: a
    // query that moves a generator or sets the session's context would else reach
    // the session's work.
    std::unique_ptr<kv::db::Database> queries;
    if (dm.WorkConnected() && !dm.Guard([&] { queries = dm.AttachWorkDatabaseAgain(); })) {
        QGuiApplication::restoreOverrideCursor();
        return nullptr;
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
    return report;
}

// The data sets a template's master bands read, all bound to `list`.
QHash<QString, kv::DataSet*> ListaDoModelo(TMyDM& dm, const QString& file, kv::DataSet* list,
                                           const QString& listName = {}) {
    QHash<QString, kv::DataSet*> dados;
    const QString path = ReportTemplateFile(dm.ReportsDir, file);
    if (path.isEmpty() || !list) return dados;
    for (const QString& nome : listName.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        dados.insert(nome.trimmed(), list);
    try {
        const kv::report::ReportTemplate modelo = kv::report::LoadReportTemplate(path);
        QSet<QString> proprias;
        for (const kv::report::ReportQuery& q : modelo.queries) proprias.insert(q.name.toUpper());
        for (const kv::report::ReportBand& b : modelo.bands)
            if (b.type == kv::report::BandType::MasterData && !b.dataSet.isEmpty() &&
                !proprias.contains(b.dataSet.toUpper()))
                dados.insert(b.dataSet, list);
    } catch (const kv::report::ReportError&) {
        // Said when the template is read again to be run.
    }
    return dados;
}

ListReportRunner& runner() {
    static ListReportRunner r;
    return r;
}

} // namespace

bool PreviewFreeReport(TMyDM& dm, const QString& file, QWidget* parent,
                       const QHash<QString, kv::DataSet*>& dataSets, const QVariantHash& variables) {
    auto report = OpenFreeReport(dm, file, dataSets, variables);
    if (!report) return false;
    kv::ui::TReportPreviewForm preview(*report, parent ? parent : QApplication::activeWindow());
    kv::report::PdfProperties pdf;
    pdf.creator = QStringLiteral("Brontavic® - Kelvamar (%1)").arg(kv::kMakerWeb);
    preview.setPdfProperties(pdf);
    preview.exec();
    return true;
}

bool PreviewListReport(TMyDM& dm, const QString& file, kv::DataSet* list, const QVariantHash& variables,
                       QWidget* parent, const QString& listName) {
    return PreviewFreeReport(dm, file, parent, ListaDoModelo(dm, file, list, listName), variables);
}

ListReportRunner SetListReportRunner(ListReportRunner r) {
    ListReportRunner antes = std::move(runner());
    runner() = std::move(r);
    return antes;
}

bool RunListReport(TMyDM& dm, const QString& file, kv::DataSet* list, const QVariantHash& variables,
                   bool preview, QWidget* parent) {
    if (runner()) return runner()(file, list, variables, preview);
    if (preview) return PreviewListReport(dm, file, list, variables, parent);
    auto report = OpenFreeReport(dm, file, ListaDoModelo(dm, file, list), variables);
    // On the system's printer, once; false when it was not printed.
    return report && kv::ui::PrintReport(*report, QString(), 1);
}

void RegisterFreeReports() {
    // The print right of the list (Imprime 99999) is checked by the command before this runs.
    kv::CommandRegistry::instance().registerOpener(
        QStringLiteral("RelatoriosLivres"),
        kv::CommandRegistry::Opener([](const kv::TCommand&, const QString& file) {
            if (TMyDM* dm = CurrentDataModule()) PreviewFreeReport(*dm, file);
        }));
}
