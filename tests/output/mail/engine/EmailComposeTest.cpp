// The composer's rules without its windows: the fields' addresses, the account and its
// sender, the message handed to the transporter, and the address book's sources.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "core/users/engine/UsersAdmin.h"
#include "output/mail/engine/EmailCompose.h"
#include "output/mail/engine/MailTransporter.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(EmailFields, AddressesFilesAndSubject) {
    // The text is split at ";", each piece is trimmed and blank pieces are dropped. The five
    // pieces here, two addresses, an empty one, one of two spaces and the empty tail, leave two
    // addresses.
    EXPECT_EQ(EmailAddressesOf(QStringLiteral("a@x.pt; b@x.pt;;  ;")),
              QStringList({QStringLiteral("a@x.pt"), QStringLiteral("b@x.pt")}));
    EXPECT_EQ(EmailAddressesOf(QStringLiteral("\"Sá, Ana\" <ana@x.pt>")).size(), 1); // only ";" separates
    // A separator is added only between two non-empty texts, so an empty side gives neither a
    // leading nor a trailing "; ".
    EXPECT_EQ(EmailAppend(QString(), QStringLiteral("a@x.pt")), QStringLiteral("a@x.pt"));
    EXPECT_EQ(EmailAppend(QStringLiteral("a@x.pt"), QStringLiteral("b@x.pt")),
              QStringLiteral("a@x.pt; b@x.pt"));
    EXPECT_EQ(EmailAppend(QStringLiteral("a@x.pt"), QString()), QStringLiteral("a@x.pt"));
    // File lists use the same ";" as addresses, and an empty piece between or after the names is
    // dropped too.
    EXPECT_EQ(EmailFilesOf(QStringLiteral("a.pdf;;b.pdf;")),
              QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    EXPECT_EQ(DocEmailSubject(QStringLiteral("Factura")), QStringLiteral("Envio de documento Factura"));
}

TEST(EmailAccount, SenderCompletenessAndPorts) {
    // One account is changed step by step through the whole test, so each expectation depends on
    // the assignments above it and cannot be moved alone.
    TUserMailAccount a;
    a.nome = QStringLiteral("RUI");
    // Without an address the sender is the bare name, with no quotes or angle brackets.
    EXPECT_EQ(a.From(), QStringLiteral("RUI"));
    a.mailAddress = QStringLiteral("rui@obras.pt");
    EXPECT_EQ(a.From(), QStringLiteral("\"RUI\" <rui@obras.pt>"));
    // mailName takes precedence over nome as the display name; nome only stands in while mailName
    // is empty, as in the expectation above.
    a.mailName = QStringLiteral("Rui Sá");
    EXPECT_EQ(a.From(), QStringLiteral("\"Rui Sá\" <rui@obras.pt>"));

    // Missing gathers every gap into one sentence, joined by commas in a fixed order. The address
    // is not named because it was set above.
    EXPECT_EQ(a.Missing(),
              QStringLiteral("Falta indicar o servidor de envio (SMTP), o utilizador do servidor de "
                             "envio (SMTP)."));
    a.smtpServer = QStringLiteral("smtp.obras.pt");
    a.smtpUser = QStringLiteral("rui");
    EXPECT_TRUE(a.Missing().isEmpty()); // no password asked: the server decides
    // With the address gone, the SMTP user "rui" cannot stand in for it as it is no address, so
    // the address is the one gap reported.
    a.mailAddress.clear();
    EXPECT_EQ(a.Missing(), QString::fromUtf8("Falta indicar o endereço de email do utilizador."));
    a.smtpUser = QStringLiteral("rui@obras.pt"); // a user name that is an address will do
    EXPECT_TRUE(a.Missing().isEmpty());
    a.mailAddress = QStringLiteral("rui@obras.pt");
    // The POP3 server and user have been empty all along; they become required only once the
    // account must log in to POP3 before sending.
    a.popBeforeSmtp = true;
    EXPECT_EQ(a.Missing(),
              QStringLiteral("Falta indicar o servidor de recepção (POP3), o utilizador do servidor "
                             "de recepção (POP3)."));

    // Implicit SSL has ports of its own (465 and 995). TLS upgrades a connection that starts in
    // clear, so POP3 keeps 110 for it, while SMTP moves to the submission port 587.
    const struct {
        MailServer server;
        int encryption, port;
    } ports[] = {{MailServer::Smtp, meNenhuma, 25}, {MailServer::Smtp, meSSL, 465},
                 {MailServer::Smtp, meTLS, 587},    {MailServer::Pop, meNenhuma, 110},
                 {MailServer::Pop, meSSL, 995},     {MailServer::Pop, meTLS, 110}};
    for (const auto& p : ports) EXPECT_EQ(ProposedMailPort(p.server, p.encryption), p.port) << p.encryption;
}

// Opens a company whose address rows cover the awkward cases: a client and a contact without an
// address, contacts without a name, and staff with and without an employer. The tests name these
// IDs literally, so a changed row here changes their expected lists.
struct EmailComposeTest : kvtest::CompanyFixture {
    void SetUp() override {
        // A fatal failure inside openCompany returns only from openCompany. This wrapper ends
        // SetUp as well, so that logIn does not run on a company that failed to open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(
            "INSERT INTO CLIENTES (ID, PK, NOME, CONTACTO, EMAIL) VALUES (1, 'C1', 'Obras Lda', 'Ana Lopes', "
            "'geral@obras.pt');\n"
            "INSERT INTO CLIENTES (ID, PK, NOME, EMAIL) VALUES (2, 'C2', 'Sem Endereço', NULL);\n"
            "INSERT INTO CLIENTES_CONTACTOS (ID, CLIENTE_PK, NOME, EMAIL) VALUES (7, 'C1', NULL, "
            "'compras@obras.pt');\n"
            "INSERT INTO CLIENTES_CONTACTOS (ID, CLIENTE_PK, NOME, EMAIL) VALUES (8, 'C2', 'Rui', "
            "'rui@x.pt');\n"
            "INSERT INTO CLIENTES_CONTACTOS (ID, CLIENTE_PK, NOME, EMAIL) VALUES (9, 'C2', 'Sem', NULL);\n"
            "INSERT INTO FORNECEDORES (ID, PK, NOME, EMAIL) VALUES (40, 'F40', 'Betões SA', "
            "'vendas@betoes.pt');\n"
            "INSERT INTO FORNECEDORES_CONTACTOS (ID, PARENT_PK, NOME, EMAIL) VALUES (3, 'F40', NULL, "
            "'x@betoes.pt');\n"
            "INSERT INTO PESSOAL (ID, NOME, EMAIL, PATRONO_ID) VALUES (5, 'Zé', 'ze@betoes.pt', 40);\n"
            "INSERT INTO PESSOAL (ID, NOME, EMAIL) VALUES (6, 'Luís', 'luis@obras.pt');\n")));
        // User 50 is the one whose row and mail account the tests below change and read back.
        logIn(50, QStringLiteral("RUI"), false);
    }

    static QStringList rows(const QVector<TEmailAddressRow>& list) {
        QStringList out;
        for (const TEmailAddressRow& r : list)
            out << QStringLiteral("%1|%2|%3|%4").arg(r.uuid).arg(r.nome, r.email, r.empresa);
        return out;
    }
};

TEST_F(EmailComposeTest, TheAddressBookListsEachSourceOnce) {
    // Contacts carry their ID negated, so contact 7 is -7 and cannot clash with a client numbered
    // 7. Client 1 is shown under its CONTACTO, and its unnamed contact under the company's name.
    // Client 2 and contact 9 have no address and are left out, and the rows come in order of name.
    EXPECT_EQ(rows(EmailAddressBook(*dm, TEmailAddressSource::Clientes)),
              QStringList({QStringLiteral("1|Ana Lopes|geral@obras.pt|Obras Lda"),
                           QStringLiteral("-7|Obras Lda|compras@obras.pt|Obras Lda"),
                           QString::fromUtf8("-8|Rui|rui@x.pt|Sem Endereço")}));
    // Unlike a client's contact, an unnamed supplier contact keeps an empty name, which also puts
    // it first in the list.
    EXPECT_EQ(rows(EmailAddressBook(*dm, TEmailAddressSource::Fornecedores)),
              QStringList({QString::fromUtf8("-3||x@betoes.pt|Betões SA"),
                           QString::fromUtf8("40|Betões SA|vendas@betoes.pt|Betões SA")}));
    // PATRONO_ID 40 leads to the supplier's name, so Zé is listed under Betões SA; Luís has no
    // employer and gets an empty company.
    EXPECT_EQ(rows(EmailAddressBook(*dm, TEmailAddressSource::Pessoal)),
              QStringList({QString::fromUtf8("6|Luís|luis@obras.pt|"),
                           QString::fromUtf8("5|Zé|ze@betoes.pt|Betões SA")}));
    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE USERS SET MAIL_ADDRESS = 'rui@obras.pt', MAIL_COMPANY = 'Obras' "
                        "WHERE USER_ID = 50;"));
    // Looks for one row instead of comparing the list, so that other users present in the company
    // do not matter.
    EXPECT_TRUE(rows(EmailAddressBook(*dm, TEmailAddressSource::Utilizadores))
                    .contains(QStringLiteral("50|RUI|rui@obras.pt|Obras")));
    // SetUp inserts no rows for these two sources, and each must answer with an empty list.
    for (const auto s : {TEmailAddressSource::Contactos, TEmailAddressSource::Vendedores})
        EXPECT_TRUE(EmailAddressBook(*dm, s).isEmpty());
}

TEST_F(EmailComposeTest, TheTransporterGetsTheAccountTheClearPasswordsAndTheMessage) {
    TUsersAdmin admin(*dm);
    TUserRecord r = admin.Read(50);
    // Edit comes before the changes and Post after them. The password goes through setMailPassword
    // and not setValue, as the stored column must not hold the clear text.
    admin.Edit(r);
    r.setValue(QStringLiteral("MAIL_NAME"), QString::fromUtf8("Rui Sá"));
    r.setValue(QStringLiteral("MAIL_ADDRESS"), QStringLiteral("rui@obras.pt"));
    r.setValue(QStringLiteral("MAIL_REPLY_ADDRESS"), QStringLiteral("geral@obras.pt"));
    r.setValue(QStringLiteral("MAIL_SMTP_SERVER"), QStringLiteral("smtp.obras.pt"));
    r.setValue(QStringLiteral("MAIL_SMTP_USERNAME"), QStringLiteral("rui"));
    r.setValue(QStringLiteral("MAIL_SMTP_SSL"), 2);
    // A port of 0 means none was chosen; the transporter's port below shows what becomes of it.
    r.setValue(QStringLiteral("MAIL_SMTP_PORT"), 0);
    r.setMailPassword(MailServer::Smtp, QStringLiteral("segredo"));
    admin.Post(r);
    // Stored encrypted, given in clear to the transporter only.
    EXPECT_NE(kvtest::scalar(dm->MainDatabase(),
                             QStringLiteral("SELECT MAIL_SMTP_PASSWORD FROM USERS WHERE USER_ID = 50"))
                  .toString(),
              QStringLiteral("segredo"));

    const std::optional<TUserMailAccount> a = ReadUserMailAccount(*dm, 50);
    // Must be fatal, since the optional is dereferenced below. A user ID that does not exist gives
    // an empty optional.
    ASSERT_TRUE(a);
    EXPECT_FALSE(ReadUserMailAccount(*dm, 999));
    auto t = CreateMailTransporter();
    QString error;
    // The braces give To, Cc, Bcc, subject, HTML body and files, in that order. The address texts
    // are still as typed, with stray spaces and separators, and are split on the way into the
    // message.
    ASSERT_TRUE(PrepareMailTransporter(*dm, *a,
                                       {QStringLiteral(" a@x.pt; b@x.pt;;"),
                                        QString(),
                                        QStringLiteral("c@x.pt"),
                                        QStringLiteral("Envio de documento Factura"),
                                        QStringLiteral("<p>x</p>"),
                                        {QStringLiteral("/tmp/a.pdf")}},
                                       *t, error))
        << error.toStdString();
    EXPECT_EQ(t->SMTPServerName, QStringLiteral("smtp.obras.pt"));
    // The stored 0 becomes the plain default 25 even though encryption is 2; the 587 that
    // ProposedMailPort gives for TLS is not filled in here.
    EXPECT_EQ(t->SMTPServerPort(), 25);
    EXPECT_EQ(t->SMTPSSL, 2);
    EXPECT_EQ(t->SMTPPassword, QStringLiteral("segredo"));
    const TbvMailMessage& m = t->MailMessage();
    // The display name is MAIL_NAME, not the login name RUI.
    EXPECT_EQ(m.From, QString::fromUtf8("\"Rui Sá\" <rui@obras.pt>"));
    EXPECT_EQ(m.ReplyTo, QStringLiteral("geral@obras.pt"));
    EXPECT_EQ(m.ToList, QStringList({QStringLiteral("a@x.pt"), QStringLiteral("b@x.pt")}));
    EXPECT_TRUE(m.CcList.isEmpty());
    EXPECT_EQ(m.BccList, QStringList{QStringLiteral("c@x.pt")});
    EXPECT_EQ(m.HtmlBody, QStringLiteral("<p>x</p>"));
    // The text body has to stay empty, because the transporter sends a text body in place of the
    // HTML one when both are filled.
    EXPECT_TRUE(m.TextBody.isEmpty());
    EXPECT_EQ(m.FileList, QStringList{QStringLiteral("/tmp/a.pdf")});
}

TEST(EmailVCards, EveryCardAndAddressOfAFileWithinBounds) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("contactos.vcf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three cards: one with two addresses, one without FN, and one without any address. They give
    // 2 + 1 + 0 = 3 rows.
    f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Lopes\r\nN:Lopes;Ana;;;\r\nORG:Obras Lda\r\n"
            "EMAIL;TYPE=WORK:ana@obras.pt\r\nEMAIL;TYPE=HOME:ana@casa.pt\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Sousa;Rui;Maria;;\r\nEMAIL:rui@x.pt\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Sem Email\r\nEND:VCARD\r\n");
    f.close();
    QVector<TEmailAddressRow> rows;
    QString error;
    ASSERT_TRUE(EmailAddressesFromVCards(file, rows, error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].nome, QStringLiteral("Ana Lopes"));
    EXPECT_EQ(rows[0].email, QStringLiteral("ana@obras.pt"));
    EXPECT_EQ(rows[0].empresa, QStringLiteral("Obras Lda"));
    EXPECT_EQ(rows[1].email, QStringLiteral("ana@casa.pt"));
    // Without FN the name is built from N, which holds family, given and additional names:
    // "Sousa;Rui;Maria" becomes "Rui Maria Sousa".
    EXPECT_EQ(rows[2].nome, QStringLiteral("Rui Maria Sousa"));
    // uuid numbers the rows from 1 and not the cards, so the second card's only address is 3.
    EXPECT_EQ(rows[2].uuid, 3);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit is enough to be refused; the file's content plays no part, as
    // opening it for writing has emptied it.
    f.resize(kMaxVCardFileBytes + 1);
    f.close();
    EXPECT_FALSE(EmailAddressesFromVCards(file, rows, error));
    EXPECT_TRUE(error.contains(QStringLiteral("demasiado grande")));
    EXPECT_FALSE(EmailAddressesFromVCards(dir.file(QStringLiteral("nada.vcf")), rows, error));
}

} // namespace
