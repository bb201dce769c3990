#pragma once

#include <QString>
#include <stdexcept>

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
    QString m_exceptionName;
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
