/*
 * Signs documents with an RSA key so that each signature covers the one before it in the same
 * type, series and year, and checks such a chain afterwards. The key comes from a file named in
 * the settings, is validated on loading and cached while the file stays unchanged. Closing locks
 * the series, reads the row, finds the preceding document, builds the text with HashText, signs it
 * and stores signature, key version, state and date together. Checking rebuilds that same text
 * from the stored columns, so its format and field values must stay identical on both sides.
 * Nothing here commits the transactions that callers pass in.
 */
#include "documents/engine/DocClass_Hash.h"
#include "documents/DocumentsSql.h"

#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/db/PlainDateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <mutex>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>

using namespace kv;
using namespace kv::db;

// The reason for the last failed signing, one per thread. FecharDocumento reads it straight after
// SignString returns an empty text; VerifyString leaves it alone.
thread_local QString HashErrorText;

namespace {

// These deleters let the many early returns below release OpenSSL objects without cleanup code at
// each exit.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BnFree {
    // Clears the number's memory before releasing it, because some of these numbers are the
    // private parts of a key.
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree>;
using Params = std::unique_ptr<OSSL_PARAM, ParamFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// The pointer is only good while the array lives and is not modified.
const unsigned char* bytes(const QByteArray& a) {
    return reinterpret_cast<const unsigned char*>(a.constData());
}

// The library's reason for the last failure, and the thread's error queue emptied.
QString OpenSslError() {
    // The code has to be read before the queue is cleared; zero means the library recorded
    // nothing, and the result is then empty.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (!code) return {};
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// A key file is small; anything larger is not one.
constexpr qint64 kMaxKeyFile = 64 * 1024;

// The XML key value's elements and the parameters they become; the last six only in
// a private key.
struct XmlPart {
    const char* element;
    const char* param;
};
// The order matters: KeyFromXml takes the first two entries as the public part, so Modulus and
// Exponent must stay in front.
constexpr XmlPart kXmlParts[] = {
    {"Modulus", OSSL_PKEY_PARAM_RSA_N},    {"Exponent", OSSL_PKEY_PARAM_RSA_E},
    {"D", OSSL_PKEY_PARAM_RSA_D},          {"P", OSSL_PKEY_PARAM_RSA_FACTOR1},
    {"Q", OSSL_PKEY_PARAM_RSA_FACTOR2},    {"DP", OSSL_PKEY_PARAM_RSA_EXPONENT1},
    {"DQ", OSSL_PKEY_PARAM_RSA_EXPONENT2}, {"InverseQ", OSSL_PKEY_PARAM_RSA_COEFFICIENT1},
};

// The key from an XML RSA key value; null when the text is not one. Sets isPrivate.
Pkey KeyFromXml(const QByteArray& text, bool& isPrivate) {
    // Collects the elements first and judges them afterwards, so their order in the text does not
    // matter. Elements with names outside kXmlParts are ignored later, but they must still hold
    // valid Base64.
    QXmlStreamReader xml(text);
    QHash<QString, QByteArray> values;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("RSAKeyValue")) return {};
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const QByteArray b64 = xml.readElementText().trimmed().toLatin1();
        // Decoding is strict: white space is trimmed at the ends, but a stray character inside the
        // value refuses the whole key, as does an empty or repeated element.
        const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty() || values.contains(name)) return {};
        values.insert(name, decoded.decoded);
    }
    // The loop also ends on malformed XML, so without this test a truncated text could pass with
    // the elements read so far.
    if (xml.hasError()) return {};

    // The presence of D decides which kind of key this is. With D, all eight elements are
    // required; without it, only Modulus and Exponent may appear.
    const bool hasPrivate = values.contains(QStringLiteral("D"));
    ParamBld bld(OSSL_PARAM_BLD_new());
    if (!bld) return {};
    // The builder keeps pointers to these numbers and copies nothing until
    // OSSL_PARAM_BLD_to_param, so they must stay alive until that call has returned.
    std::vector<Bn> numbers;
    int wanted = 0;
    for (const XmlPart& part : kXmlParts) {
        const bool publicPart = wanted < 2;
        ++wanted;
        const auto it = values.constFind(QLatin1String(part.element));
        if (it == values.constEnd()) {
            // A missing element is tolerated only for the six private parts of a public key.
            if (publicPart || hasPrivate) return {};
            continue;
        }
        // Private parts without D are an incomplete private key, and are refused rather than
        // loaded as a public one.
        if (!publicPart && !hasPrivate) return {};
        numbers.emplace_back(BN_bin2bn(bytes(*it), int(it->size()), nullptr));
        if (!numbers.back() || OSSL_PARAM_BLD_push_BN(bld.get(), part.param, numbers.back().get()) != 1)
            return {};
    }
    Params params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &raw, hasPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) != 1)
        return {};
    // Set only on success; after a null return the caller's flag still has its earlier value.
    isPrivate = hasPrivate;
    return Pkey(raw);
}

// Never asks for a pass phrase: a protected key file is refused.
int NoPassphrase(char*, int, int, void*) {
    return 0;
}

// Tries the text as a private key first and then as a public one. The caller owns the key
// returned; null means that neither reading worked.
Pkey KeyFromPem(const QByteArray& text, bool& isPrivate) {
    Bio bio(BIO_new_mem_buf(text.constData(), int(text.size())));
    if (!bio) return {};
    if (EVP_PKEY* k = PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr)) {
        isPrivate = true;
        return Pkey(k);
    }
    // The failed first attempt is expected for a public key, so its errors are dropped here
    // instead of surfacing in a later message.
    ERR_clear_error();
    // The first attempt consumed the buffer, so the second needs a new one starting at the
    // beginning of the text.
    bio.reset(BIO_new_mem_buf(text.constData(), int(text.size())));
    if (!bio) return {};
    if (EVP_PKEY* k = PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassphrase, nullptr)) {
        isPrivate = false;
        return Pkey(k);
    }
    return {};
}

// A private key whose parts do not agree would sign wrongly; check it once, on loading.
bool KeyIsSound(EVP_PKEY* key, bool isPrivate) {
    // PEM can carry other kinds of key, such as elliptic curve ones; signing here sets RSA
    // padding, so those are refused.
    if (!EVP_PKEY_is_a(key, "RSA")) return false;
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    // A public key has no private parts to compare, so it gets the lighter check; the full one
    // would fail on it.
    return ctx && (isPrivate ? EVP_PKEY_check(ctx.get()) : EVP_PKEY_public_check(ctx.get())) == 1;
}

// The opening of the messages about the key file; callers append the rest of the sentence,
// starting with a space.
QString KeyFileText(const QString& file) {
    return QStringLiteral("O ficheiro da chave de assinatura %1").arg(QDir::toNativeSeparators(file));
}

} // namespace

// ---------------------------------------------------------------- keys

namespace {
const QString kChaveNaoRsa = QStringLiteral("A chave de assinatura não é uma chave RSA válida.");
// 1024 bits sign into 172 characters of Base64; the column holds 200.
constexpr int kMaxBitsChave = 1024;
} // namespace

// Failure is returned as an object carrying its message, not as a null pointer, so callers can
// dereference the result at once and ask IsValida.
std::shared_ptr<const TChaveAssinatura> TChaveAssinatura::Invalida(const QString& erro) {
    auto k = std::make_shared<TChaveAssinatura>();
    k->m_erro = erro;
    return k;
}

// Chooses the reader by how the text begins: PEM when it starts with its BEGIN line, XML
// otherwise. The version is only recorded with the key; it is not derived from the text or checked
// here.
std::shared_ptr<const TChaveAssinatura> TChaveAssinatura::FromText(const QByteArray& text, int versao) {
    bool isPrivate = false;
    const QByteArray trimmed = text.trimmed();
    Pkey key =
        trimmed.startsWith("-----BEGIN") ? KeyFromPem(trimmed, isPrivate) : KeyFromXml(trimmed, isPrivate);
    if (!key || !KeyIsSound(key.get(), isPrivate)) {
        // Leaves no error queued on the thread, where OpenSslError could later report it as the
        // reason for an unrelated failure.
        ERR_clear_error();
        return Invalida(kChaveNaoRsa);
    }
    // A longer key signs into more text than a document keeps (HASH_TEXT): refused here,
    // not at the first closing.
    if (const int bits = EVP_PKEY_get_bits(key.get()); bits > kMaxBitsChave)
        return Invalida(
            QStringLiteral("A chave de assinatura tem %1 bits: só são aceites chaves até %2 bits, "
                           "cujas assinaturas cabem no documento.")
                .arg(bits)
                .arg(kMaxBitsChave));
    auto k = std::make_shared<TChaveAssinatura>();
    // Ownership passes from the unique pointer to a shared one, which needs the deleter named
    // again because EVP_PKEY is not released with delete.
    k->m_key = std::shared_ptr<EVP_PKEY>(key.release(), PkeyFree());
    k->m_private = isPrivate;
    k->m_versao = versao;
    return k;
}

// Checks the open file before reading it, then leaves the parsing to FromText. Each failure has
// its own message naming the file, since it is the user who has to correct it.
std::shared_ptr<const TChaveAssinatura> TChaveAssinatura::FromFile(const QString& file, int versao) {
    QFile f(file);
    if (!f.exists()) return Invalida(KeyFileText(file) + QStringLiteral(" não existe."));
    if (!f.open(QIODevice::ReadOnly))
        return Invalida(KeyFileText(file) + QStringLiteral(" não pode ser lido."));
    // The permissions of the file actually opened, not of whatever the name points to later.
    struct stat st {};
    // Only a regular file is accepted, so a directory or a device is refused before it is read.
    if (::fstat(f.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return Invalida(KeyFileText(file) + QStringLiteral(" não pode ser lido."));
    // Any permission for group or others refuses the file, not just reading: 600 and 400 pass, 640
    // and 610 do not.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return Invalida(KeyFileText(file) +
                        QStringLiteral(" pode ser lido por outros utilizadores: só o seu dono o pode ler "
                                       "(permissões 600)."));
    // Reading one byte beyond the limit tells a file of exactly 65536 bytes, which is accepted,
    // from a longer one without loading all of it.
    const QByteArray text = f.read(kMaxKeyFile + 1);
    if (text.size() > kMaxKeyFile)
        return Invalida(KeyFileText(file) + QStringLiteral(" não tem uma chave válida."));
    auto key = FromText(text, versao);
    // The general message from FromText is replaced by one naming the file; the message about the
    // key's length is already specific and goes through unchanged.
    if (!key->IsValida())
        return key->Erro() == kChaveNaoRsa
                   ? Invalida(KeyFileText(file) + QStringLiteral(" não tem uma chave RSA válida."))
                   : key;
    return key;
}

// Finds the key file named in the settings and returns its key, from the cache when possible. The
// result is never null: missing settings and an invalid version give an invalid key with a
// message.
std::shared_ptr<const TChaveAssinatura> ChaveAssinaturaDasDefinicoes(const TMyIniFile* ini,
                                                                     const QString& baseDir) {
    const QString section = QStringLiteral("Certificacao");
    const QString name =
        ini ? ini->ReadString(section, QStringLiteral("Ficheiro_Chave")).trimmed() : QString();
    // This return also covers a null ini, which the version read below dereferences.
    if (name.isEmpty())
        return TChaveAssinatura::Invalida(QStringLiteral(
            "Não está indicado o ficheiro da chave de assinatura (secção [Certificacao], Ficheiro_Chave)."));
    const int versao = ini->ReadInteger(section, QStringLiteral("Versao_Chave"), 1);
    if (versao < 1)
        return TChaveAssinatura::Invalida(QStringLiteral(
            "A versão da chave de assinatura (secção [Certificacao], Versao_Chave) não é válida."));
    // A relative name is taken from baseDir and an absolute one stays as it is. Cleaning the path
    // gives differing spellings such as "a/../chave" and "chave" the same cache entry.
    const QString file = QDir::cleanPath(QDir(baseDir).absoluteFilePath(QDir::fromNativeSeparators(name)));

    // Loaded again only when the file (or the version) changed.
    struct Cached {
        struct stat st;
        int versao;
        std::shared_ptr<const TChaveAssinatura> key;
    };
    static std::mutex mutex;
    static std::map<QString, Cached> cache;
    struct stat st {};
    // With no file status there is nothing to compare with the cache, so FromFile is left to
    // produce the right message.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return TChaveAssinatura::FromFile(file, versao);
    // Mode and owner count as well as content: loosening the permissions of a cached file forces a
    // reload, and FromFile then refuses it. Inode and device catch a file replaced by another, and
    // the nanoseconds a second write within the same second.
    const auto same = [&](const Cached& c) {
        return c.versao == versao && c.st.st_ino == st.st_ino && c.st.st_dev == st.st_dev &&
               c.st.st_size == st.st_size && c.st.st_mode == st.st_mode && c.st.st_uid == st.st_uid &&
               c.st.st_mtim.tv_sec == st.st_mtim.tv_sec && c.st.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
    };
    // Held during the load too, so threads that need the same key at once do not each read and
    // check it.
    std::lock_guard lock(mutex);
    const auto it = cache.find(file);
    if (it != cache.end() && same(it->second)) return it->second.key;
    // The status was taken before this read. If the file changes in between, the entry keeps the
    // older status, the next call sees a difference and loads again.
    auto key = TChaveAssinatura::FromFile(file, versao);
    // Only valid keys are kept, so a failure is tried afresh on the next call and an earlier key
    // for the same path is dropped.
    if (key->IsValida())
        cache[file] = Cached{st, versao, key};
    else
        cache.erase(file);
    return key;
}

std::shared_ptr<const TChaveAssinatura> ChaveAssinaturaDasDefinicoes(TMyDM& dm) {
    return ChaveAssinaturaDasDefinicoes(dm.Settings(), dm.MainDir);
}

// ---------------------------------------------------------------- signing

QString THash::SignString(const QString& AText, const TChaveAssinatura& AChave) {
    // Cleared first, so that a text found here after the call belongs to this signing and not to
    // an earlier one.
    HashErrorText.clear();
    if (!AChave.IsValida()) {
        HashErrorText = AChave.Erro();
        return {};
    }
    if (!AChave.IsPrivada()) {
        HashErrorText = QStringLiteral("A chave de assinatura indicada é só a parte pública: não assina.");
        return {};
    }
    // The signature covers the UTF-8 bytes; VerifyString must encode the same way or texts with
    // accents would not match.
    const QByteArray text = AText.toUtf8();
    MdCtx ctx(EVP_MD_CTX_new());
    // Belongs to the digest context, which releases it; it must not be freed separately.
    EVP_PKEY_CTX* pctx = nullptr;
    size_t len = 0;
    QByteArray sig;
    // Signs with SHA-1 and PKCS#1 v1.5 padding, and VerifyString has to use the same pair. The
    // call with a null buffer only asks how much room the signature may need.
    bool ok = ctx && EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha1(), nullptr, AChave.Key()) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_DigestSign(ctx.get(), nullptr, &len, bytes(text), size_t(text.size())) == 1;
    if (ok) {
        sig.resize(qsizetype(len));
        ok = EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, bytes(text),
                            size_t(text.size())) == 1;
        // The second call sets len to the bytes actually written, which may be fewer than the size
        // first announced.
        sig.resize(qsizetype(len));
    }
    if (!ok || sig.isEmpty()) {
        const QString reason = OpenSslError();
        HashErrorText = QStringLiteral("Não foi possível assinar o texto.") +
                        (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
        return {};
    }
    return QString::fromLatin1(sig.toBase64());
}

QString THash::SignString(const QString& AText) {
    // Uses the key from the settings of the current data module; without one there is nowhere to
    // find a key, and the result is empty with a reason in HashErrorText.
    TMyDM* dm = CurrentDataModule();
    if (!dm) {
        HashErrorText = QStringLiteral("Não há definições abertas com a chave de assinatura.");
        return {};
    }
    // The shared pointer returned lives until the end of this statement, so the key stays valid
    // while signing even if another thread replaces the cache entry.
    return SignString(AText, *ChaveAssinaturaDasDefinicoes(*dm));
}

// Needs only the public part of the key. It answers false for an invalid key, for bad Base64 and
// for a mismatch alike, without saying which.
bool THash::VerifyString(const QString& AText, const QString& ASignature, const TChaveAssinatura& AChave) {
    if (!AChave.IsValida()) return false;
    const auto sig =
        QByteArray::fromBase64Encoding(ASignature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sig || sig.decoded.isEmpty()) return false;
    const QByteArray text = AText.toUtf8();
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha1(), nullptr, AChave.Key()) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_DigestVerify(ctx.get(), bytes(sig.decoded), size_t(sig.decoded.size()), bytes(text),
                                     size_t(text.size())) == 1;
    // A signature that does not match also queues library errors; they are dropped because false
    // is the whole answer.
    ERR_clear_error();
    return ok;
}

// ---------------------------------------------------------------- the signed text

QString NumeroDocumentoSaft(const QString& tipo, const QString& serie, int numero) {
    // A blank series is written as a dash so that the number keeps its shape: type "FT", no series
    // and number 7 give "FT -/7", while series "A" gives "FT A/7".
    const QString s = serie.trimmed().isEmpty() ? QStringLiteral("-") : serie.trimmed();
    return tipo.trimmed() + QLatin1Char(' ') + s + QLatin1Char('/') + QString::number(numero);
}

QString HashText(const TDadosAssinatura& d) {
    // + 0.0 turns a rounded -0.0 into 0.0, which is written without its sign.
    const double total = RoundToDecimals(2, d.TotalBase) + 0.0;
    // Five fields separated by semicolons: date, closing time, number, total and previous
    // signature. For FT A/12 with a total of 123.4 the middle reads "FT A/12;123.40;". The first
    // document of a series has no previous signature, so its text ends in that last semicolon.
    // Changing any detail here makes stored signatures fail their check.
    return d.Data.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(';') +
           d.DataFecho.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char(';') +
           NumeroDocumentoSaft(d.TipoDoc, d.Serie, d.Numero) + QLatin1Char(';') +
           QString::number(total, 'f', 2) + QLatin1Char(';') + d.PrevHash;
}

bool IsCertificado(int destino, int categoria) {
    // Both conditions must hold: the category alone does not suffice when the type has another
    // destination.
    return destino == teCliente &&
           (categoria == tdVendasCompras || categoria == tdDiversos || categoria == tdGuiasRemessa);
}

namespace {

// Binds the four parameters named in kKeyWhere; a query using that clause needs this call, or the
// same names set by hand.
void SetKey(Query& q, const TDocItem& doc) {
    q.setParam(QStringLiteral("T"), doc.Tipo);
    q.setParam(QStringLiteral("S"), doc.Serie);
    q.setParam(QStringLiteral("A"), doc.Ano);
    q.setParam(QStringLiteral("N"), doc.Numero);
}

// Begins with a space because it is appended directly to a statement, and further conditions can
// follow it.
const QString kKeyWhere = QStringLiteral(" WHERE TIPO_DOC = :T AND SERIE = :S AND ANO = :A AND NUMERO = :N");

// DESTINO and category of the type; false for an unknown type.
bool TipoDoDocumento(Transaction& tr, const QString& tipo, int& destino, int& categoria) {
    Query q(tr, DocumentsSql("DocClass_Hash.SelectDestinoTipoDoc"));
    q.setParam(QStringLiteral("C"), tipo);
    q.execute();
    if (!q.next()) return false;
    destino = q.value(0).toInt();
    // A null category becomes -1, which keeps it apart from a category stored as 0.
    categoria = q.value(1).isNull() ? -1 : q.value(1).toInt();
    q.close();
    return true;
}

// The document just before ANumero in the document's type, series and year: its state
// and signature (null when there is none).
struct TAnterior {
    QVariant Estado;
    QString HashText;
};

TAnterior DocAnterior(Transaction& tr, const TDocItem& doc, int ANumero) {
    TAnterior r;
    // Binds everything but N, because the two queries give it different meanings. For document 12,
    // the first asks for exactly 11; if 11 is missing, the second receives 12 and looks for the
    // nearest one before it.
    const auto ler = [&](Query& q) {
        q.setParam(QStringLiteral("T"), doc.Tipo);
        q.setParam(QStringLiteral("S"), doc.Serie);
        q.setParam(QStringLiteral("A"), doc.Ano);
        q.execute();
        const bool found = q.next();
        if (found) {
            r.Estado = q.value(0);
            r.HashText = q.value(1).toString();
        }
        q.close();
        return found;
    };
    // Numbers follow one another: the one before is nearly always there, read by its key
    // rather than by walking the series.
    Query antes(tr, QStringLiteral("SELECT ESTADO, HASH_TEXT FROM DOCUMENTOS") + kKeyWhere);
    antes.setParam(QStringLiteral("N"), ANumero - 1);
    if (ler(antes)) return r;
    Query q(tr, DocumentsSql("DocClass_Hash.SelectAnteriorNaSerie"));
    q.setParam(QStringLiteral("N"), ANumero);
    ler(q);
    return r;
}

bool Fechado(const TAnterior& a) {
    // Looks at the state alone: no document before counts as closed, and so does a voided one.
    // Assinado below asks for the signature instead.
    return a.Estado.isNull() || a.Estado.toInt() != 0;
}

// Signing in number order keeps every signed document behind an unbroken chain: the one
// before must be signed, whatever its state (a voided one was signed before voiding).
bool Assinado(const TAnterior& a) {
    return a.Estado.isNull() || !a.HashText.isEmpty();
}

} // namespace

QString PrevHashText(Transaction& tr, const TDocItem& doc) {
    // Empty both when the document is the first of its series and when the one before has no
    // signature; callers that must tell these apart need the state as well.
    return DocAnterior(tr, doc, doc.Numero).HashText;
}

bool DocsAnterioresFechados(Transaction& tr, const TDocItem& doc, int ANumero) {
    return Fechado(DocAnterior(tr, doc, ANumero));
}

// ---------------------------------------------------------------- closing

void BloquearSerie(Transaction& tr, const TDocItem& doc) {
    // The lock covers one type, series and year, so other series can be closed meanwhile. It goes
    // through ExecuteSeriesCounter so that losing the wait is reported as an update conflict.
    StoredProc lock(tr, QStringLiteral("BLOQUEAR_SERIE"));
    lock.setParam(QStringLiteral("TIPO_DOC"), doc.Tipo);
    lock.setParam(QStringLiteral("SERIE"), doc.Serie);
    lock.setParam(QStringLiteral("ANO"), doc.Ano);
    ExecuteSeriesCounter(lock);
}

// Runs a procedure on the series counter and turns the different ways of losing a race for its row
// into one error kind, UpdateConflict. Callers then have a single case to recognise.
void ExecuteSeriesCounter(StoredProc& proc) {
    constexpr long kNoCurrentRecord = 335544348L; // the row waited on was backed out
    try {
        proc.execute();
    } catch (const DbError& e) {
        // The counter's update passed over the row: no lock was taken.
        const bool semLock = e.exceptionName() == QLatin1String("E_CONTADOR_OCUPADO");
        // Anything else is rethrown untouched; the converted error keeps the original message,
        // codes and statement.
        if (e.kind() != ErrorKind::UniqueViolation && !e.hasCode(kNoCurrentRecord) && !semLock) throw;
        throw DbError(ErrorKind::UpdateConflict, e.message(), e.sqlCode(), e.gdsCode(), e.statement());
    }
}

// Closes an open document, signing it when its type requires that. Refusals by the chain or by the
// key come back in the result with nothing written, while a missing document or type and a
// concurrent change throw. The caller owns the transaction and must roll back on an exception.
TFechoDoc FecharDocumento(Transaction& tr, const TDocItem& doc, const TChaveAssinatura& chave,
                          const QDateTime& agora) {
    tr.ensureStarted();
    int destino = 0, categoria = -1;
    if (!TipoDoDocumento(tr, doc.Tipo, destino, categoria))
        throw DbError(ErrorKind::Other, QStringLiteral("O tipo de documento indicado não existe."));
    const bool certificado = IsCertificado(destino, categoria);

    // First of all, so that every closing of the series waits here for the one before.
    if (certificado) BloquearSerie(tr, doc);

    // Read only once the series lock is held; read earlier, the state and signature could be those
    // from before the wait.
    Query row(tr, QStringLiteral("SELECT ESTADO, HASH_TEXT, DATA, TOTAL_BASE FROM DOCUMENTOS") + kKeyWhere);
    SetKey(row, doc);
    row.execute();
    if (!row.next()) throw DbError(ErrorKind::Other, QStringLiteral("O documento que indicou não existe!"));
    const int estado = row.value(0).toInt();
    const QString hashText = row.value(1).toString();
    const QDate data = row.value(2).toDate();
    const double totalBase = row.value(3).toDouble();
    row.close();

    TFechoDoc r;
    r.HashText = hashText;
    // Already closed: nothing is written, and the result carries the signature it has, if any.
    if (estado != 0) return r;

    // The signed text holds whole seconds; so does the stored date, which a check rebuilds it from.
    QDateTime fecho = toPlainDateTime(agora);
    // The fraction is dropped, not rounded: 14:07:09.850 becomes 14:07:09.
    fecho.setTime(QTime(fecho.time().hour(), fecho.time().minute(), fecho.time().second()));
    // Two cases need no new signature: a type that is not certified, which just gets its closing
    // date, and an open document signed earlier. The latter changes state only, because DATA_FECHO
    // is part of the signed text and a new value would make its signature fail.
    if (!certificado || !hashText.isEmpty()) {
        // Signed once, when first closed: a signed document keeps its signature and date.
        Query upd(tr,
                  (hashText.isEmpty() ? QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1, DATA_FECHO = :F")
                                      : QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1")) +
                      kKeyWhere + QStringLiteral(" AND ESTADO = 0"));
        SetKey(upd, doc);
        if (hashText.isEmpty()) upd.setParam(QStringLiteral("F"), fecho);
        upd.execute();
        if (!hashText.isEmpty()) r.Resultado = TFechoResultado::JaAssinado;
        return r;
    }

    // One read of the document before gives both its signature and the text to chain.
    const TAnterior anterior = DocAnterior(tr, doc, doc.Numero);
    // Going on would sign with an empty previous signature, which is how the first document of a
    // series looks, and the chain would break at this point.
    if (!Assinado(anterior)) {
        r.Resultado = TFechoResultado::AnterioresEmAberto;
        r.Mensagem = QStringLiteral(
            "Não é possível fechar este documento porque existem documentos anteriores em aberto.");
        return r;
    }

    // Date and total come from the row just read, the same columns VerificarCadeia rebuilds the
    // text from, and not from values on a screen.
    TDadosAssinatura d;
    d.Data = data;
    d.DataFecho = fecho;
    d.TipoDoc = doc.Tipo;
    d.Serie = doc.Serie;
    d.Numero = doc.Numero;
    d.TotalBase = totalBase;
    d.PrevHash = anterior.HashText;
    const QString assinatura = THash::SignString(HashText(d), chave);
    // SignString reports failure as an empty text. Returning here leaves the document open and
    // unsigned.
    if (assinatura.isEmpty()) {
        r.Resultado = TFechoResultado::ErroAssinatura;
        r.Mensagem = QStringLiteral("Ocorreu um erro ao encriptar o documento.\n") +
                     (HashErrorText.isEmpty() ? QStringLiteral("A assinatura do documento ficou vazia.")
                                              : HashErrorText);
        return r;
    }

    // Signature, key version, state and date go in one statement, so a closed row cannot be left
    // with only some of them.
    Query upd(tr, QStringLiteral("UPDATE DOCUMENTOS SET HASH_TEXT = :H, HASH_VERSION = :V, ESTADO = 1, "
                                 "DATA_FECHO = :F") +
                      kKeyWhere + QStringLiteral(" AND ESTADO = 0"));
    SetKey(upd, doc);
    upd.setParam(QStringLiteral("H"), assinatura);
    upd.setParam(QStringLiteral("V"), chave.Versao());
    upd.setParam(QStringLiteral("F"), fecho);
    upd.execute();
    // The signature was made from values read earlier. If the row is no longer open, it was not
    // stored, and the exception keeps the caller from taking the document as closed.
    if (upd.rowsAffected() != 1)
        throw DbError(ErrorKind::UpdateConflict,
                      QStringLiteral("O documento foi alterado por outro utilizador."));
    r.HashText = assinatura;
    return r;
}

// Gives an open, unsigned document its signature before it is voided, so that the documents after
// it still have one to chain to. It closes the document through FecharDocumento; the voiding
// itself is left to the caller. When there is nothing to sign, the result is a default one.
TFechoDoc AssinarAntesDeAnular(Transaction& tr, const TDocItem& doc, const TChaveAssinatura& chave,
                               const QDateTime& agora) {
    tr.ensureStarted();
    int destino = 0, categoria = -1;
    if (!TipoDoDocumento(tr, doc.Tipo, destino, categoria) || !IsCertificado(destino, categoria)) return {};
    Query row(tr, QStringLiteral("SELECT ESTADO, HASH_TEXT FROM DOCUMENTOS") + kKeyWhere);
    SetKey(row, doc);
    row.execute();
    if (!row.next()) return {};
    // This look happens before the series is locked and only avoids needless work; FecharDocumento
    // reads the row again under the lock and decides there.
    const bool porAssinar = row.value(0).toInt() == 0 && row.value(1).toString().isEmpty();
    row.close();
    if (!porAssinar) return {};
    return FecharDocumento(tr, doc, chave, agora);
}

// ---------------------------------------------------------------- checking a chain

TVerificacaoCadeia VerificarCadeia(Transaction& tr, const QString& tipoDoc, const QString& serie, int ano,
                                   const TChaveAssinatura& chave) {
    // Walks one series from the lowest number up, collecting failures instead of stopping at the
    // first, and writes nothing. The walk depends on the query returning rows in number order. For
    // types that are not certified, gaps and missing signatures are not failures, but signatures
    // that exist are still checked.
    TVerificacaoCadeia v;
    tr.ensureStarted();
    int destino = 0, categoria = -1;
    const bool certificado =
        TipoDoDocumento(tr, tipoDoc, destino, categoria) && IsCertificado(destino, categoria);
    Query q(tr, DocumentsSql("DocClass_Hash.SelectCadeiaDaSerie"));
    q.setParam(QStringLiteral("T"), tipoDoc);
    q.setParam(QStringLiteral("S"), serie);
    q.setParam(QStringLiteral("A"), ano);
    q.execute();
    QString prev;
    int anterior = 0;
    QDateTime ultimaAssinatura;
    // Open documents not yet followed by a signed one: normal at the end of a series.
    QVector<int> abertos;
    while (q.next()) {
        ++v.Documentos;
        const int numero = q.value(0).toInt();
        const int estado = q.value(1).toInt();
        const QDateTime fecho = q.value(3).toDateTime();
        const QString hash = q.value(5).toString();
        const auto falha = [&](int n, const QString& motivo) { v.Falhas.push_back({n, motivo}); };
        // The failure is recorded under the first missing number: with 5 followed by 9, it is
        // placed at 6 and its message runs to 8. The test on anterior skips the first row, so a
        // series need not start at 1.
        if (certificado && anterior > 0 && numero > anterior + 1)
            falha(anterior + 1,
                  numero == anterior + 2
                      ? QStringLiteral("Falta o documento com este número.")
                      : QStringLiteral("Faltam os documentos deste número até ao %1.").arg(numero - 1));
        if (hash.isEmpty()) {
            if (certificado && estado == 0) abertos << numero;
            if (certificado && estado == 1)
                falha(numero, QStringLiteral("Documento fechado sem assinatura."));
            if (certificado && estado == 2)
                falha(numero, QStringLiteral("Documento anulado sem assinatura."));
        } else {
            ++v.Assinados;
            // A signed document proves that the open ones before it were passed over: with 5 and 6
            // open and 7 signed, 5 and 6 each get a failure. Open ones with no signed document
            // after them are never reported.
            for (int n : std::as_const(abertos))
                falha(n, QStringLiteral("Documento por assinar antes de um documento assinado."));
            abertos.clear();
            if (ultimaAssinatura.isValid() && fecho.isValid() && fecho < ultimaAssinatura)
                falha(numero, QStringLiteral("Documento assinado antes de um documento anterior."));
            // Keeps the latest time seen, not the last one read. With closings at 10:00, 09:00 and
            // 09:30, both later documents are reported, because 09:00 does not lower the mark.
            if (fecho.isValid() && (!ultimaAssinatura.isValid() || fecho > ultimaAssinatura))
                ultimaAssinatura = fecho;
            // A signature made with another key version cannot be checked with this key, so it is
            // reported as such and not as a mismatch.
            if (q.value(6).toInt() != chave.Versao()) {
                falha(numero,
                      QStringLiteral("Assinatura de outra versão da chave (%1).").arg(q.value(6).toInt()));
            } else {
                // Must fill the fields as FecharDocumento does; a difference in any of them would
                // report sound documents as altered.
                TDadosAssinatura d;
                d.Data = q.value(2).toDate();
                d.DataFecho = fecho;
                d.TipoDoc = tipoDoc;
                d.Serie = serie;
                d.Numero = numero;
                d.TotalBase = q.value(4).toDouble();
                d.PrevHash = prev;
                if (!THash::VerifyString(HashText(d), hash, chave))
                    falha(numero, QStringLiteral("A assinatura não confere com o documento."));
            }
        }
        // The stored signature is carried on even if its check failed. A document whose total was
        // altered therefore fails alone, since the next one was signed over the same stored
        // signature.
        prev = hash;
        anterior = numero;
    }
    // Failures of open documents are found late, when a later signed one appears, so the list is
    // put back in number order. The stable sort keeps several failures of one document in the
    // order they were found.
    std::stable_sort(v.Falhas.begin(), v.Falhas.end(),
                     [](const TFalhaCadeia& a, const TFalhaCadeia& b) { return a.Numero < b.Numero; });
    return v;
}

// ---------------------------------------------------------------- the document's members

bool TDocumento::IsDocCertificado() {
    // The value read here is the category of the document's type; without one, the document is not
    // treated as certified.
    const QVariant categoria = TipoDocValue(QStringLiteral("TIPO_DOC"));
    return !categoria.isNull() && IsCertificado(TipoEntidade(), categoria.toInt());
}

// Certified documents need the issuer's name and tax number, EMPRESA_NOME and EMPRESA_NIF, both
// not blank. Other documents pass without the settings being read.
bool TDocumento::CheckEmissorCertificado() {
    if (!IsDocCertificado()) return true;
    bool indicado = false;
    try {
        indicado = !m_dm.GetTabGeralField(QStringLiteral("EMPRESA_NOME")).toString().trimmed().isEmpty() &&
                   !m_dm.GetTabGeralField(QStringLiteral("EMPRESA_NIF")).toString().trimmed().isEmpty();
    } catch (const std::exception& e) {
        // A failed read is noted and then counts as missing data, so the answer is false and the
        // user still gets the message below.
        NoteError(e);
    }
    if (!indicado) ReportError(QString::fromUtf8(kEmissorEmFalta));
    return indicado;
}

TDocItem TDocumento::ChaveDocMaster() const {
    // Gives a default key when the master table is missing or closed. A field absent from the
    // table reads as null, so it becomes 0 or an empty text instead of raising an error.
    DataSet* m = fTblDocMaster;
    if (!m || !m->active()) return {};
    const auto v = [m](const char* f) {
        return m->findField(QLatin1String(f)) ? m->value(QLatin1String(f)) : QVariant();
    };
    return TDocItem(v("NUMERO").toInt(), v("ANO").toInt(), v("TIPO_DOC").toString(), v("SERIE").toString());
}

// Read in a short transaction of their own: a read left open in the update transaction
// would make the next posting believe a caller holds it, and never commit it.
QString TDocumento::GetPrevHashText() {
    Transaction tr(MasterUpdateTransaction().database(), TransactionOptions::reading());
    return PrevHashText(tr, ChaveDocMaster());
}

bool TDocumento::IsDocsAnterioresFechados(int ANumero) {
    // Uses its own transaction for the reason given above. Type, series and year come from the
    // current document, while the number is the caller's and may differ from it.
    Transaction tr(MasterUpdateTransaction().database(), TransactionOptions::reading());
    return DocsAnterioresFechados(tr, ChaveDocMaster(), ANumero);
}

QString TDocumento::GetHashText() {
    DataSet* m = fTblDocMaster;
    if (!m || !m->active()) return {};
    // Builds the text from the values now in the master table, with only the previous signature
    // read from the database. FecharDocumento signs the stored row instead, so edits not yet saved
    // can make the two texts differ.
    const TDocItem key = ChaveDocMaster();
    TDadosAssinatura d;
    d.Data = m->value(QStringLiteral("DATA")).toDate();
    d.DataFecho = m->value(QStringLiteral("DATA_FECHO")).toDateTime();
    d.TipoDoc = key.Tipo;
    d.Serie = key.Serie;
    d.Numero = key.Numero;
    d.TotalBase = m->value(QStringLiteral("TOTAL_BASE")).toDouble();
    d.PrevHash = GetPrevHashText();
    return HashText(d);
}

bool TDocumento::FecharDocCertificado(Transaction& tr, const TDocItem& doc) {
    // The key is fetched for each closing, so a changed key file or version takes effect without a
    // restart. The temporary pointer keeps it alive until the call returns.
    const TFechoDoc r = FecharDocumento(tr, doc, *ChaveAssinaturaDasDefinicoes(DataModule()));
    // Open documents before this one are something the user can put right, hence a warning; a
    // failed signature is an error. Exceptions from the closing pass through to the caller.
    if (r.Resultado == TFechoResultado::AnterioresEmAberto) ReportWarning(r.Mensagem);
    if (r.Resultado == TFechoResultado::ErroAssinatura) ReportError(r.Mensagem);
    return r.IsFechado();
}
