// Showing a stored 5,000-line budget version with 20,000 cost rows in the budget editor
// (offscreen: the key looked up, the version read, its lines and cost rows loaded into the
// grids' tables, the mode set and the version held) against the document's own load of the
// same version on bound tables, in the same run. Prints both times and the ratio.

#include "BenchSupport.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_orcamento_mostrar {

const int kLinhas = kvbench::size(5000, 100);
constexpr int kCustosPorLinha = 4;
const int kAno = QDate::currentDate().year();
double g_editor = 0, g_motor = 0;

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();

    Empresa() {
        RegistarOrcamentos();
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Cliente')"));
        instalacao.run(
            QStringLiteral("INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, "
                           "DESTINO, ENTIDADE_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) VALUES "
                           "(900, 'OR', 'A', %1, 1, 'A', CURRENT_DATE, 0, 12, 1, 1, 0, 0)")
                .arg(kAno));
        // The lines and their cost rows, written by the database itself.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE J INTEGER; BEGIN "
                "WHILE (I <= %1) DO BEGIN "
                "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, "
                "PREFIXO_CAPITULO, CAPITULO, DESCRICAO, QTD, PRECO, TOTAL, IVA_TAXA, FORCAR_PV, "
                "TEM_LINHAS, READ_ONLY, IGNORA_CI) VALUES ('OR', 'A', %2, 1, 'A', :I, 'A', "
                "LPAD(:I, 3, '0'), 'Linha ' || :I, 2, 10, 20, 23, 0, 0, 0, 0); "
                "J = 1; WHILE (J <= %3) DO BEGIN "
                "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, "
                "DESCRICAO, QTD, PRECO, TOTAL) VALUES ('OR', 'A', %2, 1, 'A', :I, :I * 10 + :J, "
                "'Custo', 1, 2.5, 2.5); J = J + 1; END "
                "I = I + 1; END END")
                .arg(kLinhas)
                .arg(kAno)
                .arg(kCustosPorLinha));
    }
    bool falhou(benchmark::State& state) {
        if (instalacao.mensagens.isEmpty()) return false;
        state.SkipWithError(instalacao.mensagens.join(QStringLiteral(" | ")).toStdString().c_str());
        return true;
    }
};

std::unique_ptr<Empresa> g_empresa;

Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// The rows a memory table holds: the editor's cost grid shows those of the focused line.
int todasAsLinhas(MemTable& t) {
    const bool filtrada = t.filtered();
    t.setFiltered(false);
    const int n = t.recordCount();
    t.setFiltered(filtrada);
    return n;
}

void BM_MostrarNoEditor(benchmark::State& state) {
    Empresa& e = empresa();
    e.dm.UserAcessoTotal = true;
    TOrcamentosCliForm editor(e.dm);
    editor.InitiateDlg(QStringLiteral("OR"), QStringLiteral("A"));
    double soma = 0;
    for (auto _ : state) {
        editor.NovoDocumento();
        QCoreApplication::processEvents();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok =
            editor.ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 1, kAno);
        soma += kvbench::secondsSince(t0);
        if (e.falhou(state) || !ok || editor.Tabelas->MemLinhas->recordCount() != kLinhas ||
            todasAsLinhas(*editor.Tabelas->MemCustosLinhas) != kLinhas * kCustosPorLinha) {
            if (!state.error_occurred()) state.SkipWithError("the editor did not show the whole version");
            break;
        }
        editor.hide();
    }
    g_editor = soma / double(state.iterations());
}
BENCHMARK(BM_MostrarNoEditor)->Unit(benchmark::kMillisecond)->Iterations(5);

// The document alone: the master on the version's key, its VAT rows, lines and cost rows.
void BM_CarregarNoMotor(benchmark::State& state) {
    Empresa& e = empresa();
    QObject dono;
    TDocTables* t = MakeDocTables(e.dm, tdOrcamentos, teCliente, &dono);
    t->Open();
    TOrcamento doc(e.dm);
    doc.Bind(*t);
    doc.InstallLineHandlers();
    doc.SetTipoDoc(QStringLiteral("OR"));
    doc.SetSerie(QStringLiteral("A"));
    doc.FilterDocMaster();
    FibDataSet* m = t->Master;
    double soma = 0;
    for (auto _ : state) {
        doc.NovoDocumento(true);
        m->cancel();
        const auto t0 = std::chrono::steady_clock::now();
        m->close();
        m->setParam(QStringLiteral("NUMERO"), 1);
        m->setParam(QStringLiteral("ANO"), kAno);
        m->setParam(QStringLiteral("VERSAO"), QStringLiteral("A"));
        m->open();
        doc.BeginWorking();
        doc.InitTotaisDoc();
        doc.SetEntidade(m->value(QStringLiteral("ENTIDADE_ID")));
        doc.LoadIvas();
        doc.LoadLinhas();
        doc.LoadCustos();
        doc.EndWorking();
        soma += kvbench::secondsSince(t0);
        if (e.falhou(state) || t->MemLinhas->recordCount() != kLinhas) {
            if (!state.error_occurred()) state.SkipWithError("the document did not load the version");
            break;
        }
    }
    g_motor = soma / double(state.iterations());
}
BENCHMARK(BM_CarregarNoMotor)->Unit(benchmark::kMillisecond)->Iterations(5);

KV_BENCH_SUMMARY {
    if (g_editor > 0 && g_motor > 0)
        std::printf("%d-line budget version with %d cost rows shown in the editor in %.0f ms; loaded by the "
                    "document alone in %.0f ms (the editor at %.2fx the document's time)\n",
                    kLinhas, kLinhas * kCustosPorLinha, g_editor * 1000, g_motor * 1000, g_editor / g_motor);
}

KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_orcamento_mostrar
