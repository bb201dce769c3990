/*
 * Drives the users window and its two dialogs the way a user would, by triggering actions by
 * caption and filling boxes, and then checks both the widgets and the stored rows. A test first
 * makes its groups and users through the fixture, then opens the window, focuses a row with
 * LocateUser and triggers a command on it. Dialogs are modal, so the code that fills and closes
 * one is handed to onModal before the command that opens it. Messages and questions collect in
 * texts, and answer sets the reply to a question. The last tests also cover how the command
 * registry opens the window, modally or in a tab.
 */
#include "core/users/windows/UserDlg.h"
#include "ModalWindows.h"
#include "UsersFixture.h"
#include "core/rights/engine/AcessosTree.h"
#include "core/session/engine/Passwords.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/FormHoster.h"
#include "core/users/engine/MailPasswords.h"
#include "core/users/windows/NewUserDlg.h"
#include "platform/ui/PageControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// The users window, open over the fixture's installation.
struct UserDlgFixture : UsersFixture {
    // Empty until open() is called, so that a test can prepare its rows before the window reads
    // them.
    std::unique_ptr<TUserDlgForm> form;

    // A failed ASSERT leaves this helper but not the test that called it. The messages shown so
    // far are added to the failure, as they tell why the data did not open.
    void open() {
        form = std::make_unique<TUserDlgForm>(*dm);
        ASSERT_TRUE(form->OpenData()) << texts.join(" | ").toStdString();
    }
    // Runs the command before returning, including any modal dialog it opens. The caption is the
    // lookup key, so it has to match the action's text in full.
    void trigger(const QString& caption) {
        QAction* a = form->Action(caption);
        ASSERT_TRUE(a) << caption.toStdString();
        a->trigger();
    }
    // The cast gives null when the column's editor is of another kind, and callers use the result
    // without checking. Name a column that is really edited by a check box; the same goes for the
    // spin and combo helpers that follow.
    QCheckBox* check(const QString& column) { return qobject_cast<QCheckBox*>(form->editorOf(column)); }
    QSpinBox* spin(const QString& column) { return qobject_cast<QSpinBox*>(form->editorOf(column)); }
    QComboBox* combo(const QString& column) { return qobject_cast<QComboBox*>(form->editorOf(column)); }
    // Tests call this before they look at ticks or at cell positions in the rights view.
    void showRights() { form->pages()->setCurrentWidget(form->acessosPage()); }
    int idNodes() { return int(form->AcessosTree().IdNodesChildrenFirst().size()); }
};

} // namespace

TEST_F(UserDlgFixture, NewUserInAGroupStartsWithTheGroupsSettingsButItsOwnNameAndPassword) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    exec(QStringLiteral("UPDATE USERS SET STK_MSN = 1, ACEDE_BACKOFFICE = 1 WHERE USER_ID = :G"),
         {{"G", grupo}});
    exec(
        QStringLiteral("INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, ALTERA) VALUES (:G, 10500, 1, 1)"),
        {{"G", grupo}});
    ASSERT_TRUE(admin->AddCompany(grupo, companyId()));
    open();
    ASSERT_TRUE(form->LocateUser(grupo));
    showRights();

    bool sawEmptyBoxes = false;
    // Registered before the trigger, because the trigger does not return until the dialog has
    // closed.
    kvtest::onModal<TNewUserForm>([&](TNewUserForm* d) {
        sawEmptyBoxes = d->passwordBox()->text().isEmpty() && d->confirmBox()->text().isEmpty();
        // The group box starts on the focused row's group, so the new user lands in the group the
        // window was showing.
        EXPECT_EQ(d->groupBox()->currentData().toInt(), grupo);
        d->nameBox()->setText(QStringLiteral("marta"));
        d->passwordBox()->setText(QStringLiteral("m4rta"));
        // In Qt setText does not send textEdited, which is kept for real typing, so the test sends
        // it by hand. It must come before the confirmation is filled: typing a password empties
        // that box.
        emit d->passwordBox()->textEdited(d->passwordBox()->text());
        d->confirmBox()->setText(QStringLiteral("m4rta"));
        d->accept();
    });
    trigger(QStringLiteral("Novo Utilizador"));
    EXPECT_TRUE(sawEmptyBoxes);

    const int user = idOf(QStringLiteral("MARTA"));
    ASSERT_GT(user, 0);
    EXPECT_EQ(form->FocusedId(), user) << "the new row is focused";
    EXPECT_EQ(CheckPassword(QStringLiteral("m4rta"), column(user, QStringLiteral("CHAVE")).toString()),
              PasswordCheck::Right);
    EXPECT_TRUE(check(QStringLiteral("STK_MSN"))->isChecked());
    EXPECT_TRUE(check(QStringLiteral("ACEDE_BACKOFFICE"))->isChecked());
    // The page beside the tree was filled for the new row too: the one company comes from the
    // group.
    EXPECT_EQ(form->companiesGrid()->rowCount(), 1);
    const int obras = form->AcessosTree().FindId(10500);
    EXPECT_TRUE(form->AcessosTree().Flag(obras, TAcessosTree::Altera));
    // The group had ACEDE and ALTERA but not CRIA. Checking one flag that is set and one that is
    // not shows that the rights were copied and not simply all ticked.
    EXPECT_FALSE(form->AcessosTree().Flag(obras, TAcessosTree::Cria));
}

TEST_F(UserDlgFixture, RightsTreeHasEveryCheckedIdAndSavesOneRowPerIdNode) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    open();
    EXPECT_EQ(idNodes(), int(CommandRegistry::instance().allRightIds().size()));
    ASSERT_TRUE(form->LocateUser(user));
    showRights();
    // The user was made in a group without rights, so the rows counted after saving all come from
    // the save.
    ASSERT_EQ(count(QStringLiteral("USER_ACESSOS"), user), 0);

    // Every operation's caption fits its column, which the user can still widen.
    QTreeView* view = form->acessosView();
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (int i = 0; i < form->AcessosTree().count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(form->AcessosTree().node(i).caption));
    // Makes the width check below mean something: if no caption had been measured, widest would be
    // 0 and any column would be wide enough.
    EXPECT_GT(widest, 100);
    EXPECT_GE(view->columnWidth(0), widest);
    EXPECT_EQ(view->header()->sectionResizeMode(0), QHeaderView::Interactive);
    // Saves a picture of the page when the variable names a folder; otherwise the window is never
    // shown in this test.
    if (!qEnvironmentVariableIsEmpty("KV_ARTIFACTS_DIR")) {
        form->resize(800, 560);
        form->show();
        // Lets the pending layout and paint events run, or the picture could show the window
        // before it was drawn.
        QApplication::processEvents();
        form->grab().save(qEnvironmentVariable("KV_ARTIFACTS_DIR") + QStringLiteral("/rights-tree.png"));
    }

    // The rights menu over a check column of an id node offers the column and the row.
    TAcessosTreeModel* model = form->acessosModel();
    const int node = form->AcessosTree().FindId(10200);
    const QModelIndex cell = model->indexOfNode(node, TAcessosTreeModel::columnOfFlag(TAcessosTree::Imprime));
    // The row may lie in a closed branch or outside the view, where visualRect gives no usable
    // place. Scrolling to it opens its parents and brings it into sight, so the centre of the cell
    // is a point the menu can be asked for.
    form->acessosView()->scrollTo(cell);
    QMenu* menu = form->AcessosMenuAt(form->acessosView()->visualRect(cell).center());
    ASSERT_TRUE(menu);
    // AcessosMenuAt remembers the cell it was asked for, and the actions of the menu work on that
    // node and column.
    EXPECT_EQ(form->ClickedNode, node);
    EXPECT_EQ(form->ClickedColumn, cell.column());
    QStringList items;
    for (QAction* a : menu->actions()) items << a->text();
    EXPECT_EQ(items, QStringList({"Marcar a coluna toda", "Descarmar a coluna toda", "Marcar a linha toda",
                                  "Desmarcar a linha toda"}));
    // The first action ticks the whole Imprime column, the one that was clicked. After saving, the
    // count of rows with IMPRIME = 1 must therefore equal the number of id nodes.
    menu->actions().at(0)->trigger();
    // Setting the check state through the model is what a click on the box does. It adds a single
    // Cria tick, which must be saved along with the column.
    EXPECT_TRUE(model->setData(model->indexOfNode(node, TAcessosTreeModel::columnOfFlag(TAcessosTree::Cria)),
                               Qt::Checked, Qt::CheckStateRole));
    trigger(QStringLiteral("Guardar Níveis de Acesso"));
    EXPECT_EQ(count(QStringLiteral("USER_ACESSOS"), user), idNodes());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USER_ACESSOS WHERE USER_ID = :U AND IMPRIME = 1"),
                     {{"U", user}})
                  .toInt(),
              idNodes());
    EXPECT_EQ(scalar(QStringLiteral("SELECT CRIA FROM USER_ACESSOS WHERE USER_ID = :U AND MENU_ID = 10200"),
                     {{"U", user}})
                  .toInt(),
              1);
    // A heading is no check cell: the menu there offers the row only.
    const int heading = form->AcessosTree().node(node).parent;
    const QModelIndex headingCell = model->indexOfNode(heading, 0);
    form->acessosView()->scrollTo(headingCell);
    menu = form->AcessosMenuAt(form->acessosView()->visualRect(headingCell).center());
    ASSERT_TRUE(menu);
    // With no check column under the pointer the column is -1, and the two column actions are left
    // out of the menu.
    EXPECT_EQ(form->ClickedColumn, -1);
    EXPECT_EQ(menu->actions().size(), 2);
    EXPECT_FALSE(model->flags(model->indexOfNode(heading, 2)) & Qt::ItemIsUserCheckable);
}

TEST_F(UserDlgFixture, FocusingAnotherUserReloadsTheTicks) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int ana = newUser(QStringLiteral("ANA"), grupo);
    const int rui = newUser(QStringLiteral("RUI"), grupo);
    exec(QStringLiteral("INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE) VALUES (:U, 10400, 1)"),
         {{"U", ana}});
    open();
    ASSERT_TRUE(form->LocateUser(ana));
    showRights();
    const int artigos = form->AcessosTree().FindId(10400);
    EXPECT_TRUE(form->AcessosTree().Flag(artigos, TAcessosTree::Acede));
    // Unsaved ticks are dropped when another row is focused.
    form->acessosModel()->SetColumn(TAcessosTree::Exporta, true);
    ASSERT_TRUE(form->LocateUser(rui));
    EXPECT_FALSE(form->AcessosTree().Flag(artigos, TAcessosTree::Acede));
    EXPECT_FALSE(form->AcessosTree().Flag(artigos, TAcessosTree::Exporta));
    ASSERT_TRUE(form->LocateUser(ana));
    EXPECT_TRUE(form->AcessosTree().Flag(artigos, TAcessosTree::Acede));
    // The ticks were dropped and not written on the way out: RUI still has no rows.
    EXPECT_EQ(count(QStringLiteral("USER_ACESSOS"), rui), 0);
    // "Repor Níveis de Acesso" reads them again.
    form->acessosModel()->SetRow(artigos, false);
    trigger(QStringLiteral("Repor Níveis de Acesso"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Tem a certeza que quer repor os níveis de acesso?")));
    EXPECT_TRUE(form->AcessosTree().Flag(artigos, TAcessosTree::Acede));
}

TEST_F(UserDlgFixture, EditingAUserWithoutTouchingThePasswordKeepsIt) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    const QString chave = column(user, QStringLiteral("CHAVE")).toString();
    open();
    ASSERT_TRUE(form->LocateUser(user));
    // Starts as "?" so that the later comparison with an empty text also proves that the dialog
    // opened and the boxes were read.
    QString shownPassword = QStringLiteral("?");
    kvtest::onModal<TNewUserForm>([&](TNewUserForm* d) {
        shownPassword = d->passwordBox()->text() + d->confirmBox()->text();
        d->nameBox()->setText(QStringLiteral("ANA SILVA"));
        d->accept();
    });
    trigger(QStringLiteral("Editar Utilizador"));
    EXPECT_EQ(shownPassword, QString()) << "a password is never shown";
    // The stored hash must be the very same text, not just one that accepts the same password.
    EXPECT_EQ(column(user, QStringLiteral("CHAVE")).toString(), chave);
    EXPECT_EQ(column(user, QStringLiteral("NOME")).toString(), QStringLiteral("ANA SILVA"));
    // The tree shows the new name at once, without the window being opened again, and the renamed
    // row is still the current one.
    EXPECT_EQ(form->usersTree()->currentItem()->text(0), QStringLiteral("ANA SILVA"));
}

TEST_F(UserDlgFixture, UserDialogRefusesAGroupPointingToItselfAndAnUnconfirmedPassword) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    const QString chave = column(user, QStringLiteral("CHAVE")).toString();
    TNewUserForm dlg(*dm);
    bool stayedOpen = false;
    kvtest::onModal<TNewUserForm>([&](TNewUserForm* d) {
        // The user itself is added to the list by hand, so that the test does not depend on the
        // dialog offering such a choice.
        d->groupBox()->addItem(QStringLiteral("ANA"), user);
        d->groupBox()->setCurrentIndex(d->groupBox()->count() - 1);
        d->accept();
        // Typing a password empties its confirmation.
        d->confirmBox()->setText(QStringLiteral("x"));
        d->passwordBox()->setText(QStringLiteral("nova"));
        emit d->passwordBox()->textEdited(QStringLiteral("nova"));
        EXPECT_EQ(d->confirmBox()->text(), QString());
        // Puts the right group back first, so that the second accept gets past the group check and
        // is stopped by the missing confirmation.
        d->groupBox()->setCurrentIndex(d->groupBox()->findData(grupo));
        d->accept();
        // Accept must leave the dialog open when it refuses. It is closed with reject afterwards,
        // as Alterar would otherwise never return.
        stayedOpen = d->isVisible();
        d->reject();
    });
    EXPECT_FALSE(dlg.Alterar(user));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(texts, QStringList({"O grupo indicado não pode apontar para si próprio!",
                                  "Confirme a palavra chave!"}));
    // Neither refused attempt may have written anything, and leaving with reject makes Alterar
    // return false.
    EXPECT_EQ(column(user, QStringLiteral("GRUPO")).toInt(), grupo);
    EXPECT_EQ(column(user, QStringLiteral("CHAVE")).toString(), chave);
    // A group or a missing row has no password to change.
    EXPECT_FALSE(dlg.AlterarPassword(grupo));
    EXPECT_FALSE(dlg.AlterarPassword(777777));
    TNewGroupForm groupDlg(*dm);
    // The group dialog takes groups only: given the id of a user, it returns false.
    EXPECT_FALSE(groupDlg.Alterar(user));
}

TEST_F(UserDlgFixture, PasswordChangeAloneAndGroupDialog) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    TNewUserForm dlg(*dm);
    kvtest::onModal<TNewUserForm>([&](TNewUserForm* d) {
        // AlterarPassword reuses the user dialog with name and group locked, so nothing but the
        // password can change.
        EXPECT_FALSE(d->nameBox()->isEnabled());
        EXPECT_FALSE(d->groupBox()->isEnabled());
        // Each refusal says what is wrong; the dialog stays until both boxes agree.
        for (const auto& [password, confirmation] :
             {std::pair{"", ""}, std::pair{"trocada", "trocado"}, std::pair{"trocada", "trocada"}}) {
            d->passwordBox()->setText(QString::fromUtf8(password));
            emit d->passwordBox()->textEdited(d->passwordBox()->text());
            d->confirmBox()->setText(QString::fromUtf8(confirmation));
            d->accept();
        }
    });
    EXPECT_TRUE(dlg.AlterarPassword(user));
    EXPECT_EQ(texts, QStringList({"Indique a palavra chave!", "A confirmação não é igual à palavra chave!",
                                  "A palavra chave de ANA foi definida."}));
    // The lock must be lifted afterwards, since the same dialog object can be used again for a new
    // or an edited user.
    EXPECT_TRUE(dlg.nameBox()->isEnabled());
    EXPECT_EQ(CheckPassword(QStringLiteral("trocada"), column(user, QStringLiteral("CHAVE")).toString()),
              PasswordCheck::Right);

    TNewGroupForm groupDlg(*dm);
    kvtest::onModal<TNewGroupForm>([](TNewGroupForm* d) {
        d->nameBox()->setText(QStringLiteral("encarregados"));
        // The name is turned into upper case while it is typed. As setText sends no textEdited,
        // the signal is sent here by hand.
        emit d->nameBox()->textEdited(d->nameBox()->text());
        EXPECT_EQ(d->nameBox()->text(), QStringLiteral("ENCARREGADOS"));
        d->accept();
    });
    const int novo = groupDlg.NovoGrupo();
    ASSERT_GT(novo, 0);
    EXPECT_EQ(column(novo, QStringLiteral("NOME")).toString(), QStringLiteral("ENCARREGADOS"));
    EXPECT_TRUE(column(novo, QStringLiteral("GRUPO")).isNull());
    kvtest::onModal<TNewGroupForm>([](TNewGroupForm* d) { d->reject(); });
    // NovoGrupo returns the id of the new group, or -1 when the dialog is cancelled, so a caller
    // must test the result before using it.
    EXPECT_EQ(groupDlg.NovoGrupo(), -1);
}

TEST_F(UserDlgFixture, GroupWithUsersCannotBeDeletedAndDeletingAUserTakesItsRightsAndCompanies) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    exec(QStringLiteral("INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE) VALUES (:U, 10200, 1)"),
         {{"U", user}});
    ASSERT_TRUE(admin->AddCompany(user, companyId()));
    open();

    ASSERT_TRUE(form->LocateUser(grupo));
    trigger(QStringLiteral("Eliminar Grupo"));
    // One message and no question: the group is refused before anybody is asked to confirm.
    EXPECT_EQ(texts, QStringList({"Não pode eliminar um grupo que tenha utilizadores!"}));
    EXPECT_TRUE(admin->Find(grupo));

    // Answered No, the user stays.
    texts.clear();
    ASSERT_TRUE(form->LocateUser(user));
    answer = kv::AnswerNo;
    trigger(QStringLiteral("Eliminar Utilizador"));
    EXPECT_TRUE(admin->Find(user));
    answer = kv::AnswerYes;
    trigger(QStringLiteral("Eliminar Utilizador"));
    EXPECT_EQ(texts.last(),
              QStringLiteral("Se eliminar este utilizador, elimina a AGENDA, TAREFAS, ACESSOS e DEFINIÇÕES. "
                             "Quer continuar?"));
    EXPECT_FALSE(admin->Find(user));
    EXPECT_EQ(count(QStringLiteral("USER_ACESSOS"), user), 0);
    EXPECT_EQ(count(QStringLiteral("USER_EMPRESAS"), user), 0);

    // The logged-in user is not deleted from under the session.
    ASSERT_TRUE(form->LocateUser(adminUser));
    // The reply is still set to Yes, so it is the refusal and not the answer that keeps this user.
    trigger(QStringLiteral("Eliminar Utilizador"));
    EXPECT_EQ(texts.last(), QStringLiteral("Não pode eliminar o utilizador com que entrou no programa!"));
    EXPECT_TRUE(admin->Find(adminUser));

    // Now empty, the group goes after the question.
    ASSERT_TRUE(form->LocateUser(grupo));
    trigger(QStringLiteral("Eliminar Grupo"));
    EXPECT_EQ(texts.last(), QStringLiteral("Quer mesmo eliminar este grupo?"));
    EXPECT_FALSE(admin->Find(grupo));
    // The row has left the tree as well as the table, so it cannot be focused any more.
    EXPECT_FALSE(form->LocateUser(grupo));
}

TEST_F(UserDlgFixture, MailPortsFollowTheEncryptionAndPasswordsAreNeverShown) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    open();
    ASSERT_TRUE(form->LocateUser(user));
    EXPECT_FALSE(spin(QStringLiteral("MAIL_SMTP_PORT"))->isEnabled()) << "editing is explicit";
    trigger(QStringLiteral("Alterar"));
    EXPECT_EQ(spin(QStringLiteral("MAIL_SMTP_PORT"))->value(), 25);
    EXPECT_EQ(spin(QStringLiteral("MAIL_POP_PORT"))->value(), 110);
    // Each case names the two columns involved, the encryption to choose and the port expected
    // after it.
    struct Case {
        const char* ssl;
        const char* port;
        int encryption;
        int expected;
    };
    // The cases run in order on the same edit, and their last state is what gets saved: SMTP ends
    // on SSL with 465, POP on no encryption with 110. Changing the order changes the values
    // expected after "Guardar".
    const Case cases[] = {
        {"MAIL_SMTP_SSL", "MAIL_SMTP_PORT", meSSL, 465}, {"MAIL_SMTP_SSL", "MAIL_SMTP_PORT", meTLS, 25},
        {"MAIL_POP_SSL", "MAIL_POP_PORT", meSSL, 995},   {"MAIL_POP_SSL", "MAIL_POP_PORT", meNenhuma, 110},
        {"MAIL_SMTP_SSL", "MAIL_SMTP_PORT", meSSL, 465},
    };
    for (const Case& c : cases) {
        QComboBox* box = combo(QString::fromLatin1(c.ssl));
        box->setCurrentIndex(c.encryption);
        // Qt sends activated for a choice made by the user, not for setCurrentIndex, so the test
        // sends it itself. The position in the box is the encryption value, which lets meSSL serve
        // as an index.
        emit box->activated(c.encryption);
        EXPECT_EQ(spin(QString::fromLatin1(c.port))->value(), c.expected) << c.ssl << " " << c.encryption;
    }
    QLineEdit* smtpPassword = form->mailPasswordBox(MailServer::Smtp);
    smtpPassword->setText(QStringLiteral("s3gredo"));
    // Without this signal the box would not count as touched, and an untouched box leaves the
    // stored password alone.
    emit smtpPassword->textEdited(smtpPassword->text());
    trigger(QStringLiteral("Guardar"));
    EXPECT_EQ(column(user, QStringLiteral("MAIL_SMTP_PORT")).toInt(), 465);
    EXPECT_EQ(column(user, QStringLiteral("MAIL_SMTP_SSL")).toInt(), meSSL);
    EXPECT_EQ(column(user, QStringLiteral("MAIL_POP_PORT")).toInt(), 110);
    const QString stored = column(user, QStringLiteral("MAIL_SMTP_PASSWORD")).toString();
    EXPECT_TRUE(TMailPasswords::IsEncrypted(stored));
    EXPECT_EQ(ReadMailPassword(*dm, user, MailServer::Smtp), QStringLiteral("s3gredo"));
    // After saving, the box goes back to empty and a placeholder takes the place of the password,
    // so the window can show that one is set without showing it.
    EXPECT_EQ(smtpPassword->text(), QString());
    EXPECT_FALSE(smtpPassword->placeholderText().isEmpty());

    // Edited again without touching the box, the stored password stays.
    trigger(QStringLiteral("Alterar"));
    check(QStringLiteral("DOC_LUCRO"))->setChecked(true);
    trigger(QStringLiteral("Guardar"));
    // Compared as stored text. Saving the empty box would have cleared the password, and
    // encrypting it again would have changed the text.
    EXPECT_EQ(column(user, QStringLiteral("MAIL_SMTP_PASSWORD")).toString(), stored);
    EXPECT_EQ(column(user, QStringLiteral("DOC_LUCRO")).toInt(), 1);
    // "Cancelar" drops what was changed.
    trigger(QStringLiteral("Alterar"));
    check(QStringLiteral("DOC_LUCRO"))->setChecked(false);
    trigger(QStringLiteral("Cancelar"));
    // The check box must return to the stored value as well; otherwise the window would show an
    // option the row does not have.
    EXPECT_TRUE(check(QStringLiteral("DOC_LUCRO"))->isChecked());
    EXPECT_EQ(column(user, QStringLiteral("DOC_LUCRO")).toInt(), 1);
}

TEST_F(UserDlgFixture, LoggedInUsersFullAccessAppliesAtOnceAndRightsAreCheckedWhereTheyRun) {
    open();
    ASSERT_TRUE(form->LocateUser(adminUser));
    trigger(QStringLiteral("Alterar"));
    check(QStringLiteral("ACESSO_TOTAL"))->setChecked(false);
    trigger(QStringLiteral("Guardar"));
    // Saving takes full access away from the running session, with the window still open. This
    // prepares the second half, where that same session tries the commands.
    EXPECT_FALSE(dm->UserAcessoTotal);
    EXPECT_EQ(column(adminUser, QStringLiteral("ACESSO_TOTAL")).toInt(), 0);

    // Without full access and without rows, every command of the window is refused.
    texts.clear();
    const int groups = int(admin->Groups().size());
    // The actions can still be triggered; the right is tested when each one runs. Three commands
    // give three refusals, and neither the number of groups nor the editing state may change.
    trigger(QStringLiteral("Novo Grupo"));
    trigger(QStringLiteral("Alterar"));
    trigger(QStringLiteral("Eliminar Grupo"));
    EXPECT_EQ(texts,
              QStringList({"Opção não autorizada!", "Opção não autorizada!", "Opção não autorizada!"}));
    EXPECT_EQ(int(admin->Groups().size()), groups);
    EXPECT_FALSE(form->Record().editing());
}

TEST_F(UserDlgFixture, CompaniesAndPictureOfARow) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    open();
    ASSERT_TRUE(form->LocateUser(grupo));
    // Replaces the company dialog with a function that returns the id directly, so no modal window
    // has to be answered.
    form->chooseCompany = [this](QWidget*) { return companyId(); };
    trigger(QStringLiteral("Adicionar Zona Autorizada"));
    trigger(QStringLiteral("Adicionar Zona Autorizada"));
    // The command ran twice with the same company and there is still one row: a company already
    // there is not added again.
    ASSERT_EQ(form->companiesGrid()->rowCount(), 1);
    EXPECT_EQ(form->companiesGrid()->item(0, 1)->text(), kvtest::SystemFixture::companyName());
    // Removing works on the selected row of the grid, so one has to be selected first.
    form->companiesGrid()->selectRow(0);
    trigger(QStringLiteral("Remover Zona Autorizada"));
    EXPECT_EQ(form->companiesGrid()->rowCount(), 0);
    EXPECT_TRUE(admin->Companies(grupo).isEmpty());

    // "Carregar" puts the row in edit; "Guardar" stores the picture.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = home.file(QStringLiteral("foto.png"));
    ASSERT_TRUE(image.save(file));
    form->choosePictureFile = [&](QWidget*, bool) { return file; };
    trigger(QStringLiteral("Fotografia/Carregar"));
    // Loading alone does not write: the picture is part of the pending edit until "Guardar".
    EXPECT_TRUE(form->Record().editing());
    EXPECT_FALSE(form->pictureLabel()->pixmap().isNull());
    trigger(QStringLiteral("Guardar"));
    EXPECT_EQ(QImage::fromData(column(grupo, QStringLiteral("FOTO")).toByteArray()).size(), QSize(8, 6));
    trigger(QStringLiteral("Fotografia/Limpar"));
    trigger(QStringLiteral("Guardar"));
    // Clearing stores NULL, so a row without a picture looks the same whether it once had one or
    // not.
    EXPECT_TRUE(column(grupo, QStringLiteral("FOTO")).isNull());
}

TEST_F(UserDlgFixture, CommandOpensTheWindowModallyWithoutAMainWindow) {
    RegisterUserDlgForm();
    CommandRegistry& registry = CommandRegistry::instance();
    // The registry is one object shared by all tests. The check is replaced with one that allows
    // everything and is removed again below, so that it does not leak into later tests.
    registry.setAccessCheck([](int, TRightKind) { return true; });
    EXPECT_TRUE(registry.isAvailable(TUsersAdmin::kMenuId));
    QString title;
    int rows = 0;
    // With no form hoster set, open() shows the window modally and returns once it closes. The
    // callback therefore reads what it needs and ends with SairClick, or the test would wait
    // forever.
    kvtest::onModal<TUserDlgForm>([&](TUserDlgForm* w) {
        title = w->windowTitle();
        rows = w->usersTree()->topLevelItemCount();
        w->SairClick();
    });
    EXPECT_TRUE(registry.open(TUsersAdmin::kMenuId));
    registry.setAccessCheck({});
    EXPECT_EQ(title, QStringLiteral("Gestão de Utilizadores"));
    // Groups are the top level of the tree and users hang below them, so the fixture's single
    // group gives 1.
    EXPECT_EQ(rows, 1);
}

TEST_F(UserDlgFixture, CommandHostsTheWindowInATabOfTheMainWindow) {
    kv::ui::TPageControl pages;
    pages.setHomePage(new QWidget, QStringLiteral("Início"));
    // The pages are declared before the hoster that points to them, so they are destroyed after
    // it.
    TFormHosterHelper hoster(&pages, true);
    TFormHosterHelper::setCurrent(&hoster);
    RegisterUserDlgForm();
    CommandRegistry& registry = CommandRegistry::instance();
    registry.setAccessCheck([](int, TRightKind) { return true; });
    EXPECT_TRUE(registry.open(TUsersAdmin::kMenuId));
    registry.setAccessCheck({});
    // The hoster is a local object, so the global pointer to it has to be cleared before the test
    // ends. It is done ahead of the first ASSERT, which would leave the test at once and skip the
    // reset.
    TFormHosterHelper::setCurrent(nullptr);
    ASSERT_EQ(hoster.FormsList().count(), 1);
    auto* window = qobject_cast<TUserDlgForm*>(hoster.FormsList()[0].FormInstance.data());
    ASSERT_TRUE(window);
    // Placed in a page, the form is a child widget and no window of its own. The page is the
    // current one, and no modal window is left open.
    EXPECT_FALSE(window->isWindow());
    EXPECT_EQ(pages.currentWidget(), hoster.FormsList()[0].Data.data());
    EXPECT_EQ(pages.tabText(pages.currentIndex()), QStringLiteral("Gestão de Utilizadores"));
    EXPECT_EQ(window->usersTree()->topLevelItemCount(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(UserDlgFixture, GroupCommandsOnAUserRowActOnItsGroup) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    exec(QStringLiteral("UPDATE USERS SET STK_MSN = 1 WHERE USER_ID = :G"), {{"G", grupo}});
    exec(QStringLiteral("INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE) VALUES (:G, 10500, 1)"),
         {{"G", grupo}});
    ASSERT_TRUE(admin->AddCompany(grupo, companyId()));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    // The user has since drifted from the group.
    exec(QStringLiteral("UPDATE USERS SET STK_MSN = 0 WHERE USER_ID = :U"), {{"U", user}});
    exec(QStringLiteral("DELETE FROM USER_ACESSOS WHERE USER_ID = :U"), {{"U", user}});
    exec(QStringLiteral("DELETE FROM USER_EMPRESAS WHERE USER_ID = :U"), {{"U", user}});
    open();
    ASSERT_TRUE(form->LocateUser(user));
    showRights();

    // "Editar Grupo" on a user renames its group, not the user.
    QString shownName;
    kvtest::onModal<TNewGroupForm>([&](TNewGroupForm* d) {
        shownName = d->nameBox()->text();
        d->nameBox()->setText(QStringLiteral("OBRAS NORTE"));
        d->accept();
    });
    trigger(QStringLiteral("Editar Grupo"));
    EXPECT_EQ(shownName, QStringLiteral("OBRAS"));
    EXPECT_EQ(column(grupo, QStringLiteral("NOME")).toString(), QStringLiteral("OBRAS NORTE"));
    EXPECT_EQ(column(user, QStringLiteral("NOME")).toString(), QStringLiteral("ANA"));
    // The command worked on another row, but the focus stays on the user it was started from.
    EXPECT_EQ(form->FocusedId(), user);

    // "Importar definições do grupo": nothing on No; on Yes options, companies and ticks
    // come back from the group and show at once.
    const int obras = form->AcessosTree().FindId(10500);
    answer = kv::AnswerNo;
    trigger(QStringLiteral("Importar definições do grupo"));
    EXPECT_EQ(texts.last(), QStringLiteral("Quer copiar todas as definições do grupo?"));
    EXPECT_EQ(column(user, QStringLiteral("STK_MSN")).toInt(), 0);
    answer = kv::AnswerYes;
    trigger(QStringLiteral("Importar definições do grupo"));
    EXPECT_EQ(column(user, QStringLiteral("STK_MSN")).toInt(), 1);
    // The checks go through the widgets as well as the table: the window must reload the option,
    // the companies and the ticks after the import, not wait for the row to be focused again.
    EXPECT_TRUE(check(QStringLiteral("STK_MSN"))->isChecked());
    EXPECT_EQ(form->companiesGrid()->rowCount(), 1);
    EXPECT_TRUE(form->AcessosTree().Flag(obras, TAcessosTree::Acede));
    EXPECT_EQ(column(user, QStringLiteral("NOME")).toString(), QStringLiteral("ANA"));

    // On a group the command does nothing.
    ASSERT_TRUE(form->LocateUser(grupo));
    texts.clear();
    trigger(QStringLiteral("Importar definições do grupo"));
    EXPECT_TRUE(texts.isEmpty());

    // "Sair" drops a pending edit.
    ASSERT_TRUE(form->LocateUser(user));
    trigger(QStringLiteral("Alterar"));
    check(QStringLiteral("DOC_LUCRO"))->setChecked(true);
    trigger(QStringLiteral("Sair"));
    EXPECT_FALSE(form->Record().editing());
    // The tick made in the edit never reached the table: leaving the window is a cancel and not a
    // save.
    EXPECT_EQ(column(user, QStringLiteral("DOC_LUCRO")).toInt(), 0);
}
