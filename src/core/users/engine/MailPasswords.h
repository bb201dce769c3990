#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

class TMyDM;

namespace kv {

// A mail password that cannot be stored or read back (missing or damaged key file).
class MailPasswordError : public std::runtime_error {
public:
    explicit MailPasswordError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Mail account passwords (USERS.MAIL_SMTP_PASSWORD, MAIL_POP_PASSWORD) are stored
// encrypted with AES-256-GCM under a key of this installation that lives in a file
// outside the database, readable by its owner only. The stored text is the mark
// "aesgcm1:" and base64(nonce | ciphertext | tag). A value without the mark is an old
// clear-text password: it is read as it stands and should be rewritten.
class TMailPasswords {
public:
    // The key file is made (owner-only) when first needed.
    explicit TMailPasswords(const QString& keyFile);
    // "<system folder>/defs/mail.key".
    static QString DefaultKeyFile(const TMyDM& dm);

    static bool IsEncrypted(const QString& stored);
    // An empty password stays empty. Throws MailPasswordError when the key is unusable.
    QString Encrypt(const QString& plain);
    // The clear password; an old clear-text value is given back as it is. None when the
    // text was encrypted with another key or is damaged.
    std::optional<QString> Decrypt(const QString& stored);

    const QString& keyFile() const { return m_keyFile; }

private:
    const QByteArray& key();

    QString m_keyFile;
    QByteArray m_key;
};

enum class MailServer { Smtp, Pop };

// The column of USERS that holds the password of that server.
QString MailPasswordColumn(MailServer server);

// The clear password of a user's mail account, for the mail senders; a password still
// stored in clear text is rewritten encrypted on the way. None when there is no user or
// the stored text cannot be read.
std::optional<QString> ReadMailPassword(TMyDM& dm, int userId, MailServer server);

// Rewrites encrypted every mail password of USERS still kept in clear text; answers how
// many values were rewritten.
int EncryptClearMailPasswords(TMyDM& dm);

} // namespace kv
