#pragma once

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kv::db {

// Kinds of database failure. The first eight keep the numbering the data module
// records and compares (one "Erro" box per kind); the last two are ours.
enum class ErrorKind {
    NoError = 0,
    Exception = 1,       // an exception raised by database code (user exception)
    ForeignKey = 2,
    LostConnect = 3,
    Security = 4,
    Check = 5,
    UniqueViolation = 6,
    Other = 7,
    UpdateConflict = 8,  // lock conflict, deadlock, lock time-out
    Unavailable = 9,     // database file missing, unreadable or held by another process
};

QString errorKindName(ErrorKind kind);

class DbError : public std::runtime_error {
public:
    DbError(ErrorKind kind, const QString& message, long sqlCode = 0, long gdsCode = 0,
            const QString& statement = {}, const QString& exceptionName = {});

    ErrorKind kind() const { return m_kind; }
    // The server's (or this layer's) text, readable as it stands.
    const QString& message() const { return m_message; }
    long sqlCode() const { return m_sqlCode; }
    // First GDS code of the status vector (isc_... numbers).
    long gdsCode() const { return m_gdsCode; }
    const QString& statement() const { return m_statement; }
    // Every GDS code of the status vector, in order (empty for our own errors).
    const std::vector<long>& codes() const { return m_codes; }
    void setCodes(std::vector<long> codes) { m_codes = std::move(codes); }
    bool hasCode(long gds) const;
    // The database exception raised (upper case, "E_DOC_JA_LANCADO"); empty for other failures.
    const QString& exceptionName() const { return m_exceptionName; }
    // The same failure told in other words.
    DbError withMessage(const QString& message) const;

private:
    ErrorKind m_kind;
    QString m_message;
    long m_sqlCode;
    long m_gdsCode;
    QString m_statement;
    std::vector<long> m_codes;
    QString m_exceptionName;
};

// A column's caption as the windows show it; empty: the column's name is used.
using ColumnCaption = std::function<QString(const QString& table, const QString& column)>;

// Captions for the messages below, set once by the windows that show the table: a
// column's caption ("Nome") and what one row of the table is called ("uma empresa").
void setColumnCaption(const QString& table, const QString& column, const QString& caption);
void setRowCaption(const QString& table, const QString& caption);

// The one place where the common engine failures become Portuguese for the user: a
// duplicate key ("Já existe …"), a missing or still referenced row, an empty required
// column, a text too long, a row changed by someone else, a database open in another
// program; a database exception by its own message. Other failures keep the engine's
// text. Without `caption`, the captions set
// above are used.
QString userMessage(const DbError& e, const ColumnCaption& caption = {});

// The embedded engine of another program on this computer holds the database.
bool isOpenInAnotherProgram(const DbError& e);

// A text longer than the parameter it is bound to (its column's length): refused before
// the statement runs, naming the parameter ("DESCRICAO", or "parâmetro 3" for a "?").
class TextTooLongError : public DbError {
public:
    TextTooLongError(const QString& parameter, qsizetype characters, int maxCharacters,
                     const QString& statement);
    const QString& parameter() const { return m_parameter; }
    qsizetype characters() const { return m_characters; }
    int maxCharacters() const { return m_max; }

private:
    QString m_parameter;
    qsizetype m_characters;
    int m_max;
};

// Thrown by the script runner: which statement failed and where it starts.
class ScriptError : public DbError {
public:
    ScriptError(const DbError& cause, int statementNumber, int line, const QString& firstLine);
    int statementNumber() const { return m_number; }
    int line() const { return m_line; }
    const QString& firstLine() const { return m_firstLine; }
    // The failing statement's own error text, without the position.
    const QString& causeMessage() const { return m_causeMessage; }

private:
    int m_number;
    int m_line;
    QString m_firstLine;
    QString m_causeMessage;
};

} // namespace kv::db
