// "Carregar por Categoria" into an order: 2,000 articles below their minimum and 100
// grid articles of 5 live references (2,500 lines) read by the load's two queries and
// appended through the line entry, against the same 2,500 codes appended through the
// line entry without the queries, in the same run. Prints the ratio (goal <= 1.2) and the
// lines per second.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/engine/CarregarEncomenda.h"
#include "stock/engine/Encomenda.h"
#include "stock/engine/StockEngine.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_encomenda_carregar {

// Articles without a grid; each of them yields one line of the order.
const int kArtigos = kvbench::size(2000, 40);
const int kGrelhas = kvbench::size(100, 4);
constexpr int kReferencias = 5;
// What a full load must append: 2000 + 100 x 5 = 2500 lines, or 40 + 4 x 5 = 60 at the small size.
// Both benchmarks check their result against it.
const int kLinhas = kArtigos + kGrelhas * kReferencias;
// Mean seconds per load, with the queries and without them; zero until the benchmark has finished.
double g_carga = 0, g_digitado = 0;

// dm refers into instalacao, so instalacao must be declared first.
struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();

    // Articles below kArtigos get codes A00000 onwards, and the rest are grid articles: with the
    // full size, the first is G02000 with references G02000R0 to G02000R4. Each arg() fills the
    // lowest numbered marker left, so the three calls must stay in the order total, plain
    // articles, references.
    Empresa() {
        RegisterStockEngine();
        instalacao.run(
            QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
                           "VALUES ('EBC', 'Encomenda', 4, 1, 0)"));
        // MATCHING (ID) makes this work whether or not the new company already has a warehouse 1.
        instalacao.run(QStringLiteral("UPDATE OR INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede') MATCHING (ID)"));
        // Every article of category 1 at 3 of a minimum of 10 and a maximum of 20; the grid
        // articles' stock is their own row.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE C VARCHAR(20); DECLARE G SMALLINT; "
                "DECLARE R INTEGER; BEGIN WHILE (I < %1) DO BEGIN G = IIF(:I < %2, 0, 1); "
                "C = IIF(:G = 0, 'A', 'G') || LPAD(:I, 5, '0'); "
                "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID, STOCK_MINIMO, STOCK_MAXIMO, TEM_GRELHAS) "
                "VALUES (:C, 'Artigo', 1, 10, 20, :G); "
                "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_COMPRA, PRECO_CUSTO) VALUES (:C, 2, 2); "
                "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
                "IS_LOTE, STOCK) VALUES (:C, :C, 1, 0, 0, 0, 3); "
                "IF (G = 1) THEN BEGIN R = 0; WHILE (R < %3) DO BEGIN "
                "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
                "VALUES (:C, 'H' || :R, 'U', :C || 'R' || :R, :R, 0); R = R + 1; END END "
                "I = I + 1; END END")
                .arg(kArtigos + kGrelhas)
                .arg(kArtigos)
                .arg(kReferencias));
    }
    // Turns messages raised by the program into a benchmark error. The list is not cleared here,
    // so one message also fails the later checks, in either benchmark, because the company is
    // shared.
    bool falhou(benchmark::State& state) {
        if (instalacao.mensagens.isEmpty()) return false;
        state.SkipWithError(instalacao.mensagens.join(QStringLiteral(" | ")).toStdString().c_str());
        return true;
    }
};

// Created on first use and kept for both benchmarks, which therefore load the same articles.
std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// A new suppliers' order in warehouse 1 and its line entry.
struct Encomenda {
    // The owner passed to MakeDocTables is declared first and so outlives doc and entrada. entrada
    // is built from doc and guardas, and has to come after both.
    QObject dono;
    TDocTables* t;
    TEncomenda doc;
    TGuardasLinha guardas;
    TEntradaLinhas entrada;
    // The tables are opened before the document is bound to them, and the type and series are set
    // before the header is filtered. EBC is the type inserted by Empresa.
    explicit Encomenda(TMyDM& dm)
        : t(MakeDocTables(dm, tdEncomendas, teFornecedor, &dono)), doc(dm), entrada(dm, doc, guardas) {
        t->Open();
        doc.Bind(*t);
        doc.InstallLineHandlers();
        doc.SetTipoDoc(QStringLiteral("EBC"));
        doc.SetSerie(QStringLiteral("A"));
        doc.FilterDocMaster();
        entrada.ModoClientes = false;
    }
    // Starts an empty order, so that each iteration appends to the same starting state. The
    // warehouse is set afterwards because it belongs to the new header.
    void nova() {
        doc.NovoDocumento(true);
        t->Master->setValue(QStringLiteral("ARMAZEM_ID"), 1);
    }
    // The returned function keeps a pointer to this object and must not be called after it is
    // gone. It enters a code through ProdutoChanged, the same path in both benchmarks.
    std::function<bool(const QString&)> resolver() {
        return [this](const QString& c) { return entrada.ProdutoChanged(c, false); };
    }
};

void BM_CarregarPorCategoria(benchmark::State& state) {
    Empresa& e = empresa();
    Encomenda enc(e.dm);
    double soma = 0;
    for (auto _ : state) {
        // Preparing the order is kept out of the library's time; soma excludes it too, because t0
        // is taken later.
        state.PauseTiming();
        enc.nova();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        // The queries run inside the clock: this is the only work that BM_CarregarCodigosDados
        // leaves out of its loop.
        const QList<TFaltaArtigo> faltas =
            ArtigosEmFalta(e.dm.WorkDatabase(), TCargaPor::Categoria, QStringLiteral("1"), {}, 1);
        const TCargaEncomenda r = CarregarLinhasEmFalta(enc.doc, faltas, enc.resolver());
        soma += kvbench::secondsSince(t0);
        // A smaller or larger count would mean a different amount of work, and the ratio would say
        // nothing.
        if (r.linhas != kLinhas || e.falhou(state)) {
            state.SkipWithError(QStringLiteral("%1 linhas de %2").arg(r.linhas).arg(kLinhas).toStdString().c_str());
            return;
        }
    }
    g_carga = soma / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLinhas);
}
// Three loads on each side, fixed, so that both means rest on the same number of orders.
BENCHMARK(BM_CarregarPorCategoria)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same codes and quantities, known beforehand, through the same line entry.
void BM_CarregarCodigosDados(benchmark::State& state) {
    Empresa& e = empresa();
    Encomenda enc(e.dm);
    // Read once before the loop, so the timed part receives ready codes and quantities.
    const QList<TFaltaArtigo> faltas =
        ArtigosEmFalta(e.dm.WorkDatabase(), TCargaPor::Categoria, QStringLiteral("1"), {}, 1);
    double soma = 0;
    for (auto _ : state) {
        state.PauseTiming();
        enc.nova();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const TCargaEncomenda r = CarregarLinhasEmFalta(enc.doc, faltas, enc.resolver());
        soma += kvbench::secondsSince(t0);
        if (r.linhas != kLinhas || e.falhou(state)) {
            state.SkipWithError("linhas em falta");
            return;
        }
    }
    g_digitado = soma / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLinhas);
}
BENCHMARK(BM_CarregarCodigosDados)->Unit(benchmark::kMillisecond)->Iterations(3);

// The ratio shows what the queries add: 1.2 means that they cost a fifth of the time spent on
// entering the lines. Lines per second are taken from the complete load.
KV_BENCH_SUMMARY {
    if (g_carga > 0 && g_digitado > 0)
        std::printf("%d lines (%d references): load by category %.0f ms, the same codes given %.0f ms, ratio %.2f "
                    "(goal <= 1.2); %.0f lines per second\n",
                    kLinhas, kGrelhas * kReferencias, g_carga * 1e3, g_digitado * 1e3, g_carga / g_digitado,
                    kLinhas / g_carga);
}

// Closes the company explicitly, ahead of the destruction of the program's globals.
KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_encomenda_carregar
