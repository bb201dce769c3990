/*
 * Light scanning of SQL text without a full grammar: finding leading words, collecting names,
 * turning named parameters into "?" and deciding when an identifier needs quotes. The scanners
 * walk the text by index and share one helper that steps over quoted text and comments, so that
 * what looks like a word or parameter inside them is not taken for one. Words and parameter names
 * come out upper-cased, which lets callers compare them directly, while quoted names keep their
 * case. Nothing here reports a syntax error: unclosed text simply runs to the end.
 */
#include "platform/db/SqlText.h"

#include <QSet>

#include <algorithm>

namespace kv::db {

namespace {

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

// Needs i below the size, since it reads s[i] at once. On true, i has moved past the quoted text
// or comment, at least one character, so callers' loops progress; on false, i is unchanged and the
// caller must handle the character itself.
bool skipQuotedOrComment(const QString& s, int& i) {
    const int n = s.size();
    const QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        ++i;
        while (i < n) {
            if (s[i] == c) {
                // In 'it''s' the inner pair is one escaped quote, so the text ends at the last
                // quote.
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
    // The newline is left in place for the caller to treat as ordinary text.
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

// Stops at the first thing that is not a blank, "(", comment or word, so the list may be shorter
// than count: "(select * from T" gives only SELECT. Callers read it with value(), which yields an
// empty string for a missing word.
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
        // Only comment openers are tried here; a quote must end the scan rather than be skipped. A
        // lone "-" or "/" also falls through to the break.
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
            // Leaves out the closing quote if there is one; the first test keeps a lone opening
            // quote from being taken for its own end. For "a""b" the inner part a""b becomes a"b.
            const int end = i > start + 1 && sql[i - 1] == QLatin1Char('"') ? i - 1 : i;
            out << sql.mid(start + 1, end - start - 1).replace(QLatin1String("\"\""), QLatin1String("\""));
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n &&
                   sql[i + 1] == QLatin1Char('\'') && (i == 0 || !identChar(sql[i - 1]))) {
            // q'<text>': the text ends at the closing delimiter followed by a quote.
            const QChar open = sql[i + 2];
            // Opening brackets pair with their closing form; another delimiter closes itself, as
            // in q'!text!'.
            const QChar close = open == QLatin1Char('(')   ? QLatin1Char(')')
                                : open == QLatin1Char('[') ? QLatin1Char(']')
                                : open == QLatin1Char('{') ? QLatin1Char('}')
                                : open == QLatin1Char('<') ? QLatin1Char('>')
                                                           : open;
            i += 3;
            while (i < n && !(sql[i] == close && i + 1 < n && sql[i + 1] == QLatin1Char('\''))) ++i;
            // Passes the delimiter and its quote; the limit holds i at the end when the text is
            // unclosed.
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

// Each "?" written for a parameter has one entry in params, in the same order, and a repeated name
// is repeated there: "A = :x OR B = :X" becomes "A = ? OR B = ?" with X twice. A plain "?" gets an
// empty name, so positions still line up.
ParsedSql parseSqlParams(const QString& sql) {
    ParsedSql out;
    const QStringList kw = leadingKeywords(sql, 2);
    const QString first = kw.value(0);
    // Definitions go through untouched, because a colon in a procedure or trigger body marks a
    // variable of that body, not a parameter.
    if (first == QLatin1String("CREATE") || first == QLatin1String("ALTER") || first == QLatin1String("RECREATE") ||
        first == QLatin1String("DROP") || first == QLatin1String("DECLARE") || first == QLatin1String("COMMENT")) {
        out.sql = sql;
        return out;
    }
    // In EXECUTE BLOCK only the header takes parameters. "EXECUTE BLOCK (P INT = :a) AS BEGIN ...
    // :P ... END" yields the single parameter A, and :P in the body stays as written.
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
            // Copied as it stands, so a colon or "?" in a string or comment does not become a
            // parameter.
            out.sql += sql.mid(before, i - before);
            continue;
        }
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        // Depth zero keeps an AS inside parentheses, as in a CAST, from ending the header early.
        // Whole words are read so that AS is not found within a longer name.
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

bool isReservedWord(const QString& word) {
    // Words a bare name cannot be in Firebird 3 (dialect 3).
    static const QSet<QString> words = [] {
        // The pieces are joined into one string, so each but the last must end in a space; without
        // it two words would merge and neither would be found.
        const QString list = QStringLiteral(
            "ADD ADMIN ALL ALTER AND ANY AS AT AVG BEGIN BETWEEN BIGINT BIT_LENGTH BLOB BOOLEAN BOTH BY CASE "
            "CAST CHAR CHAR_LENGTH CHARACTER CHARACTER_LENGTH CHECK CLOSE COLLATE COLUMN COMMIT CONNECT "
            "CONSTRAINT CORR COUNT COVAR_POP COVAR_SAMP CREATE CROSS CURRENT CURRENT_CONNECTION CURRENT_DATE "
            "CURRENT_ROLE CURRENT_TIME CURRENT_TIMESTAMP CURRENT_TRANSACTION CURRENT_USER CURSOR DATE DAY "
            "DEC DECIMAL DECLARE DEFAULT DELETE DELETING DETERMINISTIC DISCONNECT DISTINCT DO DOUBLE DROP "
            "ELSE END ESCAPE EXECUTE EXISTS EXTERNAL EXTRACT FALSE FETCH FILTER FLOAT FOR FOREIGN FROM FULL "
            "FUNCTION GDSCODE GLOBAL GRANT GROUP HAVING HOUR IF IN INDEX INNER INSENSITIVE INSERT INSERTING "
            "INT INTEGER INTO IS JOIN KEY LEADING LEFT LIKE LONG LOWER MAX MERGE MIN MINUTE MONTH NATIONAL "
            "NATURAL NCHAR NO NOT NULL NUMERIC OCTET_LENGTH OF OFFSET ON ONLY OPEN OR ORDER OUTER OVER "
            "PARAMETER PLAN POSITION POST_EVENT PRECISION PRIMARY PROCEDURE REAL RECORD_VERSION RECREATE "
            "RECURSIVE REFERENCES RELEASE RETURN RETURNING_VALUES RETURNS REVOKE RIGHT ROLLBACK ROW "
            "ROW_COUNT ROWS SAVEPOINT SCROLL SECOND SELECT SENSITIVE SET SIMILAR SMALLINT SOME SQLCODE "
            "SQLSTATE START STDDEV_POP STDDEV_SAMP SUM TABLE THEN TIME TIMESTAMP TO TRAILING TRIGGER TRIM "
            "TRUE UNION UNIQUE UNKNOWN UPDATE UPDATING UPPER USER USING VALUE VALUES VAR_POP VAR_SAMP "
            "VARCHAR VARIABLE VARYING VIEW WHEN WHERE WHILE WITH YEAR");
        QSet<QString> s;
        for (const QString& w : list.split(QLatin1Char(' '))) s.insert(w);
        return s;
    }();
    // The set is built once, on the first call, and holds upper case, hence the conversion.
    return words.contains(word.toUpper());
}

// True only for names that mean the same with or without quotes: the server folds bare names to
// upper case, so a lower-case letter fails here.
bool isRegularIdentifier(const QString& name) {
    if (name.isEmpty() || name[0] < QLatin1Char('A') || name[0] > QLatin1Char('Z')) return false;
    for (QChar c : name)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
              c == QLatin1Char('$')))
            return false;
    return true;
}

// Looser than isRegularIdentifier: lower case and a leading underscore pass. identStart accepts
// accented letters, but the limit of 127 then rejects them.
bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty() || !identStart(name[0])) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) || c.unicode() > 127)
            return false;
    return true;
}

// Expects the name as stored, not already quoted, since existing quotes are doubled as part of it.
// CLIENT stays bare, Client becomes "Client", and ORDER is quoted because it is reserved.
QString quoteIdentifier(const QString& name) {
    if (isRegularIdentifier(name) && !isReservedWord(name)) return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace kv::db
