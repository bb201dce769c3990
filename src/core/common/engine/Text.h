#pragma once

// Texts: padding, pieces, hexadecimal forms.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv {

// Appends the pieces between delimiters, dropping empty ones.
void SplitToList(const QString& text, QChar delimiter, QStringList& list);
// The character repeated in front of (behind) the text up to the length; a text
// already that long comes back unchanged.
QString PadLeftStr(const QString& text, int length, QChar fill);
QString PadRightStr(const QString& text, int length, QChar fill);
int CountChar(const QString& text, QChar c);
// An empty prefix is true; a prefix longer than the text is false.
bool StartsWithText(const QString& text, const QString& prefix, bool ignoreCase);
// The text strictly between the first `open` and the first `close` after it, looking
// from the 0-based index `start`; empty when either is missing.
QString ExtractBetween(const QString& text, int start, QChar open, QChar close);
// Every space character removed.
QString RemoveSpaces(const QString& text);

QByteArray ReverseText(const QByteArray& text);
// Each byte as two upper-case hexadecimal digits.
QByteArray BytesToHex(const QByteArray& bytes);
// Each pair of hexadecimal digits back to one byte; a pair that is not hexadecimal
// gives 0 and an odd last digit is ignored.
QByteArray HexToText(const QByteArray& hex);
// The text read as a hexadecimal number of up to 64 bits; 0 when it is not one.
qint64 HexToInt64Def(const QByteArray& hex);

} // namespace kv
