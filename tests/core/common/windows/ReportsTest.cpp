/*
 * Checks printing from the user's side: choosing a printer and template in the print dialog, and
 * previewing free reports written as XML templates. The fixture opens a company and registers
 * templates for different users and kinds. Modal dialogs block their caller, so each test first
 * hands a handler to onModal and only then makes the call that opens the dialog. Messages shown to
 * the user are collected in texts, which is cleared before a step that counts them. Report output
 * is judged by exporting the preview to PDF and reading its text back.
 */
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/FreeReports.h"
#include "core/reports/engine/ReportDefaults.h"
#include "core/reports/windows/PrintDocDlg.h"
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

// The rows separate what the dialog must offer from what it must not: for kind 11 there is one
// template for everyone, one for the current user and one for user 51, and kind 12 has a template
// of its own. User 51 is there to own a template the current user should not see.
struct ReportsFixture : CompanyUserFixture {
    void SetUp() override {
        openCompany(QString(), 99999, QStringLiteral("IMPRIME = 1"));
        kvtest::SystemFixture::exec(
            dm->MainDatabase(),
            QStringLiteral("INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) VALUES (51, 'ZE', 1);"
                           "INSERT INTO REPORTS (TIPO, FICHEIRO) VALUES (11, 'fatura.xml');"
                           "INSERT INTO REPORTS (TIPO, FICHEIRO, USER_ID) VALUES (11, 'fatura_rui.xml', %1);"
                           "INSERT INTO REPORTS (TIPO, FICHEIRO, USER_ID) VALUES (11, 'fatura_ze.xml', 51);"
                           "INSERT INTO REPORTS (TIPO, FICHEIRO) VALUES (12, 'recibo.xml');")
                .arg(kUserId));
    }
    // The assertion leaves only this helper when the file cannot be opened, and the test calling
    // it goes on. The name is joined directly to the folder, so ReportsDir must end with a
    // separator.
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
    // Neither value is on offer: the printer is not in the list and the template is not registered
    // for the kind. The dialog must fall back to the current printer but leave the template
    // unchosen.
    QString printer = QStringLiteral("Outra"), templ = QStringLiteral("fatura_antiga.xml");
    int copies = 1;
    QStringList shown;
    // The handler plays the user while Execute is blocked, and must be set before that call. It
    // has to close the dialog in the end, or Execute would not return.
    kvtest::onModal<TPrintDocForm>([&](TPrintDocForm* f) {
        shown = items(f->formBox());
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Configuração da Impressão: Fatura"));
        EXPECT_EQ(f->printerBox()->currentText(), QStringLiteral("Impressora B")); // the system's current one
        EXPECT_EQ(f->formBox()->currentIndex(), -1); // not registered for the kind: none chosen
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty())
            f->grab().save(out + QStringLiteral("/print-dialog.png"));
        // "Configurar" sets up the printer chosen, as its later prints will use it.
        QPrinter* setUp = nullptr;
        // The page setup opens inside the click and blocks it, so its handler has to be in place
        // first.
        kvtest::onModal<QPageSetupDialog>([&](QPageSetupDialog* d) {
            setUp = d->printer();
            d->reject();
        });
        for (QPushButton* b : f->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Configurar")) b->click();
        // The addresses are compared: the setup must act on the shared printer object, since
        // changes made to a copy would be lost to later prints.
        EXPECT_EQ(setUp, &kv::ui::PrinterSetup(QStringLiteral("Impressora B")));
        // Confirming without a template is refused.
        f->confirm();
        // The refusal keeps the dialog open and adds the one message checked after Execute.
        EXPECT_TRUE(f->isVisible());
        f->printerBox()->setCurrentIndex(0);
        f->formBox()->setCurrentText(QStringLiteral("fatura_rui.xml"));
        f->copiesBox()->setValue(3);
        f->findChild<QPushButton*>(QStringLiteral("Imprimir"))->click();
    });
    // Printer, template and copies are passed by reference and hold the user's choice once Execute
    // returns true.
    ASSERT_TRUE(form.Execute(QStringLiteral("Fatura"), printer, templ, copies, 11));
    // The shipped templates, registered for everyone, come first.
    EXPECT_EQ(shown, QStringList({"Factura.xml", "GuiaRemessa.xml", "fatura.xml", "fatura_rui.xml"}));
    EXPECT_EQ(texts, QStringList({"Escolha o formulário a imprimir."}));
    EXPECT_EQ(printer, QStringLiteral("Impressora A"));
    EXPECT_EQ(templ, QStringLiteral("fatura_rui.xml"));
    EXPECT_EQ(copies, 3);

    // Cancelling leaves the three as they were; a registered template comes chosen.
    kvtest::onModal<TPrintDocForm>([&](TPrintDocForm* f) {
        // The second run starts from what the first one wrote back, so the template is now a
        // registered one and is found in the list.
        EXPECT_EQ(f->formBox()->currentText(), QStringLiteral("fatura_rui.xml"));
        EXPECT_EQ(f->printerBox()->currentText(), QStringLiteral("Impressora A"));
        EXPECT_EQ(f->copiesBox()->value(), 3);
        // Both changes are made only to be thrown away by the rejection.
        f->formBox()->setCurrentIndex(0);
        f->copiesBox()->setValue(5);
        f->reject();
    });
    EXPECT_FALSE(form.Execute(QStringLiteral("Fatura"), printer, templ, copies, 11));
    EXPECT_EQ(printer, QStringLiteral("Impressora A"));
    EXPECT_EQ(templ, QStringLiteral("fatura_rui.xml"));
    EXPECT_EQ(copies, 3);
}

TEST_F(ReportsFixture, FreeReportIsABareNameInTheReportsFolder) {
    // A parent folder, an absolute path, a subfolder, a drive and a bare ".." are all refused.
    // Clearing the messages on each round makes the count hold for that name alone.
    for (const char* bad : {"../fora.xml", "/etc/passwd", "sub/r.xml", "c:\\r.xml", ".."}) {
        texts.clear();
        EXPECT_FALSE(PreviewFreeReport(*dm, QString::fromUtf8(bad))) << bad;
        EXPECT_EQ(texts.size(), 1) << bad;
    }
    texts.clear();
    // The name is acceptable here and only the file is missing, so the message has to say which
    // one.
    EXPECT_FALSE(PreviewFreeReport(*dm, QStringLiteral("falta.xml")));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("falta.xml")));
    EXPECT_EQ(ReportTemplateFile(QStringLiteral("/r/"), QStringLiteral("lista.xml")),
              QStringLiteral("/r/lista.xml"));
}

TEST_F(ReportsFixture, FreeReportRunsItsOwnSelectReadOnlyWithTheDefaultVariables) {
    // The dataset text is a DELETE, so the preview is refused before any window opens, with a
    // message that only a SELECT is accepted.
    writeReport(QStringLiteral("escreve.xml"),
                QStringLiteral("<report><dataset name=\"X\">DELETE FROM TAB_IVAS</dataset></report>"));
    texts.clear();
    EXPECT_FALSE(PreviewFreeReport(*dm, QStringLiteral("escreve.xml")));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("só pode ser uma consulta SELECT")))
        << texts[0].toStdString();

    // The names in square brackets are variables the template does not define, so they must be
    // filled by the defaults. RDB$DATABASE has a single row, which gives exactly one line, "Linha
    // 7".
    writeReport(QStringLiteral("livre.xml"), QStringLiteral(R"(<report title="Lista livre">
  <dataset name="Linhas">SELECT 'Linha ' || 7 AS TEXTO FROM RDB$DATABASE</dataset>
  <band type="reportTitle" height="10"><text x="0" y="0" w="150" h="8">Empresa [NomeEmpresa] - [NomePrograma] - [Copia]</text></band>
  <band type="masterData" dataset="Linhas" height="6"><field x="0" y="0" w="100" h="5" expr="Linhas.TEXTO"/></band>
</report>)"));
    texts.clear();
    kvtest::TempDir out;
    const QString pdf = out.file(QStringLiteral("livre.pdf"));
    // Shows that the handler really ran. Without it, a preview that never opened could go
    // unnoticed until the PDF is read.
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
    // The "-" sends the text to standard output. The tool has to be installed, because the wait
    // fails when the process cannot start.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString got = QString::fromUtf8(text.readAllStandardOutput());
    // [Copia] comes out as ORIGINAL when nothing else is set.
    EXPECT_TRUE(got.contains(QStringLiteral("Empresa %1 - Kelvamar - ORIGINAL").arg(dm->NomeEmpresa)))
        << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("Linha 7"))) << got.toStdString();
}

// A template's queries run on an attachment of their own, and only as reads: moving a
// generator or setting the session's context is refused, and what they bring is bounded.
TEST_F(ReportsFixture, TemplateQueriesOnlyReadOnAnAttachmentOfTheirOwn) {
    // Puts the user's name into the session's context, where one of the refused queries tries to
    // replace it and the last template reads it.
    dm->SetUserName(QStringLiteral("RUI"));
    // A step of 0 reads the generator without moving it.
    auto generator = [&] {
        return kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT GEN_ID(GEN_DOCUMENTOS_ID, 0) FROM "
                                                                 "RDB$DATABASE"))
            .toLongLong();
    };
    // Firebird generators stand outside transactions, so a rollback does not undo a step.
    // Comparing the value before and after is what shows that none was taken.
    const qint64 before = generator();
    // All three are written as SELECT statements, so looking at the first word would let them
    // through. They are refused for what they do, with a different message from the one for a
    // DELETE.
    const struct {
        const char* name;
        const char* sql;
    } refused[] = {
        {"gerador", "SELECT GEN_ID(GEN_DOCUMENTOS_ID, -500) AS X FROM RDB$DATABASE"},
        {"sequencia", "SELECT NEXT VALUE FOR GEN_DOCUMENTOS_ID AS X FROM RDB$DATABASE"},
        {"contexto", "SELECT RDB$SET_CONTEXT('USER_SESSION', 'APP_USER', 'INTRUSO') AS X FROM RDB$DATABASE"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        writeReport(QStringLiteral("mau.xml"),
                    QStringLiteral("<report><dataset name=\"X\">%1</dataset></report>")
                        .arg(QString::fromUtf8(c.sql)));
        texts.clear();
        EXPECT_FALSE(PreviewFreeReport(*dm, QStringLiteral("mau.xml")));
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QStringLiteral("só pode ler dados"))) << texts[0].toStdString();
    }
    EXPECT_EQ(generator(), before);
    // The session must still answer RUI, not the INTRUSO that the last query tried to set.
    EXPECT_EQ(kvtest::scalar(
                  dm->WorkDatabase(),
                  QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', 'APP_USER') FROM RDB$DATABASE")),
              QStringLiteral("RUI"));

    // Not the session's attachment: the template sees a connection of its own.
    const qint64 session =
        kvtest::scalar(dm->WorkDatabase(), QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"))
            .toLongLong();
    // The template prints its own connection number and the user it sees. USER_SESSION values
    // belong to one attachment, so RUI appears only if the name is set again on the template's
    // connection.
    writeReport(QStringLiteral("ligacao.xml"), QStringLiteral(R"(<report>
  <dataset name="L">SELECT CURRENT_CONNECTION AS C, RDB$GET_CONTEXT('USER_SESSION', 'APP_USER') AS U FROM RDB$DATABASE</dataset>
  <band type="masterData" dataset="L" height="6"><field x="0" y="0" w="100" h="5" expr="'Ligacao ' + L.C + ' de ' + L.U"/></band>
</report>)"));
    kvtest::TempDir out;
    const QString pdf = out.file(QStringLiteral("ligacao.pdf"));
    kvtest::onModal<kv::ui::TReportPreviewForm>([&](kv::ui::TReportPreviewForm* p) {
        p->setExportFile(pdf);
        EXPECT_TRUE(p->exportPdf());
        p->reject();
    });
    texts.clear();
    ASSERT_TRUE(PreviewFreeReport(*dm, QStringLiteral("ligacao.xml"))) << texts.join(" | ").toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString got = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(got.contains(QStringLiteral(" de RUI"))) << got.toStdString();
    // The space after the number keeps a longer one from matching: session 12 would otherwise be
    // found in "Ligacao 123".
    EXPECT_FALSE(got.contains(QStringLiteral("Ligacao %1 ").arg(session))) << got.toStdString();

    // A query bringing more rows than a report may hold is refused with its message.
    writeReport(QStringLiteral("muitas.xml"),
                QStringLiteral("<report><dataset name=\"M\">SELECT R.RDB$RELATION_ID FROM RDB$RELATIONS R"
                               "</dataset></report>"));
    // The queries are opened directly, without a preview, so that the limit can be given as 10.
    // Firebird's own system tables already fill RDB$RELATIONS with more rows than that.
    kv::report::Report report(kv::report::LoadReportTemplate(dm->ReportsDir + QStringLiteral("muitas.xml")));
    try {
        report.openQueries(dm->WorkDatabase(), {}, 10);
        ADD_FAILURE() << "opened";
    } catch (const kv::report::ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("mais de 10 linhas"))) << e.message().toStdString();
    }
}
