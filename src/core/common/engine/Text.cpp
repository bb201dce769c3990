/*
 * Small text helpers without state of their own. Each returns a new value, except SplitToList,
 * which adds to the caller's list.
 */
#include "core/common/engine/Text.h"

#include <algorithm>

namespace kv {

void SplitToList(const QString& text, QChar delimiter, QStringList& list) {
    list << text.split(delimiter, Qt::SkipEmptyParts);
}

// A length of 3 with "0" turns "7" into "007", while "1234" stays whole because nothing is cut.
QString PadLeftStr(const QString& text, int length, QChar fill) {
    return text.rightJustified(length, fill);
}

QString PadRightStr(const QString& text, int length, QChar fill) {
    return text.leftJustified(length, fill);
}

int CountChar(const QString& text, QChar c) {
    return static_cast<int>(text.count(c));
}

bool StartsWithText(const QString& text, const QString& prefix, bool ignoreCase) {
    return text.startsWith(prefix, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString ExtractBetween(const QString& text, int start, QChar open, QChar close) {
    const QString from = start > 0 ? text.mid(start) : text;
    const qsizetype a = from.indexOf(open);
    if (a < 0) return {};
    // The search begins after the opening character, so both delimiters may be the same. In
    // "a(b)c" they are found at 1 and 3, which gives "b".
    const qsizetype b = from.indexOf(close, a + 1);
    if (b < 0) return {};
    return from.mid(a + 1, b - a - 1);
}

QString RemoveSpaces(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

QByteArray ReverseText(const QByteArray& text) {
    QByteArray out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

QByteArray BytesToHex(const QByteArray& bytes) {
    return bytes.toHex().toUpper();
}

QByteArray HexToText(const QByteArray& hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = digit(hex.at(i));
        const int lo = digit(hex.at(i + 1));
        // "41" gives 4 * 16 + 1 = 65, the letter A. A bad pair still adds its zero byte, so later
        // bytes keep their positions.
        out.append(hi < 0 || lo < 0 ? '\0' : static_cast<char>(hi * 16 + lo));
    }
    return out;
}

qint64 HexToInt64Def(const QByteArray& hex) {
    bool ok = false;
    // Read as unsigned so that all 64 bits fit: "FFFFFFFFFFFFFFFF" comes back as -1.
    const qulonglong value = hex.toULongLong(&ok, 16);
    return ok ? static_cast<qint64>(value) : 0;
}

} // namespace kv
