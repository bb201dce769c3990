// The current-account ledgers and the entry dialog offscreen: opened from their commands,
// moving between entities, the rows' documents, inserting, changing and deleting manual
// entries under the database's guards.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/windows/CCorrentesForm.h"
#include "invoicing/windows/EditCCorrentesDlg.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Each test gets a fresh company with two customers and three ledger rows, a logged-in user with
// all rights and a visible main window. The ledger is opened by running its command through that
// window and then fetched from the window registry, after which the tests work on its dataset,
// grid and actions directly. Modal dialogs are driven by handlers that must be in place before the
// action that opens them. Messages gather in the fixture's texts and questions are answered from
// answer, so a test clears or sets these before the step it checks.
struct CCorrentesFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // A function-local static is initialised once per process, so the registration is not
        // repeated for each test; the comma expression only gives it a value to hold.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // Customer 1 gets a debit of 120 whose REF_ columns point to document FT 7, and a manual
        // credit stored as -20 with TIPOVALOR 1; customer 2 gets one debit of 30. A failure here
        // ends the set-up, since the rest needs the open database.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(QStringLiteral(
            "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC) VALUES (80, 'FTM', "
            "'Factura manual', 0, 0, 0);\n"
            "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Ana');\n"
            "INSERT INTO CLIENTES (ID, NOME) VALUES (2, 'Rui');\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, "
            "TOTAL, "
            "TOTAL_MOEDA, REF_TIPO, REF_ID, REF_DOCUMENTO, REF_DOC_NUMERO, REF_DOC_TIPO_DOC, REF_DOC_ANO, "
            "REF_DOC_SERIE) VALUES (CURRENT_DATE - 5, 'FT', 'A', '7', 1, 0, 120, 120, 10, 99, 0, 7, 'FT', "
            "2026, "
            "'A');\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, "
            "TOTAL, "
            "TOTAL_MOEDA) VALUES (CURRENT_DATE - 2, 'FTM', '-', 'A-12', 1, 1, -20, -20);\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, "
            "TOTAL, "
            "TOTAL_MOEDA) VALUES (CURRENT_DATE, 'FTM', '-', '3', 2, 0, 30, 30);\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 60100, kAllRights);
        // The tests compare texts as a whole, so anything left from opening and logging in has to
        // go.
        texts.clear();
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1280, 760);
        main->show();
        // Qt gives keyboard focus only inside the active window, and the ledger's actions depend
        // on focus.
        QApplication::setActiveWindow(main.get());
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The window was built on *dm, so it is destroyed before the base fixture is torn down.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Returns null when the command is unknown, does not run, or leaves no window of this type
    // registered; callers must assert on it.
    TCCorrentesForm* ledger() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("CCorrentesCli"));
        if (!c || !main->RunCommand(*c)) return nullptr;
        return qobject_cast<TCCorrentesForm*>(RegisteredWindow(QStringLiteral("TCCorrentesCliForm")));
    }
    static QStringList documentos(TCCorrentesForm& w) {
        QStringList r;
        // Fetching everything first makes recordCount cover the whole ledger. Rows are then read
        // by index, in the order the dataset holds them.
        w.MyDataSet->fetchAll();
        const int c = w.MyDataSet->fieldIndex(QStringLiteral("DOCUMENTO"));
        for (int i = 0; i < w.MyDataSet->recordCount(); ++i) r << w.MyDataSet->rowValue(i, c).toString();
        return r;
    }
    // Makes a zero-based row current and puts the focus on the grid. Both are needed, because
    // changing and deleting act only from there.
    static void focar(TCCorrentesForm& w, int linha) {
        QTableView* v = w.MyGrid->view();
        QApplication::setActiveWindow(w.window());
        v->setFocus();
        v->setCurrentIndex(v->model()->index(linha, 0));
    }
    static void shot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        // Without the variable nothing is written, so ordinary runs leave no pictures behind.
        if (out.isEmpty()) return;
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name));
    }
};

TEST_F(CCorrentesFormTest, TheLedgerShowsOneCustomerAtATimeAndTheRowsDocuments) {
    TCCorrentesForm* w = ledger();
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("CONTAS CORRENTES DE CLIENTES"));
    EXPECT_EQ(w->EntidadeEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(w->NomeDBLabel->text(), QStringLiteral("Ana"));
    EXPECT_EQ(documentos(*w), (QStringList{"7", "A-12"}));
    EXPECT_EQ(w->MyGrid->footerText(QStringLiteral("DEBITO")), QStringLiteral("120,00"));
    // The credit is stored as -20 and shown in its own column without the sign.
    EXPECT_EQ(w->MyGrid->footerText(QStringLiteral("CREDITO")), QStringLiteral("20,00"));
    shot(w, QStringLiteral("conta-corrente-clientes.png"));

    // The rows' documents: a posted one by its link, a manual "A-12" with number 0.
    focar(*w, 0);
    TDocKey k;
    ASSERT_TRUE(w->ObterChaveDocumento(k));
    EXPECT_EQ(k.TipoDoc, QStringLiteral("FT"));
    EXPECT_EQ(k.Numero, 7);
    // The year comes from REF_DOC_ANO. DATA moves with the day of the run, so a year taken from it
    // would match only in 2026.
    EXPECT_EQ(k.Ano, 2026);
    focar(*w, 1);
    ASSERT_TRUE(w->ObterChaveDocumento(k));
    EXPECT_EQ(k.TipoDoc, QStringLiteral("FTM"));
    EXPECT_EQ(k.Numero, 0);

    // Moving: an unknown id stays; the next customer reloads.
    w->EntidadeEdit->setText(QStringLiteral("999"));
    // setText does not emit returnPressed, so the signal that starts the lookup is sent by hand.
    emit w->EntidadeEdit->returnPressed();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Cliente não encontrado!")});
    EXPECT_EQ(w->EntidadeEdit->text(), QStringLiteral("1"));
    w->Botoes[2]->click();
    EXPECT_EQ(w->NomeDBLabel->text(), QStringLiteral("Rui"));
    EXPECT_EQ(documentos(*w), QStringList{"3"});
    w->Botoes[0]->click();
    EXPECT_EQ(documentos(*w).size(), 2);
}

// The steps build on each other: the ledger goes from two rows to three, stays at three after the
// refusal and ends with two. The row numbers given to focar depend on that order.
TEST_F(CCorrentesFormTest, EntriesAreInsertedChangedAndDeletedUnderTheDatabasesGuards) {
    TCCorrentesForm* w = ledger();
    ASSERT_TRUE(w) << shown();
    // Changing or deleting with the focus elsewhere does nothing.
    w->EntidadeEdit->setFocus();
    w->AlterarAct->trigger();
    w->EliminarAct->trigger();
    EXPECT_EQ(documentos(*w).size(), 2);

    // A new entry: refused without a number, then stored and listed.
    bool recusou = false;
    // Installed before the trigger, which returns only once the dialog has closed. The outcome is
    // kept in recusou, outside the handler.
    kvtest::onModal<TEditCCorrentesForm>([&](TEditCCorrentesForm* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("INSERIR REGISTO EM CONTA CORRENTE DE CLIENTE"));
        EXPECT_EQ(d->lblEntidade->text(), QStringLiteral("Ana"));
        EXPECT_TRUE(d->cbAprovado->isHidden());
        FibDataSet* e = d->Entrada()->Entrada();
        e->setValue(QStringLiteral("TIPO_DOC"), QStringLiteral("FTM"));
        // The value went straight into the dataset, so the controls are brought into line with it
        // before saving.
        d->Binder->refresh();
        texts.clear();
        d->btnSave->click();
        recusou = d->isVisible() &&
                  texts == QStringList{QString::fromUtf8("É necessário indicar um número de documento!")};
        e->setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("n9"));
        e->setValue(QStringLiteral("TOTAL_MOEDA"), 45.0);
        d->Binder->refresh();
        shot(d, QStringLiteral("registo-conta-corrente.png"));
        d->btnSave->click();
        if (d->isVisible()) d->reject(); // a refusal would leave it open
    });
    w->InserirAct->trigger();
    EXPECT_TRUE(recusou);
    // The number was entered as "n9" and is listed in capitals.
    EXPECT_EQ(documentos(*w), (QStringList{"7", "A-12", "N9"}));

    // The posted row opens with only what may change; deleting it is refused and says why.
    focar(*w, 0);
    QStringList fixas;
    kvtest::onModal<TEditCCorrentesForm>([&](TEditCCorrentesForm* d) {
        for (QLineEdit* x : {d->edDocumento, d->edTotal, d->edReferencia})
            if (!x->isEnabled() || x->isReadOnly()) fixas << x->objectName();
        EXPECT_TRUE(d->deVencimento->isEnabled());
        // Cancelling leaves the posted row as it was for the deletion that follows.
        d->btnCancel->click();
    });
    w->AlterarAct->trigger();
    EXPECT_EQ(fixas.size(), 2); // number and total; the reference stays free
    // The dialog has had the focus meanwhile, so row and focus are set again.
    focar(*w, 0);
    texts.clear();
    // This answer also serves the second deletion below.
    answer = kv::AnswerYes;
    w->EliminarAct->trigger();
    // The question comes first, then the database's refusal; the count is asserted because both
    // are indexed next.
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("Quer eliminar este movimento da conta corrente?"));
    EXPECT_TRUE(texts[1].contains(QString::fromUtf8("Este movimento foi lançado por um documento")))
        << texts[1].toStdString();
    EXPECT_EQ(documentos(*w).size(), 3);
    // A manual one goes after Yes.
    focar(*w, 1);
    w->EliminarAct->trigger();
    EXPECT_EQ(documentos(*w), (QStringList{"7", "N9"}));
}

} // namespace
