// Opening the works costs register on a large works: 1,000,000 movements over 20 works,
// the largest with 200,000 costs. The register's opening (its last page of 100
// movements in register order, the lines and attachments of the last one, the footer's
// five sums over every cost of the works) against the raw SELECT FIRST 100 of that works
// in descending order and the raw SELECT SUM of its costs, in the same run; the same
// with the grid's filter set; and the move to the next works.

#include "BenchSupport.h"
#include "core/common/engine/DataSetConditions.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/db/Db.h"
#include "works/movimentos/engine/MovimentosObras.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_movimentos_obras {

// Times how long the works register takes to show one works with its sums, next to plain SQL
// reading the same costs. One Bench, built by the first benchmark that asks for it, holds the
// seeded databases and the open register, and later benchmarks reuse it. Each benchmark leaves its
// mean in a global, and the summary prints these in pairs, register against raw. Because the
// register is shared, a benchmark that filters it has to clear the filter before it ends.
const int kObras = kvbench::size(20, 4);
const int kMovimentos = kvbench::size(1000000, 5000);
// Has to stay below kMovimentos, or works 2 onwards get no movements. kObras has to be at least 2,
// since the seed takes a MOD by kObras - 1.
const int kCustosDaMaior = kvbench::size(200000, 1000);

// Means in seconds, turned into milliseconds only when printed. Zero means the benchmark has not
// run.
double g_abrir = 0, g_abrirBruto = 0, g_filtro = 0, g_filtroBruto = 0, g_seguinte = 0, g_seguinteBruto = 0;
int g_linhas = 0;

// The same five columns as the SELECT SUM in bruto; a change to one list has to be made in the
// other, or the two times no longer cover the same work.
const QVector<FibDataSet::AggregateRequest> kSomas{{QStringLiteral("VALOR"), FibDataSet::Aggregate::Sum},
                                                   {QStringLiteral("DESCONTO"), FibDataSet::Aggregate::Sum},
                                                   {QStringLiteral("IMPOSTO_VALOR"), FibDataSet::Aggregate::Sum},
                                                   {QStringLiteral("TOTAL"), FibDataSet::Aggregate::Sum},
                                                   {QStringLiteral("TOTAL_BASE"), FibDataSet::Aggregate::Sum}};

// The order of the members matters: both databases are built on references into dm, so dm comes
// first and is destroyed last, and the register goes before the databases it reads.
struct Bench {
    std::unique_ptr<TMyDM> dm = std::make_unique<TMyDM>();
    kvbench::BenchDatabase geral{QStringLiteral("geral.fdb"), kvbench::BenchDatabase::Schema::Empty,
                                 kvbench::BenchDatabase::Writes::Async, &dm->MainDatabase()};
    kvbench::BenchDatabase empresa{QStringLiteral("obras.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async, &dm->WorkDatabase()};
    // Null until the constructor has seeded the tables, so the register opens on the full data.
    std::unique_ptr<TMovimentosObras> registo;

    // With the full sizes, rows 0 to 199,999 go to works 1 with TIPOVALOR 0 or 1, which halves to
    // TIPOMOV 0, the kind bruto selects. Later rows cycle through the other works and TIPOVALOR 0
    // to 7: row 200,003 lands on works 11 with TIPOVALOR 3 and TIPOMOV 1. A quarter of them are
    // costs, about 10,500 for each works.
    Bench() {
        // This database starts from the Empty schema, so its currency table is made by hand. The
        // rate of 1 agrees with the movements, whose base amounts equal their own amounts.
        geral.run(QStringLiteral("CREATE TABLE MOEDAS (MOEDA_ID VARCHAR(5), DESIGNACAO VARCHAR(60), "
                                 "COTACAO DOUBLE PRECISION)"));
        geral.run(QStringLiteral("INSERT INTO MOEDAS VALUES ('EUR', 'Euro', 1)"));
        // Works 1 holds 200,000 costs; the other 800,000 movements of every kind are
        // spread over works 2 to 20. Days and documents repeat, as in a real register.
        empresa.run(QStringLiteral(
                        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE O INTEGER; DECLARE TV INTEGER; BEGIN "
                        "WHILE (I < %1) DO BEGIN INSERT INTO OBRAS (ID, NOME) VALUES (:I + 1, 'Obra ' || :I); "
                        "I = I + 1; END "
                        "I = 0; WHILE (I < %2) DO BEGIN "
                        "IF (I < %3) THEN BEGIN O = 1; TV = MOD(I, 2); END "
                        "ELSE BEGIN O = MOD(I, %1 - 1) + 2; TV = MOD(I, 8); END "
                        "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, TIPOMOV, DATA, DOCUMENTO, TIPO_DOC, "
                        "ENTIDADE_ID, VALOR, DESCONTO, IMPOSTO_VALOR, TOTAL, VALOR_BASE, DESCONTO_BASE, "
                        "IMPOSTO_VALOR_BASE, TOTAL_BASE, CAMBIO, MOEDA_ID) VALUES (:I + 1, :O, :TV, "
                        "TRUNC(:TV / 2), DATEADD(MOD(:I, 2000) DAY TO DATE '2020-01-01'), 'F' || MOD(:I, 5000), "
                        "'VFA', MOD(:I, 50) + 1, 10, 1, 2.07, 11.07, 10, 1, 2.07, 11.07, 1, 'EUR'); "
                        "I = I + 1; END END")
                        .arg(kObras)
                        .arg(kMovimentos)
                        .arg(kCustosDaMaior));
        // Firebird does not refresh an index's selectivity as rows are inserted. Without this the
        // optimizer would plan from the figures of before the seed and could pass over these
        // indexes.
        for (const char* ix : {"IX_OBRAS_MOVS_TIPOMOV_ORDEM", "IX_OBRAS_MOVS_TIPOMOV_ORDEM_D",
                               "IX_OBRAS_MOVS_TIPOVALOR_ORDEM", "IX_OBRAS_MOVS_TIPOVALOR_ORDEM_D"})
            empresa.run(QStringLiteral("SET STATISTICS INDEX ") + QLatin1String(ix));
        dm->UserAcessoTotal = true;
        registo = std::make_unique<TMovimentosObras>(*dm, TRegMovTipoDlg::rmtdCustos);
        // Throwing here leaves g_bench empty, as the pointer is assigned only once the constructor
        // has finished.
        if (!registo->OpenFiles()) throw std::runtime_error("the register did not open");
        g_linhas = registo->Movimentos().recordCount();
    }

    // The register's opening on a works: its last page and the footer's sums.
    void abrir(int obra) {
        registo->MostrarObra(obra);
        benchmark::DoNotOptimize(registo->Movimentos().serverAggregates(kSomas));
    }
    // The raw reads of the same: the last 100 in descending order and the sums.
    void bruto(db::Transaction& tr, int obra, const QString& filtro) {
        // The ID settles ties: days repeat every 2,000 rows and documents every 5,000, so rows
        // 10,000 apart share both, and without it the last 100 would not be a fixed set.
        db::Query q(tr, QStringLiteral("SELECT FIRST 100 OM.ID, OM.OBRA_ID, OM.DATA, OM.DOCUMENTO, OM.DESCRICAO, "
                                       "OM.TIPO_DOC, OM.ENTIDADE_ID, OM.RUBRICA_ID, OM.VALOR, OM.DESCONTO, "
                                       "OM.IMPOSTO_VALOR, OM.IMPOSTO_TAXA, OM.TOTAL, OM.TIPOVALOR, OM.OBS "
                                       "FROM OBRAS_MOVIMENTOS OM WHERE OM.OBRA_ID = :O AND OM.TIPOMOV = 0 %1 "
                                       "ORDER BY OM.DATA DESC, OM.DOCUMENTO DESC, OM.ID DESC")
                                    .arg(filtro));
        q.setParam(QStringLiteral("O"), obra);
        q.execute();
        // IDs start at 1, so n counts the rows fetched; it gives the loop a result to keep.
        int n = 0;
        while (q.next()) n += q.value(0).toInt() > 0;
        q.close();
        // The table keeps the alias OM here because filtro is put into both statements and names
        // its column as OM.DOCUMENTO.
        db::Query s(tr, QStringLiteral("SELECT SUM(VALOR), SUM(DESCONTO), SUM(IMPOSTO_VALOR), SUM(TOTAL), "
                                       "SUM(TOTAL_BASE) FROM OBRAS_MOVIMENTOS OM WHERE OM.OBRA_ID = :O "
                                       "AND OM.TIPOMOV = 0 %1")
                                    .arg(filtro));
        s.setParam(QStringLiteral("O"), obra);
        s.execute();
        // A sum without GROUP BY gives exactly one row, with nulls when no cost matches, so one
        // fetch is enough.
        s.next();
        benchmark::DoNotOptimize(s.value(3));
        s.close();
        benchmark::DoNotOptimize(n);
    }
};

std::unique_ptr<Bench> g_bench;

// Benchmarks call this before their timed part, so the seeding stays out of the means.
Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_AbrirRegisto(benchmark::State& state) {
    Bench& b = bench();
    g_abrir = kvbench::meanSeconds(state, [&] { b.abrir(1); });
    // Replaces the count taken when the register was first opened with the one after the timed
    // openings.
    g_linhas = b.registo->Movimentos().recordCount();
}
BENCHMARK(BM_AbrirRegisto)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AbrirBruto(benchmark::State& state) {
    Bench& b = bench();
    // Started outside the timed call and shared by its runs, so the raw time holds the two
    // statements but not the start of a transaction.
    db::Transaction tr(b.empresa.db(), db::TransactionOptions::reading());
    g_abrirBruto = kvbench::meanSeconds(state, [&] { b.bruto(tr, 1, QString()); });
}
BENCHMARK(BM_AbrirBruto)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AbrirComFiltro(benchmark::State& state) {
    Bench& b = bench();
    FibDataSet& m = b.registo->Movimentos();
    FilterCriteria c;
    // Matches F1, F10 to F19, F100 to F199 and F1000 to F1999: 1,111 of the 5,000 documents, or
    // 44,440 of the 200,000 costs of works 1.
    c.root.addItem(QStringLiteral("DOCUMENTO"), FilterOperator::BeginsWith, QStringLiteral("F1"));
    // Set before the timing, so the mean covers opening under a filter and not the setting of it.
    ApplyFilterCriteria(&c, &m, QStringLiteral("Documento começa por F1"));
    g_filtro = kvbench::meanSeconds(state, [&] { b.abrir(1); });
    // The next works benchmark uses this same register and would otherwise move through filtered
    // rows.
    ApplyFilterCriteria(nullptr, &m, QString());
}
BENCHMARK(BM_AbrirComFiltro)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AbrirComFiltroBruto(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.empresa.db(), db::TransactionOptions::reading());
    g_filtroBruto =
        kvbench::meanSeconds(state, [&] { b.bruto(tr, 1, QStringLiteral("AND OM.DOCUMENTO STARTING WITH 'F1'")); });
}
BENCHMARK(BM_AbrirComFiltroBruto)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ObraSeguinte(benchmark::State& state) {
    Bench& b = bench();
    int obra = 1;
    g_seguinte = kvbench::meanSeconds(state, [&] {
        // Goes round the works: from 1 the first timed move is to 2, and after 20 comes 20 % 20 +
        // 1 = 1. Forty iterations are two full rounds, so the large works 1 weighs on the mean
        // twice.
        obra = obra % kObras + 1;
        b.abrir(obra);
    });
}
BENCHMARK(BM_ObraSeguinte)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ObraSeguinteBruto(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.empresa.db(), db::TransactionOptions::reading());
    // Starts and steps as the register's benchmark does, so both means cover the same works in the
    // same order.
    int obra = 1;
    g_seguinteBruto = kvbench::meanSeconds(state, [&] {
        obra = obra % kObras + 1;
        b.bruto(tr, obra, QString());
    });
}
BENCHMARK(BM_ObraSeguinteBruto)->Unit(benchmark::kMillisecond)->Iterations(40);

KV_BENCH_SUMMARY {
    const auto linha = [](const char* o, double r, double b) {
        // Without a raw mean there is nothing to divide by, and the line is left out. Means of
        // 0.012 and 0.010 print as 12.00 ms, raw 10.00 ms (1.20 times).
        if (b > 0) std::printf("%s: %.2f ms, raw %.2f ms (%.2f times)\n", o, r * 1e3, b * 1e3, r / b);
    };
    std::printf("%d movements over %d works, the largest with %d costs\n", kMovimentos, kObras, kCustosDaMaior);
    linha("Opening the costs register on the largest works", g_abrir, g_abrirBruto);
    linha("The same with the filter row set", g_filtro, g_filtroBruto);
    linha("Moving to the next works", g_seguinte, g_seguinteBruto);
    std::printf("Rows held after opening: %d\n", g_linhas);
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_movimentos_obras
