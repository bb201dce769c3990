// Recalculating a 500-line document bound to memory tables, as the document editors
// do it after a line changes: the line's arithmetic, then the VAT rows and totals into
// the master, with a view on the line table and an editor's field-change handler that
// ignores the engine's own edits. Compared with the same arithmetic on plain values.

#include "BenchSupport.h"
#include "documents/engine/DocTotais.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/MemTable.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_doctotais {

// Bounds both the rows the fixture creates and the rows the line-change benchmark picks, so the
// two stay in step at either size.
const int kLinhas = kvbench::size(500, 50);
constexpr double kGoalMs = 16;

// The tables, the engine's settings and the results live together because tabs points into this
// object and the field handler captures it, so an instance must stay where it was built. grelha is
// declared after linhas, which it is attached to, and is therefore destroyed before it.
struct Documento {
    MemTable master, linhas, ivas, tempIvas;
    DataSetModel grelha{&linhas};
    TDocCalcTabelas tabs;
    TDocCalcConfig cfg;
    TDocTotais t;
    int working = 0;
    long handlerCalls = 0;

    // Fields are defined before each table opens, the VAT rows exist before the first line is
    // calculated, and the handler is installed last, so that filling the table does not count as
    // user edits.
    Documento() {
        for (const char* f : {"DESCONTO_FINAL",  "DESCONTO_COMERCIAL",
                              "PORTES",          "CAMBIO",
                              "TOTAL",           "T_ILIQUIDO",
                              "T_DESCONTO",      "T_DESCONTO_FINAL",
                              "T_LIQUIDO",       "T_IVA",
                              "T_CUSTO",         "T_LUCRO",
                              "TOTAL_BASE",      "T_IVA_BASE",
                              "T_ILIQUIDO_BASE", "T_LIQUIDO_BASE",
                              "T_CUSTO_BASE",    "T_LUCRO_BASE",
                              "T_DESCONTO_BASE", "T_DESCONTO_FINAL_BASE",
                              "PORTES_BASE"})
            master.addField(f, FieldType::Float);
        master.addField("IVA_PORTES_ID", FieldType::Integer);
        master.addField("LINHAS", FieldType::Integer);
        master.open();
        master.append();
        // No post() follows these values, unlike in the other tables: the header stays the
        // current, unposted record while the engine works on it.
        master.setValue("DESCONTO_FINAL", 2);
        master.setValue("CAMBIO", 1);
        master.setValue("PORTES", 5);
        master.setValue("IVA_PORTES_ID", 1);

        for (const char* f :
             {"Qtd",         "Qtd_ABC",    "Uni1Factor",    "Uni2Factor",  "Uni3Factor",  "QtdFactor",
              "QtdTotal",    "Preco",      "Preco_Base",    "Desconto_1",  "Desconto_2",  "Desconto_3",
              "Taxa_Iva",    "Total",      "Total_Base",    "Iliquido",    "VDesco",      "VDescoFinal",
              "VIncidencia", "VIva",       "Custo_Un",      "Custo_Total", "Lucro_Valor", "Lucro_Per",
              "EcoValor",    "EcoREEE",    "DireitosAutor", "T_EcoValor",  "T_EcoREEE",   "T_DireitosAutor",
              "PESO_UN",     "PESO_TOTAL", "VOLUME_UN",     "VOLUME_TOTAL"})
            linhas.addField(f, FieldType::Float);
        for (const char* f : {"Un", "Uni1", "Uni2", "Uni3"}) linhas.addField(f, FieldType::String, 5);
        linhas.addField("CODIGO", FieldType::String, 40);
        linhas.addField("Iva", FieldType::Integer);
        linhas.addField("Linha", FieldType::AutoInc);
        linhas.addIndex("Linha", "Linha");
        linhas.setIndexName("Linha");
        linhas.open();

        ivas.addField("ID", FieldType::Integer);
        ivas.addField("Taxa", FieldType::Float);
        ivas.addField("Incluido", FieldType::Boolean);
        ivas.addField("Incidencia", FieldType::Float);
        ivas.addField("Valor", FieldType::Float);
        ivas.open();
        const double taxas[] = {23, 13, 6};
        // IDs 1, 2 and 3 carry 23, 13 and 6, and only ID 2 is marked as included. BM_RawArithmetic
        // repeats these rows by hand, so a change here must be made there too.
        for (int i = 0; i < 3; ++i) {
            ivas.append();
            ivas.setValue("ID", i + 1);
            ivas.setValue("Taxa", taxas[i]);
            ivas.setValue("Incluido", i == 1);
            ivas.post();
        }
        tempIvas.attachTo(&ivas);
        tempIvas.open();

        tabs.Master = &master;
        tabs.Linhas = &linhas;
        tabs.Ivas = &ivas;
        tabs.TempIvas = &tempIvas;
        // Nothing in this struct changes working; the handler's test depends on the engine raising
        // it through this link while it writes fields.
        tabs.SetWorkingCounter(working);
        cfg.TDecimais = 2;

        // Varied but repeatable lines. For i = 5: quantity 6, price 1.25 + 185 / 10 = 19.75,
        // discounts 5 and 2, unit cost 6 and VAT ID 3, the 6% rate.
        for (int i = 0; i < kLinhas; ++i) {
            linhas.append();
            linhas.setValue("Un", "UN");
            linhas.setValue("Uni1", "UN");
            linhas.setValue("Uni1Factor", 1);
            linhas.setValue("CODIGO", QStringLiteral("A%1").arg(i));
            linhas.setValue("Qtd", 1 + i % 7);
            linhas.setValue("Preco", 1.25 + (i * 37 % 1000) / 10.0);
            linhas.setValue("Desconto_1", i % 4 * 5);
            linhas.setValue("Desconto_2", i % 3);
            linhas.setValue("Custo_Un", 1 + i % 50);
            linhas.setValue("Iva", 1 + i % 3);
            // Calculated after all the inputs are set and before post(), so the row is posted with
            // its results.
            DocCalcularLinha(tabs, cfg);
            linhas.post();
        }
        // An editor's handler: it reacts to the user's edits, not to the engine's.
        linhas.onFieldChange = [this](Field&) {
            // A count above zero means that the engine is writing, so the change is not the
            // user's.
            if (working > 0) return;
            ++handlerCalls;
        };
    }

    // The user changes one line's quantity: the line, then the document.
    void changeLine(int row, double qtd) {
        // edit() applies to the current record, so the cursor has to be moved first.
        linhas.setRecNo(row);
        linhas.edit();
        linhas.setValue("Qtd", qtd);
        // The line goes first because the document's totals depend on its new values. The setValue
        // above is made outside the engine, so it is the one change per call that the handler
        // should count.
        DocCalcularLinha(tabs, cfg);
        linhas.post();
        DocCalcularLinhas(tabs, cfg, t, false);
    }
};

// Copies the inputs of the lines into plain structures, leaving out the calculated fields. The
// units and the factor are constants that must match the constructor's. The walk moves the cursor
// of d.linhas and leaves it at the end.
std::vector<TDocLinha> plainLines(Documento& d) {
    std::vector<TDocLinha> out;
    for (d.linhas.first(); !d.linhas.eof(); d.linhas.next()) {
        TDocLinha l;
        l.Un = l.Uni1 = QStringLiteral("UN");
        l.Uni1Factor = 1;
        l.Qtd = d.linhas.value("Qtd").toDouble();
        l.Preco = d.linhas.value("Preco").toDouble();
        l.Desconto1 = d.linhas.value("Desconto_1").toDouble();
        l.Desconto2 = d.linhas.value("Desconto_2").toDouble();
        l.CustoUn = d.linhas.value("Custo_Un").toDouble();
        l.Iva = d.linhas.value("Iva").toInt();
        out.push_back(l);
    }
    return out;
}

// Seconds per iteration, zero until the benchmark concerned has finished; the summary uses zero to
// recognise one that did not run.
double g_changeSeconds = 0, g_completeSeconds = 0, g_rawSeconds = 0;

double mean(double sum, benchmark::State& state) {
    return sum / static_cast<double>(state.iterations());
}

// A fresh document for each run, so handlerCalls starts at zero and can be compared with the
// iteration count.
void BM_RecalcAfterOneLineChange(benchmark::State& state) {
    Documento d;
    double sum = 0;
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // 97 shares no factor with 500 or 50, so every row is visited once before one repeats: 0,
        // 97, 194, 291, 388, 485, 82 and so on.
        d.changeLine(i * 97 % kLinhas, 1 + i % 5);
        sum += kvbench::secondsSince(t0);
        ++i;
    }
    benchmark::DoNotOptimize(d.t.TTotal);
    // Each iteration makes one user edit, so the counts must be equal; a higher one means that
    // engine writes got past the working counter.
    if (d.handlerCalls != state.iterations()) state.SkipWithError("the handler saw the engine's own edits");
    g_changeSeconds = mean(sum, state);
}
BENCHMARK(BM_RecalcAfterOneLineChange)->Unit(benchmark::kMillisecond);

void BM_RecalcComplete(benchmark::State& state) {
    Documento d;
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The last argument is true here and false in changeLine, which has already recalculated
        // the one line that changed.
        DocCalcularLinhas(d.tabs, d.cfg, d.t, true);
        sum += kvbench::secondsSince(t0);
    }
    benchmark::DoNotOptimize(d.t.TTotal);
    g_completeSeconds = mean(sum, state);
}
BENCHMARK(BM_RecalcComplete)->Unit(benchmark::kMillisecond);

// The raw work: the same arithmetic on plain values (every line and the totals).
void BM_RawArithmetic(benchmark::State& state) {
    Documento d;
    std::vector<TDocLinha> linhas = plainLines(d);
    // The same IDs, rates and included flags as the fixture's VAT table, so that both sides
    // calculate the same document.
    std::vector<TDocIvaRow> rows = {{1, 23, false}, {2, 13, true}, {3, 6, false}};
    // The header is read from the table once, outside the clock, which leaves only arithmetic in
    // the loop.
    TDocCabecalho c = DocCabecalho(d.master);
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TDocTotais t = CalcDocumento(linhas, &rows, c, d.cfg, true);
        // The totals need the sums that CalcDocumento has just returned. Their result goes to
        // DoNotOptimize so that the compiler cannot drop the work.
        benchmark::DoNotOptimize(CalcTotais(t, c, d.cfg));
        sum += kvbench::secondsSince(t0);
    }
    g_rawSeconds = mean(sum, state);
}
BENCHMARK(BM_RawArithmetic)->Unit(benchmark::kMicrosecond);

// The globals hold seconds, hence 1e3 for milliseconds and 1e6 for microseconds. Both ratios
// divide by the plain arithmetic, so nothing is printed unless that and the line change have been
// measured.
KV_BENCH_SUMMARY {
    if (g_changeSeconds > 0 && g_rawSeconds > 0)
        std::printf(
            "%d-line document: one line changed and the document recalculated %.2f ms (goal < %.0f ms), "
            "complete recalculation %.2f ms; plain arithmetic %.1f us; ratios %.1f and %.1f\n",
            kLinhas, g_changeSeconds * 1e3, kGoalMs, g_completeSeconds * 1e3, g_rawSeconds * 1e6,
            g_changeSeconds / g_rawSeconds, g_completeSeconds / g_rawSeconds);
}

} // namespace bench_doctotais
