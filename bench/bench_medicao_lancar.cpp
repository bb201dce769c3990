// Posting a measurement report of a 5,000-line awarded client budget whose earlier reports
// are applied (each measuring 4 % of every line): the engine's closing save (numbering,
// the numerator row, 5,000 lines, the application to the budget's control) and its works
// posting (5,000 detail lines), for the 2nd and the 20th report, against the same rows
// written by one plain PSQL block in the same run (header, 5,000 report lines with the
// same figures, 5,000 control rows, the budget's totals, works movement and details).
// The application alone is timed again (taken back and applied) against the block's
// control part. Prints the ratios and the peak memory the closing adds.

#include "BenchSupport.h"
#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/MedicoesMovs.h"
#include "budgets/engine/OrcKind.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_medicao_lancar {

// The fixture holds one awarded budget and counts in feitos the reports applied to it. The engine
// benchmark brings that count to 1, closes and posts a report, raises the count to kAnteriores,
// does the same again, and then takes the last application back to time it alone. The raw
// benchmark runs comparable SQL in transactions that it rolls back. It comes second, because part
// of its SQL updates report 1000, which the first benchmark's run has written.
const int kLinhas = kvbench::size(5000, 100);
// With 19 reports applied the next one is the 20th. Twenty reports of 4 % use 80 % of each line,
// so no line runs out.
const int kAnteriores = kvbench::size(19, 2);
// Seconds of a single run each; a zero marks a part that has not run or, for the two closings, one
// that failed.
double g_motor2 = 0, g_motor20 = 0, g_aplicar = 0, g_bloco = 0, g_blocoControlo = 0;
// Extra peak memory in kB, taken during the later of the two closings.
long g_picoKb = 0;

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    // Refers into instalacao, which therefore has to be declared first.
    TMyDM& dm = instalacao.dm();
    int feitos = 0; // reports written by SQL and applied

    Empresa() {
        // Both kinds of document are registered before anything asks for them: the benchmark makes
        // its tables for tdMedicoes and loads lines from tdOrcamentos.
        RegistarOrcamentos();
        RegistarMedicoes();
        dm.SetUserName(QStringLiteral("BENCH"));
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente')"));
        instalacao.run(QStringLiteral("INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Obra')"));
        instalacao.run(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                      "VALUES ('ORB', 'Orçamento', 1, 0)"));
        instalacao.run(
            QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPOVALOR, "
                           "DOC_LANCA_OBRAS) VALUES ('AMB', 'Auto de medição', 8, 0, 7, 1)"));
        instalacao.run(
            QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                           "ENTIDADE_ID, OBRA_ID, ESTADO, ADJUDICADO) VALUES ('ORB', 'A', 2026, 1, 'A', "
                           "'2026-03-02', 0, 11, 7, 1, 1)"));
        // Each line is 100 units at 10, so 1,000 in value, and 4 % of it is 4 units and 40 in
        // value. Those are the literals 4, 40, 4 in the SQL further down. CAPITULO is padded to
        // five digits so that its text order equals the line order.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, LINHA, "
                "CAPITULO, CODIGO, DESCRICAO, QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE, TIPO_CODIGO) VALUES "
                "('ORB', 'A', 2026, 1, 'A', '2026-03-02', :I, LPAD(:I, 5, '0'), 'C' || :I, 'Trabalho', "
                "100, 10, 1000, 1000, MOD(:I, 5)); I = I + 1; END END")
                .arg(kLinhas));
        // Runs after the lines are in, as the control rows are worked out from them. The plain
        // block later joins ORCAMENTOS_CONTROLO and would insert no report lines without these
        // rows.
        instalacao.run(
            QStringLiteral("EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR 'ORB', 'A', 2026, 1, 'A'"));
    }
    // Earlier reports up to `ate`, each of 4 % of every line, written and applied.
    void anteriores(int ate) {
        // Continues from feitos, so a call adds just the reports still missing and does nothing
        // when the count is already reached.
        for (; feitos < ate; ++feitos) {
            // The numbers start at 1000 in series S, apart from the engine's reports in series A
            // and the plain block's in series C.
            const int n = 1000 + feitos;
            instalacao.run(
                QStringLiteral("INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, "
                               "ENTIDADE_ID, OBRA_ID, ESTADO, REF_ORC_TIPO_DOC, REF_ORC_SERIE, "
                               "REF_ORC_ANO, REF_ORC_NUMERO, REF_ORC_VERSAO, TOTAL) VALUES ('AMB', 'S', "
                               "2026, %1, '2026-04-01', 0, 11, 7, 1, 'ORB', 'A', 2026, 1, 'A', %2)")
                    .arg(n)
                    .arg(40 * kLinhas));
            // The report's lines are copied from the budget's, one for one, each with the same
            // measure and a reference to its source line in REF_ORC_LINHA.
            instalacao.run(
                QStringLiteral(
                    "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, QTD_TOTAL, "
                    "TOTAL, MEDICAO_QTD, MEDICAO_VALOR, MEDICAO_PERCENT, TEM_LINHAS, READ_ONLY, OK, "
                    "REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, REF_ORC_VERSAO, "
                    "REF_ORC_LINHA) SELECT 'AMB', 'S', 2026, %1, L.LINHA, L.CAPITULO, L.QTD_TOTAL, L.TOTAL, "
                    "4, 40, 4, 0, 0, 0, 'ORB', 'A', 2026, 1, 'A', L.LINHA FROM ORCAMENTOS_LINHAS L "
                    "WHERE L.TIPO_DOC = 'ORB' AND L.NUMERO = 1")
                    .arg(n));
            TMedicoesMovs movs(dm.WorkDatabase());
            // The last argument is the direction: 1 applies the report to the budget's control and
            // -1 takes it back.
            movs.Processar(n, 2026, QStringLiteral("AMB"), QStringLiteral("S"), 1);
        }
    }
};

std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// A new report from the budget, 4 % of every line typed (outside the clock).
void digitar(TAutosMedicao& doc, TDocTables& t) {
    // The header comes first, then the lines, then the totals. The budget reference has to be in
    // the header before the lines are loaded and measured against that budget.
    doc.FilterDocMaster();
    doc.NovoDocumento(true);
    FibDataSet* m = t.Master;
    m->setValue(QStringLiteral("DATA"), QDate(2026, 4, 2));
    m->setValue(QStringLiteral("ENTIDADE_ID"), 11);
    m->setValue(QStringLiteral("OBRA_ID"), 7);
    // These five fields together are the budget's key. The first element spells out the pair type
    // and the others take it over.
    for (const auto& [c, v] : {std::pair<const char*, QVariant>{"REF_ORC_TIPO_DOC", QStringLiteral("ORB")},
                               {"REF_ORC_SERIE", QStringLiteral("A")},
                               {"REF_ORC_ANO", 2026},
                               {"REF_ORC_NUMERO", 1},
                               {"REF_ORC_VERSAO", QStringLiteral("A")}})
        m->setValue(QString::fromLatin1(c), v);
    MemTable* l = t.MemLinhas;
    // Clears whatever line the new document began with, so that the table holds the budget's lines
    // alone.
    l->emptyTable();
    doc.LoadLinhasFrom(tdOrcamentos, 1, 2026, QStringLiteral("ORB"), QStringLiteral("A"), QStringLiteral("A"),
                       false);
    for (l->first(); !l->eof(); l->next()) {
        l->edit();
        l->setValue(QStringLiteral("Medicao_Percent"), 4.0);
        // Medir works from the field named in its argument, so the percentage is set first and
        // both steps stay inside the same edit, before the post. For a line of 100 units and 1,000
        // in value, 4 % means 4 units and 40, the figures of the plain rows.
        doc.Medir(TMedicaoCampo::Percent);
        l->post();
    }
    // The totals are worked out once, after the last line, rather than for each of the 5,000.
    doc.CalcularDocLinhas(false);
}

// The closing save and the works posting of one report; seconds, 0 after a failure.
double fecharELancar(Empresa& e, TAutosMedicao& doc, TDocTables& t, benchmark::State& state, bool medirPico) {
    // The typing is finished before the work below starts its clock.
    digitar(doc, t);
    double s = 0;
    // The work is a lambda so that it can run directly or inside the memory measurement. Its clock
    // is inside it, so what the measurement does before and after is not counted.
    const auto trabalho = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        // The works posting is tried only if the save succeeded. On a failure of either, the
        // messages collected by the installation become the benchmark's error and s stays 0.
        if (!doc.SaveDocumento(true, false, false, true) || !doc.LancarEmMovimentosDeObra()) {
            state.SkipWithError(e.instalacao.mensagens.join(QStringLiteral(" | ")).toStdString().c_str());
            return;
        }
        s = kvbench::secondsSince(t0);
    };
    if (medirPico)
        g_picoKb = kvbench::extraPeakKb(trabalho);
    else
        trabalho();
    return s;
}

// The document is bound to open tables and given its type and series before the first digitar().
// dono owns the tables and is declared before doc, so doc is destroyed while they still exist.
void BM_FecharELancarAuto(benchmark::State& state) {
    Empresa& e = empresa();
    QObject dono;
    TDocTables* t = MakeDocTables(e.dm, tdMedicoes, teCliente, &dono);
    t->Open();
    TAutosMedicao doc(e.dm);
    doc.Bind(*t);
    doc.SetTipoDoc(QStringLiteral("AMB"));
    doc.SetSerie(QStringLiteral("A"));
    for (auto _ : state) {
        // Writes report 1000 if none is applied yet, so that the engine's report is the 2nd.
        e.anteriores(1);
        g_motor2 = fecharELancar(e, doc, *t, state, false);
        // Counts the engine's own report. The SQL reports then go on from 1002, and 17 of them
        // (1002 to 1018) bring the count to 19.
        ++e.feitos;
        e.anteriores(kAnteriores);
        g_motor20 = fecharELancar(e, doc, *t, state, true);
        // The application alone: taken back and applied again.
        const TDocItem k = doc.ChaveDocMaster();
        TMedicoesMovs movs(e.dm.WorkDatabase());
        // Taking the report back is outside the clock; it makes room for applying it again, and
        // the budget ends with the same reports applied as before.
        movs.Processar(k.Numero, k.Ano, k.Tipo, k.Serie, -1);
        const auto t0 = std::chrono::steady_clock::now();
        if (!movs.Processar(k.Numero, k.Ano, k.Tipo, k.Serie, 1)) state.SkipWithError("a aplicação falhou");
        g_aplicar = kvbench::secondsSince(t0);
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}
// One iteration, because reports are only added: on a second pass the first closing would no
// longer be the 2nd report.
BENCHMARK(BM_FecharELancarAuto)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows by one plain PSQL block (rolled back, so the budget stays as it was), and
// its control part alone (control rows, the budget's totals and the report's balances).
void BM_BlocoCru(benchmark::State& state) {
    Empresa& e = empresa();
    // Reads the pending balances from the control rows, so it must run ahead of the part that
    // reduces them. A line with 20 units pending gets 20 as its balance before and 16 after. The
    // block also declares MOV, which the works part needs.
    const QString cabeca =
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE MOV BIGINT; BEGIN "
            "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, ENTIDADE_ID, OBRA_ID, "
            "ESTADO, ORC_OK, "
            "REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, REF_ORC_VERSAO, TOTAL) VALUES "
            "('AMB', 'C', "
            "2026, 1, '2026-04-02', 0, 11, 7, 1, 1, 'ORB', 'A', 2026, 1, 'A', %1); "
            "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, QTD_TOTAL, TOTAL, "
            "SALDO_ANT_QTD, "
            "SALDO_ANT_VALOR, SALDO_ANT_PERCENT, MEDICAO_QTD, MEDICAO_VALOR, MEDICAO_PERCENT, SALDO_DEP_QTD, "
            "SALDO_DEP_VALOR, SALDO_DEP_PERCENT, TEM_LINHAS, READ_ONLY, OK, REF_ORC_TIPO_DOC, REF_ORC_SERIE, "
            "REF_ORC_ANO, REF_ORC_NUMERO, REF_ORC_VERSAO, REF_ORC_LINHA) SELECT 'AMB', 'C', 2026, 1, "
            "L.LINHA, L.CAPITULO, "
            "L.QTD_TOTAL, L.TOTAL, C.QTD_PENDENTE, C.VALOR_PENDENTE, C.PER_PENDENTE, 4, 40, 4, "
            "C.QTD_PENDENTE - 4, "
            "C.VALOR_PENDENTE - 40, C.PER_PENDENTE - 4, 0, 0, 0, 'ORB', 'A', 2026, 1, 'A', L.LINHA FROM "
            "ORCAMENTOS_LINHAS L JOIN ORCAMENTOS_CONTROLO C ON (C.TIPO_DOC = L.TIPO_DOC AND C.SERIE = "
            "L.SERIE AND "
            "C.ANO = L.ANO AND C.NUMERO = L.NUMERO AND C.VERSAO = L.VERSAO AND C.LINHA = L.LINHA) WHERE "
            "L.TIPO_DOC = 'ORB' AND L.NUMERO = 1; ")
            .arg(40 * kLinhas);
    // Each control row moves by 4 units and 40 in value, and the budget by the sum of its lines:
    // 20,000 units (%1) and 200,000 in value (%2) for 5,000 lines. Adding 0 to the report's
    // balances changes no figure but still makes the database write each of those rows.
    const QString controlo =
        QStringLiteral(
            "UPDATE ORCAMENTOS_CONTROLO SET QTD_SATISFEITA = QTD_SATISFEITA + 4, VALOR_SATISFEITO = "
            "VALOR_SATISFEITO + "
            "40, PER_SATISFEITA = PER_SATISFEITA + 4, QTD_PENDENTE = QTD_PENDENTE - 4, VALOR_PENDENTE = "
            "VALOR_PENDENTE - "
            "40, PER_PENDENTE = PER_PENDENTE - 4 WHERE TIPO_DOC = 'ORB' AND NUMERO = 1; "
            "UPDATE ORCAMENTOS SET QTD_SATISFEITA = QTD_SATISFEITA + %1, VALOR_SATISFEITO = VALOR_SATISFEITO "
            "+ %2, "
            "QTD_PENDENTE = QTD_PENDENTE - %1, VALOR_PENDENTE = VALOR_PENDENTE - %2 WHERE TIPO_DOC = 'ORB' "
            "AND "
            "NUMERO = 1; "
            // The report's refreshed balances, which the application writes as well.
            "UPDATE MEDICOES_LINHAS SET SALDO_ANT_QTD = SALDO_ANT_QTD + 0, SALDO_ANT_VALOR = SALDO_ANT_VALOR "
            "+ 0, "
            "SALDO_ANT_PERCENT = SALDO_ANT_PERCENT + 0, SALDO_DEP_QTD = SALDO_DEP_QTD + 0, SALDO_DEP_VALOR = "
            "SALDO_DEP_VALOR + 0, SALDO_DEP_PERCENT = SALDO_DEP_PERCENT + 0 WHERE TIPO_DOC = 'AMB' AND SERIE "
            "= 'S' AND "
            "ANO = 2026 AND NUMERO = 1000; ")
            .arg(4 * kLinhas)
            .arg(40 * kLinhas);
    // The header's new ID goes into MOV and becomes PARENT_ID of the detail rows, so this text
    // works only inside a block that declares MOV. Each detail is 4 x 10 = 40, and the header
    // carries their sum.
    const QString obra = QStringLiteral("INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, DESCRICAO, "
                                        "TIPO_DOC, SERIE, ENTIDADE_ID, VALOR, "
                                        "TOTAL, TIPOVALOR, REF2TIPO, REF2ID) VALUES (7, '2026-04-02', '1', "
                                        "'Auto', 'AMB', 'C', 11, %1, %1, 7, 18, -1) "
                                        "RETURNING ID INTO :MOV; "
                                        "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (PARENT_ID, DATA, OBRA_ID, "
                                        "TIPO_DOC, SERIE, REFERENCIA, DESIGNACAO, "
                                        "QTD, QTD_TOTAL, PRECO, TOTAL, TIPOVALOR, TIPOMOV, TIPO_ARTIGO, "
                                        "REF2TIPO) SELECT :MOV, '2026-04-02', 7, "
                                        "'AMB', 'C', L.CAPITULO, L.DESCRICAO, 4, 4, 10, 40, 7, 3, "
                                        "L.TIPO_CODIGO, 18 FROM ORCAMENTOS_LINHAS L WHERE "
                                        "L.TIPO_DOC = 'ORB' AND L.NUMERO = 1; ")
                             .arg(40 * kLinhas);
    // Runs one block in a transaction of its own and returns the seconds of preparing and
    // executing it. Starting the transaction, setting the context and rolling back are left out of
    // the time.
    const auto bloco = [&](const QString& sql) {
        db::Transaction tr(e.dm.WorkDatabase(), db::TransactionOptions::writing());
        tr.start();
        // The works rows are written as a posting writes them.
        db::Query(tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1') FROM "
                                     "RDB$DATABASE"))
            .execute();
        const auto t0 = std::chrono::steady_clock::now();
        db::Query(tr, sql).execute();
        const double s = kvbench::secondsSince(t0);
        // The rollback frees the key of report 1 in series C and restores the balances, so the
        // second block starts from the same state as the first.
        tr.rollback();
        return s;
    };
    for (auto _ : state) {
        // The order is fixed: the header and lines read the balances, the control part lowers
        // them, and the works part fills MOV. The texts carry no END of their own, so it is added
        // here.
        g_bloco = bloco(cabeca + controlo + obra + QStringLiteral("END"));
        // The control part uses no variable, so a bare block without declarations is enough.
        g_blocoControlo = bloco(QStringLiteral("EXECUTE BLOCK AS BEGIN ") + controlo + QStringLiteral("END"));
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
}
// A single run, like the engine's, so that one measured pass is set against another.
BENCHMARK(BM_BlocoCru)->Unit(benchmark::kMillisecond)->Iterations(1);

// Prints nothing unless both closings and both blocks gave a time. This keeps the divisors above
// zero and a failed closing out of the ratios.
KV_BENCH_SUMMARY {
    if (g_motor20 > 0 && g_bloco > 0 && g_blocoControlo > 0 && g_motor2 > 0)
        std::printf(
            "a %d-line report: the 20th closed and posted %.0f ms, the plain block %.0f ms, ratio %.2f "
            "(goal <= 4); the application alone %.0f ms against the block's control part %.0f ms, ratio "
            "%.2f (goal <= 3); the 20th against the 2nd (%.0f ms) %.2f (goal <= 1.3); peak memory added "
            "%ld kB\n",
            kLinhas, g_motor20 * 1e3, g_bloco * 1e3, g_motor20 / g_bloco, g_aplicar * 1e3,
            g_blocoControlo * 1e3, g_aplicar / g_blocoControlo, g_motor2 * 1e3, g_motor20 / g_motor2,
            g_picoKb);
}

// Releases the installation; there is nothing to release when no benchmark here ran.
KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_medicao_lancar
