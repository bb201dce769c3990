#pragma once

#include <QDialog>

class QLabel;
class TMyDM;
class QProgressBar;
namespace kv::db {
class Database;
}

// "Actualização de Base de Dados": shows the upgrade of a database as it runs.
class TDBUpgradeForm : public QDialog {
    Q_OBJECT
public:
    explicit TDBUpgradeForm(QWidget* parent = nullptr);
    // The general database from UPDATES_GERAL, a company's from UPDATES_EMPRESAS.
    bool ExecuteGeral(kv::db::Database& system, kv::db::Database& general);
    bool ExecuteWork(kv::db::Database& system, kv::db::Database& company);
    bool running() const { return m_running; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    bool run(kv::db::Database& system, kv::db::Database& target, bool general);
    QLabel* m_caption;
    QProgressBar* m_bar;
    bool m_running = false;
    bool m_abort = false;
};

// Every upgrade of the run goes through the upgrade window: the general database at
// start, and each company opening (start, change of company or user, after a restore).
void InstallUpgradeWindow(TMyDM& dm);
