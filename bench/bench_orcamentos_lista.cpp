// The budgets' fast list over 200,000 budget versions: its first 100 rows, newest first,
// through the list's view against the raw select of the same rows from the budget table
// in the same order, in the same run. The view names each row's type, series, entity and
// works; read per row, they should cost little once the plan walks the descending index.

#include "BenchSupport.h"
#include "budgets/BudgetsSql.h"
#include "core/session/engine/MainModule.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_orcamentos_lista {

const int kVersoes = kvbench::size(200000, 1000);

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();

    Empresa() {
        instalacao.run(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                                      "WHILE (I <= 500) DO BEGIN "
                                      "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (:I + 100, :I + 100, "
                                      "'Cliente ' || :I); I = I + 1; END "
                                      "END"));
        // Two versions of every number, one in ten for a supplier.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                "WHILE (I <= %1) DO BEGIN "
                "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, ESTADO, DESTINO, "
                "ENTIDADE_ID, TOTAL) VALUES ('OR', 'A', 2026, (:I + 1) / 2, IIF(MOD(:I, 2) = 0, 'A', 'B'), "
                "DATEADD(MOD(:I / 2, 3000) DAY TO DATE '2018-01-01'), 1, IIF(MOD(:I, 10) = 0, 1, 0), "
                "MOD(:I, 500) + 101, MOD(:I, 997)); "
                "I = I + 1; END "
                "END")
                .arg(kVersoes));
        instalacao.run(QStringLiteral("SET STATISTICS INDEX IDX_ORCAMENTOS_DATA_DESC"));
    }

    // The first rows of a select, read.
    int primeiras(const QString& sql) {
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        int n = 0;
        while (n < 100 && q.next()) {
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

double g_lista = 0, g_raw = 0;

void BM_ListaOrcamentos(benchmark::State& state) {
    Empresa& e = empresa();
    const QString sql = BudgetsSql("ListasOrcamentos.OrcamentosClientes");
    g_lista = kvbench::meanSeconds(state, [&] {
        if (e.primeiras(sql) < 100) state.SkipWithError("the list has fewer than 100 rows");
    });
}
BENCHMARK(BM_ListaOrcamentos)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RawOrcamentos(benchmark::State& state) {
    Empresa& e = empresa();
    g_raw = kvbench::meanSeconds(state, [&] {
        e.primeiras(QStringLiteral("SELECT FIRST 100 O.* FROM ORCAMENTOS O WHERE O.DESTINO = 0 "
                                   "ORDER BY O.DATA DESC, O.NUMERO DESC"));
    });
}
BENCHMARK(BM_RawOrcamentos)->Unit(benchmark::kMillisecond)->Iterations(50);

KV_BENCH_SUMMARY {
    std::printf("Budgets list over %d versions: first 100 rows %.2fx the raw select\n", kVersoes,
                g_raw > 0 ? g_lista / g_raw : 0.0);
}

KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_orcamentos_lista
