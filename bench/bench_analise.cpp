// The customers listing over 1,000,000 customers: its first page read again ("Actualizar":
// its rows through the window's data set and grid, the first 100 in name order) with every
// column shown and with nine of them shown, and the whole opening (prepared again, then
// read), each against the first 100 rows of the very statement the listing ran, read raw
// in the same run (medians of five runs). Prints the ratios.

#include "BenchSupport.h"
#include "analyses/listings/engine/ListagensEntidades.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/db/Db.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_analise {

const int kClientes = kvbench::size(1000000, 1000);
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

    // The first `rows` rows of the statement, every column read, as a bare query does.
    int raw(const QString& sql, int rows) {
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        int n = 0;
        while (n < rows && q.next()) {
            for (int c = 0; c < q.columnCount(); ++c) q.value(c);
            ++n;
        }
        q.close();
        tr.commit();
        return n;
    }
};

std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// The listing's view: every column it shows at first, or only nine of the customer's own
// (as a saved view shows them), whose look-ups are then not read.
const QStringList kNove{"ID",        "PK",    "NOME",        "NIF",       "LOCALIDADE",
                        "TELEFONE1", "EMAIL", "VENDEDOR_ID", "CC_PLAFOND"};

void mostrarNove(TAnaliseBaseForm& a) {
    for (int i = 0; i < a.MyDataSet->fieldCount(); ++i) {
        const QString f = a.MyDataSet->field(i).name();
        a.MyGrid->setColumnVisible(f, kNove.contains(f));
    }
}

// What a first page read: the statement and its columns, per view.
struct Lido {
    QString sql;
    int colunas = 0;
};
Lido g_lido[2];

// The first page read again ("Actualizar") in the view.
void primeiraPagina(benchmark::State& state, bool nove) {
    Empresa& e = empresa();
    TAnaliseBaseForm& a = *e.analise;
    if (!a.MyDataSet || !a.MyDataSet->active()) a.Execute();
    if (nove) mostrarNove(a);
    for (auto _ : state) {
        a.Actualizar->trigger();
        a.MyDataSet->fetchMore(kPagina - a.MyDataSet->displayRowCount());
        if (a.MyDataSet->displayRowCount() < kPagina) {
            state.SkipWithError("the analysis did not fill its first page");
            return;
        }
    }
    Lido& l = g_lido[nove];
    l.sql = a.MyDataSet->rowsSelectSql();
    l.colunas = 0;
    for (int i = 0; i < a.MyDataSet->fieldCount(); ++i)
        if (a.MyDataSet->field(i).isData() && a.MyDataSet->readsField(a.MyDataSet->field(i).name()))
            ++l.colunas;
}

// The same work bare: the first page of the statement the listing ran in the view.
void raw(benchmark::State& state, bool nove) {
    Empresa& e = empresa();
    const Lido& l = g_lido[nove];
    if (l.sql.isEmpty()) {
        state.SkipWithError("the listing's statement is not known: its first page runs before");
        return;
    }
    for (auto _ : state)
        if (e.raw(l.sql, kPagina) < kPagina) {
            state.SkipWithError("the statement did not give a page");
            return;
        }
}

// Five runs of ten each: the medians compare steady states, not a first run's warm-up.
void BM_PrimeiraPagina(benchmark::State& state) {
    primeiraPagina(state, false);
}
BENCHMARK(BM_PrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
void BM_PrimeiraPaginaRaw(benchmark::State& state) {
    raw(state, false);
}
BENCHMARK(BM_PrimeiraPaginaRaw)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_AnaliseAberta(benchmark::State& state) {
    Empresa& e = empresa();
    TAnaliseBaseForm& a = *e.analise;
    for (auto _ : state) {
        a.CloseDataSets();
        a.Execute();
        a.MyDataSet->fetchMore(kPagina - a.MyDataSet->displayRowCount());
        if (a.MyDataSet->displayRowCount() < kPagina) {
            state.SkipWithError("the analysis did not fill its first page");
            return;
        }
    }
}
BENCHMARK(BM_AnaliseAberta)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_NoveColunas(benchmark::State& state) {
    primeiraPagina(state, true);
}
BENCHMARK(BM_NoveColunas)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
void BM_NoveColunasRaw(benchmark::State& state) {
    raw(state, true);
}
BENCHMARK(BM_NoveColunasRaw)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

KV_BENCH_SUMMARY {
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const double pagina = KV_MEDIAN_SECONDS(BM_PrimeiraPagina), raw = KV_MEDIAN_SECONDS(BM_PrimeiraPaginaRaw),
                 aberta = KV_MEDIAN_SECONDS(BM_AnaliseAberta), nove = KV_MEDIAN_SECONDS(BM_NoveColunas),
                 noveRaw = KV_MEDIAN_SECONDS(BM_NoveColunasRaw);
    std::printf(
        "Customers listing over %d customers, first page against the first 100 rows of its own statement "
        "read raw (medians of five runs; goal 2): every column shown (%d read) %.1f ms, %.2fx (raw %.1f "
        "ms), the whole opening, prepared again, %.2fx; nine columns shown (%d read) %.1f ms, %.2fx (raw "
        "%.1f ms)\n",
        kClientes, g_lido[0].colunas, pagina * 1e3, ratio(pagina, raw), raw * 1e3, ratio(aberta, raw),
        g_lido[1].colunas, nove * 1e3, ratio(nove, noveRaw), noveRaw * 1e3);
}

KV_BENCH_CLEANUP {
    if (g_empresa) g_empresa->analise.reset();
    g_empresa.reset();
}

} // namespace bench_analise
