// The customers listing over 1,000,000 customers: its first page read again ("Actualizar":
// its rows through the window's data set and grid, the first 100 in name order), and the
// whole opening (prepared again, then read), each against the raw select of those 100
// rows in the same order, in the same run. Prints the ratios.

#include "BenchSupport.h"
#include "analyses/listings/engine/ListagensEntidades.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

namespace {

constexpr int kClientes = 1000000;
constexpr int kPagina = 100;

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    QWidget casa;
    std::unique_ptr<TAnaliseBaseForm> analise;

    Empresa() {
        instalacao.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                           "WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO CLIENTES (ID, PK, NOME, NIF, LOCALIDADE, CC_PLAFOND) VALUES "
                           "(:I + 1000, 'B' || :I, 'Cliente ' || MOD(:I * 7919, %1), 500000000 + :I, "
                           "'Localidade ' || MOD(:I, 300), MOD(:I, 997)); I = I + 1; END "
                           "END")
                .arg(kClientes));
        instalacao.run(QStringLiteral("SET STATISTICS INDEX IX_CLIENTES_NOME"));
        analise = std::make_unique<TAnaliseBaseForm>(dm, ListagensEntidades().front(), &casa);
    }

    int raw(const QString& sql) {
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        int n = 0;
        while (q.next()) {
            for (int c = 0; c < q.columnCount(); ++c) q.value(c);
            ++n;
        }
        tr.commit();
        return n;
    }
};

std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

double g_pagina = 0, g_analise = 0, g_raw = 0;

void BM_AnalisePrimeiraPagina(benchmark::State& state) {
    Empresa& e = empresa();
    TAnaliseBaseForm& a = *e.analise;
    if (!a.MyDataSet || !a.MyDataSet->active()) a.Execute();
    g_pagina = kvbench::meanSeconds(state, [&] {
        a.Actualizar->trigger();
        a.MyDataSet->fetchMore(kPagina - a.MyDataSet->displayRowCount());
    });
    if (a.MyDataSet->displayRowCount() < kPagina)
        state.SkipWithError("the analysis did not fill its first page");
}
BENCHMARK(BM_AnalisePrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AnaliseAberta(benchmark::State& state) {
    Empresa& e = empresa();
    TAnaliseBaseForm& a = *e.analise;
    g_analise = kvbench::meanSeconds(state, [&] {
        a.CloseDataSets();
        a.Execute();
        a.MyDataSet->fetchMore(kPagina - a.MyDataSet->displayRowCount());
    });
    if (a.MyDataSet->displayRowCount() < kPagina)
        state.SkipWithError("the analysis did not fill its first page");
}
BENCHMARK(BM_AnaliseAberta)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RawPrimeiraPagina(benchmark::State& state) {
    Empresa& e = empresa();
    g_raw = kvbench::meanSeconds(state, [&] {
        e.raw(QStringLiteral(
            "SELECT FIRST 100 C.ID, C.PK AS ENTIDADE_PK, C.NOME, C.NIF, C.LOCALIDADE, C.TELEFONE1, "
            "C.EMAIL, C.VENDEDOR_ID, C.CC_PLAFOND FROM CLIENTES C ORDER BY C.NOME"));
    });
}
BENCHMARK(BM_RawPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("Customers listing over %d customers: first page %.2fx the raw select of 100 rows (goal 2); "
                "the whole opening, prepared again, %.2fx\n",
                kClientes, ratio(g_pagina, g_raw), ratio(g_analise, g_raw));
    if (g_empresa) g_empresa->analise.reset();
    g_empresa.reset();
    benchmark::Shutdown();
    return 0;
}
