/*
 * Writes the shown texts of a table as XML in Windows-1252, with one LINHA per row and one COLUNA
 * per cell, named by its caption. Export asks for the target through WriteReplacing and lets Bytes
 * build the whole document in memory first. Texts are made into valid markup as QString, and only
 * then is each line turned into bytes.
 */
#include "analyses/export/engine/GridXMLExport.h"

#include "platform/data/Cp1252.h"

#include <QFile>

namespace kv {

namespace {

// The ranges leave out the characters that markup needs, such as &, < and quotes, and everything
// beyond ASCII.
bool plainChar(char32_t c) {
    return c == U' ' || c == U'!' || (c >= U'(' && c <= U';') || (c >= U'A' && c <= U'Z') || c == U'_' ||
           (c >= U'a' && c <= U'z');
}

// Escapes only what could end or break the attribute; other characters are left for ToWindows1252
// to settle.
QString escapeCaption(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (const QChar c : caption) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void appendLine(QByteArray& out, const QString& line) {
    out += ToWindows1252(line);
    out += "\r\n";
}

} // namespace

// All or nothing: one character that is not plain turns the whole text into references, so "A&B"
// becomes "&#65;&#38;&#66;" while "AB" stays.
QString EncodeXmlText(const QString& text) {
    // Whole code points, so a surrogate pair gives one reference and not two.
    const QList<uint> codes = text.toUcs4();
    bool plain = true;
    for (const uint c : codes)
        if (!plainChar(c)) {
            plain = false;
            break;
        }
    if (plain) return text;
    QString out;
    out.reserve(text.size() * 6);
    for (const uint c : codes) out += QStringLiteral("&#%1;").arg(c);
    return out;
}

QByteArray ToWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        // A negative answer means the code page has no such character; a numeric reference takes
        // its place, so nothing is lost.
        const int b = Cp1252Byte(c);
        if (b >= 0)
            out += char(b);
        else
            out += "&#" + QByteArray::number(c) + ';';
    }
    return out;
}

QByteArray TcxGridXMLExport::Bytes(const TExportTable& table) {
    QByteArray out;
    appendLine(out, QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
    appendLine(out, QStringLiteral("<LINHAS>"));
    // The opening tags are the same for every row, so they are built and escaped once.
    QStringList heads;
    for (const TExportColumn& c : table.columns)
        heads << QStringLiteral("<COLUNA NOME=\"") + escapeCaption(c.caption) + QStringLiteral("\">");
    const int rows = table.rowCount();
    for (int r = 0; r < rows; ++r) {
        appendLine(out, QStringLiteral("<LINHA>"));
        appendLine(out, QStringLiteral("<COLUNAS>"));
        for (int c = 0; c < heads.size(); ++c)
            appendLine(out, heads[c] + EncodeXmlText(table.text(r, c)) + QStringLiteral("</COLUNA>"));
        appendLine(out, QStringLiteral("</COLUNAS>"));
        appendLine(out, QStringLiteral("</LINHA>"));
    }
    appendLine(out, QStringLiteral("</LINHAS>"));
    return out;
}

TExportResult TcxGridXMLExport::Export(const TExportTable& table, const QString& fileName,
                                       const TExportProgress& progress) {
    const QString target = ChangeFileExtension(fileName, QStringLiteral(".xml"));
    TExportResult result = exportdetail::WriteReplacing(target, [&](const QString& temp, TExportResult& r) {
        // The only question asked, before any row is read: once Bytes has begun, the export can't
        // be cancelled.
        if (progress && !progress(0, table.rowCount())) {
            r.cancelled = true;
            r.error = exportdetail::CancelledText();
            return false;
        }
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const QByteArray bytes = Bytes(table);
        if (file.write(bytes) != bytes.size()) {
            r.error = exportdetail::CannotWriteText(target, file.errorString());
            return false;
        }
        file.close();
        // A failure at the close sets no message here, so WriteReplacing adds the general one.
        return file.error() == QFileDevice::NoError;
    });
    result.fileName = target;
    return result;
}

} // namespace kv
