// Loading a stored 500-line invoice into the memory lines, as an editor shows it.
// Compared with the raw work of reading the same rows by a bare statement, and with
// writing them by bare inserts (the least a save of those lines costs).

#include "BenchSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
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
namespace bench_docload {

// The stored lines, the check after each load and the raw inserts all take their count from here,
// so they stay in step whatever size() returns.
const int kLinhas = kvbench::size(500, 50);

// Used in two ways: BM_RawWrite prepares it with its four parameters, while the constructor
// replaces them as text. No other name after a colon may therefore begin with T, N, L or C. The
// amounts agree with each other: 3 at 10 is 30, less 5 % is 28.5, with 6.56 of VAT at 23 % and a
// cost of 3 times 6, 18.
const char* const kInsertLinha =
    "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, DESCRICAO, QTD, "
    "UNIDADE, PRECO, PRECO_BASE, DESCONTO_1, TOTAL, TOTAL_BASE, IVA_ID, IVA_TAXA, ARMAZEM_ID, CUSTO_UN, "
    "CUSTO_TOTAL, ILIQUIDO, VALOR_IVA, INCIDENCIA, DATA_ENTREGA, PARENT_LINHA) VALUES (:T, 'A', 2026, :N, "
    ":L, "
    ":C, :C, 'Artigo de teste', 3, 'UN', 10, 10, 5, 28.5, 28.5, 1, 23, 1, 6, 18, 30, 6.56, 28.5, "
    "'2026-01-01', -1)";

// dm comes first because the database and the data sets are built on its work database. doc comes
// last, so it is destroyed before the tables it was given.
struct Documento {
    TMyDM dm;
    kvbench::BenchDatabase empresa{QStringLiteral("carregar.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Forced, &dm.WorkDatabase()};
    QObject owner;
    FibDataSet tipos{dm.WorkDatabase()}, cfg{dm.WorkDatabase()}, master{dm.WorkDatabase()},
        stLinhas{dm.WorkDatabase()};
    MemTable linhas, ivas;
    std::unique_ptr<TDocumento> doc;

    Documento() {
        empresa.run(QStringLiteral(
            "INSERT INTO TAB_TIPODOC (CODIGO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('FT', 0, 0, -1)"));
        empresa.run(
            QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO) VALUES ('FT', 'A', "
                           "2026, 1, 0)"));
        // One block lets the server write all the lines without a round trip for each. arg() acts
        // on the opening text only, before the pieces are joined. With the replacements made, the
        // third pass stores LINHA 3 with code A3.
        empresa.run(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN ")
                        .arg(kLinhas) +
                    QString::fromLatin1(kInsertLinha)
                        .replace(QStringLiteral(":T"), QStringLiteral("'FT'"))
                        .replace(QStringLiteral(":N"), QStringLiteral("1"))
                        .replace(QStringLiteral(":L"), QStringLiteral(":I"))
                        .replace(QStringLiteral(":C"), QStringLiteral("'A' || :I")) +
                    QStringLiteral("; I = I + 1; END END"));

        tipos.setSelectSql(QStringLiteral("SELECT * FROM TAB_TIPODOC"));
        cfg.setSelectSql(QStringLiteral("SELECT * FROM TAB_GERAL WHERE FILIAL = ''"));
        cfg.open();
        master.setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS WHERE TIPO_DOC='FT' AND NUMERO=1"));
        // The same selection and order as the statement in BM_RawRead, so both read the same rows.
        stLinhas.setSelectSql(QStringLiteral(
            "SELECT * FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC='FT' AND NUMERO=1 ORDER BY LINHA"));
        // The kit's memory tables, as every editor has them.
        DefineMemDocIvas(ivas);
        ivas.open();
        DefineMemDocLinhas(linhas);
        linhas.setIndexName(QStringLiteral("LINHA"));
        linhas.open();

        // The tables are handed over one by one rather than through Bind(), because this struct
        // holds its own data sets and no TDocTables.
        doc = std::make_unique<TDocumento>(dm);
        doc->SetTblTipoDoc(&tipos);
        doc->SetTblCfgGeral(&cfg);
        doc->SetTblDocMaster(&master);
        doc->SetTblMemDocLinhas(&linhas);
        doc->SetTblMemDocIvas(&ivas);
        doc->SetTblDocLinhas(&stLinhas);
        doc->SetTipoDoc(QStringLiteral("FT"));
        master.open();
    }
};

std::unique_ptr<Documento> g_documento;

// One stored invoice serves the three benchmarks. It stays as the constructor wrote it, since
// BM_RawWrite rolls its inserts back.
Documento& documento() {
    if (!g_documento) g_documento = std::make_unique<Documento>();
    return *g_documento;
}

// Mean seconds per pass. The summary needs all three and prints nothing while one is still 0.
double g_load = 0, g_read = 0, g_write = 0;

void BM_LoadLinhas(benchmark::State& state) {
    Documento& d = documento();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        d.doc->LoadLinhas();
        sum += kvbench::secondsSince(t0);
        // The exact count also shows that a load replaces the lines of the pass before: with 500
        // lines, a load that merely added would hold 1000 after the second pass.
        if (d.linhas.recordCount() != kLinhas || d.doc->IsLoadIncompleto())
            state.SkipWithError("the lines did not all load");
    }
    g_load = sum / double(state.iterations());
}
BENCHMARK(BM_LoadLinhas)->Unit(benchmark::kMillisecond);

// The raw reading: the same rows, every column, by a bare statement.
void BM_RawRead(benchmark::State& state) {
    Documento& d = documento();
    db::Transaction tr(d.dm.WorkDatabase(), db::TransactionOptions::reading());
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The statement is built anew inside the clock, so each pass pays for it as well as for
        // the fetching. The rows are counted without asking for a single value.
        db::Query q(tr, QStringLiteral("SELECT * FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC='FT' AND NUMERO=1 "
                                       "ORDER BY LINHA"));
        q.execute();
        int rows = 0;
        while (q.next()) ++rows;
        sum += kvbench::secondsSince(t0);
        // Keeps the compiler from discarding the count as unused.
        benchmark::DoNotOptimize(rows);
    }
    g_read = sum / double(state.iterations());
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

// The least a save of these lines does: one prepared insert per line, rolled back.
void BM_RawWrite(benchmark::State& state) {
    Documento& d = documento();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Starting the transaction, preparing the insert and rolling back are all timed along with
        // the inserts.
        db::Transaction tr(d.dm.WorkDatabase(), db::TransactionOptions::writing());
        db::Query q(tr, QString::fromLatin1(kInsertLinha));
        for (int i = 1; i <= kLinhas; ++i) {
            q.setParam(QStringLiteral("T"), QStringLiteral("FT"));
            q.setParam(QStringLiteral("N"), 1);
            // Numbers continue after the stored lines: with 500 of them the inserts use 501 to
            // 1000, so they do not meet the existing lines of the same invoice.
            q.setParam(QStringLiteral("L"), kLinhas + i);
            q.setParam(QStringLiteral("C"), QStringLiteral("A%1").arg(i));
            q.execute();
        }
        // Undoing the inserts lets the next pass use the same line numbers and leaves the row
        // count that BM_LoadLinhas checks.
        tr.rollback();
        sum += kvbench::secondsSince(t0);
    }
    g_write = sum / double(state.iterations());
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

// Both ratios divide times, so a lower figure favours the load: 10 ms to load against 40 ms of
// inserts prints 0.25.
KV_BENCH_SUMMARY {
    if (g_load > 0 && g_read > 0 && g_write > 0)
        std::printf(
            "%d-line document loaded in %.2f ms; raw read %.2f ms (ratio %.1f); raw inserts of the same "
            "lines %.2f ms (load / inserts %.2f)\n",
            kLinhas, g_load * 1e3, g_read * 1e3, g_load / g_read, g_write * 1e3, g_load / g_write);
}

KV_BENCH_CLEANUP {
    g_documento.reset();
}

} // namespace bench_docload
