/*
 * Creates the program's databases (system, general and one per company) and keeps the scripts
 * stored in the system database equal to the SQL files. Prepare runs the whole start: it clears
 * unfinished files, makes and upgrades the system database, syncs the scripts and, when there is
 * no general database, makes it together with the first company. Company databases are built from
 * the script stored in the system database, so SyncScripts has to run before CreateCompany. Every
 * new database goes through createDatabaseFromScript, which gives a local file its final name only
 * when it is complete.
 */
#include "core/session/engine/DBSetup.h"

#include "core/CoreSql.h"

#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kv {

using namespace kv::db;

namespace {

// Reads the file as UTF-8 and throws when it does not open, so that a missing script is not taken
// for an empty one.
QString readTextFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DBSchemaError(
            DBSchemaError::Kind::Other,
            QStringLiteral("Não foi possível ler o ficheiro %1.").arg(QDir::toNativeSeparators(path)));
    return QString::fromUtf8(f.readAll());
}

// Compared by character code, so the order is the same on every computer whatever its language. It
// matters because the files are run in it: "010_b.sql" comes before "020_a.sql".
QStringList sqlFileNames(const QString& folder) {
    QStringList names = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return names;
}

// The local file behind a connection name, empty when a server holds it.
QString localFile(const ConnectParams& p) {
    // Callers use the empty answer to leave out the checks on files, which mean nothing for a path
    // on another computer.
    QString host, path;
    Database::splitConnectionString(p.database, &host, &path);
    return host.isEmpty() ? path : QString();
}

// What was written to the file (or to a folder's list of names) is on the disk when this
// returns; false when the system says it could not be.
bool syncToDisk(const QString& path, bool folder = false) {
    // fsync works on the file, not on the descriptor that wrote it, so opening it again for
    // reading is enough to flush what the engine wrote.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Drops a database we have just made; when the engine cannot, the file goes.
void discard(Database& db, const QString& file) {
    // Errors of the database are swallowed here, since this runs while another failure is being
    // handled and that one should reach the user. With an empty file name (a server's database)
    // only the drop is tried.
    try {
        if (db.isConnected()) db.drop();
    } catch (const DbError&) {
        try {
            db.detach();
        } catch (const DbError&) {
        }
    }
    if (!file.isEmpty() && QFileInfo::exists(file)) QFile::remove(file);
}

// Ignores case, so "GERAL.FDB" and "geral.fdb" would count as the same name.
bool ownDatabaseFile(const QString& bareName) {
    return bareName.compare(kGeneralDatabaseName, Qt::CaseInsensitive) == 0 ||
           bareName.compare(kSystemDatabaseName, Qt::CaseInsensitive) == 0;
}

// A table name cannot be a query parameter, so it is put into the SQL text; it comes from these
// two constants.
QString scriptTableName(TDBUpgrade::UpdatesTable t) {
    return t == TDBUpgrade::UpdatesTable::Geral ? QStringLiteral("UPDATES_GERAL")
                                                : QStringLiteral("UPDATES_EMPRESAS");
}

} // namespace

QString DbLocation::separator() const {
    // Without a server the files are on this computer, hence "/"; a server that is not Linux gets
    // a backslash.
    return server.isEmpty() || serverLinux ? QStringLiteral("/") : QStringLiteral("\\");
}

QString DbLocation::folderWithSeparator() const {
    // "/dados" becomes "/dados/", and a folder that already ends in the separator is left as it
    // is.
    const QString sep = separator();
    return folder.endsWith(sep) ? folder : folder + sep;
}

QString DbLocation::generalFile() const {
    return folderWithSeparator() + kGeneralDatabaseName;
}

QString DbLocation::systemFile() const {
    return folderWithSeparator() + kSystemDatabaseName;
}

QString DbLocation::connectionName(const QString& server, const QString& path) {
    // Server "srv" and path "/dados/a.fdb" give "srv:/dados/a.fdb"; without a server the path
    // alone is the name.
    return server.isEmpty() ? path : server + QLatin1Char(':') + path;
}

ConnectParams DbLocation::params(const QString& connection) const {
    ConnectParams p;
    p.database = connection;
    // A location that names no character set connects as ISO8859_1.
    p.charset = charset.isEmpty() ? QStringLiteral("ISO8859_1") : charset;
    p.user = user;
    p.password = password;
    return p;
}

bool isValidCompanyFileName(const QString& name, QString* why) {
    // The name becomes a file name with ".fdb" added. A slash or backslash would lead into another
    // folder, and a colon would read as a server name. `why` is filled in every case, and is empty
    // when the name is accepted.
    QString reason;
    if (name.trimmed().isEmpty())
        reason = QStringLiteral("O nome da empresa está vazio.");
    else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
             name.contains(QLatin1Char(':')))
        reason = QStringLiteral("O nome da empresa \"%1\" não pode conter \"/\", \"\\\" ou \":\".").arg(name);
    else if (name.startsWith(QLatin1Char('.')))
        reason = QStringLiteral("O nome da empresa \"%1\" não pode começar por \".\".").arg(name);
    else if (ownDatabaseFile(name + QStringLiteral(".fdb")))
        reason = QStringLiteral("O nome \"%1\" é o de uma base de dados do programa: escolha outro nome.")
                     .arg(name);
    if (why) *why = reason;
    return reason.isEmpty();
}

bool isStorableCompanyName(const DbLocation& location, const QString& name, QString* why) {
    // The name is also stored as text in the general database, so it must fit the character set
    // there, which is a separate question from being a good file name.
    QString reason;
    if (name.trimmed().isEmpty())
        reason = QStringLiteral("O nome da empresa está vazio.");
    else if (!Database::canEncode(location.charset, name))
        reason = QStringLiteral("O nome da empresa \"%1\" tem caracteres que a base de dados não guarda "
                                "(conjunto de caracteres %2): use só letras, algarismos e sinais comuns.")
                     .arg(name, location.charset);
    if (why) *why = reason;
    return reason.isEmpty();
}

QString companyUsingFile(Database& general, const DbLocation& location, const QString& fileName,
                         int exceptEmpresaId) {
    // Each company is resolved by companyDatabase before comparing, so a row with a written path
    // and a row whose file follows from its name are found to share a file. `exceptEmpresaId`
    // leaves out the company being edited, which would otherwise clash with itself.
    Transaction tr(general, TransactionOptions::reading());
    Query q(tr, CoreSql("DBSetup.SelectEmpresas"));
    q.execute();
    while (q.next()) {
        if (q.value(0).toInt() == exceptEmpresaId) continue;
        try {
            const CompanyDatabase other =
                companyDatabase(location, CompanyRow{q.value(1).toString(), q.value(2).toString(),
                                                     q.value(3).toInt(), q.value(4).toString()});
            if (other.fileName.compare(fileName, Qt::CaseInsensitive) == 0) return q.value(1).toString();
        } catch (const DBSchemaError&) {
            // A row that names no file shares none.
        }
    }
    return {};
}

// Works out where a company's database is: from its stored path or, without one, from its name in
// the common folder. Throws InvalidName when the name cannot be a file or when the result is one
// of the program's own databases.
CompanyDatabase companyDatabase(const DbLocation& location, const CompanyRow& row) {
    CompanyDatabase out;
    QString file = row.localizacao.trimmed();
    if (file.isEmpty()) {
        QString why;
        if (!isValidCompanyFileName(row.nome, &why))
            throw DBSchemaError(DBSchemaError::Kind::InvalidName, why);
        file = location.folderWithSeparator() + row.nome + QStringLiteral(".fdb");
    }
    if (location.serverComum) {
        static const QRegularExpression lastSeparator(QStringLiteral("[\\\\/:]"));
        // With a common server only the file's bare name counts: "D:\Dados\ABC.fdb" in the folder
        // "/srv/kv" becomes "/srv/kv/ABC.fdb". Without a separator lastIndexOf gives -1, and
        // mid(0) keeps the whole name.
        const QString bare = file.mid(file.lastIndexOf(lastSeparator) + 1);
        out.fileName = location.folderWithSeparator() + bare;
        out.serverName = location.server;
    } else {
        out.fileName = file;
        // Type 0 means this computer, so a server name left in the row is ignored.
        out.serverName = row.serverTipo == 0 ? QString() : row.serverNome.trimmed();
    }
    // Checked on the resolved file, because a stored path can lead to the program's databases even
    // when the company's name is a good one. The same path on another server is another file, so
    // the server must match too.
    if (out.serverName.compare(location.server, Qt::CaseInsensitive) == 0 &&
        (out.fileName.compare(location.generalFile(), Qt::CaseInsensitive) == 0 ||
         out.fileName.compare(location.systemFile(), Qt::CaseInsensitive) == 0))
        throw DBSchemaError(
            DBSchemaError::Kind::InvalidName,
            QStringLiteral("A empresa \"%1\" não pode usar a base de dados %2, que é do programa.")
                .arg(row.nome, out.fileName));
    out.connection = DbLocation::connectionName(out.serverName, out.fileName);
    static const QRegularExpression anySeparator(QStringLiteral("[\\\\/]"));
    // The folder without its last separator: "/dados/ABC.fdb" gives "/dados". A name without
    // separators gives an empty path, since max() turns the -1 into 0.
    out.dbPath = out.fileName.left(std::max<qsizetype>(out.fileName.lastIndexOf(anySeparator), 0));
    return out;
}

QString sqlSourceDir() {
    // The program's own folder is known only once an application object exists. The "db" folder
    // beside the program is taken when it holds "company"; otherwise the path fixed at build time
    // is used.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/db");
        if (QFileInfo(installed + QStringLiteral("/company")).isDir()) return installed;
    }
    return QStringLiteral(KV_DB_SOURCE_DIR);
}

QString readSqlFolder(const QString& folder) {
    const QStringList names = sqlFileNames(folder);
    // An empty or missing folder is an error, as an empty script would make a database without
    // tables.
    if (names.isEmpty())
        throw DBSchemaError(
            DBSchemaError::Kind::Other,
            QStringLiteral("Não há scripts SQL na pasta %1.").arg(QDir::toNativeSeparators(folder)));
    QString out;
    for (const QString& name : names) {
        const QString text = readTextFile(folder + QLatin1Char('/') + name);
        out += text;
        // Without this a file ending in a "--" comment and no line break would swallow the first
        // line of the next file.
        if (!text.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
    }
    return out;
}

QString companySchemaScript(const QString& sqlDir) {
    return readSqlFolder(sqlDir + QStringLiteral("/company"));
}

QVector<DBUpdateScript> readUpdateFolder(const QString& folder) {
    // "2024-03-05_B.sql" gives that date and the letter B. "2024-02-30_A.sql" fits the pattern but
    // is no date, and is refused as well. One bad name stops the whole reading, so that no update
    // is left out unnoticed.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})_([A-Z]+)\\.sql$"));
    QVector<DBUpdateScript> out;
    for (const QString& name : sqlFileNames(folder)) {
        const auto m = pattern.match(name);
        const QDate date = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (!date.isValid())
            throw DBSchemaError(
                DBSchemaError::Kind::Other,
                QStringLiteral("O script de actualização %1 não tem um nome válido (AAAA-MM-DD_L.sql).")
                    .arg(QDir::toNativeSeparators(folder + QLatin1Char('/') + name)));
        DBUpdateScript s;
        s.version = {date, m.captured(2)};
        s.sql = readTextFile(folder + QLatin1Char('/') + name);
        // The mark counts only as the very first characters of the file; a blank line before it
        // makes the script an ordinary one.
        s.especial = s.sql.startsWith(QStringLiteral("-- ESPECIAL"));
        out.append(s);
    }
    return out;
}

QString creatingFileName(const QString& file) {
    // The suffix goes after the full name, extension included, which is what
    // removeLeftoverCreations looks for.
    return file + kCreatingSuffix;
}

// Counts only the files really deleted. One that cannot be deleted stays, and
// createDatabaseFromScript reports it if it needs the same name.
int removeLeftoverCreations(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*") + kCreatingSuffix}, QDir::Files | QDir::Hidden | QDir::System))
        if (QFile::remove(dir.filePath(name))) ++removed;
    return removed;
}

// Builds a database from a script and leaves either a whole one or none. `finish` runs after the
// schema is committed, while the database is still attached and a local one still has its
// temporary name; an exception from it throws the new database away.
void createDatabaseFromScript(const ConnectParams& target, const QString& script,
                              const std::function<void(int, int)>& progress,
                              const std::function<void(Database&)>& finish) {
    // The script is parsed before the disk is touched, so one with errors leaves nothing behind.
    QString parseError;
    const QVector<ScriptStatement> statements = parseScript(script, &parseError);
    if (!parseError.isEmpty())
        throw DBSchemaError(DBSchemaError::Kind::InvalidScript,
                            QStringLiteral("O script SQL para a criação da base de dados contém erros!\n") +
                                parseError,
                            {}, -1, {}, parseError);
    const QString file = localFile(target);
    // Looked at early to spare the long build; the final link() settles it for a file that appears
    // meanwhile.
    if (!file.isEmpty() && QFileInfo::exists(file))
        throw DBSchemaError(
            DBSchemaError::Kind::Other,
            QStringLiteral("Já existe a base de dados %1.").arg(QDir::toNativeSeparators(file)));
    // A local database is made under a temporary name and takes its own only when
    // whole, so that a file under the final name is never half made.
    ConnectParams making = target;
    QString temp;
    if (!file.isEmpty()) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        temp = creatingFileName(file);
        // A leftover of the same name from an interrupted run would make the creation fail, so it
        // goes first.
        if (QFileInfo::exists(temp) && !QFile::remove(temp))
            throw DBSchemaError(
                DBSchemaError::Kind::Other,
                QStringLiteral("Não foi possível apagar %1.").arg(QDir::toNativeSeparators(temp)));
        making.database = temp;
    }

    // Built without forced writes: each of the schema's thousands of page writes would wait
    // for the disk (some 650 MB for a first run's three databases). They are turned on, and
    // the file flushed once, before the database takes its name.
    Database db;
    db.create(making, 16384, false);
    // What discard() deletes on failure: the temporary file, or nothing by name when a server
    // holds the database.
    const QString made = temp.isEmpty() ? file : temp;
    try {
        Transaction tr(db);
        ScriptRunner runner(tr);
        runner.progress = progress;
        runner.run(statements);
        tr.commit();
        if (finish) finish(db);
        db.detach();
        // Works on the detached database by its temporary name. Forced writes hold only for what
        // is written from now on, so the pages written before still need the flush that follows.
        setForcedWrites(making, true);
        if (!temp.isEmpty() && !syncToDisk(temp))
            throw DbError(ErrorKind::Other, QStringLiteral("Não foi possível gravar %1 no disco: %2")
                                                .arg(QDir::toNativeSeparators(file),
                                                     QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const ScriptError& e) {
        discard(db, made);
        // Statements are numbered from 1 and the list from 0. value() gives an empty statement
        // when the number is out of range, where operator[] would fail.
        const QString statement = statements.value(e.statementNumber() - 1).text;
        throw DBSchemaError(DBSchemaError::Kind::StatementFailed,
                            sqlErrorText(e.line(), e.causeMessage(), statement), {}, e.line(), statement,
                            e.causeMessage());
    } catch (const DbError& e) {
        discard(db, made);
        throw DBSchemaError(DBSchemaError::Kind::Other, e.message(), {}, -1, e.statement(), e.message());
    } catch (...) {
        // Other exceptions, such as those thrown by `finish`, keep their type and text; only the
        // new database is removed.
        discard(db, made);
        throw;
    }
    // A server's database was created under its final name, so there is nothing to rename.
    if (temp.isEmpty()) return;
    // link() never replaces a file that appeared meanwhile; the temporary name goes after.
    const QByteArray from = QFile::encodeName(temp), to = QFile::encodeName(file);
    if (::link(from.constData(), to.constData()) != 0) {
        // Copied at once, because the calls below may change errno.
        int error = errno;
        // A file system without hard links: the name is checked, then taken.
        if (error != EEXIST && !QFileInfo::exists(file) && ::rename(from.constData(), to.constData()) == 0) {
            // The folder is flushed too, since the new name is an entry of the folder and not part
            // of the file.
            syncToDisk(QFileInfo(file).absolutePath(), true);
            return;
        }
        // A file that turned up under the final name is the real reason, so the user reads that it
        // exists and not what link() said.
        if (error != EEXIST && QFileInfo::exists(file)) error = EEXIST;
        QFile::remove(temp);
        throw DBSchemaError(
            DBSchemaError::Kind::Other,
            error == EEXIST
                ? QStringLiteral("Já existe a base de dados %1.").arg(QDir::toNativeSeparators(file))
                : QStringLiteral("Não foi possível criar a base de dados %1: %2")
                      .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(error))));
    }
    // Both names now lead to the same file, so removing the temporary one leaves the data in
    // place.
    QFile::remove(temp);
    syncToDisk(QFileInfo(file).absolutePath(), true); // the new name kept through a crash
}

bool isCompanyDatabase(const ConnectParams& target, QString* why) {
    // A failure to open or to read becomes a reason and the answer false, so the caller can tell a
    // foreign or damaged file from a company without catching DbError.
    QString reason;
    try {
        Database db;
        db.attach(target);
        {
            // The transaction and the query end with this block, before the database is detached.
            Transaction tr(db, TransactionOptions::reading());
            const TDBUpgrade::TargetState st = TDBUpgrade::ReadVersion(tr);
            Query q(tr, CoreSql("DBSetup.SelectRdbrelations"));
            q.execute();
            // All three are needed: the SISTEMA table, a valid version date in it and a row from
            // the last query. A file that merely opens as a database is not enough.
            if (!st.hasSistema || !st.version.date.isValid() || !q.next())
                reason = QStringLiteral("O ficheiro %1 não é uma base de dados de empresa completa.")
                             .arg(QDir::toNativeSeparators(target.database));
        }
        db.detach();
    } catch (const DbError& e) {
        reason = QStringLiteral("O ficheiro %1 não abre como base de dados de empresa: %2")
                     .arg(QDir::toNativeSeparators(target.database), e.message());
    }
    if (why) *why = reason;
    return reason.isEmpty();
}

void CreateCompanyDatabase(Database& system, const ConnectParams& target,
                           const std::function<void(int, int)>& progress) {
    // Takes the schema from the system database and not from the files, and ends that transaction
    // before the long creation begins.
    QString script;
    {
        Transaction tr(system, TransactionOptions::reading());
        Query q(tr, CoreSql("DBSetup.SelectSistema"));
        q.execute();
        if (q.next()) script = q.value(0).toString();
        q.close();
        tr.commit();
    }
    // A missing row and a blank script are refused alike.
    if (script.trimmed().isEmpty())
        throw DBSchemaError(
            DBSchemaError::Kind::Other,
            QStringLiteral("A base de dados de sistema não tem o script de criação de empresas."));
    createDatabaseFromScript(target, script, progress);
}

DBSetup::DBSetup(DbLocation location, QString sqlDir)
    : m_location(std::move(location)), m_sqlDir(std::move(sqlDir)) {}

std::function<void(int, int)> DBSetup::stepProgress(const QString& step) const {
    // Without a listener the answer is an empty function. Otherwise it binds the step's text to
    // the counts; it keeps `this`, so it must not outlive the DBSetup.
    if (!m_progress) return {};
    return [this, step](int done, int total) { m_progress(step, done, total); };
}

void DBSetup::CreateSystemDatabase() {
    // Built straight from the files, because the system database is itself the place where the
    // other scripts are kept.
    createDatabaseFromScript(m_location.systemParams(), readSqlFolder(m_sqlDir + QStringLiteral("/system")),
                             stepProgress(QStringLiteral("A criar a base de dados do sistema")));
}

int DBSetup::UpgradeSystemDatabase(Database& system) {
    TDBUpgrade upgrade;
    // The updates of the system database are read from their folder each time; only those of the
    // general and company databases are stored in tables.
    if (!upgrade.Execute(system, readUpdateFolder(m_sqlDir + QStringLiteral("/updates/system"))))
        throw *upgrade.lastError();
    return upgrade.appliedCount();
}

QString scriptsDigest(const QString& sqlDir) {
    // Names, sizes and times of change only: hashing the texts costs more than the
    // comparison it spares. A file written anew has a new time, and a digest that
    // differs only costs one full comparison.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Just the folders SyncScripts copies into the system database. The folder is part of each
    // line, so moving a file from one to the other changes the digest.
    for (const QString& sub :
         {QStringLiteral("company"), QStringLiteral("updates/general"), QStringLiteral("updates/company")}) {
        // Sorted by name, since the digest depends on the order in which the lines are added.
        const QFileInfoList files = QDir(sqlDir + QLatin1Char('/') + sub)
                                        .entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QFileInfo& f : files)
            hash.addData(QStringLiteral("%1/%2 %3 %4\n")
                             .arg(sub, f.fileName())
                             .arg(f.size())
                             .arg(f.lastModified().toMSecsSinceEpoch())
                             .toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool DBSetup::SyncScripts(Database& system) {
    // Every start asks this; the texts are compared only when the files are not the
    // ones the system database last took, or when anything wrote the texts since (an
    // older program on another computer writes its own, without a digest).
    const QString digest = scriptsDigest(m_sqlDir);
    {
        Transaction tr(system, TransactionOptions::reading());
        Query q(tr, CoreSql("DBSetup.SelectScriptsDigest"));
        q.execute();
        // A missing row or a NULL digest counts as different and leads to the full comparison.
        const bool same = q.next() && !q.isNull(0) && q.value(0).toString() == digest;
        q.close();
        tr.commit();
        if (same) return false;
    }
    // All files are read before the writing transaction opens, so an unreadable file or a bad name
    // stops the sync before it has changed anything.
    const QString schema = companySchemaScript(m_sqlDir);
    const QVector<DBUpdateScript> geral = readUpdateFolder(m_sqlDir + QStringLiteral("/updates/general"));
    const QVector<DBUpdateScript> empresas = readUpdateFolder(m_sqlDir + QStringLiteral("/updates/company"));

    bool changed = false;
    // The texts and their digest are committed together. A digest saved without its texts would
    // make the next starts skip them.
    Transaction tr(system, TransactionOptions::writing());
    TransactionScope scope(tr);
    {
        Query q(tr, CoreSql("DBSetup.SelectSistema2"));
        q.execute();
        const bool hasRow = q.next();
        const QString stored = hasRow ? q.value(0).toString() : QString();
        q.close();
        // The row is inserted when there is none and updated when the text differs in any
        // character; an equal text is not written.
        if (!hasRow || stored != schema) {
            Query w(tr, hasRow ? CoreSql("DBSetup.UpdateSistema") : CoreSql("DBSetup.InsertSistema"));
            w.setParam(QStringLiteral("S"), schema);
            w.execute();
            changed = true;
        }
    }
    const std::pair<TDBUpgrade::UpdatesTable, const QVector<DBUpdateScript>*> tables[] = {
        {TDBUpgrade::UpdatesTable::Geral, &geral}, {TDBUpgrade::UpdatesTable::Empresas, &empresas}};
    for (const auto& [table, files] : tables) {
        const QString name = scriptTableName(table);
        QHash<QString, DBUpdateScript> stored;
        {
            Query q(tr, QStringLiteral("SELECT ID, VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT, ESPECIAL FROM ") +
                            name);
            q.execute();
            while (q.next()) {
                DBUpdateScript s;
                s.id = q.value(0).toLongLong();
                // The letter is trimmed so that a value padded with blanks gives the same version
                // text as the file name, which is the key on both sides.
                s.version = {q.value(1).toDate(), q.value(2).toString().trimmed()};
                s.sql = q.value(3).toString();
                s.especial = !q.isNull(4) && q.value(4).toInt() == 1;
                stored.insert(s.version.text(), s);
            }
        }
        for (const DBUpdateScript& f : *files) {
            const auto it = stored.constFind(f.version.text());
            // Only new or changed scripts are written. A stored script that has no file any more
            // is left in the table.
            if (it != stored.constEnd() && it->sql == f.sql && it->especial == f.especial) continue;
            Query w(tr,
                    it == stored.constEnd()
                        ? QStringLiteral("INSERT INTO %1 (VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT, ESPECIAL) "
                                         "VALUES (:D, :L, :S, :E)")
                              .arg(name)
                        : QStringLiteral("UPDATE %1 SET SQL_SCRIPT = :S, ESPECIAL = :E "
                                         "WHERE VERSAO_DATA = :D AND VERSAO_LETRA = :L")
                              .arg(name));
            w.setParam(QStringLiteral("D"), f.version.date);
            w.setParam(QStringLiteral("L"), f.version.letter);
            w.setParam(QStringLiteral("S"), f.sql);
            w.setParam(QStringLiteral("E"), f.especial ? 1 : 0);
            w.execute();
            changed = true;
        }
    }
    {
        // Written even when no text changed, so that files with only new times do not bring on the
        // comparison at every start. The digest was taken before the files were read: a file
        // changed in between differs from it next time.
        Query w(tr, CoreSql("DBSetup.UpdateScriptsDigest"));
        w.setParam(QStringLiteral("H"), digest);
        w.execute();
    }
    scope.commit();
    // True only when a text or a mark was written; a new digest alone does not count.
    return changed;
}

// Registers a company, gives the users access to it and makes its database, or takes over a
// complete one already there. The rows are committed last, after the database is known to be good,
// so the general database does not list a company without one.
int DBSetup::CreateCompany(Database& system, Database& general, const QString& name,
                           const QList<int>& userIds, bool* createdFile) {
    if (createdFile) *createdFile = false;
    QString why;
    if (!isStorableCompanyName(m_location, name, &why))
        throw DBSchemaError(DBSchemaError::Kind::InvalidName, why);
    // No path and server type 0: the file follows from the name and the location alone, as it will
    // later for the stored row.
    const CompanyDatabase target = companyDatabase(m_location, CompanyRow{name, {}, 0, {}});
    // Asked before the insert, so the new company cannot be found as the user of its own file.
    const QString other = companyUsingFile(general, m_location, target.fileName);
    if (!other.isEmpty())
        throw DBSchemaError(DBSchemaError::Kind::InvalidName,
                            QStringLiteral("A base de dados %1 já é da empresa \"%2\".")
                                .arg(QDir::toNativeSeparators(target.fileName), other));

    Transaction tr(general, TransactionOptions::writing());
    TransactionScope scope(tr);
    int empresaId = 0;
    {
        Query ins(tr, CoreSql("DBSetup.InsertEmpresas"));
        ins.setParam(QStringLiteral("NOME"), name);
        ins.execute();
        empresaId = ins.value(0).toInt();
    }
    for (int userId : userIds) {
        StoredProc sp(tr, QStringLiteral("USER_EMPRESAS_IU"));
        sp.setParam(QStringLiteral("USER_ID"), userId);
        sp.setParam(QStringLiteral("EMPRESA_ID"), empresaId);
        sp.execute();
        // Any result but 1 stops everything, so a company is not left with only some of its users.
        if (sp.output(QStringLiteral("RESULTADO")).toInt() != 1)
            throw DBSchemaError(DBSchemaError::Kind::Other,
                                QStringLiteral("O utilizador %1 não existe.").arg(userId));
    }

    // On a server the engine itself refuses to create over an existing file.
    const QString file =
        m_location.server.isEmpty() && target.serverName.isEmpty() ? target.fileName : QString();
    // An empty `file` means that a server is involved and this computer cannot look, so creation
    // is tried. A local file that exists is not replaced: it must pass isCompanyDatabase, and is
    // then used as it is.
    const bool create = file.isEmpty() || !QFileInfo::exists(file);
    if (create)
        CreateCompanyDatabase(system, m_location.params(target.connection),
                              stepProgress(QStringLiteral("A criar a empresa %1").arg(name)));
    else if (!isCompanyDatabase(m_location.params(target.connection), &why))
        // Not ours to replace: it may be someone's data under a clashing name.
        throw DBSchemaError(DBSchemaError::Kind::Other,
                            why + QStringLiteral(" Mude-lhe o nome ou apague-o e tente de novo."));
    try {
        scope.commit();
    } catch (const DbError&) {
        // Only a database made in this call is removed; one that was already there stays. If
        // attaching fails, discard() can still delete the local file by its name.
        if (create) {
            Database made;
            try {
                made.attach(m_location.params(target.connection));
            } catch (const DbError&) {
            }
            discard(made, file);
        }
        throw;
    }
    // Set at the very end, so after an exception it still holds the false given at the start.
    if (createdFile) *createdFile = create;
    return empresaId;
}

// Brings the databases to a usable state at the start and reports what was done. Files are looked
// for and created only without a server; with one, the system database must exist already and is
// just upgraded and synced.
DBSetupReport DBSetup::Prepare(const QString& firstCompanyName, Database* callersSystem) {
    DBSetupReport report;
    const bool embedded = m_location.server.isEmpty();
    bool makeGeneral = false;
    if (embedded) {
        QDir().mkpath(m_location.folder);
        // Cleared before anything is built, so that no file of this run carries the suffix yet.
        report.leftoversRemoved = removeLeftoverCreations(m_location.folder);
        if (!QFileInfo::exists(m_location.systemFile())) {
            CreateSystemDatabase();
            report.createdSystem = true;
        }
        // Only noted here. The general database is made last, because its first company needs the
        // scripts in the system database.
        makeGeneral = !QFileInfo::exists(m_location.generalFile());
    }

    Database ownSystem;
    // A caller's connection is used as given and attached if it is not yet; otherwise Prepare
    // opens its own.
    Database& system = callersSystem ? *callersSystem : ownSystem;
    if (!system.isConnected()) system.attach(m_location.systemParams());
    // The upgrade comes before the sync, which reads and writes tables the updates may change.
    report.systemScriptsApplied = UpgradeSystemDatabase(system);
    report.scriptsSynced = SyncScripts(system);

    if (makeGeneral) {
        // The general database takes its name only with its first company registered:
        // without one it would never get one.
        createDatabaseFromScript(
            m_location.generalParams(), readSqlFolder(m_sqlDir + QStringLiteral("/general")),
            stepProgress(QStringLiteral("A criar a base de dados geral")), [&](Database& general) {
                // The users found in the new general database get access to the first company.
                // They are read in a transaction of their own, ended before CreateCompany opens
                // its writing one.
                QList<int> admins;
                {
                    Transaction tr(general, TransactionOptions::reading());
                    Query q(tr, CoreSql("DBSetup.SelectUsers"));
                    q.execute();
                    while (q.next()) admins.append(q.value(0).toInt());
                    tr.commit();
                }
                bool createdFile = false;
                // If this throws, the general database is discarded with it, and the next start
                // finds none and tries again. A company file already finished by then is
                // recognised and taken over by CreateCompany.
                report.empresaId = CreateCompany(system, general, firstCompanyName, admins, &createdFile);
                report.createdCompanyFile = createdFile;
                report.companyFile =
                    companyDatabase(m_location, CompanyRow{firstCompanyName, {}, 0, {}}).fileName;
            });
        report.createdGeneral = true;
    }
    // A caller's connection is left open, even when it was attached here.
    if (!callersSystem) system.detach();
    return report;
}

} // namespace kv
