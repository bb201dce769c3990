#pragma once

// The loopback mail servers of fixtures/mail/mailserver.py, started for a test program:
// SMTP without encryption, with SSL and with STARTTLS, and POP3; login "joao"/"segredo".

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kv {
class TbvCustomMailTransporter;
}

namespace kv::test {

class MailTestServer {
public:
    // Slow: pauses half a second after each of a message's first eight 256 KB (then
    // reads the rest as it comes); Silent: never answers a message's end.
    enum Smtp { Plain, Ssl, StartTls, Slow, Silent };
    // The silence, in seconds, after which Configure's transporters give up: long, so that
    // a test's shorter one is told from it whatever the load.
    static constexpr int kTimeOut = 60;

    MailTestServer();
    ~MailTestServer();
    // Empty when the servers run, else why not.
    QString Start();

    int Port(Smtp kind) const {
        switch (kind) {
        case Plain:
            return m_plain;
        case Ssl:
            return m_ssl;
        case StartTls:
            return m_starttls;
        case Slow:
            return m_slow;
        case Silent:
            return m_silent;
        }
        return 0;
    }
    int Pop3Port() const { return m_pop3; }
    // The certificate the servers present, to be trusted by the transporter.
    static QString CertificateFile();

    // A transporter's SMTP (and POP3) account on these servers.
    void Configure(TbvCustomMailTransporter& t, Smtp kind) const;

    int MessageCount() const;
    QByteArray Message(int n) const;   // 1-based, as received
    QJsonObject Envelope(int n) const; // {"from": …, "to": [...]}
    QStringList Log() const;           // "MAIL addr", "QUIT", "POP3 VERB"

private:
    QTemporaryDir m_out;
    QProcess m_process;
    int m_plain = 0, m_ssl = 0, m_starttls = 0, m_pop3 = 0, m_slow = 0, m_silent = 0;
};

} // namespace kv::test
