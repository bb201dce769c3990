// The monthly salary closing of 500 employees (11,000 hours rows on 40 works under 10
// employers; one bank movement per employee and the works costs), against the same rows
// written by one plain EXECUTE BLOCK (grouped cost inserts, 500 bank inserts with one
// balance recomputation, the two mark updates). Both are rolled back, in the same run.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "platform/db/Db.h"
#include "works/pessoal/engine/FechoMesVencimentos.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_fecho_vencimentos {

const int kPessoas = kvbench::size(500, 20);
// Both sizes keep 22 rows an employee: 11,000 / 500 and 440 / 20. At 7.5 hours a row that is 165
// hours in the month.
const int kHoras = kvbench::size(11000, 440);

double g_fecho = 0, g_bruto = 0;

// Thrown at the end of the closing's unit, so that it is rolled back.
struct Desfazer : std::runtime_error {
    Desfazer() : std::runtime_error("desfazer") {}
};

struct Bench {
    // Declared first because both databases below are given connections that belong to it; it is
    // then also the last of them to be destroyed.
    std::unique_ptr<TMyDM> dm = std::make_unique<TMyDM>();
    // Starts from an empty schema, so the currency table has to be created by hand in the
    // constructor.
    kvbench::BenchDatabase geral{QStringLiteral("geral.fdb"), kvbench::BenchDatabase::Schema::Empty,
                                 kvbench::BenchDatabase::Writes::Async, &dm->MainDatabase()};
    kvbench::BenchDatabase empresa{QStringLiteral("fecho.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async, &dm->WorkDatabase()};
    QVector<TFuncionarioFecho> lista;
    TFechoMesOpcoes opcoes;

    Bench() {
        geral.run(QStringLiteral("CREATE TABLE MOEDAS (MOEDA_ID VARCHAR(5), DESIGNACAO VARCHAR(60), "
                                 "COTACAO DOUBLE PRECISION)"));
        geral.run(QStringLiteral("INSERT INTO MOEDAS VALUES ('EUR', 'Euro', 1)"));
        empresa.run(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO"));
        empresa.run(QStringLiteral("INSERT INTO TAB_CONTAS (ID, PK, DESIGNACAO, MOEDA_ID) VALUES (1, 'BK', 'Conta', "
                                   "'EUR')"));
        // The terminator is changed to ^ because the block has semicolons of its own. Hours row I
        // = 0 goes to person 1, work 1, employer 2, the same employer that PESSOAL gives person 1.
        // As 10 divides 40, each work meets a single employer, so grouping by both gives 40 cost
        // rows, not 400. Nothing here inserts into PESSOAL_INFO: the last update acts on rows the
        // schema itself provides, and sets 1001 for person 1, 1002 for person 2 and so on.
        empresa.script(QStringLiteral(
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS\n"
            "DECLARE I INTEGER = 1;\n"
            "BEGIN\n"
            "  WHILE (I <= 10) DO BEGIN\n"
            "    INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (:I, 'F' || :I, 'Empregador ' || :I);\n"
            "    I = I + 1; END\n"
            "  I = 1;\n"
            "  WHILE (I <= 40) DO BEGIN\n"
            "    INSERT INTO OBRAS (ID, NOME) VALUES (:I, 'Obra ' || :I); I = I + 1; END\n"
            "  I = 1;\n"
            "  WHILE (I <= %1) DO BEGIN\n"
            "    INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID) VALUES (:I, 'P' || :I, 'Pessoa ' || :I, "
            "MOD(:I, 10) + 1);\n"
            "    I = I + 1; END\n"
            "  I = 0;\n"
            "  WHILE (I < %2) DO BEGIN\n"
            "    INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, DATA, ANO, MES, HORAS) VALUES "
            "(MOD(:I, %1) + 1, MOD(:I, 40) + 1, MOD(MOD(:I, %1) + 1, 10) + 1, DATEADD(MOD(:I, 28) DAY TO DATE "
            "'2024-03-01'), 2024, 3, 7.5);\n"
            "    I = I + 1; END\n"
            "  UPDATE PESSOAL_INFO SET A_RECEBER = 1000 + PESSOAL_ID WHERE ANO = 2024 AND MES = 3;\n"
            "END^\n"
            "SET TERM ; ^\n")
                            .arg(kPessoas)
                            .arg(kHoras));
        dm->UserAcessoTotal = true;
        // The ids and names have to match the PESSOAL rows inserted above, which also run from 1
        // to kPessoas.
        for (int i = 1; i <= kPessoas; ++i) lista.append({i, QStringLiteral("Pessoa %1").arg(i)});
        // These options reappear as literals in bruto(): account BK, 5 April 2024, document V2403,
        // type VFA and the works description. Change one side and the two no longer write the same
        // rows.
        opcoes.contaPk = QStringLiteral("BK");
        opcoes.dataBanco = opcoes.dataObra = QDate(2024, 4, 5);
        opcoes.descricaoBanco = QStringLiteral("Salários");
        // The plain block uses the employee's id as the document number, which starts at 1 too.
        opcoes.numDocInicial = 1;
        opcoes.descricaoObra = QStringLiteral("Mão de obra");
        opcoes.numDocObra = QStringLiteral("V2403");
        opcoes.tipoDoc = QStringLiteral("VFA");
    }

    void fechar() {
        TFechoMesVencimentos f(*dm);
        // The hook receives the name of each phase. Throwing at "fim" comes after the other work
        // has been done, so its cost is measured, yet nothing stays. If that name changed in the
        // engine, the closing would go through and the next pass would meet a closed month.
        f.antesDaFase = [](const QString& fase) {
            if (fase == QStringLiteral("fim")) throw Desfazer();
        };
        QString msg;
        // The run is undone at its end: the answer is the error.
        f.Fechar(2024, 3, lista, opcoes, &msg);
    }

    // Writes by set what the closing writes. Each hours row takes its share of the salary,
    // A_RECEBER / NUMERO_HORAS * HORAS: for person 1, with 165 hours, 1001 / 165 * 7.5 = 45.50 a
    // row, and the 22 rows add up to 1001 again. The cast to two decimals is applied to the sum of
    // a group and not to each row, which keeps rounding differences small.
    void bruto() {
        db::Transaction tr(empresa.db());
        tr.start();
        // USER_TRANSACTION variables last until the transaction ends, so each flag is set just
        // before the statements it covers and put back to NULL after them. BK_SALDOS covers the
        // bank inserts and is cleared before the single call of UPDATE_BK_SALDOS; POSTING covers
        // the two updates that mark hours and employees as closed.
        db::Query q(tr, QStringLiteral(
                            "EXECUTE BLOCK AS\n"
                            "DECLARE P BIGINT; DECLARE A DOUBLE PRECISION; DECLARE N VARCHAR(100);\n"
                            "BEGIN\n"
                            "  RDB$SET_CONTEXT('USER_TRANSACTION', 'BK_SALDOS', '1');\n"
                            "  FOR SELECT PI.PESSOAL_ID, PI.A_RECEBER, P.NOME FROM PESSOAL_INFO PI JOIN PESSOAL P "
                            "ON P.ID = PI.PESSOAL_ID WHERE PI.ANO = 2024 AND PI.MES = 3 INTO :P, :A, :N DO\n"
                            "    INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DATA_MOV, DOCUMENTO, DESCRICAO, "
                            "DEBITO, DEBITO_BASE, CREDITO, CREDITO_BASE, MOEDA, CAMBIO, VISTO, TRANSFERENCIA, ANO, "
                            "MES, SEMANA, REF2TIPO, REF2ID) VALUES ('BK', '2024-04-05', '2024-04-05', :P, :N, :A, "
                            ":A, 0, 0, 'EUR', 1, 0, 0, 2024, 4, 14, 2, 202403);\n"
                            "  RDB$SET_CONTEXT('USER_TRANSACTION', 'BK_SALDOS', NULL);\n"
                            "  EXECUTE PROCEDURE UPDATE_BK_SALDOS('BK', NULL);\n"
                            "  INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, ENTIDADE_ID, DATA, DOCUMENTO, DESCRICAO, "
                            "TIPO_DOC, VALOR, DESCONTO, IMPOSTO_TAXA, IMPOSTO_VALOR, TOTAL, MOEDA_ID, CAMBIO, "
                            "TIPOVALOR, TIPOMOV, REF2TIPO, REF2ID)\n"
                            "  SELECT PH.OBRA_ID, PH.PATRONO_ID, DATE '2024-04-05', 'V2403', 'Mão de obra', 'VFA', "
                            "CAST(SUM(PI.A_RECEBER / PI.NUMERO_HORAS * PH.HORAS) AS NUMERIC(18,2)), 0, 0, 0, "
                            "CAST(SUM(PI.A_RECEBER / PI.NUMERO_HORAS * PH.HORAS) AS NUMERIC(18,2)), 'EUR', 1, 0, 0, "
                            "2, 202403 FROM PESSOAL_HORAS PH JOIN PESSOAL_INFO PI ON PI.PESSOAL_ID = PH.PESSOAL_ID "
                            "AND PI.ANO = 2024 AND PI.MES = 3 WHERE PH.ANO = 2024 AND PH.MES = 3 "
                            "GROUP BY PH.PATRONO_ID, PH.OBRA_ID;\n"
                            "  RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');\n"
                            "  UPDATE PESSOAL_HORAS SET OBRA_MOV_OK = 1, OBRA_MOV_FECHO = 1 WHERE ANO = 2024 AND "
                            "MES = 3;\n"
                            "  UPDATE PESSOAL_INFO SET FECHADO = 1 WHERE ANO = 2024 AND MES = 3;\n"
                            "  RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', NULL);\n"
                            "END"));
        q.execute();
        // Undone inside the timed part, as the closing is, so that each pass and the other
        // benchmark find the month still open.
        tr.rollback();
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench() {
    // The fill happens at the first call, which both benchmarks make before their timing starts.
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_FechoMes(benchmark::State& state) {
    Bench& b = bench();
    g_fecho = kvbench::meanSeconds(state, [&] { b.fechar(); });
}
// Several iterations are possible because a pass leaves no rows behind.
BENCHMARK(BM_FechoMes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BlocoSimples(benchmark::State& state) {
    Bench& b = bench();
    g_bruto = kvbench::meanSeconds(state, [&] { b.bruto(); });
}
BENCHMARK(BM_BlocoSimples)->Unit(benchmark::kMillisecond)->Iterations(3);

// Without a time for the plain block there is nothing to divide by, and no line is printed.
KV_BENCH_SUMMARY {
    if (g_bruto > 0)
        std::printf(
            "Closing a month of %d employees (%d hours rows, 40 works, 10 employers): %.1f ms; one plain "
            "EXECUTE BLOCK %.1f ms (%.2f times)\n",
            kPessoas, kHoras, g_fecho * 1e3, g_bruto * 1e3, g_fecho / g_bruto);
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_fecho_vencimentos
