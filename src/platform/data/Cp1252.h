#pragma once

// The Windows-1252 code page, which Qt Core does not convert: texts of files made by
// programs that write the "ANSI" code page of Western European systems.

#include <QByteArray>
#include <QString>

namespace kv {

// The byte of a character in Windows-1252, or -1 when the code page lacks it.
int Cp1252Byte(char32_t c);
// Bytes with no character in the code page (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as
// the control character of the same number, as Latin-1 has it.
QString FromCp1252(const QByteArray& bytes);
// A character the code page lacks becomes `replacement`.
QByteArray ToCp1252(const QString& text, char replacement = '?');
// The text of a file others wrote: its byte-order mark (UTF-8 or UTF-16) when it has one,
// else UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeTextFile(const QByteArray& bytes);

} // namespace kv
