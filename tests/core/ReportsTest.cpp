/*
 * Exercises the print dialog and the preview of free reports in a company opened for each test,
 * with template rows registered for different users. A dialog blocks the call that opens it, so a
 * test plants its modal handler first, lets it work and close the window, and then checks what the
 * call returned. Refusals arrive as messages in `texts`, which is cleared wherever earlier ones
 * would spoil a count.
 */
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/reports/PrintDocDlg.h"
#include "core/reports/ReportDefaults.h"
#include "core/windows/FreeReports.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/ReportPreview.h"

#include <QComboBox>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

namespace {

struct ReportsFixture : CompanyUserFixture {
    void SetUp() override {
        openCompany(QString(), 99999, QStringLiteral("IMPRIME = 1"));
        // Of the three templates of kind 11, one has no user, one belongs to the fixture's user
        // and one to user 51; only the first two may be offered. The row of kind 12 must stay out
        // because of its kind.
        kvtest::SystemFixture::exec(
            dm->MainDatabase(),
            QStringLiteral("INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) VALUES (51, 'ZE', 1);"
                           "INSERT INTO REPORTS (TIPO, FICHEIRO) VALUES (11, 'fatura.xml');"
                           "INSERT INTO REPORTS (TIPO, FICHEIRO, USER_ID) VALUES (11, 'fatura_rui.xml', %1);"
                           "INSERT INTO REPORTS (TIPO, FICHEIRO, USER_ID) VALUES (11, 'fatura_ze.xml', 51);"
                           "INSERT INTO REPORTS (TIPO, FICHEIRO) VALUES (12, 'recibo.xml');")
                .arg(kUserId));
    }
    // The name is appended straight to ReportsDir, so that must end in a separator. A failed open
    // ends only this helper, not the calling test. The file is flushed and closed when `f` goes
    // out of scope, before a preview reads it.
    void writeReport(const QString& name, const QString& xml) {
        QFile f(dm->ReportsDir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
    }
};

QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

} // namespace

TEST_F(ReportsFixture, PrintDialogOffersTheKindsTemplatesOfTheUserAndReturnsTheChoice) {
    TPrintDocForm form;
    form.setPrinters({QStringLiteral("Impressora A"), QStringLiteral("Impressora B")},
                     QStringLiteral("Impressora B"));
    // Neither value is on offer, which exercises both fallbacks: the printer falls to the current
    // one, the template to no choice at all.
    QString printer = QStringLiteral("Outra"), templ = QStringLiteral("fatura_antiga.xml");
    int copies = 1;
    QStringList shown;
    kvtest::onModal<TPrintDocForm>([&](TPrintDocForm* f) {
        shown = items(f->formBox());
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Configuração da Impressão: Fatura"));
        EXPECT_EQ(f->printerBox()->currentText(), QStringLiteral("Impressora B")); // the system's current one
        EXPECT_EQ(f->formBox()->currentIndex(), -1); // not registered for the kind: none chosen
        f->grab().save(QStringLiteral("print-dialog.png"));
        // "Configurar" sets up the printer chosen, as its later prints will use it.
        QPrinter* setUp = nullptr;
        // Planted before the click below, because the click does not return until the page setup
        // dialog is closed.
        kvtest::onModal<QPageSetupDialog>([&](QPageSetupDialog* d) {
            setUp = d->printer();
            d->reject();
        });
        for (QPushButton* b : f->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Configurar")) b->click();
        // Addresses are compared: the settings last only if the dialog edits the very QPrinter
        // that PrinterSetup hands out for that name.
        EXPECT_EQ(setUp, &kv::ui::PrinterSetup(QStringLiteral("Impressora B")));
        // Confirming without a template is refused.
        f->confirm();
        EXPECT_TRUE(f->isVisible());
        f->printerBox()->setCurrentIndex(0);
        f->formBox()->setCurrentIndex(1);
        f->copiesBox()->setValue(3);
        f->findChild<QPushButton*>(QStringLiteral("Imprimir"))->click();
    });
    ASSERT_TRUE(form.Execute(QStringLiteral("Fatura"), printer, templ, copies, 11));
    EXPECT_EQ(shown, QStringList({"fatura.xml", "fatura_rui.xml"}));
    EXPECT_EQ(texts, QStringList({"Escolha o formulário a imprimir."}));
    EXPECT_EQ(printer, QStringLiteral("Impressora A"));
    EXPECT_EQ(templ, QStringLiteral("fatura_rui.xml"));
    EXPECT_EQ(copies, 3);

    // Cancelling leaves the three as they were; a registered template comes chosen.
    kvtest::onModal<TPrintDocForm>([&](TPrintDocForm* f) {
        EXPECT_EQ(f->formBox()->currentText(), QStringLiteral("fatura_rui.xml"));
        EXPECT_EQ(f->printerBox()->currentText(), QStringLiteral("Impressora A"));
        EXPECT_EQ(f->copiesBox()->value(), 3);
        f->formBox()->setCurrentIndex(0);
        f->copiesBox()->setValue(5);
        f->reject();
    });
    // The variables now hold printer A, fatura_rui.xml and 3 copies; the 5 set before rejecting
    // must not reach `copies`.
    EXPECT_FALSE(form.Execute(QStringLiteral("Fatura"), printer, templ, copies, 11));
    EXPECT_EQ(printer, QStringLiteral("Impressora A"));
    EXPECT_EQ(templ, QStringLiteral("fatura_rui.xml"));
    EXPECT_EQ(copies, 3);
}

TEST_F(ReportsFixture, FreeReportIsABareNameInTheReportsFolder) {
    // Parent steps, absolute paths, subfolders and drive letters have to be turned down, with
    // exactly one message each.
    for (const char* bad : {"../fora.xml", "/etc/passwd", "sub/r.xml", "c:\\r.xml", ".."}) {
        texts.clear();
        EXPECT_FALSE(PreviewFreeReport(*dm, QString::fromUtf8(bad))) << bad;
        EXPECT_EQ(texts.size(), 1) << bad;
    }
    texts.clear();
    EXPECT_FALSE(PreviewFreeReport(*dm, QStringLiteral("falta.xml")));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("falta.xml")));
    EXPECT_EQ(ReportTemplateFile(QStringLiteral("/r/"), QStringLiteral("lista.xml")),
              QStringLiteral("/r/lista.xml"));
}

TEST_F(ReportsFixture, FreeReportRunsItsOwnSelectReadOnlyWithTheDefaultVariables) {
    writeReport(QStringLiteral("escreve.xml"),
                QStringLiteral("<report><dataset name=\"X\">DELETE FROM TAB_IVAS</dataset></report>"));
    texts.clear();
    EXPECT_FALSE(PreviewFreeReport(*dm, QStringLiteral("escreve.xml")));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("só pode ser uma consulta SELECT")))
        << texts[0].toStdString();

    // RDB$DATABASE holds a single row, so the detail band prints once. The text "Linha 7" is put
    // together by the query and stands nowhere in the template, so finding it in the PDF proves
    // that the SELECT ran.
    writeReport(QStringLiteral("livre.xml"), QStringLiteral(R"(<report title="Lista livre">
  <dataset name="Linhas">SELECT 'Linha ' || 7 AS TEXTO FROM RDB$DATABASE</dataset>
  <band type="reportTitle" height="10"><text x="0" y="0" w="150" h="8">Empresa [NomeEmpresa] - [NomePrograma] - [Copia]</text></band>
  <band type="masterData" dataset="Linhas" height="6"><field x="0" y="0" w="100" h="5" expr="Linhas.TEXTO"/></band>
</report>)"));
    texts.clear();
    kvtest::TempDir out;
    const QString pdf = out.file(QStringLiteral("livre.pdf"));
    bool shown = false;
    kvtest::onModal<kv::ui::TReportPreviewForm>([&](kv::ui::TReportPreviewForm* p) {
        shown = true;
        p->setExportFile(pdf);
        EXPECT_TRUE(p->exportPdf());
        p->setZoom(0.5);
        p->grab().save(QStringLiteral("report-preview.png"));
        p->reject();
    });
    EXPECT_TRUE(PreviewFreeReport(*dm, QStringLiteral("livre.xml"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(shown);
    QProcess text;
    // The dash sends the text to standard output. The pdftotext tool must be on the path; if it
    // cannot start, waitForFinished returns false and the test stops here.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString got = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(got.contains(QStringLiteral("Empresa %1 - Kelvamar - ORIGINAL").arg(dm->NomeEmpresa)))
        << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("Linha 7"))) << got.toStdString();
}
