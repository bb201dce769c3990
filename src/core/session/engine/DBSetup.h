#pragma once

#include "core/session/engine/DBUpgrade.h"
#include "platform/db/Database.h"

#include <QList>
#include <QString>
#include <QVector>
#include <functional>

namespace kv {

// Where the installation's databases are and how the client reaches them.
struct DbLocation {
    QString folder;           // the database folder (MainDBDir) as its server sees it
    QString server;           // empty: the embedded engine
    bool serverLinux = false; // a named server uses "/" (else "\"); local folders always do
    bool serverComum = false; // every company lives in the database folder of the server
    QString charset = QStringLiteral("ISO8859_1");
    QString user; // empty: SYSDBA
    QString password;

    QString separator() const;
    QString folderWithSeparator() const;
    QString generalFile() const; // folder + "kv_geral.fdb"
    QString systemFile() const;  // folder + "kelvamar.fdb"
    // The client's name for a database: "server:path", or the path alone.
    static QString connectionName(const QString& server, const QString& path);
    db::ConnectParams params(const QString& connection) const;
    db::ConnectParams generalParams() const { return params(connectionName(server, generalFile())); }
    db::ConnectParams systemParams() const { return params(connectionName(server, systemFile())); }
};

inline const QString kGeneralDatabaseName = QStringLiteral("kv_geral.fdb");
inline const QString kSystemDatabaseName = QStringLiteral("kelvamar.fdb");
inline const QString kFirstCompanyName = QStringLiteral("Empresa");

// What EMPRESAS says about a company's database.
struct CompanyRow {
    QString nome;
    QString localizacao;
    int serverTipo = 0;
    QString serverNome;
};

// A company's database as the program opens, creates and backs it up.
struct CompanyDatabase {
    QString fileName;   // DBFileName: the file as its server sees it
    QString serverName; // empty: embedded
    QString connection; // what the client connects to
    QString dbPath;     // the folder of the file
};

// A company name can name its database file unless it is empty, holds "/", "\"
// or ":", starts with ".", or names one of the program's own databases (any case).
bool isValidCompanyFileName(const QString& name, QString* why = nullptr);

// A name EMPRESAS can hold: not empty and within the connection's character set,
// so that the row keeps the name the file was made from.
bool isStorableCompanyName(const DbLocation& location, const QString& name, QString* why = nullptr);

// The one composition of a company's database location: LOCALIZACAO when set, else
// the database folder + NOME + ".fdb" (case kept); with serverComum, the database
// folder of the common server + the file's name. Throws DBSchemaError (InvalidName)
// when NOME has to name the file and cannot, or when the file would be the general
// or the system database.
CompanyDatabase companyDatabase(const DbLocation& location, const CompanyRow& row);

// The EMPRESAS name, other than exceptEmpresaId's, whose database is that file (file
// names compared in any case); empty when none.
QString companyUsingFile(db::Database& general, const DbLocation& location, const QString& fileName,
                         int exceptEmpresaId = -1);

// The folder holding general/, system/, company/ and updates/: "db" beside the
// program when present (an installed program), else the source tree's.
QString sqlSourceDir();
// The *.sql files of a folder in name order, joined: the script they make together.
QString readSqlFolder(const QString& folder);
// The company schema (SCRIPT_KELVAMAR): the files of <sqlDir>/company.
QString companySchemaScript(const QString& sqlDir);
// What SyncScripts copies from <sqlDir> into the system database, in one short text:
// the names, sizes and times of change of its files.
QString scriptsDigest(const QString& sqlDir);
// The upgrade scripts of a folder, files named "YYYY-MM-DD_L.sql" (L: capital
// letters); a first line "-- ESPECIAL" makes the file one statement. A missing
// folder has none; a badly named file throws DBSchemaError.
QVector<DBUpdateScript> readUpdateFolder(const QString& folder);

// A local database is made under its final name + this suffix and renamed into place
// when whole; a file with this suffix is never a usable database.
inline const QString kCreatingSuffix = QStringLiteral(".a-criar");
QString creatingFileName(const QString& file);
// Removes what creations interrupted by a crash left in the folder; answers how many.
int removeLeftoverCreations(const QString& folder);

// Creates a database (page size 16384, the location's character set), runs the script
// in it and then `finish` on it, all under the temporary name when the file is local;
// then the file takes its final name. Any failure drops the new file and throws
// (DBSchemaError naming the failing statement for the script); an existing local
// file is never touched. On a server the engine creates the file under its name.
void createDatabaseFromScript(const db::ConnectParams& target, const QString& script,
                              const std::function<void(int, int)>& progress = {},
                              const std::function<void(db::Database&)>& finish = {});

// Whether the database opens and is a whole company database (SISTEMA with its version,
// TAB_GERAL); *why says what is wrong.
bool isCompanyDatabase(const db::ConnectParams& target, QString* why = nullptr);

// Creates a company database from SCRIPT_KELVAMAR of the system database.
void CreateCompanyDatabase(db::Database& system, const db::ConnectParams& target,
                           const std::function<void(int, int)>& progress = {});

struct DBSetupReport {
    bool createdSystem = false;
    bool createdGeneral = false;
    bool createdCompanyFile = false;
    int empresaId = 0;
    QString companyFile;
    int systemScriptsApplied = 0;
    bool scriptsSynced = false; // SCRIPT_KELVAMAR or UPDATES_* were written
    int leftoversRemoved = 0;   // files of creations a crash interrupted
};

// The databases of an installation and their first run: free of windows and of
// global state; the data module calls it at start-up.
class DBSetup {
public:
    explicit DBSetup(DbLocation location, QString sqlDir = sqlSourceDir());

    const DbLocation& location() const { return m_location; }
    const QString& sqlDir() const { return m_sqlDir; }

    // Told of every statement while a database is created: the step's caption, the
    // statements run and their number. Nothing is told when nothing is created.
    using Progress = std::function<void(const QString& step, int done, int total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // What a start does before the general database is opened. On the embedded
    // engine, what interrupted creations left is removed, a missing system database is
    // created, and a missing general database is created with its first company (named
    // firstCompanyName): all of that or nothing. Then the system database follows db/: its own upgrade
    // scripts, the company schema and the upgrade scripts of the other two. Throws DBSchemaError or
    // db::DbError. Given `system`, the work goes through it and leaves it attached for
    // the caller, so a start attaches the system database once.
    DBSetupReport Prepare(const QString& firstCompanyName = kFirstCompanyName,
                          db::Database* system = nullptr);

    void CreateSystemDatabase();
    // Applies db/updates/system; answers how many scripts ran.
    int UpgradeSystemDatabase(db::Database& system);
    // SCRIPT_KELVAMAR and UPDATES_GERAL / UPDATES_EMPRESAS made equal to db/ (rows
    // of versions without a file are kept); true when something was written.
    bool SyncScripts(db::Database& system);

    // Creates a company: its database from SCRIPT_KELVAMAR, its EMPRESAS row (location
    // left empty, so the file follows the database folder) and access for the given
    // users. The row is committed only after the file is whole. A company file that
    // already exists is registered as it is when it is a whole company database, and
    // refused otherwise; a name another company's file has is refused. Nothing is
    // left behind on failure. Answers EMPRESA_ID.
    int CreateCompany(db::Database& system, db::Database& general, const QString& name,
                      const QList<int>& userIds, bool* createdFile = nullptr);

private:
    std::function<void(int, int)> stepProgress(const QString& step) const;

    DbLocation m_location;
    QString m_sqlDir;
    Progress m_progress;
};

} // namespace kv
