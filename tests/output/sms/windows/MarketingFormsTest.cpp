// The marketing windows offscreen, against a loopback SMS gateway: the editor's counter,
// its refusal without an account, the message row written before each send; the accounts'
// ports, pages and password; the list opened from its command under its right.
#include "CompanyUserFixture.h"
#include "FakeHttpService.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "output/sms/windows/MarketingForms.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// Runs the marketing windows offscreen on a test company whose settings point the SMS client at a
// loopback gateway. SetUp seeds a campaign, an SMS account (1) and a mail account (2). A test
// hands onModal the steps to take inside a dialog and only then opens it, since opening blocks
// until the dialog closes. Gateway replies follow resposta and estado, which a test may change
// between sends; the messages shown gather in texts, which is cleared between steps. Outcomes are
// then read back from the database and from the requests the gateway recorded.
struct MarketingTest : CompanyUserFixture {
    // Declared before gateway because its handler reads both through this: members are destroyed
    // in reverse order, so the gateway goes first, while these still exist.
    QByteArray resposta = "Result=1|msgid=ABC123;\r\n";
    int estado = 200;
    kvtest::FakeHttpService gateway{[this](const kvtest::HttpAsked& a) {
        kvtest::HttpAnswer r;
        r.status = estado;
        r.contentType = "text/plain";
        // resposta shapes only the reply to a send; the report's body is fixed. estado applies to
        // both.
        r.body = a.body.startsWith("command=dlvreport") ? QByteArray("Result=ENTREGUE|") : resposta;
        return r;
    }};

    void SetUp() override {
        // The static runs the registration once per process, however many tests call SetUp.
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        // Stops SetUp if the company does not open, before dm is used below. The sequence restarts
        // at 10 so that accounts inserted by the tests cannot collide with the seeded ids 1 and 2.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO TAB_CRM_CAMPANHAS (ID, DESIGNACAO) VALUES (1, 'Primavera');\n"
                           "INSERT INTO MARKETING_ACCOUNTS (ID, ACCOUNT_NAME, ACCOUNT_TYPE, SMS_ACCOUNT_ID, "
                           "SMS_USERNAME, SMS_PASSWORD, SMS_SENDER_ID) VALUES (1, 'Gateway', 1, 'C7', 'rui', "
                           "'segredo', 'Obras');\n"
                           "INSERT INTO MARKETING_ACCOUNTS (ID, ACCOUNT_NAME, ACCOUNT_TYPE) VALUES (2, 'Correio', 0);\n"
                           "ALTER SEQUENCE GEN_MARKETING_ACCOUNTS_ID RESTART WITH 10;\n"),
            TBulkEmailsSMSForm::kMenu, kAllRights));
        dm->Settings()->WriteString(QStringLiteral("SMS"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
        dm->Settings()->WriteString(QStringLiteral("SMS"), QStringLiteral("Porta"), QString::number(gateway.port()));
        dm->SetUserName(QStringLiteral("RUI"));
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // Emptied before the base class tears down, while dm can still write it, so that the
        // loopback address does not stay in the settings.
        dm->Settings()->WriteString(QStringLiteral("SMS"), QStringLiteral("Servidor"), QString());
        CompanyUserFixture::TearDown();
    }
    // Gives processed flag, user and campaign for each message, in MSG_ID order. Each workValue
    // call brings a single value, hence one query per column; ROWS counts from 1, and the one
    // arg() fills both %1 marks, so i = 0 reads "ROWS 1 TO 1". An empty table gives an empty list.
    QList<QVariantList> mensagens() {
        QList<QVariantList> r;
        const int n = workValue(QStringLiteral("SELECT COUNT(*) FROM MARKETING_MSGS")).toInt();
        for (int i = 0; i < n; ++i)
            r << QVariantList{
                     workValue(QStringLiteral("SELECT PROCESSED FROM MARKETING_MSGS ORDER BY MSG_ID ROWS %1 TO %1")
                                   .arg(i + 1)),
                     workValue(QStringLiteral("SELECT USERNAME FROM MARKETING_MSGS ORDER BY MSG_ID ROWS %1 TO %1")
                                   .arg(i + 1)),
                     workValue(QStringLiteral("SELECT CAMPANHA_ID FROM MARKETING_MSGS ORDER BY MSG_ID ROWS %1 TO %1")
                                   .arg(i + 1))};
        return r;
    }
};

TEST_F(MarketingTest, TheEditorCountsRefusesWithoutAnAccountAndWritesBeforeSending) {
    bool enviada = true;
    kvtest::onModal<TSMSEditorForm>([&](TSMSEditorForm* f) {
        // A whole line of 160 characters fits; one more is not taken.
        f->edMensagem->setPlainText(QString(161, u'x'));
        // The 161st character is cut off by the editor itself, so the counter in the title stops
        // at 0.
        EXPECT_EQ(f->edMensagem->toPlainText(), QString(160, u'x'));
        EXPECT_EQ(f->gbMensagem->title(), QStringLiteral(" Mensagem  ( Faltam 0 caracteres.)"));
        f->edMensagem->setPlainText(QStringLiteral("Olá"));
        EXPECT_EQ(f->gbMensagem->title(), QStringLiteral(" Mensagem  ( Faltam 157 caracteres.)"));
        f->edDestinatario->setPlainText(QStringLiteral("912345678"));
        // With no account chosen the refusal comes before anything is stored: the table must still
        // be empty.
        EXPECT_FALSE(f->EnviarJa());
        EXPECT_EQ(texts, QStringList{"A mensagem tem de ter uma conta de envio associada!"});
        EXPECT_TRUE(mensagens().isEmpty());
        texts.clear();
        // Refused twice: two rows, unprocessed, the answer shown each time; nothing typed lost.
        resposta = "Result=0|Sem saldo\r\n";
        // Account 1 is the seeded SMS one; its credentials are what the request body is checked
        // for at the end.
        f->cbConta->setValue(1);
        EXPECT_FALSE(f->EnviarJa());
        EXPECT_FALSE(f->EnviarJa());
        EXPECT_EQ(texts, (QStringList{"Result=0|Sem saldo", "Result=0|Sem saldo"}));
        EXPECT_EQ(f->edMensagem->toPlainText(), QStringLiteral("Olá"));
        EXPECT_TRUE(f->isVisible());
        texts.clear();
        // A server error is no send, whatever its body says.
        resposta = "Result=1|msgid=X1;\r\n";
        // Stays in force for every later request until it is set back to 200 below.
        estado = 500;
        EXPECT_FALSE(f->EnviarJa());
        EXPECT_EQ(texts, QStringList{"O servidor de SMS respondeu com o erro 500. (Result=1|msgid=X1;)"});
        texts.clear();
        estado = 200;
        resposta = "Result=1|msgid=ABC123;\r\n";
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            f->resize(560, 520);
            QApplication::processEvents();
            EXPECT_TRUE(f->grab().save(out + QStringLiteral("/editor-sms.png")));
        }
        // Nothing in this handler closes the dialog, so ExecNew returns only because the
        // successful send closes it. The failed sends above must leave it open.
        EXPECT_TRUE(f->EnviarJa());
    });
    enviada = CreateSMSEditorForm(*dm).ExecNew();
    EXPECT_TRUE(enviada);
    EXPECT_EQ(texts, QStringList{"A mensagem foi enviada com sucesso!"});
    const QList<QVariantList> m = mensagens();
    // Five attempts but four rows: the one without an account wrote none, the two refusals and the
    // server error left one each, and the last is the accepted send.
    ASSERT_EQ(m.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Only the fourth row is marked processed. The others show that the row is written before
        // the send and marked after it succeeds.
        EXPECT_EQ(m[i][0].toInt(), i == 3 ? 1 : 0) << i;
        EXPECT_EQ(m[i][1].toString(), QStringLiteral("RUI")) << i;
        // No campaign was picked, which must be stored as null and not as 0.
        EXPECT_TRUE(m[i][2].isNull()) << i;
    }
    EXPECT_EQ(workValue(QStringLiteral("SELECT MSG_TYPE FROM MARKETING_MSGS ROWS 1")).toInt(), 1);
    // The first recorded request belongs to the first refusal, as the attempt without an account
    // sent nothing. "Olá" travels as Ol%E1, á being the byte E1 in Windows-1252.
    gateway.stop();
    // The account's own client id, user and password went to the gateway in the body.
    EXPECT_TRUE(gateway.requests().at(0).body.startsWith("command=sendsms&clientid=C7&username=rui&password="
                                                         "segredo&msg=Ol%E1&sender=Obras&receiver=912345678"))
        << gateway.requests().at(0).body.toStdString();
}

TEST_F(MarketingTest, AccountsKeepTheirRulesAndThePasswordNeverShows) {
    kvtest::onModal<TBulkEmailsSMSAccountsForm>([&](TBulkEmailsSMSAccountsForm* f) {
        // Whatever fails, the dialog closes.
        const std::unique_ptr<QAction, void (*)(QAction*)> sair(f->actSair, [](QAction* a) { a->trigger(); });
        EXPECT_TRUE(f->ibtContas->active());
        ASSERT_TRUE(f->Actions->run(A::Insert)) << shown();
        // A new account starts as type 0, which shows the mail page; type 1 shows the SMS one.
        EXPECT_EQ(f->ibtContas->value("ACCOUNT_TYPE").toInt(), 0);
        EXPECT_EQ(f->Paginas->currentWidget(), f->pgEmails);
        f->ibtContas->setValue("ACCOUNT_NAME", QStringLiteral("Nova"));
        // Zero ports are replaced when the row is posted: POP becomes 110 and SMTP 25.
        f->ibtContas->setValue("MAIL_SMTP_PORT", 0);
        f->ibtContas->setValue("MAIL_POP_PORT", 0);
        ASSERT_TRUE(f->Actions->run(A::Post)) << shown();
        EXPECT_EQ(f->ibtContas->value("MAIL_POP_PORT").toInt(), 110);
        EXPECT_EQ(f->ibtContas->value("MAIL_SMTP_PORT").toInt(), 25);
        ASSERT_TRUE(f->Actions->run(A::Edit));
        // Emitted by hand to stand for the user's choice, which is what the form reacts to.
        // Connection 2 proposes 587 at once, replacing the 25 stored before.
        emit f->cbLigacao->valueChosen(2);
        EXPECT_EQ(f->ibtContas->value("MAIL_SMTP_PORT").toInt(), 587);
        f->ibtContas->setValue("ACCOUNT_TYPE", 1);
        // Setting the field does not stand for a choice in the box, so the signal that switches
        // the page is emitted as well.
        emit f->cbTipo->valueChosen(1);
        EXPECT_EQ(f->Paginas->currentWidget(), f->pgSms);
        f->edSmsChave->setText(QStringLiteral("chave-nova"));
        // Qt raises textEdited only for typing, not for setText, so the form would otherwise miss
        // the new password.
        emit f->edSmsChave->textEdited(QStringLiteral("chave-nova"));
        ASSERT_TRUE(f->Actions->run(A::Post)) << shown();
        // Once posted, the box is emptied, so the password is not left on screen.
        EXPECT_TRUE(f->edSmsChave->text().isEmpty());
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            QApplication::processEvents();
            EXPECT_TRUE(f->grab().save(out + QStringLiteral("/contas-marketing.png")));
        }
        // Without the create right the insert is refused by the rights checker.
        grant(QStringLiteral("ACEDE = 1"));
        texts.clear();
        // The rights were cut down while the dialog was open, so this also shows that they are
        // checked at each insert and not just on opening.
        EXPECT_FALSE(f->Actions->run(A::Insert));
        EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    });
    EXPECT_TRUE(CreateBulkEmailsSMSAccountsForm(*dm).Execute());
    // "Sair" kept what was saved.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT MAIL_POP_PORT FROM MARKETING_ACCOUNTS WHERE ACCOUNT_NAME = 'Nova'"))
            .toInt(),
        110);
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT MAIL_SMTP_PORT FROM MARKETING_ACCOUNTS WHERE ACCOUNT_NAME = 'Nova'"))
            .toInt(),
        587);
    // The stored value must exist and differ from what was typed: the password is not kept as
    // plain text.
    const QString guardada =
        workValue(QStringLiteral("SELECT SMS_PASSWORD FROM MARKETING_ACCOUNTS WHERE ACCOUNT_NAME = 'Nova'"))
            .toString();
    EXPECT_FALSE(guardada.isEmpty());
    EXPECT_NE(guardada, QStringLiteral("chave-nova"));
}

// What "Guardar" wrote is stored when the dialog is left with "Sair"; "Cancelar" takes a
// row being typed back, and leaving any other way takes back what was saved, after asking.
TEST_F(MarketingTest, AccountsAreStoredOnLeavingWithSairAndTakenBackOtherwise) {
    // Joins the stored account names in alphabetical order, so one string comparison covers both
    // which rows exist and what they are called. It must not see what the open dialog has posted
    // but not yet stored.
    const auto contas = [this] {
        return workValue(QStringLiteral("SELECT LIST(ACCOUNT_NAME, ',') FROM (SELECT ACCOUNT_NAME FROM "
                                        "MARKETING_ACCOUNTS ORDER BY ACCOUNT_NAME)"))
            .toString();
    };
    const QString antes = contas();
    ASSERT_EQ(antes, QStringLiteral("Correio,Gateway"));
    // A new row saved and another typed and cancelled.
    const auto gravarUmaCancelarOutra = [&](TBulkEmailsSMSAccountsForm* f) {
        ASSERT_TRUE(f->Actions->run(A::Insert));
        f->ibtContas->setValue("ACCOUNT_NAME", QStringLiteral("Guardada"));
        ASSERT_TRUE(f->Actions->run(A::Post)) << shown();
        ASSERT_TRUE(f->Actions->run(A::Insert));
        f->ibtContas->setValue("ACCOUNT_NAME", QStringLiteral("Cancelada"));
        ASSERT_TRUE(f->Actions->run(A::Cancel));
    };
    // Changed and saved, then the two: closed without "Sair".
    kvtest::onModal<TBulkEmailsSMSAccountsForm>([&](TBulkEmailsSMSAccountsForm* f) {
        ASSERT_TRUE(f->Actions->run(A::Edit));
        f->ibtContas->setValue("ACCOUNT_NAME", QStringLiteral("Correio Novo"));
        ASSERT_TRUE(f->Actions->run(A::Post)) << shown();
        gravarUmaCancelarOutra(f);
        EXPECT_EQ(contas(), antes) << "nothing is stored before the dialog is left";
        // Set before reject, because the question about losing changes is asked while reject runs.
        answer = kv::AnswerYes;
        f->reject();
    });
    // The rename and the added row had both been posted, yet both must be gone: Execute gives
    // false and the names are as they were.
    EXPECT_FALSE(CreateBulkEmailsSMSAccountsForm(*dm).Execute());
    EXPECT_EQ(texts, QStringList{"Quer sair e perder as alterações?"});
    EXPECT_EQ(contas(), antes);
    texts.clear();
    // The same, left with "Sair": the saved rows stay, the cancelled one does not.
    kvtest::onModal<TBulkEmailsSMSAccountsForm>([&](TBulkEmailsSMSAccountsForm* f) {
        gravarUmaCancelarOutra(f);
        f->actSair->trigger();
    });
    EXPECT_TRUE(CreateBulkEmailsSMSAccountsForm(*dm).Execute());
    // Leaving with "Sair" asks nothing.
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // "Guardada" appears once although both dialogs posted it, and "Correio" has its old name: the
    // first dialog left nothing behind.
    EXPECT_EQ(contas(), QStringLiteral("Correio,Gateway,Guardada"));
}

TEST_F(MarketingTest, TheListOpensFromItsCommandUnderItsRightAndANewSmsRefreshesIt) {
    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("EnvioEmailsSMS"));
    ASSERT_NE(command, nullptr);
    main.show();
    QApplication::setActiveWindow(&main);
    // Grants printing without access, which must not be enough to open the list.
    grant(QStringLiteral("IMPRIME = 1"));
    main.RunCommand(*command, QString());
    auto* lista = qobject_cast<TBulkEmailsSMSForm*>(RegisteredWindow(QStringLiteral("AddBulkEmailsSMSForm")));
    // The window may not have been created at all, so a null pointer passes here as well as a
    // hidden one.
    EXPECT_FALSE(lista && lista->isVisible());
    grant(kAllRights);
    main.RunCommand(*command, QString());
    // Looked up again, as the refused command may have left no window to find.
    lista = qobject_cast<TBulkEmailsSMSForm*>(RegisteredWindow(QStringLiteral("AddBulkEmailsSMSForm")));
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->windowTitle(), QStringLiteral("Marketing via Email/SMS"));
    EXPECT_TRUE(lista->ibtMensagens->isEmpty());
    kvtest::onModal<TSMSEditorForm>([&](TSMSEditorForm* f) {
        f->cbConta->setValue(1);
        f->cbCampanha->setValue(1);
        f->edAssunto->setText(QStringLiteral("Promoção"));
        f->edDestinatario->setPlainText(QStringLiteral("912345678"));
        f->edMensagem->setPlainText(QStringLiteral("Visite a obra modelo.\nAté breve."));
        EXPECT_TRUE(f->EnviarJa());
    });
    // Returns once the editor has closed after its successful send. The grid must then hold the
    // new row without the list being reopened.
    lista->actNovoSMS->trigger();
    EXPECT_EQ(rowsOf(lista->Grid->view()), 1);
    // The message was given campaign 1; the list shows the seeded name that belongs to it.
    EXPECT_EQ(lista->ibtMensagens->value("NOME_CAMPANHA").toString(), QStringLiteral("Primavera"));
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        lista->resize(1366, 700);
        QApplication::processEvents();
        EXPECT_TRUE(lista->grab().save(out + QStringLiteral("/marketing-lista.png")));
    }
    // The window was reached through the registry and is not owned by this test, so it is hidden
    // and not deleted.
    lista->hide();
}

} // namespace
