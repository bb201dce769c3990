#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {

// A SELECT cut at its top-level clauses: head (SELECT ... FROM ...), the WHERE
// condition, the middle (GROUP BY, HAVING, PLAN, UNION ...), the ORDER BY list and
// the tail (ROWS, FOR UPDATE, WITH LOCK). Keywords inside parentheses, strings and
// comments do not count.
struct SelectParts {
    QString head;
    QString where;
    QString middle;
    QString order;
    QString tail;
};

SelectParts splitSelect(const QString& sql);

// The statement again, with the extra conditions joined to its WHERE by AND and,
// when given, another ORDER BY list (an empty one drops the clause).
QString joinSelect(const SelectParts& parts, const QStringList& extraConditions = {},
                   const std::optional<QString>& order = std::nullopt);

// "@@NAME%default@" (or "@@NAME@") becomes the value set for NAME, else its default.
QString expandMacros(const QString& sql, const QHash<QString, QString>& values);

// Replaces the parameter tokens ":NAME" outside strings and comments; a token is
// replaced only as a whole (":ID" does not touch ":ID2"). Names match without case.
QString replaceParamTokens(const QString& sql, const QHash<QString, QString>& replacement);

} // namespace kv
