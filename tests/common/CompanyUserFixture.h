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
        logIn(kUserId, QStringLiteral("RUI"), false);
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
    using CompanyFixture::grant;
    void grant(const QString& rights) { CompanyFixture::grant(kUserId, menuId, rights); }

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
