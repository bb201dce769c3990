#pragma once

#include <QString>
#include <QVector>
#include <functional>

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
