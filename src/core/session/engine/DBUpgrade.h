#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kv::db {
class Database;
class Transaction;
} // namespace kv::db

namespace kv {

// A schema version: a date and a letter ordering the versions of one date. Letters
// compare as text, character by character ("AA" after "A" and before "B"); a null
// date is older than every version.
struct DBVersion {
    QDate date;
    QString letter;

    bool operator<(const DBVersion& other) const;
    bool operator==(const DBVersion& other) const { return date == other.date && letter == other.letter; }
    // "2011-04-02B": the date and the letter run together.
    QString text() const;
};

// One upgrade script: a row of UPDATES_GERAL / UPDATES_EMPRESAS or a file of db/updates.
struct DBUpdateScript {
    qint64 id = 0;
    DBVersion version;
    QString sql;
    // The whole text is one statement (a procedure body with ";" inside).
    bool especial = false;
};

// Why a schema operation failed: for a script, the version it belonged to (none
// for a new database), the statement and where it starts (-1 for a single
// statement), and the server's text. message() is the text for the user.
class DBSchemaError : public std::runtime_error {
public:
    enum class Kind {
        InvalidScript,   // the text does not parse; nothing of it ran
        StatementFailed, // a statement failed; the script was rolled back
        Locked,          // another program holds the database's version
        InvalidName,     // a company name that cannot name its database file
        Other,           // anything else (connection lost, file exists, ...)
    };
    DBSchemaError(Kind kind, const QString& message, std::optional<DBVersion> version = {}, int line = -1,
                  const QString& statement = {}, const QString& serverText = {});

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const std::optional<DBVersion>& version() const { return m_version; }
    int line() const { return m_line; }
    const QString& statement() const { return m_statement; }
    const QString& serverText() const { return m_serverText; }

private:
    Kind m_kind;
    QString m_message;
    std::optional<DBVersion> m_version;
    int m_line;
    QString m_statement;
    QString m_serverText;
};

// "Ocorreu um erro ao executar SQL: ..." with the line, the server's text and the statement.
QString sqlErrorText(int line, const QString& serverText, const QString& statement);

// Tells the user why an upgrade stopped: a script that does not parse as a warning,
// anything else (with its version, statement and the server's text) as an error.
void ReportUpgradeFailure(const DBSchemaError& e);

struct DBUpgradeProgress {
    DBVersion version;
    int script = 0;  // 1-based among the scripts due
    int scripts = 0; // how many are due
    int percent = 0; // of the current script's statements
    // "A aplicar a actualização nº: " + the date in the short format + "." + the letter.
    QString caption() const;
};

// Brings a database's schema up to date from its upgrade scripts (the work of the
// upgrade window, without the window). A script is due when its version is after
// the one in the target's SISTEMA; scripts run oldest first, each with the version
// stamp in one transaction and under a lock on the SISTEMA row, so that a failing
// script leaves the database as it was and two programs never apply one script
// twice. The first failure stops the upgrade.
class TDBUpgrade {
public:
    enum class UpdatesTable { Geral, Empresas };

    // Called when a script is about to start (before waiting for the lock) and
    // after each of its statements.
    std::function<void(const DBUpgradeProgress&)> progress;
    // Seconds to wait for another program's upgrade of the same database: -1 the
    // default lock time-out, tried again a few times; 0 not at all.
    int lockTimeout = -1;

    // The general database from UPDATES_GERAL, the company from UPDATES_EMPRESAS
    // (both tables of the system database). True when every due script was applied.
    bool ExecuteGeral(db::Database& system, db::Database& general);
    bool ExecuteWork(db::Database& system, db::Database& company);
    // Applies the scripts that are due, in version order.
    bool Execute(db::Database& target, QVector<DBUpdateScript> scripts);

    // Stops before the next script (AbortUpgrade); the current one finishes.
    void RequestAbort() { m_abort = true; }

    const std::optional<DBSchemaError>& lastError() const { return m_error; }
    int appliedCount() const { return m_applied; }
    // The target's version after the last run.
    const DBVersion& version() const { return m_version; }

    // The version in the target's SISTEMA: (null, "") without the table; the letter
    // is "A" when the table has no VER_CHAR.
    struct TargetState {
        bool hasSistema = false;
        bool hasLetter = false;
        DBVersion version;
    };
    static TargetState ReadVersion(db::Transaction& tr);
    // The scripts of a script table dated on or after `from` (all with a null date).
    static QVector<DBUpdateScript> LoadScripts(db::Database& system, UpdatesTable table, const QDate& from);
    static bool IsDue(const DBVersion& script, const DBVersion& current) { return current < script; }

private:
    bool run(db::Database& system, db::Database& target, UpdatesTable table);
    // Applies one script; false when another program applied it meanwhile.
    bool apply(db::Database& target, const DBUpdateScript& script, int index, int count);
    void lockVersion(db::Transaction& tr);
    void fail(const DBSchemaError& e);

    bool m_abort = false;
    int m_applied = 0;
    DBVersion m_version;
    std::optional<DBSchemaError> m_error;
};

} // namespace kv
