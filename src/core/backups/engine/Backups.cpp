/*
 * Makes and restores 7z copies of Firebird databases and of a folder of report files. The free
 * functions do the work on one archive, and BackupsEngine runs them over what the user ticked,
 * keeping a log and a count of failures. New content is written under a temporary name beside its
 * destination and renamed over it once complete, so a failed or cancelled step leaves the earlier
 * file there. A database is copied while in backup mode, under a lock that keeps other copies of
 * it out. Errors travel as exceptions, and a cancellation is one too, which ends the whole run
 * instead of one object.
 */
#include "core/backups/engine/Backups.h"

#include "core/CoreSql.h"

#include "core/common/engine/Files.h"
#include "core/session/engine/DBSetup.h"
#include "platform/db/Db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr qint64 kChunk = 256 * 1024; // small enough for the progress to move often

const QString kBackupStarted = QStringLiteral("CÓPIAS DE SEGURANÇA INICIADAS.");
const QString kBackupEnded = QStringLiteral("CÓPIAS DE SEGURANÇA TERMINADAS.");
const QString kRestoreStarted = QStringLiteral("REPOSIÇÃO DE CÓPIAS DE SEGURANÇA INICIADAS.");
const QString kRestoreEnded = QStringLiteral("REPOSIÇÃO DE CÓPIAS DE SEGURANÇA TERMINADAS.");
const QString kBackupEndedWithErrors =
    QStringLiteral("CÓPIAS DE SEGURANÇA TERMINADAS COM ERROS: %1 objecto(s) sem cópia.");
const QString kRestoreEndedWithErrors =
    QStringLiteral("REPOSIÇÃO DE CÓPIAS DE SEGURANÇA TERMINADA COM ERROS: %1 objecto(s) não reposto(s).");

// Counts bytes against a total fixed beforehand and throws BackupCancelled when the callback
// answers false, which unwinds through the archive classes and drops their temporary files. A file
// of 600 KiB reports 0, 256, 512 and 600 KiB. The callback is held by reference and must outlive
// the counter.
class Progress {
public:
    // The report of zero lets the user cancel before the first byte is handled.
    Progress(const BackupProgress& callback, qint64 total) : m_callback(callback), m_total(total) { step(0); }
    void step(qint64 bytes) {
        m_done += bytes;
        if (m_callback && !m_callback(m_done, m_total)) throw BackupCancelled();
    }

private:
    const BackupProgress& m_callback;
    qint64 m_total;
    qint64 m_done = 0;
};

// libarchive may have no text for a failure, as when extract finds too few bytes; the fallback
// then describes it.
QString archiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text)
                : QStringLiteral("formato desconhecido ou ficheiro incompleto");
}

// libarchive converts entry names through the C library's locale, and a "C" locale
// would lose every non-ASCII name; archive work runs under a UTF-8 one on this thread.
class Utf8Locale {
public:
    // Takes the first locale the system has. When none exists the thread keeps its own, and the
    // destructor then has nothing to undo.
    Utf8Locale() {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            m_locale = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr));
            if (m_locale) break;
        }
        if (m_locale) m_previous = uselocale(m_locale);
    }
    ~Utf8Locale() {
        if (!m_locale) return;
        // The previous locale goes back first: a locale still in use by the thread must not be
        // freed.
        uselocale(m_previous);
        freelocale(m_locale);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Dropping an unfinished archive must not write its end.
struct WriteFree {
    void operator()(archive* a) const {
        archive_write_fail(a);
        archive_write_free(a);
    }
};

class ArchiveWriter {
public:
    // The descriptor stays the caller's, who must keep it open until close() or the destructor has
    // run. A throw in here still frees the archive, since m_a is already built.
    explicit ArchiveWriter(int fd) : m_a(archive_write_new()) {
        if (!m_a) throw BackupError(QStringLiteral("Não foi possível preparar o arquivo 7z."));
        check(archive_write_set_format_7zip(a()));
        check(archive_write_set_format_option(a(), "7zip", "compression", "lzma1"));
        check(archive_write_set_format_option(a(), "7zip", "compression-level", "6")); // 7-Zip's "normal"
        check(archive_write_set_bytes_in_last_block(a(), 1)); // no padding after the end
        check(archive_write_open_fd(a(), fd));
    }

    // Stores one file under its bare name, with exactly the size the caller measured. What a file
    // gained since then is left out, and one that has shrunk is an error, because the header has
    // already promised the size.
    void add(const QFileInfo& file, qint64 size, Progress& progress) {
        QFile in(file.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly))
            throw BackupError(
                QStringLiteral("O ficheiro %1 não pode ser lido: %2").arg(file.filePath(), in.errorString()));
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        // Only the name goes in, never the folder; next() refuses entries that carry a path when
        // the archive is read back.
        archive_entry_set_pathname_utf8(entry.get(), file.fileName().toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), size);
        archive_entry_set_mtime(entry.get(), file.lastModified().toSecsSinceEpoch(), 0);
        check(archive_write_header(a(), entry.get()));
        QByteArray buf(kChunk, Qt::Uninitialized);
        qint64 left = size;
        while (left > 0) {
            // The last read is cut to what is left: of 600 KiB the third read asks for 88, even if
            // the file has grown.
            const qint64 got = in.read(buf.data(), std::min(left, kChunk));
            if (got <= 0)
                throw BackupError(
                    QStringLiteral("O ficheiro %1 mudou de tamanho durante a cópia.").arg(file.filePath()));
            if (archive_write_data(a(), buf.constData(), size_t(got)) != got)
                throw BackupError(archiveError(a()));
            left -= got;
            progress.step(got);
        }
        check(archive_write_finish_entry(a()));
    }

    void close() {
        // Closing writes the end of the archive, so its result matters as much as that of the
        // data. If it fails, m_a still owns the archive and WriteFree drops it; after success
        // release() keeps that deleter from running.
        check(archive_write_close(a()));
        archive_write_free(m_a.release());
    }

private:
    archive* a() const { return m_a.get(); }
    void check(int rc) {
        // libarchive's codes fall as they get worse: a warning (-20) passes, while a failed entry
        // (-25) or a fatal error (-30) throws.
        if (rc < ARCHIVE_WARN) throw BackupError(archiveError(a()));
    }
    Utf8Locale m_locale; // before m_a, which sets up its name conversions under it
    std::unique_ptr<archive, WriteFree> m_a;
};

// Reads a 7z from start to end: next() moves to an entry and checks it, extract() copies its data.
// Entries come in archive order and cannot be revisited, so extractBeside opens a second reader
// after ReadArchiveEntries has used up the first.
class ArchiveReader {
public:
    explicit ArchiveReader(const QString& path) : m_path(path), m_a(archive_read_new()) {
        if (!m_a) throw BackupError(QStringLiteral("Não foi possível preparar a leitura do arquivo 7z."));
        archive_read_support_format_7zip(m_a.get());
        if (archive_read_open_filename(m_a.get(), QFile::encodeName(path).constData(), 64 * 1024) !=
            ARCHIVE_OK)
            fail();
    }
    // False at the end of the archive.
    bool next(ArchiveEntry* out) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(m_a.get(), &e);
        if (rc == ARCHIVE_EOF) return false;
        if (rc < ARCHIVE_WARN) fail();
        QString name;
        // The wide form of the name is tried first, and the UTF-8 one when there is none. With
        // neither, the name stays empty and is refused below.
        if (const wchar_t* w = archive_entry_pathname_w(e))
            name = QString::fromWCharArray(w);
        else if (const char* u = archive_entry_pathname_utf8(e))
            name = QString::fromUtf8(u);
        // One unfit entry refuses the whole archive instead of being skipped. The size must be set
        // because the progress total and the check at the end of extract() are built on it.
        if (!isBareName(name) || archive_entry_filetype(e) != AE_IFREG || !archive_entry_size_is_set(e))
            throw BackupError(
                QStringLiteral(
                    "O ficheiro de segurança %1 contém uma entrada inválida: \"%2\". Só são aceites "
                    "ficheiros sem pastas.")
                    .arg(m_path, name));
        out->name = name;
        out->size = archive_entry_size(e);
        return true;
    }
    // Copies the current entry's data into the file.
    void extract(QFile& to, qint64 expected, Progress& progress) {
        QByteArray buf(kChunk, Qt::Uninitialized);
        qint64 written = 0;
        for (;;) {
            // Zero marks the end of this entry's data, not of the archive.
            const la_ssize_t got = archive_read_data(m_a.get(), buf.data(), size_t(buf.size()));
            if (got == 0) break;
            if (got < 0) fail();
            if (to.write(buf.constData(), got) != got)
                throw BackupError(
                    QStringLiteral("Erro ao escrever %1: %2").arg(to.fileName(), to.errorString()));
            written += got;
            progress.step(got);
        }
        // An entry that ends early or runs over its stated size counts as damage, even when
        // libarchive reported no error.
        if (written != expected) fail();
    }

private:
    // The name is joined to the destination folder, so nothing in it may lead elsewhere: both
    // kinds of slash, the colon of a drive and the two dot names are out, and so are control
    // characters. "vendas.rpt" passes, "../vendas.rpt" does not.
    static bool isBareName(const QString& name) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
        for (const QChar c : name)
            if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
                c.unicode() < 0x20)
                return false;
        return true;
    }
    [[noreturn]] void fail() {
        throw BackupError(QStringLiteral("O ficheiro de segurança %1 está danificado ou incompleto: %2")
                              .arg(m_path, archiveError(m_a.get())));
    }
    Utf8Locale m_locale; // before m_a, which sets up its name conversions under it
    QString m_path;
    std::unique_ptr<archive, ReadFree> m_a;
};

// The rename replaces an existing destination in one step, so a reader finds either the old file
// or the new one. Both names must be on the same file system, which is why the temporary files are
// made in the destination's own folder.
void replaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec)
        throw BackupError(QStringLiteral("Não foi possível substituir %1: %2")
                              .arg(to, QString::fromLocal8Bit(ec.message().c_str())));
}

// Called before the rename, so that the final name is not given to data still waiting in memory.
// Qt's own buffer has to be emptied first, as fsync knows nothing of it.
void syncToDisk(QFile& file) {
    file.flush();
    if (::fsync(file.handle()) != 0)
        throw BackupError(QStringLiteral("Erro ao gravar %1 no disco.").arg(file.fileName()));
}

// Each statement gets a transaction of its own, committed at once: the change of backup mode has
// to be in force before the copying goes on.
void execute(db::Database& d, const QString& sql) {
    db::Transaction tr(d, db::TransactionOptions::writing());
    db::Query q(tr, sql);
    q.execute();
    tr.commit();
}

// The attachment must reach the very file that is copied, or the copy would be raw.
void checkSameFile(db::Database& d, const QString& file) {
    db::Transaction tr(d, db::TransactionOptions::reading());
    db::Query q(tr, CoreSql("Backups.SelectMondatabase"));
    q.execute();
    // No row leaves the name empty, which matches no file and is refused.
    const QString attached = q.next() ? q.value(0).toString().trimmed() : QString();
    const QString wanted = QFileInfo(file).canonicalFilePath();
    // The names are compared as given and then with links resolved, so an attachment made through
    // a symbolic link still matches.
    if (attached != wanted && QFileInfo(attached).canonicalFilePath() != wanted)
        throw BackupError(QStringLiteral("A ligação à base de dados (%1) não corresponde ao ficheiro %2.")
                              .arg(attached, file));
}

// Whether another process holds the file: the engine locks a database file it has
// open with flock.
bool heldByAnotherProgram(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Asks for an exclusive lock without waiting; only "would block" means somebody holds the
    // file. flock works per opened file, so a handle opened elsewhere in this same process counts
    // as a holder too.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // and with it our lock
    return held;
}

// Held while a database is in backup mode for a copy, by this or another program on
// this computer: a lock on a file named after the database in the temporary folder.
class BackupModeLock {
public:
    explicit BackupModeLock(const QString& dbFile) {
        const QString canonical = QFileInfo(dbFile).canonicalFilePath();
        // The key comes from the canonical path, so a link and the real name of a database give
        // the same lock file. A path that does not resolve is used as it was given.
        const QByteArray key = QCryptographicHash::hash((canonical.isEmpty() ? dbFile : canonical).toUtf8(),
                                                        QCryptographicHash::Sha1)
                                   .toHex();
        const QString path = QDir::tempPath() + QStringLiteral("/kelvamar-copia-") +
                             QString::fromLatin1(key) + QStringLiteral(".lock");
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // Never waits: a second copy of the same database finds held() false and can say so. A
        // lock file that cannot be opened also counts as not held.
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~BackupModeLock() {
        // The lock file itself stays in the folder; what counts is the lock, which the system
        // drops with the descriptor, even if the program dies.
        if (m_fd >= 0) ::close(m_fd); // and with it the lock
    }
    BackupModeLock(const BackupModeLock&) = delete;
    BackupModeLock& operator=(const BackupModeLock&) = delete;
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// With the lock held: a database still in backup mode was left so by a copy that did
// not finish.
bool endBackupModeLeftBehind(db::Database& d) {
    int state = 0;
    {
        // The inner block ends this transaction before execute() starts its own for the change of
        // mode.
        db::Transaction tr(d, db::TransactionOptions::reading());
        db::Query q(tr, CoreSql("Backups.SelectMondatabase2"));
        q.execute();
        if (q.next()) state = q.value(0).toInt();
    }
    // Zero, which also stands when there was no row, means there is no mode to end. The caller
    // must hold the BackupModeLock: without it, another state could belong to a copy still
    // running.
    if (state == 0) return false;
    execute(d, QStringLiteral("ALTER DATABASE END BACKUP"));
    return true;
}

// Refuses a database target that others are using; a file that does not open as a
// database and that no program holds is nobody's and may be replaced.
void checkNotInUse(const QString& target, const ConnectFor& connectFor) {
    int others = 0;
    try {
        // Opening the target is the test: when it opens, the attachments are counted; when it does
        // not, the file lock decides whether somebody is using it or it may be replaced.
        others = OtherAttachmentCount(connectFor(target));
    } catch (const db::DbError& e) {
        if (!heldByAnotherProgram(target)) return;
        throw BackupError(QStringLiteral("A base de dados %1 está a ser usada por outro programa: %2")
                              .arg(target, e.message()));
    }
    if (others > 0)
        throw BackupError(
            QStringLiteral("A base de dados %1 tem %2 ligação(ões) abertas. Feche-as antes de a repor.")
                .arg(target)
                .arg(others));
}

// A copy taken in backup mode opens only after its fix-up; any other failure to open
// means the entry is not a database we can use.
void makeOpenable(const QString& file, const QString& entryName, const ConnectFor& connectFor) {
    // Gives the error text, or an empty string when the file opened and closed again.
    auto tryOpen = [&]() -> QString {
        try {
            db::Database d;
            d.attach(connectFor(file));
            d.detach();
            return {};
        } catch (const db::DbError& e) {
            return e.message();
        }
    };
    QString failure = tryOpen();
    if (failure.isEmpty()) return;
    try {
        // Run only after a plain opening has failed, because it changes the file. A second failure
        // to open replaces the first text, while a fix-up that itself fails leaves the first one
        // to be reported.
        FixupDatabaseCopy(file);
        failure = tryOpen();
    } catch (const BackupError&) {
        // Not a backup-mode copy either: report why it did not open.
    }
    if (!failure.isEmpty())
        throw BackupError(
            QStringLiteral("%1 não é uma base de dados utilizável: %2").arg(entryName, failure));
}

} // namespace

QString BackupModeEndedText(const QString& dbFile) {
    return QStringLiteral("A base de dados %1 estava em modo de cópia de segurança, deixado por uma cópia "
                          "interrompida: o modo foi terminado (END BACKUP).")
        .arg(dbFile);
}

// Database errors go through the text made for users, our own already carry one, and anything else
// shows its raw what().
QString BackupFailureText(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) return db::userMessage(*d);
    if (const auto* b = dynamic_cast<const BackupError*>(&e)) return b->message();
    return QString::fromLocal8Bit(e.what());
}

BackupCancelled::BackupCancelled() : BackupError(QStringLiteral("Operação cancelada pelo utilizador.")) {}

// Names no server, only the file; BackupsEngine uses it when the context brings no connection
// function.
db::ConnectParams EmbeddedConnect(const QString& file) {
    db::ConnectParams p;
    p.database = file;
    return p;
}

// "kv_geral" becomes "kv_geral_", twelve digits and ".7z". The time stops at the minute, so a
// second copy within the same minute has the same name and replaces the first.
QString BackupArchiveName(const QString& destDir, const QString& baseName, const QDateTime& when) {
    return QDir(destDir).filePath(baseName + QLatin1Char('_') +
                                  when.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".7z"));
}

void WriteBackupArchive(const QString& archivePath, const QStringList& files,
                        const BackupProgress& progress) {
    // All the inputs are checked before anything is created: an unreadable file, a repeated name
    // or a missing folder stops the work with nothing on disk.
    if (files.isEmpty()) throw BackupError(QStringLiteral("Não há ficheiros para comprimir."));
    QList<QFileInfo> infos;
    QList<qint64> sizes;
    QSet<QString> names;
    qint64 total = 0;
    for (const QString& f : files) {
        const QFileInfo fi(f);
        if (!fi.isFile() || !fi.isReadable())
            throw BackupError(QStringLiteral("O ficheiro %1 não pode ser lido.").arg(f));
        // Entries are stored without their folder, so two files of the same name from different
        // folders would collide in the archive.
        if (names.contains(fi.fileName()))
            throw BackupError(
                QStringLiteral("O nome %1 repete-se nos ficheiros a comprimir.").arg(fi.fileName()));
        names.insert(fi.fileName());
        infos << fi;
        sizes << fi.size(); // a database in backup mode keeps its main file as it was
        total += fi.size();
    }
    const QFileInfo target(archivePath);
    if (!target.absoluteDir().exists())
        throw BackupError(QStringLiteral("A pasta %1 não existe.").arg(target.absolutePath()));

    // Hidden by its leading dot and removed by its destructor, so a throw before the rename leaves
    // no partial archive behind. Declared before the writer, it outlives it and keeps the
    // descriptor valid.
    QTemporaryFile tmp(
        target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!tmp.open())
        throw BackupError(
            QStringLiteral("Não foi possível criar o ficheiro %1: %2").arg(archivePath, tmp.errorString()));
    Progress counter(progress, total);
    ArchiveWriter writer(tmp.handle());
    for (int i = 0; i < infos.size(); ++i) writer.add(infos[i], sizes[i], counter);
    // The order matters: close() writes the end of the archive, the sync puts the data on the
    // disk, and only then does the file take the final name.
    writer.close();
    syncToDisk(tmp);
    tmp.close();
    replaceFile(tmp.fileName(), archivePath);
    // Reached only after the rename: the content now belongs to the archive's name, and the
    // temporary object must no longer remove anything.
    tmp.setAutoRemove(false);
}

bool EndAbandonedBackupMode(db::Database& d, const QString& dbFile) {
    // Without the lock a copy may be running, and ending its backup mode would spoil it; the
    // answer is then false and the database is left alone.
    const BackupModeLock lock(dbFile);
    return lock.held() && endBackupModeLeftBehind(d);
}

// Copies a live database: in backup mode Firebird sends new writes to a separate delta file, so
// the main file stands still while it is compressed. The lock comes before the attachment and
// covers BEGIN, the copy and END. On return endedAbandoned says whether a mode left by an earlier
// copy had to be ended.
void WriteDatabaseArchive(const QString& archivePath, const QString& dbFile, const db::ConnectParams& connect,
                          const BackupProgress& progress, bool* endedAbandoned) {
    if (endedAbandoned) *endedAbandoned = false;
    const QFileInfo fi(dbFile);
    if (!fi.isFile() || !fi.isReadable())
        throw BackupError(QStringLiteral("O ficheiro %1 não pode ser lido.").arg(dbFile));
    // Declared before the attachment, so it is released last, after the mode has been ended.
    const BackupModeLock lock(dbFile);
    if (!lock.held())
        throw BackupError(
            QStringLiteral("Já está a decorrer uma cópia de segurança de %1 neste computador.").arg(dbFile));
    db::Database d;
    d.attach(connect);
    checkSameFile(d, dbFile);
    // BEGIN BACKUP needs a database in its normal state, so a leftover mode goes first. The result
    // is passed out before the copy starts, so the caller learns of it even when the copy fails.
    const bool ended = endBackupModeLeftBehind(d);
    if (endedAbandoned) *endedAbandoned = ended;
    execute(d, QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    try {
        WriteBackupArchive(archivePath, {dbFile}, progress);
    } catch (...) {
        // Any way out, a cancellation included, must end the mode, or the database would go on
        // writing to its delta file.
        try {
            execute(d, QStringLiteral("ALTER DATABASE END BACKUP"));
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    // After a good copy a failure here is not swallowed: the caller hears that the mode did not
    // end, even though the archive is already in place.
    execute(d, QStringLiteral("ALTER DATABASE END BACKUP"));
}

QStringList FilesInFolder(const QString& dir) {
    QStringList out;
    const QDir d(dir);
    // Hidden files are included and subfolders are not, in order of name. A folder that does not
    // exist gives an empty list.
    for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        out << fi.filePath();
    return out;
}

QList<ArchiveEntry> ReadArchiveEntries(const QString& archivePath) {
    ArchiveReader reader(archivePath);
    QList<ArchiveEntry> out;
    QSet<QString> seen;
    ArchiveEntry e;
    while (reader.next(&e)) {
        // Two entries of one name would be written to the same destination, so the archive is
        // refused. Reading the list checks each name as well, because next() does.
        if (seen.contains(e.name))
            throw BackupError(QStringLiteral("O ficheiro de segurança %1 tem o nome %2 repetido.")
                                  .arg(archivePath, e.name));
        seen.insert(e.name);
        out << e;
    }
    return out;
}

namespace {

// Either throws or gives at least one entry, so the callers may use the first without asking. The
// archive is read through here before any folder is created or any destination looked at.
QList<ArchiveEntry> entriesToRestore(const QString& archivePath) {
    if (archivePath.trimmed().isEmpty())
        throw BackupError(QStringLiteral("Não foi indicado o ficheiro de segurança."));
    if (!QFileInfo(archivePath).isFile())
        throw BackupError(QStringLiteral("O ficheiro de segurança %1 não existe.").arg(archivePath));
    const QList<ArchiveEntry> entries = ReadArchiveEntries(archivePath);
    if (entries.isEmpty())
        throw BackupError(QStringLiteral("O ficheiro de segurança %1 está vazio.").arg(archivePath));
    return entries;
}

using TempFiles = std::vector<std::unique_ptr<QTemporaryFile>>;

// Extracts entry i under a temporary name beside targets[i].
TempFiles extractBeside(const QString& archivePath, const QList<ArchiveEntry>& entries,
                        const QStringList& targets, const RestoreOptions& options) {
    // The total comes from the first reading of the archive, so the progress has its full length
    // from the start.
    qint64 total = 0;
    for (const ArchiveEntry& e : entries) total += e.size;
    TempFiles temps;
    ArchiveReader reader(archivePath);
    Progress counter(options.progress, total);
    ArchiveEntry e;
    for (int i = 0; reader.next(&e); ++i) {
        // targets follows the order of the first reading. A different name at position i, or more
        // entries than before, would put data under the wrong name, so the archive counts as
        // changed.
        if (i >= entries.size() || e.name != entries[i].name)
            throw BackupError(
                QStringLiteral("O ficheiro de segurança %1 mudou durante a leitura.").arg(archivePath));
        const QString& target = targets[i];
        const QFileInfo fi(target);
        // Held in the list that is returned: until a caller renames one and switches its removal
        // off, a throw anywhere deletes the extracted files.
        auto tmp = std::make_unique<QTemporaryFile>(
            fi.absoluteDir().filePath(QLatin1Char('.') + fi.fileName() + QStringLiteral(".XXXXXX")));
        if (!tmp->open())
            throw BackupError(QStringLiteral("Não foi possível criar um ficheiro em %1: %2")
                                  .arg(fi.absolutePath(), tmp->errorString()));
        reader.extract(*tmp, e.size, counter);
        syncToDisk(*tmp);
        tmp->close();
        // A temporary file starts private to its owner, so the rights are set before the rename. A
        // replaced file hands on its own; a new database can be written by its group, and any
        // other new file can be read by everyone.
        QFile::Permissions perms =
            QFileInfo::exists(target) ? QFile::permissions(target)
            : options.databases ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QFile::setPermissions(tmp->fileName(), perms);
        temps.push_back(std::move(tmp));
    }
    // Catches the opposite change, an archive that now ends sooner than its list did.
    if (int(temps.size()) != entries.size())
        throw BackupError(
            QStringLiteral("O ficheiro de segurança %1 mudou durante a leitura.").arg(archivePath));
    return temps;
}

} // namespace

// Puts the single database of an archive in place of targetFile, whatever name the entry has. The
// new file is extracted and opened under a temporary name first, then the old one steps aside, and
// it returns if the new one does not open in its place. options.connectFor must be set, as the
// checks open files through it.
void RestoreDatabaseFile(const QString& archivePath, const QString& targetFile,
                         const RestoreOptions& options) {
    const QList<ArchiveEntry> entries = entriesToRestore(archivePath);
    if (entries.size() != 1)
        throw BackupError(
            QStringLiteral("O ficheiro de segurança %1 não contém uma só base de dados.").arg(archivePath));
    const QFileInfo target(targetFile);
    if (target.exists() && !target.isFile())
        throw BackupError(QStringLiteral("%1 existe e não é um ficheiro.").arg(targetFile));
    // The folder has to exist before extractBeside, which puts its temporary file there.
    if (!target.absoluteDir().exists() && !QDir().mkpath(target.absolutePath()))
        throw BackupError(QStringLiteral("Não foi possível criar a pasta %1.").arg(target.absolutePath()));
    const bool existed = target.exists();
    if (existed) {
        // Asked before the user is: there is no point in confirming a replacement that cannot
        // happen. A missing confirmOverwrite counts as a refusal.
        checkNotInUse(targetFile, options.connectFor);
        if (!options.confirmOverwrite ||
            !options.confirmOverwrite(
                QStringLiteral("O ficheiro %1 já existe. Quer substituí-lo?").arg(targetFile)))
            throw BackupError(QStringLiteral("Os ficheiros existentes não foram substituídos."));
    }
    TempFiles temps = extractBeside(archivePath, entries, {targetFile}, options);
    // Tested while the target is still untouched, so an entry that is no database costs only its
    // temporary file.
    makeOpenable(temps[0]->fileName(), entries[0].name, options.connectFor);
    // The previous file stays beside the target until the restored one opens there.
    const QString kept =
        target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".anterior"));
    if (existed) {
        checkNotInUse(targetFile, options.connectFor); // time has passed since the first look
        QFile::remove(kept);
        // A rename, not a copy: from here until the next one the target name has no file, and the
        // catch below brings the old one back.
        replaceFile(targetFile, kept);
    }
    try {
        replaceFile(temps[0]->fileName(), targetFile);
        temps[0]->setAutoRemove(false);
        // Opened once more under its final name, since the connection made for that path is the
        // one that has to work.
        db::Database d;
        d.attach(options.connectFor(targetFile));
        d.detach();
    } catch (const std::exception& e) {
        // With no earlier file there is nothing to bring back, so what was restored is removed and
        // the name is free again.
        if (existed)
            replaceFile(kept, targetFile);
        else
            QFile::remove(targetFile);
        throw BackupError(QStringLiteral("A base de dados reposta em %1 não abre: %2")
                              .arg(targetFile, BackupFailureText(e)));
    }
    if (existed) QFile::remove(kept);
}

// Restores each entry into a folder under its own name and returns the paths in archive order. The
// checks, the one question and the whole extraction come before the first rename. Files in the
// folder that the archive does not have are left alone. options.connectFor is needed only when
// options.databases is set.
QStringList RestoreArchive(const QString& archivePath, const QString& destDir,
                           const RestoreOptions& options) {
    const QList<ArchiveEntry> entries = entriesToRestore(archivePath);

    const QDir dir(destDir);
    if (!dir.exists() && !QDir().mkpath(destDir))
        throw BackupError(QStringLiteral("Não foi possível criar a pasta %1.").arg(destDir));
    QStringList targets, existing;
    for (const ArchiveEntry& e : entries) {
        // next() has let through only bare names, so each path stays directly inside the folder.
        const QString target = dir.absoluteFilePath(e.name);
        const QFileInfo fi(target);
        if (fi.exists() && !fi.isFile())
            throw BackupError(QStringLiteral("%1 existe e não é um ficheiro.").arg(target));
        if (fi.exists()) existing << target;
        targets << target;
    }
    if (options.databases)
        for (const QString& t : existing) checkNotInUse(t, options.connectFor);
    // One question covers the whole set: a single file is named, several are given as a number and
    // the folder.
    if (!existing.isEmpty()) {
        const QString question =
            existing.size() == 1
                ? QStringLiteral("O ficheiro %1 já existe. Quer substituí-lo?").arg(existing.first())
                : QStringLiteral("Já existem %1 ficheiros com os mesmos nomes em %2. Quer substituí-los?")
                      .arg(existing.size())
                      .arg(dir.absolutePath());
        if (!options.confirmOverwrite || !options.confirmOverwrite(question))
            throw BackupError(QStringLiteral("Os ficheiros existentes não foram substituídos."));
    }

    TempFiles temps = extractBeside(archivePath, entries, targets, options);
    if (options.databases) {
        for (int i = 0; i < entries.size(); ++i)
            makeOpenable(temps[i]->fileName(), entries[i].name, options.connectFor);
        // Checked again: time has passed since the first look.
        for (const QString& t : existing) checkNotInUse(t, options.connectFor);
    }
    // Renaming starts when every entry has been extracted and, for databases, opened, so a damaged
    // archive replaces nothing.
    for (int i = 0; i < entries.size(); ++i) {
        replaceFile(temps[i]->fileName(), targets[i]);
        temps[i]->setAutoRemove(false);
    }
    return targets;
}

// Opens its own attachment to count from. A database that does not open throws DbError, which
// checkNotInUse catches to look at the file lock instead; no row counts as zero.
int OtherAttachmentCount(const db::ConnectParams& connect) {
    db::Database d;
    d.attach(connect);
    db::Transaction tr(d, db::TransactionOptions::reading());
    db::Query q(tr, CoreSql("Backups.SelectMonattachments"));
    q.execute();
    return q.next() ? q.value(0).toInt() : 0;
}

// Runs Firebird's nbackup with -F, which takes a file copied in backup mode back to the normal
// state. The file is changed in place, so it is given the temporary copy and not the target.
void FixupDatabaseCopy(const QString& file) {
    // The search path comes first, then the folders where Firebird's own installers put the tool.
    QString tool = QStandardPaths::findExecutable(QStringLiteral("nbackup"));
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(
            QStringLiteral("nbackup"),
            {QStringLiteral("/opt/firebird/bin"), QStringLiteral("/usr/lib/firebird/3.0/bin")});
    if (tool.isEmpty())
        throw BackupError(QStringLiteral(
            "Não foi encontrado o programa nbackup do Firebird para preparar a base de dados."));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {QStringLiteral("-F"), file});
    // Two minutes at most. A program that did not start, ran over the time, crashed or gave a code
    // other than zero fails alike; its own output is reported if there is any, otherwise Qt's
    // reason.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
        p.kill();
        throw BackupError(QStringLiteral("Não foi possível preparar a base de dados %1: %2")
                              .arg(file, output.isEmpty() ? p.errorString() : output));
    }
}

// Paths

QString BackupCompanyFile(const BackupCompany& company, const BackupPathRules& rules) {
    // A blank server means this computer. Case and outer spaces do not count, so " localhost "
    // matches.
    auto thisComputer = [&](const QString& server) {
        const QString s = server.trimmed().toUpper();
        return s.isEmpty() || s == rules.computerName.trimmed().toUpper() ||
               s == QLatin1String("LOCALHOST") || s == QLatin1String("127.0.0.1");
    };
    DbLocation location;
    location.folder = rules.mainDBDir;
    location.server = rules.mainDBServer.trimmed();
    location.serverLinux = rules.serverLinux;
    location.serverComum = rules.serverComum;
    CompanyDatabase target;
    try {
        target = companyDatabase(location,
                                 {company.nome, company.localizacao, company.serverTipo, company.serverNome});
    } catch (const DBSchemaError&) {
        return {}; // a name that cannot name a file has none
    }
    return thisComputer(target.serverName) ? target.fileName : QString();
}

// For copying: the file must be there and readable, and the fixed text stands in when it is not,
// which runBackup compares against. Restoring takes BackupCompanyFile instead, since a lost
// database has no file but still has a place.
QString BackupCompanyPath(const BackupCompany& company, const BackupPathRules& rules) {
    const QString path = BackupCompanyFile(company, rules);
    const QFileInfo fi(path);
    return !path.isEmpty() && fi.isFile() && fi.isReadable() ? path : kFicheiroInacessivel;
}

QString BackupCompanyBaseName(const QString& path) {
    const QString name = ExtractFileNameAny(path);
    // Drops a server or drive in front: in "srv:emp1.fdb" the colon is at 3 and the name starts at
    // 4. Without a colon the search gives -1, and -1 + 1 keeps the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// The run

BackupsEngine::BackupsEngine(BackupsContext context) : m_ctx(std::move(context)) {
    // After this connectFor is set, so the runs can call it without asking.
    if (!m_ctx.connectFor) m_ctx.connectFor = EmbeddedConnect;
}

// The line is kept for the log of the run and also sent out at once, so a window can follow the
// work.
void BackupsEngine::write(const QString& line) {
    m_log << line;
    if (m_logger) m_logger(line);
}

// Runs the work on one object so that its failure is logged and counted and the run goes on to the
// next. A cancellation is a BackupError as well, so it has to be caught first and passed on, or
// cancelling would only skip one object.
bool BackupsEngine::attempt(const QString& failure, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const BackupCancelled&) {
        throw;
    } catch (const std::exception& e) {
        ++m_failures;
        write(failure);
        write(QStringLiteral("  ") + BackupFailureText(e));
    }
    return false;
}

void BackupsEngine::finish(const QString& ended, const QString& endedWithErrors) {
    write({});
    write(m_failures == 0 ? ended : endedWithErrors.arg(m_failures));
}

bool BackupsEngine::runBackup(const BackupsSelection& selection, const QString& destDir) {
    // Nothing ticked is nothing done, not a backup that ended well.
    if (!selection.general && !selection.reports && selection.companies.isEmpty())
        throw BackupError(QStringLiteral("Marque o que quer copiar."));
    m_log.clear();
    m_failures = 0;
    write(kBackupStarted);
    write({});
    const auto finished = [this] { finish(kBackupEnded, kBackupEndedWithErrors); };
    try {
        if (!m_ctx.allowed || !m_ctx.allowed(kRightBackup)) {
            write(QStringLiteral("Opção não autorizada!"));
        } else {
            // Taken once, so all the archives of a run carry the same time and can be recognised
            // as a set.
            const QDateTime when = m_ctx.now ? m_ctx.now() : QDateTime::currentDateTime();
            // The result is not looked at: if the folder could not be made, WriteBackupArchive
            // finds it missing and says so for each object.
            if (!destDir.isEmpty() && !QFileInfo(destDir).isDir()) QDir().mkpath(destDir);
            // Databases are copied in backup mode, so the program's own connections stay open.
            auto database = [&](const QString& file, const QString& baseName) {
                const QString archive = BackupArchiveName(destDir, baseName, when);
                attempt(QStringLiteral("Ocorreu um erro a comprimir o Ficheiro de base de dados: ") + file,
                        [&] {
                            write(QStringLiteral("A comprimir ficheiros para %1.").arg(archive));
                            bool ended = false;
                            // Written on leaving the work, whether the copy went well or threw. On
                            // a throw it runs before attempt() logs the failure, so the log tells
                            // first that an old mode was ended.
                            const auto note = qScopeGuard([&] {
                                if (ended) write(BackupModeEndedText(file));
                            });
                            WriteDatabaseArchive(archive, file, m_ctx.connectFor(file), m_progress, &ended);
                        });
            };
            if (selection.general) {
                write(QStringLiteral("Ficheiro de base de dados: ") + m_ctx.generalFile);
                write({});
                database(m_ctx.generalFile, QStringLiteral("kv_geral"));
            }
            if (selection.reports) {
                write(QStringLiteral("Pasta de Relatórios: ") + m_ctx.reportsDir);
                write({});
                const QString archive = BackupArchiveName(destDir, QStringLiteral("relatorios"), when);
                const QStringList files = FilesInFolder(m_ctx.reportsDir);
                // A new installation has no templates yet: nothing to copy is no error.
                if (files.isEmpty())
                    write(QStringLiteral("A pasta de relatórios está vazia: não há nada a copiar."));
                else
                    attempt(QStringLiteral("Ocorreu um erro a comprimir a Pasta de Relatórios: ") +
                                m_ctx.reportsDir,
                            [&] {
                                write(QStringLiteral("A comprimir ficheiros para %1.").arg(archive));
                                WriteBackupArchive(archive, files, m_progress);
                            });
            }
            if (!selection.companies.isEmpty()) {
                const QList<BackupCompany> companies =
                    m_ctx.companies ? m_ctx.companies() : QList<BackupCompany>();
                for (const BackupsSelection::Company& chosen : selection.companies) {
                    // The ticked entry carries only the number; name and place come from the
                    // present list of companies.
                    const auto it =
                        std::find_if(companies.begin(), companies.end(),
                                     [&](const BackupCompany& c) { return c.empresaId == chosen.empresaId; });
                    if (it == companies.end()) continue;
                    const QString path = BackupCompanyPath(*it, m_ctx.rules);
                    write(QStringLiteral("Ficheiro de base de dados: ") + path);
                    write({});
                    if (path != kFicheiroInacessivel)
                        database(path, BackupCompanyBaseName(path));
                    else
                        ++m_failures; // ticked and not copied
                }
            }
        }
    } catch (const BackupCancelled& e) {
        // Comes from attempt(), which lets a cancellation through, so the objects still to come
        // are not tried. It counts as a failure, and the log does not end as a good backup.
        write(e.message());
        ++m_failures;
    } catch (...) {
        // An error outside attempt(), such as one from reading the companies. The log still gets
        // its closing lines before the caller receives the error.
        ++m_failures;
        finished();
        throw;
    }
    finished();
    return m_failures == 0;
}

// Restores the general database or a company's. It does not close the program's own connection:
// runRestore does that first, or checkNotInUse would count it as another user.
void BackupsEngine::restoreDatabase(const QString& archive, const QString& target) {
    RestoreOptions options;
    options.databases = true;
    options.connectFor = m_ctx.connectFor;
    options.confirmOverwrite = [](const QString&) { return true; }; // asked once for the run
    options.progress = m_progress;
    RestoreDatabaseFile(archive, target, options);
    write(QStringLiteral("Reposto em: ") + target);
}

// Replaces the ticked objects by their archives. All the checks and the one question come first
// and close nothing; then each object is restored on its own, with the program's connection to it
// closed meanwhile. The result is true only when all went through; a refusal by the user gives
// false.
bool BackupsEngine::runRestore(const BackupsSelection& selection) {
    m_log.clear();
    m_failures = 0;
    if (!m_ctx.allowed || !m_ctx.allowed(kRightRestore)) {
        write(QStringLiteral("Opção não autorizada!"));
        return false;
    }
    // What is ticked and where each object goes, checked before anything is touched.
    struct Target {
        int empresaId;
        // `file` is empty when the company's database is on another computer, which the check
        // below refuses.
        QString name, archive, file;
    };
    QList<Target> companies;
    if (!selection.companies.isEmpty()) {
        const QList<BackupCompany> known = m_ctx.companies ? m_ctx.companies() : QList<BackupCompany>();
        for (const BackupsSelection::Company& chosen : selection.companies) {
            const auto it = std::find_if(known.begin(), known.end(), [&](const BackupCompany& c) {
                return c.empresaId == chosen.empresaId;
            });
            // A ticked company that the list no longer has is left out here; if nothing else was
            // ticked, the run stops with the message below.
            if (it != known.end())
                companies.append(
                    {it->empresaId, it->nome, chosen.archive, BackupCompanyFile(*it, m_ctx.rules)});
        }
    }
    if (!selection.general && !selection.reports && companies.isEmpty())
        throw BackupError(QStringLiteral("Marque o que quer repor."));
    QStringList replaced;
    // One missing archive stops the whole restore before it begins, so the user does not end up
    // with half of the objects replaced.
    auto needArchive = [&](const QString& archive, const QString& object) {
        if (archive.trimmed().isEmpty())
            throw BackupError(QStringLiteral("Indique o ficheiro de segurança de %1.").arg(object));
    };
    if (selection.general) {
        needArchive(selection.generalArchive, QStringLiteral("Geral"));
        replaced << QStringLiteral("- Geral: ") + m_ctx.generalFile;
    }
    if (selection.reports) {
        needArchive(selection.reportsArchive, QStringLiteral("Relatórios"));
        replaced << QStringLiteral("- Relatórios: ") + m_ctx.reportsDir;
    }
    for (const Target& c : companies) {
        needArchive(c.archive, c.name);
        if (c.file.isEmpty())
            throw BackupError(
                QStringLiteral(
                    "A base de dados da empresa %1 não está neste computador e não pode ser reposta.")
                    .arg(c.name));
        replaced << QStringLiteral("- %1: %2").arg(c.name, c.file);
    }
    // Without a confirm function the answer is no. Nothing has been logged by then, so a refusal
    // leaves an empty log.
    if (!m_ctx.confirm ||
        !m_ctx.confirm(QStringLiteral("As cópias de segurança vão substituir:\n%1\n\nTem a certeza?")
                           .arg(replaced.join(QLatin1Char('\n')))))
        return false;

    write(kRestoreStarted);
    write({});
    const auto finished = [this] { finish(kRestoreEnded, kRestoreEndedWithErrors); };
    // The connection closed for the file being replaced, reopened on every way out.
    std::function<void()> reopen;
    auto closeFor = [&](const std::function<void()>& close, const std::function<void()>& open) {
        if (close) close();
        reopen = open ? open : [] {};
    };
    auto reopenNow = [&] {
        // Taken out before it is called: if opening throws, the handlers below call reopenNow
        // again and must find nothing left to open.
        auto f = std::move(reopen);
        reopen = nullptr;
        if (f) f();
    };
    try {
        if (selection.general) {
            write(QStringLiteral("Ficheiro de segurança: ") + selection.generalArchive);
            write({});
            // The target cannot be replaced while the program itself is attached to it.
            closeFor(m_ctx.closeGeneral, m_ctx.openGeneral);
            attempt(QStringLiteral("Ocorreu um erro a repor o Ficheiro de segurança: ") +
                        selection.generalArchive,
                    [&] { restoreDatabase(selection.generalArchive, m_ctx.generalFile); });
            // Reached after a failed restore as well, since attempt() swallows the error; the
            // program then opens whichever file is in place.
            reopenNow();
        }
        if (selection.reports) {
            write(QStringLiteral("Pasta de Relatórios: ") + selection.reportsArchive);
            write({});
            attempt(QStringLiteral("Ocorreu um erro a repor a Pasta de Relatórios: ") +
                        selection.reportsArchive,
                    [&] {
                        // Report files need no connection function and no closing of connections.
                        // The user already agreed for the run, so the question about existing
                        // files is answered here.
                        RestoreOptions options;
                        options.confirmOverwrite = [](const QString&) { return true; };
                        options.progress = m_progress;
                        RestoreArchive(selection.reportsArchive, m_ctx.reportsDir, options);
                        write(QStringLiteral("Reposto em: ") + m_ctx.reportsDir);
                    });
        }
        if (!companies.isEmpty()) {
            // Closed once for all the companies, as any of them may be the open one, and opened
            // again when the last is done.
            closeFor(m_ctx.closeCompany, m_ctx.openCompany);
            for (const Target& c : companies) {
                write(QStringLiteral("Ficheiro de segurança: ") + c.archive);
                write({});
                // An attempt per company: one damaged archive does not keep the others from being
                // restored.
                attempt(QStringLiteral("Ocorreu um erro a repor o Ficheiro de segurança: ") + c.archive,
                        [&] { restoreDatabase(c.archive, c.file); });
            }
            reopenNow();
        }
    } catch (const BackupCancelled& e) {
        // The connection closed for the interrupted object is opened again before the log ends. If
        // that fails, the log is still completed and the opening error goes to the caller.
        write(e.message());
        ++m_failures;
        try {
            reopenNow();
        } catch (...) {
            finished();
            throw;
        }
    } catch (...) {
        // Counted, reconnected, logged and passed on, in that order: the program gets its
        // connection back before the caller sees the error.
        ++m_failures;
        try {
            reopenNow();
        } catch (...) {
            // The first error is the one passed on.
        }
        finished();
        throw;
    }
    finished();
    return m_failures == 0;
}

} // namespace kv
