// A 1,000-page report (50,000 detail rows) to PDF against drawing the same texts
// straight onto a PDF page by page, with the peak memory of both report sizes.

#include "BenchSupport.h"
#include "platform/data/MemTable.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_report {

// At full size this gives 1,000 × 50 = 50,000 detail rows; the smoke run has 20 × 50 = 1,000.
constexpr int kLinesPerDoc = 50;
const int kDocs = kvbench::size(1000, 20);
double g_reportSeconds = 0, g_rawSeconds = 0;
int g_pages = 0;
long g_peakSmallKb = 0, g_peakLargeKb = 0;

// The link ties each line's DOC_ID to the ID of the current document, and the names in brackets
// and in expr must match the names given to setDataSet and the fields of Data. A document takes 8
// + 50 × 5 = 258 units of band height, plus 16 for the page header and footer.
const char* const kTemplate = R"xml(<report title="Bench">
  <font family="DejaVu Sans" size="9"/>
  <band type="pageHeader" height="8"><text x="0" y="0" w="190" h="6" bold="true">Listagem de documentos</text></band>
  <band type="masterData" dataset="Docs" height="8"><text x="0" y="1" w="100" h="6">Documento [Docs.NUMERO]</text></band>
  <band type="detailData" dataset="Linhas" link="DOC_ID=ID" height="5">
    <field x="5" y="0" w="140" h="5" expr="Linhas.DESCRICAO"/>
    <field x="150" y="0" w="40" h="5" align="right" format="#,##0.00" expr="Linhas.VALOR"/>
  </band>
  <band type="pageFooter" height="8"><text x="0" y="1" w="190" h="6" align="center">Página [Page] de [TotalPages]</text></band>
  <band type="summary" height="8"><field x="100" y="1" w="90" h="6" align="right" format="#,##0.00" expr="SUM(Linhas.VALOR)"/></band>
</report>)xml";

struct Data {
    MemTable docs, linhas;
    explicit Data(int documents) {
        docs.addField(QStringLiteral("ID"), FieldType::Integer);
        docs.addField(QStringLiteral("NUMERO"), FieldType::Integer);
        docs.open();
        linhas.addField(QStringLiteral("DOC_ID"), FieldType::Integer);
        linhas.addField(QStringLiteral("DESCRICAO"), FieldType::String, 100);
        linhas.addField(QStringLiteral("VALOR"), FieldType::Float);
        linhas.open();
        for (int d = 1; d <= documents; ++d) {
            docs.append();
            docs.setValue(0, d);
            docs.setValue(1, 10000 + d);
            docs.post();
            for (int i = 1; i <= kLinesPerDoc; ++i) {
                linhas.append();
                linhas.setValue(0, d);
                linhas.setValue(1, QStringLiteral("Artigo %1 da linha %2").arg(d).arg(i));
                linhas.setValue(2, d + i / 100.0);
                linhas.post();
            }
        }
    }
};

// The report is given pointers to the tables in data, which must outlive it; here it is a local
// and goes first. Parsing the template, preparing the pages and writing the file all happen in
// this call, so all three count in the time.
int renderReport(Data& data, const QString& file) {
    report::Report r(report::ParseReportTemplate(kTemplate, QStringLiteral("bench.xml")));
    r.setDataSet(QStringLiteral("Docs"), &data.docs);
    r.setDataSet(QStringLiteral("Linhas"), &data.linhas);
    r.prepare();
    // Without this check a run that wrote no file would pass for a very fast one.
    if (!report::ExportToPdf(r, file)) kvbench::failed("the PDF was not written");
    return r.pageCount();
}

void BM_ReportToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    {
        // A quarter of the documents, measured before the timed loop, shows whether memory grows
        // with the report's length. The block frees these tables before the large ones are built.
        Data small(kDocs / 4);
        g_peakSmallKb =
            kvbench::extraPeakKb([&] { renderReport(small, dir.filePath(QStringLiteral("small.pdf"))); });
    }
    Data data(kDocs);
    g_reportSeconds = kvbench::meanSeconds(state, [&] {
        // The memory is measured around the render alone: the tables already exist, so their size
        // is not part of the figure.
        g_peakLargeKb = kvbench::extraPeakKb(
            [&] { g_pages = renderReport(data, dir.filePath(QStringLiteral("r.pdf"))); });
    });
    state.counters["pages"] = g_pages;
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The raw work: the same texts drawn at fixed places, 51 rows a page.
void BM_RawTextToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    Data data(kDocs);
    g_rawSeconds = kvbench::meanSeconds(state, [&] {
        QPdfWriter w(dir.filePath(QStringLiteral("raw.pdf")));
        // At 720 dots per inch an A4 page is about 5953 by 8418 units, and with no margins the
        // coordinates start at the paper's edge. The font's 90 pixels are 90 / 720 of an inch, the
        // same 9 points as the template.
        w.setResolution(720);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Declared after the writer, so it is destroyed before it: painting ends while the writer
        // still exists, and the finishing of the PDF falls within the timed call.
        QPainter p(&w);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(90);
        p.setFont(f);
        const int n = data.linhas.recordCount();
        double y = 400;
        for (int r = 0; r < n; ++r) {
            // Rows are drawn at 400, 539 and so on up to 7489; the next would be at 7628 and opens
            // a new page. That is 52 rows to a page, or 962 pages for 50,000 rows.
            if (y > 7600) {
                w.newPage();
                y = 400;
            }
            p.drawText(QRectF(400, y, 4000, 139), Qt::AlignLeft, data.linhas.rowValue(r, 1).toString());
            // The number goes through the same mask as the template's VALOR field, so the cost of
            // formatting is on both sides of the ratio.
            p.drawText(QRectF(4400, y, 1100, 139), Qt::AlignRight,
                       formatWithMask(data.linhas.rowValue(r, 2).toDouble(), QStringLiteral("#,##0.00")));
            y += 139;
        }
    });
}
BENCHMARK(BM_RawTextToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both benchmarks must have run, since each time is a divisor here. Memory is kept in KB and
// divided by 1024 to print MB.
KV_BENCH_SUMMARY {
    if (g_reportSeconds > 0 && g_rawSeconds > 0)
        std::printf("Report of %d pages (%d detail rows) to PDF: %.0f pages/s, %.2f s; raw drawing %.2f s; "
                    "ratio %.2f\nMemory added while rendering: %.1f MB for %d documents, %.1f MB for %d\n",
                    g_pages, kDocs * kLinesPerDoc, g_pages / g_reportSeconds, g_reportSeconds, g_rawSeconds,
                    g_reportSeconds / g_rawSeconds, g_peakSmallKb / 1024.0, kDocs / 4, g_peakLargeKb / 1024.0,
                    kDocs);
}

} // namespace bench_report
