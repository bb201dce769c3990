// Saving 10-line sales invoices one after the other, each numbered, stored, closed,
// signed and given its stock movement rows in one unit of work (SaveDocumento),
// against the raw cost of the same inserts and counter update in one transaction per
// document, in the same run. Prints documents per second and the ratio.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_docgravar {

// The amounts in this benchmark are literals that hold for ten lines only: quantities 1 to 10 add
// up to 55, which at a price of 10 gives 550 net, 126.5 of VAT at 23 % and 676.5 in total. Another
// line count needs new figures in the VAT row, the header and the raw statements.
constexpr int kLinhas = 10;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Pads to two digits, so 0 gives A00 and 9 gives A09. The articles inserted, the memory lines and
// the raw parameters all take their codes from here and so agree.
QString artigo(int i) {
    return QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'));
}

// The order of the members matters. mensagens and dm point into instalacao, so it comes first and
// is destroyed last; doc is destroyed before owner, which was handed to MakeDocTables for the
// tables doc is bound to.
struct Empresa {
    kvbench::BenchInstalacao instalacao;
    QStringList& mensagens = instalacao.mensagens;
    TMyDM* dm = &instalacao.dm();
    QObject owner;
    TDocTables* tabelas = nullptr;
    FibDataSet* master = nullptr;
    MemTable *linhas = nullptr, *ivas = nullptr;
    std::unique_ptr<TDocumento> doc;

    // Fills the VAT row and the lines once. gravar() appends only a new header and never refills
    // them, so each save is given the same ten lines.
    Empresa() {
        // The new company's invoice, from warehouse 1.
        run(QStringLiteral("UPDATE TAB_TIPODOC SET ARMAZEM_ID = 1 WHERE CODIGO = 'FT'"));
        for (int i = 0; i < kLinhas; ++i)
            run(QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('%1', 'Artigo')").arg(artigo(i)));

        // Bound as every editor binds a document: the kit's tables of customer invoices.
        tabelas = MakeDocTables(*dm, tdVendasCompras, teCliente, &owner);
        // The memory tables must be open before the rows below are appended.
        tabelas->Open();
        master = tabelas->Master;
        linhas = tabelas->MemLinhas;
        ivas = tabelas->MemIvas;
        // One VAT row covers the whole invoice: 23 % of 550 is 126.5. Its ID of 1 is the value
        // each line carries in Iva.
        ivas->append();
        ivas->setValue(QStringLiteral("ID"), 1);
        ivas->setValue(QStringLiteral("Taxa"), 23.0);
        ivas->setValue(QStringLiteral("Incluido"), false);
        ivas->setValue(QStringLiteral("Incidencia"), 550.0);
        ivas->setValue(QStringLiteral("Valor"), 126.5);
        ivas->post();
        // InstallLineHandlers() is not called here, so the loop writes the derived amounts itself.
        // For i = 2 the line gets quantity 3, total 30 and VAT 6.9.
        for (int i = 0; i < kLinhas; ++i) {
            linhas->append();
            linhas->setValue(QStringLiteral("Codigo"), artigo(i));
            linhas->setValue(QStringLiteral("REF_ARTIGO"), artigo(i));
            linhas->setValue(QStringLiteral("Armazem"), 1);
            linhas->setValue(QStringLiteral("Iva"), 1);
            linhas->setValue(QStringLiteral("Qtd"), double(i + 1));
            linhas->setValue(QStringLiteral("QtdFactor"), 1.0);
            linhas->setValue(QStringLiteral("QtdTotal"), double(i + 1));
            // The plain and the _Base fields take equal values, in keeping with the CAMBIO of 1
            // that gravar() puts in the header.
            for (const char* f : {"Preco", "Preco_Base"}) linhas->setValue(QString::fromLatin1(f), 10.0);
            for (const char* f : {"Total", "Total_Base", "VIncidencia"})
                linhas->setValue(QString::fromLatin1(f), 10.0 * (i + 1));
            // 2.3 is 23 % of the unit price of 10, so the ten lines add up to the 126.5 of the VAT
            // row.
            linhas->setValue(QStringLiteral("VIva"), 2.3 * (i + 1));
            linhas->setValue(QStringLiteral("Taxa_Iva"), 23.0);
            linhas->post();
        }
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*tabelas);
        // Type and series must match the ones gravar() writes into each header.
        doc->SetTipoDoc(QStringLiteral("FT"));
        doc->SetSerie(QStringLiteral("A"));
        master->open();
    }

    void run(const QString& sql) { instalacao.run(sql); }

    // One new invoice, saved and closed.
    bool gravar() {
        // NUMERO is left unset, because numbering is part of the save being measured.
        master->append();
        master->setValue(QStringLiteral("TIPO_DOC"), QStringLiteral("FT"));
        master->setValue(QStringLiteral("SERIE"), QStringLiteral("A"));
        // A fixed date keeps the documents in 2025, the year the raw statements use as well.
        master->setValue(QStringLiteral("DATA"), QDate(2025, 6, 1));
        master->setValue(QStringLiteral("ENTIDADE_ID"), 1);
        master->setValue(QStringLiteral("DESTINO"), 0);
        master->setValue(QStringLiteral("MOVIMENTA_PONTOS"), 0);
        master->setValue(QStringLiteral("CAMBIO"), 1.0);
        // 550 net plus 126.5 VAT, the sums of the rows filled in by the constructor.
        master->setValue(QStringLiteral("TOTAL"), 676.5);
        master->setValue(QStringLiteral("TOTAL_BASE"), 676.5);
        return doc->SaveDocumento(true, false, false, false);
    }
};

std::unique_ptr<Empresa> g_empresa;

// Built on first use, before the timed loop of whichever benchmark runs first, and then shared by
// both, so they work on the same database.
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// Mean seconds per document. Each stays 0 until its benchmark has run, and the summary prints only
// when both are set.
double g_gravar = 0, g_raw = 0;

void BM_GravarEFecharFactura(benchmark::State& state) {
    Empresa& e = empresa();
    double sum = 0;
    for (auto _ : state) {
        // The clock covers filling in the header as well as the save itself.
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = e.gravar();
        sum += seconds(t0);
        // A true result is not enough: the document must also have left the open state, or the run
        // would be timing saves that did not close. The messages collected by the installation
        // become the error text.
        if (!ok || e.doc->IsDocAberto()) {
            state.SkipWithError(e.mensagens.join(QStringLiteral(" | ")).toStdString().c_str());
            break;
        }
    }
    g_gravar = sum / double(state.iterations());
}
// The count is fixed, and equal to that of the raw benchmark, so both means are taken over the
// same number of documents.
BENCHMARK(BM_GravarEFecharFactura)->Unit(benchmark::kMillisecond)->Iterations(300);

// The raw work: the counter, the header, the lines, the VAT row and the movement rows
// as bare prepared inserts, one transaction per document.
void BM_InsercoesEmBruto(benchmark::State& state) {
    Empresa& e = empresa();
    db::Database& db = e.dm->WorkDatabase();
    // Once per process: a repetition goes on counting from where the last one stopped.
    e.run(QStringLiteral("INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) "
                         "SELECT 'FT', 'R', 2025, 1 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM "
                         "TAB_TIPODOC_SERIES WHERE CODIGO = 'FT' AND SERIE = 'R' AND ANO = 2025)"));
    // The transaction and its statements are created once, outside the clock. The loop then
    // restarts the same transaction for each document and only sets parameters and executes.
    db::Transaction tr(db, db::TransactionOptions::writing());
    // RETURNING sees the row after the update, so subtracting 1 gives the number to use: a counter
    // at 1 yields 1 and is left at 2. Series R is apart from the A of the saved invoices, so the
    // two never compete for a number.
    db::Query contador(
        tr, QStringLiteral("UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = NUMERADOR + 1 WHERE "
                           "CODIGO = 'FT' AND SERIE = 'R' AND ANO = 2025 RETURNING NUMERADOR - 1"));
    // The header goes in with ESTADO 0 and becomes 1 only through fecho, which costs a second
    // write to the same row.
    db::Query cabecalho(
        tr, QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, "
                           "ENTIDADE_ID, DESTINO, TOTAL, TOTAL_BASE) VALUES ('FT', 'R', 2025, :N, "
                           "'2025-06-01', 0, 1, 0, 676.5, 676.5)"));
    // Closed and signed once its rows are in, as the save does.
    db::Query fecho(tr,
                    QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1, DATA_FECHO = CURRENT_TIMESTAMP, "
                                   "HASH_TEXT = :H, HASH_VERSION = 1 WHERE TIPO_DOC = 'FT' AND SERIE = 'R' "
                                   "AND ANO = 2025 AND NUMERO = :N"));
    db::Query linha(
        tr, QStringLiteral("INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                           "REF_ARTIGO, QTD, QTD_TOTAL, PRECO, TOTAL, INCIDENCIA_BASE, ARMAZEM_ID, "
                           "TIPO_STK, IVA_ID) VALUES ('FT', 'R', 2025, :N, :L, :C, :C, :Q, :Q, 10, "
                           ":T, :T, 1, -1, 1)"));
    db::Query iva(tr,
                  QStringLiteral("INSERT INTO DOCUMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, IVA_ID, TAXA, "
                                 "INCIDENCIA, VALOR) VALUES ('FT', 'R', 2025, :N, 1, 23, 550, 126.5)"));
    db::Query movimento(
        tr, QStringLiteral("INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, LINHA, "
                           "ARMAZEM_ID, ARTIGO_ID, CODIGO, QTD_TOTAL, PRECO, PRECO_LIQUIDO, "
                           "STK_DELTA, STK_OK, ANULADO) VALUES ('FT', 'R', 2025, :N, '2025-06-01', "
                           ":L, 1, :C, :C, :Q, 10, 10, -1, 0, 0)"));
    // Nothing is signed here. A constant text of 172 characters goes into HASH_TEXT, so the raw
    // time includes writing the column but not computing a signature.
    const QString hash(172, QLatin1Char('x'));
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        tr.start();
        contador.execute();
        // Read straight after execute(), as the update returns a single row. That row is the
        // series R counter made sure of above.
        const int n = contador.value(0).toInt();
        cabecalho.setParam(QStringLiteral("N"), n);
        cabecalho.execute();
        for (int i = 0; i < kLinhas; ++i) {
            // Both statements use the same names for number, line, code and quantity, so one loop
            // fills them. T is set apart because only linha has it.
            for (db::Query* q : {&linha, &movimento}) {
                q->setParam(QStringLiteral("N"), n);
                q->setParam(QStringLiteral("L"), i + 1);
                q->setParam(QStringLiteral("C"), artigo(i));
                q->setParam(QStringLiteral("Q"), double(i + 1));
            }
            linha.setParam(QStringLiteral("T"), 10.0 * (i + 1));
            linha.execute();
            movimento.execute();
        }
        iva.setParam(QStringLiteral("N"), n);
        iva.execute();
        fecho.setParam(QStringLiteral("N"), n);
        fecho.setParam(QStringLiteral("H"), hash);
        fecho.execute();
        // The commit lies inside the clock, since making the document permanent is part of its
        // cost.
        tr.commit();
        sum += seconds(t0);
    }
    g_raw = sum / double(state.iterations());
}
BENCHMARK(BM_InsercoesEmBruto)->Unit(benchmark::kMillisecond)->Iterations(300);

// The rates are inverses of the times, so the save's share of the raw rate is raw time over save
// time: 2 ms raw against 4 ms saved prints 0.50.
KV_BENCH_SUMMARY {
    if (g_gravar > 0 && g_raw > 0)
        std::printf("%d-line invoice saved, closed, signed and given its movement rows: %.0f documents/s; "
                    "raw inserts %.0f documents/s (the save at %.2f of the raw rate)\n",
                    kLinhas, 1 / g_gravar, 1 / g_raw, g_raw / g_gravar);
}

KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_docgravar
