#pragma once

#include "core/users/engine/UsersAdmin.h"

#include <QDialog>
#include <QVariant>

class QComboBox;
class QLineEdit;
class TMyDM;

// "Registo de Utilizador": name, password and group of a user (or the name of a group),
// or a password change alone. Password boxes always start empty: a password is never
// shown, and one left untouched stays as it is stored.
class TNewUserForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewUserForm(TMyDM& dm, QWidget* parent = nullptr);

    // A new row in that group (null: a group row); its USER_ID on OK, else -1. A user
    // starts with the group's options, rights and companies.
    int NovoUser(const QVariant& grupo);
    // Edits the row; false when it does not exist or the dialog is cancelled.
    bool Alterar(int userId);
    // Only the password of a user; false without showing anything for a group or a
    // missing row.
    bool AlterarPassword(int userId);

    QLineEdit* nameBox() const { return m_nome; }
    QLineEdit* passwordBox() const { return m_password; }
    QLineEdit* confirmBox() const { return m_confirm; }
    QComboBox* groupBox() const { return m_grupo; }
    // The row saved by the last OK.
    int savedId() const { return m_savedId; }

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillGroups(bool withNone);
    void setGroup(int grupo);
    void resetBoxes();
    bool run();

    TMyDM& m_dm;
    TUsersAdmin m_admin;
    QLineEdit* m_nome;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QComboBox* m_grupo;
    int m_id = -1;
    bool m_isGroup = false;
    bool m_passwordTyped = false;
    int m_savedId = -1;
};

// "Registo de Grupo de Utilizadores": the name of a group.
class TNewGroupForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewGroupForm(TMyDM& dm, QWidget* parent = nullptr);

    // A new group; its USER_ID on OK, else -1.
    int NovoGrupo();
    // False when the row is missing or is a user, or the dialog is cancelled.
    bool Alterar(int userId);

    QLineEdit* nameBox() const { return m_nome; }
    int savedId() const { return m_savedId; }

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TMyDM& m_dm;
    TUsersAdmin m_admin;
    QLineEdit* m_nome;
    int m_id = -1;
    int m_savedId = -1;
};
