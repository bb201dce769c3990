#pragma once

// The report module: a document's templates and copies made into one job, and that job
// printed, written to PDF or previewed, over the data sets of the document's report
// kind. One per data module; one operation at a time.

#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/DocEditors.h"
#include "output/reports/engine/ReportDataSets.h"
#include "output/reports/engine/ReportsModule.h"

#include <QObject>
#include <QVariantHash>
#include <functional>
#include <memory>

class TMyDM;
class QWidget;

namespace kv::report {
class PageSource;
}

class TReportDM : public QObject {
    Q_OBJECT
public:
    explicit TReportDM(TMyDM& dm, QObject* parent = nullptr);
    ~TReportDM() override;
    // The module of the data module, made on first use.
    static TReportDM& Of(TMyDM& dm);

    kv::TReportDataSets& DataSets() { return *m_dataSets; }

    // The type's templates and copies (or `formulario` × `copias`), printed as one job on
    // the type's printer; the print dialog first when the type asks for it and not
    // `silent`; then the PDF when the type keeps one. False when nothing was printed.
    bool PrintDoc(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio, bool silent);
    // The PDF of the type's PDF templates (or `formulario`), named after the document, in
    // the company's PDF folder; unless `silent`, the file dialog proposes that name. The
    // file's full name, or empty when none was written.
    QString PrintDocToPDF(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio,
                          bool silent);
    // One template, first copy, in the preview window.
    // semSaida: without print and export (a document still open).
    bool PreviewDoc(const TDocKey& key, const QString& formulario, int tipoRelatorio, int destino,
                    bool semSaida = false);
    // A closed document again, in the copies and on the printer or into the folder given;
    // nothing is said of a document that is not there (NotFound).
    TReprintResult Reimprimir(const TDocReprint& pedido);

    // The default variables with `Copia` the caption of copy `copia`.
    QVariantHash Variaveis(int copia);

    // Where a job's pages are printed (tests print to a file); by default the named
    // printer. Returns the previous one.
    using Printer = std::function<bool(kv::report::PageSource& pages, const QString& printer)>;
    static Printer SetPrinter(Printer printer);
    // The PDF file a non-silent export goes to (the save dialog by default, given the
    // proposed name); empty cancels. Returns the previous one.
    using PdfChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
    static PdfChooser SetPdfChooser(PdfChooser chooser);

private:
    struct Job;
    bool abrir(int tipoRelatorio, const TDocKey& key);
    std::unique_ptr<Job> preparar(const QVector<kv::TPaginaDoTrabalho>& plano, const QString& impressora,
                                  const QStringList& legendas = {});
    QString pdf(const TDocKey& key, const QString& formulario, int copias, bool silent);
    bool ocupado();

    TMyDM& m_dm;
    kv::TReportDataSets* m_dataSets;
    bool m_busy = false;
};

// The print, PDF and preview of documents for the editors of every subsystem
// (DocPrintService), and the grid functions of the templates.
void RegisterReportDM();
