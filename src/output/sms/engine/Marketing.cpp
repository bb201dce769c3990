/*
 * Sends one SMS for a marketing account and keeps its trace in the database, and prepares account
 * rows for storing. EnviarSms reads the account and writes the message row in one transaction,
 * calls the gateway with no transaction of its own open, and marks the row in a second one. A row
 * is therefore committed before the gateway is contacted, and stays unmarked when the message is
 * refused. TextoSms serves both the sending and the character count, so the limit applies to the
 * text that really goes out.
 */
#include "output/sms/engine/Marketing.h"

#include "core/session/engine/MainModule.h"
#include "core/users/engine/MailPasswords.h"
#include "output/OutputSql.h"
#include "platform/data/Cp1252.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UnitOfWork.h"

namespace kv {

QString TextoSms(const QString& typed) {
    QString t = typed;
    // Pairs are reduced to LF first; otherwise the split would leave the CR behind and "a\r\nb"
    // would leave as "a\r\r\nb".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Lines are separated, not ended, by CR LF: a whole line of 160 characters fits.
    return t.split(QLatin1Char('\n')).join(QLatin1String("\r\n"));
}

// Negative when the text is too long: two lines of 79 make 79 + 2 + 79 = 160 and leave 0, two
// lines of 80 make 162 and give -2.
int FaltamCaracteres(const QString& typed) {
    return kSmsMaxCaracteres - int(TextoSms(typed).size());
}

int PortaSmtpProposta(int ligacao) {
    switch (ligacao) {
    case 1:
        return 465;
    case 2:
        return 587;
    default:
        return 25;
    }
}

TResultadoSms EnviarSms(TMyDM& dm, const TSmsGatewayConfig& gateway, const TPedidoSms& p) {
    TResultadoSms r;
    QString conta, utilizador, chave, remetente;
    const QString texto = TextoSms(p.texto);
    // The body may run more than once, so it assigns its results afresh and leaves the send
    // outside, where a retry cannot repeat it.
    db::runWithRetry(dm.WorkDatabase(), [&](db::Transaction& tr) {
        db::Query c(tr, OutputSql("Marketing.ContaSms"));
        c.setParam(QStringLiteral("ID"), p.contaId);
        c.execute();
        // Thrown before the insert, so an unknown account leaves no message row.
        if (!c.next()) throw DataSetError(QStringLiteral("A mensagem tem de ter uma conta de envio associada!"));
        conta = c.value(QStringLiteral("SMS_ACCOUNT_ID")).toString().trimmed();
        utilizador = c.value(QStringLiteral("SMS_USERNAME")).toString();
        chave = c.value(QStringLiteral("SMS_PASSWORD")).toString();
        remetente = c.value(QStringLiteral("SMS_SENDER_ID")).toString();
        c.close();
        db::Query q(tr, OutputSql("Marketing.InserirMensagem"));
        q.setParam(QStringLiteral("ACCOUNT_ID"), p.contaId);
        q.setParam(QStringLiteral("CAMPANHA_ID"), p.campanhaId);
        q.setParam(QStringLiteral("SUBJECT"), p.assunto);
        // The row keeps the text as typed; the gateway gets the CR LF form.
        q.setParam(QStringLiteral("TEXT"), p.texto);
        q.setParam(QStringLiteral("SEND_TO"), p.destinatario);
        q.setParam(QStringLiteral("USERNAME"), p.utilizador);
        q.execute();
        r.msgId = q.value(QStringLiteral("MSG_ID")).toInt();
    });
    if (!chave.isEmpty()) {
        TMailPasswords chaves(TMailPasswords::DefaultKeyFile(dm));
        chave = chaves.Decrypt(chave).value_or(QString());
    }
    // The account's own client id wins; the one from the settings serves when it is blank.
    TbvSMSMessage m(ToCp1252(remetente), ToCp1252(p.destinatario.trimmed()), ToCp1252(texto),
                    conta.isEmpty() ? gateway.clientId : conta, utilizador, chave);
    TbvSMSHttp http(gateway);
    r.enviada = http.SendMessage(m, r.resposta);
    if (r.enviada)
        db::runWithRetry(dm.WorkDatabase(), [&](db::Transaction& tr) {
            db::Query q(tr, OutputSql("Marketing.MarcarProcessada"));
            q.setParam(QStringLiteral("MSG_ID"), r.msgId);
            q.execute();
        });
    return r;
}

void PrepararContaMarketing(TMyDM& dm, DataSet& conta, const QString& smsPasswordTyped) {
    const auto zero = [](const QVariant& v) { return v.isNull() || v.toInt() == 0; };
    if (zero(conta.value(QStringLiteral("MAIL_POP_PORT")))) conta.setValue(QStringLiteral("MAIL_POP_PORT"), 110);
    if (zero(conta.value(QStringLiteral("MAIL_SMTP_PORT")))) conta.setValue(QStringLiteral("MAIL_SMTP_PORT"), 25);
    if (conta.value(QStringLiteral("ACCOUNT_TYPE")).isNull()) conta.setValue(QStringLiteral("ACCOUNT_TYPE"), 0);
    // The typed password is encrypted with the key file EnviarSms decrypts with.
    if (!smsPasswordTyped.isEmpty()) {
        TMailPasswords chaves(TMailPasswords::DefaultKeyFile(dm));
        conta.setValue(QStringLiteral("SMS_PASSWORD"), chaves.Encrypt(smsPasswordTyped));
    }
}

} // namespace kv
