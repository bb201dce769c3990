#pragma once

#include <QMainWindow>

class QLabel;
class QTabWidget;
class TMyDM;

// The main window: hosts every content window as a tab.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TMyDM& dm, QWidget* parent = nullptr);
    // Rebuilds what depends on the user and the company (status bar, menus).
    void UpDateViews();
    QTabWidget* tabs() const { return m_tabs; }
    // The status-bar text of the open company: "company @ server:file", no colon locally.
    QString CompanyStatusText() const;
    // Asks "Quer encerrar a aplicação?" before closing; replaceable in tests.
    bool confirmClose = true;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    TMyDM& m_dm;
    QTabWidget* m_tabs;
    QLabel* m_userLabel;
    QLabel* m_dateLabel;
    QLabel* m_companyLabel;
};
