#pragma once

#include "analyses/export/engine/GridExportWriters.h"

#include <QByteArray>
#include <QString>

namespace kv {

// A cell's text as the simple XML writes it: unchanged when every character is a
// space, "!", one of "(" to ";", a letter A-Z or a-z, or "_"; otherwise the whole
// text as character references ("&#65;&#38;&#66;" for "A&B"), one per code point.
QString EncodeXmlText(const QString& text);

// Windows-1252 bytes of a text; a character the code page lacks becomes its
// character reference.
QByteArray ToWindows1252(const QString& text);

// The system's own "XML (Simples)": byte for byte, each line ending in CR LF,
//   <?xml version="1.0" encoding="windows-1252"?>
//   <LINHAS>
//   <LINHA>                      (per row)
//   <COLUNAS>
//   <COLUNA NOME="caption">EncodeXmlText(text as shown)</COLUNA>   (per column)
//   </COLUNAS>
//   </LINHA>
//   </LINHAS>
// in Windows-1252 without a byte-order mark. Captions keep their characters but "&",
// "<", ">" and the double quote are escaped, so the file stays well formed.
class TcxGridXMLExport {
public:
    // Writes the table to the file name with its extension replaced by ".xml" (the
    // result names the file written).
    TExportResult Export(const TExportTable& table, const QString& fileName,
                         const TExportProgress& progress = {});
    // The bytes of the whole file.
    static QByteArray Bytes(const TExportTable& table);
};

} // namespace kv
