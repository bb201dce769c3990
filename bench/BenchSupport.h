#pragma once

// What the benchmarks set up alike: a database in a scratch folder, and the clock.

#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

class TMyDM;

namespace kvbench {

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

// A new installation in a scratch folder as the program's first run makes it, its first
// company ("Empresa") open in the data module, signing with the tests' throwaway key;
// the company's writes asynchronous. The bench says nothing while it runs: the messages
// are kept, and a failure to install throws with them.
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
