// A sheet of 100,000 chained formulas: building them (reading and the graph), the memory
// a formula cell takes, recalculating after the first cell changes against a plain loop
// doing the same arithmetic over a vector in the same run, and a change that reaches
// only ten formulas.

#include "BenchSupport.h"
#include "output/spreadsheet/engine/SheetCalc.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace kv;

namespace {

constexpr int kFormulas = 100000;
double g_build = 0, g_full = 0, g_raw = 0, g_small = 0;
double g_bytesPerFormula = 0;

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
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
    benchmark::Shutdown();
    return 0;
}
