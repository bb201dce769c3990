/*
 * Encrypts the mail passwords kept in USERS and reads them back, with the key held in a file
 * instead of the database. The key is loaded, or made, the first time a value has to be encrypted
 * or decrypted, and then stays cached in the object. Encrypt packs a random nonce, the ciphertext
 * and the tag into one marked text; Decrypt takes that apart and passes unmarked text through. The
 * free functions at the end use both to move clear text over to the encrypted form, for one user
 * on reading or for the whole table.
 */
#include "core/users/engine/MailPasswords.h"

#include "core/session/engine/MainModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

using namespace kv::db;

namespace kv {

namespace {

// IsEncrypted and the query in EncryptClearMailPasswords both go by this mark, so changing it
// would make values already stored pass for clear text.
const QString kMark = QStringLiteral("aesgcm1:");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const unsigned char* bytes(const QByteArray& a) {
    return reinterpret_cast<const unsigned char*>(a.constData());
}
unsigned char* bytes(QByteArray& a) {
    return reinterpret_cast<unsigned char*>(a.data());
}

// Empty when the file cannot be opened, which key() takes as the sign to make one. A file of the
// wrong length throws instead, so a damaged key is not silently replaced.
QByteArray readKey(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Asks for one byte too many so that a longer file shows up: 33 bytes read are refused just as
    // 31 are.
    const QByteArray key = f.read(kKeySize + 1);
    if (key.size() != kKeySize)
        throw MailPasswordError(QStringLiteral("O ficheiro de chave %1 está danificado.").arg(file));
    // A key left readable by others is closed again.
    if (f.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        f.setPermissions(kOwnerOnly);
    return key;
}

// Made under a temporary name and linked into place, so that two programs starting
// together end up with the same key.
QByteArray createKey(const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(bytes(key), kKeySize) != 1)
        throw MailPasswordError(QStringLiteral("Não foi possível gerar a chave de encriptação."));
    // The temporary file sits beside the final one because a hard link cannot cross file systems.
    QTemporaryFile tmp(file + QStringLiteral(".XXXXXX"));
    if (!tmp.open() || tmp.write(key) != kKeySize || !tmp.flush())
        throw MailPasswordError(QStringLiteral("Não foi possível criar o ficheiro de chave %1.").arg(file));
    tmp.setPermissions(kOwnerOnly);
    // link() fails with EEXIST when another program got there first. That counts as success:
    // readKey below then returns the winner's key, not the one made here.
    if (::link(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(file).constData()) != 0 &&
        errno != EEXIST)
        throw MailPasswordError(QStringLiteral("Não foi possível criar o ficheiro de chave %1.").arg(file));
    return readKey(file);
}

} // namespace

TMailPasswords::TMailPasswords(const QString& keyFile) : m_keyFile(keyFile) {}

QString TMailPasswords::DefaultKeyFile(const TMyDM& dm) {
    return dm.GetDefsPath() + QStringLiteral("mail.key");
}

bool TMailPasswords::IsEncrypted(const QString& stored) {
    return stored.startsWith(kMark);
}

const QByteArray& TMailPasswords::key() {
    if (m_key.isEmpty()) {
        m_key = readKey(m_keyFile);
        if (m_key.isEmpty()) m_key = createKey(m_keyFile);
        if (m_key.size() != kKeySize)
            throw MailPasswordError(
                QStringLiteral("Não foi possível ler o ficheiro de chave %1.").arg(m_keyFile));
    }
    return m_key;
}

QString TMailPasswords::Encrypt(const QString& plain) {
    if (plain.isEmpty()) return {};
    const QByteArray& k = key();
    const QByteArray text = plain.toUtf8();
    // A fresh nonce for each call, because GCM loses its protection when one repeats under the
    // same key. Equal passwords therefore give different stored texts.
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(bytes(nonce), kNonceSize) != 1)
        throw MailPasswordError(QStringLiteral("Não foi possível encriptar a palavra chave."));
    QByteArray out(text.size(), '\0');
    QByteArray tag(kTagSize, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    // Runs left to right and stops at the first failure. The comma expression saves the length
    // from EncryptUpdate in total before EncryptFinal overwrites len; the tag can be fetched only
    // after that final step.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                    EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(k), bytes(nonce)) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(text), int(text.size())) == 1 &&
                    (total = len, EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) == 1) &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok) throw MailPasswordError(QStringLiteral("Não foi possível encriptar a palavra chave."));
    out.truncate(total + len);
    // A password of 10 bytes gives 12 + 10 + 16 = 38 bytes, which is 52 characters of base64 and
    // 60 with the mark.
    return kMark + QString::fromLatin1((nonce + out + tag).toBase64());
}

std::optional<QString> TMailPasswords::Decrypt(const QString& stored) {
    if (!IsEncrypted(stored)) return stored;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.mid(kMark.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Less than 12 + 16 = 28 bytes cannot hold both nonce and tag, and would make the length of
    // the cipher part below negative.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize) return std::nullopt;
    const QByteArray& all = decoded.decoded;
    const QByteArray nonce = all.left(kNonceSize);
    QByteArray tag = all.right(kTagSize);
    const QByteArray cipher = all.mid(kNonceSize, all.size() - kNonceSize - kTagSize);
    const QByteArray& k = key();
    QByteArray out(cipher.size(), '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    // The tag must be set before DecryptFinal, which checks it: another key or one altered byte
    // makes that step fail, and whatever is already in out is dropped.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(k), bytes(nonce)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(cipher), int(cipher.size())) == 1 &&
        (total = len, EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1) &&
        EVP_DecryptFinal_ex(ctx.get(), bytes(out) + total, &len) == 1;
    if (!ok) return std::nullopt;
    out.truncate(total + len);
    return QString::fromUtf8(out);
}

QString MailPasswordColumn(MailServer server) {
    return server == MailServer::Smtp ? QStringLiteral("MAIL_SMTP_PASSWORD")
                                      : QStringLiteral("MAIL_POP_PASSWORD");
}

std::optional<QString> ReadMailPassword(TMyDM& dm, int userId, MailServer server) {
    // The column name is one of the two above, never the caller's text.
    const QString column = MailPasswordColumn(server);
    Transaction tr(dm.MainDatabase(), TransactionOptions::writing());
    Query q(tr, QStringLiteral("SELECT %1 FROM USERS WHERE USER_ID = :ID").arg(column));
    q.setParam(QStringLiteral("ID"), userId);
    q.execute();
    if (!q.next()) return std::nullopt;
    const QString stored = q.value(0).toString();
    q.close();
    TMailPasswords passwords(TMailPasswords::DefaultKeyFile(dm));
    const std::optional<QString> plain = passwords.Decrypt(stored);
    if (plain && !stored.isEmpty() && !TMailPasswords::IsEncrypted(stored)) {
        // Matching on the old text keeps this from overwriting a password that was changed after
        // it was read.
        Query upd(tr,
                  QStringLiteral("UPDATE USERS SET %1 = :P WHERE USER_ID = :ID AND %1 = :OLD").arg(column));
        upd.setParam(QStringLiteral("P"), passwords.Encrypt(*plain));
        upd.setParam(QStringLiteral("ID"), userId);
        upd.setParam(QStringLiteral("OLD"), stored);
        upd.execute();
        tr.commit();
    }
    return plain;
}

// Counts values, not users: a user with both passwords in clear text adds 2. Both columns share
// one commit, so an exception from Encrypt leaves before anything is committed.
int EncryptClearMailPasswords(TMyDM& dm) {
    TMailPasswords passwords(TMailPasswords::DefaultKeyFile(dm));
    Transaction tr(dm.MainDatabase(), TransactionOptions::writing());
    int count = 0;
    for (const MailServer server : {MailServer::Smtp, MailServer::Pop}) {
        const QString column = MailPasswordColumn(server);
        Query q(tr, QStringLiteral("SELECT USER_ID, %1 FROM USERS WHERE %1 IS NOT NULL AND %1 <> '' "
                                   "AND %1 NOT STARTING WITH :MARK")
                        .arg(column));
        q.setParam(QStringLiteral("MARK"), kMark);
        q.execute();
        // The rows are collected first, so that the updates do not change the table while its
        // result is still being fetched.
        QList<QPair<int, QString>> clear;
        while (q.next()) clear.append({q.value(0).toInt(), q.value(1).toString()});
        Query upd(tr, QStringLiteral("UPDATE USERS SET %1 = :P WHERE USER_ID = :ID").arg(column));
        for (const auto& [id, text] : clear) {
            upd.setParam(QStringLiteral("P"), passwords.Encrypt(text));
            upd.setParam(QStringLiteral("ID"), id);
            upd.execute();
            ++count;
        }
    }
    tr.commit();
    return count;
}

} // namespace kv
