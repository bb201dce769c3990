#pragma once

#include <QString>

namespace kv {

// User passwords are kept as salted PBKDF2-HMAC-SHA256 hashes in USERS.CHAVE:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
QString HashPassword(const QString& password, int iterations = 100000);

enum class PasswordCheck {
    Wrong,
    Right,
    RightLegacy, // right, but stored in the old reversible form: rewrite it as a hash
};

// Compares a typed password with the stored CHAVE. The old form (each Latin-1 byte
// as two upper-case hex digits, the whole text reversed) is still accepted. An empty
// stored value matches nothing.
PasswordCheck CheckPassword(const QString& typed, const QString& stored);

// True when CHAVE holds no password yet: the user must choose one before entering.
inline bool PasswordMissing(const QString& stored) {
    return stored.trimmed().isEmpty();
}

// The old stored form of a password (for reading existing databases and for tests).
QString LegacyPasswordForm(const QString& password);

// Seconds to wait before the next login attempt after `failures` wrong passwords in a row.
int LoginDelaySeconds(int failures);

} // namespace kv
