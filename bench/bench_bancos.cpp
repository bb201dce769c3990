// One bank movement inserted in the middle of the year of an account of 50,000: the
// database recomputes the balances after it (the trigger), against that insert without
// the trigger plus one hand-written UPDATE of the later balances, in the same run. Each
// round is rolled back, so every round meets the same account. Prints the ratio.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_bancos {

// The setup numbers its rows 1 to this count, so it must stay below the 1,000,000 at which the
// sequence restarts.
const int kMovimentos = kvbench::size(50000, 500);

// Both methods insert the same credit of 125 on 1 July into account '900' and differ only in who
// corrects the later balances.
struct Conta {
    kvbench::BenchInstalacao instalacao;
    // Refers into instalacao, which must therefore stay declared before it.
    TMyDM& dm = instalacao.dm();

    Conta() {
        instalacao.run(QStringLiteral("INSERT INTO TAB_CONTAS (ID, DESIGNACAO, MOEDA_ID, SALDO_INICIAL, "
                                      "SALDO_INICIAL_BASE) VALUES (900, 'Conta', 'EUR', 1000, 1000)"));
        // Written as a recomputation writes, then balanced once.
        instalacao.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                           "RDB$SET_CONTEXT('USER_TRANSACTION', 'BK_SALDOS', '1'); "
                           "WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO BANCOS_MOVIMENTOS (ID, CONTA_PK, DATA_DOC, DATA_MOV, DEBITO, "
                           "CREDITO, DEBITO_BASE, CREDITO_BASE, CAMBIO, VISTO) VALUES (:I, '900', "
                           "DATEADD(:I * 365 / %1 DAY TO DATE '2024-01-01'), "
                           "DATEADD(:I * 365 / %1 DAY TO DATE '2024-01-01'), MOD(:I, 7) * 1.5, "
                           "MOD(:I, 5) * 2.25, MOD(:I, 7) * 1.5, MOD(:I, 5) * 2.25, 1, MOD(:I, 2)); "
                           "I = I + 1; END END")
                .arg(kMovimentos));
        // Has to follow the bulk insert: aMao adds 125 to the stored balances, and adding to a
        // NULL balance would leave it NULL.
        instalacao.run(QStringLiteral("EXECUTE PROCEDURE UPDATE_BK_SALDOS('900', NULL)"));
        // The setup gave its IDs explicitly, while the measured inserts leave ID out. Restarting
        // far above the setup's numbers avoids collisions and makes the new movement the last of
        // its day.
        instalacao.run(QStringLiteral("ALTER SEQUENCE GEN_BANCOS_MOVIMENTOS_ID RESTART WITH 1000000"));
        // Refreshes the index's selectivity after the bulk load, so the optimizer does not plan
        // from figures taken before it.
        instalacao.run(QStringLiteral("SET STATISTICS INDEX IDX_BANCOS_MOVIMENTOS_CONTA"));
    }

    // BK_SALDOS is not set in this transaction, so the trigger does the recomputation. The setup's
    // own setting ended with its transaction.
    void comTrigger() {
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::writing());
        db::Query q(tr, QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DEBITO, CREDITO) "
                                       "VALUES ('900', '2024-07-01', 0, 125)"));
        q.execute();
        tr.rollback();
    }

    // Repeats by hand what comTrigger leaves to the database, including the base amounts, the rate
    // and DATA_MOV.
    void aMao() {
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::writing());
        db::Query ctx(tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'BK_SALDOS', '1') FROM "
                                         "RDB$DATABASE"));
        ctx.execute();
        // The function in the select list runs when the row is fetched, so without this step the
        // variable might not be set before the insert.
        ctx.next();
        ctx.close();
        db::Query ins(tr,
                      QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DATA_MOV, DEBITO, "
                                     "CREDITO, DEBITO_BASE, CREDITO_BASE, CAMBIO) VALUES ('900', "
                                     "'2024-07-01', '2024-07-01', 0, 125, 0, 125, 1) RETURNING ID"));
        ins.execute();
        const qint64 id = ins.value(0).toLongLong();
        // Later means a later date, or the same date with a higher ID. With 50,000 movements the
        // setup puts number 25,000 at 25,000 * 365 / 50,000 = 182 days after 1 January, which is 1
        // July, so about half the rows are updated.
        db::Query upd(tr,
                      QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET SALDO = SALDO + 125, "
                                     "SALDO_ANTERIOR = SALDO_ANTERIOR + 125 WHERE CONTA_PK = '900' AND "
                                     "(DATA_DOC > '2024-07-01' OR (DATA_DOC = '2024-07-01' AND ID > :ID))"));
        upd.setParam(QStringLiteral("ID"), id);
        upd.execute();
        tr.rollback();
    }
};

std::unique_ptr<Conta> g_conta;
// Called before the measured lambda, so building the account stays out of the means.
Conta& conta() {
    if (!g_conta) g_conta = std::make_unique<Conta>();
    return *g_conta;
}

double g_trigger = 0, g_mao = 0;

void BM_InserirComTrigger(benchmark::State& state) {
    Conta& c = conta();
    g_trigger = kvbench::meanSeconds(state, [&] { c.comTrigger(); });
}
BENCHMARK(BM_InserirComTrigger)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InserirAMao(benchmark::State& state) {
    Conta& c = conta();
    g_mao = kvbench::meanSeconds(state, [&] { c.aMao(); });
}
BENCHMARK(BM_InserirAMao)->Unit(benchmark::kMillisecond)->Iterations(10);

// A zero in g_mao means that benchmark did not run, and the ratio is then printed as 0.
KV_BENCH_SUMMARY {
    std::printf("A movement inserted mid-year into an account of %d: %.2fx the insert with one hand-written "
                "UPDATE of the later balances (goal 2)\n",
                kMovimentos, g_mao > 0 ? g_trigger / g_mao : 0.0);
}

KV_BENCH_CLEANUP {
    g_conta.reset();
}

} // namespace bench_bancos
