// "Mensagem de Email", its address book and the user's mail account offscreen, sending
// through a loopback SMTP server: the document call, the checks before a send, the
// account dialog reached from it, the address book, and a failed send.
#include "CompanyUserFixture.h"
#include "MailTestServer.h"
#include "ModalWindows.h"

#include "core/shell/engine/EmailComposer.h"
#include "core/users/engine/UsersAdmin.h"
#include "output/mail/engine/MimeMessage.h"
#include "output/mail/windows/EmailHTMLEditorForm.h"
#include "output/mail/windows/EmailSelectAddressesForm.h"
#include "output/mail/windows/UserEmailSettingsForm.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

using namespace kv;
using kv::test::MailTestServer;

namespace {

// These tests drive the mail windows as a user would and check the result at the server, in the
// user's row or in the messages shown. A test first arms kvtest::onModal with the type of dialog
// it expects, then makes the call that opens it. The callback runs while that call is still
// waiting, and must end the dialog by a button, a completed send or reject(). One server serves
// the whole suite and its message count keeps growing, so tests compare with a count taken
// beforehand. SetUp prepares a company with one customer, one contact and a small PDF, and
// account() adds the mail settings where a test needs them.
struct EmailComposerTest : CompanyUserFixture {
    static MailTestServer* server;
    static QString startError;

    // The server is started once for the suite, and a failure to start is kept as text. SetUp
    // asserts on that text, so the tests fail with the server's own reason instead of with
    // confusing send errors.
    static void SetUpTestSuite() {
        server = new MailTestServer;
        startError = server->Start();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        // The comma expression calls RegisterOutput() and yields true. As the initialiser of a
        // static local it runs for the first test only, however many tests go through SetUp in the
        // same process.
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "INSERT INTO CLIENTES (ID, PK, NOME, CONTACTO, EMAIL) VALUES (1, 'C1', 'Obras Lda', "
                "NULL, 'geral@obras.pt');\n"
                "INSERT INTO CLIENTES_CONTACTOS (ID, CLIENTE_PK, NOME, EMAIL) VALUES (7, 'C1', 'Ana', "
                "'ana@obras.pt');\n"),
            1, kAllRights));
        // The document call test expects just the last part of this path as the attachment's name
        // in the received message, while the list in the window shows the full path.
        pdf = home.file(QStringLiteral("FT_N1_A2026_A.pdf"));
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n% uma factura\n%%EOF\n");
    }
    void TearDown() override {
        // A callback armed for a dialog that never opened would otherwise outlive the test whose
        // locals it captured by reference. Pending waits are dropped before the base fixture takes
        // the company down.
        kvtest::cancelModalWaits();
        CompanyUserFixture::TearDown();
    }

    // The user's account on the loopback server without encryption.
    void account(const QString& password = QStringLiteral("segredo"),
                 MailTestServer::Smtp kind = MailTestServer::Plain) {
        TUsersAdmin admin(*dm);
        TUserRecord r = admin.Read(kUserId);
        admin.Edit(r);
        r.setValue(QStringLiteral("MAIL_NAME"), QString::fromUtf8("Rui Sá"));
        r.setValue(QStringLiteral("MAIL_ADDRESS"), QStringLiteral("rui@obras.pt"));
        r.setValue(QStringLiteral("MAIL_SMTP_SERVER"), QStringLiteral("localhost"));
        r.setValue(QStringLiteral("MAIL_SMTP_USERNAME"), QStringLiteral("joao"));
        r.setValue(QStringLiteral("MAIL_SMTP_PORT"), server->Port(kind));
        r.setValue(QStringLiteral("MAIL_SMTP_SSL"), 0);
        r.setMailPassword(MailServer::Smtp, password);
        admin.Post(r);
    }

    // Does nothing unless KV_SCREENSHOT_DIR is set, so a normal run writes no images. Events are
    // processed before the grab to let pending layout and painting finish. The folder has to exist
    // already, since save() does not create it and the expectation would then fail.
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Messages are numbered from 1 over the whole suite: after a count of n, the next one to
    // arrive is n + 1. Callers assert the new count first, so that they do not ask for a message
    // that never came. A parse error fails the test but still returns the partly filled message.
    TMimeMessage received(int n) {
        TMimeMessage m;
        QString error;
        EXPECT_TRUE(ParseMimeMessage(server->Message(n), m, error)) << error.toStdString();
        return m;
    }

    QString pdf;
};

MailTestServer* EmailComposerTest::server = nullptr;
QString EmailComposerTest::startError;

TEST_F(EmailComposerTest, TheDocumentCallSendsThePdfToTheEntity) {
    account();
    const int before = server->MessageCount();
    // The callback is armed before ComposeEmail because that call returns only when the window
    // closes. The checks of the fields have to be made in here, as they concern what the window
    // shows before the send.
    kvtest::onModal<TDocEmailComposeForm>([&](TDocEmailComposeForm* f) {
        EXPECT_EQ(f->teTO->text(), QStringLiteral("geral@obras.pt"));
        EXPECT_EQ(f->teAssunto->text(), QStringLiteral("Envio de documento Factura"));
        ASSERT_EQ(f->lbAnexos->count(), 1);
        EXPECT_EQ(f->lbAnexos->item(0)->text(), pdf);
        f->Editor->setHtml(QStringLiteral("<p>Segue a factura.</p>"));
        screenshot(f, QStringLiteral("email-composer"));
        f->btnEnviar->click();
    });
    // The six values are the recipients, two further address fields left empty, the subject, the
    // body and the attachments. No form or data module is passed, unlike in the other tests, which
    // create the form on dm. True means that the message was sent.
    EXPECT_TRUE(ComposeEmail({QStringLiteral("geral@obras.pt"), QString(), QString(),
                              QStringLiteral("Envio de documento Factura"), QString(), pdf}));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Mensagem enviada!")});
    ASSERT_EQ(server->MessageCount(), before + 1);
    const TMimeMessage m = received(before + 1);
    EXPECT_EQ(m.from, QString::fromUtf8("Rui Sá <rui@obras.pt>"));
    EXPECT_EQ(m.to, QStringList{QStringLiteral("geral@obras.pt")});
    EXPECT_EQ(m.subject, QStringLiteral("Envio de documento Factura"));
    EXPECT_TRUE(m.htmlBody.contains(QStringLiteral("Segue a factura.")));
    // A fatal assertion, since the next lines index the first attachment. The data is compared
    // byte for byte with what SetUp wrote, line ends included, which shows that the encoding for
    // transport was undone exactly.
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].fileName, QStringLiteral("FT_N1_A2026_A.pdf"));
    EXPECT_EQ(m.attachments[0].data, QByteArray("%PDF-1.4\n% uma factura\n%%EOF\n"));
}

TEST_F(EmailComposerTest, AddressesAreTrimmedAndEmptyPiecesDropped) {
    account();
    const QString b = home.file(QStringLiteral("b.pdf"));
    QFile::copy(pdf, b);
    const int before = server->MessageCount();
    kvtest::onModal<TDocEmailComposeForm>([&](TDocEmailComposeForm* f) {
        EXPECT_EQ(f->lbAnexos->count(), 2);
        f->btnEnviar->click();
    });
    TDocEmailComposeForm* f = CreateDocEmailComposeForm(*dm);
    EXPECT_TRUE(f->Execute(QStringLiteral("a@x.pt; b@x.pt;;"), QStringLiteral(" ;"), QString(),
                           QStringLiteral("Dois"), QString(),
                           pdf + QStringLiteral(";;") + b + QStringLiteral(";")));
    ASSERT_EQ(server->MessageCount(), before + 1);
    EXPECT_EQ(server->Envelope(before + 1).value(QStringLiteral("to")).toArray().toVariantList(),
              QVariantList({QStringLiteral("a@x.pt"), QStringLiteral("b@x.pt")}));
    const TMimeMessage m = received(before + 1);
    EXPECT_EQ(m.attachments.size(), 2u);
    EXPECT_TRUE(m.htmlBody.isEmpty()); // an empty editor sends an empty body
}

// account() is not called here, so the user starts without mail settings. Everything happens in
// one opening of the composer: a send without recipients, one with the settings abandoned, one
// with them completed, and one that succeeds.
TEST_F(EmailComposerTest, NoRecipientThenAnIncompleteAccountConfiguredFromTheSend) {
    int modos = 0;
    kvtest::onModal<TDocEmailComposeForm>([&](TDocEmailComposeForm* f) {
        f->teTO->setText(QStringLiteral(" ; "));
        f->btnEnviar->click();
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("É necessário indicar pelo menos um destinatário!")});

        // "Sim", then the dialog closed without finishing the account.
        f->teTO->setText(QStringLiteral("geral@obras.pt"));
        texts.clear();
        // The inner wait has to be armed before Enviar(), which opens the account dialog and
        // blocks on it. It serves one opening, so the second attempt below arms its own, and modos
        // counts both.
        kvtest::onModal<TUserEmailSettingsForm>([&](TUserEmailSettingsForm* s) {
            ++modos;
            s->btnCancelar->click();
        });
        // Enviar() is called directly here, because a click on the button would give no result to
        // check. Two messages are expected: the question, which lists what is missing, and the
        // notice after the dialog closed with the account still incomplete.
        EXPECT_FALSE(f->Enviar());
        ASSERT_EQ(texts.size(), 2) << shown();
        EXPECT_TRUE(texts[0].startsWith(
            QString::fromUtf8("Não tem as configurações de email completas. Quer configurar agora?")));
        EXPECT_TRUE(texts[0].contains(QStringLiteral("o servidor de envio (SMTP)"))) << shown();
        EXPECT_TRUE(
            texts[1].startsWith(QString::fromUtf8("As configurações de email ainda não estão completas!")));

        // Completed in the dialog: the send stops there; the next one goes.
        texts.clear();
        kvtest::onModal<TUserEmailSettingsForm>([&](TUserEmailSettingsForm* s) {
            ++modos;
            s->edEmail->setText(QStringLiteral("rui@obras.pt"));
            s->edSmtpServidor->setText(QStringLiteral("localhost"));
            s->edSmtpUtilizador->setText(QStringLiteral("joao"));
            s->edSmtpChave->setText(QStringLiteral("segredo"));
            // QLineEdit emits textEdited only for typing, not for setText(). The test emits it by
            // hand so that the dialog takes the password as one entered by the user.
            emit s->edSmtpChave->textEdited(QStringLiteral("segredo"));
            s->edSmtpPorta->setValue(server->Port(MailTestServer::Plain));
            // setCurrentIndex() does not emit activated(), the signal by which a user's choice
            // makes the dialog propose a port. The loopback port set on the line before therefore
            // stays, and the last send can reach the server.
            s->cbSmtpLigacao->setCurrentIndex(0);
            s->btnOk->click();
        });
        // False even though the account is now complete. One message was shown, the question, with
        // no second notice and no confirmation, and the user has to press send again.
        EXPECT_FALSE(f->Enviar());
        EXPECT_EQ(texts.size(), 1) << shown();
        texts.clear();
        EXPECT_TRUE(f->Enviar());
        EXPECT_EQ(texts, QStringList{QStringLiteral("Mensagem enviada!")});
    });
    // The callback above is only armed at this point, so the count is still taken before the
    // sends. The final count is one higher although Enviar() was tried several times, which shows
    // that the refused attempts sent nothing.
    const int before = server->MessageCount();
    EXPECT_TRUE(CreateDocEmailComposeForm(*dm)->Execute(
        QString(), QString(), QString(), QStringLiteral("Conta"), QStringLiteral("<p>ok</p>"), QString()));
    EXPECT_EQ(modos, 2);
    EXPECT_EQ(server->MessageCount(), before + 1);
}

TEST_F(EmailComposerTest, TheAddressBookAppendsToTheFieldsAndCancelChangesNothing) {
    account();
    const QString vcf = home.file(QStringLiteral("contactos.vcf"));
    QFile cartoes(vcf);
    ASSERT_TRUE(cartoes.open(QIODevice::WriteOnly));
    cartoes.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rita\r\nEMAIL:rita@x.pt\r\nEND:VCARD\r\n");
    // Closing flushes the card to disk. The dialog reads the file by its path while this QFile
    // object is still in scope, so unflushed text would be missing.
    cartoes.close();
    kvtest::onModal<TDocEmailComposeForm>([&](TDocEmailComposeForm* f) {
        kvtest::onModal<TEmailSelectAddressesForm>([&](TEmailSelectAddressesForm* a) {
            EXPECT_EQ(a->Fontes->currentRow(), 0);
            EXPECT_EQ(a->Enderecos->recordCount(), 2); // the customer and its contact, once each
            screenshot(a, QStringLiteral("email-enderecos"));
            // The first row is the contact's and the last one the customer's, as the two fields
            // show afterwards. The double click uses the field whose button opened the book, here
            // "Cc", while btnPara puts the current row in "Para" whatever the default is.
            a->Enderecos->first();
            emit a->Grid->view()->doubleClicked(a->Grid->view()->model()->index(0, 0)); // the default: "Cc"
            a->Enderecos->last();
            a->btnPara->click();
            EXPECT_EQ(a->edCc->text(), QStringLiteral("ana@obras.pt"));
            a->btnOk->click();
        });
        f->teTO->setText(QStringLiteral("x@y.pt"));
        f->btnCc->click();
        EXPECT_EQ(f->teTO->text(), QStringLiteral("x@y.pt; geral@obras.pt"));
        EXPECT_EQ(f->teCC->text(), QStringLiteral("ana@obras.pt"));

        kvtest::onModal<TEmailSelectAddressesForm>([&](TEmailSelectAddressesForm* a) {
            EXPECT_TRUE(a->edPara->text().isEmpty()); // each use starts empty
            a->SeleccionarFonte(4);
            a->btnPara->click(); // no staff with an address: nothing to add
            // A file of cards, asked for once per use of the dialog.
            int pedidos = 0;
            // SetVCardChooser returns the chooser it replaces, which is put back below. The
            // replacement captures pedidos and vcf by reference, so it must not stay installed
            // after this callback has returned.
            const auto antes = TEmailSelectAddressesForm::SetVCardChooser([&](QWidget*) {
                ++pedidos;
                return vcf;
            });
            // Source 6 is chosen twice with source 0 in between. The single request shows that the
            // dialog keeps the chosen file while it is open and does not ask again on coming back.
            a->SeleccionarFonte(6);
            a->SeleccionarFonte(0);
            a->SeleccionarFonte(6);
            TEmailSelectAddressesForm::SetVCardChooser(antes);
            EXPECT_EQ(pedidos, 1);
            ASSERT_EQ(a->Enderecos->recordCount(), 1);
            EXPECT_EQ(a->Enderecos->value(QStringLiteral("EMAIL")).toString(), QStringLiteral("rita@x.pt"));
            a->SeleccionarFonte(0);
            // An address is added before cancelling on purpose. Without it the unchanged field
            // below would prove nothing about "Cancelar".
            a->btnPara->click();
            a->btnCancelar->click();
        });
        f->btnPara->click();
        EXPECT_EQ(f->teTO->text(), QStringLiteral("x@y.pt; geral@obras.pt"));
        f->reject();
    });
    EXPECT_FALSE(CreateDocEmailComposeForm(*dm)->Execute(QString(), QString(), QString(), QString(),
                                                         QString(), QString()));
}

TEST_F(EmailComposerTest, TheAccountDialogProposesPortsCopiesAndKeepsPasswordsHidden) {
    account();
    kvtest::onModal<TUserEmailSettingsForm>([&](TUserEmailSettingsForm* s) {
        EXPECT_TRUE(s->edSmtpChave->text().isEmpty()); // never shown
        EXPECT_EQ(s->edSmtpChave->placeholderText(), QStringLiteral("(palavra chave guardada)"));
        // The account was saved with encryption 0, so the warning starts visible. isVisibleTo(s)
        // asks whether the label would show once its dialog does, so the answer does not depend on
        // the state of the windows above it.
        EXPECT_TRUE(s->lbSemEncriptacao->isVisibleTo(s));
        const struct {
            QComboBox* combo;
            QSpinBox* port;
            int encryption, expected;
        } cases[] = {{s->cbSmtpLigacao, s->edSmtpPorta, 2, 587}, {s->cbSmtpLigacao, s->edSmtpPorta, 1, 465},
                     {s->cbSmtpLigacao, s->edSmtpPorta, 0, 25},  {s->cbPopLigacao, s->edPopPorta, 1, 995},
                     {s->cbPopLigacao, s->edPopPorta, 2, 110},   {s->cbPopLigacao, s->edPopPorta, 0, 110}};
        // The index is set first, as it would be after a real choice, and activated() then
        // triggers the proposal. SMTP gives a different port for each of its three settings. For
        // POP only setting 1 changes it, to 995, while 0 and 2 both give 110.
        for (const auto& c : cases) {
            c.combo->setCurrentIndex(c.encryption);
            emit c.combo->activated(c.encryption);
            EXPECT_EQ(c.port->value(), c.expected) << c.encryption;
        }
        s->cbSmtpLigacao->setCurrentIndex(2);
        s->cbPopLigacao->setCurrentIndex(1);
        emit s->cbPopLigacao->activated(1);
        EXPECT_FALSE(s->lbSemEncriptacao->isVisibleTo(s));
        s->edPopServidor->setText(QStringLiteral("pop.obras.pt"));
        s->edPopUtilizador->setText(QStringLiteral("rui.pop"));
        s->edPopChave->setText(QStringLiteral("outra"));
        emit s->edPopChave->textEdited(QStringLiteral("outra"));
        // The copy goes from POP to SMTP and takes the server, the user name and the password. It
        // leaves the encryption alone: SMTP was at 2 and POP at 1, and 2 is what is found in the
        // row afterwards.
        s->btnCopiar->click();
        EXPECT_EQ(s->edSmtpServidor->text(), QStringLiteral("pop.obras.pt"));
        EXPECT_EQ(s->edSmtpUtilizador->text(), QStringLiteral("rui.pop"));
        // Zero stands for a port left unset. It is saved as 25 for SMTP and 110 for POP, even
        // though the encryptions chosen above would have been proposed 587 and 995.
        s->edSmtpPorta->setValue(0);
        s->edPopPorta->setValue(0);
        screenshot(s, QStringLiteral("email-conta"));
        s->btnOk->click();
    });
    ASSERT_TRUE(CreateUserEmailSettingsForm(*dm)->Execute(kUserId));
    // Reads the row straight from the database, so that the checks do not depend on the code that
    // wrote it. The 50 in the query has to be the same user as kUserId. The column name goes into
    // the text because SQL cannot take it as a parameter, and callers pass literals only.
    const auto valor = [&](const char* column) {
        return kvtest::scalar(
            dm->MainDatabase(),
            QStringLiteral("SELECT %1 FROM USERS WHERE USER_ID = 50").arg(QLatin1String(column)));
    };
    EXPECT_EQ(valor("MAIL_SMTP_PORT").toInt(), 25);
    EXPECT_EQ(valor("MAIL_POP_PORT").toInt(), 110);
    EXPECT_EQ(valor("MAIL_SMTP_SSL").toInt(), 2);
    EXPECT_EQ(valor("MAIL_SMTP_SERVER").toString(), QStringLiteral("pop.obras.pt"));
    // The copied password went in encrypted, like the typed one.
    for (const char* column : {"MAIL_SMTP_PASSWORD", "MAIL_POP_PASSWORD"}) {
        EXPECT_NE(valor(column).toString(), QStringLiteral("outra")) << column;
        EXPECT_EQ(ReadMailPassword(*dm, kUserId,
                                   QLatin1String(column) == QLatin1String("MAIL_POP_PASSWORD")
                                       ? MailServer::Pop
                                       : MailServer::Smtp),
                  QStringLiteral("outra"))
            << column;
    }
    EXPECT_FALSE(CreateUserEmailSettingsForm(*dm)->Execute(999)); // no such user: not shown
}

// A send to a slow server shows how far it went and stops at "Cancelar": nothing
// arrives, nothing is said, and the message stays in the window to be sent again.
TEST_F(EmailComposerTest, ASendShowsItsProgressAndCanBeCancelled) {
    account(QStringLiteral("segredo"), MailTestServer::Slow);
    const QString grande = home.file(QStringLiteral("grande.bin"));
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 6 << 20 is 6,291,456 bytes, enough for the transfer to be still running when the
        // progress is polled. The inner block closes the file, so its full size is on disk before
        // it is attached.
        f.write(QByteArray(6 << 20, 'x'));
    }
    const int before = server->MessageCount();
    int visto = 0;
    QString legenda;
    // The function starts itself again every 50 ms until the bar has moved, and so has to be a
    // named std::function that its own timer can call. With p as the timer's context, a pending
    // call is dropped if the dialog is destroyed first. The value and the caption are read before
    // the click, because cancelling resets a QProgressDialog.
    std::function<void(QProgressDialog*)> cancelarQuandoAndar = [&](QProgressDialog* p) {
        if (p->value() > 0) {
            visto = p->value();
            legenda = p->labelText();
            screenshot(p, QStringLiteral("email-sending"));
            p->findChild<QPushButton*>()->click();
            return;
        }
        QTimer::singleShot(50, p, [&, p] { cancelarQuandoAndar(p); });
    };
    kvtest::onModal<TDocEmailComposeForm>([&](TDocEmailComposeForm* f) {
        f->Editor->setHtml(QStringLiteral("<p>Segue o ficheiro.</p>"));
        kvtest::onModal<QProgressDialog>(cancelarQuandoAndar);
        EXPECT_FALSE(f->Enviar());
        EXPECT_TRUE(texts.isEmpty()) << shown();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->lbAnexos->count(), 1);
        // The composer stays open after a cancelled send, so the callback has to close it or
        // Execute() would not return.
        f->reject();
    });
    EXPECT_FALSE(CreateDocEmailComposeForm(*dm)->Execute(QStringLiteral("a@x.pt"), QString(), QString(),
                                                         QStringLiteral("Grande"), QString(), grande));
    // Above 0 shows that the callback ran and saw progress, and below 1000 that the transfer was
    // stopped before the bar reached that value.
    EXPECT_GT(visto, 0);
    EXPECT_LT(visto, 1000);
    EXPECT_EQ(legenda, QStringLiteral("A enviar a mensagem…"));
    EXPECT_EQ(server->MessageCount(), before);
}

TEST_F(EmailComposerTest, AFailedSendShowsTheServersAnswerAndKeepsTheMessage) {
    // The address, the server and the port are right and only the password is wrong, so the
    // account passes the checks for completeness and the refusal comes from the server.
    account(QStringLiteral("errada"));
    kvtest::onModal<TDocEmailComposeForm>([&](TDocEmailComposeForm* f) {
        f->Editor->setHtml(QStringLiteral("<p>texto</p>"));
        EXPECT_FALSE(f->Enviar());
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Erro: [SMTP] "))) << shown();
        // value(0) gives a default when the list is empty, where an index would be out of range.
        // The kind is checked apart from the text, since it is what makes the message an error and
        // not a notice.
        EXPECT_EQ(kinds.value(0), MessageKind::Error);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->teAssunto->text(), QStringLiteral("Falha"));
        EXPECT_TRUE(f->Html().contains(QStringLiteral("texto")));
        f->reject();
    });
    EXPECT_FALSE(CreateDocEmailComposeForm(*dm)->Execute(QStringLiteral("a@x.pt"), QString(), QString(),
                                                         QStringLiteral("Falha"), QString(), QString()));
    // Done last, because dm keeps this id for the rest of the test. No callback is armed, as
    // Execute() is expected to return false without opening a window.
    dm->UserID = 999; // a user without a row: nothing is shown
    EXPECT_FALSE(CreateDocEmailComposeForm(*dm)->Execute(QStringLiteral("a@x.pt"), QString(), QString(),
                                                         QStringLiteral("Falha"), QString(), QString()));
}

} // namespace
