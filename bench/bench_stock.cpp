// The stock posting: 10,000 movements (1,000 documents) applied one document per unit of work
// through TStockMovs, against the bare updates of the same rows (stock row, total row, movement
// flag). And the stock recalculation of 1,000,000 movements (100,000 documents, 500 articles,
// 3 warehouses, a year) against an independent set-based rebuild of the same stock table: its
// warehouse rows by one INSERT ... SELECT ... GROUP BY over the movements, its all-warehouses
// rows from those (then rolled back). First the first run, each on a connection just opened;
// then the median of warm runs, each on stock figures and prices spoiled beforehand, against
// the median of as many rebuilds.
// Checked, and the program ends non-zero otherwise: every run completes, the recalculated
// stock equals the rebuild's, a second run writes nothing, and recalculating the posted year
// gives back exactly the figures and prices of posting it document by document.
// KV_BENCH_SMOKE=1: the smallest data, every benchmark once, to show it still runs.

#include "BenchSupport.h"
#include "documents/engine/StockMovs.h"
#include "platform/db/Db.h"
#include "stock/engine/RecalculoStocks.h"

#include <QHash>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_stock {

const bool kSmoke = kvbench::smoke();
constexpr int kArticles = 500;
constexpr int kLines = 10;
const int kDocs = kSmoke ? 20 : 1000; // posted: 10,000 movements, year 2025
// Recalculated: 1,000,000 movements, year 2024 (KV_BENCH_REPLAY_DOCS documents instead).
const int kReplayDocs = qEnvironmentVariableIsSet("KV_BENCH_REPLAY_DOCS")
                            ? qEnvironmentVariableIntValue("KV_BENCH_REPLAY_DOCS")
                            : (kSmoke ? 100 : 100000);
const int kRepeticoes = kSmoke ? 1 : 5;
const QString kUser = QStringLiteral("BENCH");

// What went wrong; the program ends non-zero when anything did.
void falhou(benchmark::State& state, const QString& porque) {
    state.SkipWithError(porque.toUtf8().constData());
}

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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
        // Every stock row exists beforehand, so that the runs update existing rows.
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
        // Only the recalculated year from here on.
        run(QStringLiteral("DELETE FROM STOCK_MOVIMENTOS WHERE ANO = 2025"));
        generate(2024, kReplayDocs);
        run(QStringLiteral("UPDATE STOCK_MOVIMENTOS SET STK_OK = 1 WHERE ANO = 2024"));
        sweep();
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

    // Every column of every stock row and price row, in full; who wrote them and when only
    // when asked for.
    QStringList figuras(bool carimbos = true) {
        QStringList out;
        db::Transaction tr(db, db::TransactionOptions::reading());
        for (const char* sql : {"SELECT * FROM STOCK_ARMAZENS ORDER BY ARTIGO_ID, CODIGO, ARMAZEM_ID",
                                "SELECT * FROM ARTIGOS_PRECOS ORDER BY CODIGO"}) {
            db::Query q(tr, QString::fromLatin1(sql));
            q.execute();
            while (q.next()) {
                QStringList r;
                for (int i = 0; i < q.columnCount(); ++i) {
                    const QString nome = q.column(i).name;
                    if (!carimbos &&
                        (nome == QLatin1String("OPERADOR") || nome == QLatin1String("LASTCHANGE")))
                        continue;
                    const QVariant v = q.value(i);
                    r << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                          : v.toString());
                }
                out << r.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // The year posted one document at a time in date order, then its figures spoiled and
    // recalculated: the recalculation must give them back exactly.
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
        const QStringList lancado = figuras(false);
        estragar();
        TRecalculoStocks r(db, kUser);
        return r.Executar() == TRecalculoStocks::Resultado::Concluido && figuras(false) == lancado;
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

    // kLines movement rows per document, generated by the server, not applied; the documents'
    // dates go forward through the year.
    void generate(int ano, int docs) {
        run(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE D INTEGER = 1; DECLARE L INTEGER; DECLARE K INTEGER = 0; BEGIN "
                "WHILE (D <= %2) DO BEGIN L = 1; WHILE (L <= %3) DO BEGIN K = K + 1; "
                "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, PRECO, PRECO_LIQUIDO) VALUES (IIF(MOD(:D, 3) = 0, "
                "'FT', "
                "'VFT'), '-', %1, :D, DATEADD((:D - 1) * 365 / %2 DAY TO DATE '%1-01-01'), 1 + MOD(:K, 3), "
                "'A' || LPAD(MOD(:K * 7919, %4), 4, '0'), 'A' || LPAD(MOD(:K * 7919, %4), 4, '0'), "
                "1 + MOD(:K, 9), IIF(MOD(:D, 3) = 0, -1, 1), 0, 1 + MOD(:K, 13), 1 + MOD(:K, 13)); "
                "L = L + 1; END D = D + 1; END END")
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
        for (const char* t : {"STOCK_MOVIMENTOS", "STOCK_ARMAZENS", "ARTIGOS_PRECOS"}) {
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

    // Stock per article and warehouse (warehouse 0 included) of the stock rows.
    QHash<QString, double> stockRows(db::Transaction& tr) {
        db::Query q(
            tr, QStringLiteral("SELECT ARTIGO_ID, ARMAZEM_ID, STOCK FROM STOCK_ARMAZENS WHERE STOCK <> 0"));
        q.execute();
        QHash<QString, double> out;
        while (q.next())
            out.insert(q.value(0).toString() + QLatin1Char('@') + q.value(1).toString(),
                       q.value(2).toDouble());
        return out;
    }
    QHash<QString, double> stockRows() {
        db::Transaction tr(db, db::TransactionOptions::reading());
        return stockRows(tr);
    }

    // The independent rebuild: the stock table emptied and filled again from the movements
    // set-based, its warehouse rows grouped from them and its all-warehouses rows from those;
    // rolled back. The seconds it took; its stock, when asked for (untimed).
    double rebuild(QHash<QString, double>* stock = nullptr) {
        const auto t0 = std::chrono::steady_clock::now();
        db::Transaction tr(db, db::TransactionOptions::writing());
        for (const char* sql :
             {"DELETE FROM STOCK_ARMAZENS",
              "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
              "IS_LOTE, "
              "STOCK, TE_QTD, TE_VALOR, TS_QTD, TS_VALOR) "
              "SELECT UPPER(ARTIGO_ID), UPPER(CODIGO), ARMAZEM_ID, COALESCE(IS_NUMSERIE, 0), "
              "COALESCE(IS_REFERENCIA, 0), COALESCE(IS_LOTE, 0), SUM(QTD_TOTAL * STK_DELTA), "
              "SUM(IIF(STK_DELTA = 1, QTD_TOTAL, 0)), SUM(IIF(STK_DELTA = 1, QTD_TOTAL * PRECO, 0)), "
              "SUM(IIF(STK_DELTA = -1, QTD_TOTAL, 0)), SUM(IIF(STK_DELTA = -1, QTD_TOTAL * PRECO, 0)) "
              "FROM STOCK_MOVIMENTOS WHERE ANULADO = 0 AND STK_OK = 1 GROUP BY 1, 2, 3, 4, 5, 6",
              "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
              "IS_LOTE, "
              "STOCK, TE_QTD, TE_VALOR, TS_QTD, TS_VALOR) "
              "SELECT ARTIGO_ID, CODIGO, 0, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, SUM(STOCK), SUM(TE_QTD), "
              "SUM(TE_VALOR), SUM(TS_QTD), SUM(TS_VALOR) FROM STOCK_ARMAZENS GROUP BY 1, 2, 4, 5, 6"}) {
            db::Query q(tr, QString::fromLatin1(sql));
            q.execute();
        }
        double s = 0;
        if (stock) {
            s = kvbench::secondsSince(t0);
            *stock = stockRows(tr);
            tr.rollback();
        } else {
            tr.rollback();
            s = kvbench::secondsSince(t0);
        }
        return s;
    }

    // The connection closed and opened again: the database's page cache starts empty.
    void reabrir() {
        db.detach();
        db::ConnectParams p;
        p.database = empresa.file();
        db.attach(p);
    }

    // The whole recalculation to its commit; the seconds it took (0: it failed).
    double recalcular() {
        const auto t0 = std::chrono::steady_clock::now();
        TRecalculoStocks r(db, kUser);
        if (r.Executar() != TRecalculoStocks::Resultado::Concluido) return 0;
        return kvbench::secondsSince(t0);
    }
};

std::unique_ptr<Bench> g_bench;
Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

double g_postSeconds = 0, g_rawSeconds = 0, g_postRatio = 0, g_readRatio = 0;
double g_rebuildFirst = 0, g_recalcFirst = 0, g_recalcEscrita = 0;
std::vector<double> g_rebuild, g_recalc;
bool g_mesmoStock = false, g_segundaIgual = false;

void BM_Post10kMovements(benchmark::State& state) {
    Bench& b = bench();
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.reset(2025);
        b.generate(2025, kDocs);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        TStockMovs movs(b.db);
        for (int n = 1; n <= kDocs; ++n)
            if (!movs.Processar(kUser, n, 2025, tipoOf(n), QStringLiteral("-"), 1)) {
                falhou(state, movs.LastError() ? movs.LastError()->message() : QStringLiteral("falhou"));
                return;
            }
        sum += kvbench::secondsSince(t0);
        state.PauseTiming();
        b.run(QStringLiteral("DELETE FROM STOCK_MOVIMENTOS WHERE ANO = 2025"));
        state.ResumeTiming();
    }
    g_postSeconds = sum / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kDocs * kLines);
}
BENCHMARK(BM_Post10kMovements)->Unit(benchmark::kMillisecond)->Iterations(kSmoke ? 1 : 3);

void BM_Post10kMovementsRaw(benchmark::State& state) {
    Bench& b = bench();
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.reset(2025);
        b.generate(2025, kDocs);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int n = 1; n <= kDocs; ++n) b.rawPost(n);
        sum += kvbench::secondsSince(t0);
        state.PauseTiming();
        b.run(QStringLiteral("DELETE FROM STOCK_MOVIMENTOS WHERE ANO = 2025"));
        state.ResumeTiming();
    }
    g_rawSeconds = sum / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kDocs * kLines);
}
BENCHMARK(BM_Post10kMovementsRaw)->Unit(benchmark::kMillisecond)->Iterations(kSmoke ? 1 : 3);

// The movements as postings leave them: the first recalculation of movements written without
// postings writes their snapshots and the costs their application found (what a company
// posted before those were kept gets once), beside. Then the first run proper, each on a
// connection of its own (the database's page cache empty): the rebuild, and the
// recalculation of spoiled stock figures and prices.
void BM_RecalcFirstRun(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        g_recalcEscrita = b.recalcular();
        if (g_recalcEscrita == 0) {
            falhou(state, QStringLiteral("o recálculo que escreve os instantâneos falhou"));
            return;
        }
        b.estragar();
        b.sweep();
        b.reabrir();
        g_rebuildFirst = b.rebuild();
        b.reabrir();
        g_recalcFirst = b.recalcular();
        if (g_recalcFirst == 0) {
            falhou(state, QStringLiteral("o primeiro recálculo falhou"));
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kReplayDocs * kLines);
}
BENCHMARK(BM_RecalcFirstRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// Warm runs: each on stock figures and article prices spoiled beforehand (their old row
// versions read once, untimed). After the first, the company's ordinary work is timed
// before and after a run, a second run must change nothing, and the stock must equal the
// rebuild's.
void BM_RecalcWarm(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        for (int i = 0; i < kRepeticoes; ++i) {
            b.estragar();
            b.sweep();
            const double postAntes = b.postOne(), lerAntes = b.readOne();
            b.sweep();
            const double s = b.recalcular();
            if (s == 0) {
                falhou(state, QStringLiteral("o recálculo falhou"));
                return;
            }
            g_recalc.push_back(s);
            if (i > 0) continue;
            g_postRatio = b.postOne() / postAntes;
            g_readRatio = b.readOne() / lerAntes;
            const QStringList antes = b.figuras();
            if (b.recalcular() == 0) {
                falhou(state, QStringLiteral("o segundo recálculo falhou"));
                return;
            }
            g_segundaIgual = b.figuras() == antes;
            if (!g_segundaIgual) falhou(state, QStringLiteral("um segundo recálculo escreveu"));
            QHash<QString, double> reconstruido;
            b.rebuild(&reconstruido);
            const QHash<QString, double> recalculado = b.stockRows();
            g_mesmoStock = recalculado.size() == reconstruido.size();
            for (auto it = recalculado.cbegin(); g_mesmoStock && it != recalculado.cend(); ++it)
                g_mesmoStock = std::fabs(reconstruido.value(it.key(), 0) - it.value()) < 1e-6;
            if (!g_mesmoStock)
                falhou(state, QStringLiteral("o recálculo não chegou ao stock da reconstrução"));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRepeticoes * kReplayDocs * kLines);
}
BENCHMARK(BM_RecalcWarm)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RebuildWarm(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state)
        for (int i = 0; i < kRepeticoes; ++i) {
            b.sweep();
            g_rebuild.push_back(b.rebuild());
        }
    state.SetItemsProcessed(state.iterations() * kRepeticoes * kReplayDocs * kLines);
}
BENCHMARK(BM_RebuildWarm)->Unit(benchmark::kMillisecond)->Iterations(1);

KV_BENCH_SUMMARY {
    if (g_bench && !g_bench->custosIguais)
        kvbench::failed("recalcular o ano lançado não deu as figuras do lançamento");
    if (g_postSeconds > 0 && g_rawSeconds > 0)
        std::printf("%d movements, one unit of work per document: TStockMovs %.0f ms, bare updates %.0f ms, "
                    "ratio %.2f\n",
                    kDocs * kLines, g_postSeconds * 1e3, g_rawSeconds * 1e3, g_postSeconds / g_rawSeconds);
    if (g_recalcFirst > 0 && g_rebuildFirst > 0)
        std::printf("%d movements, first run: recalculation %.0f ms, set-based rebuild %.0f ms, ratio %.2f\n",
                    kReplayDocs * kLines, g_recalcFirst * 1e3, g_rebuildFirst * 1e3,
                    g_recalcFirst / g_rebuildFirst);
    if (g_recalcEscrita > 0)
        std::printf("beside: the first recalculation of movements written without postings (it writes every "
                    "movement's snapshots and the costs it found): %.0f ms\n",
                    g_recalcEscrita * 1e3);
    const double recalc = mediana(g_recalc), rebuild = mediana(g_rebuild);
    if (recalc > 0 && rebuild > 0)
        std::printf("%d movements, warm, median of %zu: recalculation %.0f ms, set-based rebuild %.0f ms, "
                    "ratio %.2f (goal <= 2); same stock as the rebuild: %s; second run writes nothing: %s; "
                    "afterwards posting a 10-line document x%.2f and reading an article's stock x%.2f "
                    "(goal <= 2 each)\n",
                    kReplayDocs * kLines, g_recalc.size(), recalc * 1e3, rebuild * 1e3, recalc / rebuild,
                    g_mesmoStock ? "yes" : "no", g_segundaIgual ? "yes" : "no", g_postRatio, g_readRatio);
    if (g_bench)
        std::printf("%d movements recalculated equal to posting them one by one (figures and prices): %s\n",
                    kDocs * kLines, g_bench->custosIguais ? "yes" : "no");
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_stock
