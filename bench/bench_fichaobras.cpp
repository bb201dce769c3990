// Moving from works to works in the works window, over 200 works with 100,000
// movements (and as many detail lines) in all: the record's step (the next number, the
// works row, its processes and progress log, its summary) against adding up that works'
// movements and detail lines alone, as the summary does.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/entities/engine/FichaObras.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_fichaobras {

// The seed script, the works cycle in BM_SomaDaObra and the printed summary all take their sizes
// from these two. With 200 works and 100,000 movements each works gets 500 movements and 500
// detail lines.
const int kObras = kvbench::size(200, 10);
const int kMovimentos = kvbench::size(100000, 1000);

// Mean seconds of one step and of one hand-made sum. The summary divides by g_bruto, so it prints
// nothing while that is still zero.
double g_passo = 0, g_bruto = 0;

// Member order matters: dm comes first because empresa is handed its work database, and ficha
// comes last so that it is destroyed before both.
struct Bench {
    std::unique_ptr<TMyDM> dm = std::make_unique<TMyDM>();
    kvbench::BenchDatabase empresa{QStringLiteral("obras.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async, &dm->WorkDatabase()};
    std::unique_ptr<TFichaObras> ficha;

    Bench() {
        empresa.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                "WHILE (I < %1) DO BEGIN INSERT INTO OBRAS (ID, NOME, AREA_CONSTRUCAO) "
                "VALUES (:I + 1, 'Obra ' || :I, 100); I = I + 1; END "
                "I = 0; WHILE (I < %2) DO BEGIN "
                "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, RUBRICA_ID, VALOR_BASE, "
                "DESCONTO_BASE, TOTAL_BASE) VALUES (:I + 1, MOD(:I, %1) + 1, MOD(:I, 8), "
                "DATEADD(MOD(:I, 700) DAY TO DATE '2025-01-01'), '01', 10, 1, 9); "
                "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (ID, PARENT_ID, OBRA_ID, TIPOVALOR, TIPO_ARTIGO, "
                "REF_ARTIGO, QTD_TOTAL, TOTAL_BASE) VALUES (:I + 1, :I + 1, MOD(:I, %1) + 1, MOD(:I, 8), "
                "MOD(:I, 5), 'A' || MOD(:I, 50), 1, 9); I = I + 1; END END")
                .arg(kObras)
                .arg(kMovimentos));
        // Firebird does not refresh an index's selectivity as rows are inserted, so it is
        // recomputed after the fill; otherwise the optimizer would plan with the figures of empty
        // tables.
        for (const char* ix : {"IX_OBRAS_MOVIMENTOS_OBRA", "IX_OBRAS_MOVIMENTOS_DET_ARTIGO"})
            empresa.run(QStringLiteral("SET STATISTICS INDEX ") + QLatin1String(ix));
        dm->UserAcessoTotal = true;
        ficha = std::make_unique<TFichaObras>(*dm);
        ficha->Open();
    }
};

std::unique_ptr<Bench> g_bench;

// Built on first use and shared by both benchmarks, which call it before their timed work so that
// the seeding is not measured.
Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_FichaObrasProximo(benchmark::State& state) {
    Bench& b = bench();
    // When Mover returns false the step goes back to the first record, so the number of iterations
    // may exceed the number of works. Such a step counts two moves.
    g_passo = kvbench::meanSeconds(state, [&] {
        if (!b.ficha->Mover(TRegistoDados::TMovimento::Proximo))
            b.ficha->Mover(TRegistoDados::TMovimento::Primeiro);
        // Reading the balance makes the summary part of the measured step.
        benchmark::DoNotOptimize(b.ficha->Info().value(QStringLiteral("SALDO")));
    });
}
BENCHMARK(BM_FichaObrasProximo)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_SomaDaObra(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.empresa.db(), db::TransactionOptions::reading());
    db::Query m(tr, QStringLiteral("SELECT TIPOVALOR, SUM(TOTAL_BASE), SUM(VALOR_BASE - DESCONTO_BASE) "
                                   "FROM OBRAS_MOVIMENTOS WHERE OBRA_ID = :O GROUP BY TIPOVALOR"));
    db::Query d(tr,
                QStringLiteral("SELECT TIPOVALOR, TIPO_ARTIGO, SUM(TOTAL_BASE) FROM OBRAS_MOVIMENTOS_DETALHE "
                               "WHERE OBRA_ID = :O GROUP BY TIPOVALOR, TIPO_ARTIGO"));
    int obra = 0;
    g_bruto = kvbench::meanSeconds(state, [&] {
        // Cycles through the seeded IDs, which start at 1: counts 0, 199 and 200 give works 1, 200
        // and 1 again.
        const int o = obra++ % kObras + 1;
        double soma = 0;
        // TOTAL_BASE's sum is column 1 in m but column 2 in d, which also groups by TIPO_ARTIGO.
        // Each query is closed after reading so that it can run again with the next works.
        for (db::Query* q : {&m, &d}) {
            q->setParam(QStringLiteral("O"), o);
            q->execute();
            while (q->next()) soma += q->value(q == &m ? 1 : 2).toDouble();
            q->close();
        }
        benchmark::DoNotOptimize(soma);
    });
}
BENCHMARK(BM_SomaDaObra)->Unit(benchmark::kMillisecond)->Iterations(100);

KV_BENCH_SUMMARY {
    if (g_bruto > 0)
        std::printf(
            "Moving between %d works with %d movements: %.2f ms a step; adding up one works' postings "
            "alone %.2f ms (%.2f times)\n",
            kObras, kMovimentos, g_passo * 1e3, g_bruto * 1e3, g_passo / g_bruto);
}

// Takes the fixture down at a set point instead of leaving it to the destruction of globals at
// exit.
KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_fichaobras
