#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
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
QTemporaryDir& templateDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvtemplates-XXXXXX"));
    return dir;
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
        tpl = templateDir().filePath(key + QStringLiteral(".fdb"));
        build(tpl);
        prepareTemplate(tpl);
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

} // namespace kvtest
