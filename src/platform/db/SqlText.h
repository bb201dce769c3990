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

// The name as SQL text: bare when the server reads it back as it is (upper case,
// not a reserved word), else in double quotes ("qtd", "USER", "MY COL").
QString quoteIdentifier(const QString& name);
// True for a name the server reads bare and unchanged: an ASCII capital, then
// capitals, digits, "_" and "$".
bool isRegularIdentifier(const QString& name);
// A word of Firebird 3 that a bare name cannot be (any case).
bool isReservedWord(const QString& word);
// True for a plain SQL identifier: letters, digits, "_" and "$", not starting with a digit
// (a parameter name, say; the parser upper-cases it).
bool isPlainIdentifier(const QString& name);

} // namespace kv::db
