// The entity picker's first page over 200,000 customers: its search query with the
// picker's named conditions (active rows, a letter tab or a lookup filter), opened and
// read to its first 100 rows, against a raw SELECT FIRST 100 of the same rows.

#include "BenchSupport.h"
#include "core/common/FibDataSets.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace kv;

namespace {

constexpr int kPage = 100;

struct Bench {
    kvbench::BenchDatabase scratch{QStringLiteral("pickers.fdb")};
    db::Database& db = scratch.db();

    Bench() {
        scratch.script(QStringLiteral(
            "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, PK VARCHAR(20),\n"
            "  NOME VARCHAR(100) CHARACTER SET ISO8859_1 COLLATE PT_BR,\n"
            "  NOME_1ST_CHAR VARCHAR(1) CHARACTER SET ISO8859_1 COLLATE PT_BR, INACTIVO SMALLINT,\n"
            "  LOCALIDADE VARCHAR(60), NIF VARCHAR(20), REGIAO_ID INTEGER);\n"
            "CREATE INDEX IX_CLIENTES_NOME ON CLIENTES (NOME);\n"
            "CREATE INDEX IX_CLIENTES_NOME_1ST_CHAR ON CLIENTES (NOME_1ST_CHAR);\n"
            "CREATE INDEX IX_CLIENTES_REGIAO ON CLIENTES (REGIAO_ID);\n"
            "COMMIT;\n"));
        scratch.script(QStringLiteral(
            "CREATE TABLE DIGITOS (N INTEGER);\n"
            "COMMIT;\n"
            "INSERT INTO DIGITOS SELECT 0 FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL\n"
            "  SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL\n"
            "  SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE UNION ALL\n"
            "  SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE UNION ALL\n"
            "  SELECT 8 FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE;\n"
            "INSERT INTO CLIENTES SELECT X.I + 1, X.I + 1, X.NOME, LEFT(X.NOME, 1), IIF(MOD(X.I, 10) = 0, 1, "
            "0),\n"
            "  'Lisboa', '5' || X.I, MOD(X.I, 50) FROM (SELECT I, ASCII_CHAR(65 + MOD(I, 26)) || 'liente ' "
            "|| I\n"
            "  AS NOME FROM (SELECT A.N + 10 * B.N + 100 * C.N + 1000 * D.N + 10000 * E.N + 100000 * F.N AS "
            "I\n"
            "  FROM DIGITOS A, DIGITOS B, DIGITOS C, DIGITOS D, DIGITOS E, DIGITOS F WHERE F.N < 2)) X;\n"));
        // 200,000 rows: six digits, the last one 0 or 1.
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

const QString kSelect =
    QStringLiteral("SELECT T.ID, T.NOME, T.LOCALIDADE, T.NIF, T.REGIAO_ID, T.INACTIVO, T.PK "
                   "FROM CLIENTES T ORDER BY T.NOME COLLATE PT_BR");

// The picker's query on a letter tab (state 0) or with a lookup filter (state 1).
void BM_PickerFirstPage(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.db, db::TransactionOptions::reading());
    FibDataSet* q = NewFIBDataSet(nullptr, b.db, &tr);
    q->setReadOnly(true);
    q->setSelectSql(kSelect);
    q->setCondition(QStringLiteral("INACTIVO"), QStringLiteral("(T.INACTIVO = 0)"), true);
    if (state.range(0) == 0)
        q->setCondition(QStringLiteral("FILTRO_LETRA"), QStringLiteral("(T.NOME_1ST_CHAR = :L)"), true,
                        {{QStringLiteral("L"), QStringLiteral("M")}});
    else
        q->setCondition(QStringLiteral("FILTRO1"), QStringLiteral("(T.REGIAO_ID = :FILTRO1_V)"), true,
                        {{QStringLiteral("FILTRO1_V"), 7}});
    q->applyConditions();
    for (auto _ : state) {
        q->close();
        q->open();
        while (q->recordCount() < kPage && q->fetchMore(kPage) > 0) {
        }
        benchmark::DoNotOptimize(q->recordCount());
    }
    if (q->recordCount() < kPage) state.SkipWithError("first page incomplete");
    delete q;
}
BENCHMARK(BM_PickerFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PickerFirstPageRaw(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.db, db::TransactionOptions::reading());
    const QString where =
        state.range(0) == 0 ? QStringLiteral("T.NOME_1ST_CHAR = :L") : QStringLiteral("T.REGIAO_ID = :L");
    int rows = 0;
    for (auto _ : state) {
        db::Query q(
            tr, QStringLiteral("SELECT FIRST 100 T.ID, T.NOME, T.LOCALIDADE, T.NIF, T.REGIAO_ID, T.INACTIVO, "
                               "T.PK FROM CLIENTES T WHERE (T.INACTIVO = 0) AND (%1) "
                               "ORDER BY T.NOME COLLATE PT_BR")
                    .arg(where));
        if (state.range(0) == 0)
            q.setParam(QStringLiteral("L"), QStringLiteral("M"));
        else
            q.setParam(QStringLiteral("L"), 7);
        q.execute();
        rows = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(1));
            ++rows;
        }
    }
    if (rows < kPage) state.SkipWithError("first page incomplete");
}
BENCHMARK(BM_PickerFirstPageRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
