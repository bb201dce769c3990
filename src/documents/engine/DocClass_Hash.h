#pragma once

// Signatures of certified documents: the signed text, the RSA signature over it, the
// closing that signs under the series lock, and the check of a whole chain.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <memory>

struct evp_pkey_st;
class TDocItem;
class TMyDM;

namespace kv {
class TMyIniFile;
namespace db {
class StoredProc;
class Transaction;
} // namespace db
} // namespace kv

// A certified document is refused while the issuer's name or tax number is missing.
inline constexpr const char* kEmissorEmFalta =
    "Preencha o nome e o NIF da empresa (Configurações Gerais) antes "
    "de emitir documentos certificados.";

// Why the last SignString of this thread gave no signature; emptied by every call.
extern thread_local QString HashErrorText;

// An RSA key that signs or verifies document signatures, with the version stored beside
// each signature (HASH_VERSION). A key that could not be loaded carries the reason in
// Erro() and signs nothing. The key material is never shown or logged.
class TChaveAssinatura {
public:
    // An XML RSA key value (RSAKeyValue with Modulus and Exponent, and P, Q, DP, DQ,
    // InverseQ and D for a private key) or a PEM key, private or public.
    static std::shared_ptr<const TChaveAssinatura> FromText(const QByteArray& text, int versao = 1);
    // As FromText, from a file that must be readable by its owner only.
    static std::shared_ptr<const TChaveAssinatura> FromFile(const QString& file, int versao = 1);
    // An unusable key that says why.
    static std::shared_ptr<const TChaveAssinatura> Invalida(const QString& erro);

    bool IsValida() const { return m_key != nullptr; }
    bool IsPrivada() const { return m_private; }
    int Versao() const { return m_versao; }
    const QString& Erro() const { return m_erro; }
    evp_pkey_st* Key() const { return m_key.get(); }

private:
    std::shared_ptr<evp_pkey_st> m_key;
    bool m_private = false;
    int m_versao = 1;
    QString m_erro;
};

// The key the settings name: section "[Certificacao]", "Ficheiro_Chave" (a relative
// name is taken from baseDir) and "Versao_Chave" (1 when missing). A file is read again
// only when it changed; a missing setting or file gives an unusable key that says why.
std::shared_ptr<const TChaveAssinatura> ChaveAssinaturaDasDefinicoes(const kv::TMyIniFile* ini,
                                                                     const QString& baseDir);
std::shared_ptr<const TChaveAssinatura> ChaveAssinaturaDasDefinicoes(TMyDM& dm);

class THash {
public:
    // RSA PKCS #1 v1.5 over the SHA-1 of the text's UTF-8 bytes, in Base64 with padding.
    // Empty when signing failed, and HashErrorText says why.
    static QString SignString(const QString& AText, const TChaveAssinatura& AChave);
    // With the key the current company's settings name.
    static QString SignString(const QString& AText);
    static bool VerifyString(const QString& AText, const QString& ASignature, const TChaveAssinatura& AChave);
};

// What a signature covers.
struct TDadosAssinatura {
    QDate Data;
    QDateTime DataFecho;
    QString TipoDoc;
    QString Serie;
    int Numero = 0;
    double TotalBase = 0;
    QString PrevHash;
};

// "date;closing date and time;number;total;previous signature", e.g.
// "2024-03-05;2024-03-05T14:30:12;FT A/15;123.40;" (the series "-" gives "FT -/15").
QString HashText(const TDadosAssinatura& d);
// A document's number as the signature and the tax audit file write it: "FT A/15", and
// "FT -/15" without a series (the audit file's pattern wants a text on both sides).
QString NumeroDocumentoSaft(const QString& tipo, const QString& serie, int numero);

// The signature of the document before this one (lower number) of the same type,
// series and year, whatever its state; empty when there is none. Reads DOCUMENTOS.
QString PrevHashText(kv::db::Transaction& tr, const TDocItem& doc);
// True unless the document before number ANumero of doc's type, series and year is open.
bool DocsAnterioresFechados(kv::db::Transaction& tr, const TDocItem& doc, int ANumero);
// A customer document of categories 0 (sales), 3 (other documents) or 5 (delivery notes).
bool IsCertificado(int destino, int categoria);

// Takes the series counter's lock (BLOQUEAR_SERIE) until tr ends. Every unit that closes
// a certified document takes it before the document's own row, so two closings of one
// series cannot lock each other.
void BloquearSerie(kv::db::Transaction& tr, const TDocItem& doc);
// Runs a procedure that makes or locks a series counter. Another user making the row at
// the same moment (a duplicate key, or a row taken back while this one waited on it), or
// a locking update that passed over the row (E_CONTADOR_OCUPADO), becomes an update
// conflict, so the unit of work runs again on the row as it is then.
void ExecuteSeriesCounter(kv::db::StoredProc& proc);

enum class TFechoResultado {
    Fechado,            // closed; certified ones signed
    JaAssinado,         // signed before: closed without signing again
    AnterioresEmAberto, // refused: the document before it is open
    ErroAssinatura,     // refused: no signature could be made
};

struct TFechoDoc {
    TFechoResultado Resultado = TFechoResultado::Fechado;
    // What the user reads when it was refused.
    QString Mensagem;
    QString HashText;
    bool IsFechado() const {
        return Resultado == TFechoResultado::Fechado || Resultado == TFechoResultado::JaAssinado;
    }
};

// Closes the stored document (DOCUMENTOS) in tr, the transaction that stores it, and
// leaves the commit to the caller. A certified document locks its series counter
// first (BLOQUEAR_SERIE), so the check that the one before it is closed, the previous
// signature and the write of HASH_TEXT, HASH_VERSION, ESTADO and DATA_FECHO happen
// under the lock until the caller's commit or rollback. A refusal changes nothing.
// Database errors throw. A document that does not exist throws too.
TFechoDoc FecharDocumento(kv::db::Transaction& tr, const TDocItem& doc, const TChaveAssinatura& chave,
                          const QDateTime& agora = QDateTime::currentDateTime());

// A certified document still open is signed before it is voided, so that it keeps its
// place in the chain: it is closed here by FecharDocumento in tr, the transaction that
// voids it. Any other document is left as it is and the answer is Fechado.
TFechoDoc AssinarAntesDeAnular(kv::db::Transaction& tr, const TDocItem& doc, const TChaveAssinatura& chave,
                               const QDateTime& agora = QDateTime::currentDateTime());

struct TFalhaCadeia {
    int Numero = 0;
    QString Motivo;
};

struct TVerificacaoCadeia {
    int Documentos = 0;
    int Assinados = 0;
    QVector<TFalhaCadeia> Falhas;
    bool IsOk() const { return Falhas.isEmpty(); }
};

// Walks the documents of one type, series and year in number order, rebuilds each
// signed text from the stored columns and the signature before it, and checks every
// signature with the key (its public half is enough). Faults: a number missing between
// two documents, a closed or voided document without a signature, an open one before a
// signed one, a document signed before the one before it, a signature of another key
// version and one that does not verify.
TVerificacaoCadeia VerificarCadeia(kv::db::Transaction& tr, const QString& tipoDoc, const QString& serie,
                                   int ano, const TChaveAssinatura& chave);
