#include "TestSupport.h"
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

namespace kvtest {

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/kvtest-XXXXXX")) {}

kv::db::ConnectParams localParams(const QString& file, const QString& charset) {
    kv::db::ConnectParams p;
    p.database = file;
    p.charset = charset;
    return p;
}

int count(kv::db::Database& db, const QString& sql, const QVariantMap& params) {
    return scalar(db, sql, params).toInt();
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
QString sha1(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// The templates of this test program's build. ctest starts a process per test, so they
// stay on disk between those processes, named by the program and its build: the first
// process that needs one builds it aside, the others meanwhile wait for it.
QString templateFile(const QString& key, const std::function<void(const QString&)>& build) {
    const QFileInfo self(QCoreApplication::applicationFilePath());
    const QString program = sha1(self.absoluteFilePath());
    const QString thisBuild =
        sha1(QStringLiteral("%1 %2 %3")
                 .arg(self.lastModified().toMSecsSinceEpoch())
                 .arg(self.size())
                 .arg(key));
    const QString cache = QDir::tempPath() + QStringLiteral("/kvtest-templates");
    const QString ready = cache + QLatin1Char('/') + program + QLatin1Char('-') + thisBuild + QStringLiteral(".fdb");
    if (QFileInfo::exists(ready)) return ready;
    QDir().mkpath(cache);
    QLockFile lock(cache + QLatin1Char('/') + program + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // stale only when its process is gone
    if (!lock.lock()) throw std::runtime_error("cannot lock the test templates");
    if (QFileInfo::exists(ready)) return ready;
    // This program's templates of older builds go, once no run of them can be going on.
    for (const QFileInfo& old : QDir(cache).entryInfoList({program + QStringLiteral("-*.fdb")}, QDir::Files))
        if (old.lastModified() < self.lastModified() &&
            old.lastModified().secsTo(QDateTime::currentDateTime()) > 600)
            QFile::remove(old.absoluteFilePath());
    const QString building = ready + QStringLiteral(".tmp");
    QFile::remove(building);
    build(building);
    prepareTemplate(building);
    if (!QFile::rename(building, ready)) throw std::runtime_error("cannot keep a template database");
    return ready;
}
} // namespace

void prepareTemplate(const QString& file) {
    // Without the tool the tests only run slower.
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    if (gfix.isEmpty()) return;
    // One switch per run: the tool applies only one of several.
    const QStringList settings[] = {{QStringLiteral("-write"), QStringLiteral("async")},
                                    {QStringLiteral("-buffers"), QStringLiteral("256")}};
    for (const QStringList& setting : settings) {
        QProcess p;
        p.start(gfix, setting + QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"), file});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw std::runtime_error("gfix failed on a template database: " +
                                     p.readAllStandardError().toStdString());
    }
}

QString templateCopy(const QString& key, const QString& targetFile,
                     const std::function<void(const QString&)>& build) {
    static QHash<QString, QString> built;
    QString tpl = built.value(key);
    if (tpl.isEmpty()) {
        tpl = templateFile(key, build);
        built.insert(key, tpl);
    }
    QFile::remove(targetFile);
    if (!QFile::copy(tpl, targetFile)) throw std::runtime_error("cannot copy template database");
    QFile::setPermissions(targetFile, QFile::ReadOwner | QFile::WriteOwner);
    return targetFile;
}

ScratchDatabase::ScratchDatabase(const QString& charset) : m_file(m_dir.file(QStringLiteral("scratch.fdb"))) {
    templateCopy(QStringLiteral("empty_") + charset, m_file, [&](const QString& path) {
        kv::db::Database d;
        d.create(localParams(path, charset));
        d.detach();
    });
    m_db = std::make_unique<kv::db::Database>();
    m_db->attach(localParams(m_file, charset));
}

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

} // namespace kvtest
