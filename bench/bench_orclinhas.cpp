// One line typed and posted at the end of a 5,000-line budget with 10 cost rows per line,
// through the budget's line-entry controller as the editor drives it: the new line's
// chapter, its quantity typed, its article code resolved and the line posted by that
// (chapter steps, roll-up of its cost rows and the recalculation of the totals). Against the
// document's own CalcularDocLinhas(false) on the same budget in the same run; goal within
// 2x. Milliseconds per line are printed.

#include "BenchSupport.h"
#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_orclinhas {

const int kLinhas = kvbench::size(5000, 100), kArtigos = kvbench::size(500, 20);
constexpr int kCustosPorLinha = 10;

struct Orcamento {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> entrada;
    std::unique_ptr<TOrcEntradaLinhas> controlador;

    Orcamento() {
        instalacao.run(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO"));
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 11, 'Cliente')"));
        instalacao.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A' || :I, 'Artigo ' || :I); "
                           "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA1) "
                           "VALUES ('A' || :I, MOD(:I, 50) + 1, MOD(:I, 50) + 2, MOD(:I, 50) + 5); "
                           "I = I + 1; END END")
                .arg(kArtigos));
        RegistarOrcamentos();
        t = MakeDocTables(dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        if (!doc->NovoDocumento(true)) throw std::runtime_error("no new budget");
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        t->Master->setValue(QStringLiteral("MARGEM_1"), 15);
        MemTable* l = t->MemLinhas;
        MemTable* c = t->MemCustosLinhas;
        doc->BeginWorking();
        for (int i = 1; i <= kLinhas; ++i) {
            l->append();
            l->setValue("PREFIXO_CAPITULO", QStringLiteral("A"));
            l->setValue("CAPITULO", QStringLiteral("%1.%2")
                                        .arg(1 + i / 100, 3, 10, QLatin1Char('0'))
                                        .arg(i % 100, 2, 10, QLatin1Char('0')));
            l->setValue("Codigo", QStringLiteral("A%1").arg(1 + i % kArtigos));
            l->setValue("REF_ARTIGO", QStringLiteral("A%1").arg(1 + i % kArtigos));
            l->setValue("Descricao", QStringLiteral("Trabalho %1").arg(i));
            l->setValue("Qtd", 1 + i % 7);
            l->setValue("Iva", 1);
            l->post();
            const int linha = l->value("Linha").toInt();
            for (int k = 0; k < kCustosPorLinha; ++k) {
                c->append();
                c->setValue("Ref_linha", linha);
                c->setValue("Codigo", QStringLiteral("A%1").arg(1 + (i + k) % kArtigos));
                c->setValue("TIPO_CODIGO", k % 5);
                c->setValue("Indexar_Qtd", k % 2 == 0);
                c->setValue("Qtd", 1 + k);
                c->setValue("Preco", 1.25 * (k + 1));
                c->post();
            }
        }
        doc->EndWorking();
        doc->CalcularDocLinhas(true);
        entrada = std::make_unique<TEntradaLinhas>(dm, *doc, guardas);
        controlador = std::make_unique<TOrcEntradaLinhas>(*doc, *entrada);
    }
    ~Orcamento() {
        controlador.reset();
        entrada.reset();
        doc.reset();
        delete t;
    }

    // The user's line: a new one, its quantity and its code, which posts it.
    void linha(int n) {
        MemTable* l = t->MemLinhas;
        l->last();
        l->append();
        l->setValue("Qtd", 2 + n % 5);
        const QString codigo = QStringLiteral("A%1").arg(1 + n % kArtigos);
        l->setValue("Codigo", codigo);
        controlador->CodigoDigitado(codigo);
        if (l->isEditing()) l->post();
    }
    // The typed line taken away again without any recalculation.
    void retirar() {
        MemTable* l = t->MemLinhas;
        doc->BeginWorking();
        l->deleteRecord();
        doc->EndWorking();
    }
};

std::unique_ptr<Orcamento> g_orcamento;

Orcamento& orcamento() {
    if (!g_orcamento) g_orcamento = std::make_unique<Orcamento>();
    return *g_orcamento;
}

double g_linha = 0, g_calculo = 0;

void BM_LinhaEscritaEGravada(benchmark::State& state) {
    Orcamento& o = orcamento();
    double soma = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        o.linha(++n);
        soma += kvbench::secondsSince(t0);
        state.PauseTiming();
        if (o.t->MemLinhas->recordCount() != kLinhas + 1) state.SkipWithError("the line was not posted");
        o.retirar();
        state.ResumeTiming();
    }
    g_linha = soma / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LinhaEscritaEGravada)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CalcularDocLinhas(benchmark::State& state) {
    Orcamento& o = orcamento();
    g_calculo = kvbench::meanSeconds(state, [&] { o.doc->CalcularDocLinhas(false); });
}
BENCHMARK(BM_CalcularDocLinhas)->Unit(benchmark::kMillisecond)->Iterations(20);

KV_BENCH_SUMMARY {
    if (g_linha > 0 && g_calculo > 0)
        std::printf(
            "One line typed and posted at the end of %d lines with %d cost rows each: %.2f ms per line; "
            "CalcularDocLinhas(false) on the same budget %.2f ms (ratio %.2f, goal 2)\n",
            kLinhas, kCustosPorLinha, g_linha * 1e3, g_calculo * 1e3, g_linha / g_calculo);
}

KV_BENCH_CLEANUP {
    g_orcamento.reset();
}

} // namespace bench_orclinhas
