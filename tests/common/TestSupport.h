#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "core/session/DBSetup.h"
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

// Copies a template file once built by `build` for the whole test program.
QString templateCopy(const QString& key, const QString& targetFile, const std::function<void(const QString&)>& build);

// A whole installation for one test: a temporary database folder holding
// kv_geral.fdb, kelvamar.fdb and the database of the first company ("Empresa"),
// made by the program's first run from db/ once per test program and copied per
// test, with the three databases attached.
class SystemFixture {
public:
    SystemFixture();
    ~SystemFixture();
    const QString& folder() const { return m_folder; }
    kv::DbLocation location() const;
    QString generalFile() const;
    QString systemFile() const;
    QString companyFile() const;
    static QString companyName() { return kv::kFirstCompanyName; }
    kv::db::Database& general() { return *m_general; }
    kv::db::Database& system() { return *m_system; }
    kv::db::Database& company() { return *m_company; }
    // Runs a script in one of the three databases, committing at the end.
    static void exec(kv::db::Database& db, const QString& script);

private:
    TempDir m_dir;
    QString m_folder;
    std::unique_ptr<kv::db::Database> m_general;
    std::unique_ptr<kv::db::Database> m_system;
    std::unique_ptr<kv::db::Database> m_company;
};

// Writes the settings file of a home folder so that a data module started on
// `home` uses the installation of `sys`; `extraLines` go after it in the file.
void writeSettings(const TempDir& home, const SystemFixture& sys, const QString& extraLines = {});

// Runs `act` on the next modal window of type W as soon as it shows.
template <typename W> void onModal(std::function<void(W*)> act, int tries = 200) {
    QTimer::singleShot(10, [act, tries] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
            act(w);
        else if (tries > 0)
            onModal<W>(act, tries - 1);
    });
}

} // namespace kvtest
