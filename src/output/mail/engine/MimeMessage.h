#pragma once

// A received e-mail taken apart (GMime): its addresses, subject, date, bodies and
// attachments. Bounded: messages above kMaxMimeBytes, nested deeper than kMaxMimeDepth
// or with more than kMaxMimeParts parts are refused.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

inline constexpr qint64 kMaxMimeBytes = 64ll << 20;
inline constexpr int kMaxMimeDepth = 16;
inline constexpr int kMaxMimeParts = 500;

struct TMimeAttachment {
    QString fileName; // as the message names it: not yet safe to use as a path
    QByteArray data;  // decoded
};

struct TMimeMessage {
    QString from;
    QStringList to, cc, bcc;
    QString subject;
    QDateTime date;
    bool receipt = false; // asks for a return receipt
    QString textBody, htmlBody;
    std::vector<TMimeAttachment> attachments;
};

// False with the reason in `error` when the bytes are no readable message.
bool ParseMimeMessage(const QByteArray& raw, TMimeMessage& out, QString& error);

} // namespace kv
