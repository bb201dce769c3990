#include "platform/db/DbError.h"

namespace kv::db {

QString errorKindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::NoError: return QStringLiteral("sem erro");
    case ErrorKind::Exception: return QStringLiteral("excepção");
    case ErrorKind::ForeignKey: return QStringLiteral("chave estrangeira");
    case ErrorKind::LostConnect: return QStringLiteral("ligação perdida");
    case ErrorKind::Security: return QStringLiteral("segurança");
    case ErrorKind::Check: return QStringLiteral("validação");
    case ErrorKind::UniqueViolation: return QStringLiteral("chave duplicada");
    case ErrorKind::Other: return QStringLiteral("outro");
    case ErrorKind::UpdateConflict: return QStringLiteral("conflito de actualização");
    case ErrorKind::Unavailable: return QStringLiteral("base de dados indisponível");
    }
    return {};
}

DbError::DbError(ErrorKind kind, const QString& message, long sqlCode, long gdsCode, const QString& statement,
                 const QString& exceptionName)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_sqlCode(sqlCode),
      m_gdsCode(gdsCode), m_statement(statement), m_exceptionName(exceptionName) {}

DbError DbError::withMessage(const QString& message) const {
    return DbError(m_kind, message, m_sqlCode, m_gdsCode, m_statement, m_exceptionName);
}

ScriptError::ScriptError(const DbError& cause, int statementNumber, int line, const QString& firstLine)
    : DbError(cause.kind(),
              QStringLiteral("Instrução %1 (linha %2: %3): %4")
                  .arg(statementNumber)
                  .arg(line)
                  .arg(firstLine, cause.message()),
              cause.sqlCode(), cause.gdsCode(), cause.statement(), cause.exceptionName()),
      m_number(statementNumber), m_line(line), m_firstLine(firstLine), m_causeMessage(cause.message()) {}

} // namespace kv::db
