// A new version of a 5,000-line budget version with 10 cost rows per line and 3 VAT rows:
// the engine's unit of work (highest letter, the four INSERT … SELECT statements, retries
// on a taken letter) against the same four statements run in one plain transaction in the
// same run. Prints the ratio (goal <= 1.3).

#include "BenchSupport.h"
#include "budgets/BudgetsSql.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/OrcVersoes.h"
#include "core/session/engine/MainModule.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_orcamento_versao {

// Seeds two budgets of the same shape, numbers 1 and 2, in a bench installation built on first use
// and kept for both benchmarks. The engine's benchmark copies number 1 and the plain one number 2,
// so neither has to deal with version letters the other has stored. Each benchmark leaves its
// elapsed seconds in a global, and the summary divides the two.
const int kLinhas = kvbench::size(5000, 100);
constexpr int kCustosPorLinha = 10;
double g_motor = 0, g_cru = 0;

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    // Starts at B because the seeded version is A. It is kept with the installation, not in the
    // benchmark, so a second call of the benchmark function goes on to an unused letter.
    char proxima = 'B'; // the letter the plain copy writes next

    Empresa() {
        RegistarOrcamentos();
        dm.SetUserName(QStringLiteral("BENCH"));
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente')"));
        instalacao.run(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                      "VALUES ('ORB', 'Orçamento', 1, 0)"));
        for (int numero : {1, 2}) {
            instalacao.run(
                QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, "
                               "DESTINO, ENTIDADE_ID, ESTADO) VALUES ('ORB', 'A', 2026, %1, 'A', "
                               "'2026-03-02', 0, 11, 1)")
                    .arg(numero));
            // With 5,000 lines this writes 50,000 cost rows per budget. Cost rows are numbered
            // from 1 again under each line, so REF_LINHA is needed with LINHA to tell them apart.
            // The arg calls fill the lowest marker left, so their order must stay lines, cost
            // rows, budget number.
            instalacao.run(
                QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE C INTEGER; BEGIN WHILE (I <= %1) DO "
                    "BEGIN "
                    "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, LINHA, "
                    "CAPITULO, "
                    "CODIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, TOTAL, TIPO_CODIGO) VALUES ('ORB', 'A', 2026, "
                    "%3, "
                    "'A', '2026-03-02', :I, LPAD(:I, 5, '0'), 'C' || :I, 'Trabalho', 4, 4, 25, 100, 0); "
                    "C = 1; WHILE (C <= %2) DO BEGIN "
                    "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, "
                    "CODIGO, QTD, QTD_LINHA, PRECO, TIPO_CODIGO) VALUES ('ORB', 'A', 2026, %3, 'A', :I, :C, "
                    "'M' || :C, 2, 4, 5, MOD(:C, 5)); C = C + 1; END I = I + 1; END END")
                    .arg(kLinhas)
                    .arg(kCustosPorLinha)
                    .arg(numero));
            for (int taxa : {23, 13, 6})
                instalacao.run(
                    QStringLiteral("INSERT INTO ORCAMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, "
                                   "TAXA) VALUES ('ORB', 'A', 2026, %1, 'A', %2)")
                        .arg(numero)
                        .arg(taxa));
        }
    }
};

std::unique_ptr<Empresa> g_empresa;

// The benchmarks call this before their loops, which keeps the seeding out of the measured time.
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

using Relogio = std::chrono::steady_clock;
double segundos(Relogio::time_point desde) {
    return std::chrono::duration<double>(Relogio::now() - desde).count();
}

// The source is always version A of budget 1. The clock covers the whole call, and g_motor holds
// the last iteration's time, not a mean.
void BM_NovaVersaoMotor(benchmark::State& state) {
    Empresa& e = empresa();
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        const TNovaVersao r = CriarNovaVersao(
            e.dm.WorkDatabase(), {QStringLiteral("ORB"), QStringLiteral("A"), 2026, 1, QStringLiteral("A")},
            QStringLiteral("BENCH"), QDate(2026, 3, 3), QDateTime::currentDateTime());
        g_motor = segundos(t0);
        if (r.resultado != TNovaVersao::Resultado::Criada) state.SkipWithError(r.erro.toStdString().c_str());
    }
    // Counts lines and their cost rows: 5,000 * (10 + 1) = 55,000 per version. The master and VAT
    // rows are left out.
    state.SetItemsProcessed(state.iterations() * kLinhas * (kCustosPorLinha + 1));
}
// One iteration, since each one stores another full version and so enlarges the tables the next
// would work on.
BENCHMARK(BM_NovaVersaoMotor)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same four statements on the other budget, the letter given, in one transaction.
void BM_NovaVersaoCru(benchmark::State& state) {
    Empresa& e = empresa();
    for (auto _ : state) {
        // The letter is used up before the clock starts: the first pass writes B and leaves C for
        // the next.
        const QString nova(QLatin1Char(e.proxima++));
        const auto t0 = Relogio::now();
        // Opening the transaction and committing it both fall inside the timed span, so the plain
        // figure includes the cost of making the copy permanent.
        db::Transaction tr(e.dm.WorkDatabase(), db::TransactionOptions::writing());
        for (const char* nome : {"OrcVersoes.CopiarMestre", "OrcVersoes.CopiarLinhas",
                                 "OrcVersoes.CopiarCustos", "OrcVersoes.CopiarIvas"}) {
            db::Query q(tr, BudgetsSql(nome));
            q.setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("ORB"));
            q.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
            q.setParam(QStringLiteral("ANO"), 2026);
            q.setParam(QStringLiteral("NUMERO"), 2);
            q.setParam(QStringLiteral("VERSAO"), QStringLiteral("A"));
            q.setParam(QStringLiteral("NOVA"), nova);
            // HOJE stands for all three stamp parameters: a statement that used AGORA or OPERADOR
            // without HOJE would run with them unset.
            if (q.hasParam(QStringLiteral("HOJE"))) {
                q.setParam(QStringLiteral("HOJE"), QDate(2026, 3, 3));
                q.setParam(QStringLiteral("AGORA"), QDateTime::currentDateTime());
                q.setParam(QStringLiteral("OPERADOR"), QStringLiteral("BENCH"));
            }
            q.execute();
        }
        tr.commit();
        g_cru = segundos(t0);
    }
    state.SetItemsProcessed(state.iterations() * kLinhas * (kCustosPorLinha + 1));
}
BENCHMARK(BM_NovaVersaoCru)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both times must be above zero, so a run filtered to one benchmark prints nothing and never
// divides by zero.
KV_BENCH_SUMMARY {
    if (g_motor > 0 && g_cru > 0)
        std::printf(
            "a new version of a %d-line budget with %d cost rows a line: %.0f ms, the plain statements "
            "%.0f ms, ratio %.2f (goal <= 1.3)\n",
            kLinhas, kCustosPorLinha, g_motor * 1e3, g_cru * 1e3, g_motor / g_cru);
}

KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_orcamento_versao
