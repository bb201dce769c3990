// Building databases from db/: a new company from its schema script, and the whole
// first run (system, general and first company), against creating an empty
// database, the part no schema can save.
#include "BenchSupport.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "core/session/engine/DBSetup.h"
#include "platform/db/Db.h"

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_schema {

void EmptyDatabase(benchmark::State& state) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvbench-XXXXXX"));
    int n = 0;
    for (auto _ : state) {
        db::ConnectParams p;
        p.database = dir.filePath(QStringLiteral("e%1.fdb").arg(++n));
        db::Database d;
        d.create(p);
        d.detach();
    }
}
BENCHMARK(EmptyDatabase)->Unit(benchmark::kMillisecond);

void CompanySchema(benchmark::State& state) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvbench-XXXXXX"));
    const QString script = companySchemaScript(QStringLiteral(KV_DB_SOURCE_DIR));
    int n = 0;
    for (auto _ : state) {
        db::ConnectParams p;
        p.database = dir.filePath(QStringLiteral("c%1.fdb").arg(++n));
        createDatabaseFromScript(p, script);
    }
    state.counters["statements"] = db::parseScript(script).size();
}
BENCHMARK(CompanySchema)->Unit(benchmark::kMillisecond);

void FirstRun(benchmark::State& state) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvbench-XXXXXX"));
    int n = 0;
    for (auto _ : state) {
        DbLocation loc;
        loc.folder = dir.filePath(QString::number(++n));
        DBSetup(loc, QStringLiteral(KV_DB_SOURCE_DIR)).Prepare();
    }
}
BENCHMARK(FirstRun)->Unit(benchmark::kMillisecond);

} // namespace bench_schema
