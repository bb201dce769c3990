#pragma once

// The Portuguese tax audit file (SAF-T (PT) 1.01_01) of the open company for a period,
// written as it is read, record by record, in windows-1252. The file at the path is
// replaced only once the whole file was written and found valid against the tax
// authority's schema the program carries.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TMyDM;

namespace kv {

class TSAFT {
public:
    explicit TSAFT(TMyDM& dm);
    ~TSAFT();
    TSAFT(const TSAFT&) = delete;
    TSAFT& operator=(const TSAFT&) = delete;

    // The file of the period, both days included: the header, the master files and the
    // period's customer sales documents. Empty when it was written; otherwise
    // what stopped it, which the user was also shown: the path keeps what it had.
    QString CreateFile(const QString& fileName, const QDate& from, const QDate& to);

    static inline const QString kEmpresaIncompleta =
        QStringLiteral("Os dados da empresa nas DEFINIÇÕES GERAIS nao estão totalmente preenchidos!");
    static QString ProdutoSemClasse(const QString& codigo);
    static QString IvaSemRegiao(const QString& designacao, const QVariant& id);
    static QString IvaSemTipo(const QString& designacao, const QVariant& id);
    static QString TipoDocSemClasse(const QString& tipo);
    // A customer's country that is no ISO code; two records whose keys are one once cleaned.
    static QString PaisInvalido(const QString& cliente, const QString& pais);
    static QString ClientesComMesmoCodigo(const QString& um, const QString& outro, const QString& codigo);
    static QString ArtigosComMesmoCodigo(const QString& um, const QString& outro, const QString& codigo);
    // The written file failed the schema (its line and the validator's words).
    static QString FicheiroInvalido(int linha, const QString& erro);

    // The ISO 3166 two-letter codes the file's Country takes.
    static const QStringList& PaisesIso();
    static bool PaisIso(const QString& codigo);

    // ---- the forms values take in the file
    // The registry office and number ("CRC Viseu 123", accents dropped), or the tax number
    // when both are empty; empty when what the settings give is no valid identifier.
    static QString CompanyID(const QString& conservatoria, const QString& registo, const QString& nif);
    // A text trimmed, without control characters, cut to `max` characters (0: whole).
    static QString Texto(const QVariant& value, int max = 0);
    // Amounts with two decimals; quantities and rates as short as they are exact.
    static QString Valor(double value);
    static QString Numero(double value);
    // Bytes of windows-1252; a character the code page lacks becomes a character reference.
    static QByteArray Cp1252Xml(const QString& text);
    // The customer of a document made out to a name typed on it: its own key, stable from
    // one file to the next ("FS A/12-2026").
    static QString ClienteOcasional(const QString& tipo, const QString& serie, int numero, int ano);
    // A line's unit price: Quantity x UnitPrice - SettlementAmount gives its amount to the
    // cent, with no more decimals (2 to 8) than that needs.
    static QString PrecoUnitario(double quantidade, double valor, double desconto);

    // Tests: called with the written file before it is checked (to damage it). Returns the
    // previous one.
    using AntesDeValidar = std::function<void(const QString& ficheiroEscrito)>;
    static AntesDeValidar SetAntesDeValidar(AntesDeValidar f);

    // How many times a line's source document had its date read in the last file.
    int LeiturasDeReferencias() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_leituras = 0;
};

} // namespace kv
