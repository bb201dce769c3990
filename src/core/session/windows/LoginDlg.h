#pragma once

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

// What the login decides, without its window: the users offered, the user
// preselected, the password check and the current user of the data module.
class TLoginLogic {
public:
    struct User {
        int id = -1;
        QString nome;
    };
    enum class Result { Entered, WrongPassword, NoPassword, NoUser, MustWait };

    explicit TLoginLogic(TMyDM& dm) : m_dm(dm) {}

    // Users in a group that may use this program, by name.
    QVector<User> LoginList();
    // The last user of this machine when still offered, else the first of the list; -1 for none.
    int PreselectedUser(const QVector<User>& list);
    void RememberUser(int userId);
    // Checks the password; on success fills the data module's current user and turns
    // a password stored in the old form into a hash.
    Result TryLogin(int userId, const QString& password);
    // Seconds left before another attempt is allowed after repeated failures.
    int SecondsToWait() const;
    // Stores a new password (as a hash) for a user.
    void SetPassword(int userId, const QString& password);

    // The clock, replaceable in tests.
    std::function<qint64()> nowMs;

private:
    qint64 now() const;
    TMyDM& m_dm;
    int m_failures = 0;
    qint64 m_blockedUntil = 0;
};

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
