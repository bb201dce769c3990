// The tax audit file of a period of 50,000 invoices of five lines each, against writing
// the same XML from the same values already in memory; and the memory the file takes for
// 10,000 and for 50,000 invoices once the database's cache is warm (written as it is read,
// it should not grow with them). The export checks what it wrote against the schema: that
// check alone, on the same file, against the writing (the export less the check), and
// the memory it takes for the small and the large file.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "output/saft/engine/Saft.h"
#include "output/saft/engine/SaftEsquema.h"
#include "platform/data/Cp1252.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_saft {

// A fifth of this is the small file: 10,000 of 50,000, or 50 of 250. The insert, the small period
// and the summary all rely on that same fifth.
const int kFacturas = kvbench::size(50000, 250);
constexpr int kLinhas = 5;
// The first fifth of the invoices fall in January, the rest later in the year.
const QDate kInicio(2026, 1, 1), kFimPequeno(2026, 1, 31), kFim(2026, 12, 31);

// Mean seconds of the export, of the XML from memory and of the schema check; below them, kB of
// added memory for the small and the large file. Zero times mean that the benchmark did not run,
// and the summary tests for that.
double g_ficheiro = 0, g_bruto = 0, g_validar = 0;
long g_picoPequeno = 0, g_picoGrande = 0, g_picoValidarPequeno = 0, g_picoValidarGrande = 0;

struct Bench {
    // Must stay declared before empresa, which is built on dm's WorkDatabase() and is destroyed
    // before dm.
    std::unique_ptr<TMyDM> dm = std::make_unique<TMyDM>();
    kvbench::BenchDatabase empresa{QStringLiteral("saft.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async, &dm->WorkDatabase()};
    QTemporaryDir pasta;

    Bench() {
        empresa.run(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO"));
        empresa.run(QStringLiteral("UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras SA', EMPRESA_NIF = "
                                   "'501234567', EMPRESA_MORADA = 'Rua 1', "
                                   "EMPRESA_LOCALIDADE = 'Viseu', EMPRESA_CODIGO_POSTAL = '3500-001'"));
        empresa.run(QStringLiteral(
            "INSERT INTO CLIENTES (ID, PK, NOME, NIF) VALUES (11, 'C1', 'Cliente', '123456789')"));
        empresa.run(
            QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME, CLASSE_SAFT) VALUES ('T1', 'Tubo', 'P')"));
        // The arguments go by marker number, not by position in the text: %1 is the invoices, %2
        // the lines and %3 the last January invoice. January days come from MOD(N, 31), so invoice
        // 30 falls on the 31st and invoice 31 on the 1st. The others start 31 days later and
        // spread over 300 days, from 1 February to 27 November. Each line is 2 * 5 = 10, so five
        // lines give 50, plus 23% is 61.5; these totals are written as constants and must change
        // if kLinhas does.
        empresa.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE N INTEGER = 1; DECLARE L INTEGER; DECLARE IVA INTEGER; "
                "DECLARE D DATE; BEGIN SELECT ID FROM TAB_IVAS WHERE TIPO = 2 INTO :IVA; "
                "WHILE (N <= %1) DO BEGIN "
                "D = IIF(N <= %3, DATEADD(MOD(N, 31) DAY TO DATE '2026-01-01'), "
                "DATEADD(31 + MOD(N, 300) DAY TO DATE '2026-01-01')); "
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
                "ENTIDADE_ID, T_IVA_BASE, T_LIQUIDO_BASE, TOTAL_BASE, TOTAL, MOEDA_ID) VALUES ('FT', 'A', "
                "2026, :N, :D, 0, 0, 1, 11, 11.5, 50, 61.5, 61.5, 'EUR'); L = 1; "
                "WHILE (L <= %2) DO BEGIN INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, "
                "LINHA, CODIGO, REF_ARTIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, INCIDENCIA_BASE, IVA_ID, "
                "IVA_TAXA, DATA_ENTREGA) VALUES ('FT', 'A', 2026, :N, :L, 'T1', 'T1', 'Tubo de 20', 2, 2, 5, "
                "10, :IVA, 23, :D); L = L + 1; END N = N + 1; END END")
                .arg(kFacturas)
                .arg(kLinhas)
                .arg(kFacturas / 5));
        // The invoices are inserted with ESTADO 0 and move to 1 together, once all their lines are
        // in.
        empresa.run(QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1"));
        dm->UserAcessoTotal = true;
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void exportar(Bench& b, const QDate& fim) {
    // Each call uses a new TSAFT and writes to the same saft.xml, so the file left behind is that
    // of the last period asked for. CreateFile returns a text, and an empty one is taken as
    // success.
    TSAFT saft(*b.dm);
    if (!saft.CreateFile(b.pasta.filePath(QStringLiteral("saft.xml")), kInicio, fim).isEmpty())
        kvbench::failed("the audit file was not made");
}

void BM_FicheiroSaft(benchmark::State& state) {
    Bench& b = bench();
    // The embedded server's page cache fills on a first pass; what is left to grow after
    // it is the writer's.
    exportar(b, kFim);
    // Both memory passes follow the full export above. The small period ends on 31 January and so
    // takes in just the first fifth of the invoices.
    g_picoPequeno = kvbench::extraPeakKb([&] { exportar(b, kFimPequeno); });
    g_picoGrande = kvbench::extraPeakKb([&] { exportar(b, kFim); });
    // The time includes the schema check that the export makes on its own file; the summary takes
    // the check out again.
    g_ficheiro = kvbench::meanSeconds(state, [&] { exportar(b, kFim); });
}
// The fixed count keeps the library from calling the function again to choose one, which would
// repeat the three exports made before the timing.
BENCHMARK(BM_FicheiroSaft)->Unit(benchmark::kMillisecond)->Iterations(3);

void validar(const QString& caminho) {
    if (!ValidarSaft(caminho).valido) kvbench::failed("the audit file is not valid");
}

void BM_ValidarFicheiro(benchmark::State& state) {
    Bench& b = bench();
    // The small file needs a name of its own, and its own TSAFT call below, because exportar()
    // always writes saft.xml and would replace it with the large one.
    const QString pequeno = b.pasta.filePath(QStringLiteral("pequeno.xml"));
    const QString grande = b.pasta.filePath(QStringLiteral("saft.xml"));
    {
        TSAFT saft(*b.dm);
        if (!saft.CreateFile(pequeno, kInicio, kFimPequeno).isEmpty())
            kvbench::failed("the audit file was not made");
    }
    // Writes the full period again, so this benchmark also works when run alone or after an export
    // of the small period.
    exportar(b, kFim);
    // One check before the measurements, so that whatever a first check sets up is not counted as
    // memory of the small file.
    validar(grande);
    g_picoValidarPequeno = kvbench::extraPeakKb([&] { validar(pequeno); });
    g_picoValidarGrande = kvbench::extraPeakKb([&] { validar(grande); });
    g_validar = kvbench::meanSeconds(state, [&] { validar(grande); });
}
BENCHMARK(BM_ValidarFicheiro)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same invoices and lines, already read: only the XML and the code page remain.
void BM_MesmoXmlEmMemoria(benchmark::State& state) {
    struct Linha {
        int numero;
        QString codigo, descricao, data;
    };
    // Filled before the timing starts, so that building the values is not measured.
    std::vector<Linha> linhas;
    // The cast comes before the product, so the multiplication is done in size_t; 50,000 * 5
    // reserves room for 250,000 lines and the vector does not reallocate.
    linhas.reserve(size_t(kFacturas) * kLinhas);
    for (int n = 1; n <= kFacturas; ++n)
        for (int l = 1; l <= kLinhas; ++l)
            linhas.push_back(
                {l, QStringLiteral("T1"), QStringLiteral("Tubo de 20"), QStringLiteral("2026-03-01")});
    Bench& b = bench();
    const QString caminho = b.pasta.filePath(QStringLiteral("bruto.xml"));
    g_bruto = kvbench::meanSeconds(state, [&] {
        // Opened inside the timed work: each pass starts the file afresh, and closing it when f
        // goes out of scope counts too.
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly)) kvbench::failed("the file was not written");
        QString buffer;
        // The writer appends to buffer and keeps the list of open elements itself. That is why the
        // string can be emptied after each invoice while SalesInvoices is still open.
        QXmlStreamWriter x(&buffer);
        x.setAutoFormatting(true);
        x.setAutoFormattingIndent(2);
        x.writeStartElement(QStringLiteral("SalesInvoices"));
        // Runs on through all the invoices and is not reset: line l of invoice n, with l from 0,
        // is at (n - 1) * 5 + l, so the second line of invoice 3 is element 11.
        size_t i = 0;
        for (int n = 1; n <= kFacturas; ++n) {
            x.writeStartElement(QStringLiteral("Invoice"));
            x.writeTextElement(QStringLiteral("InvoiceNo"), QStringLiteral("FT A/%1").arg(n));
            x.writeTextElement(QStringLiteral("InvoiceStatus"), QStringLiteral("N"));
            x.writeTextElement(QStringLiteral("Hash"), QStringLiteral("0"));
            x.writeTextElement(QStringLiteral("Period"), QStringLiteral("3"));
            x.writeTextElement(QStringLiteral("InvoiceDate"), QStringLiteral("2026-03-01"));
            x.writeTextElement(QStringLiteral("InvoiceType"), QStringLiteral("FT"));
            x.writeTextElement(QStringLiteral("SelfBillingIndicator"), QStringLiteral("0"));
            x.writeTextElement(QStringLiteral("SystemEntryDate"), QStringLiteral("2026-03-01T00:00:00"));
            x.writeTextElement(QStringLiteral("CustomerID"), QStringLiteral("C1"));
            for (int l = 0; l < kLinhas; ++l, ++i) {
                const Linha& li = linhas[i];
                x.writeStartElement(QStringLiteral("Line"));
                x.writeTextElement(QStringLiteral("LineNumber"), QString::number(li.numero));
                x.writeTextElement(QStringLiteral("ProductCode"), li.codigo);
                x.writeTextElement(QStringLiteral("ProductDescription"), li.descricao);
                x.writeTextElement(QStringLiteral("Quantity"), QStringLiteral("2"));
                x.writeTextElement(QStringLiteral("UnitOfMeasure"), QStringLiteral("UNIDADE"));
                // Formatted anew for every line, like the other amounts of the line, so the cost
                // of turning numbers into text is part of the comparison.
                x.writeTextElement(QStringLiteral("UnitPrice"), QString::number(5.0, 'f', 2));
                x.writeTextElement(QStringLiteral("TaxPointDate"), li.data);
                x.writeTextElement(QStringLiteral("Description"), li.descricao);
                x.writeTextElement(QStringLiteral("CreditAmount"), QString::number(10.0, 'f', 2));
                x.writeStartElement(QStringLiteral("Tax"));
                x.writeTextElement(QStringLiteral("TaxType"), QStringLiteral("IVA"));
                x.writeTextElement(QStringLiteral("TaxCountryRegion"), QStringLiteral("PT"));
                x.writeTextElement(QStringLiteral("TaxCode"), QStringLiteral("NOR"));
                x.writeTextElement(QStringLiteral("TaxPercentage"), QStringLiteral("23"));
                // Closes Tax; SettlementAmount therefore belongs to Line, which the next
                // writeEndElement closes.
                x.writeEndElement();
                x.writeTextElement(QStringLiteral("SettlementAmount"), QString::number(0.0, 'f', 2));
                x.writeEndElement();
            }
            x.writeStartElement(QStringLiteral("DocumentTotals"));
            x.writeTextElement(QStringLiteral("TaxPayable"), QStringLiteral("11.50"));
            x.writeTextElement(QStringLiteral("NetTotal"), QStringLiteral("50.00"));
            x.writeTextElement(QStringLiteral("GrossTotal"), QStringLiteral("61.50"));
            // Closes DocumentTotals, and the call after it closes Invoice, so that the text
            // written next ends with a complete invoice.
            x.writeEndElement();
            x.writeEndElement();
            // Converted and written one invoice at a time, so buffer holds a single invoice and
            // not the whole file. The opening SalesInvoices tag goes out with the first one.
            f.write(ToCp1252(buffer));
            buffer.clear();
        }
        x.writeEndElement();
        // By now buffer holds just the end of SalesInvoices, which without this write would be
        // missing from the file.
        f.write(ToCp1252(buffer));
    });
}
BENCHMARK(BM_MesmoXmlEmMemoria)->Unit(benchmark::kMillisecond)->Iterations(3);

// The second figure takes the check out of the export: 10 s for the export and 4 s for the check
// leave 6 s of writing, and the check prints as 0.67 times that. It is skipped unless the export
// took longer than the check, which also covers an export that did not run and keeps the divisor
// above zero.
KV_BENCH_SUMMARY {
    if (g_bruto > 0)
        std::printf(
            "Audit file of %d invoices of %d lines: %.0f ms; the same XML from memory %.0f ms (%.2f times); "
            "peak memory added: %ld kB for %d invoices, %ld kB for %d\n",
            kFacturas, kLinhas, g_ficheiro * 1e3, g_bruto * 1e3, g_ficheiro / g_bruto, g_picoPequeno,
            kFacturas / 5, g_picoGrande, kFacturas);
    if (g_validar > 0 && g_ficheiro > g_validar)
        std::printf("Schema check of that file: %.0f ms, %.2f times the writing (%.0f ms without the check); "
                    "peak memory added: %ld kB for %d invoices, %ld kB for %d\n",
                    g_validar * 1e3, g_validar / (g_ficheiro - g_validar), (g_ficheiro - g_validar) * 1e3,
                    g_picoValidarPequeno, kFacturas / 5, g_picoValidarGrande, kFacturas);
}

// Destroys the shared fixture; its temporary folder goes with it, including the three XML files.
KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_saft
