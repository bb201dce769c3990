/*
 * Runs a Python script as a child process that plays the mail servers, and gives tests its ports
 * and what it received. Start launches the script and reads one line of JSON with the ports from
 * its output, so it must succeed before Configure can point a transporter at them. The script is
 * handed a temporary folder, and the reading methods look there for numbered .eml and .json files
 * and a log.
 */
#include "MailTestServer.h"

#include "output/mail/engine/MailTransporter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace kv::test {

MailTestServer::MailTestServer() = default;

MailTestServer::~MailTestServer() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel(); // the servers stop when their input closes
    // Five seconds for an orderly end, then a kill; the wait after it collects the killed process
    // and returns at once if it had already finished.
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(2000);
}

QString MailTestServer::CertificateFile() {
    return QStringLiteral(KV_OUTPUT_FIXTURES "/mail/localhost.pem");
}

QString MailTestServer::Start() {
    m_process.setProgram(QStringLiteral(KV_PYTHON3));
    m_process.setArguments({QStringLiteral(KV_OUTPUT_FIXTURES "/mail/mailserver.py"), m_out.path()});
    // Errors of the script go straight to the test's own error output, while standard output stays
    // readable here for the line of ports.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000)) return QStringLiteral("python3 did not start");
    // Data may arrive in pieces, so this waits until a whole line is there. The 20 seconds apply
    // to each wait, not to the loop as a whole.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(20000)) return QStringLiteral("the mail servers did not start");
    const QJsonObject ports = QJsonDocument::fromJson(m_process.readLine()).object();
    m_plain = ports.value(QStringLiteral("plain")).toInt();
    m_ssl = ports.value(QStringLiteral("ssl")).toInt();
    m_starttls = ports.value(QStringLiteral("starttls")).toInt();
    m_pop3 = ports.value(QStringLiteral("pop3")).toInt();
    m_slow = ports.value(QStringLiteral("slow")).toInt();
    m_silent = ports.value(QStringLiteral("silent")).toInt();
    // A line that is not JSON, or a key that is absent, reads as 0, so a zero port means the
    // script did not report it.
    return m_plain && m_ssl && m_starttls && m_pop3 && m_slow && m_silent
               ? QString()
               : QStringLiteral("no ports from the mail servers");
}

void MailTestServer::Configure(TbvCustomMailTransporter& t, Smtp kind) const {
    t.SMTPServerName = QStringLiteral("localhost");
    t.SetSMTPServerPort(Port(kind));
    // Slow and Silent fall to 0 like Plain, so they are spoken to without encryption.
    t.SMTPSSL = kind == Ssl ? 1 : kind == StartTls ? 2 : 0;
    t.SMTPUserName = QStringLiteral("joao");
    t.SMTPPassword = QStringLiteral("segredo");
    t.POP3ServerName = QStringLiteral("localhost");
    t.SetPOP3ServerPort(m_pop3);
    t.POP3UserName = QStringLiteral("joao");
    t.POP3Password = QStringLiteral("segredo");
    t.CAFile = CertificateFile();
    t.ConnectTimeout = 5;
    t.Timeout = kTimeOut;
}

int MailTestServer::MessageCount() const {
    // Counts only the .eml files, as the envelopes and the log lie in the same folder.
    return int(QDir(m_out.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

QByteArray MailTestServer::Message(int n) const {
    QFile f(m_out.filePath(QStringLiteral("%1.eml").arg(n)));
    // A message that was not stored reads as empty bytes, not as an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject MailTestServer::Envelope(int n) const {
    QFile f(m_out.filePath(QStringLiteral("%1.json").arg(n)));
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QStringList MailTestServer::Log() const {
    QFile f(m_out.filePath(QStringLiteral("log.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Skipping empty parts drops the piece after the final line break, so the last entry is the
    // last command logged.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace kv::test
