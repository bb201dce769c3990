// The customers' order list over 200,000 orders: its first page, a new sort by the total
// and a typed prefix of the customer's name, and the order picker's first page when
// 190,000 of them are fully satisfied, each against the raw select of its first 100 rows
// with the same order and condition, in the same run. Prints each ratio.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "stock/windows/ListasStock.h"

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_listas_encomendas {

// Two windows, the order list and the order picker, are built once over one seeded company and
// shared by the benchmarks. Each window benchmark has a raw partner that runs a fixed select
// through Empresa::raw(), and each pair leaves its means in two globals for the summary. As the
// list window is shared, its filter and sorting are state that passes from one benchmark to the
// next, so the benchmarks clear what could distort the following one.
const int kEncomendas = kvbench::size(200000, 1000);
// The raw selects spell the same number as FIRST 100, so the two have to change together.
constexpr int kPagina = 100;

// The windows are declared after the installation and are built on its dm, so they must not
// outlive it.
struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    std::unique_ptr<TFastListEncsCliForm> lista;
    std::unique_ptr<TSelectEncsCliForm> picker;

    Empresa() {
        instalacao.run(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                      "VALUES ('ECX', 'Encomenda', 4, 0)"));
        // Customers get the ids 101 to 600, the range that MOD(I, 500) + 101 yields in the orders:
        // order 499 belongs to 600 and order 500 to 101.
        instalacao.run(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                                      "WHILE (I <= 500) DO BEGIN "
                                      "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (:I + 100, :I + 100, "
                                      "'Cliente ' || :I); I = I + 1; END "
                                      "END"));
        // The newest 190,000 fully satisfied: the picker looks past them all.
        instalacao.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                           "WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, SITUACAO, DESTINO, "
                           "ENTIDADE_ID, TOTAL, QTD_TOTAL, QTD_SATISFEITA, QTD_PENDENTE) VALUES ('ECX', 'A', 2026, "
                           ":I, DATEADD(TRUNC(:I / 60) DAY TO DATE '2018-01-01'), 1, IIF(:I > 10000, 2, 0), 0, "
                           "MOD(:I, 500) + 101, MOD(:I, 997), 10, IIF(:I > 10000, 10, 0), IIF(:I > 10000, 0, 10)); "
                           "I = I + 1; END "
                           "END")
                .arg(kEncomendas));
        // Firebird keeps an index's selectivity as it was last computed, so it is refreshed after
        // the bulk insert and before the windows run their queries.
        instalacao.run(QStringLiteral("SET STATISTICS INDEX IDX_ENCOMENDAS_DATA_DESC"));
        lista = std::make_unique<TFastListEncsCliForm>(dm);
        picker = std::make_unique<TSelectEncsCliForm>(dm);
    }

    // Reads each column of each row, so that the raw side also pays for fetching the values, and
    // returns the number of rows.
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

double g_lista = 0, g_rawLista = 0, g_ordem = 0, g_rawOrdem = 0, g_filtro = 0, g_rawFiltro = 0, g_picker = 0,
       g_rawPicker = 0;

// Each raw select has to keep the order and condition of the window it is compared with; otherwise
// the ratio sets two different jobs against each other.
const QString kRawLista = QStringLiteral(
    "SELECT FIRST 100 V.* FROM V_FASTLISTENCS_CLI V ORDER BY V.DATA DESC, V.NUMERO DESC");
const QString kRawOrdem =
    QStringLiteral("SELECT FIRST 100 E.* FROM ENCOMENDAS E WHERE E.DESTINO = 0 ORDER BY E.TOTAL DESC");
// The prefix is in capitals because the name is compared through UPPER. It matches customers 12
// and 120 to 129, eleven of the 500.
const QString kRawFiltro =
    QStringLiteral("SELECT FIRST 100 E.*, C.NOME FROM ENCOMENDAS E JOIN CLIENTES C ON C.ID = E.ENTIDADE_ID "
                   "WHERE E.DESTINO = 0 AND UPPER(C.NOME) STARTING WITH 'CLIENTE 12' "
                   "ORDER BY E.DATA DESC, E.NUMERO DESC");
// Satisfied orders carry SITUACAO 2 and fail this condition, so in the full set the first match in
// this order is number 10,000.
const QString kRawPicker =
    QStringLiteral("SELECT FIRST 100 V.* FROM V_FASTLISTENCS_CLI V WHERE (V.ESTADO=1) AND (V.SITUACAO=0 OR "
                   "V.SITUACAO=1) ORDER BY V.DATA DESC, V.NUMERO DESC");

// A filter or sorting left on the shared list would change the query, so both are cleared before
// the clock starts.
void BM_ListaPrimeiraPagina(benchmark::State& state) {
    TFastListEncsCliForm& l = *empresa().lista;
    l.DocListGrid->clearFilter();
    l.DocListGrid->clearSorting();
    g_lista = kvbench::meanSeconds(state, [&] {
        l.Refrescar();
        // Tops the page up to 100 rows: with 40 already shown it asks for 60 more.
        l.ibtDocList->fetchMore(kPagina - l.ibtDocList->displayRowCount());
    });
    // Checked once, after the loop, on what the last iteration left in the list.
    if (l.ibtDocList->displayRowCount() < kPagina) state.SkipWithError("the list did not fill its first page");
}
BENCHMARK(BM_ListaPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RawPrimeiraPagina(benchmark::State& state) {
    Empresa& e = empresa();
    g_rawLista = kvbench::meanSeconds(state, [&] { e.raw(kRawLista); });
}
BENCHMARK(BM_RawPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ListaNovaOrdem(benchmark::State& state) {
    TFastListEncsCliForm& l = *empresa().lista;
    l.DocListGrid->clearFilter();
    // The direction flips on each pass, so setSorting is given a real change every time:
    // descending first, then ascending.
    bool desc = true;
    g_ordem = kvbench::meanSeconds(state, [&] {
        l.DocListGrid->setSorting({{QStringLiteral("TOTAL"), desc ? Qt::DescendingOrder : Qt::AscendingOrder}});
        l.ibtDocList->fetchMore(kPagina - l.ibtDocList->displayRowCount());
        desc = !desc;
    });
    l.DocListGrid->clearSorting();
}
BENCHMARK(BM_ListaNovaOrdem)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RawNovaOrdem(benchmark::State& state) {
    Empresa& e = empresa();
    g_rawOrdem = kvbench::meanSeconds(state, [&] { e.raw(kRawOrdem); });
}
BENCHMARK(BM_RawNovaOrdem)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ListaPrefixoDoNome(benchmark::State& state) {
    TFastListEncsCliForm& l = *empresa().lista;
    l.DocListGrid->clearSorting();
    // The two texts alternate so that each pass changes the filter. The shorter one matches 111
    // customers (1, 10 to 19 and 100 to 199), the longer one eleven.
    bool longo = true;
    g_filtro = kvbench::meanSeconds(state, [&] {
        l.DocListGrid->setFilterText(QStringLiteral("NOME_ENTIDADE"),
                                     longo ? QStringLiteral("cliente 12") : QStringLiteral("cliente 1"));
        l.ibtDocList->fetchMore(kPagina - l.ibtDocList->displayRowCount());
        longo = !longo;
    });
    l.DocListGrid->clearFilter();
}
BENCHMARK(BM_ListaPrefixoDoNome)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RawPrefixoDoNome(benchmark::State& state) {
    Empresa& e = empresa();
    g_rawFiltro = kvbench::meanSeconds(state, [&] { e.raw(kRawFiltro); });
}
BENCHMARK(BM_RawPrefixoDoNome)->Unit(benchmark::kMillisecond)->Iterations(10);

// The timer is queued before SelectDocs is called and fires once the dialog's event loop runs;
// reject() then closes the dialog and lets the call return. The row count is taken before closing.
// If the timer did not fire, linhas would stay 0 and the check below would report it.
void BM_PickerPrimeiraPagina(benchmark::State& state) {
    TSelectEncsCliForm& p = *empresa().picker;
    int linhas = 0;
    g_picker = kvbench::meanSeconds(state, [&] {
        // Shown, its first page read, closed.
        QTimer::singleShot(0, &p, [&] {
            p.ibtDocList->fetchMore(kPagina - p.ibtDocList->displayRowCount());
            linhas = p.ibtDocList->displayRowCount();
            p.reject();
        });
        p.SelectDocs({}, {}, QString(), true, true);
    });
    if (linhas < kPagina) state.SkipWithError("the picker did not fill its first page");
}
BENCHMARK(BM_PickerPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RawPickerPrimeiraPagina(benchmark::State& state) {
    Empresa& e = empresa();
    g_rawPicker = kvbench::meanSeconds(state, [&] { e.raw(kRawPicker); });
}
BENCHMARK(BM_RawPickerPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(10);

KV_BENCH_SUMMARY {
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("Customer order list over %d orders: first page %.2fx the raw select, a new sort %.2fx, a typed "
                "name prefix %.2fx; the order picker's first page %.2fx\n",
                kEncomendas, ratio(g_lista, g_rawLista), ratio(g_ordem, g_rawOrdem), ratio(g_filtro, g_rawFiltro),
                ratio(g_picker, g_rawPicker));
}

KV_BENCH_CLEANUP {
    if (g_empresa) {
        // Both windows work on the installation's dm, so they are released ahead of it. g_empresa
        // is empty when no benchmark here ran.
        g_empresa->lista.reset();
        g_empresa->picker.reset();
    }
    g_empresa.reset();
}

} // namespace bench_listas_encomendas
