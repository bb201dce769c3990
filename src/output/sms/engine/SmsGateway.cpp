/*
 * Talks to the SMS gateway over HTTP and reads its line-based answers. ReadSmsGatewayConfig turns
 * the settings into a server and an account, a message carries the texts and the account to use,
 * and SendMessage posts them as a form. ResultLine picks the relevant line from the answer; Status
 * and MessageId then cut their parts out of that line. The id feeds a second request for the
 * delivery report, whose outcome adds to the text but does not change the verdict.
 */
#include "output/sms/engine/SmsGateway.h"

#include "core/session/engine/MainModule.h"
#include "core/users/engine/MailPasswords.h"
#include "platform/data/Cp1252.h"
#include "platform/data/MyIniFile.h"
#include "platform/net/HttpClient.h"

namespace kv {

namespace {
const QString kSeccao = QStringLiteral("SMS");
// The gateway's answers are short lines; anything longer is not one.
constexpr qint64 kMaxAnswer = 64 * 1024;
} // namespace

QString TSmsGatewayConfig::url() const {
    return QStringLiteral("%1://%2:%3/").arg(scheme.isEmpty() ? QStringLiteral("http") : scheme, host).arg(port);
}

TSmsGatewayConfig ReadSmsGatewayConfig(TMyDM& dm) {
    TSmsGatewayConfig c;
    TMyIniFile* s = dm.Settings();
    // Without settings the host stays empty, which SendMessage reports as not configured.
    if (!s) return c;
    c.host = s->ReadString(kSeccao, QStringLiteral("Servidor")).trimmed();
    const QString esquema = s->ReadString(kSeccao, QStringLiteral("Esquema"), QStringLiteral("http")).trimmed().toLower();
    // Anything but "https", in whatever case, falls back to "http".
    c.scheme = esquema == QLatin1String("https") ? esquema : QStringLiteral("http");
    bool ok = false;
    const int porta = s->ReadString(kSeccao, QStringLiteral("Porta"), QStringLiteral("8080")).trimmed().toInt(&ok);
    // Text that is no number, or one outside 1 to 65535, gives 8080: "abc", "0" and "70000" all
    // do.
    c.port = ok && porta > 0 && porta < 65536 ? porta : 8080;
    c.clientId = s->ReadString(kSeccao, QStringLiteral("ClienteId")).trimmed();
    c.userName = s->ReadString(kSeccao, QStringLiteral("Utilizador")).trimmed();
    const QString guardada = s->ReadString(kSeccao, QStringLiteral("PalavraChave"));
    if (!guardada.isEmpty()) {
        try {
            // A MailPasswordError from the key or from Encrypt() comes before WriteString() runs,
            // so the settings then keep what they had.
            TMailPasswords chaves(TMailPasswords::DefaultKeyFile(dm));
            if (!TMailPasswords::IsEncrypted(guardada))
                s->WriteString(kSeccao, QStringLiteral("PalavraChave"), chaves.Encrypt(guardada));
            c.password = chaves.Decrypt(guardada).value_or(QString());
        } catch (const MailPasswordError&) {
            // Without a usable key the password stays as written; the send then says why.
            c.password = TMailPasswords::IsEncrypted(guardada) ? QString() : guardada;
        }
    }
    return c;
}

// Text, sender and recipient stay empty here for the caller to fill in before sending.
TbvSMSMessage::TbvSMSMessage(const TSmsGatewayConfig& gateway)
    : AccountID(gateway.clientId), AccountUsername(gateway.userName), AccountPassword(gateway.password) {}

TbvSMSMessage::TbvSMSMessage(const QByteArray& senderId, const QByteArray& recipient, const QByteArray& text,
                             const QString& accountId, const QString& userName, const QString& password)
    : Text(text), SenderID(senderId), Recipient(recipient), AccountID(accountId), AccountUsername(userName),
      AccountPassword(password) {}

// The search is case-sensitive and takes the first match. From "OK\r\nResult=1|msgid=77;\r\n" it
// returns "Result=1|msgid=77;"; without a CR LF, the length -1 makes mid() take the rest.
QString TbvSMSHttp::ResultLine(const QByteArray& reply) {
    const qsizetype at = reply.indexOf("Result");
    if (at < 0) return {};
    const qsizetype fim = reply.indexOf("\r\n", at);
    return QString::fromLatin1(reply.mid(at, fim < 0 ? -1 : fim - at));
}

// "Result=1|msgid=77;" gives "1". Without a bar the rest of the line counts, so "Result=1 ok"
// gives "1 ok", which SendMessage does not accept.
QString TbvSMSHttp::Status(const QString& line) {
    const qsizetype igual = line.indexOf(QLatin1Char('='));
    if (igual < 0) return {};
    const qsizetype barra = line.indexOf(QLatin1Char('|'), igual + 1);
    return line.mid(igual + 1, barra < 0 ? -1 : barra - igual - 1);
}

// "Result=1|msgid=77;" gives "77": the search for "=" starts at "msgid" and so skips the one
// before the status. Without a closing ";" the id is empty, not a possibly cut one.
QString TbvSMSHttp::MessageId(const QString& line) {
    const qsizetype msgid = line.indexOf(QLatin1String("msgid"));
    const qsizetype igual = line.indexOf(QLatin1Char('='), msgid < 0 ? 0 : msgid);
    if (igual < 0) return {};
    const qsizetype fim = line.indexOf(QLatin1Char(';'), igual + 1);
    if (fim < 0) return {};
    return line.mid(igual + 1, fim - igual - 1);
}

QByteArray TbvSMSHttp::FormBody(const QList<QPair<QByteArray, QByteArray>>& params) {
    QByteArray body;
    for (const auto& [nome, valor] : params) {
        if (!body.isEmpty()) body += '&';
        // Encoding each part keeps "&" and "=" inside a value from splitting the form. The bytes
        // are encoded as they come, so "é" in Windows-1252 goes as "%E9".
        body += nome.toPercentEncoding() + '=' + valor.toPercentEncoding();
    }
    return body;
}

bool TbvSMSHttp::SendMessage(TbvSMSMessage& m, QString& result) {
    result.clear();
    m.IsOk = false;
    const QByteArray conta = ToCp1252(m.AccountID), utilizador = ToCp1252(m.AccountUsername),
                     chave = ToCp1252(m.AccountPassword);
    // Returns the body of a successful answer; an empty array means failure, with the reason in
    // `erro`.
    const auto enviar = [&](const QList<QPair<QByteArray, QByteArray>>& params, QString& erro) -> QByteArray {
        net::HttpRequest pedido;
        pedido.url = m_gateway.url();
        pedido.body = FormBody(params);
        pedido.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        pedido.timeoutSeconds = m_gateway.timeoutSeconds;
        pedido.maxAnswerBytes = kMaxAnswer;
        const net::HttpResponse r = net::HttpSend(pedido);
        if (!r.ok) {
            erro = r.error;
            return {};
        }
        // Only a successful answer says anything of the message, whatever its body reads.
        if (r.status < 200 || r.status > 299) {
            erro = QString::fromUtf8("O servidor de SMS respondeu com o erro %1.").arg(r.status);
            const QString linha = ResultLine(r.body);
            if (!linha.isEmpty()) erro += QStringLiteral(" (") + linha + QLatin1Char(')');
            return {};
        }
        // A successful answer without a body becomes one space, so it is not taken for a failure
        // with no reason; it ends below as an answer that was not understood.
        return r.body.isEmpty() ? QByteArray(" ") : r.body;
    };
    if (m_gateway.host.isEmpty()) {
        result = QString::fromUtf8("O servidor de SMS não está configurado (secção [SMS] do ficheiro de "
                                   "configuração).");
        return false;
    }
    QString erro;
    const QByteArray resposta = enviar({{"command", "sendsms"},
                                        {"clientid", conta},
                                        {"username", utilizador},
                                        {"password", chave},
                                        {"msg", m.Text},
                                        {"sender", m.SenderID},
                                        {"receiver", m.Recipient}},
                                       erro);
    if (resposta.isEmpty()) {
        result = erro;
        return false;
    }
    const QString linha = ResultLine(resposta);
    if (linha.isEmpty()) {
        // The first 200 bytes are quoted, enough to recognise an unexpected page without filling
        // the message box.
        result = QString::fromUtf8("A resposta do servidor de SMS não foi compreendida: %1")
                     .arg(QString::fromLatin1(resposta.left(200)).trimmed());
        return false;
    }
    // Set before the status is tested, so a refusal also carries the gateway's own line to the
    // user.
    result = linha;
    if (Status(linha) != QLatin1String("1")) return false;
    m.MsgID = MessageId(linha).toLatin1();
    m.IsOk = true;
    // The delivery report: only what the gateway needs for it.
    QString erroRelatorio;
    // The message is already accepted at this point. A failed report puts its error on the second
    // line of `result`, and the answer stays true; returning false would invite a second send of
    // the same message.
    const QByteArray relatorio = enviar({{"command", "dlvreport"},
                                         {"clientid", conta},
                                         {"username", utilizador},
                                         {"password", chave},
                                         {"msgid", m.MsgID}},
                                        erroRelatorio);
    result += QStringLiteral("\r\n") + (relatorio.isEmpty() ? erroRelatorio : ResultLine(relatorio));
    return true;
}

} // namespace kv
