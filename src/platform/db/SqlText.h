#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace kv::db {

// A statement with its named parameters turned into "?" markers.
struct ParsedSql {
    QString sql;             // what the server prepares
    QVector<QString> params; // one entry per "?", upper-cased name or empty for a plain "?"
};

// ":NAME" and "?NAME" become "?", a plain "?" stays; strings, quoted identifiers and
// comments are left alone. DDL is passed through untouched (":X" there is a PSQL
// variable), and only the header of an EXECUTE BLOCK is read.
ParsedSql parseSqlParams(const QString& sql);

// The upper-cased first keywords of a statement, comments skipped.
QStringList leadingKeywords(const QString& sql, int count);

// The names and keywords of a statement in order: bare words upper-cased, quoted
// identifiers as written; strings, comments, numbers and signs left out.
QStringList sqlWords(const QString& sql);

// Advances i past a string, quoted identifier or comment starting at i; false when none starts there.
bool skipQuotedOrComment(const QString& s, int& i);

// Double-quoted identifier when the name needs it ("MY COL"), plain otherwise.
QString quoteIdentifier(const QString& name);
// True for a plain SQL identifier: letters, digits, "_" and "$", not starting with a digit.
bool isPlainIdentifier(const QString& name);

} // namespace kv::db
