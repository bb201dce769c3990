/*
 * Holds the database error types and turns engine failures into Portuguese text for the user. An
 * error carries its kind, the raw message and the engine codes; userMessage tests the codes first,
 * then the kind, then a raised exception's own lines, and falls back to the raw message. Table,
 * column and key names are cut out of the engine's English wording with patterns, so those
 * translations depend on that wording. Captions registered beforehand replace the catalogue names;
 * they live in one process-wide store behind a mutex.
 */
#include "platform/db/DbError.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>
#include <QStringList>

namespace kv::db {

// There is no default case, so a compiler that checks enum switches can point out a kind added
// without a name. A value outside the enumeration gives a null string.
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

// what() gets a UTF-8 copy of the message, while message() keeps the QString. The code list starts
// empty and is filled through setCodes.
DbError::DbError(ErrorKind kind, const QString& message, long sqlCode, long gdsCode, const QString& statement,
                 const QString& exceptionName)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_sqlCode(sqlCode),
      m_gdsCode(gdsCode), m_statement(statement), m_exceptionName(exceptionName) {}

DbError DbError::withMessage(const QString& message) const {
    return DbError(m_kind, message, m_sqlCode, m_gdsCode, m_statement, m_exceptionName);
}

// The first code is stored apart from the list, so an error built without setCodes still answers
// for the code given to its constructor.
bool DbError::hasCode(long gds) const {
    return m_gdsCode == gds || std::find(m_codes.begin(), m_codes.end(), gds) != m_codes.end();
}

namespace {

// Codes of the engine's status vector that the translations below rely on.
constexpr long kNotValid = 335544347L;         // validation error for column
constexpr long kNoDup = 335544349L;            // duplicate value in a unique index
constexpr long kForeignKey = 335544466L;       // violation of FOREIGN KEY constraint
constexpr long kUniqueKey = 335544665L;        // violation of PRIMARY or UNIQUE KEY constraint
constexpr long kStringTruncation = 335544914L; // string right truncation
constexpr long kInstanceConflict = 335544984L; // opened with an incompatible engine instance

struct Captions {
    // Guards both maps; readers and writers take it for each access.
    QMutex mutex;
    QHash<QString, QString> columns; // "TABLE.COLUMN" → caption
    QHash<QString, QString> rows;    // "TABLE" → what a row is called
};

// Built on the first call, so captions can be registered from any point of the program's start
// without depending on initialisation order.
Captions& captions() {
    static Captions c;
    return c;
}

// Takes the lock itself and returns a copy. The mutex is not recursive, so a caller that already
// holds it would deadlock.
QString registered(const QHash<QString, QString>& map, const QString& key) {
    QMutexLocker lock(&captions().mutex);
    return map.value(key.toUpper());
}

// A caption function passed in replaces the registered captions entirely: when it returns an empty
// text, the column name is used and the registry is not asked.
QString captionOf(const ColumnCaption& caption, const QString& table, const QString& column) {
    const QString c = caption ? caption(table, column)
                              : registered(captions().columns, table + QLatin1Char('.') + column);
    return c.isEmpty() ? column : c;
}

QString firstMatch(const QString& text, const QString& pattern, int group = 1) {
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    return m.hasMatch() ? m.captured(group) : QString();
}

// "Já existe …" from: on table "T" … Problematic key value is ("A" = 'x', "B" = 2)
QString duplicateText(const QString& text, const ColumnCaption& caption) {
    const QString table = firstMatch(text, QStringLiteral("on table \"([^\"]+)\""));
    // (?m) lets $ match at the end of a line inside the message. The greedy group runs to the last
    // parenthesis of that line, so a ")" inside a key value does not cut the list short.
    const QString keys = firstMatch(text, QStringLiteral("(?m)Problematic key value is \\((.*)\\)\\s*$"));
    QStringList parts;
    // The quoted form is tried first, so a comma inside a text value does not end it; a doubled
    // quote counts as part of the value.
    static const QRegularExpression pair(QStringLiteral("\"([^\"]+)\"\\s*=\\s*('(?:[^']|'')*'|[^,]+)"));
    for (auto it = pair.globalMatch(keys); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2).trimmed();
        if (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')) && value.size() >= 2)
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        // Both values go into one arg call, so a "%1" inside a key value is not taken for a
        // placeholder. From "NOME" = 'O''Neil', "ID" = 2, without captions, come NOME "O'Neil" and
        // ID "2", joined below by " e ".
        parts << QStringLiteral("%1 \"%2\"").arg(captionOf(caption, table, m.captured(1)), value);
    }
    QString row = registered(captions().rows, table);
    if (row.isEmpty()) row = QStringLiteral("um registo");
    if (parts.isEmpty()) return QStringLiteral("Já existe %1 com estes dados.").arg(row);
    return QStringLiteral("Já existe %1 com %2.").arg(row, parts.join(QStringLiteral(" e ")));
}

} // namespace

// Keys are stored in upper case to match the lookup in registered(); setting the same column again
// replaces its caption.
void setColumnCaption(const QString& table, const QString& column, const QString& caption) {
    QMutexLocker lock(&captions().mutex);
    captions().columns.insert((table + QLatin1Char('.') + column).toUpper(), caption);
}

void setRowCaption(const QString& table, const QString& caption) {
    QMutexLocker lock(&captions().mutex);
    captions().rows.insert(table.toUpper(), caption);
}

QString userMessage(const DbError& e, const ColumnCaption& caption) {
    const QString& text = e.message();
    if (isOpenInAnotherProgram(e))
        return QStringLiteral("A base de dados está aberta noutro programa neste computador. Feche esse programa e "
                              "tente de novo.");
    if (e.hasCode(kUniqueKey) || e.hasCode(kNoDup)) return duplicateText(text, caption);
    if (e.hasCode(kForeignKey)) {
        // The same code covers both directions: a row still used by others, or a reference to a
        // row that does not exist. Only the message text tells them apart.
        if (text.contains(QLatin1String("references are present")))
            return QStringLiteral("Este registo não pode ser eliminado nem alterado: há outros registos que o usam.");
        return QStringLiteral("O registo indicado não existe: escolha um que exista.");
    }
    // When no column can be read from the text, neither return below applies and the later tests
    // go on.
    if (e.hasCode(kNotValid)) {
        const QString table = firstMatch(text, QStringLiteral("for column \"([^\"]+)\"\\.\"([^\"]+)\""), 1);
        const QString column = firstMatch(text, QStringLiteral("for column \"([^\"]+)\"\\.\"([^\"]+)\""), 2);
        if (!column.isEmpty() && text.contains(QLatin1String("*** null ***")))
            return QStringLiteral("O campo %1 tem de ser preenchido.").arg(captionOf(caption, table, column));
        if (!column.isEmpty())
            return QStringLiteral("Valor inválido em %1.").arg(captionOf(caption, table, column));
    }
    if (e.hasCode(kStringTruncation)) return QStringLiteral("O texto é demasiado longo para o campo.");
    // The server's own words about a dropped connection; ours (the reconnection) stay as they are.
    if (e.kind() == ErrorKind::LostConnect && !e.codes().empty())
        return QStringLiteral(
            "A ligação à base de dados perdeu-se e a operação não foi concluída. A ligação é "
            "restabelecida na próxima operação.");
    if (e.kind() == ErrorKind::UpdateConflict)
        return QStringLiteral("O registo está a ser alterado por outro utilizador. Tente de novo daqui a pouco.");
    // A database exception says it in its own words, between its name and where it was raised.
    if (!e.exceptionName().isEmpty()) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        QStringList own;
        // Starts on the line after the exception's name. If no line equals the name, indexOf gives
        // -1, i starts at 0 and the loop does not run, leaving the raw text to be returned. With
        // lines "exception 5", "E_DOC_JA_LANCADO", "Documento fechado", "At procedure…", the
        // result is "Documento fechado".
        for (qsizetype i = lines.indexOf(e.exceptionName()) + 1; i > 0 && i < lines.size(); ++i) {
            if (lines[i].startsWith(QLatin1String("At "))) break;
            own << lines[i].trimmed();
        }
        // A null QString compares equal to an empty one, so this removes blank lines, which would
        // otherwise add stray spaces or pass for a message.
        own.removeAll(QString());
        if (!own.isEmpty()) return own.join(QLatin1Char(' '));
    }
    return text;
}

bool isOpenInAnotherProgram(const DbError& e) {
    return e.hasCode(kInstanceConflict) ||
           e.message().contains(QLatin1String("incompatible with current"), Qt::CaseInsensitive);
}

// Carries no engine code, so userMessage shows this text unchanged. "DESCRICAO" reads as 'O texto
// de "DESCRICAO" tem…', and "parâmetro 3" as "O texto do parâmetro 3 tem…".
TextTooLongError::TextTooLongError(const QString& parameter, qsizetype characters, int maxCharacters,
                                   const QString& statement)
    : DbError(ErrorKind::Other,
              QStringLiteral("O texto %1 tem %2 caracteres, mais do que os %3 que o campo guarda.")
                  .arg(parameter.startsWith(QStringLiteral("parâmetro "))
                           ? QStringLiteral("do ") + parameter
                           : QStringLiteral("de \"%1\"").arg(parameter))
                  .arg(characters)
                  .arg(maxCharacters),
              -802, 0, statement),
      m_parameter(parameter), m_characters(characters), m_max(maxCharacters) {}

ScriptError::ScriptError(const DbError& cause, int statementNumber, int line, const QString& firstLine)
    : DbError(cause.kind(),
              QStringLiteral("Instrução %1 (linha %2: %3): %4")
                  .arg(statementNumber)
                  .arg(line)
                  .arg(firstLine, cause.message()),
              cause.sqlCode(), cause.gdsCode(), cause.statement(), cause.exceptionName()),
      m_number(statementNumber), m_line(line), m_firstLine(firstLine), m_causeMessage(cause.message()) {
    // The base constructor takes only the first code. Without the full list, userMessage would
    // miss failures identified by a later code and treat a server's lost connection as the layer's
    // own message.
    setCodes(cause.codes());
}

} // namespace kv::db
