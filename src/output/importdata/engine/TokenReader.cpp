#include "output/importdata/engine/TokenReader.h"

#include "platform/data/Cp1252.h"

#include <algorithm>

namespace kv::importdata {

const QString TTokenReader::EndOfLine = QStringLiteral("\n");

namespace token_int {

constexpr qint64 kBlock = 64 * 1024;

// The bytes at the end of the buffer that start a UTF-8 sequence it does not finish.
qsizetype IncompleteTail(const QByteArray& b) {
    for (qsizetype i = b.size() - 1; i >= 0 && i >= b.size() - 4; --i) {
        const auto c = static_cast<unsigned char>(b.at(i));
        if ((c & 0xC0) == 0x80) continue; // a continuation byte
        const qsizetype need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        return b.size() - i < need ? b.size() - i : 0;
    }
    return 0;
}

// True when the file's bytes are valid UTF-8 to the end, read a block at a time; a
// sequence cut short at the end of the file is not (as DecodeTextFile has it).
bool IsUtf8File(QFile& f) {
    QByteArray carry;
    while (!f.atEnd()) {
        const QByteArray block = f.read(kBlock);
        if (block.isEmpty()) break;
        const QByteArray buf = carry + block;
        const qsizetype cut = IncompleteTail(buf);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(QByteArrayView(buf).first(buf.size() - cut)); // decoding is lazy
        Q_UNUSED(text);
        if (utf8.hasError()) return false;
        carry = buf.right(cut);
    }
    return carry.isEmpty();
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
    const QByteArray head = m_file.peek(4);
    if (const auto bom = QStringConverter::encodingForData(head)) {
        m_decoder = std::make_unique<QStringDecoder>(*bom); // skips the mark
    } else if (token_int::IsUtf8File(m_file)) {
        m_decoder = std::make_unique<QStringDecoder>(QStringConverter::Utf8);
    }
    m_file.seek(0);
    fill();
}

TTokenReader::~TTokenReader() = default;

bool TTokenReader::fill() {
    m_text.clear();
    m_pos = 0;
    while (m_text.isEmpty()) {
        // Never past the limit, even if the file grows meanwhile.
        const qint64 left = m_limits.fileBytes - m_read;
        if (left <= 0 || m_file.atEnd()) return false;
        const QByteArray block = m_file.read(std::min(token_int::kBlock, left));
        if (block.isEmpty()) return false;
        m_read += block.size();
        m_text = m_decoder ? m_decoder->decode(block) : FromCp1252(block);
    }
    return true;
}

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
            m_lastWasDelimiter = false;
            m_pendingEol = true;
            field();
            return {};
        }
        return EndOfLine;
    }
    QString token;
    bool inside = false;
    while (m_pos < m_text.size()) {
        const QChar c = m_text.at(m_pos++);
        if (m_pos >= m_text.size()) fill();
        if (++m_lineChars > m_limits.lineChars)
            throw TImportError(QStringLiteral("A linha %1 do ficheiro excede o tamanho máximo de %2 caracteres.")
                                   .arg(m_line)
                                   .arg(m_limits.lineChars));
        if (m_quoted && c == QLatin1Char('"')) {
            inside = !inside;
            token += c;
            continue;
        }
        const bool lineFeed = c == QLatin1Char('\n') || c == QChar(0);
        const bool ending = lineFeed || c == m_delimiter || c == QLatin1Char('\r');
        if (!ending) {
            token += c;
            continue;
        }
        if (inside) {
            token += m_delimiter;
            continue;
        }
        if (!token.isEmpty() && token.back() == QLatin1Char('\\')) {
            token.back() = m_delimiter;
            continue;
        }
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
    m_pendingEol = true;
    return token;
}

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
        f.FiFieldDecimals = int(v.size() - v.indexOf(QLatin1Char('.')) - 1);
    }
    if (v.size() > 256) set("memo", 9);
    if (f.FstrFieldType == QLatin1String("char") && v.size() > 10) f.FiFieldLength = int(v.size()) + 5;
}

QString UnquoteField(const QString& token) {
    if (token.size() < 2 || !token.startsWith(QLatin1Char('"')) || !token.endsWith(QLatin1Char('"'))) return token;
    QString inner = token.mid(1, token.size() - 2);
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

QList<TFieldRec> AnalyseTextFile(const QString& file, QChar delimiter, bool quoted, bool header,
                                 const TImportLimits& limits) {
    TTokenReader reader(file, delimiter, quoted, limits);
    QList<TFieldRec> fields;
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
        f.FstrFieldName = QStringLiteral("field") + QString::number(i);
        f.FValue = value;
        fields << f;
    }
    for (TFieldRec& f : fields) GuessFieldType(f);
    return fields;
}

} // namespace kv::importdata
