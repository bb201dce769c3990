// A document's detail rows posted through a data set into one transaction (the unit of
// work of a document save) against the same rows through one prepared INSERT.

#include "BenchSupport.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_unitofwork {

// Measures what posting many detail rows through FibDataSet costs beside one prepared INSERT, each
// in a single transaction. Bench owns a scratch database with one header row; raw() fills the
// detail table and empty() clears it again. The two benchmarks share one Bench, empty the table
// before each pass with the timer paused, and leave their mean seconds in two globals. The summary
// prints the ratio from those globals, and the cleanup drops the shared Bench.
const int kLines = kvbench::size(10000, 500);

// The codes repeat every 500 rows and keep five digits: 1 gives ART00001, 500 gives ART00000 and
// 501 gives ART00001 again.
QString article(int i) {
    return QStringLiteral("ART%1").arg(i % 500, 5, 10, QLatin1Char('0'));
}

struct Bench {
    kvbench::BenchDatabase scratch{QStringLiteral("unit.fdb")};
    // Bound to the database inside scratch, so scratch must stay declared above it: members are
    // built in declaration order.
    db::Database& db = scratch.db();

    Bench() {
        // The header with ID 1 must exist before any detail row, whose DOC_ID refers to it. The
        // COMMIT stands between because Firebird makes new tables usable only once their creation
        // is committed.
        scratch.script(QStringLiteral(
            "CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, NUMERO INTEGER);\n"
            "CREATE TABLE LINHAS (ID INTEGER NOT NULL PRIMARY KEY, DOC_ID INTEGER NOT NULL REFERENCES "
            "DOCS(ID),\n"
            "  LINHA INTEGER, ARTIGO VARCHAR(20), DESCRICAO VARCHAR(60), QTD DOUBLE PRECISION,\n"
            "  PRECO DOUBLE PRECISION, TOTAL DOUBLE PRECISION, CC_OK SMALLINT DEFAULT 0 NOT NULL);\n"
            "COMMIT;\n"
            "INSERT INTO DOCS VALUES (1, 1);\n"));
        // The file grows to the size of the rows once, so that neither run pays for it.
        raw(0);
        empty();
    }

    // The rows through one prepared INSERT; ids from first + 1.
    void raw(int first) {
        db::Transaction unit(db, db::TransactionOptions::writing());
        db::Query ins(unit,
                      QStringLiteral("INSERT INTO LINHAS (ID, DOC_ID, LINHA, ARTIGO, DESCRICAO, QTD, PRECO, "
                                     "TOTAL) VALUES (:ID, :DOC_ID, :LINHA, :ARTIGO, :DESCRICAO, :QTD, "
                                     ":PRECO, :TOTAL)"));
        ins.prepare();
        for (int i = first + 1; i <= first + kLines; ++i) {
            // Parameters go by position, in the order of the VALUES list; CC_OK is not among them
            // and takes its default 0.
            ins.setParam(0, i);
            ins.setParam(1, 1);
            ins.setParam(2, i);
            ins.setParam(3, article(i));
            ins.setParam(4, QStringLiteral("Artigo de teste"));
            // Quantities run from 1 to 7: row 13 has 7 at 2.5, total 17.5.
            ins.setParam(5, double(i % 7 + 1));
            ins.setParam(6, 2.5);
            ins.setParam(7, (i % 7 + 1) * 2.5);
            ins.execute();
        }
        unit.commit();
    }

    void empty() {
        db::Transaction tr(db);
        db::Query(tr, QStringLiteral("DELETE FROM LINHAS")).execute();
        tr.commit();
        // Read the deleted rows once so that their garbage is not collected in the next run.
        db::Transaction sweep(db, db::TransactionOptions::reading());
        // The count must follow the commit above, since the deleted versions cannot be collected
        // while the delete is still open.
        db::Query count(sweep, QStringLiteral("SELECT COUNT(*) FROM LINHAS"));
        count.execute();
        count.next();
    }
};

std::unique_ptr<Bench> g_bench;

// Builds the database on the first call. Both benchmarks call it before their loop, which keeps
// the set-up out of the timings.
Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

// Zero means that the benchmark has not finished a run; the summary then prints nothing.
double g_dataSetSeconds = 0;
double g_rawSeconds = 0;

void BM_DetailRowsThroughDataSet(benchmark::State& state) {
    Bench& b = bench();
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.empty();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        db::Transaction unit(b.db, db::TransactionOptions::writing());
        // Declared after unit, so it is destroyed before the transaction it posts into.
        FibDataSet lines(b.db);
        lines.setSelectSql(
            QStringLiteral("SELECT ID, DOC_ID, LINHA, ARTIGO, DESCRICAO, QTD, PRECO, TOTAL, CC_OK "
                           "FROM LINHAS WHERE DOC_ID = :DOC_ID ORDER BY LINHA"));
        lines.setParam(QStringLiteral("DOC_ID"), 1);
        lines.setUpdateTableName(QStringLiteral("LINHAS"));
        lines.setNeverWrittenFields(QStringLiteral("CC_OK"));
        lines.open();
        lines.generateModifySql();
        lines.postInto(&unit);
        // Looked up once: by name inside the loop, 10,000 rows would cost 80,000 searches.
        const int id = lines.fieldIndex("ID"), doc = lines.fieldIndex("DOC_ID"),
                  linha = lines.fieldIndex("LINHA"), art = lines.fieldIndex("ARTIGO"),
                  desc = lines.fieldIndex("DESCRICAO"), qtd = lines.fieldIndex("QTD"),
                  preco = lines.fieldIndex("PRECO"), total = lines.fieldIndex("TOTAL");
        for (int i = 1; i <= kLines; ++i) {
            lines.append();
            lines.setValue(id, i);
            lines.setValue(doc, 1);
            lines.setValue(linha, i);
            lines.setValue(art, article(i));
            lines.setValue(desc, QStringLiteral("Artigo de teste"));
            lines.setValue(qtd, i % 7 + 1);
            lines.setValue(preco, 2.5);
            lines.setValue(total, (i % 7 + 1) * 2.5);
            lines.post();
        }
        // The commit belongs to the measured time, as raw() also commits within its own.
        unit.commit();
        sum += kvbench::secondsSince(t0);
        if (lines.recordCount() != kLines) state.SkipWithError("rows missing");
    }
    g_dataSetSeconds = sum / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_DetailRowsThroughDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DetailRowsRaw(benchmark::State& state) {
    Bench& b = bench();
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.empty();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        b.raw(0);
        sum += kvbench::secondsSince(t0);
    }
    g_rawSeconds = sum / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_DetailRowsRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

KV_BENCH_SUMMARY {
    if (g_dataSetSeconds > 0 && g_rawSeconds > 0)
        std::printf(
            "%d detail rows in one transaction: data set %.1f ms, prepared INSERT %.1f ms, ratio %.2f "
            "(target <= 1.3)\n",
            kLines, g_dataSetSeconds * 1e3, g_rawSeconds * 1e3, g_dataSetSeconds / g_rawSeconds);
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_unitofwork
