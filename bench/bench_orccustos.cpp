// A stored open 5,000-line budget version with 10 cost rows per line and 20 indirect costs,
// shown in the budget editor (offscreen): "Recalcular com Custos Indirectos" through the
// window (its grids frozen) against the document's CalcularDocLinhasCI alone on the same
// document, goal within 1.3x; and "Análise" shown over those 50,000 cost rows against
// Firebird's GROUP BY of the same stored rows, goal within 2x. Same run; times and ratios
// printed.

#include "BenchSupport.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/analysis/engine/PivotEngine.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QTabWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_orccustos {

// Stores one open budget version, shows it in a single editor window and times two pairs of
// operations on it. The recalculation is run through the window's action and then directly on the
// document; the analysis page is set against a grouped query in the database. All benchmarks share
// the installation, and three of them the editor, so each recalculation starts from the state the
// previous one left. The means go into globals that the summary turns into ratios.
const int kLinhas = kvbench::size(5000, 100);
constexpr int kCustosPorLinha = 10, kIndirectos = 20;
// The seeded master row is dated CURRENT_DATE, so taking the year from today keeps the key and the
// date in agreement.
const int kAno = QDate::currentDate().year();
double g_janela = 0, g_motor = 0, g_analise = 0, g_groupBy = 0;

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    std::unique_ptr<TOrcamentosCliForm> editor;

    Empresa() {
        RegistarOrcamentos();
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Cliente')"));
        // FECHADO is 0 so that the version opens for editing; the constructor stops if it does
        // not.
        instalacao.run(
            QStringLiteral("INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, "
                           "DESTINO, ENTIDADE_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) VALUES "
                           "(900, 'OR', 'A', %1, 1, 'A', CURRENT_DATE, 0, 12, 0, 0, 0, 0)")
                .arg(kAno));
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE J INTEGER; BEGIN "
                "WHILE (I <= %1) DO BEGIN "
                "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, "
                "PREFIXO_CAPITULO, CAPITULO, DESCRICAO, QTD, PRECO, TOTAL, IVA_ID, IVA_TAXA, FORCAR_PV, "
                "TEM_LINHAS, READ_ONLY, IGNORA_CI, MARGEM_1) VALUES ('OR', 'A', %2, 1, 'A', :I, 'A', "
                "LPAD(:I, 4, '0'), 'Linha ' || :I, MOD(:I, 7) + 1, 10, 20, 1, 23, 0, 0, 0, 0, 15); "
                "J = 1; WHILE (J <= %3) DO BEGIN "
                "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, "
                "DESCRICAO, TIPO_CODIGO, QTD, PRECO, TOTAL, QTD_TOTAL, INDEXAR_QTD, IVA_ID) VALUES "
                "('OR', 'A', %2, 1, 'A', :I, :I * 100 + :J, 'Custo ' || MOD(:I * 7 + :J, 40), MOD(:J, 5), "
                ":J, 2.5, 2.5 * :J, :J, MOD(:J, 2), 1); J = J + 1; END "
                "I = I + 1; END "
                "J = 1; WHILE (J <= %4) DO BEGIN "
                "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, "
                "DESCRICAO, QTD, PRECO, TOTAL, INDEXAR_QTD, IVA_ID) VALUES ('OR', 'A', %2, 1, 'A', -1, "
                "1000000 + :J, 'Indirecto ' || :J, 1, 100 + :J, 100 + :J, 0, 1); J = J + 1; END "
                "END")
                .arg(kLinhas)
                .arg(kAno)
                .arg(kCustosPorLinha)
                .arg(kIndirectos));
        dm.UserAcessoTotal = true;
        editor = std::make_unique<TOrcamentosCliForm>(dm);
        editor->InitiateDlg(QStringLiteral("OR"), QStringLiteral("A"));
        editor->resize(1366, 768);
        editor->show();
        // Throws instead of letting the benchmarks time a window that has no editable document.
        if (!editor->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 1, kAno) ||
            !editor->EmEdicao())
            throw std::runtime_error("the version is not open in the editor");
        // Handles the events left by showing the window, so that first painting is not charged to
        // the first benchmark.
        QCoreApplication::processEvents();
    }
    // The form was given a reference to dm, so it has to go before the installation that owns dm.
    ~Empresa() { editor.reset(); }
};

std::unique_ptr<Empresa> g_empresa;

Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// trigger runs the connected handler before it returns, and processEvents adds the pending
// repainting, so the time is what a user would wait.
void BM_RecalcularComCIJanela(benchmark::State& state) {
    Empresa& e = empresa();
    g_janela = kvbench::meanSeconds(state, [&] {
        e.editor->RecalcularComCIButton->trigger();
        QCoreApplication::processEvents();
    });
    // If the total is still zero, the action did not spread the 20 indirect rows and its time
    // would mean nothing.
    if (e.editor->Tabelas->Master->value(QStringLiteral("T_CUSTO_INDIRECTO")).toDouble() == 0)
        state.SkipWithError("no indirect cost was spread");
}
BENCHMARK(BM_RecalcularComCIJanela)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same calculation on the same loaded document, called directly and with no event processing
// after it. The difference from the benchmark above is the window's share.
void BM_CalcularDocLinhasCI(benchmark::State& state) {
    Empresa& e = empresa();
    g_motor = kvbench::meanSeconds(state, [&] { e.editor->Orcamento->CalcularDocLinhasCI(); });
}
BENCHMARK(BM_CalcularDocLinhasCI)->Unit(benchmark::kMillisecond)->Iterations(5);

// Going back to tsConteudo is needed because selecting the page that is already current changes
// nothing; without it only the first iteration would show the analysis anew. The return is timed
// too.
void BM_MostrarAnalise(benchmark::State& state) {
    Empresa& e = empresa();
    g_analise = kvbench::meanSeconds(state, [&] {
        e.editor->pcMain->setCurrentWidget(e.editor->tsAnalise);
        QCoreApplication::processEvents();
        e.editor->pcMain->setCurrentWidget(e.editor->tsConteudo);
    });
    // Expects 5,000 * 10 = 50,000 details: the indirect rows are not part of the analysis.
    if (e.editor->AnaliseMotor->Linhas() != kLinhas * kCustosPorLinha)
        state.SkipWithError("the analysis did not read every detail");
}
BENCHMARK(BM_MostrarAnalise)->Unit(benchmark::kMillisecond)->Iterations(5);

// REF_LINHA <> -1 leaves out the indirect rows, so the query covers the same 50,000 details. Five
// types and 40 descriptions give 200 groups at full size.
void BM_GroupBy(benchmark::State& state) {
    Empresa& e = empresa();
    g_groupBy = kvbench::meanSeconds(state, [&] {
        db::Transaction tr(e.dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral("SELECT TIPO_CODIGO, DESCRICAO, SUM(QTD_TOTAL), SUM(TOTAL) FROM "
                                       "ORCAMENTOS_CUSTOS WHERE TIPO_DOC = 'OR' AND SERIE = 'A' AND ANO = :A "
                                       "AND NUMERO = 1 AND VERSAO = 'A' AND REF_LINHA <> -1 "
                                       "GROUP BY TIPO_CODIGO, DESCRICAO"));
        q.setParam(QStringLiteral("A"), kAno);
        q.execute();
        // Fetching all the groups and keeping their sum makes the time cover reading the result,
        // not just running the query.
        double soma = 0;
        while (q.next()) soma += q.value(3).toDouble();
        benchmark::DoNotOptimize(soma);
        tr.commit();
    });
}
BENCHMARK(BM_GroupBy)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each pair is printed only when both of its benchmarks ran, so neither ratio divides by zero.
KV_BENCH_SUMMARY {
    if (g_janela > 0 && g_motor > 0)
        std::printf("\"Recalcular com Custos Indirectos\" on %d lines x %d cost rows and %d indirect rows: "
                    "%.0f ms through the window; CalcularDocLinhasCI alone %.0f ms (ratio %.2f, goal 1.3)\n",
                    kLinhas, kCustosPorLinha, kIndirectos, g_janela * 1e3, g_motor * 1e3, g_janela / g_motor);
    if (g_analise > 0 && g_groupBy > 0)
        std::printf(
            "\"Análise\" over %d cost details: %.0f ms; Firebird's GROUP BY of the stored rows %.0f ms "
            "(ratio %.2f, goal 2)\n",
            kLinhas * kCustosPorLinha, g_analise * 1e3, g_groupBy * 1e3, g_analise / g_groupBy);
}

// The editor is a widget and must be destroyed while the QApplication is alive, which leaving it
// to static destruction would not ensure.
KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_orccustos
