// "Carregar por Categoria" of a category of 5,000 articles and 2,000 live references
// (20 grid articles of 100 each) into an empty count, through the engine's load (each code
// filled as a typed one, the warehouse's stock read once); against, in the same run, one
// join reading the same 7,000 codes with their stock rows, appended to a memory table.
// Prints the ratio (goal <= 3) and the lines per second.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/engine/CarregarInventario.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/LinhasInventario.h"
#include "stock/engine/StockEngine.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_inventario_carregar {

// KV_BENCH_ARTIGOS and KV_BENCH_GRELHAS set a smaller load (for a profile).
int TamanhoOu(const char* nome, int omissao) {
    return qEnvironmentVariableIsSet(nome) ? qEnvironmentVariableIntValue(nome) : omissao;
}
const int kArtigos = TamanhoOu("KV_BENCH_ARTIGOS", kvbench::size(5000, 100));
const int kGrelhas = TamanhoOu("KV_BENCH_GRELHAS", kvbench::size(20, 2));
constexpr int kReferencias = 100; // per grid article
int g_linhas = 0;

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    Empresa() {
        RegisterStockEngine();
        instalacao.run(
            QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, "
                           "ARMAZEM_ID) VALUES ('INB', 'Inventário', 11, 0, 1, 1)"));
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; BEGIN "
                "WHILE (I < %1) DO BEGIN "
                "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID) VALUES ('C' || LPAD(:I, 5, '0'), "
                "'Artigo', 7); "
                "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
                "IS_LOTE, STOCK) VALUES ('C' || LPAD(:I, 5, '0'), 'C' || LPAD(:I, 5, '0'), 1, 0, 0, 0, "
                "1 + MOD(:I, 7)); I = I + 1; END "
                "I = 0; WHILE (I < %2) DO BEGIN "
                "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID, TEM_GRELHAS) VALUES ('G' || :I, "
                "'Grelha', 7, 1); J = 0; "
                "WHILE (J < %3) DO BEGIN "
                "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES "
                "('G' || :I, :J, '1', 'G' || :I || '-' || :J, :J, 0); J = J + 1; END "
                "I = I + 1; END END")
                .arg(kArtigos)
                .arg(kGrelhas)
                .arg(kReferencias));
    }
};

std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

void BM_CarregarCategoria(benchmark::State& state) {
    Empresa& e = empresa();
    QObject dono;
    TDocTables* t = MakeDocTables(e.dm, tdInventarios, teCliente, &dono);
    t->Open();
    TInventarios doc(e.dm);
    doc.Bind(*t);
    doc.InstallLineHandlers();
    doc.SetTipoDoc(QStringLiteral("INB"));
    doc.SetSerie(QStringLiteral("A"));
    doc.FilterDocMaster();
    TGuardasLinha guardas;
    TEntradaLinhas entrada(e.dm, doc, guardas);
    TLinhasInventario regras(doc, guardas);
    TCarregarInventario carga(doc, entrada);
    for (auto _ : state) {
        state.PauseTiming();
        doc.NovoDocumento(true);
        state.ResumeTiming();
        g_linhas = carga.Carregar(TChaveCarga::Categoria, 7);
        if (g_linhas != kArtigos + kGrelhas * kReferencias) {
            state.SkipWithError("a carga não trouxe todas as linhas");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * g_linhas);
}
// Five runs each: the medians compare steady states, not a first load's warm-up.
BENCHMARK(BM_CarregarCategoria)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

// One join of the same codes with their stock, appended to a memory table.
void BM_CarregarCategoriaCru(benchmark::State& state) {
    Empresa& e = empresa();
    for (auto _ : state) {
        MemTable m;
        m.addField(QStringLiteral("CODIGO"), FieldType::String, 40);
        m.addField(QStringLiteral("STOCK"), FieldType::Float);
        m.open();
        db::Transaction tr(e.dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(
            tr, QStringLiteral(
                    "SELECT X.CODIGO, COALESCE(S.STOCK, 0) FROM (SELECT A.CODIGO AS CODIGO, A.CODIGO AS "
                    "ARTIGO, 0 AS R FROM ARTIGOS A WHERE A.INACTIVO = 0 AND A.TEM_GRELHAS = 0 AND "
                    "A.CATEGORIA_ID = :K UNION ALL SELECT AG.REFERENCIA, AG.CODIGO, 1 FROM ARTIGOS_GRELHAS "
                    "AG JOIN ARTIGOS A ON A.CODIGO = AG.CODIGO WHERE AG.ANULADO = 0 AND A.INACTIVO = 0 AND "
                    "A.TEM_GRELHAS = 1 AND A.CATEGORIA_ID = :K) X LEFT JOIN STOCK_ARMAZENS S ON "
                    "S.ARTIGO_ID = X.ARTIGO AND S.CODIGO = X.CODIGO AND S.ARMAZEM_ID = 1 AND "
                    "S.IS_NUMSERIE = 0 AND S.IS_LOTE = 0 AND S.IS_REFERENCIA = X.R"));
        q.setParam(QStringLiteral("K"), 7);
        q.execute();
        int n = 0;
        while (q.next()) {
            m.append();
            m.setValue(0, q.value(0));
            m.setValue(1, q.value(1));
            m.post();
            ++n;
        }
        tr.commit();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_CarregarCategoriaCru)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

KV_BENCH_SUMMARY {
    // The CPU time of this thread (the embedded server runs in it) is steadier than the clock on a
    // loaded machine.
    const double motor = KV_MEDIAN_SECONDS(BM_CarregarCategoria),
                 cru = KV_MEDIAN_SECONDS(BM_CarregarCategoriaCru);
    const double motorCpu = KV_MEDIAN_CPU_SECONDS(BM_CarregarCategoria),
                 cruCpu = KV_MEDIAN_CPU_SECONDS(BM_CarregarCategoriaCru);
    if (motor > 0 && cru > 0)
        std::printf(
            "\"Carregar por Categoria\" of %d lines: the load %.0f ms (%.0f lines/s), one join %.0f ms, "
            "ratio %.2f (goal <= 3; medians of five runs)\n",
            g_linhas, motor * 1e3, g_linhas / motor, cru * 1e3, motor / cru);
    if (motorCpu > 0 && cruCpu > 0)
        std::printf("  CPU time: the load %.0f ms, the join %.1f ms, ratio %.2f\n", motorCpu * 1e3,
                    cruCpu * 1e3, motorCpu / cruCpu);
}

KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_inventario_carregar
