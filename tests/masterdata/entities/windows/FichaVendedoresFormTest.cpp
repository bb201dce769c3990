// "Ficha de Vendedores" offscreen: the self-link rule, the branch, the external folder,
// the spreadsheet import under the create right, the openers.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/SpreadsheetModel.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/entities/engine/FichaVendedores.h"
#include "masterdata/entities/windows/FichaVendedoresForm.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"

#include <QApplication>
#include <QTabWidget>
#include <QToolButton>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// Every test starts with the seller window already open on a small company of two sellers, under a
// user who holds all rights on that window's menu. The tests work through the window's actions and
// then read the tables with SQL, so a check does not merely repeat what the window shows.
struct FichaVendedoresTest : CompanyUserFixture {
    std::unique_ptr<TFichaVendedoresForm> form;

    void SetUp() override {
        // The static initialiser makes the registration run once for the whole process, however
        // many tests call SetUp. The comma expression only gives the call a value to store.
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        // A fatal assertion inside openCompany leaves only that function, so the wrapper stops
        // SetUp as well. The sequence restarts at 10 to keep generated IDs clear of the 1, 2 and 3
        // inserted by hand.
        ASSERT_NO_FATAL_FAILURE(
            openCompany(QStringLiteral("INSERT INTO VENDEDORES (ID, NOME) VALUES (1, 'Ana');"
                                       "INSERT INTO VENDEDORES (ID, NOME) VALUES (2, 'Rui');"
                                       "ALTER SEQUENCE GEN_VENDEDORES_ID RESTART WITH 10;"),
                        TFichaVendedores::kMenu, kAllRights));
        form = std::make_unique<TFichaVendedoresForm>(*dm);
        // The empty key opens the window on the first seller, ID 1, and the tests count on that
        // row being current.
        ASSERT_TRUE(form->Execute(QVariant()));
        // Messages raised while opening are dropped, because a test compares the whole list with
        // the one message it expects.
        texts.clear();
    }
    void TearDown() override {
        // The form was built on *dm, so it is destroyed before the base fixture tears down.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
};

TEST_F(FichaVendedoresTest, ASellerIsNeverLinkedToItselfAndAlwaysOfTheMainBranch) {
    EXPECT_EQ(p().value("ID").toInt(), 1);
    // The branch is written behind the window's back, so the empty FILIAL read after the post can
    // only come from the save.
    exec(QStringLiteral("UPDATE VENDEDORES SET FILIAL = 'X1' WHERE ID = 1;"));
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 1));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    // Seller 1 is the current row, so this value points the seller at itself.
    p().setValue("VENDEDOR_ID", 1);
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    EXPECT_EQ(texts, QStringList{TFichaVendedores::kLigadoAEleMesmo});
    // The refused post must leave the row in editing, since the "X" button and the second post
    // below carry on with the same edit.
    EXPECT_EQ(p().state(), DataSetState::Edit);
    // "X" clears it, and the row is stored in the main branch.
    form->Campo(QStringLiteral("VENDEDOR_ID"))->Button(QStringLiteral("X"))->click();
    EXPECT_TRUE(p().value("VENDEDOR_ID").isNull());
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    // QString() equals both a NULL and an empty text read back, so either counts as the main
    // branch; 'X1' does not.
    EXPECT_EQ(workValue(QStringLiteral("SELECT FILIAL FROM VENDEDORES WHERE ID = 1")).toString(), QString());

    // A new seller may name any other; its notes hang from its text key.
    ASSERT_TRUE(form->alPrincipal->run(A::Insert));
    p().setValue("NOME", QStringLiteral("Zé"));
    p().setValue("VENDEDOR_ID", 1);
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    const QString pk = p().value("PK").toString();
    EXPECT_EQ(pk, p().value("ID").toString());
    FibDataSet& notas = form->Dados().Notas();
    notas.append();
    notas.setValue("DESCRICAO", QStringLiteral("Zona norte"));
    notas.post();
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT COUNT(*) FROM VENDEDORES_NOTAS WHERE PARENT_PK = :P"), {{"P", pk}})
            .toInt(),
        1);
}

TEST_F(FichaVendedoresTest, TheExternalFolderIsStoredAndTheSpreadsheetImportNeedsTheCreateRight) {
    // The chooser is static, shared by all the forms, and the call returns the one it replaces.
    // That one is put back below so the fixed path does not reach other tests.
    const auto antes = TContentBaseForm::SetFolderChooser(
        [](QWidget*, const QString&) { return QStringLiteral("/srv/vendedores/ana"); });
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    form->actDefinirPasta->trigger();
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT PASTA_REDE FROM VENDEDORES WHERE ID = 1")).toString(),
              QStringLiteral("/srv/vendedores/ana"));
    TContentBaseForm::SetFolderChooser(antes);

    auto importar = [&] {
        // The handler is set up before the import is called, because the modal window holds that
        // call until the handler closes it with reject.
        kvtest::onModal<TImportFromExcelForm>([](TImportFromExcelForm* w) {
            w->SheetModel()->SetText(0, 0, QStringLiteral("NOME"));
            w->SheetModel()->SetText(1, 0, QStringLiteral("Importado"));
            // The field NOME is read from column A, which SetText numbers 0. The first line counts
            // from 1, so 2 is the row SetText calls 1: "Importado" is imported and the heading is
            // not.
            w->Settings().Items = {"NOME=A"};
            w->Settings().primeiraLinha = 2;
            w->ImportRows();
            w->reject();
        });
        form->ImportarExcel();
    };
    grant(QStringLiteral("ACEDE = 1, CRIA = 0, ALTERA = 1, ELIMINA = 1"));
    // No handler waits for the window here: without the create right the call has to return by
    // itself, leaving the two sellers of SetUp.
    form->ImportarExcel();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM VENDEDORES")).toInt(), 2);
    grant(kAllRights);
    importar();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM VENDEDORES WHERE NOME = 'Importado'")).toInt(),
              1);
}

TEST_F(FichaVendedoresTest, ItOpensFromItsCommandTheTableOpenerAndThePicker) {
    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("FichaVendedores"));
    ASSERT_TRUE(c);
    ASSERT_TRUE(main.RunCommand(*c, QString()));
    EXPECT_TRUE(HasRegisteredWindow(QStringLiteral("CreateFichaVendedoresForm")));
    EXPECT_TRUE(HasRecordWindow(QStringLiteral("VENDEDORES")));
    EXPECT_TRUE(CommandRegistry::instance().hasOpener(QStringLiteral("AbrirTabelaVendedores")));
    // The reference-table opener: the window on the first seller, the caller's list read again.
    FibDataSet* lista = NewFIBDataSet(nullptr, dm->WorkDatabase());
    // The data set is created without an owner, so this pointer has to free it.
    std::unique_ptr<FibDataSet> dono(lista);
    lista->setSelectSql(QStringLiteral("SELECT ID, NOME FROM VENDEDORES"));
    lista->open();
    // Eva is inserted after the list was opened, so the count of 3 below shows that the opener
    // read the list again.
    exec(QStringLiteral("INSERT INTO VENDEDORES (ID, NOME) VALUES (3, 'Eva');"));
    grant(kUserId, kMenuTabelas, kAllRights);
    AbrirTabelaVendedores(lista);
    lista->fetchAll();
    EXPECT_EQ(lista->recordCount(), 3);
    auto* janela = qobject_cast<TFichaVendedoresForm*>(
        EnsureRegisteredWindow(QStringLiteral("CreateFichaVendedoresForm")));
    ASSERT_TRUE(janela);
    EXPECT_EQ(janela->ibtPrincipal->value("ID").toInt(), 1);
    // What a picker's "Abrir Ficha da Entidade" asks: the seller in the window.
    ASSERT_TRUE(OpenRecord(QStringLiteral("VENDEDORES"), 3));
    bool mostrado = false;
    // The seller may be shown in any window of this class, so all widgets are searched; hidden
    // windows and those on another seller do not count.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TFichaVendedoresForm*>(w);
            f && f->isVisible() && f->ibtPrincipal->value("ID").toInt() == 3)
            mostrado = true;
    EXPECT_TRUE(mostrado);
}

// Notes, spreadsheet and attachments are pages of the record, after "Geral"; the outer
// pages are the record and the list of all.
TEST_F(FichaVendedoresTest, NotesSpreadsheetAndAttachmentsArePagesOfTheRecord) {
    // A null tab widget gives an empty list, so a missing one fails the comparison instead of
    // crashing.
    const auto titulos = [](const QTabWidget* t) {
        QStringList r;
        for (int i = 0; t && i < t->count(); ++i) r << t->tabText(i);
        return r;
    };
    auto* registo = form->findChild<QTabWidget*>(QStringLiteral("pcRegisto"));
    ASSERT_TRUE(registo);
    EXPECT_EQ(titulos(registo),
              (QStringList{QStringLiteral("Geral"), QString::fromUtf8("Anotações"),
                           QString::fromUtf8("Folha de Cálculo"), QStringLiteral("Anexos")}));
    EXPECT_EQ(titulos(form->pcMain),
              (QStringList{QString::fromUtf8("Identificação"), QStringLiteral("Todos os Vendedores")}));
    // Shown, the notes page reads the seller's notes.
    registo->setCurrentIndex(1);
    // Work queued by the page change runs here, before the notes data set is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->NotasGrid->dataSet());
    EXPECT_TRUE(form->NotasGrid->dataSet()->active());
}

TEST_F(FichaVendedoresTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    form->resize(1100, 680);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-vendedores.png")));
}

} // namespace
