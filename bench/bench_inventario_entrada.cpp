// Scanning into a count of 50,000 lines: 1,000 codes that already have a line entered in
// the scan field, through the quick-entry engine (the line found, counted one more, its
// difference calculated and posted); against, in the same run, the same 1,000 count
// changes posted to lines already located (a bookmark each). A scan should cost one
// look-up, whatever the size of the count: the ratio is printed, and the scan's cost at
// 5,000 lines beside it.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/MemTable.h"
#include "stock/engine/EntradaRapidaInventario.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/StockEngine.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_inventario_entrada {

const int kLinhas = kvbench::size(50000, 500);
const int kPequeno = kvbench::size(5000, 50);
const int kLeituras = kvbench::size(1000, 20);
double g_entrada = 0, g_entradaPequeno = 0, g_cru = 0;

QString artigo(int i) {
    return QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0'));
}
// The codes scanned: spread over the whole count.
int escolhido(int k, int linhas) {
    return static_cast<int>((static_cast<long long>(k) * 7919) % linhas);
}

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    Empresa() {
        RegisterStockEngine();
        instalacao.run(
            QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, "
                           "ARMAZEM_ID) VALUES ('INB', 'Inventário', 11, 0, 1, 1)"));
    }
};

std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

struct Contagem {
    QObject dono;
    TDocTables* t;
    TInventarios doc;
    TGuardasLinha guardas;
    TEntradaLinhas entrada;
    TEntradaRapidaInventario rapida;
    explicit Contagem(Empresa& e)
        : t(MakeDocTables(e.dm, tdInventarios, teCliente, &dono)), doc(e.dm), entrada(e.dm, doc, guardas),
          rapida(doc, entrada) {
        t->Open();
        doc.Bind(*t);
        doc.InstallLineHandlers();
        doc.SetTipoDoc(QStringLiteral("INB"));
        doc.SetSerie(QStringLiteral("A"));
        doc.FilterDocMaster();
    }
    // The count as loaded (outside the clock).
    void carregar(int linhas) {
        doc.NovoDocumento(true);
        MemTable* l = t->MemLinhas;
        doc.BeginWorking();
        l->disableControls();
        for (int i = 0; i < linhas; ++i) {
            l->append();
            l->setValue(QStringLiteral("Linha"), i + 1);
            l->setValue(QStringLiteral("Codigo"), artigo(i));
            l->setValue(QStringLiteral("REF_ARTIGO"), artigo(i));
            l->setValue(QStringLiteral("Armazem"), 1);
            l->setValue(QStringLiteral("QtdStk"), 5.0);
            l->setValue(QStringLiteral("Qtd"), 1.0);
            l->setValue(QStringLiteral("QtdFactor"), 1.0);
            l->post();
        }
        l->enableControls();
        doc.EndWorking();
    }
};

void BM_EntradaRapida(benchmark::State& state) {
    const int linhas = static_cast<int>(state.range(0));
    Contagem c(empresa());
    for (auto _ : state) {
        state.PauseTiming();
        c.carregar(linhas);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kLeituras; ++k)
            if (!c.rapida.Entrar(artigo(escolhido(k, linhas)))) {
                state.SkipWithError("uma leitura não contou");
                return;
            }
        (linhas == kLinhas ? g_entrada : g_entradaPequeno) += kvbench::secondsSince(t0);
    }
    (linhas == kLinhas ? g_entrada : g_entradaPequeno) /= static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLeituras);
}
BENCHMARK(BM_EntradaRapida)->Arg(kPequeno)->Arg(kLinhas)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same changes to lines whose place is known beforehand.
void BM_EntradaRapidaCru(benchmark::State& state) {
    Contagem c(empresa());
    MemTable* l = c.t->MemLinhas;
    for (auto _ : state) {
        state.PauseTiming();
        c.carregar(kLinhas);
        std::vector<Bookmark> marcas;
        for (int k = 0; k < kLeituras; ++k) {
            l->locate(QStringLiteral("Linha"), escolhido(k, kLinhas) + 1);
            marcas.push_back(l->bookmark());
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (const Bookmark& b : marcas) {
            l->gotoBookmark(b);
            l->edit();
            l->setValue(QStringLiteral("Qtd"), l->value(QStringLiteral("Qtd")).toDouble() + 1);
            c.doc.CalcularDocLinhaChanges(l);
            l->post();
        }
        g_cru += kvbench::secondsSince(t0);
    }
    g_cru /= static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLeituras);
}
BENCHMARK(BM_EntradaRapidaCru)->Unit(benchmark::kMillisecond)->Iterations(3);

KV_BENCH_SUMMARY {
    if (g_entrada > 0 && g_cru > 0)
        std::printf("%d scans into a count of %d lines: the scan field %.1f ms, the located changes %.1f ms, "
                    "ratio %.2f (goal <= 2); the scan field on %d lines %.1f ms\n",
                    kLeituras, kLinhas, g_entrada * 1e3, g_cru * 1e3, g_entrada / g_cru, kPequeno,
                    g_entradaPequeno * 1e3);
}

KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_inventario_entrada
