#pragma once

// Marketing messages by SMS: the row written before each send, the send through the
// gateway, the row marked once the gateway took it; the accounts' rules on saving.

#include "output/sms/engine/SmsGateway.h"

#include <QVariant>

class TMyDM;

namespace kv {

class DataSet;

// The message box's limit and what is left of it: the lines with a CR LF between them.
constexpr int kSmsMaxCaracteres = 160;
QString TextoSms(const QString& typed);
int FaltamCaracteres(const QString& typed);

struct TPedidoSms {
    int contaId = 0;
    QVariant campanhaId; // null: none
    QString destinatario, assunto, texto, utilizador;
};

struct TResultadoSms {
    bool enviada = false;
    int msgId = 0;
    QString resposta; // the gateway's answer, or why there was none
};

// Writes and commits the MARKETING_MSGS row, sends, and marks it processed when the
// gateway accepted the message. Throws on a database failure before the send.
TResultadoSms EnviarSms(TMyDM& dm, const TSmsGatewayConfig& gateway, const TPedidoSms& pedido);

// An account row about to be stored: ports 0 become 110 (POP3) and 25 (SMTP); a password
// typed for it (empty: the stored one stays) is stored encrypted.
void PrepararContaMarketing(TMyDM& dm, DataSet& conta, const QString& smsPasswordTyped);

// The port an SMTP connection kind proposes: none 25, SSL 465, TLS 587.
int PortaSmtpProposta(int ligacao);

} // namespace kv
