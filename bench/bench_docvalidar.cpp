// Validating a 500-line sale before it is saved: grids, serial numbers, lots, stock and
// prices of every line, the stock and article questions asked for all lines at once.
// Compared with the raw work (the same questions as bare statements) and with asking
// them line by line, as a check that walked the lines with one query each would.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_docvalidar {

// Sets the number of articles in the database as well as the number of document lines: line i
// sells article i.
const int kLinhas = kvbench::size(500, 50);
constexpr int kCadaSerie = 5; // every fifth line sells one serial-numbered item

// Pads to four digits, so 7 gives A0007. The SQL that fills the company builds the same codes with
// LPAD, and the range 'A0000' to 'A9999' in BM_RawQueries relies on the fixed width.
QString artigo(int i) {
    return QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Declaration order matters: dm comes first because the database and the datasets are built on its
// work database, and doc comes last so that it is destroyed before the tables it was given.
struct Documento {
    TMyDM dm;
    kvbench::BenchDatabase empresa{QStringLiteral("validar.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Forced, &dm.WorkDatabase()};
    QObject owner;
    FibDataSet tipos{dm.WorkDatabase()}, master{dm.WorkDatabase()}, artigos{dm.WorkDatabase()},
        numSeries{dm.WorkDatabase()};
    MemTable users, linhas, ivas;
    std::unique_ptr<TDocumento> doc;

    // Builds a document that should pass every check, so that validation has to go through all the
    // lines. The company rows are inserted first, then the tables are prepared, then the document
    // is bound to them and the lines are filled in.
    Documento() {
        empresa.run(QStringLiteral(
            "INSERT INTO TAB_TIPODOC (CODIGO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('FT', 0, 0, -1)"));
        // Each article gets two stock rows in warehouse 1: its own with 100 units, and one for a
        // serial number, 'S' plus the code, with a single unit. The lines sell at most 5 units, so
        // stock is sufficient.
        empresa.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE C VARCHAR(40); BEGIN WHILE (I < %1) DO "
                "BEGIN "
                "C = 'A' || LPAD(:I, 4, '0'); "
                "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_COMPRA_ID) VALUES (:C, 'Artigo', 1); "
                "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
                "IS_LOTE, STOCK) VALUES (:C, :C, 1, 0, 0, 0, 100); "
                "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
                "IS_LOTE, STOCK) VALUES (:C, 'S' || :C, 1, 1, 0, 0, 1); "
                "I = I + 1; END END")
                .arg(kLinhas));

        tipos.setSelectSql(QStringLiteral("SELECT * FROM TAB_TIPODOC"));
        master.setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS"));
        artigos.setSelectSql(QStringLiteral("SELECT A.* FROM ARTIGOS A"));
        numSeries.setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS_NUMSERIES"));
        for (const char* f : {"STK_MSN", "DOC_PAA", "DOC_VAC"})
            users.addField(QString::fromLatin1(f), FieldType::Boolean);
        users.open();
        users.append();
        users.post();
        DefineMemDocIvas(ivas);
        ivas.open();
        // The one VAT row has ID 1, which both the lines' Iva and the articles' IVA_COMPRA_ID
        // refer to.
        ivas.append();
        ivas.setValue(QStringLiteral("ID"), 1);
        ivas.setValue(QStringLiteral("TAXA"), 23);
        ivas.post();
        DefineMemDocLinhas(linhas);
        linhas.open();

        doc = std::make_unique<TDocumento>(dm);
        doc->SetTblTipoDoc(&tipos);
        doc->SetTblUsers(&users);
        doc->SetTblDocMaster(&master);
        doc->SetTblArtigos(&artigos);
        doc->SetTblMemDocLinhas(&linhas);
        doc->SetTblMemDocIvas(&ivas);
        doc->SetTblDocNumSeries(&numSeries);
        // Set after the document types table has been handed over; FT is the type inserted above,
        // and its TIPO_STK of -1 is repeated on the lines.
        doc->SetTipoDoc(QStringLiteral("FT"));
        // The serial number tables belong to the document rather than to this struct, so they are
        // fetched from it, and they must be open before rows are appended.
        MemTable* series = doc->TblMemDocNumSeries();
        series->open();
        doc->TblMemDocTempNumSeries()->open();
        // For i = 7 the quantity is 3 and the total 27 against 3 x 10 at full price: a 10%
        // discount, under the maximum of 15, and 9 a unit stays above the cost of 6. For i = 5 the
        // quantity is 1, which suits a line with one serial number.
        for (int i = 0; i < kLinhas; ++i) {
            const bool comSerie = i % kCadaSerie == 0;
            linhas.append();
            linhas.setValue("LINHA", i + 1);
            linhas.setValue("CODIGO", artigo(i));
            linhas.setValue("REF_ARTIGO", artigo(i));
            linhas.setValue("TIPO_STK", -1);
            linhas.setValue("MovStk", true);
            linhas.setValue("ARMAZEM", 1);
            linhas.setValue("Iva", 1);
            linhas.setValue("TEM_SERIES", comSerie);
            linhas.setValue("QTD", 1 + i % 5);
            linhas.setValue("QtdTotal", comSerie ? 1 : 1 + i % 5);
            linhas.setValue("PRECO_BASE", 10);
            linhas.setValue("TOTAL_BASE", 9 * (1 + i % 5));
            linhas.setValue("DESCONTO_MAXIMO", 15);
            linhas.setValue("Custo_Un", 6);
            linhas.post();
            if (comSerie) {
                series->append();
                series->setValue("LINHA", i + 1);
                series->setValue("CODIGO", artigo(i));
                series->setValue("NUMSERIE", QStringLiteral("S") + artigo(i));
                series->setValue("ARMAZEM_ID", 1);
                series->post();
            }
        }
    }
};

// One company and one document shared by the benchmarks below, since creating the database is far
// too costly to repeat for each run.
std::unique_ptr<Documento> g_documento;

// Built on first use, so the cost of setting up falls before the timed loop of whichever benchmark
// asks first.
Documento& documento() {
    if (!g_documento) g_documento = std::make_unique<Documento>();
    return *g_documento;
}

double g_validar = 0, g_raw = 0, g_porLinha = 0;

void BM_ValidarDocumento(benchmark::State& state) {
    Documento& d = documento();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QStringList found;
        d.doc->AddIrregularidades(found);
        sum += kvbench::secondsSince(t0);
        // The document is meant to be valid, so a single finding means that the fixture and the
        // checks disagree and the time would not be comparable. The first message is reported.
        if (!found.isEmpty()) state.SkipWithError(found.first().toStdString().c_str());
    }
    g_validar = sum / double(state.iterations());
}
BENCHMARK(BM_ValidarDocumento)->Unit(benchmark::kMillisecond);

// The raw work: the rows the checks need, read by bare statements keyed on the articles.
void BM_RawQueries(benchmark::State& state) {
    Documento& d = documento();
    // One reading transaction for the whole run, opened outside the clock; the queries themselves
    // are created anew in each iteration and their cost is counted.
    db::Transaction tr(d.dm.WorkDatabase(), db::TransactionOptions::reading());
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        int rows = 0;
        // The stock is selected by ARTIGO_ID and not by CODIGO, so that the serial number rows,
        // whose codes begin with S, are read as well.
        for (const char* sql : {"SELECT ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_LOTE, IS_NUMSERIE, IS_REFERENCIA, "
                                "STOCK FROM STOCK_ARMAZENS WHERE ARTIGO_ID BETWEEN 'A0000' AND 'A9999'",
                                "SELECT CODIGO, CODIGO_BARRAS1, CODIGO_BARRAS2, IVA_COMPRA_ID FROM ARTIGOS "
                                "WHERE CODIGO BETWEEN 'A0000' AND 'A9999'"}) {
            db::Query q(tr, QString::fromLatin1(sql));
            q.execute();
            while (q.next()) ++rows;
        }
        sum += kvbench::secondsSince(t0);
        benchmark::DoNotOptimize(rows);
    }
    g_raw = sum / double(state.iterations());
}
BENCHMARK(BM_RawQueries)->Unit(benchmark::kMillisecond);

// Line by line: the engine's own one-row lookups for each line's stock, serial number
// and article.
void BM_PerguntasPorLinha(benchmark::State& state) {
    Documento& d = documento();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        double total = 0;
        for (int i = 0; i < kLinhas; ++i) {
            // With 500 lines this makes 500 stock lookups, 100 for serial numbers and 500 for
            // articles, 1,100 calls in place of a few set queries. Adding the answers up gives
            // DoNotOptimize something that depends on all of them.
            total += d.doc->GetStockArtigo(artigo(i), artigo(i), 1, false, false, false).toDouble();
            if (i % kCadaSerie == 0)
                total +=
                    d.doc->GetStockArtigo(artigo(i), QStringLiteral("S") + artigo(i), 1, false, true, false)
                        .toDouble();
            total += d.doc->LocateArtigo(artigo(i), false) ? 1 : 0;
        }
        sum += kvbench::secondsSince(t0);
        benchmark::DoNotOptimize(total);
    }
    g_porLinha = sum / double(state.iterations());
}
BENCHMARK(BM_PerguntasPorLinha)->Unit(benchmark::kMillisecond);

// The ratio compares validation with the bare queries, so both must have run. The line-by-line
// time is printed without a condition and shows as zero if that benchmark was filtered out.
KV_BENCH_SUMMARY {
    if (g_validar > 0 && g_raw > 0)
        std::printf("%d-line document validated in %.2f ms; raw queries %.2f ms (ratio %.1f); the same "
                    "questions line by line %.2f ms\n",
                    kLinhas, g_validar * 1e3, g_raw * 1e3, g_validar / g_raw, g_porLinha * 1e3);
}

// Frees the document and its database here rather than during static destruction, when the order
// relative to other globals is not defined.
KV_BENCH_CLEANUP {
    g_documento.reset();
}

} // namespace bench_docvalidar
