// The ageing row of one customer ("RESUMO FINANCEIRO" of the customer window) on a
// current account of 200,000 items over 2,000 customers, a third of them open: the
// window's statement against summing that customer's open items directly.

#include "BenchSupport.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/AnaliseEntidade.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_fichaclientes {

const int kItems = kvbench::size(200000, 2000);
// Both sizes give 100 items a customer: 200,000 / 2,000 and 2,000 / 20.
const int kCustomers = kvbench::size(2000, 20);

double g_view = 0, g_raw = 0;

struct Bench {
    kvbench::BenchDatabase empresa{QStringLiteral("ageing.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async};
    Bench() {
        // One transaction and one statement serve all the inserts; only the parameters change from
        // row to row.
        db::Transaction tr(empresa.db(), db::TransactionOptions::writing());
        db::Query q(tr, QStringLiteral(
                            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL, "
                            "TOTAL_LIQUIDADO) VALUES (:DATA, :ENTIDADE, :VENCIMENTO, :TOTAL, :LIQUIDADO)"));
        const QDate hoje = QDate::currentDate();
        // At full size the items of a customer lie 2,000 apart in i, and 400 divides 2,000, so
        // they all share one due date. Customer 1 gets i = 0, 2000, 4000 and so on, all due in 120
        // days; every third of them is open, 34 out of 100.
        for (int i = 0; i < kItems; ++i) {
            q.setParam(QStringLiteral("DATA"), hoje.addDays(-(i % 400)));
            q.setParam(QStringLiteral("ENTIDADE"), 1 + i % kCustomers);
            // Due dates run from 120 days ahead to 279 days past, so that customers differ in how
            // late they are.
            q.setParam(QStringLiteral("VENCIMENTO"), hoje.addDays(120 - i % 400));
            q.setParam(QStringLiteral("TOTAL"), 100.0 + i % 50);
            // Two thirds settled.
            q.setParam(QStringLiteral("LIQUIDADO"), i % 3 == 0 ? 0.0 : 100.0 + i % 50);
            q.execute();
        }
        // Committed before the statistics are computed, since rows not yet committed are invisible
        // to other transactions.
        tr.commit();
        empresa.run(QStringLiteral("SET STATISTICS INDEX IX_CONTAS_CORRENTES_CLI_ENT"));
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_QuadroAtrasos(benchmark::State& state) {
    Bench& b = bench();
    // Built once outside the timed part, so only the reading of a customer is measured.
    TLeitorResumoFinanceiro leitor(b.empresa.db(), MasterdataSql("FichaClientes.Quadro"));
    int cliente = 0;
    // At full size the 400 iterations ask for 400 different customers, so none is read twice.
    g_view = kvbench::meanSeconds(
        state, [&] { benchmark::DoNotOptimize(leitor.Ler(1 + (cliente++ % kCustomers)).TGeral()); });
}
BENCHMARK(BM_QuadroAtrasos)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_QuadroAtrasosEmBruto(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.empresa.db(), db::TransactionOptions::reading());
    db::Query q(tr,
                QStringLiteral(
                    "SELECT SUM(SALDO) FROM CONTAS_CORRENTES_CLI WHERE ENTIDADE_ID = :ID AND SALDADO = 0"));
    int cliente = 0;
    g_raw = kvbench::meanSeconds(state, [&] {
        q.setParam(QStringLiteral("ID"), 1 + (cliente++ % kCustomers));
        q.execute();
        q.next();
        benchmark::DoNotOptimize(q.value(0).toDouble());
        // Closed so that the same statement can run again for the next customer.
        q.close();
    });
}
BENCHMARK(BM_QuadroAtrasosEmBruto)->Unit(benchmark::kMicrosecond)->Iterations(400);

KV_BENCH_SUMMARY {
    if (g_raw > 0)
        std::printf("Ageing row of one customer over %d items: %.0f us; summing its open items %.0f us (%.2f "
                    "times)\n",
                    kItems, g_view * 1e6, g_raw * 1e6, g_view / g_raw);
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_fichaclientes
