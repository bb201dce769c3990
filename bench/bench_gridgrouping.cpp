// Grouping 100,000 rows of a grid by two columns (customer, then month) with two sums,
// against reading the same rows into the grid's data set alone, in the same run; and the
// memory the grouping adds. Prints the ratio and the memory.

#include "BenchSupport.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/GridGrouping.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_gridgrouping {

// Must be at least 500, since BM_LerEAgrupar expects a group for each of 500 customers; the
// smaller size of 2000 still gives every customer four rows.
const int kLinhas = kvbench::size(100000, 2000);

// The data set is declared after the database it reads from, so it is destroyed first.
struct Dados {
    kvbench::BenchDatabase base{QStringLiteral("agrupar.fdb"), kvbench::BenchDatabase::Schema::Empty,
                                kvbench::BenchDatabase::Writes::Async};
    FibDataSet vendas{base.db()};

    Dados() {
        base.run(QStringLiteral("CREATE TABLE VENDAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(40), "
                                "DATA DATE, VALOR DOUBLE PRECISION, IVA DOUBLE PRECISION)"));
        base.run(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                "INSERT INTO VENDAS VALUES (:I, 'Cliente ' || MOD(:I, 500), "
                                "DATEADD(MOD(:I, 1095) DAY TO DATE '2022-01-01'), MOD(:I, 997) + 0.5, "
                                "MOD(:I, 97) * 0.23); I = I + 1; END END")
                     .arg(kLinhas));
        vendas.setSelectSql(QStringLiteral("SELECT ID, CLIENTE, DATA, VALOR, IVA FROM VENDAS ORDER BY ID"));
    }
    // Closing first makes each pass read the rows from the database again, and fetchAll brings in
    // all of them, not just those the opening may have fetched.
    void ler() {
        vendas.close();
        vendas.open();
        vendas.fetchAll();
    }
    // The order of the grouping columns sets the nesting: customer outside, date inside. The month
    // setting puts the days of one month in one group. Columns are passed by index, so they are
    // looked up by name first.
    void agrupar(ui::TGridGrouping& g) {
        const int valor = vendas.fieldByName(QStringLiteral("VALOR")).index();
        const int iva = vendas.fieldByName(QStringLiteral("IVA")).index();
        g.build(vendas,
                {vendas.fieldByName(QStringLiteral("CLIENTE")).index(),
                 vendas.fieldByName(QStringLiteral("DATA")).index()},
                {{valor, ui::GridSummary::Sum}, {iva, ui::GridSummary::Sum}}, ui::DateGrouping::Month);
    }
};

std::unique_ptr<Dados> g_dados;
Dados& dados() {
    if (!g_dados) g_dados = std::make_unique<Dados>();
    return *g_dados;
}

double g_ler = 0, g_agrupar = 0;
long g_memoria = 0;

void BM_LerLinhas(benchmark::State& state) {
    Dados& d = dados();
    g_ler = kvbench::meanSeconds(state, [&] { d.ler(); });
}
BENCHMARK(BM_LerLinhas)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LerEAgrupar(benchmark::State& state) {
    Dados& d = dados();
    ui::TGridGrouping g;
    // Times the read and the grouping together, so the ratio to the read alone starts at 1: a
    // result of 1.5 means that grouping costs half as much as reading.
    g_agrupar = kvbench::meanSeconds(state, [&] {
        d.ler();
        d.agrupar(g);
    });
    // Checked after the timing, so it costs the measurement nothing. The top level must hold one
    // group per seeded customer.
    if (g.roots().size() != 500) state.SkipWithError("not one group per customer");
}
BENCHMARK(BM_LerEAgrupar)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Memoria(benchmark::State& state) {
    Dados& d = dados();
    // The rows are loaded before the measurement, so that their own memory is not counted as the
    // grouping's.
    d.ler();
    for (auto _ : state) {
        // A new object for each pass, so the build starts with nothing allocated.
        ui::TGridGrouping g;
        g_memoria = kvbench::extraPeakKb([&] { d.agrupar(g); });
    }
}
BENCHMARK(BM_Memoria)->Unit(benchmark::kMillisecond)->Iterations(1);

// The memory is measured in kB and divided by 1024 for MB. The ratio is printed as 0 if the read
// alone was not run.
KV_BENCH_SUMMARY {
    std::printf("Grouping %d rows by customer and month with two sums: %.2fx reading them alone (goal 1.5); "
                "the grouping adds %.1f MB\n",
                kLinhas, g_ler > 0 ? g_agrupar / g_ler : 0.0, g_memoria / 1024.0);
}

KV_BENCH_CLEANUP {
    g_dados.reset();
}

} // namespace bench_gridgrouping
