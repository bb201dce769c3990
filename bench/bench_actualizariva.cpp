// The VAT-rate change (21 to 23, prices included) over 100,000 articles, half selling
// VAT-inclusive, against the raw cost of the same changes as plain set-based UPDATEs
// on known rate ids in one transaction, in the same run. Prints the ratio.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/tables/engine/ActualizarIVA.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_actualizariva {

// Both sizes are multiples of 10, which makes the shares expected by confere() whole numbers.
const int kArtigos = kvbench::size(100000, 500);

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Empresa {
    // Its writes asynchronous: both runs measure the work rather than the disk.
    kvbench::BenchInstalacao instalacao;
    // These two point into `instalacao` and so must be declared after it.
    QStringList& mensagens = instalacao.mensagens;
    TMyDM* dm = &instalacao.dm();

    // The fixed ids matter to the rest of the struct: 1 is 21% with prices excluding VAT, 2 is 21%
    // with VAT included, 3 is 6%. repor() and emBruto() name them directly.
    Empresa() {
        dm->UserAcessoTotal = true;
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::writing());
        db::ScriptRunner(tr).run(
            QStringLiteral("DELETE FROM TAB_IVAS;\n"
                           "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (1, "
                           "'N', 21, 0, 'PT', 2);\n"
                           "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (2, "
                           "'I', 21, 1, 'PT', 2);\n"
                           "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (3, "
                           "'R', 6, 0, 'PT', 0);\n"
                           "SET TERM ^ ;\n"
                           "EXECUTE BLOCK AS\n"
                           "DECLARE I INTEGER = 0;\n"
                           "BEGIN\n"
                           "  WHILE (I < %1) DO BEGIN\n"
                           "    INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A' || :I, 'Artigo');\n"
                           "    INSERT INTO ARTIGOS_PRECOS (CODIGO) VALUES ('A' || :I);\n"
                           "    I = I + 1;\n"
                           "  END\n"
                           "END^\n"
                           "SET TERM ; ^\n")
                .arg(kArtigos));
        // Committed first, because repor() works in a transaction of its own and has to see these
        // rows.
        tr.commit();
        repor();
    }

    void run(const QString& sql) {
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::writing());
        db::Query(tr, sql).execute();
        tr.commit();
    }

    // Back to the starting point: every article at 21 (even ones selling inclusive,
    // one in three buying inclusive, one in ten at 6), its prices as first set, no 23 rows.
    void repor() {
        // The test for multiples of 10 comes first and wins. ID 30 gets rate 3 on both sides, ID
        // 12 gets rate 2 on both, and ID 7 gets rate 1 on both. For sales, ten consecutive ids
        // split into one at rate 3, four at rate 2 and five at rate 1, the shares confere() counts
        // on.
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::writing());
        for (const char* sql :
             {"UPDATE ARTIGOS SET IVA_COMPRA_ID = IIF(MOD(ID, 10) = 0, 3, IIF(MOD(ID, 3) = 0, 2, 1)), "
              "IVA_VENDA_ID = IIF(MOD(ID, 10) = 0, 3, IIF(MOD(ID, 2) = 0, 2, 1))",
              "UPDATE ARTIGOS_PRECOS SET PRECO_VENDA1 = 12.10, PRECO_VENDA2 = 11.5, PRECO_VENDA3 = 11, "
              "PRECO_VENDA4 = 10.5, PRECO_VENDA5 = 10, PRECO_CUSTO = 8, PRECO_COMPRA = 7.5",
              "UPDATE TAB_GERAL SET IVA_VENDA_ID = 2, IVA_COMPRA_ID = 1, IVA_PORTES_ID = 1, IVA_ISENTO_ID = "
              "3",
              // Last: a rate in use cannot go.
              "DELETE FROM TAB_IVAS WHERE ID > 3"})
            db::Query(tr, QString::fromLatin1(sql)).execute();
        tr.commit();
        // Old versions collected now, not during the measured run.
        db::Transaction sweep(dm->WorkDatabase(), db::TransactionOptions::reading());
        // Counting reads through the whole table, and it is such visits that let Firebird drop row
        // versions nobody needs any more. The transaction is opened after the commit above, so the
        // replaced versions are already obsolete.
        for (const char* t : {"ARTIGOS", "ARTIGOS_PRECOS"}) {
            db::Query q(sweep, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
            q.execute();
            q.next();
        }
    }

    QVariant valor(const QString& sql) {
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        // No row gives an invalid QVariant, which toInt() turns into 0.
        return q.next() ? q.value(0) : QVariant();
    }

    // The same changes by hand: the two new rows, then each table once on known ids.
    void emBruto() {
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::writing());
        db::Query nova(tr, QStringLiteral("INSERT INTO TAB_IVAS (DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) "
                                          "VALUES ('IVA A 23% NOR', 23, :IN, 'PT', 2) RETURNING ID"));
        // Indexed by INCLUIDO: ids[0] is the new rate excluding VAT, ids[1] the one including it.
        qint64 ids[2];
        for (int in : {0, 1}) {
            nova.setParam(QStringLiteral("IN"), in);
            nova.execute();
            ids[in] = nova.value(0).toLongLong();
        }
        // Only prices that include VAT move, by taking out 21% and adding 23%: 12.10 / 1.21 is 10,
        // and 10 * 1.23 is 12.30, the figure confere() looks for.
        db::Query(
            tr,
            QStringLiteral(
                "UPDATE ARTIGOS_PRECOS P SET "
                "P.PRECO_VENDA1 = ARREDONDAR(P.PRECO_VENDA1 / 1.21 * 1.23, 2), "
                "P.PRECO_VENDA2 = ARREDONDAR(P.PRECO_VENDA2 / 1.21 * 1.23, 2), "
                "P.PRECO_VENDA3 = ARREDONDAR(P.PRECO_VENDA3 / 1.21 * 1.23, 2), "
                "P.PRECO_VENDA4 = ARREDONDAR(P.PRECO_VENDA4 / 1.21 * 1.23, 2), "
                "P.PRECO_VENDA5 = ARREDONDAR(P.PRECO_VENDA5 / 1.21 * 1.23, 2) "
                "WHERE EXISTS (SELECT 1 FROM ARTIGOS A WHERE A.CODIGO = P.CODIGO AND A.IVA_VENDA_ID = 2)"))
            .execute();
        // Cost and purchase prices follow the purchase rate, which can differ from the sales rate
        // of the same article, hence a separate statement.
        db::Query(
            tr,
            QStringLiteral(
                "UPDATE ARTIGOS_PRECOS P SET "
                "P.PRECO_CUSTO = ARREDONDAR(P.PRECO_CUSTO / 1.21 * 1.23, 2), "
                "P.PRECO_COMPRA = ARREDONDAR(P.PRECO_COMPRA / 1.21 * 1.23, 2) "
                "WHERE EXISTS (SELECT 1 FROM ARTIGOS A WHERE A.CODIGO = P.CODIGO AND A.IVA_COMPRA_ID = 2)"))
            .execute();
        // Must come after both price updates: they find their articles by the old rate id 2, which
        // this statement replaces. DECODE hands back other ids unchanged, so rate 3 stays.
        db::Query artigos(
            tr, QStringLiteral("UPDATE ARTIGOS SET "
                               "IVA_VENDA_ID = DECODE(IVA_VENDA_ID, 1, :N0, 2, :N1, IVA_VENDA_ID), "
                               "IVA_COMPRA_ID = DECODE(IVA_COMPRA_ID, 1, :N0, 2, :N1, IVA_COMPRA_ID) "
                               "WHERE IVA_VENDA_ID IN (1, 2) OR IVA_COMPRA_ID IN (1, 2)"));
        artigos.setParam(QStringLiteral("N0"), ids[0]);
        artigos.setParam(QStringLiteral("N1"), ids[1]);
        artigos.execute();
        // The defaults go to the matching new rates, 2 to N1 and 1 to N0. IVA_ISENTO_ID points at
        // rate 3 and is left alone.
        db::Query geral(tr, QStringLiteral("UPDATE TAB_GERAL SET IVA_VENDA_ID = :N1, IVA_COMPRA_ID = :N0, "
                                           "IVA_PORTES_ID = :N0"));
        geral.setParam(QStringLiteral("N0"), ids[0]);
        geral.setParam(QStringLiteral("N1"), ids[1]);
        geral.execute();
        tr.commit();
    }

    // Both runs leave the same prices and references.
    bool confere() {
        // Four in ten articles sell at the VAT-inclusive rate and nine in ten sell at 21% before
        // the change. With 500 articles that means 200 prices of 12.3 and 450 sales rates at 23%.
        // Multiplying before dividing keeps the integer arithmetic exact.
        return valor(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_PRECOS WHERE PRECO_VENDA1 = 12.3"))
                       .toInt() == kArtigos * 4 / 10 &&
               valor(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS A JOIN TAB_IVAS T ON T.ID = A.IVA_VENDA_ID "
                                    "WHERE T.TAXA = 23"))
                       .toInt() == kArtigos * 9 / 10;
    }
};

std::unique_ptr<Empresa> g_empresa;

// Built at first use and shared by both benchmarks, so the costly filling happens once. They call
// it before their timed loops, which keeps it out of the figures.
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// Mean seconds per run, left at 0 for a benchmark that did not run; the summary then prints
// nothing, as when a filter keeps only one of the two.
double g_iva = 0, g_raw = 0;

template <typename Work> double timed(benchmark::State& state, Empresa& e, Work work) {
    double sum = 0;
    for (auto _ : state) {
        // Every iteration needs the old rates back, as the work has already replaced them; the
        // pause keeps that reset out of the library's time.
        state.PauseTiming();
        e.repor();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        // The sum is taken before the check, so the mean returned covers work() alone, whereas the
        // library's own time also includes confere().
        sum += seconds(t0);
        if (!e.confere()) {
            state.SkipWithError(
                ("wrong result " + e.mensagens.join(QStringLiteral(" | "))).toStdString().c_str());
            // SkipWithError only marks the run as failed; leaving the loop is up to the benchmark.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kArtigos);
    return sum / double(state.iterations());
}

void BM_ActualizarIVA(benchmark::State& state) {
    Empresa& e = empresa();
    TActualizarIVA iva(*e.dm);
    g_iva = timed(state, e, [&] {
        // Any other outcome fails the run, with the installation's gathered messages as the
        // reason, and main then withholds the summary.
        if (iva.Executar(21, 23, true, QStringLiteral("23")) != TActualizarIVA::TResultado::Concluida)
            state.SkipWithError(e.mensagens.join(QStringLiteral(" | ")).toStdString().c_str());
    });
}
// A fixed count spares the library's search for one, in which each extra iteration would cost a
// full repor(). A smoke run lowers it to 1.
BENCHMARK(BM_ActualizarIVA)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ActualizarIVAEmBruto(benchmark::State& state) {
    Empresa& e = empresa();
    g_raw = timed(state, e, [&] { e.emBruto(); });
}
BENCHMARK(BM_ActualizarIVAEmBruto)->Unit(benchmark::kMillisecond)->Iterations(3);

KV_BENCH_SUMMARY {
    if (g_iva > 0 && g_raw > 0)
        std::printf(
            "VAT change over %d articles: %.2f s; raw UPDATEs %.2f s (the change takes %.2f times the raw "
            "time)\n",
            kArtigos, g_iva, g_raw, g_iva / g_raw);
}

// Closes the installation and removes its scratch folder while the database client is still up. If
// setting it up threw, the pointer is still empty and reset() does nothing.
KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_actualizariva
