// The stock posting: 10,000 movements (1,000 documents) applied one document per unit
// of work through TStockMovs, against the bare updates of the same rows (stock row,
// total row, movement flag); and the stock recalculation of 1,000,000 movements
// (100,000 documents, 500 articles, 3 warehouses, a year) against one set-based query
// computing the final stock per article and warehouse. Checked: the recalculated stock
// equals the query's, a second run changes nothing, and recalculating the 10,000-movement
// year gives back exactly the costs and totals of posting it document by document.
// Reported beside: the run when no movement was applied, and the old path (reset, then
// PROCESSAR_STOCKS per document).

#include "BenchSupport.h"
#include "documents/engine/StockMovs.h"
#include "platform/db/Db.h"
#include "stock/engine/RecalculoStocks.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>

using namespace kv;

namespace {

constexpr int kArticles = 500;
constexpr int kLines = 10;
constexpr int kDocs = 1000; // posted: 10,000 movements, year 2025
// Replayed: 1,000,000 movements, year 2024 (KV_BENCH_REPLAY_DOCS documents instead).
const int kReplayDocs = qEnvironmentVariableIsSet("KV_BENCH_REPLAY_DOCS")
                            ? qEnvironmentVariableIntValue("KV_BENCH_REPLAY_DOCS")
                            : 100000;
const QString kUser = QStringLiteral("BENCH");

// Every third document a sale, the others purchases that update costs.
QString tipoOf(int numero) {
    return numero % 3 == 0 ? QStringLiteral("FT") : QStringLiteral("VFT");
}

struct Bench {
    kvbench::BenchDatabase empresa{QStringLiteral("stock.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async};
    db::Database& db = empresa.db();

    Bench() {
        run(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, TIPO_DOC, DESTINO, TIPO_STK, STK_ACT_PCUSTO) "
                           "VALUES ('VFT', 0, 1, 1, 1)"));
        run(QStringLiteral(
            "INSERT INTO TAB_TIPODOC (CODIGO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('FT', 0, 0, -1)"));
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
        run(QStringLiteral("INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (%1, 'Z0001', 'Artigo')")
                .arg(kArticles + 1));
        generate(2025, kDocs);
        custosIguais = verificarCustos();
        generate(2024, kReplayDocs);
    }

    bool custosIguais = false;
    int extra = 0;

    // Every stock figure and cost wrong.
    void estragar() {
        run(QStringLiteral(
            "UPDATE STOCK_ARMAZENS SET STOCK = STOCK + 1, PRECO_CUSTO = 1, TE_QTD = 0, TE_VALOR = 0, "
            "TS_QTD = 0, TS_VALOR = 0, UE_NUMERO = NULL, PE_NUMERO = NULL"));
        run(QStringLiteral("UPDATE ARTIGOS_PRECOS SET PRECO_CUSTO = 1, PRECO_CUSTO_MEDIO = 1"));
    }

    // Stock, cost, totals and first and last movements of every stock row, and the
    // articles' costs, in full.
    QStringList figuras() {
        QStringList out;
        db::Transaction tr(db, db::TransactionOptions::reading());
        for (const char* sql :
             {"SELECT ARTIGO_ID, ARMAZEM_ID, STOCK, PRECO_CUSTO, TE_QTD, TE_VALOR, TS_QTD, TS_VALOR, "
              "UE_NUMERO, "
              "UE_DATA, PE_NUMERO, US_NUMERO, PS_NUMERO FROM STOCK_ARMAZENS ORDER BY ARTIGO_ID, ARMAZEM_ID",
              "SELECT CODIGO, PRECO_CUSTO, PRECO_CUSTO_MEDIO, PC_ULTIMO, PC_MAIS_ALTO, PC_MAIS_BAIXO FROM "
              "ARTIGOS_PRECOS ORDER BY CODIGO"}) {
            db::Query q(tr, QString::fromLatin1(sql));
            q.execute();
            while (q.next()) {
                QStringList r;
                for (int i = 0; i < q.columnCount(); ++i) {
                    const QVariant v = q.value(i);
                    r << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                          : v.toString());
                }
                out << r.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // The 10,000-movement year posted one document at a time in date order, then its
    // figures spoiled and recalculated: the recalculation must give them back exactly.
    bool verificarCustos() {
        {
            db::Transaction tr(db, db::TransactionOptions::writing());
            QList<QPair<QString, int>> docs;
            {
                db::Query q(tr, QStringLiteral(
                                    "SELECT TIPO_DOC, NUMERO FROM STOCK_MOVIMENTOS WHERE ANO = 2025 GROUP BY "
                                    "TIPO_DOC, NUMERO ORDER BY MIN(DATA), MIN(ID)"));
                q.execute();
                while (q.next()) docs.append({q.value(0).toString(), q.value(1).toInt()});
            }
            TStockMovs movs(db, tr);
            for (const auto& [tipo, numero] : docs)
                if (!movs.Processar(kUser, numero, 2025, tipo, QStringLiteral("-"), 1)) return false;
            tr.commit();
        }
        const QStringList lancado = figuras();
        estragar();
        TRecalculoStocks r(db, kUser);
        return r.Executar() == TRecalculoStocks::Resultado::Concluido && figuras() == lancado;
    }

    // A 10-line purchase written and posted, as a closing does (then taken back, untimed);
    // the seconds it took.
    double postOne() {
        const int numero = ++extra;
        const auto t0 = std::chrono::steady_clock::now();
        run(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE L INTEGER = 1; BEGIN WHILE (L <= %1) DO BEGIN "
                "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, PRECO, PRECO_LIQUIDO) VALUES ('VFT', '-', 2026, %2, "
                "DATE '2026-01-02', 1 + MOD(:L, 3), 'Z0001', 'Z0001', 1, 1, 0, 2, 2); L = L + 1; END END")
                .arg(kLines)
                .arg(numero));
        TStockMovs movs(db);
        movs.Processar(kUser, numero, 2026, QStringLiteral("VFT"), QStringLiteral("-"), 1);
        const double s = kvbench::secondsSince(t0);
        movs.Processar(kUser, numero, 2026, QStringLiteral("VFT"), QStringLiteral("-"), -1);
        return s;
    }

    // One article's stock rows read; the seconds it took.
    double readOne() {
        const auto t0 = std::chrono::steady_clock::now();
        db::Transaction tr(db, db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral("SELECT * FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A0007'"));
        q.execute();
        while (q.next()) {
        }
        return kvbench::secondsSince(t0);
    }

    void run(const QString& sql) { empresa.run(sql); }

    // kLines movement rows per document, generated by the server.
    void generate(int ano, int docs) {
        run(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE D INTEGER = 1; DECLARE L INTEGER; DECLARE K INTEGER = 0; BEGIN "
                "WHILE (D <= %2) DO BEGIN L = 1; WHILE (L <= %3) DO BEGIN K = K + 1; "
                "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                "CODIGO, "
                "QTD_TOTAL, STK_DELTA, STK_OK, PRECO, PRECO_LIQUIDO) VALUES (IIF(MOD(:D, 3) = 0, 'FT', "
                "'VFT'), '-', "
                "%1, :D, DATEADD(MOD(:D, 365) DAY TO DATE '%1-01-01'), 1 + MOD(:K, 3), "
                "'A' || LPAD(MOD(:K * 7919, %4), 4, '0'), 'A' || LPAD(MOD(:K * 7919, %4), 4, '0'), 1 + "
                "MOD(:K, 9), "
                "IIF(MOD(:D, 3) = 0, -1, 1), 0, 1 + MOD(:K, 13), 1 + MOD(:K, 13)); L = L + 1; END D = D + 1; "
                "END END")
                .arg(ano)
                .arg(docs)
                .arg(kLines)
                .arg(kArticles));
    }

    // Movements of a year not applied, stock rows back to empty.
    void reset(int ano) {
        run(QStringLiteral(
                "UPDATE STOCK_MOVIMENTOS SET STK_OK = 0, STOCK_ANTERIOR = NULL, STOCK_POSTERIOR = NULL "
                "WHERE ANO = %1")
                .arg(ano));
        run(QStringLiteral(
            "UPDATE STOCK_ARMAZENS SET STOCK = 0, PRECO_CUSTO = NULL, TE_QTD = 0, TE_VALOR = 0, "
            "TS_QTD = 0, TS_VALOR = 0"));
        sweep();
    }

    // Reads the old row versions once so that their garbage is not collected in a run.
    void sweep() {
        db::Transaction tr(db, db::TransactionOptions::reading());
        for (const char* t : {"STOCK_MOVIMENTOS", "STOCK_ARMAZENS"}) {
            db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
            q.execute();
            q.next();
        }
    }

    // The bare database work of one document: read its rows, move the warehouse row and
    // the total row, flag the movement.
    void rawPost(int numero) {
        db::Transaction unit(db, db::TransactionOptions::writing());
        db::Query rows(unit,
                       QStringLiteral("SELECT ID, ARTIGO_ID, ARMAZEM_ID, QTD_TOTAL * STK_DELTA FROM "
                                      "STOCK_MOVIMENTOS WHERE TIPO_DOC = :T AND SERIE = '-' AND ANO = 2025 "
                                      "AND NUMERO = :N AND ANULADO = 0 ORDER BY ARTIGO_ID, ID"));
        db::Query stock(unit,
                        QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = STOCK + :Q WHERE ARTIGO_ID = :A "
                                       "AND CODIGO = :A AND ARMAZEM_ID = :W AND IS_NUMSERIE = 0 AND "
                                       "IS_REFERENCIA = 0 AND IS_LOTE = 0"));
        db::Query flag(unit, QStringLiteral("UPDATE STOCK_MOVIMENTOS SET STK_OK = 1 WHERE ID = :ID"));
        rows.setParam(QStringLiteral("T"), tipoOf(numero));
        rows.setParam(QStringLiteral("N"), numero);
        rows.execute();
        while (rows.next()) {
            for (const QVariant& w : {QVariant(0), rows.value(2)}) {
                stock.setParam(QStringLiteral("A"), rows.value(1));
                stock.setParam(QStringLiteral("W"), w);
                stock.setParam(QStringLiteral("Q"), rows.value(3));
                stock.execute();
            }
            flag.setParam(QStringLiteral("ID"), rows.value(0));
            flag.execute();
        }
        unit.commit();
    }

    // Final stock per article and warehouse (warehouse 0 included) from the stock rows.
    QHash<QString, double> stockRows() {
        db::Transaction tr(db, db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral("SELECT ARTIGO_ID, ARMAZEM_ID, STOCK FROM STOCK_ARMAZENS"));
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
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

double g_postSeconds = 0, g_rawSeconds = 0, g_replaySeconds = 0, g_setSeconds = 0, g_recalcSeconds = 0,
       g_naoAplicadosSeconds = 0, g_postRatio = 0, g_readRatio = 0;
int g_passos = 0;
bool g_same = false, g_segundaIgual = false, g_snapshots = false;
QHash<QString, double> g_stockFinal;

void BM_Post10kMovements(benchmark::State& state) {
    Bench& b = bench();
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.reset(2025);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        TStockMovs movs(b.db);
        for (int n = 1; n <= kDocs; ++n)
            if (!movs.Processar(kUser, n, 2025, tipoOf(n), QStringLiteral("-"), 1))
                state.SkipWithError(movs.LastError() ? movs.LastError()->message().toUtf8().constData()
                                                     : "falhou");
        sum += kvbench::secondsSince(t0);
    }
    g_postSeconds = sum / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kDocs * kLines);
}
BENCHMARK(BM_Post10kMovements)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Post10kMovementsRaw(benchmark::State& state) {
    Bench& b = bench();
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.reset(2025);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int n = 1; n <= kDocs; ++n) b.rawPost(n);
        sum += kvbench::secondsSince(t0);
    }
    g_rawSeconds = sum / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kDocs * kLines);
}
BENCHMARK(BM_Post10kMovementsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

// The state a company lives in before a recalculation: every movement applied, its
// snapshots as posting in date order left them (a first run writes them), then every
// stock figure and cost spoiled; old row versions read once.
void prepararRecalculo(Bench& b) {
    if (!g_snapshots) {
        // Only the replayed year: its stock must equal the set-based query's.
        b.run(QStringLiteral("DELETE FROM STOCK_MOVIMENTOS WHERE ANO = 2025"));
    }
    b.run(QStringLiteral("UPDATE STOCK_MOVIMENTOS SET STK_OK = 1 WHERE STK_OK = 0 AND ANULADO = 0"));
    if (!g_snapshots) {
        TRecalculoStocks r(b.db, kUser);
        r.Executar();
        g_snapshots = true;
    }
    b.estragar();
    b.sweep();
}

// The recalculation's whole run to its commit, then a second one that must change
// nothing; the company's ordinary work timed before and right after the run.
void BM_Recalc1MMovements(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        prepararRecalculo(b);
        const double postAntes = b.postOne(), lerAntes = b.readOne();
        int passos = 0;
        TRecalculoStocks r(b.db, kUser);
        r.OnProgresso = [&passos](int, int) {
            ++passos;
            return true;
        };
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const TRecalculoStocks::Resultado res = r.Executar();
        g_recalcSeconds = kvbench::secondsSince(t0);
        state.PauseTiming();
        if (res != TRecalculoStocks::Resultado::Concluido) {
            state.SkipWithError(r.Erro().toUtf8().constData());
            break;
        }
        g_postRatio = b.postOne() / postAntes;
        g_readRatio = b.readOne() / lerAntes;
        g_passos = passos;
        g_stockFinal = b.stockRows();
        TRecalculoStocks segunda(b.db, kUser);
        segunda.Executar();
        g_segundaIgual = b.stockRows() == g_stockFinal;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReplayDocs * kLines);
}
BENCHMARK(BM_Recalc1MMovements)->Unit(benchmark::kMillisecond)->Iterations(1);

// Today's set-based query over the same rows (left as it is, so that the ratio compares
// with the old one); the recalculated stock must equal its figures.
void BM_Replay1MMovementsSetBased(benchmark::State& state) {
    Bench& b = bench();
    QHash<QString, double> computed;
    for (auto _ : state) {
        state.PauseTiming();
        computed.clear();
        b.sweep(); // the run's old row versions are not this query's work
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        db::Transaction tr(b.db, db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral(
                            "SELECT ARTIGO_ID, ARMAZEM_ID, SUM(QTD_TOTAL * STK_DELTA) FROM STOCK_MOVIMENTOS "
                            "WHERE ANO = 2024 AND ANULADO = 0 GROUP BY ARTIGO_ID, ARMAZEM_ID "
                            "UNION ALL SELECT ARTIGO_ID, 0, SUM(QTD_TOTAL * STK_DELTA) FROM STOCK_MOVIMENTOS "
                            "WHERE ANO = 2024 AND ANULADO = 0 GROUP BY ARTIGO_ID"));
        q.execute();
        while (q.next())
            computed.insert(q.value(0).toString() + QLatin1Char('@') + q.value(1).toString(),
                            q.value(2).toDouble());
        g_setSeconds = kvbench::secondsSince(t0);
    }
    if (!g_stockFinal.isEmpty()) {
        g_same = true;
        for (auto it = g_stockFinal.cbegin(); g_same && it != g_stockFinal.cend(); ++it)
            if (!(g_same = std::fabs(computed.value(it.key(), 0) - it.value()) < 1e-6))
                std::printf("%s: %g, query %g\n", qPrintable(it.key()), it.value(),
                            computed.value(it.key(), 0));
        if (!g_same) state.SkipWithError("o recálculo não chegou ao stock da consulta");
    }
    state.SetItemsProcessed(state.iterations() * kReplayDocs * kLines);
}
BENCHMARK(BM_Replay1MMovementsSetBased)->Unit(benchmark::kMillisecond)->Iterations(1);

// Beside the goal: the run from a state where no movement was applied (each document
// then posted on its own, as a posting that never completed), with the first read of
// the movements after it.
void BM_Recalc1MNothingApplied(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.run(QStringLiteral(
            "UPDATE STOCK_MOVIMENTOS SET STK_OK = 0, STOCK_ANTERIOR = NULL, STOCK_POSTERIOR = NULL"));
        b.estragar();
        b.sweep();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        TRecalculoStocks r(b.db, kUser);
        if (r.Executar() != TRecalculoStocks::Resultado::Concluido) state.SkipWithError("falhou");
        b.sweep();
        g_naoAplicadosSeconds = kvbench::secondsSince(t0);
    }
}
BENCHMARK(BM_Recalc1MNothingApplied)->Unit(benchmark::kMillisecond)->Iterations(1);

// Beside the goal, for the trend: the old path, the reset, then PROCESSAR_STOCKS per
// document in one transaction.
void BM_Replay1MMovementsOldPath(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.reset(2024);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        db::Transaction tr(b.db, db::TransactionOptions::writing());
        tr.start();
        TStockMovs movs(b.db, tr);
        for (int n = 1; n <= kReplayDocs; ++n)
            if (!movs.Processar(kUser, n, 2024, tipoOf(n), QStringLiteral("-"), 1)) {
                state.SkipWithError("falhou");
                break;
            }
        tr.commit();
        g_replaySeconds = kvbench::secondsSince(t0);
    }
    state.SetItemsProcessed(state.iterations() * kReplayDocs * kLines);
}
BENCHMARK(BM_Replay1MMovementsOldPath)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_postSeconds > 0 && g_rawSeconds > 0)
        std::printf("%d movements, one unit of work per document: TStockMovs %.0f ms, bare updates %.0f ms, "
                    "ratio %.2f\n",
                    kDocs * kLines, g_postSeconds * 1e3, g_rawSeconds * 1e3, g_postSeconds / g_rawSeconds);
    if (g_recalcSeconds > 0 && g_setSeconds > 0)
        std::printf(
            "%d movements recalculated in one transaction: %.0f ms, set-based query %.0f ms, ratio %.1f "
            "(goal <= 2); same stock as the query: %s; second run equal: %s; progress steps: %d; "
            "afterwards posting a 10-line document x%.2f and reading an article's stock x%.2f "
            "(goal <= 2 each)\n",
            kReplayDocs * kLines, g_recalcSeconds * 1e3, g_setSeconds * 1e3, g_recalcSeconds / g_setSeconds,
            g_same ? "yes" : "no", g_segundaIgual ? "yes" : "no", g_passos, g_postRatio, g_readRatio);
    if (g_bench)
        std::printf("%d movements recalculated equal to posting them one by one (costs and totals): %s\n",
                    kDocs * kLines, g_bench->custosIguais ? "yes" : "no");
    if (g_naoAplicadosSeconds > 0)
        std::printf("beside: recalculation with no movement applied, first read included: %.0f ms\n",
                    g_naoAplicadosSeconds * 1e3);
    if (g_replaySeconds > 0 && g_setSeconds > 0)
        std::printf("beside: old path (reset, PROCESSAR_STOCKS per document) %.0f ms, ratio %.1f\n",
                    g_replaySeconds * 1e3, g_replaySeconds / g_setSeconds);
    benchmark::Shutdown();
    g_bench.reset();
    db::shutdownClient();
    return 0;
}
