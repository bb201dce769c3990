// "Processar Preços" over 100,000 articles (every article, and the half of one category
// chosen by the list's filter) against one equivalent set-based UPDATE in the same run;
// and the run with a margin target, whose sale prices are recalculated article by
// article by RECALCULAR_PV_ARTIGO in the same transaction.

#include "BenchSupport.h"
#include "core/common/engine/DataSetConditions.h"
#include "core/common/engine/FibDataSets.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/DBSetup.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/articles/engine/GestaoPrecos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_gestaoprecos {

// Kept even, so that the two categories each hold exactly kArticles / 2 articles, the count
// reported for the filtered runs.
const int kArticles = kvbench::size(100000, 1000);

// Mean seconds per run, for all articles and for one category, each with its hand-written UPDATE.
// Zero means not run, and the summary skips a pair unless both halves are set.
double g_all = 0, g_allRaw = 0, g_cat = 0, g_catRaw = 0;

// Members are destroyed in reverse: the rights object before the dm it was built on, and the
// database before the temporary directory that holds its file.
struct Bench {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kvbench-XXXXXX")};
    db::Database db;
    std::unique_ptr<TMyDM> dm;
    std::unique_ptr<TUserAcessos> acessos;

    Bench() {
        db::ConnectParams p;
        p.database = dir.filePath(QStringLiteral("precos.fdb"));
        // The order is create, switch to asynchronous writes with gfix, then attach, so the
        // setting is already in the file when the benchmark's own connection opens it. Without it,
        // waiting for the disk would blur both sides of the comparison.
        createDatabaseFromScript(p, companySchemaScript(QStringLiteral(KV_DB_SOURCE_DIR)));
        QProcess::execute(QStringLiteral("gfix"),
                          {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"),
                           QStringLiteral("async"), p.database});
        db.attach(p);
        run(QStringLiteral("INSERT INTO TAB_CATEGORIAS_ARTIGOS (ID, DESIGNACAO) VALUES (1, 'Par')"));
        run(QStringLiteral("INSERT INTO TAB_CATEGORIAS_ARTIGOS (ID, DESIGNACAO) VALUES (2, 'Impar')"));
        // Article 0 is A000000 in category 1, article 1 is A000001 in category 2, and so on in
        // turn, so category 'Par' holds the even half. Costs run from 1 to 97 and repeat: article
        // 96 costs 97 and article 97 costs 1 again.
        run(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE C VARCHAR(30); BEGIN WHILE (I < %1) DO "
                "BEGIN "
                "C = 'A' || LPAD(:I, 6, '0'); "
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CATEGORIA_ID) VALUES (:I + 1, :C, 'Artigo ' || :I, "
                "1 + MOD(:I, 2)); "
                "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1, MARGEM_LUCRO1, "
                "MARGEM_LUCRO2) "
                "VALUES (:C, 1 + MOD(:I, 97), 10, 30, 40); I = I + 1; END END")
                .arg(kArticles));
        dm = std::make_unique<TMyDM>();
        // Set before the rights object is built from this dm, so that it never sees the flag
        // unset.
        dm->UserAcessoTotal = true;
        acessos = std::make_unique<TUserAcessos>(*dm);
        // Reads the freshly filled table once, so that the first measured run does not pay for a
        // first pass over the new rows.
        sweep();
    }

    // Runs one statement in a transaction of its own and commits it. BM_ProcessarPrecosSetBased
    // times this whole call, so its figure includes the start of the transaction and the commit.
    void run(const QString& sql) {
        db::Transaction tr(db, db::TransactionOptions::writing());
        db::Query(tr, sql).execute();
        tr.commit();
    }

    // Reads the old row versions once so that their garbage is not collected in a run.
    void sweep() {
        db::Transaction tr(db, db::TransactionOptions::reading());
        // COUNT(*) makes Firebird visit every row, and that visit is what matters here; the number
        // itself is not used.
        db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_PRECOS"));
        q.execute();
        q.next();
    }

    // The price list as the window has it, filtered on the category's name or not.
    std::unique_ptr<FibDataSet> list(bool filtered) {
        // Created without an owner, so the unique_ptr alone deletes it.
        std::unique_ptr<FibDataSet> ds(NewFIBDataSet(nullptr, db));
        PrepareListaPrecos(*ds);
        // The fields are prepared before the filter is applied, because the criterion refers to a
        // column of the list by name.
        ds->prepareFields();
        if (filtered) {
            FilterCriteria c;
            // Matches the name given to category 1 in the seed, and so selects the even-numbered
            // articles. The filtered UPDATE in BM_ProcessarPrecosSetBased uses the same name; the
            // two must stay equal for the ratio to mean anything.
            c.root.addItem(QStringLiteral("NOME_CATEGORIA"), FilterOperator::Equal, QStringLiteral("Par"));
            applyFilterCriteria(*ds, c);
        }
        return ds;
    }
};

std::unique_ptr<Bench> g_bench;
Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every question answered Yes.
int yes(MessageKind, const QString&, const QString&) {
    return AnswerYes;
}

// Arg 0: every article ("todos os registos"); 1: the category's half, by the list's filter.
void BM_ProcessarPrecos(benchmark::State& state) {
    Bench& b = bench();
    // Holds for the rest of the function, so it covers every iteration.
    ScopedMessageSink sink(yes);
    const bool filtered = state.range(0) == 1;
    // The list is built once, outside the timed part; only the price run itself is measured.
    std::unique_ptr<FibDataSet> list = b.list(filtered);
    TGestaoPrecos gp(b.db, *b.acessos);
    // Takes 10 percent off the cost and puts the result in sale price 1: a cost of 50 gives 45,
    // the same as the factor 0.9 in the hand-written UPDATE. The source is the cost and not the
    // price itself, so repeated runs write the same values and do not drift.
    const TProcessarPrecos run{10, TPrecoAccao::Subtrair, TPrecoColuna::PrecoVenda1, TPrecoColuna::PrecoCusto,
                               TPrecoTipo::Percentagem};
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!gp.ProcessarPrecos(run, *list)) state.SkipWithError("falhou");
        // The time is added up by hand because the summary needs it in a global. It stops before
        // the sweep, and PauseTiming keeps the sweep out of the library's own figure too.
        total += seconds(t0);
        state.PauseTiming();
        b.sweep();
        state.ResumeTiming();
    }
    (filtered ? g_cat : g_all) = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * (filtered ? kArticles / 2 : kArticles));
}
// Argument 0 takes all the articles and argument 1 the filtered half. The UPDATE benchmark is
// registered with the same arguments and iterations, so that the pairs match.
BENCHMARK(BM_ProcessarPrecos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same change written by hand as one UPDATE.
void BM_ProcessarPrecosSetBased(benchmark::State& state) {
    Bench& b = bench();
    const bool filtered = state.range(0) == 1;
    // The filtered form reaches the category through the article, since ARTIGOS_PRECOS has only
    // the code. Cost times 0.9 is the 10 percent reduction of BM_ProcessarPrecos.
    const QString sql =
        filtered ? QStringLiteral(
                       "UPDATE ARTIGOS_PRECOS P SET P.PRECO_VENDA1 = P.PRECO_CUSTO * 0.9 WHERE P.CODIGO IN "
                       "(SELECT A.CODIGO FROM ARTIGOS A JOIN TAB_CATEGORIAS_ARTIGOS C ON "
                       "C.ID = A.CATEGORIA_ID WHERE C.DESIGNACAO = 'Par')")
                 : QStringLiteral("UPDATE ARTIGOS_PRECOS P SET P.PRECO_VENDA1 = P.PRECO_CUSTO * 0.9");
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.run(sql);
        total += seconds(t0);
        state.PauseTiming();
        // Each pass leaves an old version of every row it updated, so the sweep follows here just
        // as it does after the engine's run.
        b.sweep();
        state.ResumeTiming();
    }
    (filtered ? g_catRaw : g_allRaw) = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * (filtered ? kArticles / 2 : kArticles));
}
BENCHMARK(BM_ProcessarPrecosSetBased)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A margin target: the UPDATE and the recalculation of every article's sale prices.
void BM_ProcessarPrecosMargem(benchmark::State& state) {
    Bench& b = bench();
    ScopedMessageSink sink(yes);
    std::unique_ptr<FibDataSet> list = b.list(false);
    TGestaoPrecos gp(b.db, *b.acessos);
    // Source and target are the same margin column, so a second run would start from the first
    // one's result, unlike the run from the cost. One iteration keeps the start at the seeded
    // margin of 40.
    const TProcessarPrecos run{5, TPrecoAccao::Adicionar, TPrecoColuna::MargemLucro2,
                               TPrecoColuna::MargemLucro2, TPrecoTipo::Percentagem};
    for (auto _ : state)
        if (!gp.ProcessarPrecos(run, *list)) state.SkipWithError("falhou");
    // Nothing is stored for the summary: this benchmark has no UPDATE to be compared with, and its
    // time appears only in the library's own table.
    state.SetItemsProcessed(state.iterations() * kArticles);
}
BENCHMARK(BM_ProcessarPrecosMargem)->Unit(benchmark::kMillisecond)->Iterations(1);

KV_BENCH_SUMMARY {
    if (g_all > 0 && g_allRaw > 0)
        std::printf(
            "%d articles, every one: Processar Preços %.0f ms, one UPDATE %.0f ms, ratio %.2f (goal <= 2)\n",
            kArticles, g_all * 1e3, g_allRaw * 1e3, g_all / g_allRaw);
    if (g_cat > 0 && g_catRaw > 0)
        std::printf("%d articles, one category by the filter: Processar Preços %.0f ms, one UPDATE %.0f ms, "
                    "ratio %.2f (goal <= 2)\n",
                    kArticles / 2, g_cat * 1e3, g_catRaw * 1e3, g_cat / g_catRaw);
}

// Closes the database and removes its temporary directory at a set point, not during the
// destruction of globals.
KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_gestaoprecos
