/*
 * Splits delimited text into tokens and guesses field types from sample values. The TTokenReader
 * constructor settles the character set for the whole file; after that fill() decodes one block at
 * a time into m_text while GetNextToken() walks through it. Callers read tokens until EndOfLine
 * and ask AtEnd() whether another line follows, because EndOfLine also comes back at the end of
 * the file. AnalyseTextFile() runs a reader over the first lines and passes the fields it finds to
 * GuessFieldType().
 */
#include "output/importdata/engine/TokenReader.h"

#include "platform/data/Cp1252.h"

#include <algorithm>

namespace kv::importdata {

// Compared by value. No field can equal it: an unquoted line break ends the token, and a quoted
// one comes back with its quotes still around it.
const QString TTokenReader::EndOfLine = QStringLiteral("\n");

namespace token_int {

constexpr qint64 kBlock = 64 * 1024;

// What the file's bytes are, read a block at a time: valid UTF-8 to the end (a sequence
// cut short at the end of the file is not, as DecodeTextFile has it), whether any
// character took more than one byte, and the first line (from 1) that is not UTF-8.
struct Utf8Scan {
    bool valid = true;
    bool multiByte = false;
    // Stays 0 while valid is true.
    int firstBadLine = 0;
};

Utf8Scan ScanUtf8(QFile& f) {
    Utf8Scan r;
    // need counts the continuation bytes still due, and lo to hi is the range allowed for the next
    // one. They live outside the block loop, so a character split between two blocks is checked
    // whole. For C3 A9, C3 sets need to 1 and A9 brings it back to 0.
    int line = 1, need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    const auto bad = [&] {
        // The first bad line is kept, but the scan goes on, since a multi-byte character further
        // down still matters to the caller.
        if (r.valid) r.firstBadLine = line;
        r.valid = false;
    };
    while (!f.atEnd()) {
        const QByteArray block = f.read(kBlock);
        if (block.isEmpty()) break;
        for (const char ch : block) {
            const auto b = static_cast<unsigned char>(ch);
            if (need > 0) {
                if (b >= lo && b <= hi) {
                    // A narrowed range applies to the first continuation byte alone; later ones
                    // may be 80 to BF.
                    lo = 0x80;
                    hi = 0xBF;
                    if (--need == 0) r.multiByte = true;
                    continue;
                }
                // The sequence broke off: this byte starts afresh.
                bad();
                need = 0;
                lo = 0x80;
                hi = 0xBF;
            }
            // Comes after the check for a broken sequence, so a sequence cut off by a line feed is
            // reported on the line where it began.
            if (b == '\n') ++line;
            if (b < 0x80) continue;
            if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
            } else if (b == 0xE0) {
                need = 2;
                // Lower second bytes would be an overlong form of a shorter sequence; F0 has the
                // same kind of bound below.
                lo = 0xA0;
            } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
                need = 2;
            } else if (b == 0xED) {
                need = 2;
                // ED A0 and above would encode UTF-16 surrogates, which UTF-8 does not allow.
                hi = 0x9F;
            } else if (b == 0xF0) {
                need = 3;
                lo = 0x90;
            } else if (b >= 0xF1 && b <= 0xF3) {
                need = 3;
            } else if (b == 0xF4) {
                need = 3;
                // Keeps the value within U+10FFFF, the last Unicode code point.
                hi = 0x8F;
            } else {
                // Reached by stray continuation bytes (80 to BF) and by C0, C1 and F5 to FF, which
                // cannot start a character.
                bad();
            }
        }
    }
    if (need > 0) bad();
    return r;
}

} // namespace token_int

TTokenReader::TTokenReader(const QString& strFileName, QChar cDelimiter, bool bQuoted, const TImportLimits& limits)
    : m_file(strFileName), m_delimiter(cDelimiter), m_quoted(bQuoted), m_limits(limits) {
    if (!m_file.open(QIODevice::ReadOnly))
        throw TImportError(QStringLiteral("Não foi possível abrir o ficheiro \"%1\".").arg(strFileName));
    if (m_file.size() > m_limits.fileBytes)
        throw TImportError(QStringLiteral("O ficheiro \"%1\" excede o tamanho máximo de %2 MB.")
                               .arg(strFileName)
                               .arg(m_limits.fileBytes / (1024 * 1024)));
    // peek leaves the position at 0, so the scan below still sees the whole file.
    const QByteArray head = m_file.peek(4);
    if (const auto bom = QStringConverter::encodingForData(head)) {
        m_decoder = std::make_unique<QStringDecoder>(*bom); // skips the mark
    } else {
        // The whole file is scanned before the first token, because a bad byte near the end would
        // otherwise turn up after earlier lines had been handed out as UTF-8.
        const token_int::Utf8Scan scan = token_int::ScanUtf8(m_file);
        if (scan.valid) {
            // Plain ASCII lands here too. A file that is not valid and has no complete multi-byte
            // character gets no decoder and is read as Windows-1252.
            m_decoder = std::make_unique<QStringDecoder>(QStringConverter::Utf8);
        } else if (scan.multiByte) {
            // UTF-8 characters in some lines and bytes that are not UTF-8 in others: read
            // whole in either set, one part of the file would be wrong.
            throw TImportError(
                QStringLiteral("O ficheiro \"%1\" mistura codificações de caracteres: a linha %2 "
                               "não está em UTF-8, como as restantes.")
                    .arg(strFileName)
                    .arg(scan.firstBadLine));
        }
    }
    m_file.seek(0);
    // Loads the first block now, so AtEnd() is already right before the first token: true at once
    // for an empty file.
    fill();
}

TTokenReader::~TTokenReader() = default;

bool TTokenReader::fill() {
    m_text.clear();
    m_pos = 0;
    // A block can decode to no text, for instance when it holds just a byte-order mark, so reading
    // goes on until there is text or the file ends. On false, m_text is empty and m_pos is 0,
    // which AtEnd() takes as the end.
    while (m_text.isEmpty()) {
        // Never past the limit, even if the file grows meanwhile.
        const qint64 left = m_limits.fileBytes - m_read;
        if (left <= 0 || m_file.atEnd()) return false;
        const QByteArray block = m_file.read(std::min(token_int::kBlock, left));
        if (block.isEmpty()) return false;
        m_read += block.size();
        // The decoder keeps the start of a character cut by the block's end and completes it on
        // the next call. Windows-1252 has one byte per character and needs no such state.
        m_text = m_decoder ? m_decoder->decode(block) : FromCp1252(block);
    }
    return true;
}

// With ";" as delimiter, the line "a;b" gives "a", "b" and then EndOfLine. The line feed after "b"
// yields two results, so the second waits in m_pendingEol for the next call.
QString TTokenReader::GetNextToken() {
    auto newLine = [this] {
        ++m_line;
        m_lineChars = 0;
        m_lineFields = 0;
    };
    auto field = [this] {
        if (++m_lineFields > m_limits.lineFields)
            throw TImportError(QStringLiteral("A linha %1 do ficheiro tem mais de %2 campos.")
                                   .arg(m_line)
                                   .arg(m_limits.lineFields));
    };
    if (m_pendingEol) {
        m_pendingEol = false;
        newLine();
        return EndOfLine;
    }
    if (m_pos >= m_text.size()) {
        // A delimiter at the very end still opens one last (empty) field.
        if (m_lastWasDelimiter) {
            // Cleared so that this happens once: "a;" at the end of the file gives "a", an empty
            // token, then EndOfLine.
            m_lastWasDelimiter = false;
            m_pendingEol = true;
            field();
            return {};
        }
        // Leaves the state alone, so repeated calls past the end give the same answer.
        return EndOfLine;
    }
    QString token;
    bool inside = false;
    bool crInside = false; // a CR inside quotes, whose LF is the same line break
    while (m_pos < m_text.size()) {
        const QChar c = m_text.at(m_pos++);
        // The next block is loaded as soon as the last character is taken, which lets a token run
        // across blocks and keeps m_pos below the text size while there is more to read. c is a
        // copy, so replacing m_text does not affect it.
        if (m_pos >= m_text.size()) fill();
        // Counts delimiters, quotes and line breaks inside quotes as well; the count restarts in
        // newLine(), not at a quoted line break.
        if (++m_lineChars > m_limits.lineChars)
            throw TImportError(QStringLiteral("A linha %1 do ficheiro excede o tamanho máximo de %2 caracteres.")
                                   .arg(m_line)
                                   .arg(m_limits.lineChars));
        if (m_quoted && c == QLatin1Char('"')) {
            // A doubled quote flips this twice and leaves it as it was. The quotes stay in the
            // token for UnquoteField() to deal with.
            inside = !inside;
            crInside = false;
            token += c;
            continue;
        }
        if (c != QLatin1Char('\n')) crInside = false;
        // A null character outside quotes counts as a line feed; inside quotes it is dropped.
        const bool lineFeed = c == QLatin1Char('\n') || c == QChar(0);
        const bool ending = lineFeed || c == m_delimiter || c == QLatin1Char('\r');
        if (!ending) {
            token += c;
            continue;
        }
        if (inside) {
            // A quoted field keeps its delimiters and line breaks (one "\n" for CR LF).
            if (c == QLatin1Char('\r')) {
                token += QLatin1Char('\n');
                crInside = true;
            } else if (c == QLatin1Char('\n')) {
                if (!crInside) token += c;
                crInside = false;
            } else if (c != QChar(0)) {
                token += c;
            }
            continue;
        }
        if (!token.isEmpty() && token.back() == QLatin1Char('\\')) {
            // The backslash gives way to the delimiter and the token goes on: "a\;b" is read as
            // the single token "a;b".
            token.back() = m_delimiter;
            continue;
        }
        // Read before it is overwritten. For "a" CR LF, the CR returns "a" and sets m_afterCr; the
        // LF then finds an empty token and ends the line without adding a field.
        const bool afterCr = m_afterCr;
        m_afterCr = c == QLatin1Char('\r');
        m_lastWasDelimiter = c == m_delimiter;
        if (!lineFeed) {
            field();
            return token;
        }
        // The line feed of a CR LF pair only ends the line; any other one also ends the
        // token read so far, which comes first.
        if (afterCr && token.isEmpty()) {
            newLine();
            return EndOfLine;
        }
        field();
        m_pendingEol = true;
        return token;
    }
    // The end of the file ends the token at once.
    m_lastWasDelimiter = false;
    field();
    // A last line without a line feed thus still gets its EndOfLine, and AtEnd() stays false until
    // that has been returned.
    m_pendingEol = true;
    return token;
}

// Counts the kinds of characters, then applies the rules in order, a later match replacing an
// earlier one. "12/05/2020 10:30" passes as date, then time, and ends as timestamp. An empty value
// matches none and stays char of length 10.
void GuessFieldType(TFieldRec& f) {
    const QString& v = f.FValue;
    int digits = 0, letters = 0, dateSeps = 0, timeSeps = 0, others = 0;
    QString otherChars;
    for (const QChar c : v) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            ++letters;
        else if (c == QLatin1Char('/'))
            ++dateSeps;
        else if (c == QLatin1Char(':'))
            ++timeSeps;
        else {
            if (otherChars.size() < 10) otherChars += c;
            ++others;
        }
    }
    f.FstrFieldType = QStringLiteral("char");
    f.FiFieldLength = 10;
    f.FiFieldDecimals = 0;
    auto set = [&f](const char* type, int length) {
        f.FstrFieldType = QLatin1String(type);
        f.FiFieldLength = length;
    };
    if (digits > 0 && letters == 0 && others == 0) set("integer", 4);
    if (dateSeps > 1) set("date", 4);
    if (timeSeps > 0) set("time", 4);
    if (dateSeps > 1 && timeSeps > 0) set("timestamp", 8);
    static const QStringList logical = {QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("T"),
                                        QStringLiteral("F"),    QStringLiteral("S"),     QStringLiteral("Y"),
                                        QStringLiteral("N")};
    if (logical.contains(v.toUpper())) set("logical", 1);
    if (digits > 0 && letters == 0 && dateSeps == 0 && timeSeps == 0 && others == 1 &&
        otherChars == QLatin1String(".")) {
        set("double", 8);
        // For "12.50" this is 5 - 2 - 1 = 2 decimals.
        f.FiFieldDecimals = int(v.size() - v.indexOf(QLatin1Char('.')) - 1);
    }
    // Tested last of the types, so length outweighs what the characters suggested.
    if (v.size() > 256) set("memo", 9);
    // Leaves room beyond the sample: 20 characters give a length of 25, while 10 or fewer keep 10.
    if (f.FstrFieldType == QLatin1String("char") && v.size() > 10) f.FiFieldLength = int(v.size()) + 5;
}

QString UnquoteField(const QString& token) {
    // The size test keeps a lone quote, which both starts and ends the token, as it is.
    if (token.size() < 2 || !token.startsWith(QLatin1Char('"')) || !token.endsWith(QLatin1Char('"'))) return token;
    QString inner = token.mid(1, token.size() - 2);
    // Runs after the outer pair is gone: "a""b" in quotes becomes a"b.
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

QList<TFieldRec> AnalyseTextFile(const QString& file, QChar delimiter, bool quoted, bool header,
                                 const TImportLimits& limits) {
    // Though just the first lines are used, a file without a byte-order mark is scanned whole here
    // for its character set.
    TTokenReader reader(file, delimiter, quoted, limits);
    QList<TFieldRec> fields;
    // Strips one quote from either end whether or not the quoted option is on, and leaves doubled
    // quotes inside alone.
    auto name = [](QString n) {
        if (n.startsWith(QLatin1Char('"'))) n.remove(0, 1);
        if (n.endsWith(QLatin1Char('"'))) n.chop(1);
        return n;
    };
    if (header) {
        for (QString t = reader.GetNextToken(); t != TTokenReader::EndOfLine; t = reader.GetNextToken()) {
            TFieldRec f;
            f.FstrFieldName = name(t);
            fields << f;
        }
    }
    int i = 0;
    for (QString t = reader.GetNextToken(); t != TTokenReader::EndOfLine; t = reader.GetNextToken(), ++i) {
        const QString value = quoted ? UnquoteField(t) : t;
        if (header) {
            if (i < fields.size()) fields[i].FValue = value; // more than the header: left out
            continue;
        }
        TFieldRec f;
        // Positions count from 0, so the first column is "field0".
        f.FstrFieldName = QStringLiteral("field") + QString::number(i);
        f.FValue = value;
        fields << f;
    }
    // Header names without a value in the first data row keep an empty FValue and come out as
    // char.
    for (TFieldRec& f : fields) GuessFieldType(f);
    return fields;
}

} // namespace kv::importdata
