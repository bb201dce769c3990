/*
 * Each test gets its own opened company, a user with full rights on both measurement windows, and
 * a main window built on dm. Tests open an editor by running the main window's command, then read
 * its page, state caption and inner tabs through the helpers. SetUp keeps an order: company, login
 * and rights, then the window.
 */
#pragma once

// The company the measurement report editor's tests run on, and their fixture.
#include "../engine/AutosMedicaoEmpresa.h"
#include "CompanyUserFixture.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/windows/AutosMedicaoForm.h"
#include "budgets/windows/BudgetsWindows.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/PageControl.h"

#include <QDate>
#include <QTabWidget>

namespace autos_medicao_teste {

using namespace kv;

struct AutosMedicaoFixture : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    const int ano = kAno;

    void SetUp() override {
        // The static is initialised once per process, so the windows are registered a single time
        // however many tests run SetUp.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(Empresa()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int menu : {kAcessoMedicoesCli, kAcessoMedicoesFor}) grant(kUserId, menu, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        // The window was built from *dm, so it goes before the base fixture's own teardown.
        main.reset();
        CompanyUserFixture::TearDown();
    }

    bool correr(const char* comando, const QString& argumento = {}) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, argumento);
    }
    TAutosMedicaoCliForm* clientes(const QString& tipo = QStringLiteral("AUT")) {
        EXPECT_TRUE(correr("AutosMedicaoCli", tipo));
        return EnsureAutosMedicaoCliForm();
    }
    // A page matches when it is w or holds it. A matching page that is hidden gives false, as a
    // null w does, so a closed window that still exists counts as not open; titulo is filled even
    // for a hidden page.
    bool noSeuSeparador(QWidget* w, QString* titulo = nullptr) {
        if (!w) return false;
        kv::ui::TPageControl* tabs = main->tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w) || tabs->widget(i) == w) {
                if (titulo) *titulo = tabs->tabText(i);
                return tabs->isPageVisible(tabs->widget(i));
            }
        return false;
    }
    static QString estado(TAutosMedicaoForm* f) { return f->lblEstado->text(); }
    static bool separador(TAutosMedicaoForm* f, QWidget* pagina) {
        return f->pcMain->isTabVisible(f->pcMain->indexOf(pagina));
    }
};

} // namespace autos_medicao_teste
