/*
 * Takes SQL text apart and puts it together again without a full parser. The cutting rests on a
 * list of the words that stand outside parentheses, strings and comments; the places of the clause
 * keywords among them give the limits of each part. Joining puts the parts back in the same order,
 * adding conditions and a line end where a trailing comment would swallow what follows. Macros and
 * parameter tokens are replaced by separate passes over the text, which do not depend on the
 * cutting.
 */
#include "platform/data/SelectSql.h"

#include "platform/db/SqlText.h"

#include <QRegularExpression>
#include <QVector>

namespace kv {

namespace {

bool identStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool identChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The offsets are into the original text, with end just past the last character.
struct Word {
    QString upper;
    int start;
    int end;
};

// Words at parenthesis depth 0, outside strings, quoted identifiers and comments.
QVector<Word> topLevelWords(const QString& sql) {
    QVector<Word> out;
    int depth = 0;
    int i = 0;
    const int n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        // The call moves i past what it skips; when it returns false the character is a plain
        // minus or division sign and the scan goes on.
        if ((c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('-') ||
             c == QLatin1Char('/')) &&
            db::skipQuotedOrComment(sql, i))
            continue;
        if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            ++i;
            continue;
        }
        // A word after ":" or "." is a parameter or a column, so ":ORDER" and "T.ORDER" are not
        // taken for keywords. Its remaining letters are passed over too, each having a name
        // character before it.
        if (identStart(c) && (i == 0 || !identChar(sql[i - 1])) &&
            (i == 0 || (sql[i - 1] != QLatin1Char(':') && sql[i - 1] != QLatin1Char('.')))) {
            int j = i;
            while (j < n && identChar(sql[j])) ++j;
            if (depth == 0) out.append({sql.mid(i, j - i).toUpper(), i, j});
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}

// True when the text ends inside a "--" comment, so that anything put after it on
// the same line would be commented out too.
bool endsInLineComment(const QString& sql) {
    int i = 0;
    const int n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            db::skipQuotedOrComment(sql, i);
            if (i >= n) return true;
            continue;
        }
        if ((c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('/')) &&
            db::skipQuotedOrComment(sql, i))
            continue;
        ++i;
    }
    return false;
}

QString lineSafe(const QString& part) {
    return endsInLineComment(part) ? part + QLatin1Char('\n') : part;
}

} // namespace

// "SELECT A FROM T WHERE B=1 ORDER BY A" gives head "SELECT A FROM T", where "B=1" and order "A".
// Without a top-level FROM the whole text is the head.
SelectParts splitSelect(const QString& sql) {
    const QVector<Word> w = topLevelWords(sql);
    const int n = sql.size();
    int from = -1, where = -1, middle = -1, order = -1, orderBody = -1, tail = -1;
    for (int k = 0; k < w.size(); ++k) {
        const QString& u = w[k].upper;
        const QString next = k + 1 < w.size() ? w[k + 1].upper : QString();
        if (from < 0) {
            if (u == QLatin1String("FROM")) from = k;
            continue;
        }
        // Whatever follows the first tail keyword belongs to the tail.
        if (tail >= 0) break;
        // Once the middle has begun, a WHERE is that of a later SELECT of a union and stays in the
        // middle.
        if (u == QLatin1String("WHERE") && where < 0 && middle < 0 && order < 0) {
            where = k;
        } else if ((u == QLatin1String("GROUP") && next == QLatin1String("BY")) ||
                   u == QLatin1String("HAVING") || u == QLatin1String("PLAN") ||
                   u == QLatin1String("UNION")) {
            if (middle < 0 && order < 0) middle = k;
            // A later ORDER BY belongs to the whole union: forget an earlier one.
            if (u == QLatin1String("UNION")) order = -1;
        } else if (u == QLatin1String("ORDER") && next == QLatin1String("BY")) {
            order = k;
            orderBody = w[k + 1].end;
        } else if (u == QLatin1String("ROWS") ||
                   (u == QLatin1String("FOR") && next == QLatin1String("UPDATE")) ||
                   (u == QLatin1String("WITH") && next == QLatin1String("LOCK"))) {
            tail = k;
        }
    }
    SelectParts p;
    auto pos = [&](int k) { return k < 0 ? -1 : w[k].start; };
    // The nearest start among the clauses found, or the end of the text when there is none.
    auto firstOf = [&](std::initializer_list<int> ks) {
        int best = n;
        for (int k : ks)
            if (k >= 0 && w[k].start < best) best = w[k].start;
        return best;
    };
    const int headEnd = firstOf({where, middle, order, tail});
    p.head = sql.left(headEnd).trimmed();
    if (where >= 0) {
        const int start = w[where].end;
        p.where = sql.mid(start, firstOf({middle, order, tail}) - start).trimmed();
    }
    if (middle >= 0) {
        const int start = pos(middle);
        p.middle = sql.mid(start, firstOf({order, tail}) - start).trimmed();
    }
    if (order >= 0) p.order = sql.mid(orderBody, firstOf({tail}) - orderBody).trimmed();
    if (tail >= 0) p.tail = sql.mid(pos(tail)).trimmed();
    return p;
}

QString joinSelect(const SelectParts& parts, const QStringList& extraConditions,
                   const std::optional<QString>& order) {
    QString out = lineSafe(parts.head);
    QStringList conds;
    for (const QString& c : extraConditions)
        if (!c.trimmed().isEmpty()) conds << c.trimmed();
    if (!conds.isEmpty()) {
        QStringList all;
        if (!parts.where.isEmpty()) all << parts.where;
        all += conds;
        // The parentheses keep an OR together: "A=1 OR B=2" with "C=3" becomes "(A=1 OR B=2) AND
        // (C=3)".
        for (QString& c : all) c = QLatin1Char('(') + lineSafe(c) + QLatin1Char(')');
        out += QStringLiteral(" WHERE ") + all.join(QStringLiteral(" AND "));
    } else if (!parts.where.isEmpty()) {
        out += QStringLiteral(" WHERE ") + lineSafe(parts.where);
    }
    if (!parts.middle.isEmpty()) out += QLatin1Char(' ') + lineSafe(parts.middle);
    // No value keeps the statement's own list, while an empty text leaves the clause out.
    const QString ord = order ? order->trimmed() : parts.order;
    if (!ord.isEmpty()) out += QStringLiteral(" ORDER BY ") + lineSafe(ord);
    if (!parts.tail.isEmpty()) out += QLatin1Char(' ') + parts.tail;
    return out;
}

// Names are looked up in upper case, so the keys of `values` must be upper case. A macro with
// neither value nor default vanishes, and a value put in is not searched for further macros.
QString expandMacros(const QString& sql, const QHash<QString, QString>& values) {
    static const QRegularExpression re(QStringLiteral("@@([A-Za-z_][A-Za-z0-9_$]*)(?:%([^@]*))?@"));
    QString out;
    int last = 0;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += sql.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1).toUpper();
        out += values.contains(name) ? values.value(name) : m.captured(2);
        last = m.capturedEnd();
    }
    out += sql.mid(last);
    return out;
}

// The keys of `replacement` must be upper case, as the token's name is raised before the search.
QString replaceParamTokens(const QString& sql, const QHash<QString, QString>& replacement) {
    QString out;
    out.reserve(sql.size());
    int i = 0;
    const int n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        const int before = i;
        if ((c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('-') ||
             c == QLatin1Char('/')) &&
            db::skipQuotedOrComment(sql, i)) {
            // Quoted text and comments are copied as they stand, so a ":NAME" inside them is left
            // alone.
            out += sql.mid(before, i - before);
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && identStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            const auto it = replacement.constFind(name);
            // A token without a replacement keeps its colon and its spelling.
            out += it != replacement.constEnd() ? it.value() : sql.mid(i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace kv
