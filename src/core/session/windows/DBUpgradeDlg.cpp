/*
 * Runs a database upgrade on the calling thread and shows its progress in a window that comes up
 * with the first progress report. Both public entry points go through one routine that picks the
 * matching engine call and reports a failure afterwards. An attempt to close the window during a
 * run only sets a flag, which the progress callback hands to the engine as an abort request. The
 * data module reaches the window through the hook installed here.
 */
#include "core/session/windows/DBUpgradeDlg.h"

#include "core/session/engine/DBUpgrade.h"
#include "core/session/engine/MainModule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <memory>

using namespace kv;

TDBUpgradeForm::TDBUpgradeForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Actualização de Base de Dados"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    m_caption = new QLabel(QStringLiteral("A aplicar a actualização nº: "));
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    m_bar = new QProgressBar;
    m_bar->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(new QLabel(QStringLiteral("Progresso")));
    layout->addWidget(m_bar);
    setMinimumWidth(380);
}

bool TDBUpgradeForm::ExecuteGeral(kv::db::Database& system, kv::db::Database& general) {
    return run(system, general, true);
}

bool TDBUpgradeForm::ExecuteWork(kv::db::Database& system, kv::db::Database& company) {
    return run(system, company, false);
}

bool TDBUpgradeForm::run(kv::db::Database& system, kv::db::Database& target, bool general) {
    TDBUpgrade up;
    // The same form serves several upgrades, so an abort left from an earlier run must be cleared.
    m_abort = false;
    bool shown = false;
    up.progress = [&](const DBUpgradeProgress& p) {
        // The window appears only when there is something to apply.
        if (!shown) {
            show();
            shown = true;
        }
        m_caption->setText(p.caption());
        m_bar->setValue(p.percent);
        // The upgrade blocks the event loop, so this is where the window repaints and a close or
        // Escape gets through. It comes before the m_abort test so that a request made now is
        // passed on in the same report.
        QApplication::processEvents();
        if (m_abort) up.RequestAbort();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_running = true;
    const bool ok = general ? up.ExecuteGeral(system, target) : up.ExecuteWork(system, target);
    m_running = false;
    QApplication::restoreOverrideCursor();
    hide();
    if (!ok && up.lastError()) ReportUpgradeFailure(*up.lastError());
    return ok;
}

void InstallUpgradeWindow(TMyDM& dm) {
    // Made on first use and kept for the run, as long as the data module holds the hook.
    auto form = std::make_shared<std::unique_ptr<TDBUpgradeForm>>();
    // A std::function needs a copyable callable, hence the unique_ptr inside a shared_ptr: copies
    // of the hook share one window.
    dm.upgradeDatabase = [&dm, form](kv::db::Database& target, bool general) {
        if (!*form) *form = std::make_unique<TDBUpgradeForm>();
        return general ? (*form)->ExecuteGeral(dm.SystemDatabase(), target)
                       : (*form)->ExecuteWork(dm.SystemDatabase(), target);
    };
}

void TDBUpgradeForm::closeEvent(QCloseEvent* e) {
    if (m_running) {
        m_abort = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape reaches a dialog here and not through closeEvent, so the running check is needed in both.
void TDBUpgradeForm::reject() {
    if (m_running) {
        m_abort = true;
        return;
    }
    QDialog::reject();
}
