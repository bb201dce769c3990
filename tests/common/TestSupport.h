#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/db/Db.h"

namespace kvtest {

// A temporary folder for one test, removed afterwards.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Connection parameters of a database file on the embedded engine.
kv::db::ConnectParams localParams(const QString& file, const QString& charset = QStringLiteral("ISO8859_1"));

// The first column of the first row of a query, read in its own transaction; invalid
// when there is no row.
QVariant scalar(kv::db::Database& db, const QString& sql, const QVariantMap& params = {});

// A fresh empty database for one test: created once per test program as a
// template and copied, so each test starts from the same file quickly.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& charset = QStringLiteral("ISO8859_1"));
    kv::db::Database& db() { return *m_db; }
    QString file() const { return m_file; }
    // Runs DDL and data statements, committing at the end.
    void exec(const QString& script);

private:
    TempDir m_dir;
    QString m_file;
    std::unique_ptr<kv::db::Database> m_db;
};

// The first column of the first row as a number (a count); 0 when there is no row.
int count(kv::db::Database& db, const QString& sql, const QVariantMap& params = {});

// Runs a program and returns its standard output ("" when it failed).
QString runTool(const QString& program, const QStringList& args);

// A file's whole content; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Writes a file whole, making its folder; answers its path. A file that cannot be
// written fails the test and answers an empty path.
QString writeFile(const QString& path, const QByteArray& content);

// Readies a template database for the copies of many short tests: forced writes off, so
// commits do not wait for the disk, and a small page cache, which each process that
// attaches a copy would otherwise allocate and free in full; then writes it again without
// its blocks of zeros, so that each copy takes only its data (copyFileWithHoles).
void prepareTemplate(const QString& file);

// Copies a template file once built by `build` for the whole test program.
QString templateCopy(const QString& key, const QString& targetFile,
                     const std::function<void(const QString&)>& build);

} // namespace kvtest
