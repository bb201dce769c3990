// Reading a vCard of 200,000 folded lines against splitting the same text into its lines.

#include "BenchSupport.h"
#include "masterdata/vcard/engine/Bvvcard.h"

#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_vcard {

// Times TbvVCard reading a card whose one NOTE is folded over kLines lines, with a plain regular
// expression split of the same text as the yardstick. Both benchmarks take the text from
// foldedCard() and store their mean seconds in a global, from which the summary prints the ratio
// when both have run.
const int kLines = kvbench::size(200000, 2000);
double g_readSeconds = 0;
double g_splitSeconds = 0;

// Built on the first call and then shared. A line starting with a space continues the one before,
// so 2,000 folds make a note of 1 + 2,000 * 8 = 16,001 characters.
const QString& foldedCard() {
    static const QString text = [] {
        QString t = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dobras\r\nNOTE:x");
        for (int i = 0; i < kLines; ++i) t += QStringLiteral("\r\n abcdefgh");
        return t + QStringLiteral("\r\nEND:VCARD\r\n");
    }();
    return text;
}

void BM_VCardFoldedRead(benchmark::State& state) {
    const QString& text = foldedCard();
    g_readSeconds = kvbench::meanSeconds(state, [&] {
        TbvVCard card;
        card.LoadFromText(text);
        benchmark::DoNotOptimize(card.ExplanatoryInfo.Comment);
    });
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_VCardFoldedRead)->Unit(benchmark::kMillisecond);

void BM_VCardLinesRaw(benchmark::State& state) {
    const QString& text = foldedCard();
    // The pair \r\n stands first, or each line end would match twice and yield an empty line
    // between.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    g_splitSeconds = kvbench::meanSeconds(state, [&] { benchmark::DoNotOptimize(text.split(lineEnd)); });
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_VCardLinesRaw)->Unit(benchmark::kMillisecond);

KV_BENCH_SUMMARY {
    if (g_readSeconds > 0 && g_splitSeconds > 0)
        std::printf("vCard of %d folded lines: read %.1f ms, split into lines %.1f ms, ratio %.2f\n", kLines,
                    g_readSeconds * 1e3, g_splitSeconds * 1e3, g_readSeconds / g_splitSeconds);
}

} // namespace bench_vcard
