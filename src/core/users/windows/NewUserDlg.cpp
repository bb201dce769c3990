/*
 * Creates or edits one user or group, or changes a user's password alone, each in a small modal
 * dialog. An opening method fills the boxes, sets m_id (-1 for a new row) and runs the dialog; OK
 * lands in accept(), which packs the boxes into an Identity for TUsersAdmin to check and save.
 * m_savedId carries the saved USER_ID back to the caller. A refused row leaves the dialog open
 * with what was typed.
 */
#include "core/users/windows/NewUserDlg.h"

#include "core/session/engine/MainModule.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBoxes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace kv;

namespace {

// Names are typed in upper case.
QLineEdit* upperCaseEdit() {
    // textEdited fires for typing but not for setText, so replacing the text inside the handler
    // does not call it again. setText sends the cursor to the end; putting it back lets the user
    // correct a letter in the middle of a name.
    auto* edit = new QLineEdit;
    edit->setMaxLength(60);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
    return edit;
}

QLineEdit* passwordEdit() {
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(100);
    return edit;
}

// Checks the row and saves it; a refusal is shown. False when nothing was saved.
bool checkAndSave(TMyDM& dm, TUsersAdmin& admin, const TUsersAdmin::Identity& row, int& savedId) {
    // Check and save run inside one Guard, so a failure in either leaves by the first return and
    // the dialog stays open. savedId is written only when the check gave no message.
    QString message;
    if (!dm.Guard([&] {
            message = admin.CheckIdentity(row);
            if (message.isEmpty()) savedId = admin.SaveIdentity(row);
        }))
        return false;
    if (!message.isEmpty()) {
        WarningBox(message);
        return false;
    }
    return true;
}

} // namespace

// --- user -----------------------------------------------------------------------------

TNewUserForm::TNewUserForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm), m_admin(dm) {
    setWindowTitle(QStringLiteral("Registo de Utilizador"));
    m_nome = upperCaseEdit();
    m_password = passwordEdit();
    m_confirm = passwordEdit();
    m_grupo = new QComboBox;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nome:"), m_nome);
    form->addRow(QStringLiteral("Palavra Chave:"), m_password);
    form->addRow(QStringLiteral("Confirmação:"), m_confirm);
    form->addRow(QStringLiteral("Grupo:"), m_grupo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
    // A changed password makes the earlier confirmation meaningless, so it is emptied. Typing in
    // either box sets the flag that has the stored password replaced; clear() does not emit
    // textEdited and so leaves the flag alone.
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        m_passwordTyped = true;
        m_confirm->clear();
    });
    connect(m_confirm, &QLineEdit::textEdited, this, [this] { m_passwordTyped = true; });
}

void TNewUserForm::fillGroups(bool withNone) {
    m_grupo->clear();
    // The blank entry carries -1, so accept() reads a group row from it.
    if (withNone) m_grupo->addItem(QString(), -1);
    for (const TUsersAdmin::Entry& g : m_admin.Groups()) m_grupo->addItem(g.nome, g.id);
}

void TNewUserForm::setGroup(int grupo) {
    // findData answers -1 for a group that is not in the list, which leaves the box without a
    // selection; accept() then reads the group as -1.
    const int index = m_grupo->findData(grupo);
    m_grupo->setCurrentIndex(index);
}

// Must run before an opening method sets up its own mode: Alterar and AlterarPassword disable
// boxes afterwards, and AlterarPassword sets m_passwordTyped, which this clears.
void TNewUserForm::resetBoxes() {
    m_password->clear();
    m_confirm->clear();
    m_passwordTyped = false;
    m_savedId = -1;
    for (QWidget* w : {static_cast<QWidget*>(m_nome), static_cast<QWidget*>(m_password),
                       static_cast<QWidget*>(m_confirm), static_cast<QWidget*>(m_grupo)})
        w->setEnabled(true);
}

bool TNewUserForm::run() {
    const bool ok = exec() == QDialog::Accepted;
    // The password-only mode leaves the boxes as the other modes expect them.
    m_nome->setEnabled(true);
    m_grupo->setEnabled(true);
    return ok;
}

int TNewUserForm::NovoUser(const QVariant& grupo) {
    resetBoxes();
    m_id = -1;
    // A null group asks for a group row: the list gets the blank entry and starts on it. With
    // group 5 there is no blank entry and the list starts on 5.
    m_isGroup = grupo.isNull() || !grupo.isValid();
    m_nome->clear();
    if (!m_dm.Guard([&] { fillGroups(m_isGroup); })) return -1;
    setGroup(m_isGroup ? -1 : grupo.toInt());
    return run() ? m_savedId : -1;
}

bool TNewUserForm::Alterar(int userId) {
    resetBoxes();
    std::optional<TUsersAdmin::Entry> row;
    if (!m_dm.Guard([&] {
            row = m_admin.Find(userId);
            if (row) fillGroups(row->isGroup());
        }) ||
        !row)
        return false;
    m_id = userId;
    m_isGroup = row->isGroup();
    m_nome->setText(row->nome);
    setGroup(row->grupo);
    if (m_isGroup) {
        m_password->setEnabled(false);
        m_confirm->setEnabled(false);
        m_grupo->setEnabled(false);
    }
    return run();
}

bool TNewUserForm::AlterarPassword(int userId) {
    resetBoxes();
    std::optional<TUsersAdmin::Entry> row;
    if (!m_dm.Guard([&] {
            row = m_admin.Find(userId);
            if (row) fillGroups(false);
        }) ||
        !row || row->isGroup())
        return false;
    m_id = userId;
    m_isGroup = false;
    m_nome->setText(row->nome);
    setGroup(row->grupo);
    m_nome->setEnabled(false);
    m_grupo->setEnabled(false);
    // Here a password must be typed, whatever is stored.
    m_passwordTyped = true;
    if (!run()) return false;
    InfoBox(QStringLiteral("A palavra chave de %1 foi definida.").arg(row->nome));
    return true;
}

void TNewUserForm::accept() {
    TUsersAdmin::Identity row;
    row.id = m_id;
    row.nome = m_nome->text();
    row.grupo = m_grupo->currentIndex() >= 0 ? m_grupo->currentData().toInt() : -1;
    row.passwordTyped = m_passwordTyped;
    row.password = m_password->text();
    row.confirmation = m_confirm->text();
    // A new user without a group would become a group.
    if (m_id < 0 && !m_isGroup && row.grupo < 0) {
        WarningBox(QStringLiteral("Indique o grupo do utilizador!"));
        return;
    }
    if (checkAndSave(m_dm, m_admin, row, m_savedId)) QDialog::accept();
}

void TNewUserForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A disabled box cannot take the focus, so the password-only mode starts in the password box.
    if (m_nome->isEnabled())
        m_nome->setFocus();
    else
        m_password->setFocus();
}

// --- group ----------------------------------------------------------------------------

TNewGroupForm::TNewGroupForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm), m_admin(dm) {
    setWindowTitle(QStringLiteral("Registo de Grupo de Utilizadores"));
    m_nome = upperCaseEdit();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nome:"), m_nome);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
}

int TNewGroupForm::NovoGrupo() {
    m_id = -1;
    m_savedId = -1;
    m_nome->clear();
    return exec() == QDialog::Accepted ? m_savedId : -1;
}

bool TNewGroupForm::Alterar(int userId) {
    m_savedId = -1;
    std::optional<TUsersAdmin::Entry> row;
    if (!m_dm.Guard([&] { row = m_admin.Find(userId); }) || !row || !row->isGroup()) return false;
    m_id = userId;
    m_nome->setText(row->nome);
    return exec() == QDialog::Accepted;
}

void TNewGroupForm::accept() {
    // grupo and passwordTyped keep their defaults of -1 and false, which makes the row a group and
    // leaves passwords out of it.
    TUsersAdmin::Identity row;
    row.id = m_id;
    row.nome = m_nome->text();
    if (checkAndSave(m_dm, m_admin, row, m_savedId)) QDialog::accept();
}

void TNewGroupForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    m_nome->setFocus();
}
