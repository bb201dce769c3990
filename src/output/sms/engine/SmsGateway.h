#pragma once

// The SMS gateway client: a message and the gateway account that sends it, sent with a
// POST whose form carries the parameters in the gateway's order, then, once accepted, a
// delivery-report request. Refusals and failures are a false answer with the gateway's
// or the transport's text, never an exception.

#include <QByteArray>
#include <QString>

class TMyDM;

namespace kv {

// Where the gateway is and the program's own account ("[SMS]" of the settings file).
struct TSmsGatewayConfig {
    QString host;
    QString scheme = QStringLiteral("http");
    int port = 8080;
    QString clientId, userName, password;
    int timeoutSeconds = 20;
    QString url() const;
};

// The settings of the deployment; a password still in clear there is rewritten
// encrypted (the mail passwords' key) on the way.
TSmsGatewayConfig ReadSmsGatewayConfig(TMyDM& dm);

// Texts in Windows-1252 (a character outside it is "?").
struct TbvSMSMessage {
    QByteArray Text, SenderID, Recipient, MsgID;
    bool IsOk = false;
    QString AccountID, AccountUsername, AccountPassword;

    // The program's own account.
    explicit TbvSMSMessage(const TSmsGatewayConfig& gateway);
    // A user's account: its gateway client id, user name and password.
    TbvSMSMessage(const QByteArray& senderId, const QByteArray& recipient, const QByteArray& text,
                  const QString& accountId, const QString& userName, const QString& password);
};

class TbvSMSHttp {
public:
    explicit TbvSMSHttp(TSmsGatewayConfig gateway) : m_gateway(std::move(gateway)) {}
    // True when the gateway accepted the message (IsOk and MsgID set); `result` holds
    // the gateway's "Result" lines, or why there was no answer.
    bool SendMessage(TbvSMSMessage& message, QString& result);

    // The "Result" line of a reply (to its CR LF, or to the end); empty without one.
    static QString ResultLine(const QByteArray& reply);
    // The status between the first "=" and the next "|".
    static QString Status(const QString& line);
    // The id between the "=" at or after "msgid" (the line's start without one) and the next ";".
    static QString MessageId(const QString& line);
    // The form body: each name=value percent-encoded from Windows-1252, in order.
    static QByteArray FormBody(const QList<QPair<QByteArray, QByteArray>>& params);

private:
    TSmsGatewayConfig m_gateway;
};

} // namespace kv
