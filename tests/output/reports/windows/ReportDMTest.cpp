// The report module over a closed invoice: the job's templates and copies in order on
// one print-out, the PDF after printing, the print dialog's choice, the PDF names and
// folders, what it refuses (no document, a missing template, no PDF set up, a print
// started inside another) and the preview.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/reports/engine/DocPrintService.h"
#include "core/reports/windows/PrintDocDlg.h"
#include "output/reports/windows/ReportDM.h"
#include "output/windows/OutputWindows.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFunctions.h"
#include "platform/ui/ReportPreview.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>

using namespace kv;

namespace {

// Prints a closed invoice through the report module and reads the result back as text, so
// templates, copies and captions are checked on what comes out. The fixture opens a company with
// one customer, one invoice and its type's settings, writes two templates from this constant, and
// swaps the module's printer for one that prints into a PDF. pdftotext then turns a PDF into lines
// that are compared with the expected ones. Printer and PDF chooser are set through static calls
// that return the earlier one, so what is replaced has to be given back. Messages shown to the
// user gather in texts.
const char* kModelo = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Modelo %1">
  <page size="A4" left="10" top="10" right="10" bottom="10"/>
  <font family="DejaVu Sans" size="10"/>
  <band type="masterData" name="Documento" dataset="DBDocumentos" height="20">
    <text x="0" y="0" w="190" h="8">Modelo %1 [Copia] [DBDocumentos.TIPO_DOC] [DBDocumentos.SERIE]/[DBDocumentos.NUMERO]</text>
    <text x="0" y="10" w="190" h="8">Cliente [DBClientes.NOME]</text>
  </band>
</report>
)";

struct ReportDMTest : CompanyUserFixture {
    // The number comes before the year here, the reverse of the column order in the INSERT below.
    const TDocKey ft{QStringLiteral("FT"), QStringLiteral("A"), 1, 2026, {}};
    QString impresso;
    // What SetPrinter handed back in SetUp, kept so that TearDown can put it in place again.
    TReportDM::Printer printerAntes;
    // Counts print jobs, not copies: a job of three copies adds 1.
    int impressoes = 0;

    void SetUp() override {
        // A static initialiser runs once in the process, so the registration is not repeated
        // although SetUp runs before each test.
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        // Paper and PDF columns differ on purpose. Paper asks for A twice and B once, the PDF for
        // A once and B not at all, so a PDF built from the paper columns would show. The third
        // template is NULL with 3 copies, and nothing of it may appear in the output.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                           "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (5, 'C5', 'Obras Lda');\n"
                           "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                           "ENTIDADE_ID) VALUES ('FT', 'A', 2026, 1, '2026-03-01', 1, 0, 5);\n"
                           "UPDATE TAB_TIPODOC SET FORMULARIO1 = 'A.xml', FORMULARIO1_COPIAS = 2, "
                           "FORMULARIO2 = 'B.xml', FORMULARIO2_COPIAS = 1, FORMULARIO3 = NULL, "
                           "FORMULARIO3_COPIAS = 3, FORMULARIO1_PDF = 1, FORMULARIO1_PDF_COPIAS = 1, "
                           "FORMULARIO2_PDF = 0, FORMULARIO2_PDF_COPIAS = 1, DOC_PRINT_DLG = 0, "
                           "DOC_PRINT_PDF = 1 WHERE CODIGO = 'FT';\n"),
            1, kAllRights));
        // The templates can be written only after the company is open, because the folder comes
        // from dm. The one marker %1 is filled wherever it stands, so title and text line carry
        // the same letter, and each file is closed at the end of its turn, before a report is run.
        for (const char* nome : {"A", "B"}) {
            QFile f(QDir(dm->ReportsDir).filePath(QStringLiteral("%1.xml").arg(QLatin1String(nome))));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QString::fromUtf8(kModelo).arg(QLatin1String(nome)).toUtf8());
        }
        impresso = home.file(QStringLiteral("impresso.pdf"));
        printerAntes = TReportDM::SetPrinter([this](report::PageSource& pages, const QString&) {
            ++impressoes;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(impresso);
            return ui::PrintReport(pages, printer);
        });
    }
    void TearDown() override {
        // A wait for a modal window that was not used up is dropped first, so it cannot act on a
        // window of the next test.
        kvtest::cancelModalWaits();
        TReportDM::SetPrinter(printerAntes);
        CompanyUserFixture::TearDown();
    }

    static QString texto(const QString& pdf) {
        QProcess p;
        // The last argument sends the text to standard output instead of a file. The wait ends
        // after 30 seconds, and what has arrived by then is returned, so a failed conversion shows
        // as missing lines in the comparison and does not hang the run.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The lines "Modelo …" of a PDF, in order.
    static QStringList modelos(const QString& pdf) {
        QStringList out;
        // The layout option keeps the page's spacing, so a line is trimmed before its start is
        // tested and its inner runs of blanks are reduced to one. The customer line is dropped
        // here; tests that need it search the whole text.
        for (const QString& l : texto(pdf).split(QLatin1Char('\n')))
            if (l.trimmed().startsWith(QStringLiteral("Modelo"))) out << l.simplified();
        return out;
    }
    QString pdfDoPrograma() const { return QDir(dm->PDFDir).filePath(QStringLiteral("FT_N1_A2026_SA.pdf")); }
};

TEST_F(ReportDMTest, OneJobHoldsTheTemplatesCopyByCopyAndThePdfFollows) {
    // An empty template and -1 copies leave both to the type's columns. The job goes round by
    // copy: first A and B as ORIGINAL, then A alone as DUPLICADO, since B has one copy.
    ASSERT_TRUE(TReportDM::Of(*dm).PrintDoc(ft, QString(), -1, 11, false)) << shown();
    EXPECT_EQ(impressoes, 1);
    EXPECT_EQ(modelos(impresso), QStringList({QStringLiteral("Modelo A ORIGINAL FT A/1"),
                                              QStringLiteral("Modelo B ORIGINAL FT A/1"),
                                              QStringLiteral("Modelo A DUPLICADO FT A/1")}));
    EXPECT_TRUE(texto(impresso).contains(QStringLiteral("Cliente Obras Lda")));
    // The type keeps a PDF: written quietly from its PDF columns (template A once).
    EXPECT_EQ(modelos(pdfDoPrograma()), QStringList{QStringLiteral("Modelo A ORIGINAL FT A/1")});
    EXPECT_TRUE(texts.isEmpty()) << shown();

    // The certificate the templates print is the installation's.
    EXPECT_TRUE(TReportDM::Of(*dm).Variaveis(1).value(QStringLiteral("Certificado")).toString().isEmpty());
    // Written between two calls to show that the variables are read from the settings when asked
    // for. The argument of Variaveis is the copy's number from 1, so 2 also yields the second
    // caption.
    dm->Settings()->WriteString(QStringLiteral("Kelvamar"), QStringLiteral("Certificado"),
                                QStringLiteral("1234/AT"));
    EXPECT_EQ(TReportDM::Of(*dm).Variaveis(2).value(QStringLiteral("Certificado")).toString(),
              QStringLiteral("1234/AT"));
    EXPECT_EQ(TReportDM::Of(*dm).Variaveis(2).value(QStringLiteral("Copia")).toString(),
              QStringLiteral("DUPLICADO"));

    // Eight copies of one template: the sixth caption from the sixth on.
    ASSERT_TRUE(TReportDM::Of(*dm).PrintDoc(ft, QStringLiteral("B.xml"), 8, 11, true));
    const QStringList oito = modelos(impresso);
    // Asserted, not just expected, because the indexes below would run past the end of a shorter
    // list. Index 4 is the fifth copy; indexes 5 to 7 are the sixth to the eighth.
    ASSERT_EQ(oito.size(), 8);
    EXPECT_EQ(oito[4], QString::fromUtf8("Modelo B CÓPIA FT A/1"));
    for (int i = 5; i < 8; ++i) EXPECT_EQ(oito[i], QString::fromUtf8("Modelo B 2ª Via FT A/1"));
}

TEST_F(ReportDMTest, ThePrintDialogChoiceReplacesTheTypesTemplatesAndCancelPrintsNothing) {
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_PRINT_DLG = 1 WHERE CODIGO = 'FT';"));
    TPrintDocForm* dialog = EnsurePrintDocForm();
    // The dialog is obtained through an Ensure call and outlives this test, so its template source
    // is kept here and put back at the end.
    const auto fonteAntes = dialog->templateSource;
    dialog->templateSource = [](int tipo) {
        return tipo == 11 ? QStringList{QStringLiteral("A.xml"), QStringLiteral("B.xml")} : QStringList();
    };
    dialog->setPrinters({QStringLiteral("Impressora 1")}, QStringLiteral("Impressora 1"));
    // The handler has to be in place before PrintDoc, which blocks while the dialog is open. The
    // dialog comes up with the type's first template and its 2 copies; the choice made here, B
    // three times, must drop A from the job altogether.
    kvtest::onModal<TPrintDocForm>([](TPrintDocForm* d) {
        EXPECT_EQ(d->formBox()->currentText(), QStringLiteral("A.xml"));
        EXPECT_EQ(d->copiesBox()->value(), 2);
        d->formBox()->setCurrentText(QStringLiteral("B.xml"));
        d->copiesBox()->setValue(3);
        d->confirm();
    });
    ASSERT_TRUE(TReportDM::Of(*dm).PrintDoc(ft, QString(), -1, 11, false));
    EXPECT_EQ(modelos(impresso), QStringList({QStringLiteral("Modelo B ORIGINAL FT A/1"),
                                              QStringLiteral("Modelo B DUPLICADO FT A/1"),
                                              QStringLiteral("Modelo B TRIPLICADO FT A/1")}));

    // A PDF left by the confirmed print above would make the check after the cancelled one fail.
    QFile::remove(pdfDoPrograma());
    impressoes = 0;
    kvtest::onModal<TPrintDocForm>([](TPrintDocForm* d) { d->reject(); });
    EXPECT_FALSE(TReportDM::Of(*dm).PrintDoc(ft, QString(), -1, 11, false));
    EXPECT_EQ(impressoes, 0);
    EXPECT_FALSE(QFile::exists(pdfDoPrograma()));
    dialog->templateSource = fonteAntes;
}

TEST_F(ReportDMTest, PdfNamesFoldersAndTheTypeWithoutPdf) {
    // The company's folder, written without its separator; the user keeps the name.
    const QString pasta = home.file(QStringLiteral("arquivo"));
    exec(QStringLiteral("UPDATE TAB_GERAL SET PASTA_ARQUIVO_PDF = '%1';").arg(pasta));
    QString proposto;
    // The chooser stands for the save dialog: it receives the proposed path and returns the one to
    // write, and an empty return means cancelled. It refers to a local variable, so it has to be
    // replaced before the test ends.
    const auto antes = TReportDM::SetPdfChooser([&](QWidget*, const QString& p) {
        proposto = p;
        return p;
    });
    const QString ficheiro = DocPrintService::PrintDocToPDF(ft, QString(), -1, 11);
    EXPECT_EQ(proposto, pasta + QStringLiteral("/FT_N1_A2026_SA.pdf"));
    EXPECT_EQ(ficheiro, proposto);
    EXPECT_EQ(modelos(ficheiro), QStringList{QStringLiteral("Modelo A ORIGINAL FT A/1")});

    // Cancelled in the dialog: nothing written, no message.
    TReportDM::SetPdfChooser([](QWidget*, const QString&) { return QString(); });
    EXPECT_TRUE(DocPrintService::PrintDocToPDF(ft, QString(), -1, 11).isEmpty());
    TReportDM::SetPdfChooser(antes);

    // Template B's PDF flag is already 0 from SetUp, so clearing A's leaves nothing to write. The
    // last argument then decides whether the user is told: true returns empty in silence, false
    // returns empty with a message.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET FORMULARIO1_PDF = 0 WHERE CODIGO = 'FT';"));
    EXPECT_TRUE(TReportDM::Of(*dm).PrintDocToPDF(ft, QString(), -1, 11, true).isEmpty());
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_TRUE(TReportDM::Of(*dm).PrintDocToPDF(ft, QString(), -1, 11, false).isEmpty());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(
                         "Não estão configuradas as definições de PDF para este documento.")});
}

TEST_F(ReportDMTest, RefusesAMissingDocumentOrTemplateAndAPrintInsideAnother) {
    EXPECT_FALSE(TReportDM::Of(*dm).PrintDoc({QStringLiteral("FT"), QStringLiteral("A"), 9, 2026, {}},
                                             QString(), -1, 11, true));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O documento indicado não existe!")});
    EXPECT_EQ(impressoes, 0);

    texts.clear();
    // A template that is missing from the folder is reported and passed over, while the rest of
    // the job goes on: A still comes out twice and the result stays true.
    exec(QStringLiteral(
        "UPDATE TAB_TIPODOC SET FORMULARIO2 = 'Perdido.xml', DOC_PRINT_PDF = 0 WHERE CODIGO = 'FT';"));
    EXPECT_TRUE(TReportDM::Of(*dm).PrintDoc(ft, QString(), -1, 11, true));
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("O formulário não existe na pasta dos relatórios: Perdido.xml")});
    EXPECT_EQ(modelos(impresso).size(), 2); // A twice

    texts.clear();
    // Starts as true so that the check for false below also proves that the inner call was made.
    bool dentro = true;
    // The printer runs while the outer job is still in progress, which makes it the place to start
    // a second one. The inner call must be refused with a message, and the outer one must still
    // succeed.
    TReportDM::SetPrinter([&](report::PageSource&, const QString&) {
        dentro = TReportDM::Of(*dm).PrintDoc(ft, QString(), -1, 11, true);
        return true;
    });
    EXPECT_TRUE(TReportDM::Of(*dm).PrintDoc(ft, QString(), -1, 11, true));
    EXPECT_FALSE(dentro);
    EXPECT_EQ(texts.value(texts.size() - 1),
              QString::fromUtf8("Já está a ser preparado um documento para impressão. Aguarde que termine."));
    EXPECT_TRUE(report::findFunction(QStringLiteral("FILTER_DOC_GRELHAS")));
    EXPECT_TRUE(report::findFunction(QStringLiteral("filter_enc_grelhas")));
}

TEST_F(ReportDMTest, AReprintNamesItsCopiesAndGoesToAPrinterOrAFolder) {
    TDocReprint pedido;
    pedido.key = ft;
    pedido.formulario = QStringLiteral("B.xml");
    // The captions replace the usual ones and their number is the number of copies, two here. With
    // a PDF folder given, the job goes there and not to the printer.
    pedido.copias = {QString::fromUtf8("ORIGINAL - 2ª Via"), QString::fromUtf8("DUPLICADO - 2ª Via")};
    pedido.pastaPdf = home.file(QStringLiteral("reimpressos"));
    EXPECT_EQ(DocPrintService::Reprint(pedido), TReprintResult::Ok);
    EXPECT_EQ(modelos(home.file(QStringLiteral("reimpressos/FT_N1_A2026_SA.pdf"))),
              QStringList({QString::fromUtf8("Modelo B ORIGINAL - 2ª Via FT A/1"),
                           QString::fromUtf8("Modelo B DUPLICADO - 2ª Via FT A/1")}));
    // On paper, the type's first template when none is named.
    pedido.pastaPdf.clear();
    pedido.formulario.clear();
    pedido.copias = {QStringLiteral("ORIGINAL")};
    EXPECT_EQ(DocPrintService::Reprint(pedido), TReprintResult::Ok);
    EXPECT_EQ(modelos(impresso), QStringList{QStringLiteral("Modelo A ORIGINAL FT A/1")});
    // A document that is not there: said by the caller, not here.
    pedido.key.Numero = 99;
    // NotFound is the sole sign of the failure: the check that follows requires that no message
    // was shown by any of the three reprints.
    EXPECT_EQ(DocPrintService::Reprint(pedido), TReprintResult::NotFound);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_TRUE(DocPrintService::Supports(11));
    EXPECT_TRUE(DocPrintService::Supports(13));
    EXPECT_TRUE(DocPrintService::Supports(16)); // measurement reports
    EXPECT_TRUE(DocPrintService::Supports(20)); // inventories
    EXPECT_TRUE(DocPrintService::Supports(17)); // productions
    EXPECT_FALSE(DocPrintService::Supports(60670)); // no family: printed over a list
}

TEST_F(ReportDMTest, ThePreviewShowsOneTemplateWithOutputUnlessOnlyToLookAt) {
    // The commands a user may give from the preview.
    auto saidas = [](ui::TReportPreviewForm* p) {
        QStringList visiveis;
        // The search also finds actions that are hidden, so visibility is tested before the text.
        for (QAction* a : p->findChildren<QAction*>())
            if (a->isVisible() &&
                (a->text() == QStringLiteral("Imprimir") || a->text() == QStringLiteral("Exportar PDF")))
                visiveis << a->text();
        return visiveis;
    };
    bool mostrado = false;
    kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
        mostrado = true;
        EXPECT_EQ(saidas(p).size(), 2);
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) p->grab().save(out + QStringLiteral("/report-preview.png"));
        p->reject();
    });
    EXPECT_TRUE(DocPrintService::PreviewDoc(ft, QStringLiteral("B.xml"), 11));
    EXPECT_TRUE(mostrado);
    // Set back so that the first preview cannot satisfy the check on the second. The fifth
    // argument, true in that call, is what takes both output commands away.
    mostrado = false;
    kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
        mostrado = true;
        EXPECT_TRUE(saidas(p).isEmpty());
        p->reject();
    });
    EXPECT_TRUE(DocPrintService::PreviewDoc(ft, QStringLiteral("B.xml"), 11, 0, true));
    EXPECT_TRUE(mostrado);
    // Nothing of the document stays open once it is shown.
    for (kv::DataSet* d : TReportDM::Of(*dm).DataSets().Named()) EXPECT_FALSE(d->active());
}

} // namespace
