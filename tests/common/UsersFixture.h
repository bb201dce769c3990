/*
 * Puts a test behind a working login: SetUp writes settings for a temporary installation, starts
 * the data module from them and marks the administrator as its user. Tests then change users
 * through the admin object and check the tables through the SQL helpers, which work on the same
 * main database. The helpers need a SetUp that got past its assertion.
 */
#pragma once

#include "MessageLog.h"
#include "SystemFixture.h"
#include "core/session/engine/MainModule.h"
#include "core/users/engine/UsersAdmin.h"

#include <gtest/gtest.h>
#include <memory>

// A data module over the fixture's installation, logged in as the administrator, with
// the users' logic over it.
struct UsersFixture : ::testing::Test, kvtest::MessageLog {
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    // Members are destroyed in reverse: the admin logic goes before the module it was given, and
    // the module before the folders.
    std::unique_ptr<TMyDM> dm;
    std::unique_ptr<TUsersAdmin> admin;
    int adminGroup = -1;
    int adminUser = -1;

    void SetUp() override {
        kvtest::writeSettings(home, sys);
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << texts.join(" | ").toStdString();
        admin = std::make_unique<TUsersAdmin>(*dm);
        adminGroup = idOf(QStringLiteral("ADMINISTRADORES"));
        adminUser = idOf(QStringLiteral("ADMINISTRADOR"));
        // The login is set by hand, with no password step.
        dm->UserID = adminUser;
        dm->UserName = QStringLiteral("ADMINISTRADOR");
        dm->UserAcessoTotal = true;
    }

    QVariant scalar(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(dm->MainDatabase(), sql, params);
    }
    void exec(const QString& sql, const QVariantMap& params = {}) {
        kv::db::Transaction tr(dm->MainDatabase(), kv::db::TransactionOptions::writing());
        kv::db::Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        tr.commit();
    }
    // A missing name gives -1, the same value the ids start with.
    int idOf(const QString& nome) {
        const QVariant v = scalar(QStringLiteral("SELECT USER_ID FROM USERS WHERE NOME = :N"), {{"N", nome}});
        return v.isNull() ? -1 : v.toInt();
    }
    QVariant column(int id, const QString& column) { return dm->GetUserField(id, column); }
    int count(const QString& table, int userId) {
        // Table names here are the test's own.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE USER_ID = :U").arg(table),
                      {{"U", userId}})
            .toInt();
    }
    int newGroup(const QString& nome) {
        TUsersAdmin::Identity g;
        g.nome = nome;
        return admin->SaveIdentity(g);
    }
    int newUser(const QString& nome, int grupo, const QString& password = QStringLiteral("segredo")) {
        TUsersAdmin::Identity u;
        u.nome = nome;
        u.grupo = grupo;
        u.passwordTyped = true;
        u.password = u.confirmation = password;
        // A refused identity fails the test but is still passed to SaveIdentity, since EXPECT does
        // not return.
        EXPECT_EQ(admin->CheckIdentity(u), QString());
        return admin->SaveIdentity(u);
    }
    int companyId() { return scalar(QStringLiteral("SELECT FIRST 1 EMPRESA_ID FROM EMPRESAS")).toInt(); }
};
