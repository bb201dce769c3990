// The PDF of a 500-line invoice through the report module (two templates of two copies
// each: the document's data sets opened, four reports prepared, one file written)
// against the report engine alone rendering the same four reports, over data sets
// already open, into one file.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "output/reports/engine/ReportDataSets.h"
#include "output/reports/windows/ReportDM.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"
#include "platform/report/ReportTemplate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_docpdf {

// Sets how many lines the constructor stores, and with that the number of pages each report runs
// to.
const int kLinhas = kvbench::size(500, 20);
int g_paginas = 0;

// The names before the dots must be those of the data sets the report is given, and Copia is a
// variable set on each report. %1 is the only placeholder and takes the template's name. The four
// columns, 30, 100, 20 and 40 wide, fill the 190 mm that A4 leaves between two margins of 10.
const char* const kModelo = R"xml(<report title="Factura %1">
  <page size="A4" left="10" top="10" right="10" bottom="10"/>
  <font family="DejaVu Sans" size="9"/>
  <band type="pageHeader" height="16">
    <text x="0" y="0" w="190" h="6" bold="true">[DBDocumentos.TIPO_DOC] [DBDocumentos.SERIE]/[DBDocumentos.NUMERO] [Copia]</text>
    <text x="0" y="7" w="190" h="6">[DBClientes.NOME]</text>
  </band>
  <band type="masterData" dataset="DBDocumentosLinhas" height="5">
    <field x="0" y="0" w="30" h="5" expr="DBDocumentosLinhas.CODIGO"/>
    <field x="30" y="0" w="100" h="5" expr="DBDocumentosLinhas.DESCRICAO"/>
    <field x="130" y="0" w="20" h="5" align="right" format="#,##0.00" expr="DBDocumentosLinhas.QTD"/>
    <field x="150" y="0" w="40" h="5" align="right" format="#,##0.00" expr="DBDocumentosLinhas.TOTAL"/>
  </band>
  <band type="pageFooter" height="8"><text x="0" y="1" w="190" h="6" align="center">Página [Page] de [TotalPages]</text></band>
  <band type="summary" height="8"><field x="100" y="1" w="90" h="6" align="right" format="#,##0.00" expr="SUM(DBDocumentosLinhas.TOTAL)"/></band>
</report>)xml";

// dm is declared before empresa, which is given its work database, and so outlives it. The
// temporary folder holds the templates and the PDF files and goes away with the struct.
struct Bench {
    std::unique_ptr<TMyDM> dm = std::make_unique<TMyDM>();
    kvbench::BenchDatabase empresa{QStringLiteral("docpdf.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async, &dm->WorkDatabase()};
    QTemporaryDir pasta;
    // The key takes the number before the year. OpenDocumentoDataSets() wants the same four values
    // with the number in front.
    const TDocKey chave{QStringLiteral("FT"), QStringLiteral("A"), 1, 2026, {}};

    Bench() {
        // Has to run before the UPDATE of TAB_TIPODOC further down, which changes the FT row but
        // would not create it.
        empresa.run(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO"));
        empresa.run(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C1', 'Cliente')"));
        empresa.run(
            QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                           "ENTIDADE_ID) VALUES ('FT', 'A', 2026, 1, '2026-03-01', 1, 0, 11)"));
        empresa.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE L INTEGER = 1; BEGIN WHILE (L <= %1) DO BEGIN "
                           "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                           "DESCRICAO, QTD, TOTAL) VALUES ('FT', 'A', 2026, 1, :L, 'T' || :L, "
                           "'Tubo de 20 mm, linha ' || :L, 2, 10 + :L); L = L + 1; END END")
                .arg(kLinhas));
        // Two templates of two copies each make the four reports that BM_MotorSozinho builds by
        // hand. A change to the copies or templates here must be made in its list as well, or the
        // two times no longer compare.
        empresa.run(QStringLiteral("UPDATE TAB_TIPODOC SET FORMULARIO1 = 'A.xml', FORMULARIO1_PDF = 1, "
                                   "FORMULARIO1_PDF_COPIAS = 2, FORMULARIO2 = 'B.xml', FORMULARIO2_PDF = 1, "
                                   "FORMULARIO2_PDF_COPIAS = 2, FORMULARIO3 = NULL WHERE CODIGO = 'FT'"));
        dm->ReportsDir = pasta.filePath(QStringLiteral("relatorios"));
        dm->PDFDir = pasta.filePath(QStringLiteral("pdf")) + QLatin1Char('/');
        // Only the templates' folder is created here, because the loop below writes into it.
        QDir().mkpath(dm->ReportsDir);
        // Both files have the same layout and differ only in the title, so each of the four
        // reports has the same amount of work.
        for (const char* nome : {"A", "B"}) {
            QFile f(QDir(dm->ReportsDir).filePath(QStringLiteral("%1.xml").arg(QLatin1String(nome))));
            if (!f.open(QIODevice::WriteOnly)) kvbench::failed("the template was not written");
            // The footer has an accented letter, and XML without an encoding declaration is read
            // as UTF-8, so the text must be written in that encoding.
            f.write(QString::fromUtf8(kModelo).arg(QLatin1String(nome)).toUtf8());
        }
        dm->UserAcessoTotal = true;
    }
};

std::unique_ptr<Bench> g_bench;

// Built by the first benchmark to ask for it, outside its timed loop, and shared with the other,
// so both print the same stored invoice from the same templates.
Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_PdfPeloModulo(benchmark::State& state) {
    Bench& b = bench();
    // The module is fetched before the loop, so the time is that of making the PDF. An empty
    // result from PrintDocToPDF() counts as a failure.
    TReportDM& modulo = TReportDM::Of(*b.dm);
    for (auto _ : state)
        if (modulo.PrintDocToPDF(b.chave, QString(), -1, 11, true).isEmpty()) {
            state.SkipWithError("the PDF was not made");
            break;
        }
}
// Five runs each: the medians compare steady states, not a first run's warm-up.
BENCHMARK(BM_PdfPeloModulo)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// The four reports one after the other, as one document.
class Quatro : public report::PageSource {
public:
    // Owns the prepared reports in printing order. At least one must be added before the page size
    // is asked for, since that is read from the first.
    std::vector<std::unique_ptr<report::Report>> partes;
    int pageCount() const override {
        // The parts must already be prepared, as their page counts are simply added up.
        int n = 0;
        for (const auto& p : partes) n += p->pageCount();
        return n;
    }
    // The first part answers for all of them, which holds because both templates use the same
    // page.
    QSizeF pageSizeMm() const override { return partes.front()->pageSizeMm(); }
    bool landscape() const override { return false; }
    QString title() const override { return QStringLiteral("Factura"); }
    void paintPage(int index, QPainter& painter) override {
        // Turns a page of the whole job into a page of one part by taking off the pages of the
        // parts passed over. With 10 pages in each, index 23 becomes 13, then 3, and the third
        // part paints its fourth page. An index past the end paints nothing.
        for (const auto& p : partes) {
            if (index < p->pageCount()) return p->paintPage(index, painter);
            index -= p->pageCount();
        }
    }
};

void BM_MotorSozinho(benchmark::State& state) {
    Bench& b = bench();
    TReportDataSets dados(*b.dm);
    if (!dados.OpenDocumentoDataSets(1, QStringLiteral("FT"), QStringLiteral("A"), 2026))
        kvbench::failed("the document was not read");
    const auto named = dados.Named();
    // The templates are read once before the loop, so the engine's time leaves out loading and
    // parsing them.
    const report::ReportTemplate a =
        report::LoadReportTemplate(QDir(b.dm->ReportsDir).filePath(QStringLiteral("A.xml")));
    const report::ReportTemplate bt =
        report::LoadReportTemplate(QDir(b.dm->ReportsDir).filePath(QStringLiteral("B.xml")));
    // Each pass writes to this same path, so the files do not pile up.
    const QString ficheiro = b.pasta.filePath(QStringLiteral("motor.pdf"));
    for (auto _ : state) {
        // A new job for each pass, so the four reports are built and prepared again every time
        // instead of being reused.
        Quatro job;
        // The pair is repeated for the second copy, which gives four reports from two templates.
        for (const auto* t : {&a, &bt, &a, &bt}) {
            auto r = std::make_unique<report::Report>(*t);
            for (auto it = named.constBegin(); it != named.constEnd(); ++it)
                r->setDataSet(it.key(), it.value());
            // The data sets and the variable are set before prepare(), which needs them to lay out
            // the pages. All four reports carry the same copy text.
            r->setVariable(QStringLiteral("Copia"), QStringLiteral("ORIGINAL"));
            r->prepare();
            job.partes.push_back(std::move(r));
        }
        // Kept for the summary, which prints the page count of the last pass.
        g_paginas = job.pageCount();
        if (!report::ExportToPdf(job, ficheiro)) {
            state.SkipWithError("the PDF was not written");
            break;
        }
    }
}
// The same runs and repetitions as the module's benchmark, so the two medians rest on equal
// samples.
BENCHMARK(BM_MotorSozinho)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// Only the engine's time is tested because it is the divisor of the ratio.
KV_BENCH_SUMMARY {
    const double modulo = KV_MEDIAN_SECONDS(BM_PdfPeloModulo), motor = KV_MEDIAN_SECONDS(BM_MotorSozinho);
    if (motor > 0)
        std::printf("PDF of a %d-line invoice, 2 templates x 2 copies (%d pages): report module %.0f ms, the "
                    "engine alone over open data sets %.0f ms (%.2f times; medians of five runs)\n",
                    kLinhas, g_paginas, modulo * 1e3, motor * 1e3, modulo / motor);
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_docpdf
