// A receipt in dollars of a customer's 5,000 open items in euros, over 100 dates: the
// open items read and turned into the settlement's lines (each line in dollars at its
// date's rate), against reading the same rows raw, in the same run. Prints the ratio.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/CalculoLiquidacao.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_liquidacao {

// One fixture, built on first use, holds a customer with open items and the dollar's rate.
// linhas() takes the application's way, a data set fetched whole and handed to the settlement
// calculation, while cru() steps through the same SQL with a bare query. Both return their row
// count, which the benchmarks compare with kItens so that a short read cannot pass as a fast one.
// The two means meet in the summary.
const int kItens = kvbench::size(5000, 100);

struct Cliente {
    kvbench::BenchInstalacao instalacao;
    // Bound to the installation's module, so instalacao has to stay declared above it.
    TMyDM& dm = instalacao.dm();

    Cliente() {
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (900001, 'Cliente')"));
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                "WHILE (I <= %1) DO BEGIN "
                "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, "
                "TIPOVALOR, MOEDA, CAMBIO, TOTAL, TOTAL_MOEDA, IMPOSTO, IMPOSTO_MOEDA) VALUES "
                "(DATEADD(MOD(:I, 100) DAY TO DATE '2026-01-01'), 'FT', 'A', :I, 900001, 0, 'EUR', 1, "
                "100 + MOD(:I, 37), 100 + MOD(:I, 37), 23, 23); I = I + 1; END END")
                .arg(kItens));
        // UPDATE OR INSERT with MATCHING sets the rate whether or not the installation already has
        // a USD row.
        db::Transaction tr(dm.MainDatabase(), db::TransactionOptions::writing());
        db::Query(
            tr, QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('USD', "
                               "'Dólar', 1.1) MATCHING (MOEDA_ID)"))
            .execute();
        tr.commit();
    }

    int linhas() {
        FibDataSet ds(dm.WorkDatabase());
        ds.setSelectSql(InvoicingSql("LIQUIDACOES_CC_CLI"));
        ds.setParam(QStringLiteral("ENTIDADE_ID"), 900001);
        ds.open();
        // Fetching everything here puts the whole read ahead of the conversion.
        ds.fetchAll();
        // The calculation asks this callback for a currency's rate on a date; where GetCambio has
        // none, 1.0 stands in.
        TCalculoLiquidacao c(false, 2, QStringLiteral("USD"), [this](const QString& m, const QDate& d) {
            return dm.GetCambio(m, d).value_or(1.0);
        });
        // The header carries the rate stored for USD and is set before the items are loaded.
        c.Cabecalho.cambio = 1.1;
        c.Carregar(ds);
        return int(c.Linhas.size());
    }

    int cru() {
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, InvoicingSql("LIQUIDACOES_CC_CLI"));
        q.setParam(QStringLiteral("ENTIDADE_ID"), 900001);
        q.execute();
        int n = 0;
        double soma = 0;
        while (q.next()) {
            // Reading each column makes the raw side pay for the values too, and DoNotOptimize
            // stops the compiler from dropping the unused results.
            for (int c = 0; c < q.columnCount(); ++c) benchmark::DoNotOptimize(q.value(c));
            soma += q.value(16).toDouble();
            ++n;
        }
        benchmark::DoNotOptimize(soma);
        tr.commit();
        return n;
    }
};

std::unique_ptr<Cliente> g_cliente;
Cliente& cliente() {
    if (!g_cliente) g_cliente = std::make_unique<Cliente>();
    return *g_cliente;
}

double g_linhas = 0, g_cru = 0;

void BM_CarregarLinhas(benchmark::State& state) {
    Cliente& c = cliente();
    g_linhas = kvbench::meanSeconds(state, [&] {
        if (c.linhas() != kItens) state.SkipWithError("linhas em falta");
    });
}
BENCHMARK(BM_CarregarLinhas)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LerCru(benchmark::State& state) {
    Cliente& c = cliente();
    g_cru = kvbench::meanSeconds(state, [&] {
        if (c.cru() != kItens) state.SkipWithError("linhas em falta");
    });
}
BENCHMARK(BM_LerCru)->Unit(benchmark::kMillisecond)->Iterations(5);

// A ratio of 0.00 means that the raw benchmark gave no time to divide by.
KV_BENCH_SUMMARY {
    std::printf("%d open items in euros loaded as a dollar receipt's lines: %.2fx reading the same rows raw "
                "(goal 2)\n",
                kItens, g_cru > 0 ? g_linhas / g_cru : 0.0);
}

KV_BENCH_CLEANUP {
    g_cliente.reset();
}

} // namespace bench_liquidacao
