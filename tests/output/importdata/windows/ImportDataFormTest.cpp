// "Importação de Dados" offscreen, from the customer window: the pages' rules, "Cancelar"
// and "Terminar" on the window's transaction, the profile and the right.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "masterdata/articles/windows/FichaArtigosExpressForm.h"
#include "masterdata/entities/engine/FichaClientes.h"
#include "masterdata/entities/windows/FichaClientesForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "output/importdata/windows/ImportDataForm.h"
#include "platform/data/FibDataSet.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace kv;

namespace {

// Drives the import wizard through the customer window's command and checks what ends up in
// CLIENTES. Each test opens a company with one customer, writes a two-row CSV and replaces the
// wizard's file dialog. The wizard is modal, so fromWindow registers the steps first and the
// command then blocks until those steps close the wizard. Inside them the order matters:
// textSource on page 0, Proximo, link on page 1, Proximo, then btnIniciar on page 2. Values needed
// afterwards are copied to locals, and messages gather in the fixture's texts.
struct ImportDataFormTest : CompanyUserFixture {
    std::unique_ptr<TFichaClientesForm> form;
    kvtest::TempDir dir;
    QString file;
    TImportDataForm::Dialogs saved;
    QString chosenFile;

    void SetUp() override {
        // A static local is initialised once per process, so the registrations run for the first
        // test only; the comma expression ends in true to give the bool its value.
        static const bool registado = (RegisterMasterData(), RegisterImportData(), true);
        Q_UNUSED(registado);
        // A fatal assertion inside openCompany only leaves openCompany, so the macro is what stops
        // SetUp too. The sequence restarts at 10 to keep generated ids clear of the hand-written
        // 1.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Ana');"
                           "ALTER SEQUENCE GEN_CLIENTES_ID RESTART WITH 10;"),
            TFichaClientes::kMenu, kAllRights));
        // The first name holds the separator inside quotes, so it stays one field only when quotes
        // are honoured. Under the header there are two data rows, which is where the expected
        // count of 2 comes from.
        file = kvtest::writeFile(dir.file(QStringLiteral("clientes.csv")),
                                 "nome,morada\n\"Silva, Filhos\",Rua A\nCosta,Rua B\n");
        // SetDialogs hands back the previous set for TearDown. The lambda reads chosenFile when it
        // is called, so a test may set the path after SetUp.
        saved = TImportDataForm::SetDialogs(
            {[this](QWidget*, const QString&, const QString&, bool) { return chosenFile; }, {}, {}});
        form = std::make_unique<TFichaClientesForm>(*dm);
        ASSERT_TRUE(form->Execute(QVariant()));
        // Tests compare the whole list of messages, so anything said while the window opened is
        // dropped here.
        texts.clear();
    }
    void TearDown() override {
        // The installed lambda captures this fixture, so it must be taken out before the fixture
        // is destroyed.
        TImportDataForm::SetDialogs(saved);
        // The window was built on the base fixture's dm and has to go before the base tears down.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    int clientes() { return workValue(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(); }

    // Page 1 on the test's text file, with its header and quotes.
    static void textSource(TImportDataForm* w, const QString& path) {
        w->cbTipoOrigem->setCurrentIndex(2);
        w->chkCabecalho->setChecked(true);
        w->chkAspas->setChecked(true);
        w->edtLigacao->setText(path);
        // The reload comes last so that the source type, both options and the path are already set
        // when the tables are listed.
        w->RecarregarTabelas();
    }
    // Both numbers are zero-based rows of the top-level items, and Ligar joins whatever is current
    // in the two trees. For example, link(w, 3, 0) joins the destination NOME to the source column
    // nome.
    static void link(TImportDataForm* w, int dest, int source) {
        w->tvDestino->setCurrentItem(w->tvDestino->topLevelItem(dest));
        w->tvOrigem->setCurrentItem(w->tvOrigem->topLevelItem(source));
        w->Ligar();
    }
    // Runs the wizard from the customer window's command, `act` on it.
    void fromWindow(std::function<void(TImportDataForm*)> act) {
        // Must come before the command: ImportarDadosExternos does not return while the wizard is
        // open, so steps registered after it would never run. For the same reason `act` has to end
        // by closing the wizard.
        kvtest::onModal<TImportDataForm>(std::move(act));
        form->ImportarDadosExternos();
    }
};

} // namespace

TEST_F(ImportDataFormTest, PagesGoForwardOnlyWithATableAndALinkAndCancelLeavesTheTable) {
    const int before = clientes();
    QStringList results;
    // No page has index -1, so the checks after the wizard fail if the steps never ran.
    int pagesAfterEmptyNext = -1, pagesWithoutLink = -1;
    QString finish;
    fromWindow([&](TImportDataForm* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Importação de Dados"));
        EXPECT_EQ(w->btnProximo->text(), QStringLiteral("Próximo"));
        EXPECT_FALSE(w->btnAnterior->isEnabled());
        w->cbTipoOrigem->setCurrentIndex(2);
        w->Proximo(); // no table
        pagesAfterEmptyNext = w->pages->currentIndex();
        textSource(w, file);
        EXPECT_EQ(w->lstTabelas->count(), 1);
        w->Proximo();
        EXPECT_EQ(w->pages->currentIndex(), 1);
        EXPECT_EQ(w->tvOrigem->topLevelItem(0)->text(0), QStringLiteral("nome"));
        EXPECT_EQ(w->tvOrigem->topLevelItem(0)->child(0)->text(0), QStringLiteral("Tipo: char"));
        EXPECT_EQ(w->tvDestino->topLevelItem(3)->text(0), QStringLiteral("NOME"));
        w->Proximo(); // no link
        pagesWithoutLink = w->pages->currentIndex();
        link(w, 3, 0);
        link(w, 6, 1);
        EXPECT_EQ(w->LinkedFieldsCount(), 2);
        w->Proximo();
        EXPECT_EQ(w->pages->currentIndex(), 2);
        // The same button moves forward and finishes, so its caption is read once the last page is
        // reached.
        finish = w->btnProximo->text();
        w->btnIniciar->click();
        results = w->memResultados->toPlainText().split(QLatin1Char('\n'));
        w->btnIniciar->click(); // once per visit of the page
        EXPECT_EQ(w->memResultados->toPlainText().split(QLatin1Char('\n')), results);
        w->btnCancelar->click();
    });
    EXPECT_EQ(pagesAfterEmptyNext, 0);
    EXPECT_EQ(pagesWithoutLink, 1);
    EXPECT_EQ(finish, QStringLiteral("Terminar"));
    EXPECT_TRUE(results.contains(QStringLiteral("A importar dados para a tabela [CLIENTES].")));
    EXPECT_TRUE(results.contains(QStringLiteral("Registos Criados: 2")));
    EXPECT_TRUE(results.contains(QStringLiteral("Erros Detectados: 0")));
    // The log has just reported two created rows, yet the count equals the one taken at the start:
    // cancelling undid the rows with the transaction.
    EXPECT_EQ(clientes(), before);
}

TEST_F(ImportDataFormTest, FinishCommitsAndTheCustomerWindowReadsTheRows) {
    const int before = clientes();
    fromWindow([&](TImportDataForm* w) {
        textSource(w, file);
        w->Proximo();
        link(w, 3, 0);
        // Linking again asks before the link is replaced.
        link(w, 3, 1);
        EXPECT_EQ(texts.last(), QStringLiteral("O campo de destino [NOME] já está ligado ao campo [nome]. "
                                               "Quer substituir?"));
        // The replacement went through without the test setting an answer, so the fixture's
        // default reply counts as a yes.
        EXPECT_EQ(w->Links().first().sourceName, QStringLiteral("morada"));
        // Puts nome back, otherwise NOME would receive "Rua A" and "Rua B" and the searches by
        // name below would find nothing.
        link(w, 3, 0);
        w->Proximo();
        w->btnIniciar->click();
        w->btnProximo->click(); // "Terminar"
    });
    EXPECT_EQ(clientes(), before + 2);
    // Finding the full name also proves that the quoted comma did not split the field.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOME = 'Silva, Filhos'")).toInt(), 1);
    // The commit must leave the window's own data set open and in browse state, ready for the
    // search that follows.
    EXPECT_TRUE(form->ibtPrincipal->active());
    EXPECT_EQ(form->ibtPrincipal->state(), DataSetState::Browse);
    // The window's next search finds an imported row.
    form->SearchByID(workValue(QStringLiteral("SELECT ID FROM CLIENTES WHERE NOME = 'Silva, Filhos'")));
    EXPECT_EQ(form->ibtPrincipal->value(QStringLiteral("NOME")).toString(), QStringLiteral("Silva, Filhos"));
}

TEST_F(ImportDataFormTest, AProfileRestoresSourceOptionsAndLinksByNameWithoutPassword) {
    // The replaced dialog returns this one path for both saving and loading, so the profile read
    // back is the one just written.
    chosenFile = dir.file(QStringLiteral("perfil.def"));
    int linked = -1;
    QList<kv::importdata::TImportLink> links;
    bool header = false;
    fromWindow([&](TImportDataForm* w) {
        textSource(w, file);
        // A marker value: the saved file is searched for it at the end and must not contain it.
        w->edtPassword->setText(QStringLiteral("segredo"));
        w->Proximo();
        link(w, 3, 0);
        link(w, 6, 1);
        w->GuardarPerfil();
        w->Anterior();
        // The source type and the header option are changed on purpose, so the values checked
        // after loading can only have come from the profile.
        w->cbTipoOrigem->setCurrentIndex(0);
        w->chkCabecalho->setChecked(false);
        w->CarregarPerfil();
        linked = w->LinkedFieldsCount();
        links = w->Links();
        header = w->chkCabecalho->isChecked();
        EXPECT_EQ(w->cbTipoOrigem->currentIndex(), 2);
        EXPECT_EQ(w->edtLigacao->text(), file);
        w->btnCancelar->click();
    });
    EXPECT_TRUE(header);
    EXPECT_EQ(linked, 2);
    // Fatal, because the lines below index both elements.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].destPos, 3);
    EXPECT_EQ(links[0].sourceName, QStringLiteral("nome"));
    EXPECT_EQ(links[1].destPos, 6);
    EXPECT_EQ(links[1].sourceName, QStringLiteral("morada"));
    const QByteArray text = kvtest::readFile(chosenFile);
    // Links are stored by field name, destination first, not by row number.
    EXPECT_TRUE(text.contains("NOME=nome"));
    EXPECT_FALSE(text.contains("segredo"));
}

TEST_F(ImportDataFormTest, WithoutTheCreateRightTheWizardDoesNotOpen) {
    // Only the create right is withdrawn; the other three stay at 1, which shows that they do not
    // make up for it.
    grant(QStringLiteral("ACEDE = 1, CRIA = 0, ALTERA = 1, ELIMINA = 1"));
    // Called without fromWindow: no wizard is expected, so there is nothing to close one.
    form->ImportarDadosExternos();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
    // An empty table name or no transaction: nothing shown.
    TImportDataForm w;
    EXPECT_FALSE(w.Execute(QString(), &form->UpdateTransaction()));
    EXPECT_FALSE(w.Execute(QStringLiteral("CLIENTES"), nullptr));
    // A table name and a transaction are not enough on their own: TAB_IVAS is refused with both
    // given.
    EXPECT_FALSE(w.Execute(QStringLiteral("TAB_IVAS"), &form->UpdateTransaction()));
}

TEST_F(ImportDataFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    fromWindow([&](TImportDataForm* w) {
        textSource(w, file);
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/importacao-1.png")));
        w->Proximo();
        link(w, 3, 0);
        link(w, 6, 1);
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/importacao-2.png")));
        w->Proximo();
        w->btnIniciar->click();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/importacao-3.png")));
        w->cbTipoOrigem->setCurrentIndex(1);
        w->btnCancelar->click();
    });
}

TEST_F(ImportDataFormTest, UnlinkAndResetAskFirstAndEachVisitOfTheLastPageImportsOnce) {
    QStringList asked;
    int afterNo = -1, afterYes = -1, afterReset = -1;
    bool again = false;
    fromWindow([&](TImportDataForm* w) {
        textSource(w, file);
        w->Proximo();
        link(w, 3, 0);
        link(w, 6, 1);
        // Desligar acts on the current destination row, and the last link left row 6 selected.
        w->tvDestino->setCurrentItem(w->tvDestino->topLevelItem(3));
        answer = AnswerNo;
        w->Desligar();
        afterNo = w->LinkedFieldsCount();
        answer = AnswerYes;
        w->Desligar();
        afterYes = w->LinkedFieldsCount();
        // Copied before later steps add messages. The same question appears twice because it was
        // asked once for the no and once for the yes.
        asked = texts;
        link(w, 3, 0);
        w->Proximo();
        w->btnIniciar->click();
        w->Anterior();
        w->Proximo(); // a new visit
        // An import has already run, but leaving the last page and coming back allows another one.
        again = w->CanDoImport();
        w->Anterior();
        // The answer is still yes. The count goes 2, stays 2 after the no, drops to 1, returns to
        // 2 with the new link, and ends at 0 here.
        w->LimparLigacoes();
        afterReset = w->LinkedFieldsCount();
        w->btnCancelar->click();
    });
    EXPECT_EQ(afterNo, 2);
    EXPECT_EQ(afterYes, 1);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Quer mesmo remover a ligação do campo de destino [NOME] ?"),
                                  QStringLiteral("Quer mesmo remover a ligação do campo de destino [NOME] ?")}));
    EXPECT_TRUE(again);
    EXPECT_EQ(afterReset, 0);
    EXPECT_EQ(texts.last(), QStringLiteral("Quer mesmo limpar as ligações e recarregar os campos?"));
}

TEST_F(ImportDataFormTest, TheCommandWaitsWhileTheCustomerIsBeingEdited) {
    QAction* cmd = form->findChild<QAction*>(QStringLiteral("actImportarExternos"));
    ASSERT_TRUE(cmd);
    form->ibtPrincipal->edit();
    // The command's enabled state is refreshed when the menu is about to show, so the signal is
    // sent by hand here and again after the cancel.
    emit form->mnuContexto->aboutToShow();
    EXPECT_FALSE(cmd->isEnabled());
    form->ImportarDadosExternos(); // no wizard: it would wait for one
    EXPECT_EQ(form->ibtPrincipal->state(), DataSetState::Edit);
    form->ibtPrincipal->cancel();
    emit form->mnuContexto->aboutToShow();
    EXPECT_TRUE(cmd->isEnabled());
}

TEST_F(ImportDataFormTest, TheQuickArticleCardOffersTheCommandUnderTheArticlesRight) {
    TFichaArtigosExpressForm card(*dm);
    // The action exists even without the right, which is checked only when the command runs.
    ASSERT_TRUE(card.findChild<QAction*>(QStringLiteral("actImportarExternos")));
    card.ImportarDadosExternos(); // the user's rights are on the customers' window only
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
}
