#pragma once

// What the benchmarks set up alike: a database or an installation in a scratch folder, the
// clock, and how the programs run them.

#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TMyDM;

namespace kvbench {

// The benchmark programs hold the benchmarks of one subsystem each, by file ("bench_docgravar"):
// `kvbench_invoicing bench_docgravar` runs that file's, no name runs every file's, file by file,
// each file's summary printed and its data let go before the next. KV_BENCH_SMOKE=1 runs
// every benchmark once over the smallest data, as CI does: to show that each still runs and
// its work succeeds, not to measure it. A benchmark whose work fails (State::SkipWithError,
// or an exception) makes the program exit non-zero, and its file's summary is not printed.

// Whether this run is the smoke run (KV_BENCH_SMOKE=1).
bool smoke();
// The data size to use: `full` when measuring, `small` in the smoke run. Sizes may be set
// as the program starts (namespace-scope constants).
int size(int full, int small);
// Registers a benchmark of the file `file` (__FILE__), named "<file>/<name>" (see BENCHMARK below).
benchmark::internal::Benchmark* add(const char* file, const char* name, void (*fn)(benchmark::State&));

// A file's summary, printed once its benchmarks ran and succeeded, and its clean-up (the
// data it made let go), run in any case before the next file's benchmarks.
bool addSummary(const char* file, void (*summary)());
bool addCleanup(const char* file, void (*cleanup)());

// What the programs' main knows of each file.
struct File {
    std::string name;
    std::vector<std::pair<std::string, benchmark::internal::Benchmark*>> benchmarks; // full names
    void (*summary)() = nullptr;
    void (*cleanup)() = nullptr;
};
// Every file with benchmarks in this program, by name.
std::vector<File*> files();
// One repetition of a benchmark ran: its time per iteration in seconds, by the clock and in
// processor time (of the benchmark's thread, the embedded engine's work included).
void recordRepetition(const std::string& benchmark, double seconds, double cpuSeconds);

// The work failed: the benchmark stops and the program ends non-zero, saying `why` (where a
// State is at hand, State::SkipWithError does the same and lets the next benchmark run).
[[noreturn]] void failed(const char* why);

// A benchmark of this file measured over repetitions (->Repetitions(n)): the median of its
// repetitions' time per iteration in seconds (the time the benchmark set when it uses manual
// time), so that one slow first run does not move it; 0 when it did not run.
double medianSeconds(const char* file, const char* name);
double medianCpuSeconds(const char* file, const char* name);
#define KV_MEDIAN_SECONDS(name) ::kvbench::medianSeconds(__FILE__, #name)
#define KV_MEDIAN_CPU_SECONDS(name) ::kvbench::medianCpuSeconds(__FILE__, #name)

// Seconds from t0 to now on the steady clock.
double secondsSince(std::chrono::steady_clock::time_point t0);

// Runs the work once per iteration; answers its mean time in seconds, for the ratio a
// benchmark prints at the end.
template <typename Work> double meanSeconds(benchmark::State& state, Work work) {
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        sum += secondsSince(t0);
    }
    return sum / static_cast<double>(state.iterations());
}

// Runs the work once per iteration; answers its fastest time in seconds: on a shared machine the
// other loads only ever add, so the fastest run is the work's own cost.
template <typename Work> double fastestSeconds(benchmark::State& state, Work work) {
    double best = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const double t = secondsSince(t0);
        if (best == 0 || t < best) best = t;
    }
    return best;
}

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when unknown.
long statusKb(const char* key);
// The process's peak memory set back to what it uses now.
void resetPeak();
// What the work adds to the memory in use at its peak (the peak is reset first), in kB.
template <typename Work> long extraPeakKb(Work work) {
    resetPeak();
    const long before = statusKb("VmRSS:");
    work();
    return statusKb("VmHWM:") - before;
}

// A database file in a scratch folder of its own, both removed at the end.
class BenchDatabase {
public:
    enum class Schema { Empty, Company };
    enum class Writes { Forced, Async };

    // Creates the file (empty, or with the company schema of db/) and attaches
    // `connection` to it (the data module's company connection, say), or a connection
    // of its own when none is given. Async writes need not reach the disk before a page
    // is used again, so that both runs of a pair measure the work rather than the disk.
    explicit BenchDatabase(const QString& fileName, Schema schema = Schema::Empty,
                           Writes writes = Writes::Forced, kv::db::Database* connection = nullptr);
    // The connection detaches before the folder goes.
    ~BenchDatabase();

    kv::db::Database& db() { return *m_db; }
    QString file() const { return m_file; }
    // A script (statements separated as in db/, COMMIT and SET TERM included) in one
    // transaction, committed at the end.
    void script(const QString& text, kv::db::TransactionOptions options = {});
    // One statement in a writing transaction of its own, committed.
    void run(const QString& sql);

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<kv::db::Database> m_own;
    kv::db::Database* m_db;
};

// A new installation in a scratch folder as the program's first run makes it (its databases
// copied from one first run kept in the temporary folder), its first company ("Empresa")
// open in the data module with its issuer's name and NIF filled in, signing with the tests'
// throwaway key; the company's writes asynchronous. The bench says nothing while it runs:
// the messages are kept, and a failure to install throws with them.
class BenchInstalacao {
public:
    BenchInstalacao();
    ~BenchInstalacao();

    TMyDM& dm() { return *m_dm; }
    // One statement on the company in a writing transaction of its own, committed.
    void run(const QString& sql);
    QStringList mensagens;

private:
    QTemporaryDir m_dir;
    kv::ScopedMessageSink m_sink;
    std::unique_ptr<TMyDM> m_dm;
};

} // namespace kvbench

// Each benchmark is named after its file, so that a program holding several files runs them
// file by file (the same function names recur in several files).
#undef BENCHMARK
#define BENCHMARK(fn) BENCHMARK_PRIVATE_DECLARE(_benchmark_) = ::kvbench::add(__FILE__, #fn, fn)
// The file's summary: `KV_BENCH_SUMMARY { std::printf(...); }`.
#define KV_BENCH_SUMMARY                                                                                     \
    static void kvBenchSummary();                                                                            \
    [[maybe_unused]] static const bool kvBenchSummaryAdded =                                                 \
        ::kvbench::addSummary(__FILE__, &kvBenchSummary);                                                    \
    static void kvBenchSummary()
// What the file lets go before the next file runs: `KV_BENCH_CLEANUP { g_empresa.reset(); }`.
#define KV_BENCH_CLEANUP                                                                                     \
    static void kvBenchCleanup();                                                                            \
    [[maybe_unused]] static const bool kvBenchCleanupAdded =                                                 \
        ::kvbench::addCleanup(__FILE__, &kvBenchCleanup);                                                    \
    static void kvBenchCleanup()
