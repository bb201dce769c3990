#pragma once

// Backup archives of the installation's data (general database, report templates,
// company databases) and their restore. No widgets: TBackupsForm drives this.

#include "platform/db/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace kv {

inline constexpr int kRightBackup = 90110;
inline constexpr int kRightRestore = 90120;

// Shown in place of a company database file this computer cannot reach.
inline const QString kFicheiroInacessivel = QStringLiteral("! Ficheiro inacessível !");

// A backup or restore that did not happen; the message is for the user.
class BackupError : public std::runtime_error {
public:
    explicit BackupError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The user stopped the work through the progress callback.
class BackupCancelled : public BackupError {
public:
    BackupCancelled();
};

// The readable text of a failure (database, backup or other).
QString BackupFailureText(const std::exception& e);

// Bytes done of the total of the current archive; returning false cancels.
using BackupProgress = std::function<bool(qint64 done, qint64 total)>;

// How to attach to the database held in a local file (embedded engine by default).
using ConnectFor = std::function<db::ConnectParams(const QString& file)>;
db::ConnectParams EmbeddedConnect(const QString& file);

// Archives

// destDir + "/" + baseName + "_" + yyyyMMddHHmm + ".7z".
QString BackupArchiveName(const QString& destDir, const QString& baseName, const QDateTime& when);

// Writes a 7z archive (LZMA, normal level, no password) holding each file under its
// bare name. The archive appears complete or not at all.
void WriteBackupArchive(const QString& archivePath, const QStringList& files,
                        const BackupProgress& progress = {});

// Archives a database file that may be in use: the database is put in backup mode
// (ALTER DATABASE BEGIN BACKUP) through `connect` while its file is read, and always
// taken out of it again. The copy is restored with RestoreArchive, which fixes it up.
// A backup mode left by a copy that never finished is ended first (*endedAbandoned);
// a copy of the same file already running on this computer makes this one fail.
void WriteDatabaseArchive(const QString& archivePath, const QString& dbFile, const db::ConnectParams& connect,
                          const BackupProgress& progress = {}, bool* endedAbandoned = nullptr);

// Ends the backup mode a crash between BEGIN and END BACKUP left the database in,
// unless a copy of the file is running on this computer; true when it ended one.
bool EndAbandonedBackupMode(db::Database& d, const QString& dbFile);
// The log line saying so.
QString BackupModeEndedText(const QString& dbFile);

// The files lying directly in the folder (no sub-folders), sorted by name.
QStringList FilesInFolder(const QString& dir);

struct ArchiveEntry {
    QString name;
    qint64 size = 0;
};

// The entries of a 7z archive; throws BackupError for an unreadable archive or an
// entry that is not a plain file under a bare name.
QList<ArchiveEntry> ReadArchiveEntries(const QString& archivePath);

struct RestoreOptions {
    // The entries are database files: a target in use is refused, and a copy taken
    // in backup mode is fixed up before it replaces the target.
    bool databases = false;
    ConnectFor connectFor = EmbeddedConnect;
    // Asked before existing files are replaced; empty: they are not.
    std::function<bool(const QString& question)> confirmOverwrite;
    BackupProgress progress;
};

// Puts the one database of the archive in place of targetFile, whatever its name in
// the archive: the copy is extracted beside the target and must open before it takes
// the target's place; the previous file is kept until the restored one has opened.
// A target in use is refused.
void RestoreDatabaseFile(const QString& archivePath, const QString& targetFile,
                         const RestoreOptions& options);

// Extracts every entry into destDir under its own name. Everything is written under
// temporary names first and renamed over the targets only when all of it is sound,
// so a failure leaves the targets untouched. Returns the restored files.
QStringList RestoreArchive(const QString& archivePath, const QString& destDir, const RestoreOptions& options);

// Attachments to the database other than the one this call makes; throws BackupError
// when the file is held by another program.
int OtherAttachmentCount(const db::ConnectParams& connect);

// Clears the backup-lock state of a file copied while its database was in backup mode
// (the Firebird "nbackup -F" fix-up).
void FixupDatabaseCopy(const QString& file);

// The run of the window

struct BackupCompany {
    int empresaId = 0;
    QString nome;
    QString localizacao; // LOCALIZACAO
    int serverTipo = 0;  // SERVER_TIPO: 0 this computer, 1 a remote server
    QString serverNome;  // SERVER_NOME
};

// What decides where a company database lives, from the settings.
struct BackupPathRules {
    QString computerName; // this computer, upper case (GetComputerNameUpper)
    bool serverComum = false;
    QString mainDBServer; // empty: this computer
    QString mainDBDir;    // the database folder, without server
    bool serverLinux = true;
};

// The company database file as this computer reaches it (the composition used to open
// and create it), whether or not it exists; empty when it lives on another computer.
QString BackupCompanyFile(const BackupCompany& company, const BackupPathRules& rules);
// BackupCompanyFile when it is a readable file, else kFicheiroInacessivel.
QString BackupCompanyPath(const BackupCompany& company, const BackupPathRules& rules);
// The archive base name of a company database: the file-name part of its path.
QString BackupCompanyBaseName(const QString& path);

// Supplied by the data module.
struct BackupsContext {
    QString generalFile; // the general database's file
    QString reportsDir;
    QString backupsDir; // the first destination folder (made when missing)
    BackupPathRules rules;
    std::function<QList<BackupCompany>()> companies; // EMPRESAS as it stands now
    ConnectFor connectFor = EmbeddedConnect;
    // The program's own connections, closed while their file is being restored.
    std::function<void()> closeGeneral, openGeneral, closeCompany, openCompany;
    // Checks a right and tells the user when it is refused; empty: nothing is allowed.
    std::function<bool(int right)> allowed;
    // Asked before a restore replaces anything; empty: nothing is replaced.
    std::function<bool(const QString& question)> confirm;
    std::function<QDateTime()> now;
};

struct BackupsSelection {
    struct Company {
        int empresaId = 0;
        QString archive; // restore only
    };
    bool general = false;
    QString generalArchive;
    bool reports = false;
    QString reportsArchive;
    QList<Company> companies;
};

class BackupsEngine {
public:
    explicit BackupsEngine(BackupsContext context);

    const BackupsContext& context() const { return m_ctx; }
    void setLogger(std::function<void(const QString&)> logger) { m_logger = std::move(logger); }
    void setProgress(BackupProgress progress) { m_progress = std::move(progress); }

    // Both go on past a failed object (logged) and stop at a cancel; other errors
    // reopen what was closed, log the closing line and are passed on. They answer
    // false when an object was not done (the closing line then says so).
    bool runBackup(const BackupsSelection& selection, const QString& destDir);
    // Each object goes back to its own place: the general database and the companies
    // to their files, the reports to their folder, after one confirmation. An empty
    // selection or a ticked object without archive is refused (BackupError) before
    // anything is logged.
    bool runRestore(const BackupsSelection& selection);

    const QStringList& log() const { return m_log; }

private:
    void write(const QString& line);
    // Runs one object's work; false when it failed (logged with `failure`).
    bool attempt(const QString& failure, const std::function<void()>& work);
    void restoreDatabase(const QString& archive, const QString& target);
    void finish(const QString& ended, const QString& endedWithErrors);

    BackupsContext m_ctx;
    std::function<void(const QString&)> m_logger;
    BackupProgress m_progress;
    QStringList m_log;
    int m_failures = 0;
};

} // namespace kv
