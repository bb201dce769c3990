// "Guardar Linhas" of the works movements batch entry: 1,000 memory movements with three
// lines each on two works (2,000 movements, 3,000 lines, 2,000 supplier entries),
// against the same rows inserted by plain prepared statements and the procedure calls
// in one transaction, in the same run. The typing into memory is not timed.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/engine/RegistoMovimentosObras.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_lancamento_obras {

// One fixture, created on first use, holds two databases and an open batch, and both benchmarks
// work on it. One benchmark fills the batch's memory tables and times GuardarLinhas; the other
// writes its rows with three prepared statements and a commit. Each leaves its mean seconds in a
// global, which the summary turns into milliseconds and a ratio. Nothing here deletes the rows of
// an iteration, so the tables grow while the benchmarks run.
const int kMovimentos = kvbench::size(1000, 50);

// Mean seconds per iteration. Zero means that the benchmark has not finished, for instance because
// a filter left it out.
double g_lote = 0, g_bruto = 0;

// The order of the members matters: both databases are built on references into dm, and the batch
// on dm itself. Destruction runs the other way, so the batch goes first and dm last.
struct Bench {
    std::unique_ptr<TMyDM> dm = std::make_unique<TMyDM>();
    kvbench::BenchDatabase geral{QStringLiteral("geral.fdb"), kvbench::BenchDatabase::Schema::Empty,
                                 kvbench::BenchDatabase::Writes::Async, &dm->MainDatabase()};
    kvbench::BenchDatabase empresa{QStringLiteral("lote.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async, &dm->WorkDatabase()};
    std::unique_ptr<TRegistoMovimentosObras> lote;

    // Supplier 7, works 1 and 2 and the currency EUR must exist before the batch opens, because
    // digitar() and bruto() write these keys as literals.
    Bench() {
        geral.run(QStringLiteral("CREATE TABLE MOEDAS (MOEDA_ID VARCHAR(5), DESIGNACAO VARCHAR(60), "
                                 "COTACAO DOUBLE PRECISION)"));
        geral.run(QStringLiteral("INSERT INTO MOEDAS VALUES ('EUR', 'Euro', 1)"));
        empresa.run(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO"));
        empresa.run(QStringLiteral("INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (7, 'F7', 'Ferragens Lda')"));
        empresa.run(QStringLiteral("INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Obra 1')"));
        empresa.run(QStringLiteral("INSERT INTO OBRAS (ID, NOME) VALUES (2, 'Obra 2')"));
        dm->UserAcessoTotal = true;
        lote = std::make_unique<TRegistoMovimentosObras>(*dm, TRegMovTipoDlg::rmtdCustos);
        // The exception leaves make_unique before g_bench is assigned, so no half-built fixture is
        // kept for the other benchmark.
        if (!lote->OpenFiles()) throw std::runtime_error("the batch did not open");
    }

    // 1,000 movements with lines on works 1, 1 and 2, typed into memory.
    void digitar() {
        MemTable& m = lote->Movimentos();
        MemTable& l = lote->Detalhes();
        for (int i = 0; i < kMovimentos; ++i) {
            m.append();
            m.setValue(QStringLiteral("OBRA_ID"), 1);
            // The dates wrap after 300 days: i = 299 gives 27 October 2025 and i = 300 is back at
            // 1 January. bruto() uses the same formula.
            m.setValue(QStringLiteral("DATA"), QDate(2025, 1, 1).addDays(i % 300));
            m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("F%1").arg(i));
            m.setValue(QStringLiteral("ENTIDADE_ID"), 7);
            m.post();
            // The movement is already posted when its lines are appended. Two lines name work 1
            // and one names work 2, so one memory movement has to become two stored ones.
            for (int obra : {1, 1, 2}) {
                l.append();
                l.setValue(QStringLiteral("OBRA_ID"), obra);
                l.setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Linha"));
                l.setValue(QStringLiteral("QTD"), 2);
                l.setValue(QStringLiteral("PRECO"), 10);
                l.post();
            }
        }
    }

    // The same rows by plain statements: per memory movement two movements with their
    // supplier entries and three lines.
    void bruto() {
        db::Transaction tr(empresa.db());
        tr.start();
        // One value :V fills VALOR, TOTAL and their two base columns, which holds because discount
        // and tax are zero and the exchange rate is 1. RETURNING ID supplies the key for the
        // procedure and the lines.
        db::Query mov(tr, QStringLiteral(
                              "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, TIPO_DOC, ENTIDADE_ID, "
                              "VALOR, DESCONTO, IMPOSTO_VALOR, IMPOSTO_TAXA, TOTAL, VALOR_BASE, DESCONTO_BASE, "
                              "IMPOSTO_VALOR_BASE, TOTAL_BASE, MOEDA_ID, CAMBIO, TIPOVALOR, TIPOMOV) VALUES (:O, "
                              ":D, :DOC, 'VFA', 7, :V, 0, 0, 0, :V, :V, 0, 0, :V, 'EUR', 1, 0, 0) RETURNING ID"));
        db::Query det(tr, QStringLiteral(
                              "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (PARENT_ID, OBRA_ID, DATA, DESIGNACAO, QTD, "
                              "PRECO, TOTAL, QTD_TOTAL, DESCONTO, IMPOSTO_VALOR, IMPOSTO_TAXA, TIPOVALOR, TIPOMOV, "
                              "MOEDA_ID, CAMBIO) VALUES (:P, :O, :D, 'Linha', 2, 10, 20, 2, 0, 0, 0, 0, 0, 'EUR', 1)"));
        db::Query cc(tr, QStringLiteral("EXECUTE PROCEDURE SAVE_MOVIMENTO_EM_CC_FOR(:ID)"));
        for (int i = 0; i < kMovimentos; ++i) {
            const QDate d = QDate(2025, 1, 1).addDays(i % 300);
            for (int obra : {1, 2}) {
                mov.setParam(QStringLiteral("O"), obra);
                mov.setParam(QStringLiteral("D"), d);
                mov.setParam(QStringLiteral("DOC"), QStringLiteral("R%1").arg(i));
                // A line is 2 x 10 = 20. Work 1 has two of them, so 40, and work 2 has one, so 20.
                mov.setParam(QStringLiteral("V"), obra == 1 ? 40 : 20);
                mov.execute();
                const qint64 id = mov.hasRow() ? mov.value(0).toLongLong() : 0;
                // The procedure runs when the header is written and its lines are not yet there,
                // so it has the header alone to work from.
                cc.setParam(QStringLiteral("ID"), id);
                cc.execute();
                cc.close();
                // Two lines for work 1 and one for work 2 make three per memory movement, as in
                // digitar().
                for (int k = 0; k < (obra == 1 ? 2 : 1); ++k) {
                    det.setParam(QStringLiteral("P"), id);
                    det.setParam(QStringLiteral("O"), obra);
                    det.setParam(QStringLiteral("D"), d);
                    det.execute();
                }
            }
        }
        // The commit is inside the timed call, so its cost counts in the plain figure.
        tr.commit();
    }
};

std::unique_ptr<Bench> g_bench;

// Both benchmarks call this before their loop, which keeps the creation of the databases out of
// the measured time.
Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_GuardarLinhas(benchmark::State& state) {
    Bench& b = bench();
    double soma = 0;
    for (auto _ : state) {
        // The pause keeps the typing out of the library's time; the separate clock behind g_lote
        // starts after the resume for the same reason.
        state.PauseTiming();
        b.digitar();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (!b.lote->GuardarLinhas()) state.SkipWithError("the batch was not written");
        soma += kvbench::secondsSince(t0);
    }
    g_lote = soma / static_cast<double>(state.iterations());
}
// The count is fixed because each iteration adds rows; the library would otherwise choose its own
// number of rounds.
BENCHMARK(BM_GuardarLinhas)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsercoesSimples(benchmark::State& state) {
    Bench& b = bench();
    g_bruto = kvbench::meanSeconds(state, [&] { b.bruto(); });
}
BENCHMARK(BM_InsercoesSimples)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain time is the divisor, so without it no line is printed.
KV_BENCH_SUMMARY {
    if (g_bruto > 0)
        std::printf("\"Guardar Linhas\" of %d memory movements (2,000 movements, 3,000 lines, 2,000 supplier "
                    "entries): %.1f ms; plain statements %.1f ms (%.2f times)\n",
                    kMovimentos, g_lote * 1e3, g_bruto * 1e3, g_lote / g_bruto);
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_lancamento_obras
