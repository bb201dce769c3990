// The entity picker's first page over 10,000 and 200,000 customers of the company
// schema: its search query with the picker's named conditions (active rows, and a
// letter tab, a lookup filter or every row), opened and read to its first 100 rows,
// against a raw SELECT FIRST 100 of the same rows. The page is read as the grid's model
// reads it, in batches to the rows shown (a record count would read every row). The first page should cost
// the same at both sizes: the letter index holds the name as its second key, so a tab is read in index order,
// without sorting every row of the letter.

#include "BenchSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_pickers {

constexpr int kPage = 100;
// Customers of the two companies; in the smoke run still a page for each letter and region.
const int kPequena = kvbench::size(10000, 6000), kGrande = kvbench::size(200000, 12000);
enum Mode { Letter, Region, Every };

struct Customers {
    kvbench::BenchDatabase scratch;
    db::Database& db = scratch.db();

    explicit Customers(int count)
        : scratch(QStringLiteral("pickers_%1.fdb").arg(count), kvbench::BenchDatabase::Schema::Company,
                  kvbench::BenchDatabase::Writes::Async) {
        scratch.script(QStringLiteral(
            "CREATE TABLE DIGITOS (N INTEGER);\n"
            "COMMIT;\n"
            "INSERT INTO DIGITOS SELECT 0 FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL\n"
            "  SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL\n"
            "  SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE UNION ALL\n"
            "  SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE UNION ALL\n"
            "  SELECT 8 FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE;\n"
            "COMMIT;\n"));
        // Names spread over the 26 letters; one in ten inactive; 50 regions.
        scratch.script(
            QStringLiteral(
                "INSERT INTO CLIENTES (ID, NOME, INACTIVO, LOCALIDADE, NIF, REGIAO_ID)\n"
                "  SELECT X.I + 1, ASCII_CHAR(65 + MOD(X.I, 26)) || 'liente ' || X.I,\n"
                "  IIF(MOD(X.I, 10) = 0, 1, 0), 'Lisboa', '5' || X.I, MOD(X.I, 50) FROM\n"
                "  (SELECT A.N + 10 * B.N + 100 * C.N + 1000 * D.N + 10000 * E.N + 100000 * F.N AS I\n"
                "   FROM DIGITOS A, DIGITOS B, DIGITOS C, DIGITOS D, DIGITOS E, DIGITOS F\n"
                "   WHERE F.N < 2) X WHERE X.I < %1;\n"
                "COMMIT;\n")
                .arg(count));
    }
};

std::map<int, std::unique_ptr<Customers>> g_made;

Customers& customers(int count) {
    auto& c = g_made[count];
    if (!c) c = std::make_unique<Customers>(count);
    return *c;
}

// The customers picker's query (TCliSearchForm).
const QString kSelect = QStringLiteral(
    "SELECT T.ID, T.NOME, T.LOCALIDADE, T.TELEFONE1, T.NIF, T.EMAIL, TR.DESIGNACAO AS NOME_REGIAO, "
    "T.TIPO, T.INACTIVO, T.PK, T.REGIAO_ID FROM CLIENTES T "
    "LEFT JOIN TAB_REGIOES TR ON (TR.ID=T.REGIAO_ID) ORDER BY T.NOME_1ST_CHAR, T.NOME");

std::map<std::pair<int, int>, double> g_picker, g_raw;

void BM_PickerFirstPage(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto mode = static_cast<Mode>(state.range(1));
    Customers& c = customers(count);
    db::Transaction tr(c.db, db::TransactionOptions::reading());
    FibDataSet* q = NewFIBDataSet(nullptr, c.db, &tr);
    q->setReadOnly(true);
    q->setSelectSql(kSelect);
    q->setCondition(QStringLiteral("INACTIVO"), QStringLiteral("(T.INACTIVO = 0)"), true);
    if (mode == Letter)
        q->setCondition(QStringLiteral("FILTRO_LETRA"), QStringLiteral("(T.NOME_1ST_CHAR = :L)"), true,
                        {{QStringLiteral("L"), QStringLiteral("M")}});
    else if (mode == Region)
        q->setCondition(QStringLiteral("FILTRO1"), QStringLiteral("(T.REGIAO_ID = :FILTRO1_V)"), true,
                        {{QStringLiteral("FILTRO1_V"), 7}});
    q->applyConditions();
    g_picker[{count, mode}] = kvbench::meanSeconds(state, [&] {
        q->close();
        q->open();
        while (q->displayRowCount() < kPage && q->fetchMore(kPage) > 0) {
        }
        benchmark::DoNotOptimize(q->displayRowCount());
    });
    if (q->displayRowCount() < kPage) state.SkipWithError("first page incomplete");
    delete q;
}

void BM_PickerFirstPageRaw(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto mode = static_cast<Mode>(state.range(1));
    Customers& c = customers(count);
    db::Transaction tr(c.db, db::TransactionOptions::reading());
    const QString where = mode == Letter   ? QStringLiteral(" AND (T.NOME_1ST_CHAR = :L)")
                          : mode == Region ? QStringLiteral(" AND (T.REGIAO_ID = :L)")
                                           : QString();
    db::Query q(tr,
                QStringLiteral("SELECT FIRST 100 T.ID, T.NOME, T.LOCALIDADE, T.TELEFONE1, T.NIF, T.EMAIL, "
                               "TR.DESIGNACAO AS NOME_REGIAO, T.TIPO, T.INACTIVO, T.PK, T.REGIAO_ID "
                               "FROM CLIENTES T LEFT JOIN TAB_REGIOES TR ON (TR.ID=T.REGIAO_ID) "
                               "WHERE (T.INACTIVO = 0)%1 ORDER BY T.NOME_1ST_CHAR, T.NOME")
                    .arg(where));
    int rows = 0;
    g_raw[{count, mode}] = kvbench::meanSeconds(state, [&] {
        if (mode == Letter)
            q.setParam(QStringLiteral("L"), QStringLiteral("M"));
        else if (mode == Region)
            q.setParam(QStringLiteral("L"), 7);
        q.execute();
        rows = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(1));
            ++rows;
        }
    });
    if (rows < kPage) state.SkipWithError("first page incomplete");
}

void sizesAndModes(benchmark::internal::Benchmark* b) {
    for (int count : {kPequena, kGrande})
        for (int mode : {Letter, Region, Every}) b->Args({count, mode});
}
BENCHMARK(BM_PickerFirstPage)->Apply(sizesAndModes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerFirstPageRaw)->Apply(sizesAndModes)->Unit(benchmark::kMillisecond);

KV_BENCH_SUMMARY {
    const char* names[] = {"letter tab", "region filter", "every row"};
    for (int mode : {Letter, Region, Every}) {
        const double small = g_picker[{kPequena, mode}], large = g_picker[{kGrande, mode}];
        if (small > 0 && large > 0)
            std::printf("first page, %s: %.2f ms at %d customers, %.2f ms at %d (x%.2f); "
                        "picker / raw at %d = %.2f\n",
                        names[mode], small * 1e3, kPequena, large * 1e3, kGrande, large / small, kGrande,
                        g_raw[{kGrande, mode}] > 0 ? large / g_raw[{kGrande, mode}] : 0.0);
    }
}

KV_BENCH_CLEANUP {
    g_made.clear();
}

} // namespace bench_pickers
