#pragma once

#include "CompanyFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// The data module on the fixture's company, with the user 50 "RUI" logged in without
// full access; his rights on one command are what each test grants. The message boxes
// are recorded and answered with `answer` ("Sim" unless the test says otherwise).
struct CompanyUserFixture : kvtest::CompanyFixture {
    static constexpr int kUserId = 50;
    // Every right on the command but exporting.
    static inline const QString kAllRights =
        QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1, IMPRIME = 1");

    int menuId = 0;

    CompanyUserFixture() { answer = kv::AnswerYes; }

    // Runs the script on the company, opens it and grants the rights on the command.
    void openCompany(const QString& companyScript, int menu, const QString& rights) {
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(companyScript));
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
        titles.clear();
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
