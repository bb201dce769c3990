// The customers' budget list over 100,000 budget versions: its first page through the list
// window against the raw select of the view's first 100 rows in the same order, in the
// same run. Prints the ratio (the list should stay within twice the raw select).

#include "BenchSupport.h"
#include "budgets/windows/ListasOrcamentos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_listas_orcamentos {

// A company with customers and budget versions is seeded once, on first use, and the list window
// is built over it. One benchmark refreshes the window and fills its first page; the other reads
// the view with a plain select through Empresa::raw(). Both check that a full page came back, so
// neither mean can stem from an empty result. The summary divides the two means, and the window is
// released before the installation.
const int kVersoes = kvbench::size(100000, 1000);
// kRaw repeats this number in its FIRST 100.
constexpr int kPagina = 100;

// The list is built on the installation's dm, so it is declared last and destroyed first.
struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    std::unique_ptr<TFastListOrcsCliForm> lista;

    // Integer division pairs the rows: I = 1 and I = 2 both give number 1, as versions B and A, so
    // 100,000 rows make 50,000 numbers. The dates repeat after 3,000 days, so many versions share
    // a date and NUMERO decides their order. Every tenth row has DESTINO 1, which leaves 90,000
    // for customers.
    Empresa() {
        instalacao.run(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                                      "WHILE (I <= 500) DO BEGIN "
                                      "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (:I + 100, :I + 100, "
                                      "'Cliente ' || :I); I = I + 1; END "
                                      "END"));
        // Two versions of every number, one in ten for a supplier.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                "WHILE (I <= %1) DO BEGIN "
                "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, ESTADO, DESTINO, "
                "ENTIDADE_ID, TOTAL, FECHADO, ADJUDICADO, FORCAR_PRECO) VALUES ('OR', 'A', 2026, (:I + 1) / "
                "2, "
                "IIF(MOD(:I, 2) = 0, 'A', 'B'), DATEADD(MOD(:I / 2, 3000) DAY TO DATE '2018-01-01'), 1, "
                "IIF(MOD(:I, 10) = 0, 1, 0), MOD(:I, 500) + 101, MOD(:I, 997), 1, 0, 0); "
                "I = I + 1; END "
                "END")
                .arg(kVersoes));
        // Recomputes the index's selectivity now that the rows are in; Firebird's optimizer would
        // otherwise plan with the older figure.
        instalacao.run(QStringLiteral("SET STATISTICS INDEX IDX_ORCAMENTOS_DATA_DESC"));
        lista = std::make_unique<TFastListOrcsCliForm>(dm);
    }

    // Reads all columns of each row, not just the row itself, and returns the count that the raw
    // benchmark checks.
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

// Mean seconds; zero until the benchmark has run.
double g_lista = 0, g_raw = 0;

// The order has to match the list's own, or the ratio would compare different work.
const QString kRaw =
    QStringLiteral("SELECT FIRST 100 V.* FROM V_FASTLISTORCS_CLI V ORDER BY V.DATA DESC, V.NUMERO DESC");

void BM_ListaOrcamentosPrimeiraPagina(benchmark::State& state) {
    TFastListOrcsCliForm& l = *empresa().lista;
    g_lista = kvbench::meanSeconds(state, [&] {
        l.Refrescar();
        // Asks for the rows missing from a page of 100, so the time covers a full page however
        // many rows the refresh itself brought in.
        l.ibtDocList->fetchMore(kPagina - l.ibtDocList->displayRowCount());
    });
    if (l.ibtDocList->displayRowCount() < kPagina)
        state.SkipWithError("the list did not fill its first page");
}
BENCHMARK(BM_ListaOrcamentosPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RawOrcamentosPrimeiraPagina(benchmark::State& state) {
    Empresa& e = empresa();
    // Keeps the count of the last pass for the check after the loop.
    int linhas = 0;
    g_raw = kvbench::meanSeconds(state, [&] { linhas = e.raw(kRaw); });
    if (linhas < kPagina) state.SkipWithError("the raw select did not fill its first page");
}
BENCHMARK(BM_RawOrcamentosPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(30);

// Prints 0.00 when there is no raw time to divide by.
KV_BENCH_SUMMARY {
    std::printf("Customer budget list over %d versions: first page %.2fx the raw select of the view\n",
                kVersoes, g_raw > 0 ? g_lista / g_raw : 0.0);
}

KV_BENCH_CLEANUP {
    if (g_empresa) g_empresa->lista.reset();
    g_empresa.reset();
}

} // namespace bench_listas_orcamentos
