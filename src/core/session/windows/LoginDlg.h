#pragma once

#include "core/session/engine/LoginLogic.h"
#include <QDialog>
#include <QString>
#include <QVector>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class TMyDM;

// The login dialog.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(TMyDM& dm, QWidget* parent = nullptr);
    // Runs the login; true when a user logged in.
    bool Execute();
    void GoButtonClick();

    QComboBox* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* goButton() const { return m_go; }
    TLoginLogic& logic() { return m_logic; }

    // Asks for a new password for a user without one; replaceable in tests.
    std::function<bool(int userId)> askNewPassword;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void loadUsers();
    void updateWait();

    TMyDM& m_dm;
    TLoginLogic m_logic;
    QComboBox* m_user;
    QLineEdit* m_password;
    QPushButton* m_go;
    QPushButton* m_quit;
    QTimer* m_waitTimer;
};

// Lets another window pick a user: "Selecção de Utilizadores".
class TSelectUserForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectUserForm(TMyDM& dm, QWidget* parent = nullptr);
    // The chosen USER_ID, or -1.
    int Execute();
    QTableWidget* grid() const { return m_grid; }

private:
    TMyDM& m_dm;
    QTableWidget* m_grid;
};
