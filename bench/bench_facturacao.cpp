// The sales by line over 1,000,000 lines (100,000 invoices of 5,000 customers, 2,000
// articles in 20 families, three years): the list's first page (100 rows in its order)
// through the window's data set, plain and with a filter-row condition on the family's
// name, each against the raw SELECT FIRST 100 of the lines joined to their documents in
// the same order and condition; and the pivot by line read and pivoted year by month
// against the database's GROUP BY of the same select (the fastest of two runs each), with
// the memory the pivot took.
// KV_BENCH_LINHAS sets another number of lines (ten per invoice); KV_BENCH_PLANO=1 prints
// the server's plan of each first page's statement.

#include "BenchSupport.h"
#include "analyses/AnalysesSql.h"
#include "analyses/billing/engine/AnalisesFacturacao.h"
#include "analyses/billing/engine/GraficosPivotsFacturacao.h"
#include "core/analysis/engine/PivotEngine.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <malloc.h>

using namespace kv;
using namespace kv::pivot;

// Named after the file: the files of a program are compiled together.
namespace bench_facturacao {

constexpr int kPagina = 100;
// The first pages take milliseconds: the fastest of many runs, so that a loaded machine's
// pauses do not decide the ratio.
constexpr int kVezesPagina = 30;
const QString kFamilia = QStringLiteral("Familia 7");

int Linhas() {
    const int n = qEnvironmentVariableIntValue("KV_BENCH_LINHAS");
    return n > 0 ? n : kvbench::size(1000000, 5000);
}

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    QWidget casa;
    std::unique_ptr<TAnaliseBaseForm> lista;

    Empresa() {
        const int documentos = Linhas() / 10;
        instalacao.run(
            QStringLiteral("INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, SINAL) "
                           "VALUES (990, 'BFT', 'Factura', 0, 0, 1)"));
        instalacao.run(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
            "WHILE (I < 20) DO BEGIN INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES "
            "('F' || :I, 'Familia ' || :I, 'Familia ' || :I); I = I + 1; END "
            "I = 0; WHILE (I < 2000) DO BEGIN INSERT INTO ARTIGOS (ID, CODIGO, NOME, FAMILIA_ID) VALUES "
            "(:I + 1000, 'A' || :I, 'Artigo ' || :I, 'F' || MOD(:I, 20)); I = I + 1; END "
            "I = 0; WHILE (I < 5000) DO BEGIN INSERT INTO CLIENTES (ID, PK, NOME, NIF, ANIVERSARIO) VALUES "
            "(:I + 1000, 'B' || :I, 'Cliente ' || :I, 500000000 + :I, DATEADD(MOD(:I, 15000) DAY TO DATE "
            "'1950-01-01')); I = I + 1; END END"));
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE D DATE; BEGIN "
                "WHILE (I < %1) DO BEGIN D = DATEADD(MOD(:I, 1095) DAY TO DATE '2024-01-01'); "
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, MES, DATA, ESTADO, DESTINO, "
                "VALOR_DELTA, "
                "ENTIDADE_ID, MOEDA_ID, CAMBIO, TOTAL, TOTAL_BASE) VALUES ('BFT', 'A', EXTRACT(YEAR FROM "
                ":D), "
                ":I + 1, EXTRACT(MONTH FROM :D), :D, 1, 0, 1, 1000 + MOD(:I, 5000), 'EUR', 1, 123, 123); "
                "K = 1; WHILE (K <= 10) DO BEGIN "
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, DESTINO, "
                "ENTIDADE_ID, "
                "CODIGO, REF_ARTIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, PRECO_BASE, TOTAL, TOTAL_BASE, "
                "IVA_TAXA) "
                "VALUES ('BFT', 'A', EXTRACT(YEAR FROM :D), :I + 1, :K, :D, 0, 1000 + MOD(:I, 5000), "
                "'A' || MOD(:I * 7 + :K, 2000), 'A' || MOD(:I * 7 + :K, 2000), 'Artigo', :K, :K, 1.5, 1.5, "
                "1.5 * :K, 1.5 * :K, 23); K = K + 1; END "
                "I = I + 1; END END")
                .arg(documentos));
        instalacao.run(QStringLiteral("SET STATISTICS INDEX IDX_DOCUMENTOS_LINHAS_DATA"));
        lista = std::make_unique<TAnaliseBaseForm>(
            dm, AnaliseFacturacao(TTipoFacturacao::Facturas, TVistaFacturacao::Artigos, true), &casa);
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

double g_memoria = 0;

// The fastest run by the clock and by the processor time of this thread (the embedded
// server works in the caller's thread): on a loaded machine the waits for a processor
// land in the first, so the ratios are printed by both.
struct Melhor {
    double relogio = 0, cpu = 0;
};
Melhor g_pagina, g_filtrada, g_raw, g_rawFiltrada, g_pivot, g_groupBy;

double CpuDaThread() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename Work> Melhor Fastest(benchmark::State& state, Work work) {
    Melhor m;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuDaThread();
        work();
        const double cpu = CpuDaThread() - c0, relogio = kvbench::secondsSince(t0);
        if (m.relogio == 0 || relogio < m.relogio) m.relogio = relogio;
        if (m.cpu == 0 || cpu < m.cpu) m.cpu = cpu;
    }
    return m;
}

const char* kRaw =
    "SELECT FIRST 100 L.*, D.ENTIDADE_ID AS ENTIDADE, D.ESTADO, D.VALOR_DELTA FROM DOCUMENTOS_LINHAS L "
    "JOIN DOCUMENTOS D ON (D.TIPO_DOC = L.TIPO_DOC AND D.SERIE = L.SERIE AND D.ANO = L.ANO AND "
    "D.NUMERO = L.NUMERO) %1 ORDER BY L.DATA, L.NUMERO, L.ID";

// The statement and the server's plan for it, on stderr (KV_BENCH_PLANO).
void MostrarPlano(const QString& sql) {
    if (qEnvironmentVariableIsEmpty("KV_BENCH_PLANO")) return;
    db::Transaction tr(empresa().dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, sql);
    std::fprintf(stderr, "%s\n%s\n\n", qPrintable(sql), qPrintable(q.plan(true)));
}
void MostrarPlano(TAnaliseBaseForm& a) {
    MostrarPlano(a.MyDataSet->rowsSelectSql());
}

// Out of line, so that a profile (callgrind's --toggle-collect) can take it alone.
[[gnu::noinline]] void PrimeiraPagina(TAnaliseBaseForm& a) {
    a.Actualizar->trigger();
    a.MyDataSet->fetchMore(kPagina - a.MyDataSet->displayRowCount());
}

void BM_ListaPrimeiraPagina(benchmark::State& state) {
    TAnaliseBaseForm& a = *empresa().lista;
    if (!a.MyDataSet || !a.MyDataSet->active()) a.Execute();
    a.MyGrid->clearFilter();
    g_pagina = Fastest(state, [&] { PrimeiraPagina(a); });
    if (a.MyDataSet->displayRowCount() < kPagina) state.SkipWithError("the list did not fill its first page");
    MostrarPlano(a);
}
BENCHMARK(BM_ListaPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(kVezesPagina);

void BM_ListaFiltrada(benchmark::State& state) {
    TAnaliseBaseForm& a = *empresa().lista;
    if (!a.MyDataSet || !a.MyDataSet->active()) a.Execute();
    a.MyGrid->setFilterText(QStringLiteral("NOME_DA_FAMILIA"), kFamilia);
    g_filtrada = Fastest(state, [&] { PrimeiraPagina(a); });
    if (a.MyDataSet->displayRowCount() < kPagina) state.SkipWithError("the list did not fill its first page");
    MostrarPlano(a);
    a.MyGrid->clearFilter();
}
BENCHMARK(BM_ListaFiltrada)->Unit(benchmark::kMillisecond)->Iterations(kVezesPagina);

void BM_RawPrimeiraPagina(benchmark::State& state) {
    Empresa& e = empresa();
    const QString sql = QString::fromLatin1(kRaw).arg(QString());
    g_raw = Fastest(state, [&] { e.raw(sql); });
    MostrarPlano(sql);
}
BENCHMARK(BM_RawPrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(kVezesPagina);

void BM_RawFiltrada(benchmark::State& state) {
    Empresa& e = empresa();
    const QString sql = QString::fromLatin1(kRaw).arg(
        QStringLiteral("JOIN ARTIGOS AR ON (AR.CODIGO = L.REF_ARTIGO) JOIN TAB_FAMILIAS F ON (F.ID = "
                       "AR.FAMILIA_ID AND F.TEXTO_COMPLETO = '%1')")
            .arg(kFamilia));
    g_rawFiltrada = Fastest(state, [&] { e.raw(sql); });
    MostrarPlano(sql);
}
BENCHMARK(BM_RawFiltrada)->Unit(benchmark::kMillisecond)->Iterations(kVezesPagina);

double Residente() {
    return double(mallinfo2().uordblks + mallinfo2().hblkhd);
}

void BM_PivotPorArtigos(benchmark::State& state) {
    Empresa& e = empresa();
    const QString select = AnalysesSql("ANALISE_FACTSTK_CLI");
    const TAnaliseMembro membro = PivotFacturacao(TTipoFacturacao::Facturas, TVistaFacturacao::Artigos, true);
    g_pivot = Fastest(state, [&] {
        const double antes = Residente();
        TPivotEngine motor(membro.camposPivot);
        // As the pivot window reads: the member's select as its data set, only the
        // columns of the fields it uses as it opens fetched.
        kv::FibDataSet ds(e.dm.WorkDatabase());
        ds.setSelectSql(select);
        motor.LerColunas(ds, membro.soColunasVistas);
        motor.Pivotar();
        g_memoria = std::max(g_memoria, Residente() - antes);
        benchmark::DoNotOptimize(motor.ItensColunas().size());
    });
}
BENCHMARK(BM_PivotPorArtigos)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GroupByNaBase(benchmark::State& state) {
    Empresa& e = empresa();
    QString select = AnalysesSql("ANALISE_FACTSTK_CLI");
    select.truncate(select.lastIndexOf(QLatin1String("ORDER BY")));
    g_groupBy = Fastest(state, [&] {
        const int n = e.raw(QStringLiteral("SELECT EXTRACT(YEAR FROM V.DATA), EXTRACT(MONTH FROM V.DATA), "
                                           "SUM(V.TOTAL_BASE) FROM (%1) V GROUP BY 1, 2")
                                .arg(select));
        benchmark::DoNotOptimize(n);
    });
}
BENCHMARK(BM_GroupByNaBase)->Unit(benchmark::kMillisecond)->Iterations(2);

KV_BENCH_SUMMARY {
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("Sales by line over %d lines (fastest runs compared, by thread CPU time; by the clock in "
                "brackets): first page %.2fx the raw select of 100 rows (%.2fx), with the family condition "
                "%.2fx (%.2fx) (goal 2); the pivot year by month read and pivoted %.0f ms, %.2fx the "
                "database's GROUP BY (%.2fx) (goal 2), peak memory %.1f MB\n",
                Linhas(), ratio(g_pagina.cpu, g_raw.cpu), ratio(g_pagina.relogio, g_raw.relogio),
                ratio(g_filtrada.cpu, g_rawFiltrada.cpu), ratio(g_filtrada.relogio, g_rawFiltrada.relogio),
                g_pivot.cpu * 1e3, ratio(g_pivot.cpu, g_groupBy.cpu),
                ratio(g_pivot.relogio, g_groupBy.relogio), g_memoria / 1e6);
}

KV_BENCH_CLEANUP {
    if (g_empresa) g_empresa->lista.reset();
    g_empresa.reset();
}

} // namespace bench_facturacao
