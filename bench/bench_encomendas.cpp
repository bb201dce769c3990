// The ordered quantities of orders: 2,000 closed orders of 10 lines (20,000 movements
// with their control rows) replayed through PROCESSAR_ENCOMENDA +1 in one transaction,
// as the stock recalculation does, against one set-based UPDATE giving the same
// QTD_ENC_CLI per item and warehouse (warehouse 0 included), in the same run.

#include "BenchSupport.h"
#include "platform/db/Db.h"
#include "stock/engine/EncomendasMovs.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_encomendas {

constexpr int kArticles = 500;
constexpr int kLines = 10;
// The variable wins as soon as it is set; a text that is no number reads as 0, and then no order
// is created and the replay has nothing to loop over.
const int kOrders = qEnvironmentVariableIsSet("KV_BENCH_ORDERS")
                        ? qEnvironmentVariableIntValue("KV_BENCH_ORDERS")
                        : kvbench::size(2000, 30);
const QString kUser = QStringLiteral("BENCH");

struct Bench {
    // Must stay declared before db, which is bound to the database held here: members are
    // initialised in the order of their declaration.
    kvbench::BenchDatabase empresa{QStringLiteral("encomendas.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async};
    db::Database& db = empresa.db();

    // The movements pick article, warehouse and quantity from a running number K: K = 1 gives
    // article MOD(7919, 500) = 419, so A0419, warehouse 1 + 1 = 2 and quantity 2. As 7919 shares
    // no factor with 500, 500 consecutive values of K reach each article once. Warehouse 0 gets
    // stock rows but no movement of its own.
    Bench() {
        run(QStringLiteral(
            "INSERT INTO TAB_TIPODOC (CODIGO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('ECL', 4, 0, 0)"));
        // Codes start at 0 and IDs at 1: I = 7 gives ID 8 and code A0007. The stock rows and the
        // movements build the same four-digit codes, so the padding must change in all of them
        // together.
        run(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (:I + 1, 'A' || LPAD(:I, 4, '0'), 'Artigo'); "
                "I = I + 1; END END")
                .arg(kArticles));
        // Every stock row exists beforehand, so that both runs update existing rows.
        run(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE W INTEGER; DECLARE X BIGINT; BEGIN "
                "WHILE (I < %1) DO BEGIN W = 0; WHILE (W <= 3) DO BEGIN "
                "EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT 'A' || LPAD(:I, 4, '0'), "
                "'A' || LPAD(:I, 4, '0'), :W, 0, 0, 0 RETURNING_VALUES :X; W = W + 1; END "
                "I = I + 1; END END")
                .arg(kArticles));
        // Closed orders, one movement and one control row per line, as a closing leaves them.
        run(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE D INTEGER = 1; DECLARE L INTEGER; DECLARE K INTEGER = 0; "
                "DECLARE A VARCHAR(10); DECLARE W INTEGER; DECLARE Q DOUBLE PRECISION; BEGIN "
                "WHILE (D <= %1) DO BEGIN "
                "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) "
                "VALUES ('ECL', '-', 2025, :D, DATE '2025-01-01', 1, 0); L = 1; "
                "WHILE (L <= %2) DO BEGIN K = K + 1; A = 'A' || LPAD(MOD(:K * 7919, %3), 4, '0'); "
                "W = 1 + MOD(:K, 3); Q = 1 + MOD(:K, 9); "
                "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, "
                "ARTIGO_ID, "
                "CODIGO, ARMAZEM_ID, DESTINO, QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE) VALUES ('ECL', "
                "'-', "
                "2025, :D, :L, 0, :A, :A, :W, 0, :Q, 0, :Q); "
                "INSERT INTO ENCOMENDAS_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, LINHA, "
                "ARMAZEM_ID, "
                "ARTIGO_ID, CODIGO, IS_REFERENCIA, QTD, QTD_TOTAL, STK_OK, QTD_APLICADA, ANULADO) VALUES "
                "('ECL', "
                "'-', 2025, :D, DATE '2025-01-01', 0, :L, :W, :A, :A, 0, :Q, :Q, 0, 0, 0); "
                "L = L + 1; END D = D + 1; END END")
                .arg(kOrders)
                .arg(kLines)
                .arg(kArticles));
    }

    void run(const QString& sql) { empresa.run(sql); }

    // One measured run from nothing ordered: the work in one transaction, committed; its seconds.
    template <class F> double medir(benchmark::State& state, F&& trabalho) {
        // Going back to zero stays out of the time the library reports and, as t0 is taken after
        // it, out of the returned seconds.
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        db::Transaction tr(db, db::TransactionOptions::writing());
        tr.start();
        trabalho(tr);
        // The commit counts as part of the work, and encomendado() depends on it, since it reads
        // in a transaction of its own.
        tr.commit();
        return kvbench::secondsSince(t0);
    }

    // Nothing ordered, no movement applied.
    void reset() {
        run(QStringLiteral("UPDATE ENCOMENDAS_MOVIMENTOS SET STK_OK = 0, QTD_APLICADA = 0"));
        run(QStringLiteral("UPDATE STOCK_ARMAZENS SET QTD_ENC_CLI = 0, QTD_ENC_FOR = 0, QTD_ENC_OBRA = 0"));
        sweep();
    }

    // Reads the old row versions once so that their garbage is not collected in a run.
    void sweep() {
        db::Transaction tr(db, db::TransactionOptions::reading());
        for (const char* t : {"ENCOMENDAS_MOVIMENTOS", "STOCK_ARMAZENS", "ENCOMENDAS_CONTROLO"}) {
            db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
            q.execute();
            // The count itself is not used; fetching its row makes the server walk the whole
            // table.
            q.next();
        }
    }

    // The ordered quantities now committed, keyed by article and warehouse, as in "A0419@2". Rows
    // sharing both would collapse into the last one read.
    QHash<QString, double> encomendado() {
        db::Transaction tr(db, db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral("SELECT ARTIGO_ID, ARMAZEM_ID, QTD_ENC_CLI FROM STOCK_ARMAZENS"));
        q.execute();
        QHash<QString, double> out;
        while (q.next())
            out.insert(q.value(0).toString() + QLatin1Char('@') + q.value(1).toString(),
                       q.value(2).toDouble());
        return out;
    }
};

std::unique_ptr<Bench> g_bench;
Bench& bench() {
    // Built by whichever benchmark runs first, before its measured loop, and then shared; reset()
    // gives each run the same starting point.
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

// Zero seconds mean that the benchmark did not run, which the comparison and the summary test
// before using the figures.
double g_replaySeconds = 0, g_setSeconds = 0;
QHash<QString, double> g_replayed;
bool g_same = false;

void BM_ReplayOrders(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        bool ok = true;
        g_replaySeconds = b.medir(state, [&](db::Transaction& tr) {
            TEncomendasMovs movs(b.db, tr);
            // The first order that returns false ends the replay, and the benchmark is then marked
            // as failed.
            for (int n = 1; ok && n <= kOrders; ++n)
                ok = movs.Processar(kUser, n, 2025, QStringLiteral("ECL"), QStringLiteral("-"), 1);
        });
        if (!ok) state.SkipWithError("falhou");
    }
    // Kept now, because the next benchmark's reset() sets these quantities to zero.
    g_replayed = b.encomendado();
    state.SetItemsProcessed(state.iterations() * kOrders * kLines);
}
BENCHMARK(BM_ReplayOrders)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReplayOrdersSetBased(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state)
        g_setSeconds = b.medir(state, [](db::Transaction& tr) {
            // Warehouse 0 takes the movements of all warehouses: for A0419, K = 1, 501 and 1001
            // add 2 to warehouse 2, 7 to warehouse 1 and 3 to warehouse 3, so 12 to warehouse 0.
            // COALESCE turns the NULL sum of a row without movements into 0.
            db::Query(tr,
                      QStringLiteral(
                          "UPDATE STOCK_ARMAZENS S SET QTD_ENC_CLI = COALESCE((SELECT SUM(M.QTD_TOTAL) FROM "
                          "ENCOMENDAS_MOVIMENTOS M WHERE M.ARTIGO_ID = S.ARTIGO_ID AND M.CODIGO = S.CODIGO AND "
                          "(S.ARMAZEM_ID = 0 OR M.ARMAZEM_ID = S.ARMAZEM_ID) AND M.ANULADO = 0 AND M.DESTINO = 0), "
                          "0) WHERE S.IS_NUMSERIE = 0 AND S.IS_REFERENCIA = 0 AND S.IS_LOTE = 0"))
                .execute();
        });
    if (g_replaySeconds > 0) {
        const QHash<QString, double> set = b.encomendado();
        g_same = set.size() == g_replayed.size();
        // With equal sizes, finding each key of one side in the other proves the same set of rows.
        // A missing key reads as -1, which cannot match, since the seeded quantities are positive
        // and their sums never fall below 0.
        for (auto it = set.cbegin(); g_same && it != set.cend(); ++it)
            g_same = std::fabs(g_replayed.value(it.key(), -1) - it.value()) < 1e-6;
        if (!g_same) state.SkipWithError("a reposição não chegou às mesmas quantidades");
    }
    state.SetItemsProcessed(state.iterations() * kOrders * kLines);
}
// Registered after the replay, whose quantities it compares with; run alone, it is timed but
// compares nothing.
BENCHMARK(BM_ReplayOrdersSetBased)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor of any replay that keeps, as the rules ask, on each movement row what it
// applied (so that -1 takes back exactly that): those 20,000 row writes alone, set-based,
// against the same set-based UPDATE of the ordered quantities.
double g_movementWritesSeconds = 0;

// The condition STK_OK = 0 relies on the reset() inside medir: rows already marked as applied
// would be passed over and the run would measure almost no writes. The stock rows are left alone
// here.
void BM_MovementRowsWrittenSetBased(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state)
        g_movementWritesSeconds = b.medir(state, [](db::Transaction& tr) {
            db::Query(tr, QStringLiteral("UPDATE ENCOMENDAS_MOVIMENTOS SET STK_OK = 1, QTD_APLICADA = QTD_TOTAL "
                                         "WHERE ANULADO = 0 AND STK_OK = 0"))
                .execute();
        });
    state.SetItemsProcessed(state.iterations() * kOrders * kLines);
}
BENCHMARK(BM_MovementRowsWrittenSetBased)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each line is printed only when both of its runs took place, which also keeps the divisors above
// zero.
KV_BENCH_SUMMARY {
    if (g_replaySeconds > 0 && g_setSeconds > 0)
        std::printf("%d order movements replayed in one transaction: PROCESSAR_ENCOMENDA %.0f ms, set-based "
                    "UPDATE %.0f ms, ratio %.1f (goal <= 3), same quantities: %s\n",
                    kOrders * kLines, g_replaySeconds * 1e3, g_setSeconds * 1e3,
                    g_replaySeconds / g_setSeconds, g_same ? "yes" : "no");
    if (g_movementWritesSeconds > 0 && g_setSeconds > 0)
        std::printf("the movement rows' own writes alone, set-based: %.0f ms, %.1f times the set-based UPDATE\n",
                    g_movementWritesSeconds * 1e3, g_movementWritesSeconds / g_setSeconds);
}

// Destroys the shared Bench together with the database object it owns; if no benchmark ran, the
// pointer is empty and nothing happens.
KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_encomendas
