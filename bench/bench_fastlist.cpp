// The sales fast list over 200,000 documents: its first page (the list opened and its
// first batch read, newest first), a new sort by the total, and a typed prefix of the
// customer's name in the filter row, each against the raw select of its first 100 rows
// with the same order and condition, in the same run. Prints each ratio.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_fastlist {

const int kDocumentos = kvbench::size(200000, 1000);
// The raw selects below have the same 100 written in their FIRST clause; change them together, or
// the two sides read different numbers of rows.
constexpr int kPagina = 100;

// The sales list as the program makes it.
class TListaVendas : public TFastListDocsBaseForm {
public:
    // FormCreate is called from this constructor and not from the base one because virtual calls
    // reach the overrides below only once the base part is built.
    explicit TListaVendas(TMyDM& dm) : TFastListDocsBaseForm(dm) { FormCreate(); }
    void InitListMode() override {
        setWindowTitle(QStringLiteral("LISTAGEM RÁPIDA DE DOCUMENTOS DE VENDAS"));
    }
    void SetListSQL() override {
        ibtDocList->setSelectSql(DocumentsSql("FastListDocs.DocumentosCli"));
        ibtDocList->setParam(QStringLiteral("CLASSE_DOC"), 0);
    }
    // Every document is inserted with ESTADO 1, so this condition drops no row, and the raw
    // selects can do without it and still cover the same documents.
    QString GetAutoFilter() override { return QStringLiteral("(V.ESTADO=1)"); }
};

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    // Declared last and so destroyed first, while the data module it was built on still exists.
    std::unique_ptr<TListaVendas> lista;

    Empresa() {
        // 500 customers, four in five documents invoices, the rest delivery notes.
        instalacao.run(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                                      "WHILE (I <= 500) DO BEGIN "
                                      "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (:I + 100, :I + 100, "
                                      "'Cliente ' || :I); I = I + 1; END "
                                      "END"));
        // At 200,000 documents this makes 160,000 invoices and 40,000 notes. Each of the 3,000
        // dates holds 66 or 67 documents, so the number is needed to settle the order within a
        // date. Customers run from 101 to 600 with 400 documents each; as 5 divides 500, a
        // customer has either invoices only or notes only.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                "WHILE (I <= %1) DO BEGIN "
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "TOTAL) VALUES (IIF(MOD(:I, 5) = 0, 'GR', 'FT'), 'A', 2026, :I, "
                "DATEADD(MOD(:I, 3000) DAY TO DATE '2018-01-01'), 1, 0, MOD(:I, 500) + 101, MOD(:I, 997)); "
                "I = I + 1; END "
                "END")
                .arg(kDocumentos));
        // Firebird does not keep an index's selectivity up to date while rows go in. Without this
        // the optimizer would plan with the figure from before the fill.
        instalacao.run(QStringLiteral("SET STATISTICS INDEX IDX_DOCUMENTOS_DATA_NUMERO_DESC"));
        lista = std::make_unique<TListaVendas>(dm);
    }

    // The first rows of a raw select, read.
    int raw(const QString& sql) {
        // A transaction of its own for each call, so its start and commit are part of the raw
        // time.
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        int n = 0;
        while (q.next()) {
            // Every column is read, not just the row stepped over, so that the raw side also pays
            // for getting the values out.
            for (int c = 0; c < q.columnCount(); ++c) q.value(c);
            ++n;
        }
        tr.commit();
        return n;
    }
};

std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    // The first benchmark to run fills the database here, before its timed part begins; the others
    // share the same list.
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

double g_lista = 0, g_rawLista = 0, g_ordem = 0, g_rawOrdem = 0, g_filtro = 0, g_rawFiltro = 0;

// DESTINO is 0 in every inserted row, so only the type narrows this select, to four documents in
// five.
const QString kRawLista =
    QStringLiteral("SELECT FIRST 100 D.* FROM DOCUMENTOS D WHERE D.DESTINO = 0 AND D.TIPO_DOC = 'FT' "
                   "ORDER BY D.DATA DESC, D.NUMERO DESC");
// The inserted totals are MOD(I, 997), so they repeat: at 200,000 documents 160 invoices carry the
// highest, 996, and the 100 rows read all come from that tie.
const QString kRawOrdem = QStringLiteral(
    "SELECT FIRST 100 D.* FROM DOCUMENTOS D WHERE D.DESTINO = 0 AND D.TIPO_DOC = 'FT' ORDER BY D.TOTAL DESC");
// The prefix fits eleven customers, 12 and 120 to 129. Of these, 121 and 126 have only delivery
// notes, which leaves nine with 400 invoices each: 3,600 candidates for the 100 rows at full size.
const QString kRawFiltro =
    QStringLiteral("SELECT FIRST 100 D.*, C.NOME FROM DOCUMENTOS D JOIN CLIENTES C ON C.ID = D.ENTIDADE_ID "
                   "WHERE D.DESTINO = 0 AND D.TIPO_DOC = 'FT' AND UPPER(C.NOME) STARTING WITH 'CLIENTE 12' "
                   "ORDER BY D.DATA DESC, D.NUMERO DESC");

// The list read again and its first page shown.
void primeiraPagina(TListaVendas& l) {
    l.Refrescar();
    // Only what the page still lacks is asked for: with 64 rows already shown, 36 more.
    l.ibtDocList->fetchMore(kPagina - l.ibtDocList->displayRowCount());
}

void BM_ListaPrimeiraPagina(benchmark::State& state) {
    Empresa& e = empresa();
    TListaVendas& l = *e.lista;
    // The list object is shared, so a filter or sort left by another benchmark has to go before
    // the default order is timed.
    l.DocListGrid->clearFilter();
    l.DocListGrid->clearSorting();
    g_lista = kvbench::meanSeconds(state, [&] { primeiraPagina(l); });
    if (l.ibtDocList->displayRowCount() < kPagina)
        state.SkipWithError("the list did not fill its first page");
}
BENCHMARK(BM_ListaPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RawPrimeiraPagina(benchmark::State& state) {
    Empresa& e = empresa();
    g_rawLista = kvbench::meanSeconds(state, [&] { e.raw(kRawLista); });
}
BENCHMARK(BM_RawPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ListaNovaOrdem(benchmark::State& state) {
    Empresa& e = empresa();
    TListaVendas& l = *e.lista;
    l.DocListGrid->clearFilter();
    // The direction flips at each pass, so that every pass asks for an order different from the
    // one before.
    bool desc = true;
    g_ordem = kvbench::meanSeconds(state, [&] {
        // The header clicked: the total, one way then the other.
        l.DocListGrid->setSorting(
            {{QStringLiteral("TOTAL"), desc ? Qt::DescendingOrder : Qt::AscendingOrder}});
        l.ibtDocList->fetchMore(kPagina - l.ibtDocList->displayRowCount());
        desc = !desc;
    });
    l.DocListGrid->clearSorting();
}
BENCHMARK(BM_ListaNovaOrdem)->Unit(benchmark::kMillisecond)->Iterations(20);

// Only the descending order is read here, while the list's time is a mean over both directions.
void BM_RawNovaOrdem(benchmark::State& state) {
    Empresa& e = empresa();
    g_rawOrdem = kvbench::meanSeconds(state, [&] { e.raw(kRawOrdem); });
}
BENCHMARK(BM_RawNovaOrdem)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ListaPrefixoDoNome(benchmark::State& state) {
    Empresa& e = empresa();
    TListaVendas& l = *e.lista;
    l.DocListGrid->clearSorting();
    // The flag alternates the two prefixes, so the filter text really changes at each pass:
    // "cliente 1" fits 111 customers (1, 10 to 19, 100 to 199), "cliente 12" fits eleven.
    bool longo = true;
    g_filtro = kvbench::meanSeconds(state, [&] {
        // Typed one letter more, then one less.
        l.DocListGrid->setFilterText(QStringLiteral("NOME_ENTIDADE"),
                                     longo ? QStringLiteral("cliente 12") : QStringLiteral("cliente 1"));
        l.ibtDocList->fetchMore(kPagina - l.ibtDocList->displayRowCount());
        longo = !longo;
    });
    l.DocListGrid->clearFilter();
}
BENCHMARK(BM_ListaPrefixoDoNome)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RawPrefixoDoNome(benchmark::State& state) {
    Empresa& e = empresa();
    g_rawFiltro = kvbench::meanSeconds(state, [&] { e.raw(kRawFiltro); });
}
BENCHMARK(BM_RawPrefixoDoNome)->Unit(benchmark::kMillisecond)->Iterations(20);

// A ratio whose raw benchmark did not run prints as 0.00 instead of dividing by zero.
KV_BENCH_SUMMARY {
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("Sales list over %d documents: first page %.2fx the raw select, a new sort %.2fx, a typed "
                "name prefix %.2fx\n",
                kDocumentos, ratio(g_lista, g_rawLista), ratio(g_ordem, g_rawOrdem),
                ratio(g_filtro, g_rawFiltro));
}

// The list goes before the installation and data module it works on.
KV_BENCH_CLEANUP {
    if (g_empresa) g_empresa->lista.reset();
    g_empresa.reset();
}

} // namespace bench_fastlist
