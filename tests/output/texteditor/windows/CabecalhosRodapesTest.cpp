/*
 * Drives the form that edits six header and footer texts, from the settings row to the printed
 * page. The fixture opens a company with known texts and a long invoice, the tests type into the
 * tabs or run the form's actions, and the outcome is read back from the database rather than from
 * the form. Index i means the same text in the tabs, in the editors and in the list of columns.
 * LoadTexts or Execute has to run before the editors hold what the database holds.
 */
#include "output/texteditor/windows/CabecalhosRodapesTextForm.h"

#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "TestSupport.h"
#include "core/richtext/windows/RichEdit.h"
#include "core/rights/engine/Acessos.h"
#include "core/shell/engine/Commands.h"
#include "output/reports/windows/ReportDM.h"
#include "output/texteditor/engine/CabecalhosRodapes.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/Cp1252.h"
#include "platform/report/RichText.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The escape \'e7 is the byte of ç in the ANSI code page, so this reads as "Cabeçalho um".
const QByteArray kRtfUm = "{\\rtf1\\ansi Cabe\\'e7alho um\\par}";

// The company's settings row with texts of every kind: RTF, plain text of an older
// version, and nulls; an invoice long enough for two pages. The user may customise.
struct CabecalhosFixture : CompanyUserFixture {
    std::unique_ptr<TCabecalhosRodapesTextForm> form;

    void SetUp() override {
        // A static initialiser runs once per process, so the commands are registered a single time
        // however many tests use the fixture.
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        QString linhas;
        // Seventy lines of 1,00 agree with the totals inserted below: 70 net, 23% tax of 16,1 and
        // 86,1 in total. The number also has to be large enough to push the invoice onto a second
        // page.
        for (int i = 1; i <= 70; ++i)
            linhas +=
                QStringLiteral("INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                               "DESCRICAO, QTD, PRECO, IVA_TAXA, ILIQUIDO) VALUES ('FT', 'A', 2026, 7, %1, "
                               "'A1', 'Linha %1', 1, 1, 23, 1);\n")
                    .arg(i);
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                "INSERT INTO CLIENTES (ID, PK, NOME, NIF) VALUES (5, 'C5', 'Cliente', '123456789');\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                "ENTIDADE_ID, T_ILIQUIDO, T_IVA, TOTAL) VALUES ('FT', 'A', 2026, 7, '2026-03-02', 1, 0, "
                "5, 70, 16.1, 86.1);\n") +
                linhas,
            TCabecalhosRodapesTextForm::kMenuId, QStringLiteral("ACEDE = 1")));
        TCabecalhosRodapes::Gravar(*dm, {kRtfUm, QStringLiteral("Rodapé antigo em texto").toUtf8(),
                                         QByteArray(), QByteArray(), QByteArray(), QByteArray()});
        // Sets the last four columns to NULL directly, so the starting state does not depend on
        // how Gravar stores an empty array.
        exec(QStringLiteral(
            "UPDATE TAB_GERAL SET DOC_CABECALHO2 = NULL, DOC_RODAPE2 = NULL, DOC_CABECALHO3 = NULL, "
            "DOC_RODAPE3 = NULL WHERE FILIAL = '';"));
        form = std::make_unique<TCabecalhosRodapesTextForm>(*dm);
    }
    void TearDown() override {
        // Pending waits for modal windows go first, then the form, which was built on the
        // fixture's data module and so must be gone before the base class takes the company down.
        kvtest::cancelModalWaits();
        form.reset();
        CompanyUserFixture::TearDown();
    }
    QVariant coluna(int i) {
        return workValue(QStringLiteral("SELECT %1 FROM TAB_GERAL WHERE FILIAL = ''")
                             .arg(TCabecalhosRodapes::Colunas()[i]));
    }
    // What a column holds, as the editor would show it.
    QString textoDe(int i) {
        const QVariant v = coluna(i);
        // The marker keeps a NULL column apart from a stored empty document, which gives an empty
        // string.
        if (v.isNull()) return QStringLiteral("<null>");
        QTextDocument d;
        EXPECT_TRUE(report::ReadRichOrPlainText(v.toByteArray(), d).ok);
        return d.toPlainText();
    }
    void mostrar(int tab) { form->pcEditores->setCurrentIndex(tab); }
    // Types after the text already in the tab on screen, so call mostrar first to pick the tab.
    // Keys go through the widget, so the document is marked as modified just as it is for a user.
    void escrever(const QString& texto) {
        form->Editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(form->Editor, texto);
    }
};

TEST_F(CabecalhosFixture, TheCommandLoadsTheSixTextsIntoTheirTabs) {
    CommandRegistry& registry = CommandRegistry::instance();
    // The registry is shared by the whole process and the new check captures this fixture, so the
    // previous check is kept here and put back at the end of the test.
    const CommandRegistry::AccessCheck previous = registry.accessCheck();
    registry.setAccessCheck([this](int id, TRightKind) { return TUserAcessos(*dm).Acede(id); });
    grant(QStringLiteral("ACEDE = 0"));
    EXPECT_FALSE(registry.open(TCabecalhosRodapesTextForm::kMenuId));
    grant(QStringLiteral("ACEDE = 1"));
    bool mostrado = false;
    // The handler is set before the command runs, because open does not return until the modal
    // window closes. An ASSERT in the lambda leaves just the lambda, and the flag mostrado proves
    // that the window did appear.
    kvtest::onModal<TCabecalhosRodapesTextForm>([&](TCabecalhosRodapesTextForm* w) {
        mostrado = true;
        ASSERT_EQ(w->Editores.size(), 6);
        const QStringList esperados = {QStringLiteral("Cabeçalho um"),
                                       QStringLiteral("Rodapé antigo em texto"),
                                       QString(),
                                       QString(),
                                       QString(),
                                       QString()};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(w->Editores[i]->toPlainText(), esperados[i]) << i;
            // Loading a text must not count as a change, or closing an untouched form would ask
            // about saving.
            EXPECT_FALSE(w->Editores[i]->document()->isModified()) << i;
        }
        const QStringList captions = {QStringLiteral("Cabeçalho 1"), QStringLiteral("Rodapé 1"),
                                      QStringLiteral("Cabeçalho 2"), QStringLiteral("Rodapé 2"),
                                      QStringLiteral("Cabeçalho 3"), QStringLiteral("Rodapé 3")};
        const QList<QColor> cores = {QColor(193, 208, 165), QColor(193, 208, 165), QColor(255, 239, 192),
                                     QColor(255, 239, 192), QColor(213, 206, 219), QColor(213, 206, 219)};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(w->pcEditores->tabText(i), captions[i]);
            EXPECT_EQ(w->pcEditores->tabColour(i), cores[i]);
            EXPECT_EQ(w->pcEditores->captionFont(i).bold(), i == 0);
        }
        EXPECT_EQ(w->pcEditores->currentIndex(), 0);
        EXPECT_EQ(w->Editor, w->Editores[0]);
        EXPECT_TRUE(w->Editores[0]->isVisible());
        EXPECT_FALSE(w->Editores[1]->isVisible());
        EXPECT_EQ(w->DocumentName(), QString()) << "the ribbon names no document";
        // Moving to another tab must carry the bold caption and the visible editor with it.
        w->pcEditores->setCurrentIndex(2);
        EXPECT_TRUE(w->pcEditores->captionFont(2).bold());
        EXPECT_FALSE(w->pcEditores->captionFont(0).bold());
        EXPECT_TRUE(w->Editores[2]->isVisible());
        // The picture is taken only when the environment variable names a folder; the checks do
        // not depend on it.
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            w->pcEditores->setCurrentIndex(0);
            w->resize(1366, 768);
            QCoreApplication::processEvents();
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/cabecalhos-rodapes.png")));
        }
        w->reject();
    });
    EXPECT_TRUE(registry.open(TCabecalhosRodapesTextForm::kMenuId));
    EXPECT_TRUE(mostrado);
    registry.setAccessCheck(previous);
}

// Types in tab 2, leaves it for tab 5 and closes the form three times. Cancel keeps the form open,
// No closes it without writing, and Yes writes the texts and closes.
TEST_F(CabecalhosFixture, AChangeInATabNotOnScreenIsAskedAboutOnClose) {
    ASSERT_TRUE(form->LoadTexts());
    form->show();
    mostrar(2);
    escrever(QStringLiteral("Novo dois"));
    mostrar(5);
    EXPECT_EQ(form->ModifiedPanel->text(), QString()) << "the mark follows the tab on screen";

    answer = AnswerCancel;
    form->reject();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer guardar as alterações que fez?")});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(textoDe(2), QStringLiteral("<null>"));

    answer = AnswerNo;
    form->reject();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(textoDe(2), QStringLiteral("<null>"));

    // Showing the form again does not reload it, so the text refused a moment ago is still in its
    // editor and Yes has something to save.
    form->show();
    texts.clear();
    answer = AnswerYes;
    form->reject();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(textoDe(0), QStringLiteral("Cabeçalho um"));
    EXPECT_EQ(textoDe(1), QStringLiteral("Rodapé antigo em texto"));
    EXPECT_EQ(textoDe(2), QStringLiteral("Novo dois"));
    // These tabs were never touched and their columns were NULL, yet a save writes all six texts,
    // so they now hold an RTF document without text.
    for (int i : {3, 4, 5}) {
        EXPECT_FALSE(coluna(i).isNull()) << "an empty text is written as the empty document";
        EXPECT_TRUE(report::IsRtf(coluna(i).toByteArray())) << i;
        EXPECT_EQ(textoDe(i), QString()) << i;
    }
    for (TRichEdit* e : form->Editores) EXPECT_FALSE(e->document()->isModified());
}

TEST_F(CabecalhosFixture, EverySaveCommandWritesTheSixTextsAndNewAndOpenActOnTheTabOnScreen) {
    ASSERT_TRUE(form->LoadTexts());
    const struct {
        QAction* accao;
        const char* texto;
    } casos[] = {{form->actGuardar, "g"}, {form->actGuardarRtf, "r"}, {form->actGuardarTexto, "t"}};
    // The saves build on one another in tab 4: the column reads "g", then "gr", then "grt", which
    // is why the check looks at the ending.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        mostrar(4);
        escrever(QString::fromLatin1(c.texto));
        ASSERT_TRUE(form->Editor->document()->isModified());
        // A disabled QAction ignores trigger, so the action is enabled first, whatever state the
        // form left it in.
        c.accao->setEnabled(true);
        c.accao->trigger();
        EXPECT_FALSE(form->Editor->document()->isModified());
        EXPECT_TRUE(report::IsRtf(coluna(4).toByteArray()));
        EXPECT_TRUE(textoDe(4).endsWith(QString::fromLatin1(c.texto)));
        EXPECT_EQ(form->DocumentName(), QString());
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();

    mostrar(1);
    form->actNovo->trigger();
    EXPECT_EQ(form->Editores[1]->toPlainText(), QString());
    EXPECT_EQ(form->Editores[0]->toPlainText(), QStringLiteral("Cabeçalho um"));

    kvtest::TempDir dir;
    const QString ficheiro = dir.file(QStringLiteral("rodape.rtf"));
    QFile f(ficheiro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansi Do ficheiro\\par}");
    f.close();
    // Stands in for the file dialog, which would otherwise wait for a user.
    form->ChooseOpenFile = [&](const QString&, const QString&) { return ficheiro; };
    form->actAbrir->trigger();
    EXPECT_EQ(form->Editores[1]->toPlainText(), QStringLiteral("Do ficheiro"));
    EXPECT_EQ(form->Editores[0]->toPlainText(), QStringLiteral("Cabeçalho um"));
    EXPECT_EQ(form->DocumentName(), QString());
}

// The trigger refuses the row when the text of tab 3 contains FALHA. Tab 0 gets a harmless change
// as well, so a save that stored its texts one by one would be caught with the first already
// written.
TEST_F(CabecalhosFixture, ASaveThatFailsLeavesEveryColumnAndEveryMark) {
    exec(QStringLiteral("SET TERM ^ ;\n"
                        "CREATE EXCEPTION E_MARCA 'marca recusada'^\n"
                        "CREATE TRIGGER TAB_GERAL_MARCA FOR TAB_GERAL BEFORE UPDATE AS BEGIN\n"
                        "  IF (NEW.DOC_RODAPE2 CONTAINING 'FALHA')\n"
                        "  THEN EXCEPTION E_MARCA; END^\n"
                        "SET TERM ; ^"));
    ASSERT_TRUE(form->LoadTexts());
    mostrar(0);
    escrever(QStringLiteral(" alterado"));
    mostrar(3);
    escrever(QStringLiteral("FALHA"));
    // Taken after the typing and before the save, so these are the stored values and not those in
    // the editors.
    QList<QVariant> antes;
    for (int i = 0; i < 6; ++i) antes << coluna(i);
    EXPECT_FALSE(form->SaveDocument(false, false));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Os cabeçalhos e rodapés não foram guardados:")))
        << shown();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(coluna(i), antes[i]) << i;
    // The marks must outlive the failure, since they are what makes the form ask again before the
    // typed text is lost.
    EXPECT_TRUE(form->Editores[0]->document()->isModified());
    EXPECT_TRUE(form->Editores[3]->document()->isModified());
    EXPECT_EQ(form->Editores[0]->toPlainText(), QStringLiteral("Cabeçalho um alterado"));
    EXPECT_EQ(form->ModifiedPanel->text(), QStringLiteral("Modificado"));
}

TEST_F(CabecalhosFixture, AnInvoicePrintsTheFirstHeaderAndFooterOnEveryPage) {
    ASSERT_TRUE(form->LoadTexts());
    ASSERT_TRUE(report::ReadRtf("{\\rtf1\\ansi\\pard{\\b Obras do Norte - cabecalho}\\par}",
                                *form->Editores[0]->document())
                    .ok);
    ASSERT_TRUE(report::ReadRtf("{\\rtf1\\ansi\\pard\\qc Rodape centrado da empresa\\par}",
                                *form->Editores[1]->document())
                    .ok);
    ASSERT_TRUE(form->SaveDocument(false, false)) << shown();

    // The key takes the number before the year, 7 and then 2026, while the fixture's INSERT lists
    // the year first.
    const TDocKey ft{QStringLiteral("FT"), QStringLiteral("A"), 7, 2026, {}};
    const QString pdf = TReportDM::Of(*dm).PrintDocToPDF(ft, QString(), -1, 11, true);
    ASSERT_FALSE(pdf.isEmpty()) << shown();
    // From a line such as "Pages:    2" this takes what follows the label, collapses the spaces
    // and keeps the first word, "2". Without the label the result is 0 and the next assertion
    // stops the test.
    const QString info = kvtest::runTool(QStringLiteral("pdfinfo"), {pdf});
    const int paginas =
        info.section(QStringLiteral("Pages:"), 1).simplified().section(QLatin1Char(' '), 0, 0).toInt();
    // With a single page the loop below would say nothing about repeating the texts on later
    // pages.
    ASSERT_GE(paginas, 2) << info.toStdString();
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                           QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                           QStringLiteral("2"), QStringLiteral("-singlefile"), pdf,
                           out + QStringLiteral("/factura-cabecalho")});
    for (int p = 1; p <= paginas; ++p) {
        // The same number as first and last page limits the text to page p, and "-" sends it to
        // standard output.
        const QString texto = kvtest::runTool(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                               QString::number(p), pdf, QStringLiteral("-")});
        EXPECT_TRUE(texto.contains(QStringLiteral("Obras do Norte - cabecalho"))) << p;
        EXPECT_TRUE(texto.contains(QStringLiteral("Rodape centrado da empresa"))) << p;
        // A missing heading gives -1, so this also fails on a page that does not repeat FACTURA.
        EXPECT_LT(texto.indexOf(QStringLiteral("Obras do Norte - cabecalho")),
                  texto.indexOf(QStringLiteral("FACTURA")))
            << "the header above the document's heading, page " << p;
    }
}

// Leaves unsaved typing in the form and changes the row behind its back through Gravar. Execute
// must then show the stored texts, drop the typing and clear the mark it left.
TEST_F(CabecalhosFixture, EachExecuteReadsTheDatabaseAgain) {
    ASSERT_TRUE(form->LoadTexts());
    mostrar(0);
    escrever(QStringLiteral(" por guardar"));
    TCabecalhosRodapes::Gravar(*dm, {QByteArray("outro um"), QByteArray(), QByteArray(), QByteArray(),
                                     QByteArray(), QByteArray("outro seis")});
    kvtest::onModal<TCabecalhosRodapesTextForm>([&](TCabecalhosRodapesTextForm* w) {
        EXPECT_EQ(w->Editores[0]->toPlainText(), QStringLiteral("outro um"));
        EXPECT_EQ(w->Editores[5]->toPlainText(), QStringLiteral("outro seis"));
        EXPECT_FALSE(w->HasUnsavedChanges());
        w->reject();
    });
    form->Execute();
}

} // namespace
