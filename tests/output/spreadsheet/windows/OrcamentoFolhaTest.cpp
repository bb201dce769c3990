// The budget editor's "Cálculos" on the real sheet offscreen: a formula typed, the tab left
// and entered again without losing it, stored by F7, and each version showing its own.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "output/spreadsheet/engine/SheetFiles.h"
#include "output/spreadsheet/windows/EmbeddedFolhaCalculoForm.h"
#include "output/windows/OutputWindows.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;

namespace {

// Shows budget 5 of the current year in the budget editor, with a sheet per version: A is closed
// and has a stored sheet, B is open and starts without one. SetUp inserts both rows, writes A's
// sheet as a blob and builds the main window; the tests then switch versions through mostrar and
// read cells through celula, on one embedded sheet form that is refilled at each switch. The year
// is fixed once here because the inserted rows and the later ShowDoc calls must agree on it.
const int kAno = QDate::currentDate().year();

struct OrcamentoFolhaTest : CompanyUserFixture {
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        static const bool registado = (RegisterBudgets(), RegisterOutput(), true);
        Q_UNUSED(registado);
        // Budget 5 of this year: A closed with "versão A" in A1 of its sheet, B open and empty.
        Workbook livro;
        // The book needs a sheet before sheets[0] can be named or filled.
        livro.sheets.resize(1);
        livro.sheets[0].name = QStringLiteral("Folha1");
        livro.sheets[0].setCell(0, 0, QStringLiteral("versão A"));
        const QByteArray folhaA = WorkbookToBlob(livro, dir.path());
        QString s = QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                                   "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n");
        // The arg calls fill the markers in number order: %1 is the year (used twice), %2 the
        // version, and %3 goes into both ESTADO and FECHADO. Version A therefore ends in 11, 1, 1,
        // 0, 0 and version B in 11, 0, 0, 0, 0.
        for (const char* versao : {"A", "B"})
            s +=
                QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                               "ENTIDADE_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) "
                               "VALUES ('OR', 'A', %1, 5, '%2', '%1-02-01', 0, 11, %3, %3, 0, 0);\n")
                    .arg(kAno)
                    .arg(QLatin1String(versao))
                    .arg(versao[0] == 'A' ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(s));
        // Comes after the script because it is an UPDATE: with no row for version A yet, it would
        // store nothing.
        setBlob(QStringLiteral("A"), folhaA);
        logIn(kUserId, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
        grant(kUserId, 30110, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The window was built on the fixture's dm and has to go before the base TearDown.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Binds the bytes as a parameter, since a blob cannot be written into the script's text, and
    // commits its own transaction so that the editor's later reads find it. Number and version are
    // enough to pick the row, as the fixture inserts a single year.
    void setBlob(const QString& versao, const QByteArray& bytes) {
        db::Transaction tr(db());
        db::Query q(
            tr, QStringLiteral("UPDATE ORCAMENTOS SET FOLHA_CALCULO = :F WHERE NUMERO = 5 AND VERSAO = :V"));
        q.setParam(QStringLiteral("F"), bytes);
        q.setParam(QStringLiteral("V"), versao);
        q.execute();
        tr.commit();
    }
    bool mostrar(TOrcamentosForm* f, const char* versao) {
        return f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QLatin1String(versao), 5, kAno);
    }
    // Reads column A of the first sheet; linha counts from zero, so 1 is A2. The text is the shown
    // result, not the formula.
    static QString celula(TEmbeddedFolhaCalculoForm* folha, int linha) {
        return Sheet::CellText(folha->Book().sheets[0].cell(linha, 0));
    }
};

TEST_F(OrcamentoFolhaTest, AFormulaTypedSurvivesLeavingTheTabIsStoredByF7AndEachVersionShowsItsOwn) {
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("OrcamentosCli"));
    ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("OR")));
    TOrcamentosCliForm* f = GetOrcamentosCliForm();
    ASSERT_TRUE(f && mostrar(f, "B"));
    f->pcMain->setCurrentWidget(f->tsCalculos);
    QApplication::processEvents();
    auto* folha = qobject_cast<TEmbeddedFolhaCalculoForm*>(f->EmbeddedFolhaCalculoForm.data());
    ASSERT_NE(folha, nullptr);
    EXPECT_EQ(f->pcMain->currentWidget(), f->tsCalculos);
    folha->Editor().setText(0, 0, 0, QStringLiteral("2"));
    // A2 becomes 2 * 3 = 6, which is the value followed through the rest of the test.
    folha->Editor().setText(0, 1, 0, QStringLiteral("=A1*3"));
    EXPECT_EQ(celula(folha, 1), QStringLiteral("6"));

    // Leaving and entering the tab must neither reload the sheet from the database, where B has
    // nothing stored yet, nor drop the unsaved mark.
    f->pcMain->setCurrentWidget(f->tsConteudo);
    f->pcMain->setCurrentWidget(f->tsCalculos);
    EXPECT_EQ(celula(folha, 1), QStringLiteral("6"));
    EXPECT_TRUE(f->HasUnsavedChanges());

    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    const QByteArray guardada =
        workValue(QStringLiteral("SELECT FOLHA_CALCULO FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'B'"))
            .toByteArray();
    ASSERT_FALSE(guardada.isEmpty());
    // The stored book is decoded apart from the editor and already gives the formula's result in
    // A2.
    EXPECT_EQ(Sheet::CellText(WorkbookFromBlob(guardada, dir.path()).sheets[0].cell(1, 0)),
              QStringLiteral("6"));

    ASSERT_TRUE(mostrar(f, "A"));
    EXPECT_EQ(celula(folha, 0), QString::fromUtf8("versão A"));
    // A2 is blank in version A, so B's formula was cleared from the shared sheet and not merely
    // covered by A's single cell.
    EXPECT_EQ(celula(folha, 1), QString());
    ASSERT_TRUE(mostrar(f, "B"));
    EXPECT_EQ(celula(folha, 1), QStringLiteral("6"));
    // Filling the sheet from the database does not count as a change; otherwise just looking at a
    // version would ask for a save.
    EXPECT_FALSE(folha->ChangedSinceLoaded());
}

// What is typed into a closed version's sheet could never be stored: the sheet takes no
// typing there, and takes it again on an open version.
TEST_F(OrcamentoFolhaTest, AClosedVersionsSheetTakesNoTypingAndAnOpenOnesDoes) {
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("OrcamentosCli"));
    ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("OR")));
    TOrcamentosCliForm* f = GetOrcamentosCliForm();
    // The sheet is made on the closed version: it starts read-only.
    ASSERT_TRUE(f && mostrar(f, "A"));
    f->pcMain->setCurrentWidget(f->tsCalculos);
    QApplication::processEvents();
    auto* folha = qobject_cast<TEmbeddedFolhaCalculoForm*>(f->EmbeddedFolhaCalculoForm.data());
    ASSERT_NE(folha, nullptr);
    // Tries to open the in-place editor on A3, blank in both versions, and answers whether it
    // opened. Escape closes it without writing, so the open version goes into the next round
    // unchanged.
    const auto escreve = [&] {
        folha->SpreadBook->setCurrentIndex(folha->SpreadBook->model()->index(2, 0));
        folha->SpreadBook->edit(folha->SpreadBook->currentIndex());
        const bool editava = folha->SpreadBook->IsEditingInPlace();
        // Left without a word typed.
        if (QLineEdit* e = folha->SpreadBook->viewport()->findChild<QLineEdit*>())
            QTest::keyClick(e, Qt::Key_Escape);
        return editava;
    };
    // The order covers both turns: A to B must lift the read-only state, and B to A must bring it
    // back.
    for (const char* versao : {"A", "B", "A"}) {
        SCOPED_TRACE(versao);
        ASSERT_TRUE(mostrar(f, versao));
        const bool fechada = versao[0] == 'A';
        EXPECT_EQ(folha->ReadOnly(), fechada);
        EXPECT_EQ(folha->edtTexto->isReadOnly(), fechada);
        EXPECT_EQ(folha->actInserirLinhas->isEnabled(), !fechada);
        // Paste is checked on the closed version alone: the test puts nothing on the clipboard, so
        // its state on the open one is not settled here.
        if (fechada) {
            EXPECT_FALSE(folha->actColar->isEnabled());
        }
        EXPECT_EQ(escreve(), !fechada);
        if (fechada) {
            if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
                main->resize(1366, 768);
                main->show();
                QApplication::processEvents();
                EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-folha-fechada.png")));
            }
            texts.clear();
            // The editor object refuses as well, not just the widgets: a direct setText throws,
            // the cell keeps its text, and neither the sheet nor the budget is marked as changed.
            EXPECT_THROW(folha->Editor().setText(0, 0, 0, QStringLiteral("mudado")), SpreadsheetError);
            EXPECT_EQ(celula(folha, 0), QString::fromUtf8("versão A"));
            EXPECT_FALSE(folha->ChangedSinceLoaded());
            EXPECT_FALSE(f->HasUnsavedChanges());
        }
    }
}

} // namespace
