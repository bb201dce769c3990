/*
 * Gives tests private databases at low cost: a template is built once per program build and key,
 * tuned, kept in the system's temporary folder and copied on each request. A request looks first
 * in a map in memory, then for the file on disk, and only then builds under a lock file, so later
 * calls and later processes skip the build. One copier finds blocks of zeros by reading and turns
 * them into holes, the other follows holes that the file system already knows. Further helpers
 * read single values in transactions of their own, run tools and poll the server's monitoring
 * tables. Failures while making or copying a template are thrown, while the plain file and tool
 * helpers answer with empty values.
 */
#include "TestSupport.h"
#include "DatabaseCopy.h"
#include "LockWaits.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

// QTemporaryDir replaces the X's with random characters, so tests running side by side get
// separate folders.
TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/kvtest-XXXXXX")) {}

// The path carries no host prefix, and fields other than these two keep their defaults.
kv::db::ConnectParams localParams(const QString& file, const QString& charset) {
    kv::db::ConnectParams p;
    p.database = file;
    p.charset = charset;
    return p;
}

// A null or non-numeric value also converts to 0, so 0 alone does not prove that a row was read.
int count(kv::db::Database& db, const QString& sql, const QVariantMap& params) {
    return scalar(db, sql, params).toInt();
}

// A tool that cannot start, exits with another code than 0 or runs past 30 seconds gives the null
// string. The destructor of QProcess kills one that is still running.
QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An empty file and an unreadable one give the same answer here.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The size check catches a short write as well as a failed one. ADD_FAILURE does not stop the
// test, so the caller goes on with the empty path.
QString writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    return path;
}

namespace {
// Sixteen hex digits, 64 bits of the digest, keep file names short; the hash only tells names
// apart.
QString sha1(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// The templates of this test program's build. ctest starts a process per test, so they
// stay on disk between those processes, named by the program and its build: the first
// process that needs one builds it aside, the others meanwhile wait for it.
QString templateFile(const QString& key, const std::function<void(const QString&)>& build) {
    // The path is hashed apart from the time, size and key: the first part stays the same across
    // builds and names the lock and the files to clean up, while the second changes with each
    // rebuild and so leaves old templates unused.
    const QFileInfo self(QCoreApplication::applicationFilePath());
    const QString program = sha1(self.absoluteFilePath());
    const QString thisBuild =
        sha1(QStringLiteral("%1 %2 %3")
                 .arg(self.lastModified().toMSecsSinceEpoch())
                 .arg(self.size())
                 .arg(key));
    const QString cache = QDir::tempPath() + QStringLiteral("/kvtest-templates");
    const QString ready = cache + QLatin1Char('/') + program + QLatin1Char('-') + thisBuild + QStringLiteral(".fdb");
    // This needs no lock, because the final name appears only by the rename below, when the
    // template is complete.
    if (QFileInfo::exists(ready)) return ready;
    QDir().mkpath(cache);
    QLockFile lock(cache + QLatin1Char('/') + program + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // stale only when its process is gone
    if (!lock.lock()) throw std::runtime_error("cannot lock the test templates");
    // Looked for again under the lock: another process may have finished this template while this
    // one waited.
    if (QFileInfo::exists(ready)) return ready;
    // This program's templates of older builds go, once no run of them can be going on.
    for (const QFileInfo& old : QDir(cache).entryInfoList({program + QStringLiteral("-*.fdb")}, QDir::Files))
        if (old.lastModified() < self.lastModified() &&
            old.lastModified().secsTo(QDateTime::currentDateTime()) > 600)
            QFile::remove(old.absoluteFilePath());
    // Built in the same folder, so the rename stays within one file system. The added suffix also
    // keeps a half-built file out of the "-*.fdb" cleanup pattern, and whatever an interrupted
    // build left is removed first.
    const QString building = ready + QStringLiteral(".tmp");
    QFile::remove(building);
    build(building);
    prepareTemplate(building);
    // QFile::rename refuses to replace an existing file; none was there when checked under the
    // lock.
    if (!QFile::rename(building, ready)) throw std::runtime_error("cannot keep a template database");
    return ready;
}
} // namespace

// Both settings are stored in the database's header page, so the copies inherit them. The file
// must be detached by now, since its bytes are then copied directly.
void prepareTemplate(const QString& file) {
    // Without the tool the tests only run slower.
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    // One switch per run: the tool applies only one of several.
    const QStringList settings[] = {{QStringLiteral("-write"), QStringLiteral("async")},
                                    {QStringLiteral("-buffers"), QStringLiteral("256")}};
    for (const QStringList& setting : settings) {
        if (gfix.isEmpty()) break;
        QProcess p;
        p.start(gfix, setting + QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"), file});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw std::runtime_error("gfix failed on a template database: " +
                                     p.readAllStandardError().toStdString());
    }
    // Written once without its blocks of zeros, the template is copied as its holes lie.
    const QString sparse = file + QStringLiteral(".sparse");
    copyDatabaseFile(file, sparse);
    // The system's rename replaces the existing file in one step, which QFile::rename would refuse
    // to do.
    if (::rename(QFile::encodeName(sparse).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(sparse);
        throw std::runtime_error("cannot keep a template database: " + file.toStdString());
    }
}

namespace {
// Copies `length` bytes at `at` of one file to the same place of the other: in the
// kernel, or through a buffer where the kernel cannot (another file system).
bool copyRange(int in, int out, off_t at, off_t length) {
    // Separate offsets leave the descriptors' own positions out of it. The kernel call advances
    // both, so the buffered path picks up where the kernel stopped.
    off_t from = at;
    off_t to = at;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(in, &from, out, &to, size_t(length), 0);
        if (n > 0) {
            length -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the source ended before `length` bytes were copied, which is a failure;
        // the listed errors only mean that the kernel cannot do this copy.
        if (n == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP))
            return false;
        // At most 1 MiB at a time. This inner loop takes `length` down to 0 and so ends the outer
        // one too.
        std::vector<char> buffer(size_t(std::min<off_t>(length, 1 << 20)));
        while (length > 0) {
            const ssize_t r = ::pread(in, buffer.data(), size_t(std::min<off_t>(length, off_t(buffer.size()))), from);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            // pwrite may take fewer bytes than it was offered, so the rest is offered again from
            // `w` on.
            for (ssize_t w = 0; w < r;) {
                const ssize_t k = ::pwrite(out, buffer.data() + w, size_t(r - w), to + w);
                if (k < 0 && errno == EINTR) continue;
                if (k <= 0) return false;
                w += k;
            }
            from += r;
            to += r;
            length -= r;
        }
    }
    return true;
}
} // namespace

void copyFileWithHoles(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error("cannot read the file to copy: " + from.toStdString());
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        ::close(in);
        throw std::runtime_error("cannot read the file to copy: " + from.toStdString());
    }
    QFile::remove(to);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        throw std::runtime_error("cannot create a copy: " + to.toStdString());
    }
    bool ok = true;
    // Each round copies one stretch of data and jumps past it. With data at 0 to 8192, a hole to
    // 16384 and data to 20480, it copies 8192 bytes at 0 and then 4096 at 16384.
    for (off_t at = 0; ok && at < st.st_size;) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break; // a hole to the end
            data = at;                 // a file system that tells no holes: all of it is data
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > st.st_size) hole = st.st_size;
        ok = copyRange(in, out, data, hole - data);
        at = hole;
    }
    // Holes are never written, so a file ending in one would come out short without this.
    ok = ok && ::ftruncate(out, st.st_size) == 0;
    // The close comes first in the expression so that it runs even after a failure; it can also
    // report a late write error.
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) {
        QFile::remove(to);
        throw std::runtime_error("cannot write a copy: " + to.toStdString());
    }
}

// Reads every block, unlike copyFileWithHoles, and so also drops zeros that the source has really
// stored on disk.
void copyDatabaseFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the database to copy: " + from.toStdString());
    const qint64 size = source.size();
    // An empty file cannot be mapped; its copy is just an empty file.
    const uchar* data = size > 0 ? source.map(0, size) : nullptr;
    if (size > 0 && !data) throw std::runtime_error("cannot map the database to copy: " + from.toStdString());
    QFile::remove(to);
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create a database copy: " + to.toStdString());
    // The file system's block: a hole is a whole number of them.
    constexpr qint64 kBlock = 4096;
    static const char zeros[kBlock] = {};
    const auto isZero = [&](qint64 at) {
        // The last block may be partial, so the comparison stops at the end of the mapping.
        return std::memcmp(data + at, zeros, size_t(std::min(kBlock, size - at))) == 0;
    };
    bool ok = true;
    for (qint64 at = 0; ok && at < size;) {
        if (isZero(at)) {
            at += kBlock;
            continue;
        }
        // Neighbouring blocks with data go out as one run. For 10000 bytes with only the middle
        // block zero, the runs are 0 to 4096 and 8192 to 10000, the second cut from 12288.
        qint64 end = at + kBlock;
        while (end < size && !isZero(end)) end += kBlock;
        end = std::min(end, size);
        for (qint64 w = at; ok && w < end;) {
            const ssize_t n = ::pwrite(fd, data + w, size_t(end - w), w);
            if (n < 0 && errno == EINTR) continue;
            // A failed write clears `ok`, which ends both loops before the changed `w` is used
            // again.
            ok = n > 0;
            w += n;
        }
        at = end;
    }
    ok = ok && ::ftruncate(fd, size) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        QFile::remove(to);
        throw std::runtime_error("cannot write a database copy: " + to.toStdString());
    }
}

// After the first call `build` is not run again for the same key, so the key must name everything
// that the result depends on. The map has no lock, so calls must not overlap between threads.
QString templateCopy(const QString& key, const QString& targetFile,
                     const std::function<void(const QString&)>& build) {
    static QHash<QString, QString> built;
    QString tpl = built.value(key);
    if (tpl.isEmpty()) {
        tpl = templateFile(key, build);
        built.insert(key, tpl);
    }
    copyFileWithHoles(tpl, targetFile);
    return targetFile;
}

// The character set is part of the key because the template is created with it. The database is
// detached before the template is tuned and copied. As the last member, m_db is destroyed before
// the folder that holds its file.
ScratchDatabase::ScratchDatabase(const QString& charset) : m_file(m_dir.file(QStringLiteral("scratch.fdb"))) {
    templateCopy(QStringLiteral("empty_") + charset, m_file, [&](const QString& path) {
        kv::db::Database d;
        d.create(localParams(path, charset));
        d.detach();
    });
    m_db = std::make_unique<kv::db::Database>();
    m_db->attach(localParams(m_file, charset));
}

// An exception from the script skips the commit.
void ScratchDatabase::exec(const QString& script) {
    kv::db::Transaction tr(*m_db);
    kv::db::ScriptRunner runner(tr);
    runner.run(script);
    tr.commit();
}

QVariant scalar(kv::db::Database& db, const QString& sql, const QVariantMap& params) {
    kv::db::Transaction tr(db, kv::db::TransactionOptions::reading());
    kv::db::Query q(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    return q.next() ? q.value(0) : QVariant();
}

// Checks at least once, even with a timeout of 0. The fragment must fit the 200 characters of the
// cast, and the observer's own connection is left out.
bool waitForStatementElsewhere(kv::db::Database& observer, const QString& fragment, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    do {
        // Each transaction reads the monitoring tables afresh.
        if (count(observer,
                  QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                 "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                 "POSITION(CAST(:F AS VARCHAR(200)) IN MON$SQL_TEXT) > 0"),
                  {{QStringLiteral("F"), fragment}}) > 0)
            return true;
        QThread::msleep(5);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

// The counter is a running total for the whole database, so a test learns about its own waits from
// the difference between two readings.
qint64 recordLockWaits(kv::db::Database& observer) {
    return scalar(observer,
                  QStringLiteral("SELECT R.MON$RECORD_WAITS FROM MON$DATABASE D JOIN MON$RECORD_STATS R ON "
                                 "R.MON$STAT_ID = D.MON$STAT_ID"))
        .toLongLong();
}

} // namespace kvtest
