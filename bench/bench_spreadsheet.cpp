// A sheet of 100,000 chained formulas: building them (reading and the graph), the memory
// a formula cell takes, recalculating after the first cell changes against a plain loop
// doing the same arithmetic over a vector in the same run, and a change that reaches
// only ten formulas. A workbook of 100,000 cells (half formulas, ten styles) written and
// read back whole, against the library writing the same cells directly and the imports'
// values-only reading of the same file.

#include "BenchSupport.h"
#include "output/spreadsheet/engine/SheetCalc.h"
#include "output/spreadsheet/engine/SheetFormula.h"
#include "output/spreadsheet/engine/SheetXlsx.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <vector>
#include <xlsxwriter.h>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_spreadsheet {

const int kFormulas = kvbench::size(100000, 2000);
double g_build = 0, g_full = 0, g_raw = 0, g_small = 0;
double g_bytesPerFormula = 0;
double g_write = 0, g_rawWrite = 0, g_readWhole = 0, g_readValues = 0;
const int kFileRows = kvbench::size(50000, 1000); // two cells a row: a number and a formula over it

// A1 a constant, A2…A100001 "=A(n-1)*1.0001+B(n)" over constants in B, the sum below;
// beside them a chain of ten in D.
struct Book {
    Workbook book;
    std::unique_ptr<SheetCalc> calc;
    Book() {
        book.sheets.resize(1);
        book.sheets[0].name = QStringLiteral("Folha1");
        calc = std::make_unique<SheetCalc>(book);
        calc->setValue(0, 0, 0, 1.0);
        for (int r = 1; r <= kFormulas; ++r) {
            calc->setValue(0, r, 1, double(r % 7) / 10.0);
            calc->setInput(0, r, 0, QStringLiteral("=A%1*1.0001+B%2").arg(r).arg(r + 1));
        }
        calc->setInput(0, kFormulas + 1, 0, QStringLiteral("=SUM(A1:A%1)").arg(kFormulas + 1));
        calc->setValue(0, 0, 3, 1.0);
        for (int r = 1; r <= 10; ++r) calc->setInput(0, r, 3, QStringLiteral("=D%1+1").arg(r));
    }
};

Book& book() {
    static Book* b = new Book;
    return *b;
}

void BM_BuildFormulas(benchmark::State& state) {
    g_build = kvbench::meanSeconds(state, [&] {
        const std::size_t before = mallinfo2().uordblks;
        Book b;
        g_bytesPerFormula = double(mallinfo2().uordblks - before) / kFormulas;
        benchmark::DoNotOptimize(b.book.sheets[0].cell(kFormulas + 1, 0));
    });
    state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_BuildFormulas)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RecalculateAfterA1(benchmark::State& state) {
    Book& b = book();
    double v = 1;
    g_full = kvbench::meanSeconds(state, [&] { b.calc->setValue(0, 0, 0, v += 0.5); });
    state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_RecalculateAfterA1)->Unit(benchmark::kMillisecond);

// The raw work: the same chain and sum over a vector of doubles.
void BM_RawLoop(benchmark::State& state) {
    std::vector<double> a(kFormulas + 1), b(kFormulas + 1);
    for (int r = 1; r <= kFormulas; ++r) b[r] = double(r % 7) / 10.0;
    double v = 1;
    g_raw = kvbench::meanSeconds(state, [&] {
        a[0] = v += 0.5;
        double sum = a[0];
        for (int r = 1; r <= kFormulas; ++r) {
            a[r] = a[r - 1] * 1.0001 + b[r];
            sum += a[r];
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(a.data());
    });
    state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_RawLoop)->Unit(benchmark::kMillisecond);

void BM_ChangeReachingTen(benchmark::State& state) {
    Book& b = book();
    double v = 1;
    g_small = kvbench::meanSeconds(state, [&] { b.calc->setValue(0, 0, 3, v += 1); });
}
BENCHMARK(BM_ChangeReachingTen)->Unit(benchmark::kMicrosecond);

// The file's workbook: numbers in A, "=A(n)*2" with its value in B, ten styles in turn.
const Workbook& fileBook() {
    static Workbook* b = [] {
        auto* book = new Workbook;
        book->sheets.resize(1);
        book->sheets[0].name = QStringLiteral("Folha1");
        quint32 styles[10];
        for (int k = 0; k < 10; ++k) {
            CellStyle st;
            st.bold = k % 2;
            st.fontSize = 9 + k;
            st.color = 0xFF000000 | quint32(k * 0x151515);
            st.numberFormat = k % 3 ? QStringLiteral("#,##0.00") : QStringLiteral("0");
            styles[k] = book->addStyle(st);
        }
        Sheet& s = book->sheets[0];
        for (int r = 0; r < kFileRows; ++r) {
            s.setCell(r, 0, double(r) + 0.5);
            s.setStyle(r, 0, styles[r % 10]);
            s.setCell(r, 1, (double(r) + 0.5) * 2);
            s.setFormula(r, 1, QStringLiteral("=A%1*2").arg(r + 1));
            s.setStyle(r, 1, styles[(r + 5) % 10]);
        }
        return book;
    }();
    return *b;
}

const QString& filePath(const char* name) {
    static QTemporaryDir dir;
    static QHash<QString, QString> names;
    QString& n = names[QString::fromLatin1(name)];
    if (n.isEmpty()) n = dir.filePath(QString::fromLatin1(name));
    return n;
}

void BM_WriteWorkbook(benchmark::State& state) {
    const Workbook& book = fileBook();
    g_write = kvbench::meanSeconds(state, [&] { WriteWorkbookXlsx(book, filePath("livro.xlsx")); });
    state.SetItemsProcessed(state.iterations() * kFileRows * 2);
}
BENCHMARK(BM_WriteWorkbook)->Unit(benchmark::kMillisecond);

// The raw work: the library writing the same numbers, formulas and ten formats.
void BM_RawWriteXlsx(benchmark::State& state) {
    const Workbook& book = fileBook();
    g_rawWrite = kvbench::meanSeconds(state, [&] {
        lxw_workbook* wb = workbook_new(filePath("raw.xlsx").toUtf8().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Folha1");
        lxw_format* formats[10];
        for (int k = 0; k < 10; ++k) {
            formats[k] = workbook_add_format(wb);
            if (k % 2) format_set_bold(formats[k]);
            format_set_font_size(formats[k], 9 + k);
            format_set_font_color(formats[k], k ? lxw_color_t(k * 0x151515) : lxw_color_t(LXW_COLOR_BLACK));
            format_set_num_format(formats[k], k % 3 ? "#,##0.00" : "0");
        }
        const Sheet& s = book.sheets[0];
        for (int r = 0; r < kFileRows; ++r) {
            worksheet_write_number(ws, r, 0, s.cell(r, 0).toDouble(), formats[r % 10]);
            worksheet_write_formula_num(ws, r, 1, s.formula(r, 1).toUtf8().constData(), formats[(r + 5) % 10],
                                        s.cell(r, 1).toDouble());
        }
        workbook_close(wb);
    });
    state.SetItemsProcessed(state.iterations() * kFileRows * 2);
}
BENCHMARK(BM_RawWriteXlsx)->Unit(benchmark::kMillisecond);

void BM_ReadWorkbookWhole(benchmark::State& state) {
    WriteWorkbookXlsx(fileBook(), filePath("ler.xlsx"));
    g_readWhole = kvbench::meanSeconds(state, [&] {
        const Workbook read = Workbook::ReadXlsxWhole(filePath("ler.xlsx"), {}, &MoveFormula);
        benchmark::DoNotOptimize(read.sheets[0].cellCount());
    });
    state.SetItemsProcessed(state.iterations() * kFileRows * 2);
}
BENCHMARK(BM_ReadWorkbookWhole)->Unit(benchmark::kMillisecond);

// The raw work: the imports' reading of the values alone.
void BM_ReadValuesOnly(benchmark::State& state) {
    WriteWorkbookXlsx(fileBook(), filePath("ler.xlsx"));
    g_readValues = kvbench::meanSeconds(state, [&] {
        const Workbook read = Workbook::ReadXlsx(filePath("ler.xlsx"));
        benchmark::DoNotOptimize(read.sheets[0].cellCount());
    });
    state.SetItemsProcessed(state.iterations() * kFileRows * 2);
}
BENCHMARK(BM_ReadValuesOnly)->Unit(benchmark::kMillisecond);

KV_BENCH_SUMMARY {
    if (g_build > 0)
        std::printf("building %d formulas (reading and graph): %.0f ms, %.0f bytes per formula cell "
                    "(its value, text, program and graph; goal under 400)\n",
                    kFormulas, g_build * 1000, g_bytesPerFormula);
    if (g_full > 0 && g_raw > 0)
        std::printf(
            "recalculation after A1 changes: %.2f ms (plain loop %.3f ms), ratio %.1f (goal within 50)\n",
            g_full * 1000, g_raw * 1000, g_full / g_raw);
    if (g_full > 0 && g_small > 0)
        std::printf("a change reaching 10 formulas: %.1f us, %.5f of the full pass (goal under 0.001)\n",
                    g_small * 1e6, g_small / g_full);
    if (g_write > 0 && g_rawWrite > 0)
        std::printf(
            "writing %d cells (half formulas, ten styles): %.0f ms (library alone %.0f ms), ratio %.2f "
            "(goal within 1.5)\n",
            kFileRows * 2, g_write * 1000, g_rawWrite * 1000, g_write / g_rawWrite);
    if (g_readWhole > 0 && g_readValues > 0)
        std::printf("reading them back whole: %.0f ms (values only %.0f ms), ratio %.2f (goal within 2)\n",
                    g_readWhole * 1000, g_readValues * 1000, g_readWhole / g_readValues);
}

} // namespace bench_spreadsheet
