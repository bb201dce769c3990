#pragma once

#include "MessageLog.h"
#include "SystemFixture.h"
#include "core/session/MainModule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// The data module on the fixture's company, with the user 50 "RUI" logged in without
// full access; his rights on one command are what each test grants. The message boxes
// are recorded and answered with `answer`.
struct CompanyUserFixture : ::testing::Test, kvtest::MessageLog {
    static constexpr int kUserId = 50;

    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    std::unique_ptr<TMyDM> dm;
    int menuId = 0;

    // Runs the script on the company, opens it and grants the rights on the command.
    void openCompany(const QString& companyScript, int menu, const QString& rights) {
        kvtest::SystemFixture::exec(sys.company(), companyScript);
        kvtest::writeSettings(home, sys);
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << texts.join(" | ").toStdString();
        ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName())) << texts.join(" | ").toStdString();
        kvtest::SystemFixture::exec(
            dm->MainDatabase(),
            QStringLiteral("INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) VALUES (%1, 'RUI', 1);")
                .arg(kUserId));
        dm->UserID = kUserId;
        dm->UserAcessoTotal = false;
        menuId = menu;
        grant(rights);
        texts.clear();
        kinds.clear();
    }

    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->hide();
    }

    // The user's rights on the command, as "ACEDE = 1, ALTERA = 1" (the test's own text).
    void grant(const QString& rights) {
        kvtest::SystemFixture::exec(
            dm->MainDatabase(),
            QStringLiteral(
                "DELETE FROM USER_ACESSOS WHERE USER_ID = %1 AND MENU_ID = %2;"
                "INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, CRIA, ELIMINA, ALTERA, IMPRIME, EXPORTA) "
                "VALUES (%1, %2, 0, 0, 0, 0, 0, 0);"
                "UPDATE USER_ACESSOS SET %3 WHERE USER_ID = %1 AND MENU_ID = %2;")
                .arg(kUserId)
                .arg(menuId)
                .arg(rights));
    }

    // One value of the company's committed data.
    QVariant workValue(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(dm->WorkDatabase(), sql, params);
    }

    // Rows of a result view, read to the end as scrolling would.
    static int rowsOf(QAbstractItemView* view) {
        QAbstractItemModel* m = view->model();
        while (m->canFetchMore({})) m->fetchMore({});
        return m->rowCount();
    }
};
