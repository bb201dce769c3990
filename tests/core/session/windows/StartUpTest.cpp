/*
 * Drives the start of the program from a home folder to the main window, with the dialogs answered
 * by code. TStartUp takes its login and company steps as replaceable functions, so a test either
 * runs the real dialogs or returns a fixed answer, and Run gives back the main window or null. The
 * first-run test lets the databases be built, while the other fixture tests call afterFirstRun
 * before they create a TMyDM, so that the home folder already names an installation. Messages are
 * collected in texts instead of being shown.
 */
#include "core/session/windows/StartUp.h"
#include "ModalWindows.h"
#include "SystemFixture.h"
#include "core/session/engine/MainModule.h"
#include "core/session/engine/Passwords.h"
#include "core/session/windows/LoginDlg.h"
#include "core/session/windows/SelectEmpresaDlg.h"
#include "core/shell/windows/MainDlg.h"
#include "core/users/windows/NewUserDlg.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// Each test gets its own home folder and its own list of messages, because the test framework
// builds a new fixture object per test. The sink writes into texts, so it is declared after it and
// destroyed before it.
struct StartUpFixture : ::testing::Test {
    kvtest::TempDir home;
    // The installation a first run makes, copied, for the tests that start after it.
    std::unique_ptr<kvtest::SystemFixture> installed;
    QStringList texts;
    ScopedMessageSink sink{[this](MessageKind, const QString&, const QString& text) {
        texts << text;
        // Answering each message at once keeps a message box from blocking a test that nobody
        // watches.
        return int(QMessageBox::Yes);
    }};

    int userId(TMyDM& dm, const QString& nome) {
        Transaction tr(dm.MainDatabase(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT USER_ID FROM USERS WHERE NOME = :N"));
        q.setParam("N", nome);
        q.execute();
        // A name that is not found gives -1 instead of a failure here, so the caller sees it as an
        // id that matches no expected value.
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString chave(TMyDM& dm, int id) { return dm.GetUserField(id, QStringLiteral("CHAVE")).toString(); }
    // The home folder's settings name a copy of the installation, as after a first run.
    void afterFirstRun() {
        // The copy is held by the fixture and not by this method, since the settings written next
        // point at its databases and must stay valid until the test ends.
        installed = std::make_unique<kvtest::SystemFixture>();
        kvtest::writeSettings(home, *installed);
    }
};

// The texts of every progress window that shows while it lives.
struct ProgressSpy : QObject {
    QStringList labels;
    // A filter on the application object sees the events of every widget, so the progress window
    // need not be known in advance. The QObject destructor takes the filter away again.
    ProgressSpy() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Paint is watched as well as Show because the label can change while the window stays
        // open; with Show alone only the first text would be recorded. Repeated paints of the same
        // text add nothing.
        if (auto* d = qobject_cast<QProgressDialog*>(watched);
            d && (event->type() == QEvent::Show || event->type() == QEvent::Paint) &&
            !labels.contains(d->labelText()))
            labels << d->labelText();
        // False passes the event on, so the window behaves as if nobody watched.
        return false;
    }
};

} // namespace

TEST_F(StartUpFixture, FirstRunChoosesAPasswordAndReachesTheMainWindow) {
    {
        ProgressSpy progress;
        TMyDM dm;
        TStartUp road;
        // The handlers are armed before the dialogs open, because Execute does not return until
        // its dialog closes. The same holds one level down: the handler for the new password is
        // set before the click that opens that dialog.
        road.login = [](TMyDM& d) {
            TLoginForm form(d);
            // The administrator has no password: the dialog asks for one, then the user enters with it.
            kvtest::onModal<TLoginForm>([](TLoginForm* f) {
                kvtest::onModal<TNewUserForm>([](TNewUserForm* p) {
                    EXPECT_FALSE(p->nameBox()->isEnabled());
                    p->passwordBox()->setText(QStringLiteral("obra2024"));
                    p->confirmBox()->setText(QStringLiteral("obra2024"));
                    p->accept();
                });
                // The first click leads to the dialog that defines the password; only the second
                // one, with that password typed in, enters.
                f->goButton()->click();
                f->passwordBox()->setText(QStringLiteral("obra2024"));
                f->goButton()->click();
            });
            return form.Execute();
        };
        road.chooseCompany = [](TMyDM& d) {
            TSelectEmpresaForm chooser(d);
            kvtest::onModal<TSelectEmpresaForm>([](TSelectEmpresaForm* c) {
                EXPECT_EQ(c->grid()->rowCount(), 1);
                QStringList captions;
                QAbstractButton* ok = nullptr;
                for (QAbstractButton* b : c->buttons()->buttons()) {
                    captions << b->text();
                    if (b->text() == QStringLiteral("OK")) ok = b;
                }
                // The order of the buttons depends on the platform's dialog layout, so the
                // captions are sorted before they are compared.
                captions.sort();
                EXPECT_EQ(captions, QStringList({"Cancelar", "OK"}));
                if (ok) ok->click();
            });
            return chooser.Execute();
        };
        auto main = road.Run(dm, {}, home.path());
        ASSERT_TRUE(main) << texts.join(" | ").toStdString();
        // The databases were built under a progress window, gone before the login.
        EXPECT_TRUE(progress.labels.contains(QStringLiteral("A criar a base de dados do sistema…")))
            << progress.labels.join(" | ").toStdString();
        EXPECT_TRUE(progress.labels.contains(QStringLiteral("A criar a empresa Empresa…")));
        EXPECT_TRUE(dm.setupProgress == nullptr);
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QProgressDialog*>(w));
        EXPECT_TRUE(texts.contains(
            QStringLiteral("Este utilizador não tem Palavra Chave definida. É necessário defini-la agora!")));
        EXPECT_EQ(dm.UserName, QStringLiteral("ADMINISTRADOR"));
        EXPECT_TRUE(dm.UserAcessoTotal);
        EXPECT_EQ(dm.NomeZona, QStringLiteral("Empresa"));
        EXPECT_TRUE(chave(dm, dm.UserID).startsWith(QStringLiteral("pbkdf2-sha256$")));
        auto* form = qobject_cast<TMainForm*>(main.get());
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->CompanyStatusText().startsWith(QStringLiteral("Empresa @ /")));
    }
    // A second start finds everything in place and goes straight to the login.
    {
        // The first data module was destroyed with its block, so this start has nothing but the
        // files in the home folder to go by. An empty label list therefore shows that no database
        // was built again.
        ProgressSpy progress;
        TMyDM dm;
        TStartUp road;
        bool loginShown = false;
        road.login = [&](TMyDM&) {
            loginShown = true;
            // A refused login ends the road, which is why Run is expected to give null without a
            // company step being set.
            return false;
        };
        EXPECT_FALSE(road.Run(dm, {}, home.path()));
        EXPECT_TRUE(loginShown);
        EXPECT_TRUE(progress.labels.isEmpty());
    }
}

TEST_F(StartUpFixture, LoginChecksPasswordsAndRemembersTheUser) {
    afterFirstRun();
    TMyDM dm;
    ASSERT_TRUE(dm.InitializeDataModule({}, home.path()));
    const int admin = userId(dm, QStringLiteral("ADMINISTRADOR"));
    // A second user of the same group, with a password in the old stored form.
    kvtest::SystemFixture::exec(dm.MainDatabase(),
                                QStringLiteral("INSERT INTO USERS (NOME, CHAVE, GRUPO, ACEDE_BACKOFFICE) "
                                               "SELECT 'ANA', '%1', GRUPO, 1 FROM USERS WHERE USER_ID = %2;")
                                    .arg(LegacyPasswordForm("ana1"), QString::number(admin)));
    const int ana = userId(dm, QStringLiteral("ANA"));
    TLoginLogic logic(dm);
    logic.SetPassword(admin, QStringLiteral("certa"));

    // Wrong password: the message, the dialog stays; the right one enters.
    {
        TLoginForm form(dm);
        bool stillOpenAfterWrong = false;
        // One open dialog takes both attempts: whether it is still visible is read between them,
        // because after the right password it has closed and could no longer tell.
        kvtest::onModal<TLoginForm>([&](TLoginForm* f) {
            f->userBox()->setCurrentIndex(f->userBox()->findData(admin));
            f->passwordBox()->setText(QStringLiteral("errada"));
            f->goButton()->click();
            stillOpenAfterWrong = f->isVisible();
            f->passwordBox()->setText(QStringLiteral("certa"));
            f->goButton()->click();
        });
        EXPECT_TRUE(form.Execute());
        EXPECT_TRUE(stillOpenAfterWrong);
        EXPECT_EQ(texts.count(QStringLiteral("Palavra chave incorrecta!")), 1);
        EXPECT_EQ(dm.UserID, admin);
    }
    // The last user is remembered for this machine and preselected.
    {
        const auto list = logic.LoginList();
        EXPECT_EQ(logic.PreselectedUser(list), admin);
        // The list is left as it was while the remembered user changes, so the new preselection
        // can come only from the stored value.
        logic.RememberUser(ana);
        EXPECT_EQ(logic.PreselectedUser(list), ana);
        EXPECT_EQ(TMyIniFile(dm.GetMachineIniFile()).ReadString("0", "LastUser"), QString::number(ana));
        // A user no longer allowed: the first of the list.
        kvtest::SystemFixture::exec(
            dm.MainDatabase(), QStringLiteral("UPDATE USERS SET ACEDE_BACKOFFICE = 0 WHERE NOME = 'ANA';"));
        const auto after = logic.LoginList();
        EXPECT_EQ(logic.PreselectedUser(after), after.front().id);
        kvtest::SystemFixture::exec(
            dm.MainDatabase(), QStringLiteral("UPDATE USERS SET ACEDE_BACKOFFICE = 1 WHERE NOME = 'ANA';"));
    }
    // The old stored form is accepted once and is a hash afterwards.
    EXPECT_EQ(logic.TryLogin(ana, QStringLiteral("ana2")), TLoginLogic::Result::WrongPassword);
    // A failed attempt must leave the stored form untouched; the conversion to a hash happens only
    // after the right password, as the next lines show.
    EXPECT_EQ(chave(dm, ana), LegacyPasswordForm("ana1"));
    TLoginLogic fresh(dm);
    EXPECT_EQ(fresh.TryLogin(ana, QStringLiteral("ana1")), TLoginLogic::Result::Entered);
    EXPECT_TRUE(chave(dm, ana).startsWith(QStringLiteral("pbkdf2-sha256$")));
    // The second entry goes through the new hash, which proves that the converted value still
    // matches the same password.
    EXPECT_EQ(fresh.TryLogin(ana, QStringLiteral("ana1")), TLoginLogic::Result::Entered);
}

TEST_F(StartUpFixture, RepeatedWrongPasswordsMakeTheNextAttemptWait) {
    afterFirstRun();
    TMyDM dm;
    ASSERT_TRUE(dm.InitializeDataModule({}, home.path()));
    const int admin = userId(dm, QStringLiteral("ADMINISTRADOR"));
    TLoginLogic logic(dm);
    logic.SetPassword(admin, QStringLiteral("certa"));
    qint64 now = 1000000;
    // The clock is a variable of the test, so waiting takes no real time: a wait of 2 seconds is
    // passed by adding 2000 to now.
    logic.nowMs = [&] { return now; };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(logic.TryLogin(admin, "x"), TLoginLogic::Result::WrongPassword);
    // Even the right password is turned away during the wait, so the answer gives no hint whether
    // it was right.
    EXPECT_EQ(logic.TryLogin(admin, "certa"), TLoginLogic::Result::MustWait);
    now += 1000LL * logic.SecondsToWait();
    EXPECT_EQ(logic.TryLogin(admin, "x"), TLoginLogic::Result::WrongPassword);
    const int longer = logic.SecondsToWait();
    // The fourth failure, made after the first wait is over, must start another wait of more than
    // one second; success is possible only once that has passed too.
    EXPECT_GT(longer, 1);
    now += 1000LL * longer;
    EXPECT_EQ(logic.TryLogin(admin, "certa"), TLoginLogic::Result::Entered);
}

TEST_F(StartUpFixture, CompanyFromTheCommandLine) {
    afterFirstRun();
    {
        TMyDM dm;
        ASSERT_TRUE(dm.InitializeDataModule({}, home.path()));
        // The row is registered but its file does not exist, which separates a company that cannot
        // be opened from one that is not known at all.
        kvtest::SystemFixture::exec(dm.MainDatabase(),
                                    QStringLiteral("INSERT INTO EMPRESAS (NOME, LOCALIZACAO) VALUES "
                                                   "('Perdida', '/no/such/place/perdida.fdb');"));
    }
    auto run = [&](const QString& company) {
        TMyDM dm;
        TStartUp road;
        road.login = [](TMyDM& d) {
            d.UserID = 2;
            return true;
        };
        // A company named on the command line must bypass the chooser in all three runs, including
        // those that fail.
        bool chooserShown = false;
        road.chooseCompany = [&](TMyDM&) {
            chooserShown = true;
            return false;
        };
        auto main = road.Run(dm, {QStringLiteral("e=") + company}, home.path());
        EXPECT_FALSE(chooserShown);
        return main != nullptr;
    };
    EXPECT_FALSE(run(QStringLiteral("Não existe")));
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString(); // ends without a message
    EXPECT_FALSE(run(QStringLiteral("Perdida")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ocorreu um erro ao ligar à base de dados indicada!")));
    EXPECT_TRUE(run(QStringLiteral("Empresa")));
}

// Qt's own dialogs speak Portuguese, as their standard buttons show.
TEST(QtTranslations, StandardTextsArePortuguese) {
    ASSERT_TRUE(kv::ui::InstallQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("Abrir"));
}
