/*
 * Gives an installation without a signing key one of its own, and tells later whether that key is
 * in use. PrepararChaveLocal makes the key file first and names it in the settings afterwards, so
 * the settings do not point at a file that could not be made. ChaveLocalEmUso recognises the key
 * by its file name alone, and the one-time notice rests on that answer.
 */
#include "core/session/engine/ChaveLocal.h"

#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

namespace {

const QString kSeccao = QStringLiteral("Certificacao");

// The private key in PEM, or empty when OpenSSL could not make one.
QByteArray NovaChavePem() {
    // The smart pointers release the OpenSSL objects on every way out, the early returns included.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(1024), EVP_PKEY_free);
    if (!key) return {};
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    // The memory still belongs to the BIO, so the bytes are copied into the result before the BIO
    // goes.
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(len));
}

// Creates the file for its owner only; false when it exists or cannot be written.
bool EscreverSoParaODono(const QString& file, const QByteArray& pem) {
    // O_EXCL makes the call fail when the file exists, even if it appeared after the caller
    // looked, so a key is not overwritten. Mode 0600 applies from the moment of creation.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    qsizetype written = 0;
    // write() may take only a part, so the loop goes on from where it stopped.
    while (written < pem.size()) {
        const ssize_t n = ::write(fd, pem.constData() + written, size_t(pem.size() - written));
        if (n <= 0) break;
        written += n;
    }
    const bool ok = written == pem.size() && ::fsync(fd) == 0;
    ::close(fd);
    // A partial file must not stay: the next run would find it and take it for the key.
    if (!ok) QFile::remove(file);
    return ok;
}

} // namespace

bool PrepararChaveLocal(kv::TMyIniFile& settings, const QString& systemDir, QString& erro) {
    // A key already named, whoever made it, ends the matter without touching file or settings.
    if (!settings.ReadString(kSeccao, QStringLiteral("Ficheiro_Chave")).trimmed().isEmpty()) return true;
    const QString file = QDir(systemDir).absoluteFilePath(QString::fromLatin1(kChaveLocalFicheiro));
    // A file left by a run that stopped before saving the settings is taken up here, and only its
    // name is written.
    if (!QFile::exists(file)) {
        const QByteArray pem = NovaChavePem();
        if (pem.isEmpty() || !EscreverSoParaODono(file, pem)) {
            erro = QStringLiteral("Não foi possível criar a chave de assinatura em %1.").arg(file);
            return false;
        }
    }
    // The bare name is stored, without the folder.
    settings.WriteString(kSeccao, QStringLiteral("Ficheiro_Chave"), QString::fromLatin1(kChaveLocalFicheiro));
    settings.WriteInteger(kSeccao, QStringLiteral("Versao_Chave"), 1);
    if (!settings.UpdateFile()) {
        erro = QStringLiteral("Não foi possível guardar a chave de assinatura nas definições.");
        return false;
    }
    qWarning().noquote() << QStringLiteral(
                                "Foi criada a chave de assinatura %1: os documentos assinados com uma chave "
                                "criada localmente não são documentos certificados.")
                                .arg(file);
    return true;
}

bool ChaveLocalEmUso(const kv::TMyIniFile& settings) {
    const QString nome =
        QDir::fromNativeSeparators(settings.ReadString(kSeccao, QStringLiteral("Ficheiro_Chave")).trimmed());
    // Matches the bare name or a path ending in it. The slash is part of the test, so
    // "/dados/chave-assinatura.pem" matches and "minha-chave-assinatura.pem" does not.
    return nome == QLatin1String(kChaveLocalFicheiro) ||
           nome.endsWith(QLatin1Char('/') + QLatin1String(kChaveLocalFicheiro));
}

void AvisarChaveLocalUmaVez(kv::TMyIniFile& settings) {
    if (!ChaveLocalEmUso(settings) || settings.ReadBool(kSeccao, QStringLiteral("Aviso_Chave_Local"), false))
        return;
    // Marked and saved before the notice is given, so that a later call finds the mark and stays
    // quiet.
    settings.WriteBool(kSeccao, QStringLiteral("Aviso_Chave_Local"), true);
    settings.UpdateFile();
    kv::ReportInfo(QString::fromUtf8(kAvisoChaveLocal));
}
