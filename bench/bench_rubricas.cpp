// A coded tree of 5,000 nodes (50 top nodes of 99 children each): opened, saved whole
// when new, and saved after renaming one top node (only that node and its 99
// descendants are written), each against the same database work done by hand.

#include "BenchSupport.h"
#include "masterdata/trees/engine/RubricasTree.h"
#include "platform/db/Db.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_rubricas {

constexpr int kTops = 50;
constexpr int kChildren = 99;
// 50 * (99 + 1) = 5,000. Children are numbered 0 to 98 and top nodes 0 to 49, which fit the two
// and three digits that the hand-written codes use.
constexpr int kNodes = kTops * (kChildren + 1);

// The parameters of one row, as the tree writes it.
void setRow(db::Query& q, const QString& id, const QString& texto, const QString& full, int nivel, int tipo,
            const QVariant& parent) {
    // Parameters are bound by name, so the same function serves the INSERT and the UPDATE although
    // they list them in a different order.
    q.setParam(QStringLiteral("ID"), id);
    q.setParam(QStringLiteral("TEXTO"), texto);
    q.setParam(QStringLiteral("TEXTO_COMPLETO"), full);
    q.setParam(QStringLiteral("NIVEL"), nivel);
    q.setParam(QStringLiteral("FASE"), 0);
    q.setParam(QStringLiteral("TIPO"), tipo);
    q.setParam(QStringLiteral("PARENT_ID"), parent);
    // Runs the statement at once for this row; the transaction and its commit belong to the
    // caller.
    q.execute();
}

struct Bench {
    // Must stay declared before db, which is a reference to the database that scratch holds.
    kvbench::BenchDatabase scratch{QStringLiteral("tree.fdb")};
    db::Database& db = scratch.db();

    Bench() {
        // The script commits the new table itself, so the transactions opened later can use it.
        scratch.script(QStringLiteral(
            "CREATE TABLE TAB_FAMILIAS (ID VARCHAR(30) NOT NULL PRIMARY KEY, TEXTO VARCHAR(100),\n"
            "  TEXTO_COMPLETO VARCHAR(1000), FASE INTEGER DEFAULT 0, NIVEL SMALLINT DEFAULT 0,\n"
            "  TIPO SMALLINT DEFAULT 0, PARENT_ID VARCHAR(30));\n"
            "COMMIT;\n"));
    }

    void empty() {
        db::Transaction tr(db);
        db::Query(tr, QStringLiteral("DELETE FROM TAB_FAMILIAS")).execute();
        tr.commit();
        // Firebird leaves deleted row versions in place until a later transaction visits them.
        // Counting the whole table after the commit makes that cleaning happen here, in the
        // untimed reset, and not in the work measured next.
        db::Transaction sweep(db, db::TransactionOptions::reading());
        db::Query count(sweep, QStringLiteral("SELECT COUNT(*) FROM TAB_FAMILIAS"));
        count.execute();
        count.next();
    }

    // The stored tree, whatever ran before.
    void ensureRows() {
        // Only the number of rows is compared. After a rename benchmark the first top node may
        // still be called Nome 0 or Nome 1, and the table is kept as it is; any other count leads
        // to emptying and filling it again.
        db::Transaction tr(db, db::TransactionOptions::reading());
        db::Query count(tr, QStringLiteral("SELECT COUNT(*) FROM TAB_FAMILIAS"));
        count.execute();
        count.next();
        const int n = count.value(0).toInt();
        // The reading transaction ends before empty() and rawInsert() open their own.
        tr.commit();
        if (n == kNodes) return;
        empty();
        rawInsert();
    }

    // The new tree, in memory.
    static void build(TRubricasTree& tree) {
        for (int t = 0; t < kTops; ++t) {
            // A null parent makes a top node. The returned node is then the parent of its 99
            // children, and no codes are given here: the tree is left to assign them.
            TRubricaNode* top = tree.AddNode(nullptr);
            tree.SetTexto(*top, QStringLiteral("Família %1").arg(t));
            for (int c = 0; c < kChildren; ++c)
                tree.SetTexto(*tree.AddNode(top), QStringLiteral("Sub-família %1").arg(c));
        }
    }

    // The same rows through one prepared INSERT.
    void rawInsert() {
        // Needs an empty table, because the codes are the primary key and are the same on every
        // call. All 5,000 rows go in under one transaction.
        db::Transaction tr(db, db::TransactionOptions::writing());
        db::Query ins(
            tr, QStringLiteral("INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO, NIVEL, FASE, TIPO, "
                               "PARENT_ID) VALUES (:ID, :TEXTO, :TEXTO_COMPLETO, :NIVEL, :FASE, :TIPO, "
                               ":PARENT_ID)"));
        for (int t = 0; t < kTops; ++t) {
            // Top node 7 gets the code 007 and its child 3 gets 007.03, with the full text
            // "Família 7::Sub-família 3". Top rows have NIVEL 0, TIPO 1 and a null parent;
            // children have NIVEL 1, TIPO 0 and the parent's code.
            const QString id = QStringLiteral("%1").arg(t, 3, 10, QLatin1Char('0'));
            const QString text = QStringLiteral("Família %1").arg(t);
            setRow(ins, id, text, text, 0, 1, QVariant());
            for (int c = 0; c < kChildren; ++c) {
                const QString sub = QStringLiteral("Sub-família %1").arg(c);
                setRow(ins, id + QStringLiteral(".%1").arg(c, 2, 10, QLatin1Char('0')), sub,
                       text + "::" + sub, 1, 0, id);
            }
        }
        tr.commit();
    }

    // One top node and its children rewritten by hand.
    void rawRename(const QString& name) {
        // An UPDATE that finds no row is not reported here, so the rows must be stored beforehand;
        // the benchmark calls ensureRows() for that.
        db::Transaction tr(db, db::TransactionOptions::writing());
        db::Query upd(
            tr, QStringLiteral("UPDATE TAB_FAMILIAS SET TEXTO = :TEXTO, TEXTO_COMPLETO = :TEXTO_COMPLETO, "
                               "NIVEL = :NIVEL, FASE = :FASE, TIPO = :TIPO, PARENT_ID = :PARENT_ID "
                               "WHERE ID = :ID"));
        setRow(upd, QStringLiteral("000"), name, name, 0, 1, QVariant());
        // The children keep their own text, but their full text starts with the parent's, so all
        // 99 are rewritten: renaming to Nome 1 turns child 4 into "Nome 1::Sub-família 4".
        for (int c = 0; c < kChildren; ++c) {
            const QString sub = QStringLiteral("Sub-família %1").arg(c);
            setRow(upd, QStringLiteral("000.%1").arg(c, 2, 10, QLatin1Char('0')), sub, name + "::" + sub, 1,
                   0, QStringLiteral("000"));
        }
        tr.commit();
    }

    // Every row read as the tree reads them.
    void rawRead() {
        db::Transaction tr(db, db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral("SELECT ID, TEXTO, TEXTO_COMPLETO, FASE, NIVEL, TIPO, PARENT_ID FROM "
                                       "TAB_FAMILIAS ORDER BY ID"));
        q.execute();
        int n = 0;
        while (q.next()) {
            // The 7 must follow the number of columns in the SELECT. DoNotOptimize keeps the
            // compiler from dropping reads whose values are not used.
            for (int i = 0; i < 7; ++i) benchmark::DoNotOptimize(q.value(i));
            ++n;
        }
        tr.commit();
        // A wrong count is just reported on the error output; the timing goes on.
        if (n != kNodes) std::fprintf(stderr, "read %d rows\n", n);
    }
};

std::unique_ptr<Bench> g_bench;
Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

// Mean seconds of a pass through the tree and by hand. Each benchmark fills one half, and zero
// means that half did not run.
struct Times {
    double tree = 0, raw = 0;
};
Times g_save, g_open, g_rename;

// Runs reset before every pass, the first included, and work after it, and returns the mean
// seconds of work alone. It keeps its own clock besides the library's because the summary needs
// the figure: five passes adding up to 2 s return 0.4.
template <typename Work, typename Reset> double timed(benchmark::State& state, Work work, Reset reset) {
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        sum += kvbench::secondsSince(t0);
    }
    return sum / static_cast<double>(state.iterations());
}

void BM_RubricasSaveNew(benchmark::State& state) {
    Bench& b = bench();
    // Declared outside both lambdas because reset creates the tree that work saves. Each pass gets
    // a new tree over an emptied table, so every node is new to the save.
    std::unique_ptr<TRubricasTree> tree;
    g_save.tree = timed(
        state,
        [&] {
            if (!tree->SaveTree()) state.SkipWithError("save failed");
        },
        [&] {
            b.empty();
            tree = std::make_unique<TRubricasTree>(b.db);
            tree->Load(3);
            Bench::build(*tree);
        });
    // Looks at the last pass: a save of new nodes must take exactly one statement per node, 5,000
    // in all.
    if (tree->LastSaveStatements() != kNodes) state.SkipWithError("not one statement per node");
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_RubricasSaveNew)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RubricasSaveNewRaw(benchmark::State& state) {
    Bench& b = bench();
    // Without emptying first, the second pass would insert codes that already exist and break the
    // primary key.
    g_save.raw = timed(
        state, [&] { b.rawInsert(); }, [&] { b.empty(); });
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_RubricasSaveNewRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RubricasOpen(benchmark::State& state) {
    Bench& b = bench();
    b.ensureRows();
    TRubricasTree tree(b.db);
    // The same tree is loaded again in each pass. The node count checked afterwards would exceed
    // 5,000 if a load added to the nodes already there.
    g_open.tree = timed(
        state, [&] { tree.Load(3); }, [] {});
    if (tree.NodeCount() != kNodes) state.SkipWithError("tree incomplete");
    state.SetItemsProcessed(state.iterations() * kNodes);
}
// The iteration count is left to the library, which may call the function several times; g_open
// keeps the result of the last call.
BENCHMARK(BM_RubricasOpen)->Unit(benchmark::kMillisecond);

void BM_RubricasOpenRaw(benchmark::State& state) {
    Bench& b = bench();
    b.ensureRows();
    g_open.raw = timed(
        state, [&] { b.rawRead(); }, [] {});
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_RubricasOpenRaw)->Unit(benchmark::kMillisecond);

// Renaming the first top node back and forth: its 99 children's full texts follow, the
// other 4,900 rows are not written.
void BM_RubricasSaveRename(benchmark::State& state) {
    Bench& b = bench();
    b.ensureRows();
    TRubricasTree tree(b.db);
    tree.Load(3);
    int turn = 0;
    g_rename.tree = timed(
        state,
        [&] {
            if (!tree.SaveTree()) state.SkipWithError("save failed");
        },
        [&] { tree.SetTexto(*tree.Root().Children().front(), QStringLiteral("Nome %1").arg(++turn % 2)); });
    // 99 children plus the renamed node make 100 statements; more would mean that untouched rows
    // were written too.
    if (tree.LastSaveStatements() != kChildren + 1) state.SkipWithError("rows written that did not change");
    state.SetItemsProcessed(state.iterations() * (kChildren + 1));
}
BENCHMARK(BM_RubricasSaveRename)->Unit(benchmark::kMillisecond);

void BM_RubricasSaveRenameRaw(benchmark::State& state) {
    Bench& b = bench();
    b.ensureRows();
    int turn = 0;
    g_rename.raw = timed(
        state, [&] { b.rawRename(QStringLiteral("Nome %1").arg(++turn % 2)); }, [] {});
    // Counts the 100 rows written, not the 5,000 stored, so the rate compares with the tree's
    // rename.
    state.SetItemsProcessed(state.iterations() * (kChildren + 1));
}
BENCHMARK(BM_RubricasSaveRenameRaw)->Unit(benchmark::kMillisecond);

void print(const char* what, const Times& t) {
    // Both halves are required, which also avoids dividing by zero. A ratio above 1 means the tree
    // is slower: 0.3 s against 0.2 s prints 1.50.
    if (t.tree > 0 && t.raw > 0)
        std::printf("%s: tree %.1f ms, by hand %.1f ms, ratio %.2f\n", what, t.tree * 1e3, t.raw * 1e3,
                    t.tree / t.raw);
}

KV_BENCH_SUMMARY {
    std::printf("Coded tree of %d nodes\n", kNodes);
    print("save of the new tree", g_save);
    print("open", g_open);
    print("save after renaming a top node (100 rows)", g_rename);
}

// Destroys the fixture shared by all six benchmarks, and with it the scratch database object.
KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_rubricas
