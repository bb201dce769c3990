// The spreadsheet kept in a record offscreen: the customer window's page (loading,
// saving with the record, moving and closing with a change, files, the clipboard, a blob
// that is no workbook) and the invoicing editor's page, saved in the document's unit.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "masterdata/entities/engine/FichaClientes.h"
#include "masterdata/entities/windows/FichaClientesForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "output/spreadsheet/engine/SheetFiles.h"
#include "output/spreadsheet/windows/EmbeddedFolhaCalculoForm.h"
#include "output/spreadsheet/windows/SheetGrid.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DataSetActions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// Compared whole with the messages the forms show, so rewording the question means changing it
// here too.
const QString kPergunta = QString::fromUtf8("Quer guardar as alterações que fez a \"Folha de Cálculo\"?");

// Shows the page through every tab set above it, outermost first.
void showPage(QWidget* page) {
    // Collects the tab sets on the way up from the page. Prepending puts the outermost first, so
    // an outer page is already showing when the inner one is chosen.
    QList<QPair<QTabWidget*, QWidget*>> path;
    // QTabWidget keeps its pages in an inner stacked widget, so a page's tab set is its
    // grandparent. The indexOf test keeps out widgets that merely lie two levels below a tab set.
    for (QWidget* w = page; w && w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()); tabs && tabs->indexOf(w) >= 0)
            path.prepend({tabs, w});
    // Choosing the tab is what brings the sheet into being, so the tests must call this before
    // using it. The events are then run so that the page has really changed on return.
    for (const auto& [tabs, w] : path) tabs->setCurrentWidget(w);
    QApplication::processEvents();
}

TEmbeddedFolhaCalculoForm* sheetOf(QWidget* form) {
    // Gives null when the form hasn't been made yet or is of another class, which is why callers
    // assert on the result.
    return qobject_cast<TEmbeddedFolhaCalculoForm*>(form);
}

QString a1(TEmbeddedFolhaCalculoForm* f) {
    return Sheet::CellText(f->Book().sheets[0].cell(0, 0));
}

QByteArray workbookBytes(const QString& a1Text, const QString& folder) {
    Workbook book;
    book.sheets.resize(1);
    book.sheets[0].name = QStringLiteral("Folha1");
    // The text goes straight into the cell without a SheetCalc, so nothing is read as a number or
    // a formula.
    book.sheets[0].setCell(0, 0, a1Text);
    return WorkbookToBlob(book, folder);
}

struct FolhaClientesTest : CompanyUserFixture {
    QTemporaryDir dir;
    std::unique_ptr<TFichaClientesForm> form;

    void SetUp() override {
        // A static local runs the registrations once for the whole process, although SetUp runs
        // again for each test.
        static const bool registado = (RegisterMasterData(), RegisterOutput(), true);
        Q_UNUSED(registado);
        // A failed assertion inside openCompany leaves only that function, and the macro stops
        // SetUp as well. The sequence restarts at 10, clear of the ids 1 and 2 inserted here.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO CLIENTES (ID, NOME, NIF) VALUES (1, 'Ana', '501234560');"
                           "INSERT INTO CLIENTES (ID, NOME, NIF) VALUES (2, 'Rui', '502000000');"
                           "ALTER SEQUENCE GEN_CLIENTES_ID RESTART WITH 10;"),
            TFichaClientes::kMenu, kAllRights));
        form = std::make_unique<TFichaClientesForm>(*dm);
        ASSERT_TRUE(form->Execute(1));
        // Messages from the opening are dropped, so each test compares only what it caused itself.
        texts.clear();
        kinds.clear();
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The form was built on the data module, so it goes before the base class takes the
        // company down.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    TEmbeddedFolhaCalculoForm* sheet() { return sheetOf(form->EmbeddedFolhaCalculoForm.data()); }
    TEmbeddedFolhaCalculoForm* showSheet() {
        showPage(form->FolhaCalculoPage());
        return sheet();
    }
    QByteArray blob(int id) {
        // Asks the database and not the form's dataset, so the tests see what was stored and not
        // what is still being edited.
        return workValue(QStringLiteral("SELECT FOLHA_CALCULO FROM CLIENTES WHERE ID = :ID"), {{"ID", id}})
            .toByteArray();
    }
    void setBlob(int id, const QByteArray& bytes) {
        // Writes past the form in a transaction of its own. A form already open has to run Execute
        // again before it shows the new blob.
        db::Transaction tr(db());
        db::Query q(tr, QStringLiteral("UPDATE CLIENTES SET FOLHA_CALCULO = :F WHERE ID = :ID"));
        q.setParam(QStringLiteral("F"), bytes);
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        tr.commit();
    }
    static void typeA1(TEmbeddedFolhaCalculoForm* f, const QString& text) {
        f->Editor().setText(0, 0, 0, text);
        f->SpreadBook->Refresh();
    }
    bool post() {
        // The record is put in edit first, so a post also happens when nothing but the sheet was
        // changed. If Edit is refused, Post isn't tried.
        return form->alPrincipal->run(A::Edit) && form->alPrincipal->run(A::Post);
    }
};

TEST_F(FolhaClientesTest, ANullSheetIsANewWorkbookAndATypedCellGoesWithTheRecord) {
    // The sheet is made when its page is first shown, not together with the customer form.
    EXPECT_TRUE(form->EmbeddedFolhaCalculoForm.isNull());
    TEmbeddedFolhaCalculoForm* f = showSheet();
    ASSERT_NE(f, nullptr);
    // Going three parents up from the sheet and two up from the page leads to the same widget, so
    // the sheet sits one level below the page in that tab set.
    EXPECT_EQ(form->FolhaCalculoPage()->parentWidget()->parentWidget(), f->parentWidget()->parentWidget()->parentWidget());
    EXPECT_EQ(f->SheetTabs->tabText(0), QStringLiteral("Folha1"));
    EXPECT_FALSE(f->cxOfficeGizmo1->isVisible());
    EXPECT_FALSE(f->actFechar->isVisible());

    typeA1(f, QStringLiteral("orçamento da Ana"));
    ASSERT_TRUE(post()) << shown();
    const QByteArray guardado = blob(1);
    ASSERT_FALSE(guardado.isEmpty());
    EXPECT_EQ(Sheet::CellText(WorkbookFromBlob(guardado, dir.path()).sheets[0].cell(0, 0)),
              QString::fromUtf8("orçamento da Ana"));
    // Saving the record makes the present content the new starting point, so moving on below asks
    // nothing.
    EXPECT_FALSE(f->ChangedSinceLoaded());

    // Another customer and back: each shows its own.
    ASSERT_TRUE(form->alPrincipal->run(A::Next));
    EXPECT_EQ(p().value("ID").toInt(), 2);
    // Customer 2 has no blob, and the sheet must not go on showing the cell of customer 1.
    EXPECT_EQ(a1(f), QString());
    ASSERT_TRUE(form->alPrincipal->run(A::Prior));
    EXPECT_EQ(a1(f), QString::fromUtf8("orçamento da Ana"));
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(FolhaClientesTest, ABlobIsRewrittenOnlyAfterAChangeMadeInTheSheet) {
    const QByteArray estranho("\x01\x02não é um livro\x00\xFF", 18);
    setBlob(1, estranho);
    setBlob(2, workbookBytes(QStringLiteral("do registo"), dir.path()));
    // Reads the record again, since both blobs were written behind the form's back.
    ASSERT_TRUE(form->Execute(1));

    // A page never shown: the record saves its blob as it was, byte for byte.
    p().edit();
    // Changing the name gives the record something to post while the sheet form doesn't exist yet.
    p().setValue("NOME", QStringLiteral("Ana Maria"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_EQ(blob(1), estranho);

    // A blob that is no workbook is said, and the customer still shows.
    TEmbeddedFolhaCalculoForm* f = showSheet();
    ASSERT_NE(f, nullptr);
    // The message comes when the page is shown, as that is when the blob is first read as a
    // workbook. The list must hold it once.
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Formato de dados inválido")});
    EXPECT_EQ(p().value("NOME").toString(), QStringLiteral("Ana Maria"));
    // A failed load must not put the record in edit.
    EXPECT_EQ(p().state(), DataSetState::Browse);
    ASSERT_TRUE(post());
    EXPECT_EQ(blob(1), estranho);

    // A file opened in the sheet and the record saved at once: the blob stays; one cell
    // changed after the opening: the opened workbook goes in.
    ASSERT_TRUE(form->alPrincipal->run(A::Next));
    // Kept as raw bytes before the file is opened, so the comparison after the post shows that the
    // blob wasn't written again, not even with equal content.
    const QByteArray doRegisto = blob(2);
    EXPECT_EQ(a1(f), QStringLiteral("do registo"));
    const QString ficheiro = dir.filePath(QStringLiteral("externo.xlsx"));
    {
        Workbook book;
        book.sheets.resize(1);
        book.sheets[0].name = QStringLiteral("Externa");
        book.sheets[0].setCell(0, 0, QStringLiteral("do ficheiro"));
        SaveWorkbookFile(book, ficheiro);
    }
    // Stands in for the file dialog. The lambda holds the local name by reference, so it may be
    // called only while this test is running.
    f->ChooseOpenFile = [&] { return ficheiro; };
    f->actAbrir->trigger();
    EXPECT_EQ(a1(f), QStringLiteral("do ficheiro"));
    // Opening a file shows its content but doesn't count as a change, so this post has nothing
    // from the sheet to store.
    ASSERT_TRUE(post());
    EXPECT_EQ(blob(2), doRegisto);
    // Only A2 is changed. The sheet name and A1 found in the blob afterwards must therefore have
    // come from the opened file, which shows that the whole workbook is stored.
    f->Editor().setText(0, 1, 0, QStringLiteral("mudada"));
    ASSERT_TRUE(post());
    const Workbook lido = WorkbookFromBlob(blob(2), dir.path());
    EXPECT_EQ(lido.sheets[0].name, QStringLiteral("Externa"));
    EXPECT_EQ(Sheet::CellText(lido.sheets[0].cell(0, 0)), QStringLiteral("do ficheiro"));
    EXPECT_EQ(Sheet::CellText(lido.sheets[0].cell(1, 0)), QStringLiteral("mudada"));
}

TEST_F(FolhaClientesTest, SavingToAFileAlwaysAsksANameAndLeavesTheBlobToTheRecord) {
    TEmbeddedFolhaCalculoForm* f = showSheet();
    ASSERT_NE(f, nullptr);
    int perguntas = 0;
    const QString ficheiro = dir.filePath(QStringLiteral("cliente.xlsx"));
    // Counts how often a name is asked for. Saving a second time must ask again, though the first
    // answer named a file.
    f->ChooseSaveFile = [&] {
        ++perguntas;
        return ficheiro;
    };
    f->actGuardar->trigger();
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(QFileInfo::exists(ficheiro));
    // Saving leaves a second file of the same base name, with the extension xli, beside the
    // workbook.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("cliente.xli"))));
    EXPECT_TRUE(blob(1).isEmpty());

    // A change exported to a file is still the record's to keep.
    typeA1(f, QStringLiteral("exportada"));
    f->actGuardar->trigger();
    EXPECT_EQ(perguntas, 2);
    EXPECT_TRUE(blob(1).isEmpty());
    // Saving to a file doesn't clear the change. If it did, the post below would leave the
    // customer's blob empty.
    EXPECT_TRUE(f->ChangedSinceLoaded());
    ASSERT_TRUE(post());
    EXPECT_EQ(Sheet::CellText(WorkbookFromBlob(blob(1), dir.path()).sheets[0].cell(0, 0)),
              QStringLiteral("exportada"));
}

TEST_F(FolhaClientesTest, MovingOrClosingWithAChangeOnlyInTheSheetAsks) {
    TEmbeddedFolhaCalculoForm* f = showSheet();
    ASSERT_NE(f, nullptr);
    struct Caso {
        int resposta;
        int ficaEm;       // the customer shown afterwards
        bool guardado;    // customer 1's blob written
        bool aindaMudada; // the sheet still changed
    };
    // Yes has to come last, because it writes customer 1's blob. After that a case expecting an
    // empty blob could no longer pass.
    for (const Caso& c : {Caso{kv::AnswerCancel, 1, false, true}, Caso{kv::AnswerNo, 2, false, false},
                          Caso{kv::AnswerYes, 2, true, false}}) {
        SCOPED_TRACE(c.resposta);
        // Each pass starts at customer 1 again, as the answers No and Yes leave the form on
        // customer 2.
        ASSERT_TRUE(form->Execute(1));
        typeA1(f, QStringLiteral("mudança"));
        texts.clear();
        answer = c.resposta;
        form->alPrincipal->run(A::Next);
        EXPECT_EQ(texts, QStringList{kPergunta});
        EXPECT_EQ(p().value("ID").toInt(), c.ficaEm);
        EXPECT_EQ(!blob(1).isEmpty(), c.guardado);
        EXPECT_EQ(f->ChangedSinceLoaded(), c.aindaMudada);
        if (c.aindaMudada) {
            // After Cancel the change is still in the sheet. It is undone and the mark cleared so
            // that the next pass starts from an unchanged sheet.
            f->Editor().undo();
            f->Editor().setModified(false);
        }
    }
    // The text was typed for customer 1, so no answer may carry it over to the record moved to.
    EXPECT_TRUE(blob(2).isEmpty());

    // Closing: Cancel stays, No closes and the sheet shows the record again.
    form->show();
    // Customer 2 is used because its blob is still empty: after No, an empty A1 shows that the
    // record was loaded again.
    ASSERT_TRUE(form->Execute(2));
    typeA1(f, QStringLiteral("antes de fechar"));
    texts.clear();
    answer = kv::AnswerCancel;
    form->close();
    EXPECT_EQ(texts, QStringList{kPergunta});
    EXPECT_TRUE(form->isVisible());
    answer = kv::AnswerNo;
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(blob(2).isEmpty());
    EXPECT_EQ(a1(f), QString());
    EXPECT_FALSE(f->ChangedSinceLoaded());
}

TEST_F(FolhaClientesTest, CutCopyAndPasteAreGreyedWhileTheFocusIsInTheTextBox) {
    form->show();
    // Qt gives keyboard focus only within the active window, so the form has to be shown and made
    // active before the focus can move.
    QApplication::setActiveWindow(form.get());
    TEmbeddedFolhaCalculoForm* f = showSheet();
    ASSERT_NE(f, nullptr);
    // The grid gets the focus first and copying must be allowed there, so the greyed actions below
    // are due to the text box and not to how they started out.
    f->SpreadBook->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(f->actCopiar->isEnabled());
    f->edtTexto->setFocus();
    QApplication::processEvents();
    for (QAction* a : {f->actCortar, f->actCopiar, f->actColar}) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(FolhaClientesTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Without the folder in the environment the picture is skipped and not failed.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    form->show();
    TEmbeddedFolhaCalculoForm* f = showSheet();
    ASSERT_NE(f, nullptr);
    const char* linhas[][2] = {{"Visita", "Valor"}, {"Janeiro", "120"}, {"Fevereiro", "95,5"}, {"Março", "210"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) f->Editor().setText(0, r, c, QString::fromUtf8(linhas[r][c]));
    // Takes B2:B4, the three amounts below the heading.
    f->SpreadBook->SelectRange({1, 1, 3, 1});
    f->Summary(0);
    form->resize(1366, 768);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/cliente-folha-calculo.png")));
}

// ---- the invoicing editor

struct FolhaDocFactTest : CompanyUserFixture {
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        static const bool registado = (RegisterInvoicing(), RegisterOutput(), true);
        Q_UNUSED(registado);
        // The base class's openCompany is called by name, so logging in and granting the rights
        // are separate steps here. Product A1 and customer 11 are what preencher() uses, and the
        // name 'Areia' is what the failing trigger looks for.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                           "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
                           "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Areia');\n"
                           "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A1', 10, 1);\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30410, kAllRights);
        texts.clear();
        RegisterDocumentos();
        // The same series is given to SetTipoDoc and ShowDoc later on.
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    TDocFactForm* factura() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("DocumentosCli"));
        // An expectation, because the asserting macros can only be used in functions that return
        // nothing. The && keeps a command that isn't found from being dereferenced.
        EXPECT_TRUE(c && main->RunCommand(*c, QStringLiteral("FT")));
        auto* f = static_cast<TDocFactForm*>(EnsureDocFactCliForm());
        f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
        return f;
    }
    static void preencher(TDocFactForm* f) {
        // Fills in one line with product A1, then the customer. It returns nothing so that it can
        // assert, and callers wrap it to stop when it fails.
        MemTable* l = f->Tabelas->MemLinhas;
        ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
        l->post();
        f->Tabelas->Master->setValue("ENTIDADE_ID", 11);
        f->Documento->SetEntidade(11);
    }
    int documentos() { return workValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt(); }
};

TEST_F(FolhaDocFactTest, F7StoresTheSheetWithTheHeaderAndTheDocumentShowsItAgain) {
    TDocFactForm* f = factura();
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    showPage(f->tsFolhaCalculo);
    TEmbeddedFolhaCalculoForm* folha = sheetOf(f->EmbeddedFolhaCalculoForm.data());
    ASSERT_NE(folha, nullptr);
    folha->Editor().setText(0, 0, 0, QStringLiteral("cálculo da factura"));
    EXPECT_TRUE(f->HasUnsavedChanges());

    // A save made to fail stores neither the header nor the sheet.
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE_FOLHA 'falha de teste';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_FALHA_FOLHA FOR DOCUMENTOS_LINHAS BEFORE INSERT AS BEGIN "
                        "IF ((SELECT NOME FROM ARTIGOS WHERE CODIGO = 'A1') = 'Areia') THEN "
                        "EXCEPTION E_TESTE_FOLHA; END^\n"
                        "SET TERM ; ^\n"));
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_FALSE(texts.isEmpty());
    // The lines are stored in the same unit as the header, so no header may remain when a line
    // fails.
    EXPECT_EQ(documentos(), 0);
    exec(QStringLiteral("UPDATE ARTIGOS SET NOME = 'Areia fina' WHERE CODIGO = 'A1';\n"));
    texts.clear();

    // The same document is saved a second time with nothing typed again, so the failed attempt
    // must have left the sheet's content and its change in place.
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    ASSERT_EQ(documentos(), 1);
    const QByteArray blob =
        workValue(QStringLiteral("SELECT FOLHA_CALCULO FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toByteArray();
    ASSERT_FALSE(blob.isEmpty());
    EXPECT_EQ(Sheet::CellText(WorkbookFromBlob(blob, dir.path()).sheets[0].cell(0, 0)),
              QString::fromUtf8("cálculo da factura"));

    // Another document on screen, then this one again.
    const int numero = workValue(QStringLiteral("SELECT NUMERO FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt();
    f->NovoDocumento();
    // A new document starts with an empty sheet in the same sheet form.
    EXPECT_EQ(a1(folha), QString());
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), numero, QDate::currentDate().year()));
    EXPECT_EQ(a1(folha), QString::fromUtf8("cálculo da factura"));
    EXPECT_FALSE(folha->ChangedSinceLoaded());
}

// What is typed into the sheet of a document that cannot be saved would be lost: a closed
// document's sheet takes no typing, made on it or shown on it later, and a new one's does.
TEST_F(FolhaDocFactTest, AClosedDocumentsSheetTakesNoTypingAndANewOnesDoes) {
    TDocFactForm* f = factura();
    ASSERT_NO_FATAL_FAILURE(preencher(f));
    QTest::keyClick(f, Qt::Key_F7);
    ASSERT_EQ(documentos(), 1) << shown();
    // Let go of it, then closed elsewhere.
    f->NovoDocumento();
    exec(QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1 WHERE TIPO_DOC = 'FT';\n"));
    const int numero = workValue(QStringLiteral("SELECT NUMERO FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt();
    // Shows the stored document again. It is used twice, before the sheet exists and after.
    const auto fechado = [&] {
        return f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), numero, QDate::currentDate().year());
    };
    // The sheet is made while the closed document is shown.
    ASSERT_TRUE(fechado());
    showPage(f->tsFolhaCalculo);
    TEmbeddedFolhaCalculoForm* folha = sheetOf(f->EmbeddedFolhaCalculoForm.data());
    ASSERT_NE(folha, nullptr);
    EXPECT_TRUE(folha->ReadOnly());
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        main->resize(1366, 768);
        main->show();
        QApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/factura-folha-fechada.png")));
    }
    // Typing is refused with an exception and not silently dropped.
    EXPECT_THROW(folha->Editor().setText(0, 0, 0, QStringLiteral("perdido")), SpreadsheetError);
    // The refused text must not count as a change, or leaving the document would concern something
    // that can't be saved.
    EXPECT_FALSE(f->HasUnsavedChanges());

    f->NovoDocumento();
    // It is the same sheet form as before, so the lock has to be lifted when the document changes.
    EXPECT_FALSE(folha->ReadOnly());
    folha->Editor().setText(0, 0, 0, QStringLiteral("novo"));
    EXPECT_EQ(a1(folha), QStringLiteral("novo"));

    texts.clear();
    ASSERT_TRUE(fechado());
    // The sheet exists already this time, so the lock must follow the document shown and not be
    // decided only when the sheet is made.
    EXPECT_TRUE(folha->ReadOnly());
}

} // namespace
