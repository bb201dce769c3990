/*
 * Turns passwords into salted PBKDF2 text and checks typed passwords against stored text, either
 * in that form or in the older reversed-hex form. Hashing and checking share one derivation
 * helper, and the scheme prefix of the stored text decides which comparison runs. The iteration
 * count and the salt travel inside the text, so hashes made with different counts can be checked
 * side by side. Nothing is kept between calls: the login delay is worked out purely from the
 * failure count passed in.
 */
#include "core/session/engine/Passwords.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace kv {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");

// An empty array means the derivation failed; HashPassword passes that on as an empty string.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    QByteArray out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

} // namespace

QString HashPassword(const QString& password, int iterations) {
    QByteArray salt(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        return {};
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, iterations, 32);
    if (hash.isEmpty()) return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

QString LegacyPasswordForm(const QString& password) {
    QString hex = QString::fromLatin1(password.toLatin1().toHex().toUpper());
    // "AB" gives the hex text "4142", which is stored as "2414".
    std::reverse(hex.begin(), hex.end());
    return hex;
}

PasswordCheck CheckPassword(const QString& typed, const QString& stored) {
    if (stored.isEmpty()) return PasswordCheck::Wrong;
    if (stored.startsWith(kScheme + QLatin1Char('$'))) {
        // Base64 text contains no '$', so a well-formed value splits into exactly four parts.
        const QStringList parts = stored.split(QLatin1Char('$'));
        if (parts.size() != 4) return PasswordCheck::Wrong;
        bool ok = false;
        const int iterations = parts[1].toInt(&ok);
        if (!ok || iterations < 1) return PasswordCheck::Wrong;
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
        const QByteArray got = pbkdf2(typed.toUtf8(), salt, iterations, static_cast<int>(expected.size()));
        if (got.size() != expected.size() || expected.isEmpty()) return PasswordCheck::Wrong;
        // The time this takes does not depend on where the bytes differ. It reads the same number
        // of bytes from both arrays, so the size check must come first.
        return CRYPTO_memcmp(got.constData(), expected.constData(), static_cast<size_t>(got.size())) == 0
                   ? PasswordCheck::Right
                   : PasswordCheck::Wrong;
    }
    // The old form compares exactly, upper-case digits only.
    return (!typed.isEmpty() && LegacyPasswordForm(typed) == stored) ? PasswordCheck::RightLegacy
                                                                     : PasswordCheck::Wrong;
}

int LoginDelaySeconds(int failures) {
    if (failures < 3) return 0;
    // Three failures give 1 second, five give 4, seven give 16; from eight on, 1 << 5 = 32 is cut
    // to 30. The inner limit also keeps the shift small for large counts.
    return std::min(30, 1 << std::min(failures - 3, 5));
}

} // namespace kv
