#pragma once

// Delimited text files for the data import: the tokenizer and the guess of a field's
// type from its first value.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <stdexcept>

namespace kv::importdata {

// What a text file may hold before the import refuses it.
struct TImportLimits {
    qint64 fileBytes = 64LL * 1024 * 1024; // as a workbook's text file
    int lineChars = 1024 * 1024;
    int lineFields = 16384;
    qint64 sourceRows = 10000000; // rows of a database source
};

// A source or file the import cannot read; what() says why, in Portuguese.
class TImportError : public std::runtime_error {
public:
    explicit TImportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Reads a delimited text file token by token, a block at a time. The file is decoded as
// DecodeTextFile decides for the whole of it (byte-order mark, UTF-8, else
// Windows-1252), so every field of one file is read in the same character set; a file
// with UTF-8 characters in some lines and bytes that are not UTF-8 in others is refused,
// naming the first such line. A quoted field keeps its delimiters and line breaks.
class TTokenReader {
public:
    // The token that marks the end of a line.
    static const QString EndOfLine;

    // Throws TImportError when the file cannot be read or is over the limit.
    TTokenReader(const QString& strFileName, QChar cDelimiter, bool bQuoted, const TImportLimits& limits = {});
    ~TTokenReader();

    // The next token; EndOfLine at the end of every line and, from then on, at the end
    // of the file. A line or a row over the limits throws TImportError.
    QString GetNextToken();
    // True once the whole file has been read.
    bool AtEnd() const { return m_pos >= m_text.size() && !m_pendingEol && !m_lastWasDelimiter; }
    // The line being read, from 1.
    int Line() const { return m_line; }

private:
    // The next block of the file decoded into m_text; false at the end of the file.
    bool fill();

    QFile m_file;
    std::unique_ptr<QStringDecoder> m_decoder; // null: Windows-1252
    QString m_text;
    qsizetype m_pos = 0;
    qint64 m_read = 0;
    QChar m_delimiter;
    bool m_quoted;
    TImportLimits m_limits;
    bool m_pendingEol = false;
    bool m_afterCr = false;
    bool m_lastWasDelimiter = false;
    int m_line = 1;
    int m_lineChars = 0;
    int m_lineFields = 0;
};

// One field found in a text file and its type as guessed from its first value.
struct TFieldRec {
    QString FstrFieldName;
    QString FstrFieldType = QStringLiteral("char");
    int FiFieldLength = 10;
    int FiFieldDecimals = 0;
    QString FstrCreationString;
    QString FValue;
};

// Fills type, length and decimals from FValue (date "/" and time ":" separators).
void GuessFieldType(TFieldRec& field);

// The fields of a text file, from its first two lines at most: the header's names (or
// "field" + position) with the first data row's values and the guessed types. Data
// fields beyond the header are left out. Throws TImportError when the file cannot be read.
QList<TFieldRec> AnalyseTextFile(const QString& file, QChar delimiter, bool quoted, bool header,
                                 const TImportLimits& limits = {});

// A field as read with the quoted option: its enclosing double quotes removed and the
// doubled ones inside made one; any other text as it is.
QString UnquoteField(const QString& token);

} // namespace kv::importdata
