#include "platform/data/Cp1252.h"

#include <QStringDecoder>

namespace kv {

namespace {

// The characters of 0x80-0x9F (0 where the code page has none); 0xA0-0xFF is Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

QString FromCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80])
            out += QChar(kCp1252High[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}

QByteArray ToCp1252(const QString& text, char replacement) {
    QByteArray out;
    out.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        const int b = Cp1252Byte(c);
        out += b >= 0 ? char(b) : replacement;
    }
    return out;
}

QString DecodeTextFile(const QByteArray& bytes) {
    if (const auto bom = QStringConverter::encodingForData(bytes)) return QStringDecoder(*bom).decode(bytes);
    // Stateless: a sequence cut short at the end (a Windows-1252 text ending in "é") is
    // an error, not the start of a character still to come.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? FromCp1252(bytes) : text;
}

} // namespace kv
