// Exporting 100,000 rows of 10 columns from a memory table to text and to a
// spreadsheet, against writing the same cells straight to the file in the same run.

#include "BenchSupport.h"
#include "analyses/export/engine/GridExportWriters.h"
#include "platform/data/MemTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <xlsxwriter.h>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_export {

const int kRows = kvbench::size(100000, 1000);
constexpr int kCols = 10;
// Pairs of export and raw work: 0 and 1 for text, 2 and 3 for the spreadsheet. The summary relies
// on this layout, and 0 means not run.
double g_seconds[4] = {};

// Five text, three number, one integer and one date column.
MemTable& rows() {
    // Filled once, on the first call, and shared by the four benchmarks, which ask for it before
    // their timed work. The order of the fields matters: BM_RawXlsx chooses how to write a cell by
    // its column number.
    static MemTable* t = [] {
        auto* m = new MemTable;
        for (int c = 0; c < 5; ++c) m->addField(QStringLiteral("T%1").arg(c), FieldType::String, 30);
        for (int c = 0; c < 3; ++c)
            m->addField(QStringLiteral("N%1").arg(c), FieldType::Float).setDisplayFormat("#,##0.00");
        m->addField(QStringLiteral("I"), FieldType::Integer);
        m->addField(QStringLiteral("D"), FieldType::Date);
        m->open();
        for (int r = 0; r < kRows; ++r) {
            m->append();
            for (int c = 0; c < 5; ++c) m->setValue(c, QStringLiteral("Texto %1 da coluna %2").arg(r).arg(c));
            for (int c = 5; c < 8; ++c) m->setValue(c, r * 1.25 + c);
            m->setValue(8, r);
            // The dates repeat every 3,000 rows: row 3001 gets 2 January 2024 again, like row 1.
            m->setValue(9, QDate(2024, 1, 1).addDays(r % 3000));
            m->post();
        }
        return m;
    }();
    return *t;
}

TDataSetExportTable table() {
    TDataSetExportTable t(rows());
    for (int c = 0; c < kCols; ++c) t.addField(c, rows().field(c).name(), 100);
    return t;
}

const QString& target(const char* name) {
    static QTemporaryDir dir;
    static QHash<QString, QString> names;
    // An empty entry means a name not asked for before. Later calls get the same path, so each
    // iteration writes over the previous file, and the directory goes with its contents at exit.
    QString& n = names[QString::fromLatin1(name)];
    if (n.isEmpty()) n = dir.filePath(QString::fromLatin1(name));
    return n;
}

template <typename Work> double timed(benchmark::State& state, Work work) {
    const double seconds = kvbench::meanSeconds(state, work);
    state.SetItemsProcessed(state.iterations() * kRows);
    return seconds;
}

void BM_ExportText(benchmark::State& state) {
    const TDataSetExportTable t = table();
    g_seconds[0] = timed(state, [&] {
        if (!WriteTextExport(t, target("a.txt"))) state.SkipWithError("write failed");
    });
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);

// The raw work: the same display texts, quoted, straight into one file.
void BM_RawText(benchmark::State& state) {
    MemTable& m = rows();
    g_seconds[1] = timed(state, [&] {
        // Local to the work, so that closing the file, which flushes what is still buffered, falls
        // within the measured time.
        QFile f(target("raw.txt"));
        if (!f.open(QIODevice::WriteOnly)) return;
        QByteArray line;
        for (int r = 0; r < kRows; ++r) {
            line.clear();
            for (int c = 0; c < kCols; ++c) {
                if (c) line += ',';
                // The quotes are needed because a number's display text can itself hold a comma as
                // thousands separator. The generated texts contain no quotes, so nothing is
                // escaped.
                line += '"' + m.field(c).displayText(m.rowValue(r, c)).toUtf8() + '"';
            }
            line += "\r\n";
            f.write(line);
        }
    });
}
BENCHMARK(BM_RawText)->Unit(benchmark::kMillisecond);

void BM_ExportXlsx(benchmark::State& state) {
    const TDataSetExportTable t = table();
    g_seconds[2] = timed(state, [&] {
        if (!WriteXlsxExport(t, target("a.xlsx"))) state.SkipWithError("write failed");
    });
}
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond);

// The raw work: the same cells through the spreadsheet library, nothing else.
void BM_RawXlsx(benchmark::State& state) {
    MemTable& m = rows();
    g_seconds[3] = timed(state, [&] {
        lxw_workbook_options o{};
        // In this mode the library keeps only the current row in memory and writes it out when a
        // later one begins, so the cells must be written row by row, in ascending order.
        o.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(QFile::encodeName(target("raw.xlsx")).constData(), &o);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* date = workbook_add_format(wb);
        // A spreadsheet stores a date as a number of days; without this format the cell would show
        // that number.
        format_set_num_format(date, "dd-mm-yyyy");
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < 5; ++c)
                worksheet_write_string(ws, r, c, m.rowValue(r, c).toString().toUtf8().constData(), nullptr);
            for (int c = 5; c < 9; ++c)
                worksheet_write_number(ws, r, c, m.rowValue(r, c).toDouble(), nullptr);
            const QDate d = m.rowValue(r, 9).toDate();
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
            worksheet_write_datetime(ws, r, 9, &dt, date);
        }
        // Assembles and writes the .xlsx file and frees the workbook with its sheet and format, so
        // it belongs to the measured work.
        workbook_close(wb);
    });
}
BENCHMARK(BM_RawXlsx)->Unit(benchmark::kMillisecond);

KV_BENCH_SUMMARY {
    const char* names[2] = {"text", ".xlsx"};
    for (int k = 0; k < 2; ++k) {
        // A ratio above 1 means the export is slower than the raw work: with 100,000 rows, 2 s
        // against 1 s prints 50,000 and 100,000 rows/s and a ratio of 2.00.
        const double ours = g_seconds[2 * k], raw = g_seconds[2 * k + 1];
        if (ours > 0 && raw > 0)
            std::printf("export of %d rows x %d columns to %s: %.0f rows/s (raw %.0f rows/s), ratio %.2f\n",
                        kRows, kCols, names[k], kRows / ours, kRows / raw, ours / raw);
    }
}

} // namespace bench_export
