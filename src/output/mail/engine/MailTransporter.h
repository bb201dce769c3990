#pragma once

// One e-mail message and the transporter that sends it over SMTP or fetches messages
// over POP3. A transporter lives for one use: configured, used, destroyed (which ends
// its sessions). Operations never throw: they answer false (0 for a count) and leave
// the reason, in Portuguese, in LastErrorText.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kv {

class TbvMailMessage {
public:
    QString TextBody;
    QString HtmlBody;
    QStringList FileList; // paths to attach, or where a fetched message's attachments were saved
    QStringList ToList;
    QStringList CcList;
    QStringList BccList;
    QString From; // "addr" or "\"Name\" <addr>"
    QString Subject;
    QDateTime Date;
    QString DateStr;
    QString UID;
    bool IsMime = false;
    bool IsOk = false;
    bool Receipt = false; // ask for a return receipt
    QString ReplyTo;

    void Clear();
    // Clears, then copies everything but DateStr and IsOk; the lists are appended.
    void CopyFrom(const TbvMailMessage* message);
};

class TbvCustomMailTransporter {
public:
    TbvCustomMailTransporter();
    virtual ~TbvCustomMailTransporter();
    TbvCustomMailTransporter(const TbvCustomMailTransporter&) = delete;
    TbvCustomMailTransporter& operator=(const TbvCustomMailTransporter&) = delete;

    QString SMTPUserName, SMTPPassword, SMTPServerName;
    int SMTPSSL = 0; // 0 none, 1 SSL from the start, 2 STARTTLS
    QString POP3UserName, POP3Password, POP3ServerName;
    int POP3SSL = 0; // 0 none, above 0 SSL
    QString LastErrorText;

    int SMTPServerPort() const { return m_smtpPort; }
    void SetSMTPServerPort(int port) { m_smtpPort = port == 0 ? 25 : port; }
    int POP3ServerPort() const { return m_pop3Port; }
    void SetPOP3ServerPort(int port) { m_pop3Port = port == 0 ? 110 : port; }

    // Certificates are always verified; this file adds the authorities to trust (a
    // company's own, or a test's). Empty: the system's.
    QString CAFile;
    int ConnectTimeout = 30; // seconds to reach the server
    // The longest silence allowed, in seconds: the time no byte moves either way. A slow
    // but live server may take as long as a large message needs.
    int Timeout = 300;
    // Called while a message is sent, from the sending thread, with the bytes sent and
    // the total (0 while unknown); answering false cancels the send.
    std::function<bool(qint64 sent, qint64 total)> SendProgress;
    // Where fetched attachments are saved; empty: a folder of the user's own under the
    // temporary folder.
    QString AttachmentFolder;

    TbvMailMessage& MailMessage() { return *m_message; }

    // A server and a user name; the password may be empty.
    virtual bool HasPOP3Info() const;
    virtual bool HasSMTPInfo() const;
    virtual bool ConnectPOP3() = 0;
    virtual bool ConnectSMTP() = 0;
    virtual int GetMessageCount() = 0;
    // With popFirst, logs in to POP3 before sending.
    virtual bool SendMessage(bool popFirst, TbvMailMessage& message) = 0;
    // Message numbers start at 1.
    virtual bool GetMessage(int number, TbvMailMessage* message) = 0;
    virtual bool DeleteMessage(int number) = 0;
    virtual void Disconnect() = 0;

    static std::unique_ptr<TbvMailMessage> CreateMessageObject();

protected:
    // Empty when complete, else what is missing.
    QString MissingSMTP() const;
    QString MissingPOP3() const;

private:
    int m_smtpPort = 25;
    int m_pop3Port = 110;
    std::unique_ptr<TbvMailMessage> m_message;
};

// SMTP and POP3 over libcurl; fetched messages are read with GMime.
class TbvCurlMailTransporter : public TbvCustomMailTransporter {
public:
    TbvCurlMailTransporter();
    ~TbvCurlMailTransporter() override;

    bool ConnectPOP3() override;
    bool ConnectSMTP() override;
    int GetMessageCount() override;
    bool SendMessage(bool popFirst, TbvMailMessage& message) override;
    bool GetMessage(int number, TbvMailMessage* message) override;
    bool DeleteMessage(int number) override;
    void Disconnect() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The program's transporter.
std::unique_ptr<TbvCustomMailTransporter> CreateMailTransporter();

// ---- pieces of a message, shared with the tests
// The address of an item ("addr", "Name <addr>", "\"Name\" <addr>"); empty when it holds
// no well-formed address or a line break.
QString MailAddressOf(const QString& item);
// The item as a header value: ASCII names quoted, others as RFC 2047 encoded words.
QString MailHeaderAddress(const QString& item);
// A header text, as RFC 2047 encoded words when it is not plain ASCII.
QString MailEncodeHeaderText(const QString& text);
// The Content-Disposition of an attachment named `name` (RFC 2231 when not ASCII), and
// the Content-Type of the file at `path` with its name (RFC 2047 when not ASCII).
QString MailAttachmentDisposition(const QString& name);
QString MailAttachmentType(const QString& path);
// A file name from a message made safe to save: the base name, no control characters,
// never "." or "..".
QString MailSafeFileName(const QString& name);

} // namespace kv
