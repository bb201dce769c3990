// A record window's moves by key over 100,000 rows, a tenth of them with a 200 KB
// picture: "Próximo" and "Último" through the record object, each against reading that
// one row (picture included) with a prepared statement.

#include "BenchSupport.h"
#include "core/common/engine/RegistoDados.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_registo {

const int kRows = kvbench::size(100000, 1000);
constexpr int kPictureBytes = 200 * 1024;

double g_next = 0, g_nextRaw = 0, g_last = 0, g_lastRaw = 0;

// A record object holding one row at a time, chosen by the :ID of its query. NavegarPorChave names
// the table and key by which Mover and Localizar find the row to show.
class Fichas : public TRegistoDados {
public:
    Fichas(TMyDM& dm, db::Database& db) : TRegistoDados(dm, db, 0) {
        m_ds = newDataSet(QStringLiteral("fichas"));
        m_ds->setSelectSql(QStringLiteral("SELECT ID, NOME, FOTO FROM FICHAS WHERE ID = :ID"));
        m_ds->setUpdateTableName(QStringLiteral("FICHAS"));
        m_ds->setKeyFields(QStringLiteral("ID"));
        NavegarPorChave(QStringLiteral("FICHAS"), QStringLiteral("ID"));
    }
};

struct Bench {
    kvbench::BenchDatabase scratch{QStringLiteral("fichas.fdb"), kvbench::BenchDatabase::Schema::Empty,
                                   kvbench::BenchDatabase::Writes::Async};
    // The record is built from the module and the database, so it is declared after both: members
    // are destroyed in reverse order and it goes first.
    TMyDM dm;
    std::unique_ptr<Fichas> fichas;

    Bench() {
        scratch.script(
            QStringLiteral("CREATE TABLE FICHAS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                           "FOTO BLOB SUB_TYPE BINARY);\n"
                           // Moving backwards walks the key's descending index.
                           "CREATE DESCENDING INDEX IDX_FICHAS_ID_DESC ON FICHAS (ID);\nCOMMIT;\n"));
        // All rows go in under one transaction and one prepared insert. The commit has to come
        // before the record opens, as other transactions do not see uncommitted rows.
        db::Transaction tr(scratch.db(), db::TransactionOptions::writing());
        db::Query q(tr, QStringLiteral("INSERT INTO FICHAS (ID, NOME, FOTO) VALUES (:ID, :NOME, :FOTO)"));
        const QByteArray picture(kPictureBytes, 'x');
        for (int i = 1; i <= kRows; ++i) {
            q.setParam(QStringLiteral("ID"), i);
            q.setParam(QStringLiteral("NOME"), QStringLiteral("Ficha %1").arg(i));
            // Ids 10, 20, 30 and so on get 204,800 bytes and the others a null. Row 1 therefore
            // has no picture and the last row has one, which the first-and-last benchmarks depend
            // on for their cost. At 100,000 rows the pictures come to about 2 GB.
            q.setParam(QStringLiteral("FOTO"), i % 10 == 0 ? QVariant(picture) : QVariant());
            q.execute();
        }
        tr.commit();
        dm.UserAcessoTotal = true;
        fichas = std::make_unique<Fichas>(dm, scratch.db());
        fichas->Open();
    }

    // The row of the key as a window would show it: every column read, the picture too.
    int raw(db::Query& q, int id) {
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        int bytes = 0;
        if (q.next()) bytes = q.value(2).toByteArray().size() + q.value(1).toString().size();
        q.close();
        return bytes;
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_RegistoProximo(benchmark::State& state) {
    Bench& b = bench();
    // Rows neither run has read yet: the record's from the first, the raw reads' from the middle.
    b.fichas->Localizar(1);
    g_next = kvbench::meanSeconds(state, [&] {
        // When there is no next row the record goes back to the first. The 2,000 steps stay well
        // inside 100,000 rows, but with the 1,000 rows of the smoke run the 1,000th step is at the
        // end and starts again.
        if (!b.fichas->Mover(TRegistoDados::TMovimento::Proximo)) b.fichas->Localizar(1);
        // Asking for the picture keeps its cost in the step, as in the raw read.
        benchmark::DoNotOptimize(b.fichas->Dados().value(QStringLiteral("FOTO")).toByteArray().size());
    });
}
BENCHMARK(BM_RegistoProximo)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Jumps straight to keys from the middle of the table, 50,001 to 52,000 at full size. Its mean is
// not kept, so it shows in the benchmark's own table and not in the summary.
void BM_RegistoLocalizar(benchmark::State& state) {
    Bench& b = bench();
    int id = kRows / 2;
    kvbench::meanSeconds(state, [&] { b.fichas->Localizar(++id); });
}
BENCHMARK(BM_RegistoLocalizar)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_RegistoProximoEmBruto(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.scratch.db(), db::TransactionOptions::reading());
    // Created outside the timed call, so a step measures the parameter, the execution and the
    // reading without preparing the statement again.
    db::Query q(tr, QStringLiteral("SELECT ID, NOME, FOTO FROM FICHAS WHERE ID = :ID"));
    int id = kRows / 2;
    g_nextRaw = kvbench::meanSeconds(state, [&] { benchmark::DoNotOptimize(b.raw(q, ++id)); });
}
BENCHMARK(BM_RegistoProximoEmBruto)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_RegistoUltimo(benchmark::State& state) {
    Bench& b = bench();
    g_last = kvbench::meanSeconds(state, [&] {
        // Going to the first row makes each pass a real move to the last one; otherwise, from the
        // second pass on, the record would already be there. The figure therefore covers two
        // moves, and the raw benchmark reads two rows to match.
        b.fichas->Mover(TRegistoDados::TMovimento::Primeiro);
        b.fichas->Mover(TRegistoDados::TMovimento::Ultimo);
        benchmark::DoNotOptimize(b.fichas->Dados().value(QStringLiteral("FOTO")).toByteArray().size());
    });
}
BENCHMARK(BM_RegistoUltimo)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_RegistoUltimoEmBruto(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.scratch.db(), db::TransactionOptions::reading());
    db::Query q(tr, QStringLiteral("SELECT ID, NOME, FOTO FROM FICHAS WHERE ID = :ID"));
    g_lastRaw = kvbench::meanSeconds(state, [&] {
        b.raw(q, 1);
        benchmark::DoNotOptimize(b.raw(q, kRows));
    });
}
BENCHMARK(BM_RegistoUltimoEmBruto)->Unit(benchmark::kMicrosecond)->Iterations(500);

// Each pair is printed only if its raw time was measured, because that time is the divisor. The
// means are in seconds and 1e6 turns them into microseconds.
KV_BENCH_SUMMARY {
    if (g_nextRaw > 0)
        std::printf("\"Próximo\" over %d rows: %.0f us a step; reading that row %.0f us (%.2f times)\n",
                    kRows, g_next * 1e6, g_nextRaw * 1e6, g_next / g_nextRaw);
    if (g_lastRaw > 0)
        std::printf("\"Primeiro\" then \"Último\": %.0f us; reading both rows %.0f us (%.2f times)\n",
                    g_last * 1e6, g_lastRaw * 1e6, g_last / g_lastRaw);
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_registo
