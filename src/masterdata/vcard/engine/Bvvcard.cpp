/*
 * Turns a whole card into text lines and bytes, and back. On the way out ToStrings frames what the
 * five sections write, and the stream and file methods encode it. On the way in LoadFromFile
 * passes to LoadFromStream, DecodeText finds the encoding, and LoadFromText cuts out the first
 * card and hands one shared list of lines to each section in turn.
 */
#include "masterdata/vcard/engine/Bvvcard.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringConverter>

namespace kv {

void TbvVCard::Clear() {
    Identification.Clear();
    DeliveryInfo.Clear();
    TelecomInfo.Clear();
    BusinessInfo.Clear();
    ExplanatoryInfo.Clear();
}

QStringList TbvVCard::ToStrings() const {
    QStringList lines{QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:1.2")};
    Identification.SaveToStrings(lines);
    DeliveryInfo.SaveToStrings(lines);
    TelecomInfo.SaveToStrings(lines);
    BusinessInfo.SaveToStrings(lines);
    ExplanatoryInfo.SaveToStrings(lines);
    lines << QStringLiteral("END:VCARD");
    return lines;
}

void TbvVCard::SaveToStream(QIODevice& stream) const {
    QString text;
    for (const QString& line : ToStrings()) text += line + QLatin1String("\r\n");
    QStringEncoder encoder(QStringConverter::Utf16LE); // no byte-order mark unless asked for
    const QByteArray bytes = encoder(text);
    // A short write counts as a failure too, not only an error result.
    if (stream.write(bytes) != bytes.size())
        throw EFCreateError(QStringLiteral("Não foi possível escrever o vCard: ") + stream.errorString());
}

void TbvVCard::SaveToFile(const QString& fileName) const {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Não foi possível criar o ficheiro ") + fileName +
                            QStringLiteral(": ") + file.errorString());
    // If this throws, commit is never reached and QSaveFile drops its temporary file, so an
    // existing file of that name keeps its old content.
    SaveToStream(file);
    if (!file.commit())
        throw EFCreateError(QStringLiteral("Não foi possível criar o ficheiro ") + fileName +
                            QStringLiteral(": ") + file.errorString());
}

QString TbvVCard::DecodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    // 8-bit card text has no NUL bytes; 16-bit text of Latin letters has one in every
    // pair, after the letter in little-endian order and before it in big-endian.
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++(i % 2 ? oddZeros : evenZeros);
    // "BE" in little-endian is 42 00 45 00: zeros at offsets 1 and 3, so oddZeros is 2 and
    // evenZeros 0. A tie goes to little-endian.
    if (evenZeros + oddZeros > 0)
        return QStringDecoder(oddZeros >= evenZeros ? QStringConverter::Utf16LE
                                                    : QStringConverter::Utf16BE)(bytes);
    return TbvDecode8Bit(bytes);
}

void TbvVCard::LoadFromText(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList all = text.split(lineEnd);
    // The first card only: from its BEGIN (or the top) to its END.
    QStringList lines;
    bool begun = false;
    for (const QString& line : all) {
        const QString t = line.trimmed();
        if (!begun && t.compare(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive) == 0) {
            begun = true;
            // Drops what stood before BEGIN. Text without a BEGIN line keeps all its lines from
            // the top.
            lines.clear();
            continue;
        }
        if (t.compare(QLatin1String("END:VCARD"), Qt::CaseInsensitive) == 0) break;
        lines << line;
    }
    // Each section removes the lines it recognises from the list, so the next one searches only
    // the rest. Lines no section asks for are ignored.
    Identification.LoadFromStrings(lines);
    DeliveryInfo.LoadFromStrings(lines);
    TelecomInfo.LoadFromStrings(lines);
    BusinessInfo.LoadFromStrings(lines);
    ExplanatoryInfo.LoadFromStrings(lines);
}

void TbvVCard::LoadFromStream(QIODevice& stream) {
    if (!stream.isSequential()) stream.seek(0);
    // Asking for one byte over the limit is enough to tell a stream that is too long from one of
    // exactly 8388608 bytes, without reading it all.
    const QByteArray bytes = stream.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        throw EFOpenError(QStringLiteral("O vCard é demasiado grande (mais de %1 MB).").arg(kMaxBytes >> 20));
    LoadFromText(DecodeText(bytes));
}

void TbvVCard::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Não foi possível abrir o ficheiro ") + fileName +
                          QStringLiteral(": ") + file.errorString());
    LoadFromStream(file);
}

} // namespace kv
