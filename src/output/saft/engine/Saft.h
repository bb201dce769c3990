#pragma once

// The Portuguese tax audit file (SAF-T (PT) 1.01_01) of the open company for a period,
// written as it is read, record by record, in windows-1252. The file at the path is
// replaced only once the whole file was written.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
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
        QStringLiteral("Os dados da empresa nas DEFINIÇÕES GERAIS não estão totalmente preenchidos!");
    // The same, naming the field by its caption in the settings ("Nome", "Contribuinte").
    static QString EmpresaSemCampo(const QString& campo);
    static QString ProdutoSemClasse(const QString& codigo);
    static QString IvaSemRegiao(const QString& designacao, const QVariant& id);
    static QString IvaSemTipo(const QString& designacao, const QVariant& id);
    static QString TipoDocSemClasse(const QString& tipo);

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

    // How many times a line's source document had its date read in the last file.
    int LeiturasDeReferencias() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_leituras = 0;
};

} // namespace kv
