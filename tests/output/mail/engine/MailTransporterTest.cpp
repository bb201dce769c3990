/*
 * Drives the transporter against loopback mail servers and checks both ends: its result and
 * LastErrorText on one side, the stored message, envelope and log on the other. The fixture starts
 * one server process for the whole suite, so stored messages pile up and tests compare with a
 * count taken beforehand. Received bytes are read back with ParseMimeMessage. The tests after the
 * fixture's own need no server and check the address, file name and header helpers and the limits
 * of the MIME reader.
 */
#include "MailTestServer.h"

#include "output/mail/engine/MailTransporter.h"
#include "output/mail/engine/MimeMessage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kv;
using kv::test::MailTestServer;

namespace {

class MailTransporterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new MailTestServer;
        // The reason is kept, not asserted here, so that SetUp can fail each test with it.
        startError = server->Start();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // A fatal failure in SetUp keeps the test's body from running, so no test works with ports
    // that were never read.
    void SetUp() override { ASSERT_TRUE(startError.isEmpty()) << startError.toStdString(); }

    // Returns the path of a file in the test's own folder. The data is flushed when the QFile goes
    // out of scope, before the caller can use the path. The check is EXPECT because a fatal
    // assertion cannot stand in a function that returns a value.
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }

    static MailTestServer* server;
    static QString startError;
    // Not static, unlike the server: each test gets a new folder, removed when it ends.
    QTemporaryDir files;
};

MailTestServer* MailTransporterTest::server = nullptr;
QString MailTransporterTest::startError;

QByteArray Binary() {
    QByteArray data;
    // 7 shares no factor with 256, so every byte value turns up once in each run of 256, NUL, CR
    // and LF among them; 3000 bytes hold eleven full runs.
    for (int i = 0; i < 3000; ++i) data += char(i * 7 % 256);
    return data;
}

TEST_F(MailTransporterTest, SendsOverEveryKindOfConnectionWithBodyNamesAndFilesIntact) {
    const QString pdf = Write(QStringLiteral("Orçamento 7.pdf"), Binary());
    // Mixed line ends and a line holding only ".", which in SMTP ends the message, would show any
    // change made to the content on its way.
    const QString txt = Write(QStringLiteral("notas.txt"), "linha 1\r\nlinha 2\n.\n");
    for (const auto kind : {MailTestServer::Plain, MailTestServer::Ssl, MailTestServer::StartTls}) {
        SCOPED_TRACE(int(kind));
        // Messages are numbered from 1 across the suite, so the one sent below is before + 1.
        const int before = server->MessageCount();
        {
            auto t = CreateMailTransporter();
            server->Configure(*t, kind);
            TbvMailMessage& m = t->MailMessage();
            m.From = QStringLiteral("\"João Sá\" <joao@exemplo.pt>");
            m.ReplyTo = QStringLiteral("respostas@exemplo.pt");
            m.Subject = QStringLiteral("Orçamento n.º 7");
            m.HtmlBody = QStringLiteral("<p>Junto envio o <b>orçamento</b> pedido.</p>");
            m.ToList = {QStringLiteral("ana@exemplo.pt"), QStringLiteral("Rui Lopes <rui@exemplo.pt>")};
            m.CcList = {QStringLiteral("contas@exemplo.pt")};
            m.BccList = {QStringLiteral("arquivo@exemplo.pt")};
            m.FileList = {pdf, txt};
            // The first argument asks for a POP3 login before the SMTP one; false goes straight to
            // SMTP.
            ASSERT_TRUE(t->SendMessage(false, m)) << t->LastErrorText.toStdString();
            EXPECT_TRUE(t->LastErrorText.isEmpty());
            // Checked while the transporter is still alive, so the QUIT cannot come from its
            // destructor.
            ASSERT_EQ(server->Log().value(server->Log().size() - 1),
                      QStringLiteral("QUIT")); // closed by the send
        }
        ASSERT_EQ(server->MessageCount(), before + 1);
        const QByteArray raw = server->Message(before + 1);
        TMimeMessage got;
        QString error;
        ASSERT_TRUE(ParseMimeMessage(raw, got, error)) << error.toStdString();
        EXPECT_EQ(got.subject, QStringLiteral("Orçamento n.º 7"));
        // The parser gives the name decoded and without the quotes it was set with.
        EXPECT_EQ(got.from, QStringLiteral("João Sá <joao@exemplo.pt>"));
        EXPECT_EQ(got.to, QStringList({QStringLiteral("ana@exemplo.pt"),
                                       QStringLiteral("Rui Lopes <rui@exemplo.pt>")}));
        EXPECT_EQ(got.cc, QStringList{QStringLiteral("contas@exemplo.pt")});
        EXPECT_TRUE(got.bcc.isEmpty());
        EXPECT_FALSE(raw.contains("arquivo@exemplo.pt")); // a blind copy is named in no header
        EXPECT_EQ(got.htmlBody, QStringLiteral("<p>Junto envio o <b>orçamento</b> pedido.</p>"));
        EXPECT_TRUE(got.textBody.isEmpty());
        // Fatal, because the attachments are indexed below.
        ASSERT_EQ(got.attachments.size(), 2u);
        EXPECT_EQ(got.attachments[0].fileName, QStringLiteral("Orçamento 7.pdf"));
        EXPECT_EQ(got.attachments[0].data, Binary());
        EXPECT_EQ(got.attachments[1].fileName, QStringLiteral("notas.txt"));
        EXPECT_EQ(got.attachments[1].data, QByteArray("linha 1\r\nlinha 2\n.\n"));
        EXPECT_TRUE(raw.contains("Reply-To: respostas@exemplo.pt"));
        EXPECT_TRUE(raw.contains("X-Mailer: Brontavic"));
        const QJsonObject envelope = server->Envelope(before + 1);
        EXPECT_EQ(envelope.value(QStringLiteral("from")).toString(), QStringLiteral("joao@exemplo.pt"));
        // The envelope holds bare addresses without display names, in the order To, Cc, Bcc. It is
        // the one place where the blind copy shows.
        EXPECT_EQ(envelope.value(QStringLiteral("to")).toArray().toVariantList(),
                  QVariantList({QStringLiteral("ana@exemplo.pt"), QStringLiteral("rui@exemplo.pt"),
                                QStringLiteral("contas@exemplo.pt"), QStringLiteral("arquivo@exemplo.pt")}));
    }
}

TEST_F(MailTransporterTest, ATextBodyIsSentAloneAndAReceiptIsAskedFor) {
    auto t = CreateMailTransporter();
    server->Configure(*t, MailTestServer::Plain);
    TbvMailMessage& m = t->MailMessage();
    m.From = QStringLiteral("joao@exemplo.pt");
    m.Subject = QStringLiteral("Aviso");
    m.TextBody = QStringLiteral("Só texto.");
    // Both bodies are filled on purpose: the text one wins and the HTML one must not arrive at
    // all.
    m.HtmlBody = QStringLiteral("<p>ignorado</p>");
    m.Receipt = true;
    m.ToList = {QStringLiteral("ana@exemplo.pt")};
    const int before = server->MessageCount();
    ASSERT_TRUE(t->SendMessage(false, m)) << t->LastErrorText.toStdString();
    TMimeMessage got;
    QString error;
    ASSERT_TRUE(ParseMimeMessage(server->Message(before + 1), got, error));
    EXPECT_EQ(got.textBody, QStringLiteral("Só texto."));
    EXPECT_TRUE(got.htmlBody.isEmpty());
    EXPECT_TRUE(got.receipt);
}

TEST_F(MailTransporterTest, FailuresAnswerFalseWithTheirReasonAndSendNothing) {
    const int before = server->MessageCount();
    // One way to break a working account: change spoils a single setting, popFirst is handed to
    // SendMessage, and starts is the beginning of the expected error, since some texts go on with
    // further detail.
    struct Case {
        const char* name;
        std::function<void(TbvCustomMailTransporter&)> change;
        bool popFirst;
        QString starts;
    };
    const QString missing = files.filePath(QStringLiteral("desaparecido.pdf"));
    // "STARTTLS refused" keeps encryption at 2 but points at the plain server, which must fail and
    // not go on in clear. "bad address" hides a line break and a second recipient command in an
    // address, which must be refused as a whole.
    const std::vector<Case> cases = {
        {"STARTTLS refused", [](auto& t) { t.SetSMTPServerPort(server->Port(MailTestServer::Plain)); }, false,
         QStringLiteral("Erro: [SMTP] O servidor não permite ligações encriptadas")},
        {"wrong password", [](auto& t) { t.SMTPPassword = QStringLiteral("errada"); }, false,
         QStringLiteral("Erro: [SMTP] O servidor recusou o utilizador ou a palavra chave.")},
        {"closed port", [](auto& t) { t.SetSMTPServerPort(1); }, false,
         QStringLiteral("Erro: [SMTP] Não foi possível ligar ao servidor localhost na porta 1.")},
        {"certificate not trusted", [](auto& t) { t.CAFile.clear(); }, false,
         QStringLiteral("Erro: [SMTP] O certificado do servidor localhost não é de confiança.")},
        {"POP3 login refused first", [](auto& t) { t.POP3Password = QStringLiteral("errada"); }, true,
         QStringLiteral("Erro: [POP3] ")},
        {"missing attachment", [&](auto& t) { t.MailMessage().FileList = {missing}; }, false,
         QStringLiteral("O ficheiro a anexar não existe: ") + missing},
        {"no server", [](auto& t) { t.SMTPServerName.clear(); }, false,
         QStringLiteral("Configuração de SMTP incompleta: falta o servidor.")},
        {"no user", [](auto& t) { t.SMTPUserName.clear(); }, false,
         QStringLiteral("Configuração de SMTP incompleta: falta o utilizador.")},
        {"bad address",
         [](auto& t) { t.MailMessage().ToList = {QStringLiteral("ana@exemplo.pt\r\nRCPT TO:<x@y.pt>")}; },
         false, QStringLiteral("Endereço de email inválido: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = CreateMailTransporter();
        // Every case begins from the same complete STARTTLS set-up, so the error can be put down
        // to the one change.
        server->Configure(*t, MailTestServer::StartTls);
        t->MailMessage().From = QStringLiteral("joao@exemplo.pt");
        t->MailMessage().ToList = {QStringLiteral("ana@exemplo.pt")};
        // A text from before is planted so that the check passes only if the failing send replaces
        // it.
        t->LastErrorText = QStringLiteral("de antes");
        // Runs after the message is filled, since two of the cases replace its recipients or its
        // files.
        c.change(*t);
        EXPECT_FALSE(t->SendMessage(c.popFirst, t->MailMessage()));
        EXPECT_TRUE(t->LastErrorText.startsWith(c.starts)) << t->LastErrorText.toStdString();
    }
    // None of the nine failures may leave a message behind, not even those that got as far as a
    // connection.
    EXPECT_EQ(server->MessageCount(), before);
}

// The time-out is the longest silence: a server reading slowly takes a message that
// needs more than the time-out to pass, one that stops answering fails at it, and a send
// reports how far it went and stops when told to. The slow server's pauses come from its
// own clock (half a second each, four seconds in all; see the fixture), so a loaded
// machine only lengthens the send, and the silent one is told from the settings' longer
// time-out by a wide margin.
TEST_F(MailTransporterTest, TheTimeOutIsASilenceNotTheWholeSend) {
    // About 12 MB as base64: more than the slow server's paced part plus what the sockets'
    // buffers (up to 4 MB here) hold, so the sender is still writing through every pause.
    QByteArray data(9 << 20, Qt::Uninitialized);
    // The product peaks near 1.24 billion at 9 MiB and fits an int; from about 16.4 million bytes
    // on it would overflow.
    for (int i = 0; i < data.size(); ++i) data[i] = char((i * 131) >> 3);
    const QString file = Write(QStringLiteral("grande.bin"), data);
    // Has to lie between one pause of the slow server (half a second) and all of them together
    // (four seconds), or the slow send would either time out or prove nothing.
    constexpr int kTimeOut = 3;
    const auto make = [&](MailTestServer::Smtp kind) {
        auto t = CreateMailTransporter();
        server->Configure(*t, kind);
        // Must follow Configure, which sets the server class's 60 seconds.
        t->Timeout = kTimeOut;
        t->MailMessage().From = QStringLiteral("joao@exemplo.pt");
        t->MailMessage().ToList = {QStringLiteral("ana@exemplo.pt")};
        t->MailMessage().TextBody = QStringLiteral("Segue o ficheiro.");
        t->MailMessage().FileList = {file};
        return t;
    };
    const int before = server->MessageCount();
    {
        auto t = make(MailTestServer::Slow);
        // Starting at -1 lets a first report of 0 bytes count as progress.
        qint64 last = -1, total = 0;
        bool forward = true;
        t->SendProgress = [&](qint64 sent, qint64 all) {
            // Once false it stays false, so a single step backwards anywhere in the send is caught
            // at the end.
            forward = forward && sent >= last;
            last = sent;
            total = all;
            return true;
        };
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(t->SendMessage(false, t->MailMessage())) << t->LastErrorText.toStdString();
        // Longer than the time-out, yet no byte stood still that long (a lower bound: load
        // only adds to it).
        EXPECT_GT(clock.elapsed(), kTimeOut * 1000);
        EXPECT_TRUE(forward);
        // Base64 turns 3 bytes into 4, so 9,437,184 bytes become at least 12,582,912; headers and
        // line breaks put the total above that.
        EXPECT_GT(total, data.size() * 4 / 3);
        // The last report need not reach the total exactly, only its final tenth.
        EXPECT_GT(last, total * 9 / 10);
        EXPECT_LE(last, total);
        ASSERT_EQ(server->MessageCount(), before + 1);
        TMimeMessage m;
        QString error;
        ASSERT_TRUE(ParseMimeMessage(server->Message(before + 1), m, error)) << error.toStdString();
        ASSERT_EQ(m.attachments.size(), 1u);
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of both arrays.
        EXPECT_TRUE(m.attachments[0].data == data);
    }
    {
        auto t = make(MailTestServer::Silent);
        // Without the file the message is tiny and passes at once, so the wait measured is the one
        // for the answer to its end.
        t->MailMessage().FileList.clear();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(t->SendMessage(false, t->MailMessage()));
        EXPECT_GE(clock.elapsed(), kTimeOut * 1000);
        // Well before the settings' own time-out, which this one replaced.
        EXPECT_LT(clock.elapsed(), MailTestServer::kTimeOut * 1000 / 2);
        EXPECT_EQ(t->LastErrorText,
                  QStringLiteral("Erro: [SMTP] O servidor localhost não respondeu a tempo."));
    }
    {
        auto t = make(MailTestServer::Slow);
        int asked = 0, afterNo = 0;
        t->SendProgress = [&](qint64 sent, qint64) {
            // Counted before asked is raised, so the refusing call itself is not included and any
            // later call is.
            afterNo += asked > 0;
            // Refuses about 500,000 bytes into more than 12 million, so the cancelling falls in
            // the middle of the body.
            if (sent < 500000) return true;
            ++asked;
            return false;
        };
        EXPECT_FALSE(t->SendMessage(false, t->MailMessage()));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(afterNo, 0); // stopped at the first no
        EXPECT_EQ(t->LastErrorText, QStringLiteral("Erro: [SMTP] O envio da mensagem foi cancelado."));
    }
    // Of the three sends only the first adds a message; the unanswered one and the cancelled one
    // add none.
    EXPECT_EQ(server->MessageCount(), before + 1);
}

TEST_F(MailTransporterTest, SettingsRules) {
    auto t = CreateMailTransporter();
    // A port of 0 selects the protocol's usual one, 25 for SMTP and 110 for POP3.
    t->SetSMTPServerPort(0);
    t->SetPOP3ServerPort(0);
    EXPECT_EQ(t->SMTPServerPort(), 25);
    EXPECT_EQ(t->POP3ServerPort(), 110);
    t->SMTPServerName = QStringLiteral("smtp.exemplo.pt");
    t->SMTPUserName = QStringLiteral("joao");
    EXPECT_TRUE(t->HasSMTPInfo()); // an empty password is the server's to refuse
    // Neither a POP3 server nor a user was set, and the default port alone does not make the
    // settings complete.
    EXPECT_FALSE(t->HasPOP3Info());
    // Deleting needs a POP3 session, so with these settings it answers false with the connection
    // error.
    EXPECT_FALSE(t->DeleteMessage(1));
    EXPECT_EQ(t->LastErrorText,
              QStringLiteral("Erro: [POP3]. Falha ao efectuar ligação ao servidor de POP3."));
}

TEST_F(MailTransporterTest, FetchesCountsAndDeletesWithAttachmentsSavedSafely) {
    QTemporaryDir folder;
    const QString attachments = folder.filePath(QStringLiteral("anexos"));
    {
        auto t = CreateMailTransporter();
        server->Configure(*t, MailTestServer::Plain);
        // The test never creates this folder; the transporter has to do so when it saves the first
        // attachment.
        t->AttachmentFolder = attachments;
        // The mailbox starts with two messages. It belongs to the shared server process and this
        // test deletes one, so another test that counts on both would depend on the order of
        // running.
        EXPECT_EQ(t->GetMessageCount(), 2) << t->LastErrorText.toStdString();
        TbvMailMessage m;
        ASSERT_TRUE(t->GetMessage(1, &m)) << t->LastErrorText.toStdString();
        EXPECT_TRUE(m.IsOk);
        EXPECT_EQ(m.Subject, QStringLiteral("Orçamento n.º 7"));
        EXPECT_EQ(m.From, QStringLiteral("Fornecedor <fornecedor@exemplo.pt>"));
        EXPECT_EQ(m.ToList,
                  QStringList({QStringLiteral("joao@exemplo.pt"), QStringLiteral("Ana <ana@exemplo.pt>")}));
        EXPECT_EQ(m.CcList, QStringList{QStringLiteral("rui@exemplo.pt")});
        EXPECT_EQ(m.UID, QStringLiteral("uid-1"));
        // QDateTime compares instants, so a date held in another time zone would still be equal.
        EXPECT_EQ(m.Date, QDateTime(QDate(2026, 12, 15), QTime(10, 30), QTimeZone::utc()));
        EXPECT_TRUE(m.Receipt);
        EXPECT_EQ(m.TextBody, QStringLiteral("Segue o orçamento.\n"));
        EXPECT_TRUE(m.HtmlBody.contains(QStringLiteral("<b>orçamento</b>")));
        // Both named "../../x.txt": kept in the folder, the second beside the first.
        EXPECT_EQ(m.FileList, QStringList({attachments + QStringLiteral("/x.txt"),
                                           attachments + QStringLiteral("/x (2).txt")}));
        QFile first(m.FileList.value(0)), second(m.FileList.value(1));
        ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), QByteArray("primeiro\n"));
        EXPECT_EQ(second.readAll(), QByteArray("segundo\n"));
        // The mask covers the read, write and execute bits of group and others; the owner's bits
        // lie above it.
        EXPECT_EQ(QFileInfo(attachments).permissions() & 0x0077, 0); // nobody else's
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("x.txt"))));

        TbvMailMessage again;
        ASSERT_TRUE(t->GetMessage(1, &again));
        // Each fetch saves the attachments again. "x.txt" and "x (2).txt" are taken by the first
        // fetch, so the next free number is 3.
        EXPECT_EQ(again.FileList.value(0), attachments + QStringLiteral("/x (3).txt")); // nothing replaced

        // A null target is answered with false, and the session stays usable for the deletion that
        // follows.
        EXPECT_FALSE(t->GetMessage(1, nullptr));
        EXPECT_TRUE(t->DeleteMessage(1)) << t->LastErrorText.toStdString();
    } // the session ends: the deletion takes effect
    // A new transporter opens a new session, in which POP3 numbers the messages afresh: the former
    // second one is now number 1.
    auto t = CreateMailTransporter();
    server->Configure(*t, MailTestServer::Plain);
    EXPECT_EQ(t->GetMessageCount(), 1);
    TbvMailMessage m;
    ASSERT_TRUE(t->GetMessage(1, &m));
    EXPECT_EQ(m.Subject, QStringLiteral("Olá"));
    EXPECT_TRUE(m.FileList.isEmpty());
}

TEST(MailPieces, AddressesNamesAndDispositions) {
    // item is the text as typed, address the bare address expected from it, and header its form in
    // a message header. Both are empty where the item must be refused.
    struct Address {
        QString item, address, header;
    };
    // A non-ASCII name becomes a base64 encoded word, and quotes inside a name are escaped within
    // a quoted one. The last three are refused for lacking an "@", for a stray ">" and for a space
    // inside the address.
    for (const Address& c : std::vector<Address>{
             {QStringLiteral(" ana@exemplo.pt "), QStringLiteral("ana@exemplo.pt"),
              QStringLiteral("ana@exemplo.pt")},
             {QStringLiteral("\"João Sá\" <joao@exemplo.pt>"), QStringLiteral("joao@exemplo.pt"),
              QStringLiteral("=?UTF-8?B?Sm/Do28gU8Oh?= <joao@exemplo.pt>")},
             {QStringLiteral("Rui \"o Grande\" <rui@exemplo.pt>"), QStringLiteral("rui@exemplo.pt"),
              QStringLiteral("\"Rui \\\"o Grande\\\"\" <rui@exemplo.pt>")},
             {QStringLiteral("sem arroba"), QString(), QString()},
             {QStringLiteral("a@b.pt>"), QString(), QString()},
             {QStringLiteral("a b@c.pt"), QString(), QString()},
         }) {
        EXPECT_EQ(MailAddressOf(c.item), c.address) << c.item.toStdString();
        // Refused items have no header form to compare.
        if (!c.address.isEmpty()) {
            EXPECT_EQ(MailHeaderAddress(c.item), c.header) << c.item.toStdString();
        }
    }
    // Only the part after the last slash or backslash is kept, and control characters are taken
    // out. ".." and "dir/" leave no usable name, so "anexo" takes its place.
    for (const auto& [name, safe] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("../../x.txt"), QStringLiteral("x.txt")},
             {QStringLiteral("C:\\Docs\\fatura.pdf"), QStringLiteral("fatura.pdf")},
             {QStringLiteral(".."), QStringLiteral("anexo")},
             {QStringLiteral("dir/"), QStringLiteral("anexo")},
             {QStringLiteral("a\nb.txt"), QStringLiteral("ab.txt")},
         })
        EXPECT_EQ(MailSafeFileName(name), safe) << name.toStdString();
    // The name is percent-encoded byte by byte as UTF-8: "ç" is the two bytes C3 A7, and the space
    // becomes %20.
    EXPECT_EQ(MailAttachmentDisposition(QStringLiteral("Orçamento 7.pdf")),
              QStringLiteral("attachment; filename*=UTF-8''Or%C3%A7amento%207.pdf"));
    // The type follows from the .pdf ending, and only the file's own name is passed on, without
    // its folder.
    EXPECT_EQ(MailAttachmentType(QStringLiteral("/tmp/Orçamento.pdf")),
              QStringLiteral("application/pdf; name=\"=?UTF-8?B?T3LDp2FtZW50by5wZGY=?=\""));
    // CR and LF each become a space, hence the two spaces. "Bcc:" then stays inside the value and
    // cannot begin a header of its own.
    EXPECT_EQ(MailEncodeHeaderText(QStringLiteral("Linha\r\nBcc: x@y.pt")),
              QStringLiteral("Linha  Bcc: x@y.pt"));
}

TEST(MimeMessageBounds, RefusesMessagesThatCouldExhaustTheReader) {
    TMimeMessage out;
    QString error;
    QByteArray nested = "From: a@b.pt\r\nSubject: x\r\n";
    // Each round opens a multipart inside the first part of the one before and never closes it,
    // giving 2000 levels. The reader must stop with an error before such depth uses up its stack
    // or memory.
    for (int i = 0; i < 2000; ++i)
        nested += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b" +
                  QByteArray::number(i) + "\r\n";
    EXPECT_FALSE(ParseMimeMessage(nested, out, error));
    EXPECT_EQ(error, QStringLiteral("A mensagem tem demasiadas partes."));
    // One byte over the limit, in a text without any MIME structure, so the size is what gets it
    // refused.
    EXPECT_FALSE(ParseMimeMessage(QByteArray(kMaxMimeBytes + 1, 'a'), out, error));
    EXPECT_EQ(error, QStringLiteral("A mensagem é demasiado grande."));
}

} // namespace
