#pragma once

#include "platform/db/DbError.h"

#include <QString>
#include <QVector>
#include <functional>

namespace kv::db {

class Transaction;

struct ScriptStatement {
    QString text;   // without its terminator and leading comments
    int line = 0;   // 1-based line where it starts
    int number = 0; // 1-based, counting statements only (not SET TERM)
    QString firstLine() const;
};

// Splits a script into statements: ";" or the terminator set by SET TERM, with
// strings, quoted identifiers and comments respected. A trailing statement
// without terminator counts too. A script that ends inside a string, a quoted
// identifier or a comment is not valid: *error then says where it began.
QVector<ScriptStatement> parseScript(const QString& script, QString* error = nullptr);

// Runs a script statement by statement in the caller's transaction. COMMIT and
// ROLLBACK inside the script end the transaction and start it again; SET SQL
// DIALECT, SET NAMES and SET AUTODDL are accepted and ignored. The first failure
// stops the run with a ScriptError: what ran before it stays in the transaction,
// kept only if the caller commits.
class ScriptRunner {
public:
    explicit ScriptRunner(Transaction& tr) : m_tr(tr) {}
    // Called after each statement with (done, total).
    std::function<void(int, int)> progress;
    void run(const QString& script);
    void run(const QVector<ScriptStatement>& statements);
    // Runs one statement as it stands (no parameters), e.g. a procedure body.
    void executeStatement(const QString& sql);

private:
    Transaction& m_tr;
};

} // namespace kv::db
