// Posting the 1,001st line of a 1,000-line customer invoice with the invoicing line rules
// hooked in (the kit's line handlers, the rules' post steps, the recalculation of lines
// and totals, the line check), against the engine's recalculation of the same document
// alone, in the same run. Prints milliseconds per post and the ratio (goal: within 1.5x).
#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "invoicing/engine/RegrasLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_linhas {

const int kLinhas = kvbench::size(1000, 50);

double ms(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Factura {
    kvbench::BenchInstalacao instalacao;
    TMyDM* dm = &instalacao.dm();
    QObject owner;
    TDocTables* t = nullptr;
    std::unique_ptr<TDocumento> doc;
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> entrada;
    std::unique_ptr<TRegrasLinhas> regras;

    Factura() {
        t = MakeDocTables(*dm, tdVendasCompras, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("FT"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        doc->NovoDocumento(true);
        MemTable* l = t->MemLinhas;
        if (l->isEditing()) l->cancel();
        // The lines as a load writes them: the engine's own, no handler.
        doc->BeginWorking();
        for (int i = 0; i < kLinhas; ++i) linha(i);
        doc->EndWorking();
        doc->CalcularDocLinhas(true);
        entrada = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        regras = std::make_unique<TRegrasLinhas>(*doc, *entrada);
        regras->User_MSN = regras->User_VAC = true;
    }
    void linha(int i) {
        MemTable* l = t->MemLinhas;
        l->append();
        l->setValue(QStringLiteral("Descricao"), QStringLiteral("Linha %1").arg(i));
        l->setValue(QStringLiteral("Armazem"), 1);
        l->setValue(QStringLiteral("Iva"), 1);
        l->setValue(QStringLiteral("Taxa_Iva"), 23.0);
        l->setValue(QStringLiteral("iva_obs"), QStringLiteral("-"));
        l->setValue(QStringLiteral("Qtd"), double(i % 7 + 1));
        l->setValue(QStringLiteral("Preco"), 10.0 + i % 13);
        l->post();
    }
};

void BM_PostarLinha(benchmark::State& state) {
    Factura f;
    double regras = 0, motor = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.linha(kLinhas);
        regras += ms(t0);
        // Back to 1,000 lines, silently, for the next round.
        f.doc->BeginWorking();
        f.t->MemLinhas->last();
        f.t->MemLinhas->deleteRecord();
        f.doc->EndWorking();
        const auto t1 = std::chrono::steady_clock::now();
        f.doc->CalcularDocLinhas(false);
        motor += ms(t1);
        ++n;
    }
    state.counters["ms_por_linha"] = regras / n;
    state.counters["ms_motor"] = motor / n;
    state.counters["razao"] = motor > 0 ? regras / motor : 0;
    std::printf("linha 1001: %.2f ms por linha, motor %.2f ms, razão %.2f (objectivo 1.5)\n", regras / n,
                motor / n, motor > 0 ? regras / motor : 0);
}
BENCHMARK(BM_PostarLinha)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace bench_linhas
