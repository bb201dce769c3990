#include "platform/db/SqlText.h"

#include <algorithm>

namespace kv::db {

namespace {

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

bool skipQuotedOrComment(const QString& s, int& i) {
    const int n = s.size();
    const QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        ++i;
        while (i < n) {
            if (s[i] == c) {
                if (i + 1 < n && s[i + 1] == c) {
                    i += 2;
                    continue;
                }
                ++i;
                return true;
            }
            ++i;
        }
        return true;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        while (i < n && s[i] != QLatin1Char('\n')) ++i;
        return true;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        const int end = s.indexOf(QLatin1String("*/"), i + 2);
        i = end < 0 ? n : end + 2;
        return true;
    }
    return false;
}

QStringList leadingKeywords(const QString& sql, int count) {
    QStringList out;
    int i = 0;
    const int n = sql.size();
    while (i < n && out.size() < count) {
        const QChar c = sql[i];
        if (c.isSpace() || c == QLatin1Char('(')) {
            ++i;
            continue;
        }
        if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && skipQuotedOrComment(sql, i)) continue;
        if (identStart(c)) {
            const int start = i;
            while (i < n && identChar(sql[i])) ++i;
            out << sql.mid(start, i - start).toUpper();
            continue;
        }
        break;
    }
    return out;
}

QStringList sqlWords(const QString& sql) {
    QStringList out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('"')) {
            const int start = i;
            skipQuotedOrComment(sql, i);
            const int end = i > start + 1 && sql[i - 1] == QLatin1Char('"') ? i - 1 : i;
            out << sql.mid(start + 1, end - start - 1).replace(QLatin1String("\"\""), QLatin1String("\""));
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n &&
                   sql[i + 1] == QLatin1Char('\'') && (i == 0 || !identChar(sql[i - 1]))) {
            // q'<text>': the text ends at the closing delimiter followed by a quote.
            const QChar open = sql[i + 2];
            const QChar close = open == QLatin1Char('(')   ? QLatin1Char(')')
                                : open == QLatin1Char('[') ? QLatin1Char(']')
                                : open == QLatin1Char('{') ? QLatin1Char('}')
                                : open == QLatin1Char('<') ? QLatin1Char('>')
                                                           : open;
            i += 3;
            while (i < n && !(sql[i] == close && i + 1 < n && sql[i + 1] == QLatin1Char('\''))) ++i;
            i = std::min(i + 2, n);
        } else if (skipQuotedOrComment(sql, i)) {
            continue;
        } else if (identStart(c)) {
            const int start = i;
            while (i < n && identChar(sql[i])) ++i;
            out << sql.mid(start, i - start).toUpper();
        } else if (c.isDigit()) {
            while (i < n && identChar(sql[i])) ++i; // 1E5, 12abc: not names
        } else {
            ++i;
        }
    }
    return out;
}

ParsedSql parseSqlParams(const QString& sql) {
    ParsedSql out;
    const QStringList kw = leadingKeywords(sql, 2);
    const QString first = kw.value(0);
    if (first == QLatin1String("CREATE") || first == QLatin1String("ALTER") || first == QLatin1String("RECREATE") ||
        first == QLatin1String("DROP") || first == QLatin1String("DECLARE") || first == QLatin1String("COMMENT")) {
        out.sql = sql;
        return out;
    }
    const bool block = first == QLatin1String("EXECUTE") && kw.value(1) == QLatin1String("BLOCK");
    int depth = 0;
    bool headerDone = false;

    const int n = sql.size();
    out.sql.reserve(n);
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (headerDone) {
            out.sql += sql.mid(i);
            break;
        }
        const int before = i;
        if (skipQuotedOrComment(sql, i)) {
            out.sql += sql.mid(before, i - before);
            continue;
        }
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        if (block && depth == 0 && identStart(c) && (i == 0 || !identChar(sql[i - 1]))) {
            int j = i;
            while (j < n && identChar(sql[j])) ++j;
            if (sql.mid(i, j - i).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) headerDone = true;
            out.sql += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if ((c == QLatin1Char(':') || c == QLatin1Char('?')) && i + 1 < n && identStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            out.params.append(sql.mid(i + 1, j - i - 1).toUpper());
            out.sql += QLatin1Char('?');
            i = j;
            continue;
        }
        if (c == QLatin1Char('?')) out.params.append(QString());
        out.sql += c;
        ++i;
    }
    return out;
}

bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty() || !identStart(name[0])) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) || c.unicode() > 127)
            return false;
    return true;
}

QString quoteIdentifier(const QString& name) {
    if (isPlainIdentifier(name)) return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace kv::db
