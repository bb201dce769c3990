#pragma once

#include "MessageLog.h"
#include "SystemFixture.h"
#include "core/session/engine/MainModule.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace kv {
class FibDataSet;
}

namespace kvtest {

// The data module started on a copy of the installation and logged into its company,
// whose database first receives the test's own rows. The messages are recorded and
// answered "OK" (a question gets "no") unless the test sets `answer`.
struct CompanyFixture : ::testing::Test, MessageLog {
    SystemFixture sys;
    TempDir home;
    std::unique_ptr<TMyDM> dm;
    // Parent of the test's data sets, which go before the data module does.
    QObject owner;

    CompanyFixture() { answer = kv::AnswerOk; }

    // Runs the script on the company, writes the settings file (`extraSettings` after
    // the installation's lines) and opens the company; a failure ends the test, so call
    // it under ASSERT_NO_FATAL_FAILURE.
    void openCompany(const QString& companyScript, const QString& extraSettings = {});

    // The user (made in the installation's users) is the session's, with full access or
    // only the rights granted to him.
    void logIn(int userId, const QString& name, bool fullAccess);
    // The user's rights on one command, as "ACEDE = 1, ALTERA = 1"; the others refused.
    void grant(int userId, int menu, const QString& rights);

    kv::db::Database& db() { return dm->WorkDatabase(); }
    // Runs a script on the data module's company connection, or on another database,
    // committing at the end.
    void exec(const QString& script) { SystemFixture::exec(db(), script); }
    static void exec(kv::db::Database& database, const QString& script) {
        SystemFixture::exec(database, script);
    }

    // A data set on the select, owned by `owner`: on the company, or on another database.
    kv::FibDataSet* select(const QString& sql);
    kv::FibDataSet* select(kv::db::Database& database, const QString& sql);
    // The same with the modifying statements generated for the table.
    kv::FibDataSet* updatable(const QString& sql, const QString& table);
};

} // namespace kvtest
