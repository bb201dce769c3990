// Memory tables (appends, index build, locates) and the first rows of a large
// Firebird table through the grid model against a raw SELECT FIRST of the same rows.

#include "BenchSupport.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_datasets {

const int kRows = kvbench::size(100000, 1000);
const int kLocates = kvbench::size(10000, 100);
// The table is built from kBigRows / 1000 blocks of 1000 rows, so a remainder would be lost: 2500
// would give only 2000 rows. Above 1,000,000 the thousand outer numbers would run out.
const int kBigRows = kvbench::size(1000000, 2000); // a multiple of 1000
constexpr int kFirstRows = 100;
// Keep the columns and the order equal to those in BM_FirstRowsRaw, or the two timings no longer
// describe the same rows.
const char* kOrderedSelect = "SELECT ID, NOME, VALOR FROM GRANDE ORDER BY ID";

// The order of the fields matters: fillLines writes by position, 1 to 3, and leaves position 0 to
// the automatic numbering.
void defineLines(MemTable& t) {
    t.addField("LINHA", FieldType::AutoInc);
    t.addField("CODIGO", FieldType::String, 20);
    t.addField("ORDEM", FieldType::Integer);
    t.addField("QTD", FieldType::Float);
    t.addIndex("LINHA;ORDEM", "LINHA;ORDEM");
    t.addIndex("CODIGO;LINHA", "CODIGO;LINHA");
}

// Scatters the codes without repeating one: 7919 is prime and shares no factor with 100,000, so
// each i below kRows gets its own number. For 100,000 rows, i = 1 gives A007919 and i = 13 gives
// 102,947 % 100,000, or A002947. The largest product, about 792 million, still fits an int.
QString code(int i) {
    return QStringLiteral("A%1").arg(i * 7919 % kRows, 6, 10, QLatin1Char('0'));
}

void fillLines(MemTable& t) {
    for (int i = 0; i < kRows; ++i) {
        t.append();
        t.setValue(1, code(i));
        t.setValue(2, i % 10);
        t.setValue(3, i * 0.5);
        t.post();
    }
}

// The table is created, filled and destroyed within each iteration, with an index already selected
// before the first append.
void BM_MemTableAppend(benchmark::State& state) {
    for (auto _ : state) {
        MemTable t;
        defineLines(t);
        t.setIndexName("LINHA;ORDEM");
        t.open();
        fillLines(t);
        benchmark::DoNotOptimize(t.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MemTableAppend)->Unit(benchmark::kMillisecond);

// Filling happens once, outside the loop. Each round then discards the orders, selects the index
// and moves to the first row, which is what forces the sort.
void BM_MemTableIndexBuild(benchmark::State& state) {
    MemTable t;
    defineLines(t);
    t.open();
    fillLines(t);
    for (auto _ : state) {
        t.suspendIndexes(); // drops the sorted orders
        t.resumeIndexes();
        t.setIndexName("CODIGO;LINHA");
        t.first(); // sorts now
        benchmark::DoNotOptimize(t.value(0));
        state.PauseTiming();
        // Returns to no selected index, as in the first round, without counting the change in the
        // time.
        t.setIndexName(QString());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MemTableIndexBuild)->Unit(benchmark::kMillisecond);

void BM_MemTableLocate(benchmark::State& state) {
    MemTable t;
    defineLines(t);
    t.setIndexName("CODIGO;LINHA");
    t.open();
    fillLines(t);
    QVector<QString> keys;
    // The fixed seed gives the same sequence of keys on each run. Its numbers stay below kRows, so
    // each key belongs to a row that fillLines wrote, and a miss is an error.
    QRandomGenerator rng(42);
    for (int i = 0; i < kLocates; ++i) keys << code(static_cast<int>(rng.bounded(kRows)));
    for (auto _ : state) {
        int found = 0;
        for (const QString& k : keys) found += t.locate("CODIGO", k) ? 1 : 0;
        if (found != kLocates) state.SkipWithError("a locate missed");
    }
    state.SetItemsProcessed(state.iterations() * kLocates);
}
BENCHMARK(BM_MemTableLocate)->Unit(benchmark::kMillisecond);

// ---- the large table

struct BigTable {
    kvbench::BenchDatabase scratch{QStringLiteral("bench.fdb")};
    db::Database& db = scratch.db();
    // Declared after scratch so that it is destroyed first, while the database it belongs to still
    // exists.
    std::unique_ptr<db::Transaction> reading;

    BigTable() {
        // A thousand numbers, then one insert of their cross product; a snapshot
        // transaction is several times faster than a read-committed one here.
        scratch.script(
            QStringLiteral("CREATE TABLE N1000 (N INTEGER);\n"
                           "CREATE TABLE GRANDE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), VALOR "
                           "DOUBLE PRECISION);\n"
                           "COMMIT;\n"
                           "SET TERM ^ ;\n"
                           "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                           "  WHILE (I < 1000) DO BEGIN INSERT INTO N1000 VALUES (:I); I = I + 1; END\n"
                           "  INSERT INTO GRANDE SELECT A.N * 1000 + B.N, 'Nome ' || (A.N * 1000 + B.N),\n"
                           "    (A.N * 1000 + B.N) * 0.5 FROM N1000 A CROSS JOIN N1000 B WHERE A.N < %1;\n"
                           "END^\n"
                           "SET TERM ; ^\n")
                .arg(kBigRows / 1000),
            {db::Isolation::Snapshot, false, -1});
        // Opened after the script has filled the table and kept for both benchmarks, so neither
        // one's time includes starting a transaction.
        reading = std::make_unique<db::Transaction>(db, db::TransactionOptions::reading());
        reading->start();
    }
};

std::unique_ptr<BigTable> g_big;

BigTable& big() {
    if (!g_big) g_big = std::make_unique<BigTable>();
    return *g_big;
}

// Mean seconds per iteration of the two runs, for the ratio printed at the end.
double g_modelSeconds = 0;
double g_rawSeconds = 0;

// Times the whole path a grid takes: opening the data set, fetching through the model and reading
// each cell. The clock is read before the model and the data set are destroyed, so g_modelSeconds
// leaves their clean-up out.
void BM_FirstRowsThroughModel(benchmark::State& state) {
    BigTable& b = big();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        FibDataSet ds(b.db);
        ds.setReadTransaction(b.reading.get());
        // This statement has no row limit; the fetch batch and the loop's row count are what stop
        // the reading early.
        ds.setSelectSql(kOrderedSelect);
        ds.open();
        DataSetModel model(&ds);
        model.setFetchBatch(kFirstRows);
        while (model.rowCount() < kFirstRows && model.canFetchMore({})) model.fetchMore({});
        for (int r = 0; r < kFirstRows; ++r)
            for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.index(r, c).data());
        sum += kvbench::secondsSince(t0);
    }
    g_modelSeconds = sum / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstRowsThroughModel)->Unit(benchmark::kMicrosecond);

void BM_FirstRowsRaw(benchmark::State& state) {
    BigTable& b = big();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The query is created inside the timed part because the model's side also starts from a
        // new data set each round.
        db::Query q(
            *b.reading,
            QStringLiteral("SELECT FIRST %1 ID, NOME, VALOR FROM GRANDE ORDER BY ID").arg(kFirstRows));
        q.execute();
        int n = 0;
        while (q.next()) {
            for (int c = 0; c < 3; ++c) benchmark::DoNotOptimize(q.value(c));
            ++n;
        }
        // A shorter result would make the raw side look faster than it is and spoil the ratio.
        if (n != kFirstRows) state.SkipWithError("short read");
        sum += kvbench::secondsSince(t0);
    }
    g_rawSeconds = sum / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstRowsRaw)->Unit(benchmark::kMicrosecond);

// Prints nothing unless both sides ran, since a filtered run leaves one of the means at zero.
KV_BENCH_SUMMARY {
    if (g_modelSeconds > 0 && g_rawSeconds > 0)
        std::printf(
            "First %d of %d rows: model %.1f us, raw SELECT FIRST %.1f us, ratio %.2f (target <= 2)\n",
            kFirstRows, kBigRows, g_modelSeconds * 1e6, g_rawSeconds * 1e6, g_modelSeconds / g_rawSeconds);
}

// Ends the read transaction and then releases the scratch database here, instead of leaving both
// to static destruction.
KV_BENCH_CLEANUP {
    g_big.reset();
}

} // namespace bench_datasets
