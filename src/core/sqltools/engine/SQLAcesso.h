#pragma once

#include "platform/db/Db.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <span>

namespace kv {

class DataSet;
class FibDataSet;
class MemTable;

// A button of the "Inserir SQL" menu: the text it puts in place of the editor's selection.
struct TSqlSnippet {
    const char* caption;
    const char* text;
};
std::span<const TSqlSnippet> SqlInsertSnippets();

// Dates and times of a result shown as "yyyy-mm-dd HH:nn:ss", "yyyy-mm-dd", "HH:nn:ss".
void SetIsoDisplayFormats(DataSet& dataSet);

// Why a script stopped: where, the error and the statement.
struct TSqlScriptFailure {
    bool valid = true; // false: the script does not parse and nothing ran
    int line = 0;
    QString text;
    QString statement;
};

// The SQL console's work on one database: commands and scripts in one transaction of
// its own, which only commit(), rollback(), a failure or the owner ends. Destroying the
// console rolls back what is still open.
class TSqlConsole {
public:
    explicit TSqlConsole(db::Database& db);
    ~TSqlConsole();
    TSqlConsole(const TSqlConsole&) = delete;
    TSqlConsole& operator=(const TSqlConsole&) = delete;

    // The statements of a text as the script tokenizer sees them (";" inside strings and
    // comments does not count).
    static QVector<db::ScriptStatement> statementsOf(const QString& text, QString* error = nullptr);
    // True when the text is one statement at most, with or without its ";".
    static bool isSingleCommand(const QString& text);

    // Runs the text as one statement. A select (or a statement that answers a row)
    // leaves its rows in result(); the answer says whether it gave any. A failure rolls
    // back all uncommitted work and is thrown again.
    bool runCommand(const QString& text);
    // The rows of the last command; null when it gave none.
    DataSet* result() const;
    void closeResult();
    // Rows the last insert, update or delete touched (-1 for other statements).
    int rowsAffected() const { return m_rowsAffected; }

    // Runs the statements one by one; progress gets the percentage of lines done. On
    // failure everything not committed is rolled back, *failure says why and the answer
    // is false. A script that does not parse runs nothing.
    bool runScript(const QString& text, TSqlScriptFailure* failure,
                   const std::function<void(int percent)>& progress = {});

    bool inTransaction() const { return m_tr->isActive(); }
    void commit();
    void rollback();
    db::Transaction& transaction() { return *m_tr; }
    db::Database& database() { return m_db; }

private:
    void runStatement(const QString& sql);

    db::Database& m_db;
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<FibDataSet> m_rows;
    std::unique_ptr<MemTable> m_outputRow;
    int m_rowsAffected = -1;
};

} // namespace kv
