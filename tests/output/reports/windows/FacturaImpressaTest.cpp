// The shipped templates printing real documents: an invoice made and closed through the
// document kit right after the first run, written to PDF with everything a customer
// must read on it; its VAT summary with an exempt line; every shipped template over its
// kind's data sets; the first page against a golden picture; the preview.
#include "CompanyUserFixture.h"
#include "MessageLog.h"
#include "ModalWindows.h"
#include "TestSupport.h"

#include "core/session/engine/ChaveLocal.h"
#include "core/session/engine/DBSetup.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "output/reports/engine/ModelosPadrao.h"
#include "output/reports/engine/ReportDataSets.h"
#include "output/reports/windows/ReportDM.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"
#include "platform/report/ReportTemplate.h"
#include "platform/ui/ReportPreview.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

using namespace kv;

namespace {

// Prints documents through the report module to PDF and reads the files back with pdftotext, so
// the checks see the text that is really in the PDF. One fixture starts from an empty folder, does
// the first run and closes its documents through the document kit; the other opens a company whose
// documents are inserted by SQL and reached through keys kept as its members. Rows, keys and the
// tables of expected texts have to agree. Messages shown to the user collect in a shared list,
// which several tests expect to be empty at the end. A golden picture and a modal preview cover
// what text cannot show.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The wait ends after 30 seconds at the latest. A tool that did not start leaves the output
    // empty, and a search for an expected text then fails with that empty text in its message.
    p.waitForFinished(30000);
    // Ligatures ("ﬁ") as their letters.
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QChar(0xFB01), QStringLiteral("fi"))
        .replace(QChar(0xFB02), QStringLiteral("fl"));
}

struct PrimeiraFactura : ::testing::Test, kvtest::MessageLog {
    // Lives as long as the fixture, so the folder is still there when the data module, a local of
    // the test body, is destroyed.
    kvtest::TempDir home;
};

TEST_F(PrimeiraFactura, AnInvoiceClosedAfterTheFirstRunPrintsWithEverythingOnIt) {
    auto dm = std::make_unique<TMyDM>();
    // The data module is set up first, then the company is opened; what follows works on the
    // company's database, so a failure in either ends the test here with the messages shown so
    // far.
    ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << shown();
    ASSERT_TRUE(dm->InitEmpresa(kFirstCompanyName)) << shown();
    // The exempt VAT row, type 3, gets its reason text, and article F1 is tied to that row by a
    // subquery because the row's ID comes from the first run. Article A1 names no VAT row of its
    // own.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QString::fromUtf8(
            "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras do Norte, Lda', EMPRESA_NIF = '501234567', "
            "EMPRESA_MORADA = 'Rua Direita, 1', EMPRESA_CODIGO_POSTAL = '4700-001', EMPRESA_LOCALIDADE = "
            "'Braga' "
            "WHERE FILIAL = '';\n"
            "UPDATE TAB_IVAS SET OBS = 'Isento artigo 9.º do CIVA' WHERE TIPO = 3;\n"
            "INSERT INTO CLIENTES (NOME, NIF, MORADA, CODPOSTAL, LOCALIDADE) VALUES ('Construções Sá', "
            "'123456789', "
            "'Avenida Central, 20', '4710-100', 'Braga');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Tijolo maciço');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('F1', 'Formação em obra', "
            "(SELECT ID FROM TAB_IVAS WHERE TIPO = 3));\n"));
    // The customer was inserted without an ID, so the one the database gave is read back through
    // the tax number.
    const QVariant cliente =
        kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT ID FROM CLIENTES WHERE NIF = '123456789'"));
    {
        // The block ends the document and its tables before anything is printed, so the print
        // works from what closing stored. Locals go in reverse order: the document, declared
        // later, is destroyed before the owner handed to its tables.
        QObject owner;
        TDocTables* t = MakeDocTables(*dm, tdVendasCompras, teCliente, &owner);
        t->Open();
        TDocumento doc(*dm);
        doc.Bind(*t);
        doc.InstallLineHandlers();
        // The type and series are set before the filter and the new document, since neither of
        // those calls is given them as arguments.
        doc.SetTipoDoc(QStringLiteral("FT"));
        doc.SetSerie(dm->Serie());
        doc.FilterDocMaster();
        ASSERT_TRUE(doc.NovoDocumento(true));
        // The customer goes into the master row and is then announced to the document. The
        // discount test below shows what comes of it: the customer's usual discount is in the
        // master row afterwards.
        t->Master->setValue("ENTIDADE_ID", cliente);
        doc.SetEntidade(cliente);
        MemTable* l = t->MemLinhas;
        // VAT rows are looked up by type and a line refers to them by ID. Type 2 is the one that
        // prints as 23 %, type 3 the one that prints as 0 %.
        const QVariant normal =
            kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT ID FROM TAB_IVAS WHERE TIPO = 2"));
        const QVariant isento =
            kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT ID FROM TAB_IVAS WHERE TIPO = 3"));
        const struct {
            const char *codigo, *descricao;
            double qtd, preco;
            // The ID of a VAT row, not a rate.
            QVariant iva;
            const char* obs;
        } linhas[] = {{"A1", "Tijolo maciço", 100, 0.35, normal, ""},
                      {"F1", "Formação em obra", 2, 40, isento, "Isento artigo 9.º do CIVA"}};
        for (const auto& li : linhas) {
            // A new document already has a line open for writing, so the first article goes into
            // it without an append. Once that line is posted the count is no longer 0, and the
            // second article needs a row of its own.
            if (l->recordCount() > 0) l->append();
            l->setValue("Codigo", QString::fromLatin1(li.codigo));
            l->setValue("REF_ARTIGO", QString::fromLatin1(li.codigo));
            l->setValue("Descricao", QString::fromUtf8(li.descricao));
            l->setValue("Iva", li.iva);
            // The exemption reason is written on the line as well; it is the same text given to
            // the VAT row above, and the print-out is searched for it.
            l->setValue("IVA_OBS", QString::fromUtf8(li.obs));
            l->setValue("Qtd", li.qtd);
            l->setValue("Preco", li.preco);
            // Posting ends the edit of the row. It has to come before the next append and before
            // the document is closed.
            l->post();
        }
        // A line of text alone, no article: it prints its text and nothing else.
        l->append();
        l->setValue("Descricao", QString::fromUtf8("Conforme o orçamento n.º 12"));
        // The line has a VAT row but neither quantity nor price, so it leaves the invoice's sums
        // at 35.00 and 80.00.
        l->setValue("Iva", normal);
        l->post();
        ASSERT_TRUE(TDocPostings(doc, *dm).Fechar().Completo()) << shown();
        // The key is the one the first run made: said once, at this first certified document.
        EXPECT_EQ(texts, QStringList{QString::fromUtf8(kAvisoChaveLocal)});
        // Emptied so that the check at the end of the test speaks of the printing alone.
        texts.clear();
    }
    const int ano = QDate::currentDate().year();
    // Number 1, because this is the first invoice of its series in a new database. The number
    // stands before the year in a key.
    const TDocKey ft{QStringLiteral("FT"), QStringLiteral("A"), 1, ano, {}};
    // Joins characters 1, 11, 21 and 31 of the stored hash, the four expected on the paper. The
    // query needs no condition because the database holds this one document.
    const QString hash =
        kvtest::scalar(dm->WorkDatabase(),
                       QStringLiteral("SELECT SUBSTRING(HASH_TEXT FROM 1 FOR 1) || SUBSTRING(HASH_TEXT "
                                      "FROM 11 FOR 1) || SUBSTRING(HASH_TEXT FROM 21 FOR 1) || "
                                      "SUBSTRING(HASH_TEXT FROM 31 FOR 1) FROM DOCUMENTOS"))
            .toString();
    // Stops a hash that is too short: with fewer than 31 characters the joined text would be
    // shorter than four, and the searches below would look for the wrong thing.
    ASSERT_EQ(hash.size(), 4);

    // Written before the print, because the mention of the certificate on the page is built with
    // this number.
    dm->Settings()->WriteString(QStringLiteral("Kelvamar"), QStringLiteral("Certificado"),
                                QStringLiteral("1234/AT"));
    const QString pdf = TReportDM::Of(*dm).PrintDocToPDF(ft, QString(), -1, 11, true);
    // The name follows the document's key: type FT, number 1, the current year and series A. The
    // version is empty and adds no part.
    EXPECT_EQ(pdf, QDir(dm->PDFDir).absoluteFilePath(QStringLiteral("FT_N1_A%1_SA.pdf").arg(ano)));
    // Two forms of the same text are kept. This one has its line breaks, needed to look at one
    // printed line alone; the simplified one has single spaces, so texts from neighbouring columns
    // can be searched as one phrase.
    const QString linhas = PdfText(pdf);
    const QString texto = linhas.simplified();
    bool textoLivre = false;
    for (const QString& linha : linhas.split(QLatin1Char('\n'))) {
        if (!linha.contains(QString::fromUtf8("Conforme o orçamento n.º 12"))) continue;
        textoLivre = true;
        // The whole printed line has to equal the text. A quantity of 0,00 or a VAT rate printed
        // beside it would make the two differ.
        EXPECT_EQ(linha.trimmed(), QString::fromUtf8("Conforme o orçamento n.º 12"));
    }
    // Without this flag the loop would pass on a page from which the line is missing altogether.
    EXPECT_TRUE(textoLivre) << linhas.toStdString();
    // Names and addresses come from the rows inserted above, the date from today and the four
    // characters from the stored hash. On failure the message holds both the missing text and the
    // whole page.
    for (const QString& esperado :
         {QStringLiteral("Obras do Norte, Lda"), QStringLiteral("NIF: 501234567"),
          QString::fromUtf8("Construções Sá"), QStringLiteral("NIF: 123456789"), QStringLiteral("FACTURA"),
          QStringLiteral("FT A/1"),
          QStringLiteral("Data: ") + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")),
          QString::fromUtf8("Tijolo maciço"), QString::fromUtf8("Formação em obra"),
          QStringLiteral("IVA 23%"), QStringLiteral("IVA 0%"), QString::fromUtf8("Isento artigo 9.º do CIVA"),
          QStringLiteral("ORIGINAL"),
          hash + QString::fromUtf8(" - Processado por programa certificado n.º 1234/AT"),
          QStringLiteral("Página 1 de 1")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // 35.00 at 23% and 80.00 exempt: 123.05.
    EXPECT_TRUE(texto.contains(QStringLiteral("123,05"))) << texto.toStdString();
    // The quantity of 100 at 0.35 gives 35.00, and 23 % of that is 8.05. The phrase is matched as
    // a whole, so the taxed amount and its VAT have to stand side by side in the summary.
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Incidência 35,00 IVA 8,05"))) << texto.toStdString();

    // Without a certificate number the phrase is left out; the characters stay.
    dm->Settings()->WriteString(QStringLiteral("Kelvamar"), QStringLiteral("Certificado"), QString());
    // The same invoice is printed again to the same file name. The first text was already read
    // into memory, so the two prints do not get in each other's way.
    const QString semCertificado = PdfText(TReportDM::Of(*dm).PrintDocToPDF(ft, QString(), -1, 11, true));
    EXPECT_FALSE(semCertificado.contains(QStringLiteral("Processado por programa certificado")));
    EXPECT_TRUE(semCertificado.contains(hash));
    // The four characters end the mention: no dash left hanging after them.
    EXPECT_FALSE(semCertificado.simplified().contains(hash + QStringLiteral(" -")))
        << semCertificado.toStdString();
    // The list was cleared after closing, so this covers both prints: neither the one with a
    // certificate number nor the one without may show a message.
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// A customer's usual discount (12.345 %) on an invoice, a delivery note and an order:
// each print-out's summary carries the whole discount, so that what it prints adds up.
TEST_F(PrimeiraFactura, TheDiscountPrintedIsTheWholeOneAndTheSummaryAddsUp) {
    auto dm = std::make_unique<TMyDM>();
    ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << shown();
    ASSERT_TRUE(dm->InitEmpresa(kFirstCompanyName)) << shown();
    // The discount has three decimals on purpose. Cut to two, 12.34 % of 20.00 would still round
    // to 2.47, so the master row is also checked for the exact percentage further down.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QString::fromUtf8(
            "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras do Norte, Lda', EMPRESA_NIF = '501234567' "
            "WHERE FILIAL = '';\n"
            "INSERT INTO CLIENTES (NOME, NIF, DESCONTO) VALUES ('Construções Sá', '123456789', "
            "12.345);\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Tijolo maciço');\n"));
    const QVariant cliente =
        kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT ID FROM CLIENTES WHERE NIF = '123456789'"));
    const QVariant normal =
        kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT ID FROM TAB_IVAS WHERE TIPO = 2"));
    const int ano = QDate::currentDate().year();
    // 20.00 less 12.345 % (2.47) and 23 % on the rest: 21.56.
    for (const char* tipo : {"FT", "GR"}) {
        // A new owner, table set and document for each pass, so nothing of the invoice is carried
        // into the delivery note except what was stored.
        QObject owner;
        // A delivery note works on a table set of a kind of its own; the invoice uses the one for
        // sales and purchases.
        TDocTables* t =
            MakeDocTables(*dm, QLatin1String(tipo) == QLatin1String("GR") ? tdGuiasRemessa : tdVendasCompras,
                          teCliente, &owner);
        t->Open();
        TDocumento doc(*dm);
        doc.Bind(*t);
        doc.InstallLineHandlers();
        doc.SetTipoDoc(QString::fromLatin1(tipo));
        doc.SetSerie(dm->Serie());
        doc.FilterDocMaster();
        ASSERT_TRUE(doc.NovoDocumento(true));
        t->Master->setValue("ENTIDADE_ID", cliente);
        doc.SetEntidade(cliente);
        // Shows that choosing the customer brought the usual discount into the document. Exact
        // equality is meant: the value is copied, not calculated, and a rounded 12.35 has to fail.
        ASSERT_EQ(t->Master->value("DESCONTO_FINAL").toDouble(), 12.345);
        // The new document's first line is already open, so the values go straight into it without
        // an append.
        MemTable* l = t->MemLinhas;
        l->setValue("Codigo", QStringLiteral("A1"));
        l->setValue("REF_ARTIGO", QStringLiteral("A1"));
        l->setValue("Descricao", QString::fromUtf8("Tijolo maciço"));
        l->setValue("Iva", normal);
        l->setValue("Qtd", 1.0);
        l->setValue("Preco", 20.0);
        l->post();
        // This has to succeed for both types: the prints below look for number 1 of each, and the
        // order is copied from the stored invoice.
        ASSERT_TRUE(TDocPostings(doc, *dm).Fechar().Gravado) << shown();
    }
    // The order as its engine stores it: the invoice's figures.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QStringLiteral(
            "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
            "DESCONTO_FINAL, T_ILIQUIDO, T_DESCONTO, T_DESCONTO_FINAL, T_LIQUIDO, T_IVA, TOTAL) "
            "SELECT 'ENC', 'A', ANO, 1, DATA, 1, 0, ENTIDADE_ID, DESCONTO_FINAL, T_ILIQUIDO, "
            "T_DESCONTO, T_DESCONTO_FINAL, T_LIQUIDO, T_IVA, TOTAL FROM DOCUMENTOS WHERE TIPO_DOC = "
            "'FT';\n"
            "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, "
            "QTD, PRECO, IVA_TAXA, ILIQUIDO) SELECT 'ENC', 'A', ANO, 1, LINHA, CODIGO, DESCRICAO, QTD, "
            "PRECO, IVA_TAXA, ILIQUIDO FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC = 'FT';\n"));
    // Made without a name, so it is the program's default locale. Reading "2,47" as a number rests
    // on that locale having a comma as its decimal sign.
    const QLocale pt;
    // Each type is printed with the report type of its kind: 11 serves both the invoice and the
    // delivery note, 14 the order.
    const struct {
        const char* tipo;
        int tipoRelatorio;
    } impressos[] = {{"FT", 11}, {"GR", 11}, {"ENC", 14}};
    for (const auto& i : impressos) {
        SCOPED_TRACE(i.tipo);
        // The three documents share series, number and year, so the type alone tells their keys
        // apart.
        const TDocKey chave{QString::fromLatin1(i.tipo), QStringLiteral("A"), 1, ano, {}};
        const QString pdf = TReportDM::Of(*dm).PrintDocToPDF(chave, QString(), -1, i.tipoRelatorio, true);
        ASSERT_FALSE(pdf.isEmpty()) << shown();
        const QString texto = PdfText(pdf).simplified();
        // The discount is 20.00 × 12.345 % = 2.469, printed as 2,47. That leaves 17.53, on which
        // 23 % is 4.0319, printed as 4,03, and 17.53 + 4.03 = 21.56.
        EXPECT_TRUE(
            texto.contains(QString::fromUtf8("Total Ilíquido 20,00 Descontos 2,47 IVA 4,03 Total 21,56")))
            << texto.toStdString();
        // And the figures printed add up.
        const QRegularExpressionMatch m =
            QRegularExpression(
                QString::fromUtf8("Total Ilíquido (\\S+) Descontos (\\S+) IVA (\\S+) Total (\\S+)"))
                .match(texto);
        // The groups read below exist only when the expression matched, so a page without the
        // summary ends the test here.
        ASSERT_TRUE(m.hasMatch()) << texto.toStdString();
        // Groups 1 to 4 are gross total, discount, VAT and total; group 0 would be the whole
        // phrase.
        const auto n = [&](int i) { return pt.toDouble(m.captured(i)); };
        // Works on the printed figures, not the stored ones: 20.00 − 2.47 + 4.03 = 21.56. The
        // small tolerance takes up the error of binary fractions.
        EXPECT_NEAR(n(1) - n(2) + n(3), n(4), 1e-9);
    }
    // The notice about the key may have come once, when the first certified document was closed. A
    // second notice or another message fails.
    EXPECT_TRUE(texts.isEmpty() || texts == QStringList{QString::fromUtf8(kAvisoChaveLocal)}) << shown();
}

// Opens a company whose documents are put in as closed rows, past the document kit, so their
// figures, dates and numbers are fixed and the expected texts can be written out. The keys below
// name these rows and have to change with them.
struct ModelosImpressos : CompanyUserFixture {
    void SetUp() override {
        // A static local is initialised once, so the registration runs a single time in the
        // process however many tests use the fixture.
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QString::fromUtf8(
                "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Obras do Norte, Lda', EMPRESA_NIF = '501234567', "
                "EMPRESA_MORADA = 'Rua Direita, 1', EMPRESA_CODIGO_POSTAL = '4700-001', EMPRESA_LOCALIDADE = "
                "'Braga' WHERE FILIAL = '';\n"
                "INSERT INTO CLIENTES (ID, PK, NOME, NIF) VALUES (5, 'C5', 'Construções Sá', '123456789');\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DATA_VENCIMENTO, ESTADO, "
                "DESTINO, "
                "ENTIDADE_ID, T_ILIQUIDO, T_IVA, TOTAL, HASH_TEXT) VALUES ('FT', 'A', 2026, 7, '2026-03-02', "
                "'2026-04-01', 1, 0, 5, 115, 8.05, 123.05, 'a123456789b123456789c123456789d123456789');\n"
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, QTD, "
                "UNIDADE, PRECO, IVA_TAXA, ILIQUIDO) VALUES ('FT', 'A', 2026, 7, 1, 'A1', 'Tijolo maciço', "
                "100, "
                "'UN', 0.35, 23, 35);\n"
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, QTD, "
                "UNIDADE, PRECO, IVA_TAXA, IVA_OBS, ILIQUIDO) VALUES ('FT', 'A', 2026, 7, 2, 'F1', 'Formação "
                "em "
                "obra', 2, 'H', 40, 0, 'Isento artigo 9.º do CIVA', 80);\n"
                "INSERT INTO DOCUMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, TAXA, INCIDENCIA, VALOR) VALUES "
                "('FT', "
                "'A', 2026, 7, 23, 35, 8.05);\n"
                "INSERT INTO DOCUMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, TAXA, INCIDENCIA, VALOR, "
                "IVA_OBS) VALUES "
                "('FT', 'A', 2026, 7, 0, 80, 0, 'Isento artigo 9.º do CIVA');\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "LOCAL_CARGA, LOCAL_DESCARGA, VIATURA_EXPEDICAO, DATA_HORA_EXPEDICAO) VALUES ('GR', 'A', "
                "2026, 3, "
                "'2026-03-02', 1, 0, 5, 'Armazém de Braga', 'Obra da Avenida', '12-AB-34', '2026-03-02 "
                "08:30:00');\n"
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, QTD) "
                "VALUES ('GR', 'A', 2026, 3, 1, 'A1', 'Tijolo maciço', 100);\n"
                "INSERT INTO FORNECEDORES (ID, NOME, NIF) VALUES (8, 'Cimentos do Minho', '509999990');\n"
                "INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ENTIDADE_ID, ILIQUIDO, "
                "TOTAL_DESCONTO, TOTAL, ESTADO) VALUES ('RE', 'A', 2026, 2, '2026-03-09', 5, 123.05, 3.05, "
                "120, 1);\n"
                "INSERT INTO LIQUIDACOES_CLI_DETALHE (TIPO_DOC, SERIE, ANO, NUMERO, ORDEM, REF_TIPO_DOC, "
                "REF_SERIE, "
                "REF_DOCUMENTO, REF_DATA, REF_VALOR, REF_SALDO, LIQUIDADO) VALUES ('RE', 'A', 2026, 2, 0, "
                "'FT', "
                "'A', '7', '2026-03-02', 123.05, 123.05, 123.05);\n"
                "INSERT INTO LIQUIDACOES_CLI_METODOS (TIPO_DOC, SERIE, ANO, NUMERO, ORDEM, "
                "DOC_TIPO_PAGAMENTO, "
                "DOC_NUMERO, DOC_VENCIMENTO, DOC_VALOR) VALUES ('RE', 'A', 2026, 2, 0, 1, 'CH 778', "
                "'2026-03-09', "
                "120);\n"
                "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, "
                "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, T_LIQUIDO, T_IVA, TOTAL) VALUES ('OR', 'A', 2026, 9, "
                "'B', '2026-03-02', 0, 5, 1, 1, 0, 0, 35, 8.05, 43.05);\n"
                "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, "
                "DESCRICAO, QTD, PRECO, IVA_TAXA, TOTAL, FORCAR_PV, TEM_LINHAS, READ_ONLY, IGNORA_CI) VALUES "
                "('OR', 'A', 2026, 9, 'B', 1, '001', 'Tijolo maciço', 100, 0.35, 23, 35, 0, 0, 0, 0);\n"
                "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "T_ILIQUIDO, T_IVA, TOTAL) VALUES ('ENC', 'A', 2026, 6, '2026-03-02', 1, 0, 5, 35, 8.05, 43.05);\n"
                "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, QTD, "
                "PRECO, IVA_TAXA, ILIQUIDO) VALUES ('ENC', 'A', 2026, 6, 1, 'A1', 'Tijolo maciço', 100, 0.35, "
                "23, 35);\n"
                "INSERT INTO LIQUIDACOES_FOR (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ENTIDADE_ID, ILIQUIDO, "
                "TOTAL, "
                "ESTADO) VALUES ('PG', 'A', 2026, 4, '2026-03-10', 8, 500, 500, 1);\n"
                "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (3, 'Escola da Sé', 5);\n"
                "INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "OBRA_ID, MOEDA_ID, TOTAL) VALUES ('MSO', 'A', 2026, 6, '2026-03-04', 1, 0, 5, 3, 'EUR', 30);\n"
                "INSERT INTO DOC_STOCKS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, QTD, "
                "PRECO, TOTAL, ARMAZEM_ID, TEM_LINHAS, READ_ONLY, IS_REFERENCIA) VALUES ('MSO', 'A', 2026, 6, 1, "
                "'A1', 'Tijolo maciço', 100, 0.3, 30, 1, 0, 0, 0);\n"
                // A closed client measurement report of budget OR A/9 B: a chapter and two
                // measured lines, one measured before.
                "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "OBRA_ID, NUMERO_AUTO, REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, "
                "REF_ORC_VERSAO, MOEDA_ID, TOTAL, ORC_OK) VALUES ('AUT', 'A', 2026, 4, '2026-03-20', 1, 0, 5, 3, "
                "2, 'OR', 'A', 2026, 9, 'B', 'EUR', 114, 1);\n"
                "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, CODIGO, DESCRICAO, "
                "QTD_TOTAL, PRECO, TOTAL, SALDO_ANT_QTD, SALDO_ANT_VALOR, SALDO_ANT_PERCENT, MEDICAO_QTD, "
                "MEDICAO_VALOR, SALDO_DEP_QTD, SALDO_DEP_VALOR, SALDO_DEP_PERCENT, TEM_LINHAS, READ_ONLY, OK) "
                "VALUES ('AUT', 'A', 2026, 4, 1, '001', NULL, 'Alvenarias', NULL, NULL, 435, NULL, NULL, NULL, "
                "NULL, 114, NULL, NULL, NULL, 1, 1, 0);\n"
                "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, CODIGO, DESCRICAO, "
                "QTD_TOTAL, PRECO, TOTAL, SALDO_ANT_QTD, SALDO_ANT_VALOR, SALDO_ANT_PERCENT, MEDICAO_QTD, "
                "MEDICAO_VALOR, SALDO_DEP_QTD, SALDO_DEP_VALOR, SALDO_DEP_PERCENT, TEM_LINHAS, READ_ONLY, OK) "
                "VALUES ('AUT', 'A', 2026, 4, 3, '001.01', 'R1', 'Reboco areado', 50, 8, 400, 20, 160, 40, "
                "12.5, 100, 7.5, 60, 15, 0, 0, 0);\n"
                "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, CODIGO, DESCRICAO, "
                "QTD_TOTAL, PRECO, TOTAL, SALDO_ANT_QTD, SALDO_ANT_VALOR, SALDO_ANT_PERCENT, MEDICAO_QTD, "
                "MEDICAO_VALOR, SALDO_DEP_QTD, SALDO_DEP_VALOR, SALDO_DEP_PERCENT, TEM_LINHAS, READ_ONLY, OK) "
                "VALUES ('AUT', 'A', 2026, 4, 2, '001.00', 'A1', 'Tijolo maciço', 100, 0.35, 35, 100, 35, 100, "
                "40, 14, 60, 21, 60, 0, 0, 0);\n"
                "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, FORMULARIO1, "
                "FORMULARIO1_COPIAS, FORMULARIO1_PDF, FORMULARIO1_PDF_COPIAS) SELECT 'INV', 'INVENTÁRIO', 11, 0, 1, "
                "'Inventario.xml', 1, 1, 1 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE "
                "CODIGO = 'INV');\n"
                "INSERT INTO DOC_INVENTARIO (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID) "
                "VALUES (1, 'INV', 'A', 2026, 5, '2026-03-05', 1, 1);\n"
                "INSERT INTO DOC_INVENTARIO_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ARMAZEM_ID, CODIGO, "
                "DESCRICAO, QTD, QTD_STOCK, QTD_APURADA) VALUES (1, 'INV', 'A', 2026, 5, 1, 1, 'A1', "
                "'Tijolo maciço', 97, 100, -3);\n"
                "INSERT INTO PESSOAL (PK, NOME) VALUES ('T1', 'Rui Serralheiro');\n"
                "INSERT INTO PRODUCOES (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID, CODIGO, "
                "REF_ARTIGO, UNIDADE, QTD, CUSTO_ARTIGOS, CUSTO_MAO_OBRA, TOTAL) VALUES (1, 'OP', 'A', 2026, 8, "
                "'2026-03-08', 1, 1, 'A1', 'A1', 'UN', 2, 7, 20, 27);\n"
                "INSERT INTO PRODUCOES_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ARMAZEM_ID, CODIGO, "
                "DESCRICAO, QTD, QTD_TOTAL, CUSTO_UN, CUSTO_TOTAL) VALUES (1, 'OP', 'A', 2026, 8, 1, 1, 'R1', "
                "'Reboco areado', 10, 20, 0.35, 7);\n"
                "INSERT INTO PRODUCOES_TEMPOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, TECNICO_PK, VALOR_HORA, "
                "VALOR_TOTAL) VALUES (1, 'OP', 'A', 2026, 8, 1, 'T1', 10, 20);\n"),
            1, kAllRights));
    }
    // The preview handlers hold references to locals of the test body. A wait left over from a
    // window that did not open is cancelled before the base class takes the company down.
    void TearDown() override {
        kvtest::cancelModalWaits();
        CompanyUserFixture::TearDown();
    }
    // The parts of a key are type, series, number, year and version. The budget is the one
    // document here with a version.
    const TDocKey ft{QStringLiteral("FT"), QStringLiteral("A"), 7, 2026, {}};
    const TDocKey gr{QStringLiteral("GR"), QStringLiteral("A"), 3, 2026, {}};
    const TDocKey re{QStringLiteral("RE"), QStringLiteral("A"), 2, 2026, {}};
    const TDocKey pg{QStringLiteral("PG"), QStringLiteral("A"), 4, 2026, {}};
    const TDocKey orc{QStringLiteral("OR"), QStringLiteral("A"), 9, 2026, QStringLiteral("B")};
    const TDocKey enc{QStringLiteral("ENC"), QStringLiteral("A"), 6, 2026, {}};
    const TDocKey mso{QStringLiteral("MSO"), QStringLiteral("A"), 6, 2026, {}};
    const TDocKey aut{QStringLiteral("AUT"), QStringLiteral("A"), 4, 2026, {}};
    const TDocKey inv{QStringLiteral("INV"), QStringLiteral("A"), 5, 2026, {}};
    const TDocKey op{QStringLiteral("OP"), QStringLiteral("A"), 8, 2026, {}};
    // Finds the document a template is printed with. The result refers to a member of the fixture,
    // so it is good for the whole test. A name not listed falls through to the invoice, which is
    // how Factura.xml gets its key; a new template of another kind needs a line here.
    const TDocKey& chaveDo(const QString& modelo) const {
        if (modelo == QLatin1String("GuiaRemessa.xml")) return gr;
        if (modelo == QLatin1String("Recibo.xml")) return re;
        if (modelo == QLatin1String("Pagamento.xml")) return pg;
        if (modelo == QLatin1String("Orcamento.xml")) return orc;
        if (modelo == QLatin1String("Encomenda.xml")) return enc;
        if (modelo == QLatin1String("MovimentoStock.xml")) return mso;
        if (modelo == QLatin1String("AutoMedicao.xml")) return aut;
        if (modelo == QLatin1String("Inventario.xml")) return inv;
        if (modelo == QLatin1String("Producao.xml")) return op;
        return ft;
    }
};

// Builds each report by hand instead of printing it to a file, so that an exception while
// preparing and the number of pages can be checked directly.
TEST_F(ModelosImpressos, EveryShippedTemplatePreparesOverItsKindsDataSets) {
    TReportDM& modulo = TReportDM::Of(*dm);
    for (const TModeloPadrao& m : ModelosPadrao()) {
        SCOPED_TRACE(m.ficheiro.toStdString());
        if (!ReportFamily(m.tipoRelatorio)) continue; // not a document's: printed over a list
        // The data sets are opened on the one document first; the named sets are asked for after
        // that and handed to the report.
        ASSERT_TRUE(modulo.DataSets().Open(m.tipoRelatorio, chaveDo(m.ficheiro)));
        // The template's text comes from the shipped set under its file name, and the same name is
        // passed along to the parser.
        report::Report r(report::ParseReportTemplate(ModeloPadrao(m.ficheiro), m.ficheiro));
        const auto named = modulo.DataSets().Named();
        for (auto it = named.constBegin(); it != named.constEnd(); ++it) r.setDataSet(it.key(), it.value());
        // The variables have to be in place before the report is prepared, as the data sets do;
        // both are what its expressions draw on.
        const QVariantHash variaveis = modulo.Variaveis(1);
        for (auto it = variaveis.constBegin(); it != variaveis.constEnd(); ++it)
            r.setVariable(it.key(), it.value());
        EXPECT_NO_THROW(r.prepare());
        // Each sample document is short enough for one page. A second page would point to a band
        // that has grown or to rows read more than once.
        EXPECT_EQ(r.pageCount(), 1);
        // Closed under the same report type it was opened with, before the next template opens the
        // shared module for another document.
        modulo.DataSets().Close(m.tipoRelatorio);
    }
    // The delivery note's own lines.
    const QString guia = PdfText(modulo.PrintDocToPDF(gr, QString(), -1, 11, true)).simplified();
    // The expedition time is stored as 2026-03-02 08:30:00 and expected as 02-03-2026 08:30, with
    // the day first and no seconds.
    for (const QString& esperado :
         {QStringLiteral("GUIA DE REMESSA"), QStringLiteral("GR A/3"),
          QString::fromUtf8("Carga: Armazém de Braga"), QStringLiteral("Descarga: Obra da Avenida"),
          QStringLiteral("Viatura: 12-AB-34"), QString::fromUtf8("Início: 02-03-2026 08:30")})
        EXPECT_TRUE(guia.contains(esperado)) << esperado.toStdString() << "\n" << guia.toStdString();
    // The receipt: its customer, the invoice it settles, how it was paid, the totals; the
    // payment its supplier.
    const QString recibo = PdfText(modulo.PrintDocToPDF(re, QString(), -1, 12, true)).simplified();
    // The invoice settled is found by its own key, FT A/7, put together from the reference columns
    // of the receipt's line. CH 778 comes from the payment method row.
    for (const QString& esperado :
         {QStringLiteral("RECIBO"), QStringLiteral("RE A/2"), QString::fromUtf8("Construções Sá"),
          QStringLiteral("FT A/7"), QStringLiteral("123,05"), QStringLiteral("CH 778"),
          QStringLiteral("120,00"), QStringLiteral("3,05")})
        EXPECT_TRUE(recibo.contains(esperado)) << esperado.toStdString() << "\n" << recibo.toStdString();
    // A payment is printed with the same report type as the receipt, 12, but its party is looked
    // up among the suppliers: ID 8, not customer 5.
    const QString pagamento = PdfText(modulo.PrintDocToPDF(pg, QString(), -1, 12, true)).simplified();
    for (const QString& esperado : {QStringLiteral("PAGAMENTO"), QStringLiteral("PG A/4"),
                                    QStringLiteral("Cimentos do Minho"), QStringLiteral("500,00")})
        EXPECT_TRUE(pagamento.contains(esperado)) << esperado.toStdString() << "\n"
                                                  << pagamento.toStdString();
    // A works document: its works, the line's warehouse and its total.
    const QString movimento = PdfText(modulo.PrintDocToPDF(mso, QString(), -1, 15, true)).simplified();
    // In the simplified text the article's name is followed directly by the warehouse, so the
    // phrase shows that the warehouse stands in the line itself.
    for (const QString& esperado :
         {QString::fromUtf8("SAÍDA DE MATERIAL PARA OBRA"), QStringLiteral("MSO A/6"),
          QString::fromUtf8("Obra: Escola da Sé"), QString::fromUtf8("Construções Sá"),
          QString::fromUtf8("Tijolo maciço ARMAZÉM"), QStringLiteral("30,00")})
        EXPECT_TRUE(movimento.contains(esperado)) << esperado.toStdString() << "\n" << movimento.toStdString();
    // A measurement report: its number and its own in the works, the budget it measures,
    // the lines in chapter order with what each measures now (quantity and value) and
    // what is measured after it.
    const QString auto_ = PdfText(modulo.PrintDocToPDF(aut, QString(), -1, 16, true)).simplified();
    // The row for Reboco areado traces the columns. Of 50 units, 20 were left before, so 30 had
    // been measured; 12.5 are measured now, worth 12.5 × 8 = 100; 7.5 are left, so 42.5 are
    // measured after it. For Tijolo maciço it is 40 now, worth 40 × 0.35 = 14, and 100 − 60 = 40
    // after it.
    for (const QString& esperado :
         {QString::fromUtf8("AUTO DE MEDIÇÃO"), QStringLiteral("AUT A/4"), QString::fromUtf8("Auto nº 2"),
          QString::fromUtf8("Orçamento: OR A/9 B"), QString::fromUtf8("Obra: Escola da Sé"),
          QString::fromUtf8("Construções Sá"), QString::fromUtf8("001 Alvenarias"),
          QString::fromUtf8("Tijolo maciço"), QStringLiteral("40,00 14,00 40,00"),
          QStringLiteral("Reboco areado"), QStringLiteral("30,00 12,50 100,00 42,50"),
          QStringLiteral("114,00")})
        EXPECT_TRUE(auto_.contains(esperado)) << esperado.toStdString() << "\n" << auto_.toStdString();
    // Chapter 001.00 has to come before 001.01, although the row of 001.01 was inserted first.
    EXPECT_LT(auto_.indexOf(QString::fromUtf8("Tijolo maciço")), auto_.indexOf(QStringLiteral("Reboco areado")));
    // Its preview, as the editor and the list show it.
    bool mostrado = false;
    // Set up before the preview is asked for, because the call that opens a modal window does not
    // return until the window is closed. The handler closes it.
    kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
        mostrado = true;
        // A picture is saved only when the variable names a folder; an unset and an empty variable
        // both skip it.
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
            EXPECT_TRUE(p->grab().save(out + QStringLiteral("/auto-medicao-preview.png")));
        }
        p->reject();
    });
    // True is expected although the handler rejects the window: closing the preview does not count
    // as a failure to show it.
    EXPECT_TRUE(modulo.PreviewDoc(aut, QStringLiteral("AutoMedicao.xml"), 16, 0));
    // Shows that the handler ran, and so that a preview window really opened.
    EXPECT_TRUE(mostrado);
    // A count: its warehouse, and per line the stock, the count and the difference.
    const QString contagem = PdfText(modulo.PrintDocToPDF(inv, QString(), -1, 20, true)).simplified();
    // The count of 97 against a stock of 100 gives −3, printed with its sign.
    for (const QString& esperado :
         {QStringLiteral("INV A/5"), QString::fromUtf8("Tijolo maciço"), QStringLiteral("100,00"),
          QStringLiteral("97,00"), QStringLiteral("-3,00")})
        EXPECT_TRUE(contagem.contains(esperado)) << esperado.toStdString() << "\n" << contagem.toStdString();
    // A production: the product made, its component, its labour and the costs.
    const QString producao = PdfText(modulo.PrintDocToPDF(op, QString(), -1, 17, true)).simplified();
    // Two pieces take 10 of the component each, 20 in all at 0.35, which is 7.00. With 20.00 of
    // labour the total is 27.00.
    for (const QString& esperado :
         {QString::fromUtf8("ORDEM DE PRODUÇÃO"), QStringLiteral("OP A/8"), QStringLiteral("Artigo a produzir: A1"),
          QStringLiteral("Reboco areado"), QStringLiteral("Rui Serralheiro"),
          QString::fromUtf8("Mão de Obra: 20,00"), QStringLiteral("Custo Total: 27,00")})
        EXPECT_TRUE(producao.contains(esperado)) << esperado.toStdString() << "\n" << producao.toStdString();
    // Covers the whole run over the templates, the PDFs and the preview: none of them may leave a
    // message.
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// A receipt reprinted in a batch, to a PDF of its own in the folder given.
TEST_F(ModelosImpressos, AReceiptReprintedToPdf) {
    TDocReprint pedido;
    pedido.key = re;
    pedido.tipoRelatorio = 12;
    // The caption of the one copy wanted; the page is searched for it below.
    pedido.copias = {QStringLiteral("ORIGINAL")};
    // A folder of this test's own, so the files listed in it afterwards are those of the reprint.
    pedido.pastaPdf = home.file(QStringLiteral("reimpressos"));
    ASSERT_EQ(TReportDM::Of(*dm).Reimprimir(pedido), TReprintResult::Ok) << shown();
    const QStringList pdfs = QDir(pedido.pastaPdf).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    // Has to hold before the first entry is read: an empty list has no element 0. It also shows
    // that one copy makes one file.
    ASSERT_EQ(pdfs.size(), 1);
    const QString texto = PdfText(QDir(pedido.pastaPdf).filePath(pdfs[0])).simplified();
    for (const QString& esperado :
         {QStringLiteral("RECIBO"), QStringLiteral("RE A/2"), QStringLiteral("ORIGINAL"),
          QString::fromUtf8("Construções Sá"), QStringLiteral("120,00")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
}

// The shipped cheque template over a batch as the cheques window holds it: one cheque a
// band, in the batch's order, with its payee, amount in figures and words and date.
TEST_F(ModelosImpressos, TheShippedChequeTemplatePrintsABatch) {
    // Stays null when no shipped template has this name, and the assertion after the loop then
    // ends the test before the pointer is used.
    const TModeloPadrao* cheque = nullptr;
    for (const TModeloPadrao& m : ModelosPadrao())
        if (m.ficheiro == QLatin1String("Cheque.xml")) cheque = &m;
    ASSERT_NE(cheque, nullptr);
    EXPECT_EQ(cheque->tipoRelatorio, 60670);
    // Declared before the report that is given its address, so it is destroyed after the report.
    // The fields are defined before the table is opened and the rows added after it.
    MemTable lote;
    lote.addField(QStringLiteral("DATA"), FieldType::Date);
    lote.addField(QStringLiteral("DOCUMENTO"), FieldType::String, 20);
    lote.addField(QStringLiteral("DESCRICAO"), FieldType::String, 100);
    lote.addField(QStringLiteral("VALOR"), FieldType::Float);
    lote.addField(QStringLiteral("OBS"), FieldType::String, 250);
    lote.open();
    // One amount has cents and the other has none, so both forms of a figure are printed. The
    // payee is expected from DESCRICAO and the cheque's number from DOCUMENTO.
    const struct {
        const char* numero;
        const char* nome;
        double valor;
    } cheques[] = {{"998", "SERRALHARIA DO NORTE", 1250.5}, {"999", "BETÕES LDA", 75}};
    for (const auto& c : cheques) {
        lote.append();
        lote.setValue(QStringLiteral("DATA"), QDate(2026, 12, 16));
        lote.setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(c.numero));
        lote.setValue(QStringLiteral("DESCRICAO"), QString::fromUtf8(c.nome));
        lote.setValue(QStringLiteral("VALOR"), c.valor);
        lote.setValue(QStringLiteral("OBS"), QStringLiteral("Factura 12"));
        lote.post();
    }
    report::Report r(report::ParseReportTemplate(ModeloPadrao(cheque->ficheiro), cheque->ficheiro));
    // The template finds its rows under this name, so the text has to match the one used in
    // Cheque.xml.
    r.setDataSet(QStringLiteral("DBCheques"), &lote);
    const QVariantHash variaveis = TReportDM::Of(*dm).Variaveis(1);
    for (auto it = variaveis.constBegin(); it != variaveis.constEnd(); ++it)
        r.setVariable(it.key(), it.value());
    // Preparing lays out the pages, so it comes after the data set and variables and before the
    // page count and the export. Both cheques have to fit on one page.
    ASSERT_NO_THROW(r.prepare());
    EXPECT_EQ(r.pageCount(), 1);
    const QString pdf = home.file(QStringLiteral("cheques.pdf"));
    ASSERT_TRUE(report::ExportToPdf(r, pdf));
    // With a folder named in the variable, the page is also turned into a picture to look at. The
    // checks below do not depend on it.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), pdf, out + QStringLiteral("/cheques")});
    const QString texto = PdfText(pdf).simplified();
    // The amount 1250.5 is looked for twice, as 1250,50 and in words with its cents. The date is
    // set as a date value and expected with the day first.
    for (const QString& esperado :
         {QString::fromUtf8("Cheque n.º 998"), QString::fromUtf8("Pague por este cheque"),
          QStringLiteral("SERRALHARIA DO NORTE"), QStringLiteral("1250,50"),
          QString::fromUtf8("MIL DUZENTOS E CINQUENTA EUROS E CINQUENTA CÊNTIMOS"),
          QString::fromUtf8("Cheque n.º 999"), QString::fromUtf8("BETÕES LDA"), QStringLiteral("75,00"),
          QStringLiteral("16-12-2026"), QStringLiteral("Factura 12")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // Cheque 998 was appended before 999 and has to be printed before it.
    EXPECT_LT(texto.indexOf(QStringLiteral("998")), texto.indexOf(QStringLiteral("999")));
}

// Every document kind through the report module to a PDF with its shipped template, read
// back as text: its key and what it is about. A shipped template of a document kind
// without a row here fails, so a new one is printed too.
TEST_F(ModelosImpressos, EveryDocumentKindPrintsToPdfWithItsShippedTemplate) {
    // The keys are held by reference and belong to the fixture, which outlives this table. Each
    // row pairs a template with a document of its kind and the report type that reads that kind.
    const struct {
        const char* modelo;
        const TDocKey& chave;
        int tipoRelatorio;
        QStringList esperado;
    } casos[] = {
        {"Factura.xml",
         ft,
         11,
         {QStringLiteral("A/7"), QString::fromUtf8("Construções Sá"), QString::fromUtf8("Tijolo maciço"),
          QStringLiteral("123,05")}},
        {"GuiaRemessa.xml", gr, 11, {QStringLiteral("GR A/3"), QString::fromUtf8("Tijolo maciço")}},
        {"Orcamento.xml",
         orc,
         13,
         {QString::fromUtf8("ORÇAMENTO"), QString::fromUtf8("Construções Sá"),
          QString::fromUtf8("Tijolo maciço")}},
        {"Encomenda.xml",
         enc,
         14,
         {QStringLiteral("A/6"), QString::fromUtf8("Construções Sá"), QString::fromUtf8("Tijolo maciço")}},
        {"Recibo.xml", re, 12, {QStringLiteral("RE A/2"), QString::fromUtf8("Construções Sá")}},
        {"Pagamento.xml", pg, 12, {QStringLiteral("PG A/4"), QStringLiteral("Cimentos do Minho")}},
        {"MovimentoStock.xml", mso, 15, {QStringLiteral("MSO A/6"), QString::fromUtf8("Tijolo maciço")}},
        {"AutoMedicao.xml", aut, 16, {QStringLiteral("AUT A/4"), QStringLiteral("Reboco areado")}},
        {"Inventario.xml", inv, 20, {QStringLiteral("INV A/5"), QString::fromUtf8("Tijolo maciço")}},
        {"Producao.xml", op, 17, {QStringLiteral("OP A/8"), QStringLiteral("Reboco areado")}},
    };
    // Gathers the templates printed, to be compared with the shipped list at the end.
    QSet<QString> impressos;
    TReportDM& modulo = TReportDM::Of(*dm);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        // The template is named outright, so the result does not depend on which one the
        // document's type is set to use.
        const QString pdf =
            modulo.PrintDocToPDF(c.chave, QString::fromLatin1(c.modelo), 1, c.tipoRelatorio, true);
        ASSERT_FALSE(pdf.isEmpty()) << shown();
        const QString texto = PdfText(pdf).simplified();
        for (const QString& e : c.esperado)
            EXPECT_TRUE(texto.contains(e)) << e.toStdString() << "\n" << texto.toStdString();
        impressos << QString::fromLatin1(c.modelo);
        QFile::remove(pdf);
    }
    // Looks from the shipped list back to the table. A template with no report family, such as the
    // cheque, is not a document's and is left out.
    for (const TModeloPadrao& m : ModelosPadrao()) {
        if (ReportFamily(m.tipoRelatorio)) {
            EXPECT_TRUE(impressos.contains(m.ficheiro)) << m.ficheiro.toStdString();
        }
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// Each document template prints its own pair of the company's headers and footers, and
// only that pair: sales documents the first, goods movements the second, settlements and
// measurement reports the third.
TEST_F(ModelosImpressos, EveryDocumentTemplatePrintsItsPairOfHeaderAndFooter) {
    // The third header is stored as RTF with one word in bold, while the page is searched for
    // "Topo Liquidações" as plain text. Markup left in the print would break the phrase and fail
    // the check.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QString::fromUtf8("UPDATE TAB_GERAL SET DOC_CABECALHO1 = 'Topo Vendas', DOC_RODAPE1 = 'Pé Vendas', "
                          "DOC_CABECALHO2 = 'Topo Mercadorias', DOC_RODAPE2 = 'Pé Mercadorias', "
                          "DOC_CABECALHO3 = '{\\rtf1\\ansi Topo \\b Liquidações\\b0}', "
                          "DOC_RODAPE3 = 'Pé Liquidações';"));
    const QStringList pares[] = {
        {QStringLiteral("Topo Vendas"), QString::fromUtf8("Pé Vendas")},
        {QStringLiteral("Topo Mercadorias"), QString::fromUtf8("Pé Mercadorias")},
        {QString::fromUtf8("Topo Liquidações"), QString::fromUtf8("Pé Liquidações")},
    };
    // Gives each template the index of its pair in the list above. A new document template has to
    // be entered here with the pair it prints.
    const QHash<QString, int> parDe = {
        {QStringLiteral("Factura.xml"), 0},        {QStringLiteral("Orcamento.xml"), 0},
        {QStringLiteral("Encomenda.xml"), 0},      {QStringLiteral("GuiaRemessa.xml"), 1},
        {QStringLiteral("MovimentoStock.xml"), 1}, {QStringLiteral("Inventario.xml"), 1},
        {QStringLiteral("Producao.xml"), 1},       {QStringLiteral("Recibo.xml"), 2},
        {QStringLiteral("Pagamento.xml"), 2},      {QStringLiteral("AutoMedicao.xml"), 2},
    };
    TReportDM& modulo = TReportDM::Of(*dm);
    int vistos = 0;
    for (const TModeloPadrao& m : ModelosPadrao()) {
        if (!ReportFamily(m.tipoRelatorio)) continue; // a cheque is printed on the bank's form
        SCOPED_TRACE(m.ficheiro.toStdString());
        // Asserted before the value is used: for a missing name the hash would answer 0, and the
        // template would quietly be held to the sales pair.
        ASSERT_TRUE(parDe.contains(m.ficheiro));
        const QString pdf = modulo.PrintDocToPDF(chaveDo(m.ficheiro), m.ficheiro, 1, m.tipoRelatorio, true);
        ASSERT_FALSE(pdf.isEmpty()) << shown();
        const QString texto = PdfText(pdf).simplified();
        // Each of the six texts is checked on every page: the two of the template's own pair have
        // to be there and the other four must not.
        for (int par = 0; par < 3; ++par)
            for (const QString& t : pares[par])
                EXPECT_EQ(texto.contains(t), par == parDe.value(m.ficheiro)) << t.toStdString() << "\n"
                                                                             << texto.toStdString();
        // The header comes before the document's own title, the footer after its lines.
        const QStringList& proprio = pares[parDe.value(m.ficheiro)];
        // "A/" is the start of series and number in the document's key, such as FT A/7, and so
        // marks the title. The last find of the footer is compared with the first find of this
        // mark.
        EXPECT_LT(texto.indexOf(proprio[0]), texto.indexOf(QStringLiteral("A/"))) << texto.toStdString();
        EXPECT_GT(texto.lastIndexOf(proprio[1]), texto.indexOf(QStringLiteral("A/")));
        QFile::remove(pdf);
        ++vistos;
    }
    // Catches the opposite slip: an entry in the table whose template is no longer shipped leaves
    // the count short.
    EXPECT_EQ(vistos, parDe.size());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(ModelosImpressos, TheInvoicesFirstPageMatchesItsGoldenPicture) {
    const QString pdf = TReportDM::Of(*dm).PrintDocToPDF(ft, QString(), -1, 11, true);
    ASSERT_FALSE(pdf.isEmpty()) << shown();
    const QString prefixo = home.file(QStringLiteral("p1"));
    // Draws the first page in grey at 50 dots per inch. With -singlefile the tool adds only .png
    // to the prefix, without a page number, which is the name read next.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
                       QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                       QStringLiteral("-singlefile"), pdf, prefixo});
    const QImage pagina(prefixo + QStringLiteral(".png"));
    ASSERT_FALSE(pagina.isNull());
    const QString dourada = QStringLiteral(KV_OUTPUT_FIXTURES "/factura-p1.png");
    // With the variable set, even to nothing, the new page becomes the golden picture before that
    // picture is loaded, so such a run compares the page with itself.
    if (qEnvironmentVariableIsSet("KV_UPDATE_GOLDEN")) pagina.save(dourada);
    const QImage golden(dourada);
    // The loops below read both pictures at the same coordinates, so a different size has to stop
    // the test first.
    ASSERT_EQ(pagina.size(), golden.size());
    double soma = 0;
    int longe = 0;
    const QImage a = pagina.convertToFormat(QImage::Format_Grayscale8);
    const QImage b = golden.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Brightness runs from 0 to 255 in both pictures, so the difference of a pixel does
            // too.
            const int d = std::abs(a.pixelColor(x, y).value() - b.pixelColor(x, y).value());
            soma += d;
            // Counts strong differences by themselves. A short word that is missing changes too
            // few pixels to move the average much, but it shows here.
            if (d > 96) ++longe;
        }
    // On average a pixel may differ by less than one of the 256 levels, which leaves room for
    // slight changes in the smoothing of letters.
    EXPECT_LT(soma / (a.width() * a.height()), 1.0);
    // Fewer than one pixel in 500 may differ strongly. A page of 400 × 600 pixels has 240000, so
    // the limit is 480 and 479 still pass.
    EXPECT_LT(longe, a.width() * a.height() / 500);
}

TEST_F(ModelosImpressos, ThePreviewOfTheInvoice) {
    bool mostrado = false;
    // The handler waits for the preview window, notes that it came and closes it. Without the
    // reject the call to PreviewDoc below would go on waiting.
    kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
        mostrado = true;
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) p->grab().save(out + QStringLiteral("/factura-preview.png"));
        p->reject();
    });
    EXPECT_TRUE(TReportDM::Of(*dm).PreviewDoc(ft, QStringLiteral("Factura.xml"), 11, 0)) << shown();
    // The flag is set in the handler alone, so a true result without a window on screen still
    // fails.
    EXPECT_TRUE(mostrado);
}

} // namespace
