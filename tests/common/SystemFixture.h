#pragma once

#include "TestSupport.h"
#include "core/session/engine/DBSetup.h"
#include "platform/data/NamedSql.h"

namespace kvtest {

// A whole installation for one test: a temporary database folder holding
// kv_geral.fdb, kelvamar.fdb and the database of the first company ("Empresa"),
// made by the program's first run from db/ once per build and copied per test. Each
// of the three databases is attached when the test first asks for it: most tests
// reach them through a data module of their own.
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
    kv::db::Database& general() { return attached(m_general, generalFile()); }
    kv::db::Database& system() { return attached(m_system, systemFile()); }
    kv::db::Database& company() { return attached(m_company, companyFile()); }
    // Runs a script in one of the three databases, committing at the end.
    static void exec(kv::db::Database& db, const QString& script);

private:
    static kv::db::Database& attached(std::unique_ptr<kv::db::Database>& db, const QString& file);

    TempDir m_dir;
    QString m_folder;
    std::unique_ptr<kv::db::Database> m_general;
    std::unique_ptr<kv::db::Database> m_system;
    std::unique_ptr<kv::db::Database> m_company;
};

// A company database of the former version (its scripts among the master data's
// fixtures) at `file`; `upgraded` takes it through every upgrade script of db/ first.
// Made once for every test program of a build and copied.
void formerCompany(const QString& file, bool upgraded = false);

// Writes the settings file of a home folder so that a data module started on
// `home` uses the installation of `sys`; `extraLines` go after it in the file.
void writeSettings(const TempDir& home, const SystemFixture& sys, const QString& extraLines = {});

// The statements of the set that prepare on none of the installation's databases (the
// company's, the general one, the system one), each with its errors; statements naming
// their tables by macro prepare with the defaults. `prepared` counts the others.
QStringList UnpreparedStatements(SystemFixture& f, const kv::NamedSql& set, int& prepared);

} // namespace kvtest
