// Reprinting 200 closed invoices of ten lines to PDF files through the report module (as
// the batch reprint asks, one document after another in two copies) against the engine
// rendering and writing the same template for the same documents over their data sets
// directly; and the memory the run adds for 50 and for 200 documents (it should not
// grow with them).

#include "BenchSupport.h"
#include "core/reports/engine/DocPrintService.h"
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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_reprint {

// The smaller memory pass takes a quarter of this, so 200 gives 50 documents and 4 gives 1. The
// fixture inserts the same number of invoices, numbered from 1.
const int kDocumentos = kvbench::size(200, 4);
constexpr int kLinhas = 10;
// Mean seconds of a pass, then kB of added memory. The benchmarks fill them and the summary reads
// them; a zero time means that its benchmark did not run.
double g_modulo = 0, g_motor = 0;
long g_pico50 = 0, g_pico200 = 0;

// Both sides use this text: the fixture writes it to R.xml for the module, and the direct
// benchmark parses it. The data set names must match the keys that Named() gives, and [Copia] is
// filled by the variable set for each copy.
const char* const kModelo = R"xml(<report title="Factura">
  <page size="A4" left="10" top="10" right="10" bottom="10"/>
  <font family="DejaVu Sans" size="9"/>
  <band type="pageHeader" height="16">
    <text x="0" y="0" w="190" h="6" bold="true">[DBDocumentos.TIPO_DOC] [DBDocumentos.SERIE]/[DBDocumentos.NUMERO] [Copia]</text>
    <text x="0" y="7" w="190" h="6">[DBClientes.NOME]</text>
  </band>
  <band type="masterData" dataset="DBDocumentosLinhas" height="5">
    <field x="0" y="0" w="30" h="5" expr="DBDocumentosLinhas.CODIGO"/>
    <field x="30" y="0" w="120" h="5" expr="DBDocumentosLinhas.DESCRICAO"/>
    <field x="150" y="0" w="40" h="5" align="right" format="#,##0.00" expr="DBDocumentosLinhas.TOTAL"/>
  </band>
  <band type="summary" height="8"><field x="100" y="1" w="90" h="6" align="right" format="#,##0.00" expr="SUM(DBDocumentosLinhas.TOTAL)"/></band>
</report>)xml";

// dm must stay declared before empresa, whose initialiser takes dm's WorkDatabase(). Destruction
// runs the other way, so the database helper goes while dm still exists.
struct Bench {
    std::unique_ptr<TMyDM> dm = std::make_unique<TMyDM>();
    kvbench::BenchDatabase empresa{QStringLiteral("reprint.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async, &dm->WorkDatabase()};
    QTemporaryDir pasta;
    const QStringList copias{QStringLiteral("ORIGINAL"), QStringLiteral("DUPLICADO")};

    Bench() {
        empresa.run(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO"));
        empresa.run(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C1', 'Cliente')"));
        // Numbers run from 1 without gaps, since both benchmarks look invoices up by counting.
        // Line totals are 10 + L, so ten lines give 11 to 20 and the summary band adds up to 155.
        // ENTIDADE_ID 11 is the client inserted just before.
        empresa.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE N INTEGER = 1; DECLARE L INTEGER; BEGIN WHILE (N <= %1) DO BEGIN "
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID) "
                "VALUES ('FT', 'A', 2026, :N, '2026-03-01', 1, 0, 11); L = 1; WHILE (L <= %2) DO BEGIN "
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, "
                "TOTAL) VALUES ('FT', 'A', 2026, :N, :L, 'T' || :L, 'Tubo de 20 mm', 10 + :L); "
                "L = L + 1; END N = N + 1; END END")
                .arg(kDocumentos)
                .arg(kLinhas));
        dm->ReportsDir = pasta.filePath(QStringLiteral("relatorios"));
        dm->PDFDir = pasta.filePath(QStringLiteral("pdf")) + QLatin1Char('/');
        // Opening a QFile for writing does not create missing folders, so the folder has to exist
        // before R.xml is written.
        QDir().mkpath(dm->ReportsDir);
        QFile f(QDir(dm->ReportsDir).filePath(QStringLiteral("R.xml")));
        if (!f.open(QIODevice::WriteOnly)) kvbench::failed("the template was not written");
        f.write(kModelo);
        dm->UserAcessoTotal = true;
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

// Reprints invoices 1 to documentos through one request, changing just the number between calls.
// documentos must not exceed kDocumentos, because no higher number was inserted.
void PeloModulo(Bench& b, int documentos) {
    TReportDM& modulo = TReportDM::Of(*b.dm);
    TDocReprint pedido;
    pedido.formulario = QStringLiteral("R.xml");
    pedido.copias = b.copias;
    pedido.pastaPdf = b.pasta.filePath(QStringLiteral("modulo"));
    // The 0 holds the place of the number, which the loop sets before each call; type, series and
    // year match the inserted rows.
    pedido.key = {QStringLiteral("FT"), QStringLiteral("A"), 0, 2026, {}};
    for (int n = 1; n <= documentos; ++n) {
        pedido.key.Numero = n;
        if (modulo.Reimprimir(pedido) != TReprintResult::Ok) kvbench::failed("a document was not reprinted");
    }
}

void BM_ReimpressaoPeloModulo(benchmark::State& state) {
    Bench& b = bench();
    // The minimum keeps this warm-up within the invoices that exist: 5 of 200, but 4 when there
    // are only 4.
    PeloModulo(b, std::min(5, kDocumentos)); // the engine's caches and the fonts
    g_pico50 = kvbench::extraPeakKb([&] { PeloModulo(b, kDocumentos / 4); });
    g_pico200 = kvbench::extraPeakKb([&] { PeloModulo(b, kDocumentos); });
    g_modulo = kvbench::meanSeconds(state, [&] { PeloModulo(b, kDocumentos); });
}
// With a fixed count the library does not call the function again to find a suitable number of
// iterations, which would repeat the warm-up and both memory passes.
BENCHMARK(BM_ReimpressaoPeloModulo)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two copies of a document one after the other.
class Duas : public report::PageSource {
public:
    // Both reports must be created and prepared before the job is handed to the exporter, as the
    // methods below use them without a null check.
    std::unique_ptr<report::Report> a, b;
    int pageCount() const override { return a->pageCount() + b->pageCount(); }
    QSizeF pageSizeMm() const override { return a->pageSizeMm(); }
    bool landscape() const override { return false; }
    QString title() const override { return QStringLiteral("Factura"); }
    void paintPage(int index, QPainter& painter) override {
        // Page numbers run on from the first copy into the second: if a has 2 pages, index 2 is
        // page 0 of b.
        if (index < a->pageCount())
            a->paintPage(index, painter);
        else
            b->paintPage(index - a->pageCount(), painter);
    }
};

void BM_MotorDirecto(benchmark::State& state) {
    Bench& b = bench();
    TReportDataSets dados(*b.dm);
    // Taken once for the whole run, so these must remain the data sets that each
    // OpenDocumentoDataSets call fills.
    const auto named = dados.Named();
    // Parsed once, outside the timed work; the reports of every document are built from this one
    // template.
    const report::ReportTemplate modelo = report::ParseReportTemplate(kModelo, QStringLiteral("R.xml"));
    const QString pasta = b.pasta.filePath(QStringLiteral("motor"));
    QDir().mkpath(pasta);
    g_motor = kvbench::meanSeconds(state, [&] {
        for (int n = 1; n <= kDocumentos; ++n) {
            if (!dados.OpenDocumentoDataSets(n, QStringLiteral("FT"), QStringLiteral("A"), 2026))
                kvbench::failed("the document was not read");
            Duas job;
            // Looping over the addresses of the two pointers lets the body both fill them and tell
            // them apart: job.a prints ORIGINAL and job.b DUPLICADO. Data sets and variable are
            // set before prepare().
            for (auto* r : {&job.a, &job.b}) {
                *r = std::make_unique<report::Report>(modelo);
                for (auto it = named.constBegin(); it != named.constEnd(); ++it)
                    (*r)->setDataSet(it.key(), it.value());
                (*r)->setVariable(QStringLiteral("Copia"), r == &job.a ? b.copias[0] : b.copias[1]);
                (*r)->prepare();
            }
            // Invoice 7 becomes FT_N7_A2026_SA.pdf. The data sets stay open until the export has
            // returned, and are closed before the next number is opened.
            if (!report::ExportToPdf(job, pasta + QStringLiteral("/FT_N%1_A2026_SA.pdf").arg(n)))
                kvbench::failed("the PDF was not written");
            dados.CloseDocumentoDataSets();
        }
    });
}
BENCHMARK(BM_MotorDirecto)->Unit(benchmark::kMillisecond)->Iterations(2);

// The last ratio is module time over engine time, so 3 s against 2 s prints 1.50 times. Nothing is
// printed if the engine benchmark did not run, which also keeps that division from having a zero
// divisor.
KV_BENCH_SUMMARY {
    if (g_motor > 0)
        std::printf(
            "Reprint of %d invoices of %d lines to PDF, two copies: report module %.0f ms (%.0f "
            "documents/s), "
            "the engine directly %.0f ms (%.2f times); memory added: %ld kB for %d documents, %ld kB for "
            "%d\n",
            kDocumentos, kLinhas, g_modulo * 1e3, kDocumentos / g_modulo, g_motor * 1e3, g_modulo / g_motor,
            g_pico50, kDocumentos / 4, g_pico200, kDocumentos);
}

// Destroys the shared fixture, and with it the temporary folder holding the template and the PDFs.
KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_reprint
