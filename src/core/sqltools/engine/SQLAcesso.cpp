/*
 * Runs typed SQL for a console that keeps one writing transaction open from command to command. A
 * text is first cut into statements by the script parser; a single command then goes through
 * runStatement(), which handles commit and rollback itself and prepares everything else to learn
 * its type. A select stays open as a dataset on the console's transaction, while a one-row answer
 * is copied into a table in memory. Because an open select reads through that transaction, results
 * are closed before the transaction ends.
 */
#include "core/sqltools/engine/SQLAcesso.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <algorithm>

namespace kv {

namespace {

// Each text ends in a blank so typing can go on after it; the join texts leave a gap for the table
// and empty brackets for the condition.
const TSqlSnippet kSnippets[] = {
    {"SELECT", "SELECT "},
    {"FROM", "FROM "},
    {"WHERE", "WHERE "},
    {"ORDER BY", "ORDER BY "},
    {"GROUP BY", "GROUP BY "},
    {"HAVING", "HAVING "},
    {"LEFT JOIN", "LEFT JOIN   ON () "},
    {"INNER JOIN", "INNER JOIN   ON () "},
    {"LIKE", "LIKE '%' "},
};

enum class Control { None, Commit, Rollback, Ignored };

// Statements that act on the console's own transaction or on the client, not on the server.
Control controlOf(const QString& sql) {
    // Three words are enough to tell the plain forms apart: COMMIT and COMMIT WORK are handled
    // here, while COMMIT followed by any other keyword is not plain and goes to the server.
    const QStringList kw = db::leadingKeywords(sql, 3);
    const QString k0 = kw.value(0);
    const bool plain = kw.size() == 1 || (kw.size() == 2 && kw.value(1) == QLatin1String("WORK"));
    if (k0 == QLatin1String("COMMIT") && plain) return Control::Commit;
    if (k0 == QLatin1String("ROLLBACK") && plain) return Control::Rollback;
    // Client settings that the script runner accepts and ignores too.
    if (k0 == QLatin1String("SET") &&
        (kw.value(1) == QLatin1String("SQL") || kw.value(1) == QLatin1String("NAMES") ||
         kw.value(1) == QLatin1String("AUTODDL")))
        return Control::Ignored;
    return Control::None;
}

} // namespace

std::span<const TSqlSnippet> SqlInsertSnippets() {
    return kSnippets;
}

// Works on the fields present at the time of the call, so it has to run after the dataset is
// opened. Fields of other types keep their format.
void SetIsoDisplayFormats(DataSet& dataSet) {
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        Field& f = dataSet.field(i);
        switch (f.type()) {
        case FieldType::Date:
            f.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            break;
        case FieldType::Time:
            f.setDisplayFormat(QStringLiteral("HH:mm:ss"));
            break;
        case FieldType::DateTime:
        case FieldType::TimeStamp:
            f.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
        default:
            break;
        }
    }
}

TSqlConsole::TSqlConsole(db::Database& db)
    : m_db(db), m_tr(std::make_unique<db::Transaction>(db, db::TransactionOptions::writing())) {}

// The result goes first, as its rows read through m_tr. A failing rollback is swallowed because a
// destructor must not throw.
TSqlConsole::~TSqlConsole() {
    closeResult();
    try {
        if (m_tr->isActive()) m_tr->rollback();
    } catch (...) {
    }
}

QVector<db::ScriptStatement> TSqlConsole::statementsOf(const QString& text, QString* error) {
    return db::parseScript(text, error);
}

bool TSqlConsole::isSingleCommand(const QString& text) {
    return statementsOf(text).size() <= 1;
}

DataSet* TSqlConsole::result() const {
    if (m_rows) return m_rows.get();
    return m_outputRow.get();
}

void TSqlConsole::closeResult() {
    m_rows.reset();
    m_outputRow.reset();
}

// False is not a failure: it also stands for a commit, an update or a select without rows.
// Failures leave as exceptions.
bool TSqlConsole::runCommand(const QString& text) {
    closeResult();
    m_rowsAffected = -1;
    QString error;
    const QVector<db::ScriptStatement> statements = statementsOf(text, &error);
    // A text the tokenizer cannot read goes to the server as it stands, which says why.
    const QString sql = statements.size() == 1 && error.isEmpty() ? statements.front().text : text.trimmed();
    if (sql.isEmpty()) return false;
    try {
        runStatement(sql);
    } catch (...) {
        // The half-made result is dropped before the rollback, and an error of the rollback itself
        // is swallowed so that the first one reaches the caller.
        closeResult();
        try {
            if (m_tr->isActive()) m_tr->rollback();
        } catch (...) {
        }
        throw;
    }
    DataSet* rows = result();
    if (rows && rows->isEmpty()) {
        closeResult();
        return false;
    }
    return rows != nullptr;
}

void TSqlConsole::runStatement(const QString& sql) {
    switch (controlOf(sql)) {
    case Control::Commit:
        if (m_tr->isActive()) m_tr->commit();
        return;
    case Control::Rollback:
        if (m_tr->isActive()) m_tr->rollback();
        return;
    case Control::Ignored:
        return;
    case Control::None:
        break;
    }
    db::Query q(*m_tr, sql);
    q.prepare();
    const db::StatementType type = q.statementType();
    if (type == db::StatementType::Select || type == db::StatementType::SelectForUpdate) {
        auto rows = std::make_unique<FibDataSet>(m_db);
        // Sharing the console's transaction lets the select see work that is not committed yet.
        rows->setReadTransaction(m_tr.get());
        rows->setUpdateTransaction(m_tr.get());
        rows->setAutoCommit(false);
        rows->setReadOnly(true);
        rows->setSelectSql(sql);
        rows->open();
        SetIsoDisplayFormats(*rows);
        // Handed over only once open() has succeeded, so a throw above leaves m_rows empty.
        m_rows = std::move(rows);
        return;
    }
    q.execute();
    if (type == db::StatementType::Insert || type == db::StatementType::Update ||
        type == db::StatementType::Delete)
        m_rowsAffected = q.rowsAffected();
    if (q.columnCount() == 0 || !q.hasRow()) return;
    // A procedure's outputs or a RETURNING clause: the one row, kept in memory.
    auto row = std::make_unique<MemTable>();
    const QVector<FieldDef> defs = FieldDefsOf(q);
    for (const FieldDef& d : defs) row->addField(d.name, d.type, d.size);
    row->open();
    row->append();
    for (int i = 0; i < defs.size(); ++i) row->setValue(i, q.value(i));
    row->post();
    // Set last, since the row is still being written above.
    row->setReadOnly(true);
    SetIsoDisplayFormats(*row);
    m_outputRow = std::move(row);
}

bool TSqlConsole::runScript(const QString& text, TSqlScriptFailure* failure,
                            const std::function<void(int)>& progress) {
    TSqlScriptFailure local;
    TSqlScriptFailure& f = failure ? *failure : local;
    // Clears what an earlier run left in the caller's structure.
    f = {};
    closeResult();
    QString error;
    const QVector<db::ScriptStatement> statements = statementsOf(text, &error);
    if (!error.isEmpty()) {
        // The statement that runs to the end of the text is the one left open.
        f.valid = false;
        f.text = error;
        if (!statements.isEmpty()) {
            f.line = statements.back().line;
            f.statement = statements.back().text;
        }
        // Nothing ran, so this exit leaves the transaction and its earlier uncommitted work alone.
        return false;
    }
    // "a\nb" and "a\nb\n" both count as two lines.
    const int lineCount = int(text.count(QLatin1Char('\n'))) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
    db::ScriptRunner runner(*m_tr);
    runner.progress = [&](int done, int) {
        if (!progress || done < 1) return;
        const int line = statements[done - 1].line;
        progress(lineCount > 0 ? std::min(100, line * 100 / lineCount) : line);
    };
    try {
        m_tr->ensureStarted();
        runner.run(statements);
        // No commit here: what the script leaves uncommitted waits for commit() or rollback().
        return true;
    } catch (const db::ScriptError& e) {
        f.line = e.line();
        f.text = e.causeMessage();
        // Statement numbers start at 1, so number 3 is statements[2]; a number outside the list
        // falls back to the error's own first line.
        const int index = e.statementNumber() - 1;
        f.statement = index >= 0 && index < statements.size() ? statements[index].text : e.firstLine();
    } catch (const db::DbError& e) {
        f.text = e.message();
    }
    try {
        if (m_tr->isActive()) m_tr->rollback();
    } catch (...) {
    }
    return false;
}

void TSqlConsole::commit() {
    closeResult();
    if (m_tr->isActive()) m_tr->commit();
}

void TSqlConsole::rollback() {
    closeResult();
    if (m_tr->isActive()) m_tr->rollback();
}

} // namespace kv
