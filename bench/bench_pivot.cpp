// A million rows of five dimensions (two texts, an integer, month and year of a date) and
// one measure: read into the pivot engine and pivoted two dimensions by one, against the
// database's GROUP BY of the five dimensions; a re-pivot without reading; and the memory
// the engine takes at 250,000 and at 1,000,000 rows.
#include "BenchSupport.h"
#include "core/analysis/engine/PivotEngine.h"

#include <QCoreApplication>
#include <cstdio>
#include <malloc.h>

using namespace kv;
using namespace kv::pivot;

// Named after the file: the files of a program are compiled together.
namespace bench_pivot {

// The second size is the one for the smoke run. A table of 5,000 rows still holds all 5,000
// customers, 800 articles and 12 shops, because the values below repeat by remainder.
const int kLinhas = kvbench::size(1000000, 5000);

// The block runs as one statement inside the server, so filling the table costs no round trip per
// row. Every value is derived from I, which makes each run pivot the same data: row 801 is
// 'Cliente 801', 'Artigo 7' (5607 mod 800), shop 9, 801 days after the first date, with the value
// 4.13 (413 / 100). The 1,460 days run from 2023 to 2026, so the year has four values.
struct Dados {
    kvbench::BenchDatabase base{QStringLiteral("pivot.fdb"), kvbench::BenchDatabase::Schema::Empty,
                                kvbench::BenchDatabase::Writes::Async};
    Dados() {
        base.run(QStringLiteral("CREATE TABLE VENDAS (CLIENTE VARCHAR(20), ARTIGO VARCHAR(20), LOJA INTEGER, "
                                "DATA DATE, VALOR DOUBLE PRECISION)"));
        base.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO VENDAS VALUES ('Cliente ' || MOD(:I, 5000), 'Artigo ' || MOD(:I * 7, 800), "
                "MOD(:I, 12), DATEADD(MOD(:I, 1460) DAY TO DATE '2023-01-01'), MOD(:I * 13, 10000) / 100.0); "
                "I = I + 1; END END")
                .arg(kLinhas));
    }
};

std::unique_ptr<Dados> g_dados;
// Builds the table on the first call and keeps it for the later benchmarks. Each benchmark has to
// reach it before its timed part, or the first one to run would be charged for the inserts.
Dados& dados() {
    if (!g_dados) g_dados = std::make_unique<Dados>();
    return *g_dados;
}

// Two dimensions go down the rows and the month goes across. LOJA and ANO are given no area, so
// they are read with the rest without being placed in the pivot.
QVector<TCampo> Campos() {
    return {{.nome = "CLIENTE", .area = TArea::Linha, .ordem = 0},
            {.nome = "ARTIGO", .area = TArea::Linha, .ordem = 1},
            {.nome = "LOJA"},
            {.nome = "MES", .area = TArea::Coluna, .agrupamento = TAgrupamento::Mes},
            {.nome = "ANO", .agrupamento = TAgrupamento::Ano},
            {.nome = "VALOR", .area = TArea::Dados, .medida = true}};
}

// The aliases and their order follow Campos(), so a change to one needs the same change in the
// other. DATA is selected twice because month and year are two fields grouped from the same date.
const char* kSelect = "SELECT FIRST %1 CLIENTE, ARTIGO, LOJA, DATA AS MES, DATA AS ANO, VALOR FROM VENDAS";

// The bytes the heap holds in use (freed blocks the allocator keeps do not count).
double Residente() {
    // hblkhd adds the blocks malloc obtained through mmap, as it does for large arrays. uordblks
    // leaves these out, and without them a big engine would look small.
    return double(mallinfo2().uordblks + mallinfo2().hblkhd);
}

double g_pivot = 0, g_groupBy = 0, g_repivot = 0;
double g_mem250 = 0, g_mem1m = 0;

// The query and its transaction end on return, so Pivotar() works on what the engine took in here.
// When the table has fewer rows than asked for, FIRST gives them all.
void Ler(TPivotEngine& e, int linhas) {
    db::Transaction tr(dados().base.db(), db::TransactionOptions::reading());
    db::Query q(tr, QString::fromLatin1(kSelect).arg(linhas));
    q.execute();
    e.Ler(q);
}

void BM_LerEPivotar(benchmark::State& state) {
    dados();
    // The engine is created and destroyed within the timed call, so each pass starts empty and
    // pays for its own allocations.
    g_pivot = kvbench::meanSeconds(state, [] {
        TPivotEngine e(Campos());
        Ler(e, kLinhas);
        e.Pivotar();
        benchmark::DoNotOptimize(e.ItensLinhas().size());
    });
}
BENCHMARK(BM_LerEPivotar)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GroupByNaBase(benchmark::State& state) {
    dados();
    g_groupBy = kvbench::meanSeconds(state, [] {
        db::Transaction tr(dados().base.db(), db::TransactionOptions::reading());
        db::Query q(
            tr, QStringLiteral("SELECT CLIENTE, ARTIGO, LOJA, EXTRACT(MONTH FROM DATA), EXTRACT(YEAR FROM "
                               "DATA), SUM(VALOR) FROM VENDAS GROUP BY 1, 2, 3, 4, 5"));
        q.execute();
        // Every group is fetched, since a database may still be producing rows after execute()
        // returns.
        int n = 0;
        while (q.next()) ++n;
        benchmark::DoNotOptimize(n);
    });
}
BENCHMARK(BM_GroupByNaBase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PivotarOutraVez(benchmark::State& state) {
    TPivotEngine e(Campos());
    Ler(e, kLinhas);
    e.Pivotar();
    // The two moves swap ARTIGO and MES between rows and columns, and the next pass swaps them
    // back. Each timed Pivotar() therefore meets a changed layout: pass 1 has ARTIGO across, pass
    // 2 has it down again, pass 3 has it across.
    bool troca = false;
    g_repivot = kvbench::meanSeconds(state, [&] {
        e.Mover(QStringLiteral("ARTIGO"), troca ? TArea::Linha : TArea::Coluna, 0);
        e.Mover(QStringLiteral("MES"), troca ? TArea::Coluna : TArea::Linha, 1);
        troca = !troca;
        e.Pivotar();
    });
}
BENCHMARK(BM_PivotarOutraVez)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Memoria(benchmark::State& state) {
    dados();
    for (auto _ : state) {
        for (int linhas : {250000, kLinhas}) {
            // Taken before the engine exists and subtracted while it is still alive, so the
            // difference is what the engine holds. The engine dies at the end of each turn and the
            // larger size does not start with the smaller one's memory.
            const double antes = Residente();
            TPivotEngine e(Campos());
            Ler(e, linhas);
            e.Pivotar();
            (linhas == kLinhas ? g_mem1m : g_mem250) = Residente() - antes;
        }
    }
}
BENCHMARK(BM_Memoria)->Unit(benchmark::kMillisecond)->Iterations(1);

KV_BENCH_SUMMARY {
    if (g_pivot > 0 && g_groupBy > 0)
        std::printf(
            "%d rows read and pivoted in %.0f ms; the database's GROUP BY of the five dimensions %.0f ms "
            "(ratio %.2f, goal 2); pivoted again without reading %.0f ms (%.2f of the first pass, goal "
            "0.10); memory %.1f MB at 250,000 rows and %.1f MB at 1,000,000 (goal under 150)\n",
            kLinhas, g_pivot * 1e3, g_groupBy * 1e3, g_pivot / g_groupBy, g_repivot * 1e3,
            g_repivot / g_pivot, g_mem250 / 1e6, g_mem1m / 1e6);
}

KV_BENCH_CLEANUP {
    g_dados.reset();
}

} // namespace bench_pivot
