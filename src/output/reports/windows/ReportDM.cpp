/*
 * Prints, previews, reprints or exports a document along one path: its family of data sets is
 * opened, its templates and copies become a plan, preparar() turns the plan into one Job of
 * finished reports, and the Job goes to a printer, a PDF file or the preview window. These calls
 * share one TReportDataSets, so m_busy admits one at a time, and an opened family is closed again
 * before the call ends. RegisterReportDM() hands the entry points to DocPrintService and gives
 * templates the functions that open a line's grid.
 */
#include "output/reports/windows/ReportDM.h"

#include "core/common/engine/Maker.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/reports/engine/ReportDefaults.h"
#include "core/reports/windows/PrintDocDlg.h"
#include "core/session/engine/MainModule.h"
#include "core/sqltools/engine/QueryBuilder.h"
#include "output/reports/engine/ModelosPadrao.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Database.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpr.h"
#include "platform/report/ReportFunctions.h"
#include "platform/report/ReportPdf.h"
#include "platform/report/ReportTemplate.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ReportPreview.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <map>

using kv::report::PageSource;
using kv::report::Report;

namespace {

QString U(const char* s) {
    return QString::fromUtf8(s);
}

// The templates of a job one after the other, as one document.
class JobPages : public PageSource {
public:
    // In plan order; page numbers of the job run on from one part to the next.
    std::vector<std::unique_ptr<Report>> parts;
    QString titulo;

    int pageCount() const override {
        int n = 0;
        for (const auto& p : parts) n += p->pageCount();
        return n;
    }
    QSizeF pageSizeMm() const override {
        // The first part's paper stands for the whole job; a job without parts answers A4
        // portrait, 210 × 297 mm.
        return parts.empty() ? QSizeF(210, 297) : parts.front()->pageSizeMm();
    }
    bool landscape() const override { return !parts.empty() && parts.front()->landscape(); }
    QString title() const override { return titulo; }
    void paintPage(int index, QPainter& painter) override {
        // Finds the part that holds the page by taking off the pages of the parts before it: with
        // parts of 3 and 2 pages, index 4 becomes index 1 of the second part. An index past the
        // end paints nothing.
        for (const auto& p : parts) {
            if (index < p->pageCount()) {
                p->paintPage(index, painter);
                return;
            }
            index -= p->pageCount();
        }
    }
};

TReportDM::Printer& printer() {
    // Built on first use and handed out by reference, so SetPrinter() changes it for every
    // TReportDM of the process.
    static TReportDM::Printer p = [](PageSource& pages, const QString& name) {
        return kv::ui::PrintReport(pages, name, 1);
    };
    return p;
}

TReportDM::PdfChooser& pdfChooser() {
    // The dialog gives an empty string when cancelled, which pdf() takes as giving up the export.
    static TReportDM::PdfChooser c = [](QWidget* parent, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar para PDF"), proposed,
                                            QStringLiteral("Ficheiros PDF (*.pdf)"));
    };
    return c;
}

struct Cursor {
    // Qt stacks override cursors, so each one set needs its own restore. Code that lifts the
    // cursor for a dialog must set it again before leaving, or the destructor restores once too
    // often.
    Cursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Cursor() { QGuiApplication::restoreOverrideCursor(); }
};

const QString kNaoExiste = U("O documento indicado não existe!");

} // namespace

struct TReportDM::Job : JobPages {
    // Already resolved by preparar(), from the printer asked for, the template's own and the
    // system's default.
    QString impressora; // of the job's first template
};

TReportDM::TReportDM(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_dataSets(new kv::TReportDataSets(dm, this)) {
    // The shipped templates the reports folder lacks (a deleted one comes back).
    kv::InstalarModelosPadrao(dm.ReportsDir);
}

TReportDM::~TReportDM() = default;

TReportDM& TReportDM::Of(TMyDM& dm) {
    // Only direct children are searched, which is where the next line puts a new one. The data
    // module is its parent, so there is one TReportDM per TMyDM and it is deleted with it.
    if (auto* m = dm.findChild<TReportDM*>(QString(), Qt::FindDirectChildrenOnly)) return *m;
    return *new TReportDM(dm, &dm);
}

TReportDM::Printer TReportDM::SetPrinter(Printer p) {
    // The former printer is returned so that a caller can put it back afterwards.
    Printer before = printer();
    printer() = std::move(p);
    return before;
}

TReportDM::PdfChooser TReportDM::SetPdfChooser(PdfChooser c) {
    PdfChooser before = pdfChooser();
    pdfChooser() = std::move(c);
    return before;
}

QVariantHash TReportDM::Variaveis(int copia) {
    QVariantHash v = ReportDefaultVariables(m_dm);
    // Inserted after the defaults, so this caption replaces any "Copia" among them.
    v.insert(QStringLiteral("Copia"), ReportCopyCaption(m_dm, copia));
    return v;
}

bool TReportDM::ocupado() {
    // Must be asked before an Ocupado is created: that object sets the same flag, and the call
    // would then refuse itself.
    if (!m_busy) return false;
    // A print asked for from the preview of another would share its data sets.
    kv::ReportWarning(U("Já está a ser preparado um documento para impressão. Aguarde que termine."));
    return true;
}

bool TReportDM::abrir(int tipoRelatorio, const TDocKey& key) {
    if (!kv::ReportFamily(tipoRelatorio)) {
        kv::ReportInfo(
            U("A impressão deste tipo de documento ainda não está disponível nesta versão do programa."));
        return false;
    }
    bool encontrado = false;
    // Guard answering false means the opening itself failed, and the "does not exist" message is
    // not shown for it. Guard answering true with encontrado still false means the key has no
    // document. Only after a true result does the caller have a family to close.
    if (!m_dm.Guard([&] { encontrado = m_dataSets->Open(tipoRelatorio, key); })) return false;
    if (!encontrado) kv::ReportWarning(kNaoExiste);
    return encontrado;
}

std::unique_ptr<TReportDM::Job> TReportDM::preparar(const QVector<kv::TPaginaDoTrabalho>& plano,
                                                    const QString& impressora, const QStringList& legendas) {
    // Builds the reports while the family is open. A missing template file is noted and the others
    // go on, so the job may come back with no pages; an error in a template gives null instead.
    // Callers therefore test both the pointer and pageCount().
    auto job = std::make_unique<Job>();
    // Templates by path, so that the second copy of one reuses what the first read from disk.
    std::map<QString, kv::report::ReportTemplate> lidos;
    std::unique_ptr<kv::db::Database> consultas;
    const QHash<QString, kv::DataSet*> dados = m_dataSets->Named();
    const QString predefinida = QPrinterInfo::defaultPrinterName();
    QStringList emFalta;
    for (const kv::TPaginaDoTrabalho& p : plano) {
        const QString caminho = ReportTemplateFile(m_dm.ReportsDir, p.formulario);
        if (caminho.isEmpty() || !QFileInfo::exists(caminho)) {
            // A template missing for three copies is named once in the warning.
            if (!emFalta.contains(p.formulario)) emFalta << p.formulario;
            continue;
        }
        try {
            auto it = lidos.find(caminho);
            if (it == lidos.end()) it = lidos.emplace(caminho, kv::report::LoadReportTemplate(caminho)).first;
            auto report = std::make_unique<Report>(it->second);
            // What the template reads that waits closed (its attachments, a list): opened
            // now, closed with the document's data sets.
            QStringList nomeados = kv::report::DataSetsNamed(it->second);
            // A name the template defines as its own query is not to be opened among the
            // document's data sets.
            for (const kv::report::ReportQuery& q : it->second.queries)
                nomeados.removeAll(q.name);
            m_dataSets->AbrirNomeados(nomeados);
            for (auto d = dados.constBegin(); d != dados.constEnd(); ++d)
                report->setDataSet(d.key(), d.value());
            if (!it->second.queries.empty()) {
                // The template's own queries read on an attachment of their own, and only read.
                if (!consultas) consultas = m_dm.AttachWorkDatabaseAgain();
                // The callback answers an empty string for a query it accepts and the reason for
                // one it refuses.
                report->openQueries(*consultas, [](kv::db::Transaction& tr, const QString& sql) {
                    return kv::TQueryBuilder::isReadOnlySelect(tr, sql)
                               ? QString()
                               : U("a consulta só pode ler dados; não pode alterar registos, geradores nem o "
                                   "contexto da sessão");
                });
            }
            QVariantHash variaveis = Variaveis(p.copia);
            // A reprint names its copies itself.
            if (p.copia >= 1 && p.copia <= legendas.size())
                variaveis.insert(QStringLiteral("Copia"), legendas[p.copia - 1]);
            for (auto v = variaveis.constBegin(); v != variaveis.constEnd(); ++v)
                report->setVariable(v.key(), v.value());
            // Comes after the data sets, queries and variables are set, since the pages are built
            // from them.
            report->prepare();
            // The first part that was really prepared gives the title and the printer; if the
            // first template's file is missing, the next one does.
            if (job->parts.empty()) {
                job->titulo = it->second.title.isEmpty() ? it->second.name : it->second.title;
                job->impressora = kv::ImpressoraDoModelo(it->second.printer, impressora,
                                                         QStringLiteral("Default"), predefinida);
            }
            job->parts.push_back(std::move(report));
        } catch (const kv::report::ReportError& e) {
            // Any of these errors drops the whole job, finished parts included, so that a document
            // does not go out lacking a template that failed.
            kv::ReportError(e.message());
            return nullptr;
        } catch (const kv::report::ExprError& e) {
            kv::ReportError(e.message());
            return nullptr;
        } catch (const std::exception& e) {
            kv::ReportError(QString::fromUtf8(e.what()));
            return nullptr;
        }
    }
    if (!emFalta.isEmpty())
        kv::ReportWarning((emFalta.size() == 1 ? U("O formulário não existe na pasta dos relatórios: ")
                                               : U("Os formulários não existem na pasta dos relatórios: ")) +
                          emFalta.join(QStringLiteral(", ")));
    return job;
}

namespace {

struct Ocupado {
    // A reference to the owner's m_busy, so every return of the calling method clears it.
    bool& b;
    explicit Ocupado(bool& flag) : b(flag) { b = true; }
    ~Ocupado() { b = false; }
};

// The type row's templates: FORMULARIOn with the counts of the columns given.
QVector<kv::TFormularioCopias> Formularios(kv::DataSet& tipo, const QString& copiasColuna,
                                           const QString& flagColuna) {
    // For printing, template 1 is FORMULARIO1 with FORMULARIO1_COPIAS. For PDF it is FORMULARIO1
    // with FORMULARIO1_PDF_COPIAS, and a false FORMULARIO1_PDF makes the count 0. Three entries
    // come back in either case, blank names included; the plan leaves those out.
    QVector<kv::TFormularioCopias> out;
    for (int n = 1; n <= 3; ++n) {
        const QString f = QStringLiteral("FORMULARIO%1").arg(n);
        const bool ligado = flagColuna.isEmpty() || tipo.value(f + flagColuna).toBool();
        out.append({tipo.value(f).toString().trimmed(), ligado ? tipo.value(f + copiasColuna).toInt() : 0});
    }
    return out;
}

} // namespace

bool TReportDM::PrintDoc(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio,
                         bool silent) {
    // The result speaks of the printing alone: the PDF copy made at the end does not change it.
    if (ocupado()) return false;
    Ocupado ocupa(m_busy);
    Cursor cursor;
    if (!abrir(tipoRelatorio, key)) return false;
    // Created only once the family is open; it closes the family on each return below. The job
    // lives in an inner block and is gone by then.
    struct Fecho {
        kv::TReportDataSets& ds;
        int kind;
        ~Fecho() { ds.Close(kind); }
    } fecho{*m_dataSets, tipoRelatorio};
    kv::DataSet& tipo = *m_dataSets->Get(QStringLiteral("DBTab_TipoDoc"));
    QVector<kv::TFormularioCopias> formularios = Formularios(tipo, QStringLiteral("_COPIAS"), QString());
    if (!formularios.isEmpty() && !formulario.isEmpty()) {
        // A template asked for replaces all those of the type row; -1 copies means the count
        // configured for the row's first template.
        formularios = {{formulario, copias == -1 ? formularios[0].copias : copias}};
    }
    QString impressora = tipo.value(QStringLiteral("IMPRESSORA")).toString();
    // A silent print skips the dialog even when the type row asks for it.
    if (!silent && tipo.value(QStringLiteral("DOC_PRINT_DLG")).toBool()) {
        int n = 0;
        // The copies of the templates the type names (an unnamed one's count is moot).
        for (const auto& f : formularios)
            if (!f.formulario.isEmpty()) n = std::max(n, f.copias);
        QString escolhido = formularios.value(0).formulario;
        // The wait cursor is lifted while the user works in the dialog and set again right after,
        // which keeps the stack level for Cursor's destructor.
        QGuiApplication::restoreOverrideCursor();
        const bool ok = EnsurePrintDocForm()->Execute(tipo.value(QStringLiteral("DESIGNACAO")).toString(),
                                                      impressora, escolhido, n, tipoRelatorio);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (!ok) return false;
        // From here the job is a single template, even if the type row names three. A cancelled
        // dialog has already returned, so it leaves no PDF either.
        formularios = {{escolhido, n}};
    }
    const QVector<kv::TPaginaDoTrabalho> plano = kv::PlanoDoTrabalho(formularios);
    bool impresso = false;
    if (!plano.isEmpty()) {
        std::unique_ptr<Job> job = preparar(plano, impressora);
        if (!job) return false;
        // A job without pages is not sent to the printer and counts as not printed.
        impresso = job->pageCount() > 0 && printer()(*job, job->impressora);
    }
    // Calls pdf() and not PrintDocToPDF(), which would find m_busy set and refuse; the family it
    // reads is still open. It runs silently, with the type's own PDF templates, even when the
    // printer answered false.
    if (tipo.value(QStringLiteral("DOC_PRINT_PDF")).toBool()) pdf(key, QString(), -1, true);
    return impresso;
}

QString TReportDM::PrintDocToPDF(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio,
                                 bool silent) {
    if (ocupado()) return {};
    Ocupado ocupa(m_busy);
    Cursor cursor;
    if (!abrir(tipoRelatorio, key)) return {};
    // pdf() expects the family open and leaves it open, so the closing belongs here.
    const QString ficheiro = pdf(key, formulario, copias, silent);
    m_dataSets->Close(tipoRelatorio);
    return ficheiro;
}

QString TReportDM::pdf(const TDocKey& key, const QString& formulario, int copias, bool silent) {
    kv::DataSet& tipo = *m_dataSets->Get(QStringLiteral("DBTab_TipoDoc"));
    QVector<kv::TFormularioCopias> formularios =
        Formularios(tipo, QStringLiteral("_PDF_COPIAS"), QStringLiteral("_PDF"));
    // A template asked for is exported whether or not the FORMULARIO1_PDF flag is on; with -1
    // copies it still takes the count from FORMULARIO1_PDF_COPIAS.
    if (!formulario.isEmpty()) {
        const int c = copias == -1 ? tipo.value(QStringLiteral("FORMULARIO1_PDF_COPIAS")).toInt() : copias;
        formularios = {{formulario, c}};
    }
    // Copies become pages of the same file: 2 copies of a 3-page template give 6 pages.
    const QVector<kv::TPaginaDoTrabalho> plano = kv::PlanoDoTrabalho(formularios);
    if (plano.isEmpty()) {
        if (!silent) kv::ReportWarning(U("Não estão configuradas as definições de PDF para este documento."));
        return {};
    }
    std::unique_ptr<Job> job = preparar(plano, QString());
    if (!job || job->pageCount() == 0) return {};
    kv::DataSet* geral = m_dataSets->Get(QStringLiteral("DBTab_Geral"));
    // The company's folder is read only from an open DBTab_Geral; otherwise the empty string makes
    // PastaDoPdf fall back on PDFDir.
    const QString pasta = kv::PastaDoPdf(
        geral && geral->active() ? geral->value(QStringLiteral("PASTA_ARQUIVO_PDF")).toString() : QString(),
        m_dm.PDFDir);
    QString ficheiro = pasta + kv::NomeDoPdf(key.TipoDoc, key.Numero, key.Ano, key.Serie, key.Versao);
    if (!silent) {
        QGuiApplication::restoreOverrideCursor();
        // The computed path is only a proposal here; the user's choice replaces it, folder and
        // name.
        ficheiro = pdfChooser()(QApplication::activeWindow(), ficheiro);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (ficheiro.isEmpty()) return {};
    }
    // Made from the final path, so it also covers a folder reached through the chooser.
    QDir().mkpath(QFileInfo(ficheiro).absolutePath());
    kv::report::PdfProperties propriedades;
    propriedades.title = job->titulo;
    propriedades.creator = QStringLiteral("Brontavic® - Kelvamar (%1)").arg(kv::kMakerWeb);
    QString erro;
    if (!kv::report::ExportToPdf(*job, ficheiro, propriedades, &erro)) {
        // A silent export reports a failed write only through the empty result.
        if (!silent) kv::ReportError(erro);
        return {};
    }
    return QFileInfo(ficheiro).absoluteFilePath();
}

bool TReportDM::PreviewDoc(const TDocKey& key, const QString& formulario, int tipoRelatorio, int destino,
                           bool semSaida) {
    Q_UNUSED(destino); // the settlements' side comes with their family
    if (ocupado()) return false;
    Ocupado ocupa(m_busy);
    std::unique_ptr<Job> job;
    {
        // Ends with this block, so the preview window opens with the normal cursor. ocupa lives
        // on, so a print asked for while exec() runs is refused.
        Cursor cursor;
        if (!abrir(tipoRelatorio, key)) return false;
        job = preparar({{formulario, 1}}, QString());
    }
    const bool mostrado = job && job->pageCount() > 0;
    // When preparar() gave null or no pages, the window is skipped but the closing below still
    // happens.
    if (mostrado) {
        kv::ui::TReportPreviewForm preview(*job, QApplication::activeWindow());
        kv::report::PdfProperties propriedades;
        propriedades.title = job->titulo;
        propriedades.creator = QStringLiteral("Brontavic® - Kelvamar (%1)").arg(kv::kMakerWeb);
        preview.setPdfProperties(propriedades);
        preview.setOutputAllowed(!semSaida);
        preview.exec();
    }
    // The reports are bound to the family's data sets, so they go before these are closed.
    job.reset();
    m_dataSets->Close(tipoRelatorio);
    return mostrado;
}

TReprintResult TReportDM::Reimprimir(const TDocReprint& pedido) {
    if (ocupado()) return TReprintResult::Failed;
    Ocupado ocupa(m_busy);
    Cursor cursor;
    // Does not go through abrir(), because the caller needs NotFound and Failed apart and abrir()
    // would merge them into one false and show its own messages.
    if (!kv::ReportFamily(pedido.tipoRelatorio)) return TReprintResult::NotFound;
    bool encontrado = false;
    if (!m_dm.Guard([&] { encontrado = m_dataSets->Open(pedido.tipoRelatorio, pedido.key); }))
        return TReprintResult::Failed;
    if (!encontrado) return TReprintResult::NotFound;
    // Declared before the job, so it is destroyed after it and the reports go before their data
    // sets close.
    struct Fecho {
        kv::TReportDataSets& ds;
        int kind;
        ~Fecho() { ds.Close(kind); }
    } fecho{*m_dataSets, pedido.tipoRelatorio};
    // An empty name stands for the first template of the type row.
    const QString formulario = pedido.formulario.isEmpty() ? m_dataSets->Get(QStringLiteral("DBTab_TipoDoc"))
                                                                 ->value(QStringLiteral("FORMULARIO1"))
                                                                 .toString()
                                                                 .trimmed()
                                                           : pedido.formulario;
    if (pedido.copias.isEmpty() || formulario.isEmpty()) return TReprintResult::Failed;
    // One copy for each caption: two captions make a plan of copies 1 and 2, and preparar() gives
    // each its own.
    const QVector<kv::TPaginaDoTrabalho> plano =
        kv::PlanoDoTrabalho({{formulario, static_cast<int>(pedido.copias.size())}});
    std::unique_ptr<Job> job = preparar(plano, pedido.impressora, pedido.copias);
    if (!job || job->pageCount() == 0) return TReprintResult::Failed;
    // A blank folder means paper. Otherwise the request's folder takes the place of the company's
    // setting, and no file dialog is shown.
    if (pedido.pastaPdf.trimmed().isEmpty())
        return printer()(*job, pedido.impressora) ? TReprintResult::Ok : TReprintResult::Failed;
    const QString ficheiro = kv::PastaDoPdf(pedido.pastaPdf, m_dm.PDFDir) +
                             kv::NomeDoPdf(pedido.key.TipoDoc, pedido.key.Numero, pedido.key.Ano,
                                           pedido.key.Serie, pedido.key.Versao);
    QDir().mkpath(QFileInfo(ficheiro).absolutePath());
    kv::report::PdfProperties propriedades;
    propriedades.title = job->titulo;
    propriedades.creator = QStringLiteral("Brontavic® - Kelvamar (%1)").arg(kv::kMakerWeb);
    QString erro;
    if (!kv::report::ExportToPdf(*job, ficheiro, propriedades, &erro)) {
        kv::ReportError(erro);
        return TReprintResult::Failed;
    }
    return TReprintResult::Ok;
}

void RegisterReportDM() {
    // Each callback looks up the current data module when it is called instead of capturing one,
    // so it follows a change of module. With none it answers false, an empty path or Failed.
    DocPrintService::Install({[](const TDocKey& k, const QString& f, int c, int t, bool s) {
                                  TMyDM* dm = CurrentDataModule();
                                  return dm && TReportDM::Of(*dm).PrintDoc(k, f, c, t, s);
                              },
                              [](const TDocKey& k, const QString& f, int c, int t, bool s) {
                                  TMyDM* dm = CurrentDataModule();
                                  return dm ? TReportDM::Of(*dm).PrintDocToPDF(k, f, c, t, s) : QString();
                              },
                              [](const TDocKey& k, const QString& f, int t, int d, bool s) {
                                  TMyDM* dm = CurrentDataModule();
                                  return dm && TReportDM::Of(*dm).PreviewDoc(k, f, t, d, s);
                              },
                              [](const TDocReprint& r) {
                                  TMyDM* dm = CurrentDataModule();
                                  return dm ? TReportDM::Of(*dm).Reimprimir(r) : TReprintResult::Failed;
                              },
                              [](int tipoRelatorio) { return kv::ReportFamily(tipoRelatorio) != nullptr; }});
    // The static initialiser runs once per process, so calling RegisterReportDM() again does not
    // add the functions twice.
    static const bool registadas = [] {
        using Args = const QVector<QVariant>&;
        const QString categoria = QStringLiteral("Brontavic");
        kv::report::AddReportFunction(
            {QStringLiteral("FILTER_DOC_GRELHAS"), 1, 1,
             [](kv::report::ExprContext& c, Args a) -> QVariant {
                 TMyDM* dm = CurrentDataModule();
                 // The template passes a data set's name as text; the expression context turns it
                 // into the data set bound to the report.
                 kv::DataSet* linhas = c.dataSet(a[0].toString().trimmed());
                 // Works on the TReportDataSets that preparar() binds reports from, so the grid
                 // opened here is the one the template goes on to read.
                 return dm && TReportDM::Of(*dm).DataSets().FiltrarGrelhasDoc(linhas);
             },
             categoria, QStringLiteral("function FILTER_DOC_GRELHAS(DataSourceName: string): Boolean"),
             U("FILTER_DOC_GRELHAS(<Tabela>), Abre a grelha da linha actual da tabela de linhas; verdadeiro "
               "quando a linha tem grelha.")});
        kv::report::AddReportFunction(
            {QStringLiteral("FILTER_ENC_GRELHAS"), 1, 1,
             [](kv::report::ExprContext& c, Args a) -> QVariant {
                 TMyDM* dm = CurrentDataModule();
                 kv::DataSet* linhas = c.dataSet(a[0].toString().trimmed());
                 return dm && TReportDM::Of(*dm).DataSets().FiltrarGrelhasEnc(linhas);
             },
             categoria,
             QStringLiteral("function FILTER_ENC_GRELHAS(DataSourceName: string): Boolean"),
             U("FILTER_ENC_GRELHAS(<Tabela>), Abre a grelha da linha actual da tabela de linhas da "
               "encomenda.")});
        return true;
    }();
    Q_UNUSED(registadas);
}
