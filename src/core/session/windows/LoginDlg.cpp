/*
 * Holds the login dialog and a small dialog for picking a user. The login fills its list of users,
 * passes each attempt to the login logic and acts on the result: it closes, asks for a first
 * password, reports a wrong one or keeps the button disabled while a wait runs. Database errors
 * raised while the list loads or an attempt is checked are recorded through the data module and do
 * not leave the dialog. The picker reads its rows in a short transaction and answers with the ID
 * of the chosen one.
 */
#include "core/session/windows/LoginDlg.h"

#include "core/CoreSql.h"
#include "core/users/windows/NewUserDlg.h"

#include "core/session/engine/MainModule.h"
#include "core/session/engine/Passwords.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBoxes.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace kv;
using namespace kv::db;

// --- windows -------------------------------------------------------------------------------

TLoginForm::TLoginForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm), m_logic(dm) {
    setWindowTitle(dm.ProductName);
    // Naming the hints one by one leaves the title bar without a close button; the dialog is left
    // through its buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* banner = new QLabel(QStringLiteral("<h2>Kelvamar v10 OBRAS</h2>"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setContextMenuPolicy(Qt::PreventContextMenu);
    m_user = new QComboBox;
    m_user->setMinimumWidth(220);
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Utilizador:"), m_user);
    form->addRow(QStringLiteral("Palavra Chave:"), m_password);
    m_go = new QPushButton(QStringLiteral("&Entrar"));
    m_go->setToolTip(QStringLiteral("Entrar no programa"));
    QFont bold = m_go->font();
    bold.setBold(true);
    m_go->setFont(bold);
    // With autoDefault off on both buttons, Enter never presses one by itself; eventFilter decides
    // what Enter does.
    m_go->setAutoDefault(false);
    m_quit = new QPushButton(QStringLiteral("&Sair"));
    m_quit->setToolTip(QStringLiteral("Sair do programa"));
    m_quit->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_go);
    buttons->addWidget(m_quit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_go, &QPushButton::clicked, this, &TLoginForm::GoButtonClick);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
    m_user->installEventFilter(this);
    m_password->installEventFilter(this);
    m_waitTimer = new QTimer(this);
    // Polling four times a second brings the button back within about a quarter of a second after
    // the wait ends.
    m_waitTimer->setInterval(250);
    connect(m_waitTimer, &QTimer::timeout, this, &TLoginForm::updateWait);

    askNewPassword = [this](int userId) { return TNewUserForm(m_dm, this).AlterarPassword(userId); };
}

void TLoginForm::loadUsers() {
    m_user->clear();
    const auto list = m_logic.LoginList();
    // The ID travels as item data, so the upper-case name is for display only and later lookups do
    // not depend on it.
    for (const auto& u : list) m_user->addItem(u.nome.toUpper(), u.id);
    const int pre = m_logic.PreselectedUser(list);
    const int idx = m_user->findData(pre);
    // findData gives -1 when the preselected user is not in the list; the box then keeps its own
    // current entry.
    if (idx >= 0) m_user->setCurrentIndex(idx);
}

bool TLoginForm::Execute() {
    bool ok = false;
    try {
        loadUsers();
        m_user->setFocus();
        ok = exec() == QDialog::Accepted;
    } catch (const DbError& e) {
        m_dm.RecordFIBError(e);
        ok = false;
    }
    // This also runs after a cancelled login, so the user last selected is remembered even if
    // nobody entered.
    if (m_user->currentIndex() >= 0) m_logic.RememberUser(m_user->currentData().toInt());
    return ok;
}

// Sets the button from the seconds left and stops the timer once they reach zero, so the timer
// never needs stopping elsewhere.
void TLoginForm::updateWait() {
    const int s = m_logic.SecondsToWait();
    m_go->setEnabled(s == 0);
    if (s == 0) m_waitTimer->stop();
}

void TLoginForm::GoButtonClick() {
    if (m_user->currentIndex() < 0) return;
    const int userId = m_user->currentData().toInt();
    try {
        switch (m_logic.TryLogin(userId, m_password->text())) {
        case TLoginLogic::Result::Entered:
            accept();
            break;
        case TLoginLogic::Result::NoPassword:
            WarningBox(QStringLiteral(
                "Este utilizador não tem Palavra Chave definida. É necessário defini-la agora!"));
            // Choosing a password does not log the user in: whatever the outcome, the dialog stays
            // open and the password has to be typed.
            if (askNewPassword) askNewPassword(userId);
            m_password->clear();
            m_password->setFocus();
            break;
        case TLoginLogic::Result::WrongPassword:
            ErrorBox(QStringLiteral("Palavra chave incorrecta!"));
            m_password->selectAll();
            m_password->setFocus();
            // Each further wrong attempt waits a little longer.
            updateWait();
            // The timer starts only if updateWait has just disabled the button; without a wait
            // there is nothing to poll for.
            if (!m_go->isEnabled()) m_waitTimer->start();
            break;
        // Enter in the password box calls this method directly, so an attempt can arrive while the
        // button is disabled.
        case TLoginLogic::Result::MustWait:
            updateWait();
            break;
        case TLoginLogic::Result::NoUser:
            break;
        }
    } catch (const DbError& e) {
        m_dm.RecordFIBError(e);
    }
    // Reached after every result and after a database error, so the typed text does not stay in
    // the box.
    m_password->clear();
}

bool TLoginForm::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (obj == m_user)
                m_password->setFocus();
            else if (obj == m_password)
                GoButtonClick();
            // Enter is consumed here for both boxes, so neither the box nor the dialog handles it
            // a second time.
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

TSelectUserForm::TSelectUserForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setWindowTitle(QStringLiteral("Selecção de Utilizadores"));
    m_grid = new QTableWidget(0, 2);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("NOME")});
    SetupPickList(m_grid);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    auto* buttons = OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(buttons);
}

int TSelectUserForm::Execute() {
    m_grid->setRowCount(0);
    {
        // The inner block ends the transaction before exec, so none stays open while the user is
        // choosing.
        Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
        Query q(tr, CoreSql("LoginDlg.SelectUsers3"));
        q.execute();
        while (q.next()) {
            const int row = m_grid->rowCount();
            m_grid->insertRow(row);
            m_grid->setItem(row, 0, new QTableWidgetItem(q.value(0).toString()));
            m_grid->setItem(row, 1, new QTableWidgetItem(q.value(1).toString()));
        }
    }
    if (m_grid->rowCount() > 0) m_grid->selectRow(0);
    // Accepting with no current row, as with an empty list, counts as a cancel.
    if (exec() != QDialog::Accepted || m_grid->currentRow() < 0) return -1;
    return m_grid->item(m_grid->currentRow(), 0)->text().toInt();
}
