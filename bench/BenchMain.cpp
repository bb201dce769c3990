// The main of every benchmark program: runs the benchmarks of the files named on the command
// line (all when none is named), file by file, and exits non-zero when the work of any failed.
//
//   [KV_BENCH_SMOKE=1] kvbench_invoicing [bench_docgravar|docgravar ...] [--benchmark_...]

#include "BenchSupport.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <regex>
#include <set>

namespace {

// The console's report, with each repetition's time kept for the summaries and each failed
// run counted.
class Reporter : public benchmark::ConsoleReporter {
public:
    // A failed run carries no usable time, so it is only counted and the loop moves on. The
    // console still shows it, because the whole vector goes to the base class afterwards.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) {
                ++failures;
                continue;
            }
            // Means, medians and other aggregates arrive as runs too; letting them in would
            // distort the medians taken later. The accumulated times are totals, so 3 s over 4
            // iterations is recorded as 0.75 s.
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                const double n = static_cast<double>(r.iterations);
                kvbench::recordRepetition(r.run_name.function_name, r.real_accumulated_time / n,
                                          r.cpu_accumulated_time / n);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    int failures = 0;
};

// The file's benchmarks the filter given keeps, as a filter of their own.
std::string filterOf(const kvbench::File& f, const std::string& given) {
    const std::regex keep(given.empty() ? std::string(".") : given);
    std::string spec;
    // The pattern names each kept benchmark in full, with its special characters escaped. The tail
    // (/|$) still accepts a suffix such as "/iterations:3" but stops a name from matching a longer
    // one: BM_ActualizarIVA must not also select BM_ActualizarIVAEmBruto.
    for (const auto& [name, b] : f.benchmarks) {
        if (!std::regex_search(name, keep)) continue;
        spec += (spec.empty() ? "" : "|") +
                std::regex_replace(name, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    }
    return spec.empty() ? std::string() : "^(" + spec + ")(/|$)";
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin as it is constructed. A value
    // already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::set<std::string> chosen;
    int kept = 1;
    // File names are taken out and options moved down in place, since the benchmark library would
    // reject a bare name as unrecognized. "docgravar" and "bench_docgravar" choose the same file.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0)
            chosen.insert(a.rfind("bench_", 0) == 0 ? a : "bench_" + a);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::set<std::string> known;
    for (const kvbench::File* f : kvbench::files()) known.insert(f->name);
    for (const std::string& name : chosen)
        if (!known.count(name)) {
            std::fprintf(stderr, "No benchmarks named %s here; this program has:", name.c_str());
            for (const std::string& k : known) std::fprintf(stderr, " %s", k.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }

    if (kvbench::smoke())
        std::printf("Smoke run (KV_BENCH_SMOKE): each benchmark once over small data; the figures measure "
                    "nothing.\n");
    Reporter reporter;
    std::vector<std::string> failed;
    const std::string given = benchmark::GetBenchmarkFilter() == "." ? "" : benchmark::GetBenchmarkFilter();
    for (kvbench::File* f : kvbench::files()) {
        if (!chosen.empty() && !chosen.count(f->name)) continue;
        const std::string spec = filterOf(*f, given);
        if (spec.empty()) continue;
        if (kvbench::smoke())
            for (const auto& [name, b] : f->benchmarks) b->Iterations(1)->Repetitions(1);
        // The count runs on across files, so this file's failures are those above the value noted
        // here.
        const int before = reporter.failures;
        bool ran = false;
        try {
            ran = benchmark::RunSpecifiedBenchmarks(&reporter, spec) > 0;
        } catch (const std::exception& e) {
            // An exception abandons the rest of this file's benchmarks, but the next file still
            // gets its turn.
            std::fprintf(stderr, "%s: %s\n", f->name.c_str(), e.what());
            ++reporter.failures;
        }
        if (reporter.failures == before && ran && f->summary) {
            // A summary may find the work wrong as a whole (kvbench::failed).
            try {
                f->summary();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", f->name.c_str(), e.what());
                ++reporter.failures;
            }
        }
        if (reporter.failures > before) failed.push_back(f->name);
        std::fflush(stdout);
        // Outside both try blocks, so it runs after a failure too. Databases a file keeps open are
        // let go here, before the client is shut down below.
        if (f->cleanup) f->cleanup();
    }
    benchmark::Shutdown();
    kv::db::shutdownClient();
    for (const std::string& name : failed)
        std::fprintf(stderr, "FAILED: %s (its work failed; no summary)\n", name.c_str());
    return failed.empty() ? 0 : 1;
}
