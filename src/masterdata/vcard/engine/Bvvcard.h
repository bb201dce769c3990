#pragma once

#include "masterdata/vcard/engine/Bvvcls.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

class QIODevice;

namespace kv {

// A file that cannot be opened for reading, or created for writing.
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
class EFCreateError : public EFOpenError {
public:
    using EFOpenError::EFOpenError;
};

// One electronic business card, written to and read from files and streams. It knows
// nothing of the database; the entity import and export map its fields.
//
// Written: "VERSION:1.2" cards in UTF-16 little-endian without a byte-order mark, lines
// ended by CR LF. Read: that, UTF-8 and UTF-16 with a mark, UTF-16 without one, UTF-8
// or Latin-1 text without one; versions 2.1, 3.0 and 4.0 as other programs write them.
class TbvVCard {
public:
    TbvIdentification Identification;
    TbvDeliveryInfo DeliveryInfo;
    TbvTelecomInfo TelecomInfo;
    TbvBusinessInfo BusinessInfo;
    TbvExplanatoryInfo ExplanatoryInfo;

    void Clear();
    void Assign(const TbvVCard& other) { *this = other; }

    // The lines written, without line ends.
    QStringList ToStrings() const;
    // Writes at the stream's current position; throws EFCreateError when it cannot.
    void SaveToStream(QIODevice& stream) const;
    // Creates (or replaces) the file; throws EFCreateError.
    void SaveToFile(const QString& fileName) const;

    // What one card file may hold: a contact with a photo fits many times over.
    static constexpr qint64 kMaxBytes = qint64(8) << 20;

    // Reads the whole stream from its start. Only the first card of the text is read.
    // A stream longer than kMaxBytes is refused (EFOpenError) before it is decoded.
    void LoadFromStream(QIODevice& stream);
    // Throws EFOpenError for a file that cannot be opened.
    void LoadFromFile(const QString& fileName);
    void LoadFromText(const QString& text);

    // The text of a card file: by its byte-order mark, else unmarked UTF-16 (this
    // program's own export), else UTF-8, else Latin-1.
    static QString DecodeText(const QByteArray& bytes);

    bool operator==(const TbvVCard&) const = default;
};

} // namespace kv
