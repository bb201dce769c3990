// A large budget in memory tables: (a) one cost row's price changed and the budget
// recalculated as the editor does it (that line, the document's sums, VAT rows, master);
// (b) the complete recalculation with indirect costs. Against the same arithmetic over
// plain values through the pure functions, same run, and at twice the size.

#include "BenchSupport.h"
#include "budgets/engine/OrcCalculo.h"
#include "documents/engine/DocKind.h"
#include "platform/data/MemTable.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_orccalculo {

// Fills the budget engine's memory tables and a parallel set of plain vectors with the same
// generated rows, then times the calculation over each. The struct owns the tables, the calculator
// working on them and the counter that separates the engine's edits from the user's. Its
// constructor loads the rows, runs one complete calculation and only then attaches the change
// handlers. The benchmarks leave mean seconds in globals for the summary's ratios. The
// single-change benchmark has to run first, because its memory figure relies on the process's
// peak.
constexpr double kGoalMs = 16;
constexpr int kCustosPorLinha = 4, kIndirectos = 20;
const int kLinhas = kvbench::size(5000, 100);

// tabs holds the addresses of the tables beside it and the handlers capture this, so an object
// must stay where it was built and not be copied or moved.
struct Orcamento {
    MemTable master, linhas, custos, custosDoc, ivas;
    TOrcCalcTabelas tabs;
    TDocCalcConfig cfg;
    // Shared with the calculation through SetWorkingCounter. The handlers count a change only
    // while it is zero, which is how the engine's own writes stay out of handlerCalls.
    int working = 0;
    long handlerCalls = 0;
    // Declared after the tables, tabs and cfg, so it is destroyed before them.
    std::unique_ptr<TOrcCalculo> calc;
    // The same budget as plain values.
    std::vector<TOrcLinha> pLinhas;
    std::vector<TOrcCusto> pCustos, pIndirectos;
    std::vector<TDocIvaRow> pIvas = {{1, 23, false}, {2, 6, false}};

    explicit Orcamento(int nLinhas) {
        for (const char* f : {"DESCONTO_FINAL", "CAMBIO", "TOTAL", "T_ILIQUIDO", "T_DESCONTO", "T_DESCONTO_FINAL",
                              "T_LIQUIDO", "T_IVA", "T_CUSTO", "T_LUCRO", "TOTAL_BASE", "T_IVA_BASE",
                              "T_LIQUIDO_BASE", "T_CUSTO_BASE", "T_LUCRO_BASE", "T_CUSTO_DIRECTO",
                              "T_CUSTO_DIRECTO_BASE", "T_CUSTO_INDIRECTO", "T_CUSTO_INDIRECTO_BASE"})
            master.addField(f, FieldType::Float);
        // Four fields per cost category: CT_ and VT_, each with its _BASE twin.
        for (const char* p : {"CT_", "VT_"})
            for (const char* s : kSufixosCategoria) {
                master.addField(QString::fromLatin1(p) + QString::fromLatin1(s), FieldType::Float);
                master.addField(QString::fromLatin1(p) + QString::fromLatin1(s) + "_BASE", FieldType::Float);
            }
        master.addField("LINHAS", FieldType::Integer);
        master.open();
        // No post follows: the row stays in insert state. A discount of 0 and an exchange rate of
        // 1 leave the totals unscaled.
        master.append();
        master.setValue("DESCONTO_FINAL", 0);
        master.setValue("CAMBIO", 1);
        DefineMemOrcLinhas(linhas);
        linhas.setIndexName("LINHA");
        linhas.open();
        DefineMemOrcCustos(custos);
        custos.open();
        DefineMemOrcCustos(custosDoc);
        custosDoc.open();
        DefineMemDocIvas(ivas);
        ivas.open();
        // Copied from pIvas so that VAT ids 1 and 2 mean the same rates in the tables and in the
        // plain values.
        for (const TDocIvaRow& r : pIvas) {
            ivas.append();
            ivas.setValue("ID", r.Id);
            ivas.setValue("Taxa", r.Taxa);
            ivas.setValue("Incluido", r.Incluido);
            ivas.post();
        }
        tabs.Doc.Master = &master;
        tabs.Doc.Linhas = &linhas;
        tabs.Doc.Ivas = &ivas;
        tabs.Doc.SetWorkingCounter(working);
        tabs.Custos = &custos;
        tabs.CustosDoc = &custosDoc;
        calc = std::make_unique<TOrcCalculo>(tabs, cfg);

        // The values depend on i alone, so runs are repeatable. For i = 5 the quantity is 1 + 5 +
        // 0.25 = 6.25, the VAT id 2, the unit cost 0, K_Base 15, K_Extra 2 and the extra cost 2.5.
        // A change to a field here must be made both in l and in the table, or the two sides
        // calculate different budgets.
        for (int i = 0; i < nLinhas; ++i) {
            TOrcLinha l;
            l.Linha = i + 1;
            l.Doc.Qtd = 1 + i % 17 + (i % 4) * 0.25;
            l.Doc.Iva = 1 + i % 2;
            l.Doc.CustoUn = i % 5;
            l.KBase = 10 + i % 20;
            l.KExtra = i % 3;
            l.CustoExtra = (i % 7) * 0.5;
            pLinhas.push_back(l);
            linhas.append();
            linhas.setValue("Qtd", l.Doc.Qtd);
            linhas.setValue("Iva", l.Doc.Iva);
            linhas.setValue("Custo_Un", l.Doc.CustoUn);
            linhas.setValue("K_Base", l.KBase);
            linhas.setValue("K_Extra", l.KExtra);
            linhas.setValue("Custo_Extra", l.CustoExtra);
            linhas.post();
            // For i = 5 and k = 2 the quantity is 1 + 37 % 13 = 12 and the price 0.5 + 189 / 4.0 =
            // 47.75, with IndexarQtd false since 7 is odd. Prices stay between 0.5 and 100.25.
            for (int k = 0; k < kCustosPorLinha; ++k) {
                TOrcCusto r;
                r.RefLinha = l.Linha;
                r.TipoCodigo = (i + k) % kCategoriasCusto;
                r.IndexarQtd = (i + k) % 2 == 0;
                r.Doc.Qtd = 1 + (i * 7 + k) % 13;
                r.Doc.Preco = 0.5 + (i * 31 + k * 17) % 400 / 4.0;
                r.Doc.Iva = 1;
                pCustos.push_back(r);
                adicionar(custos, r);
            }
        }
        // Indirect costs belong to no line, so RefLinha keeps its default and they go to the
        // document's own cost table. Prices run from 100 to 337.5, which makes 4,375 to spread.
        for (int k = 0; k < kIndirectos; ++k) {
            TOrcCusto r;
            r.TipoCodigo = 4;
            r.Doc.Qtd = 1;
            r.Doc.Preco = 100 + k * 12.5;
            r.Doc.Iva = 1;
            pIndirectos.push_back(r);
            adicionar(custosDoc, r);
        }
        // Brings the tables to a calculated state before any timing. The handlers come afterwards,
        // so neither the loading nor this pass adds to handlerCalls.
        calc->CalcularDocLinhasCI();
        // An editor's handler: it reacts to the user's edits, not to the engine's.
        for (DataSet* ds : std::initializer_list<DataSet*>{&linhas, &custos, &master})
            ds->onFieldChange.add([this](Field&) {
                if (working == 0) ++handlerCalls;
            });
    }

    // Dereferences TipoCodigo, so the caller must have set it; both loops above do.
    void adicionar(MemTable& t, const TOrcCusto& r) {
        t.append();
        t.setValue("Ref_linha", r.RefLinha);
        t.setValue("TIPO_CODIGO", *r.TipoCodigo);
        t.setValue("Indexar_Qtd", r.IndexarQtd);
        t.setValue("Qtd", r.Doc.Qtd);
        t.setValue("Preco", r.Doc.Preco);
        t.setValue("Iva", r.Doc.Iva);
        t.post();
    }

    // The user changes one cost row's price; the editor's step follows.
    void mudarCusto(int row, double preco) {
        custos.setRecNo(row);
        custos.edit();
        custos.setValue("Preco", preco);
        custos.post();
        // Ref_linha is read from the row just posted, so the cursor must still be on it. Only that
        // line's costs are passed on for recalculation.
        calc->UpdateCustosDaLinha(custos.value("Ref_linha").toInt());
    }

    // Works on fresh copies, so every call starts from the same input; the copying is part of the
    // measured time. DoNotOptimize keeps the compiler from dropping a result nobody reads.
    void raw() {
        std::vector<TOrcLinha> l = pLinhas;
        std::vector<TOrcCusto> c = pCustos, d = pIndirectos;
        benchmark::DoNotOptimize(OrcCalcDocumento(l, c, &d, &pIvas, {}, cfg).Master.TOTAL);
    }
};

double g_changeSeconds = 0, g_completeSeconds = 0, g_rawSeconds = 0, g_complete2Seconds = 0,
       g_raw2Seconds = 0;
long g_peakKb = 0;

void BM_MudarUmCusto(benchmark::State& state) {
    // The first budget of the run: its peak is the tables' own.
    std::unique_ptr<Orcamento> po;
    // VmHWM is the highest memory the process has ever used, so subtracting the resident size from
    // before gives this budget's share only if nothing larger ran earlier. The maximum keeps the
    // largest figure when the library calls the function again.
    const long antes = kvbench::statusKb("VmRSS:");
    po = std::make_unique<Orcamento>(kLinhas);
    g_peakKb = std::max(g_peakKb, kvbench::statusKb("VmHWM:") - antes); // the first call of the run
    Orcamento& o = *po;
    int i = 0;
    g_changeSeconds = kvbench::meanSeconds(state, [&] {
        // 997 shares no factor with 20,000, so the rows are visited in scattered order and none
        // repeats until all have had a turn. The price cycles from 1 to 50.
        o.mudarCusto(i * 997 % o.custos.recordCount(), 1 + i % 50);
        ++i;
    });
    // The user's own price edit is the only change the handlers see.
    if (o.handlerCalls != state.iterations()) state.SkipWithError("the handler saw the engine's own edits");
}
BENCHMARK(BM_MudarUmCusto)->Unit(benchmark::kMillisecond);

// Runs at kLinhas and at twice that; n decides which global gets the mean. The budget is built
// before the timing begins.
void BM_RecalculoComIndirectos(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Orcamento o(n);
    (n == kLinhas ? g_completeSeconds : g_complete2Seconds) =
        kvbench::meanSeconds(state, [&] { o.calc->CalcularDocLinhasCI(); });
}
BENCHMARK(BM_RecalculoComIndirectos)->Arg(kLinhas)->Arg(2 * kLinhas)->Unit(benchmark::kMillisecond);

// Builds the whole budget, tables included, but times only the plain vectors.
void BM_Raw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Orcamento o(n);
    (n == kLinhas ? g_rawSeconds : g_raw2Seconds) = kvbench::meanSeconds(state, [&] { o.raw(); });
}
BENCHMARK(BM_Raw)->Arg(kLinhas)->Arg(2 * kLinhas)->Unit(benchmark::kMillisecond);

// A ratio near 2 at twice the size means the time grows in line with the rows. The peak is printed
// in any case, as 0 when the single-change benchmark did not run.
KV_BENCH_SUMMARY {
    if (g_rawSeconds > 0 && g_changeSeconds > 0)
        std::printf(
            "%d lines, %d cost rows, %d indirect rows: one cost row changed %.2f ms (goal < %.0f ms and "
            "< 2x raw), ratio to raw %.2f; complete with indirect costs %.2f ms, ratio to raw %.2f; "
            "raw %.2f ms\n",
            kLinhas, kLinhas * kCustosPorLinha, kIndirectos, g_changeSeconds * 1e3, kGoalMs,
            g_changeSeconds / g_rawSeconds, g_completeSeconds * 1e3, g_completeSeconds / g_rawSeconds,
            g_rawSeconds * 1e3);
    if (g_completeSeconds > 0 && g_complete2Seconds > 0)
        std::printf("%d/%d against %d/%d: complete %.2fx, raw %.2fx (goal within 2.2x)\n", 2 * kLinhas,
                    2 * kLinhas * kCustosPorLinha, kLinhas, kLinhas * kCustosPorLinha,
                    g_complete2Seconds / g_completeSeconds, g_raw2Seconds / g_rawSeconds);
    std::printf("peak memory of the %d-line budget (tables and calculation): %ld kB\n", kLinhas, g_peakKb);
}

} // namespace bench_orccalculo
