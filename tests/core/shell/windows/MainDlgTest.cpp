/*
 * Tests the main window over a test database: hosting windows in tabs, placing and enabling
 * commands in ribbon and menus, changing user and company, help, reports and generated menus. The
 * fixture builds a data module, adds a second user with fewer rights, logs the administrator in
 * and opens the company; its tests then make their own main window. Commands reach windows through
 * openers in a process-wide registry, which a guard restores after a test has put its own there.
 * An opener added after the window was built shows in the actions once UpdateCommandStates has
 * run. Dialogs are answered by replaceable functions and a message recorder.
 */
#include "core/shell/windows/MainDlg.h"
#include "ModalWindows.h"
#include "RegisteredWindows.h"
#include "SystemFixture.h"
#include "core/common/engine/Reports.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/CoreWindows.h"
#include "core/forms/windows/MenuButtons.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/session/windows/LoginDlg.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/Help.h"
#include "core/shell/engine/TiposDocumento.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/NavPane.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// A content window of the kind the later subsystems host.
class TTestForm : public QWidget {
public:
    // Counts constructions, so a test can tell a window shown again from one made again; the
    // fixture's SetUp sets the count back to 0 for each test. The title serves as the tab caption
    // when AddForm is given an empty one.
    TTestForm() {
        ++made;
        setWindowTitle(QStringLiteral("Janela de Teste"));
    }
    static inline int made = 0;
};

// Openers registered by a test, dropped again when it ends (the registry lives for
// the whole test program).
// Openers put in for one test; those they replaced (the program's own) come back after it,
// with the access check, so later tests in the same process see the registry as it was.
struct OpenerGuard {
    QStringList keys;
    QHash<QString, CommandRegistry::Opener> replaced;
    // Read when the guard is constructed, so a test that installs its own access check must create
    // the guard first; otherwise the test's own check, with references to locals that are gone,
    // would be what the destructor puts back.
    CommandRegistry::AccessCheck accessCheck = CommandRegistry::instance().accessCheck();
    ~OpenerGuard() {
        CommandRegistry& r = CommandRegistry::instance();
        for (const QString& k : keys) {
            r.unregisterOpener(k);
            if (replaced.contains(k)) r.registerOpener(k, replaced.value(k));
        }
        r.setAccessCheck(accessCheck);
    }
    // The old opener is copied out before registerOpener replaces it. A key is added once per
    // guard: a second add would find the test's own opener in the registry and keep that as the
    // one to restore. The loop that registers a recorder for the whole command table skips keys
    // already added, which keeps to this rule.
    void add(const QString& key, CommandRegistry::Opener opener) {
        CommandRegistry& r = CommandRegistry::instance();
        if (r.hasOpener(key)) replaced.insert(key, r.opener(key));
        r.registerOpener(key, std::move(opener));
        keys << key;
    }
};

// Base of the main window tests. Members are destroyed in reverse order of declaration, and the
// order matters: the data module goes first, while the message sink can still take a message, then
// the sink, then the `answer` and `texts` it refers to, and last the folder and the database the
// module worked on. A new member that uses one of these belongs below it.
struct MainFormFixture : ::testing::Test {
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    QStringList texts;
    // Returned for each message box, so a test steers a question by assigning this before it is
    // asked; the lambda reads the member at that moment, not a copy.
    int answer = QMessageBox::Yes;
    ScopedMessageSink sink{[this](MessageKind, const QString&, const QString& text) {
        texts << text;
        return answer;
    }};
    std::unique_ptr<TMyDM> dm;
    int admin = -1, ana = -1;

    void SetUp() override {
        // The comma expression makes the registration the initialiser of a static, so it runs once
        // per process however many fixture tests follow.
        static const bool registered = (RegisterCoreWindows(), true);
        Q_UNUSED(registered);
        TTestForm::made = 0;
        kvtest::writeSettings(home, sys);
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << texts.join(" | ").toStdString();
        admin = userId(QStringLiteral("ADMINISTRADOR"));
        // Ana takes her group from the administrator's row, but has ACESSO_TOTAL and ALTERA_SERIE
        // at 0. Tests use her as the user with fewer rights, for instance where the series box
        // must be disabled.
        kvtest::SystemFixture::exec(
            dm->MainDatabase(),
            QStringLiteral("INSERT INTO USERS (NOME, CHAVE, GRUPO, ACESSO_TOTAL, ALTERA_SERIE, "
                           "ACEDE_BACKOFFICE, VISIBLE) SELECT 'ANA', '', GRUPO, 0, 0, 1, 1 "
                           "FROM USERS WHERE USER_ID = %1;")
                .arg(admin));
        ana = userId(QStringLiteral("ANA"));
        loginAs(admin);
        ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    }
    void TearDown() override {
        // Windows a test left open must not answer the next test's modal waits.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMenu*>(w)) w->hide();
    }

    int userId(const QString& nome) {
        Transaction tr(dm->MainDatabase(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT USER_ID FROM USERS WHERE NOME = :N"));
        q.setParam(QStringLiteral("N"), nome);
        q.execute();
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Sets a known password first, so the login does not depend on the one the row held; Ana's
    // row, for example, is inserted with an empty CHAVE. A failed ASSERT leaves this function but
    // not the calling test, which then runs on with the login undone.
    void loginAs(int id) {
        TLoginLogic logic(*dm);
        logic.SetPassword(id, QStringLiteral("senha"));
        ASSERT_EQ(logic.TryLogin(id, QStringLiteral("senha")), TLoginLogic::Result::Entered);
    }
    std::unique_ptr<TMainForm> makeMain() {
        auto main = std::make_unique<TMainForm>(*dm);
        // Without this, closing the window would ask whether to end the application, and the
        // answer would decide whether it closes. The test of closing turns it on again for itself.
        main->confirmClose = false;
        return main;
    }
};

// Every action a menu holds, through its sub-menus, with the section title it stands under.
void collect(QMenu* menu, QHash<QAction*, QSet<QString>>& found, QSet<QMenu*>& seen) {
    // A sub-menu may hang in several places, so the recursion remembers the menus it has walked;
    // this also ends it if menus refer to each other. An action without a sub-menu gives a null
    // menu, which is turned away here too. The caller keeps `seen` across calls to walk a whole
    // set of menus.
    if (!menu || seen.contains(menu)) return;
    seen.insert(menu);
    QString section;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            // A separator's text is the title of the items below it, so a separator without text
            // ends the section. An action found under two titles keeps both, because each action
            // maps to a set.
            section = a->text();
            continue;
        }
        found[a].insert(section);
        collect(a->menu(), found, seen);
    }
}

// The menu reached from `root` through sub-menus of these titles.
QMenu* follow(QMenu* root, const QStringList& path) {
    // An empty path gives `root` itself. A title that is not found makes `m` null, the remaining
    // titles then walk an empty list, and the result stays null; callers can pass it on to
    // menuHolds, which answers false for null. With two items of the same title the last one is
    // taken.
    QMenu* m = root;
    for (const QString& title : path) {
        QMenu* next = nullptr;
        for (QAction* a : m ? m->actions() : QList<QAction*>())
            if (a->menu() && a->text() == title) next = a->menu();
        m = next;
    }
    return m;
}

// The actions of a menu under the section `section` (empty: any).
bool menuHolds(QMenu* menu, QAction* action, const QString& section) {
    if (!menu) return false;
    // Section titles are tracked as the items are walked, without going into sub-menus. An item
    // matches if it is the action itself or if its twinOf property points to that action, since a
    // menu may show a separate item for the same command. With section "Empresas", an item above
    // that separator or below the next one does not count.
    QString current;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            current = a->text();
        else if ((a == action || a->property("twinOf").value<QObject*>() == action) &&
                 (section.isEmpty() || current == section))
            return true;
    }
    return false;
}

QAction* boundAction(QToolButton* b) {
    // A button without the property yields a null object, and qobject_cast keeps it null, so
    // comparing the result with a command's action is simply false.
    return qobject_cast<QAction*>(b->property("boundAction").value<QObject*>());
}

} // namespace

// --- tab hosting -------------------------------------------------------------------------

TEST_F(MainFormFixture, ACommandOpenedTwiceGivesOneWindowAndOneTab) {
    auto main = makeMain();
    QPointer<TTestForm> form;
    OpenerGuard openers;
    // The opener holds a reference to the QPointer, so on the second call AddForm finds the window
    // of the first one and shows it instead of making another.
    openers.add(QStringLiteral("CreateFichaClientesForm"), [&](const TCommand&, const QString&) {
        ASSERT_TRUE(AddForm(form, 103, QStringLiteral("Ficha de Clientes")));
    });
    // The opener was added after the window was made, so the enabled states have to be computed
    // again before the action can be expected to be enabled.
    main->UpdateCommandStates();
    QAction* fichaClientes = main->commandAction(QStringLiteral("FichaClientes"));
    ASSERT_TRUE(fichaClientes->isEnabled());
    kv::ui::TPageControl* tabs = main->tabs();
    const QString homeCaption = QStringLiteral("Ínicio");

    fichaClientes->trigger();
    fichaClientes->trigger();
    EXPECT_EQ(TTestForm::made, 1);
    ASSERT_TRUE(form);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->goList(), QStringList({homeCaption, QStringLiteral("Ficha de Clientes")}));
    QWidget* page = tabs->currentWidget();
    EXPECT_TRUE(page->isAncestorOf(form));
    EXPECT_EQ(main->FormHosterHelper()->FormsList().count(), 1);
    EXPECT_EQ(page->property("Tag").toInt(), 0);

    // The tab's close button hides the window and its tab; the "go" list drops it.
    emit tabs->tabCloseRequested(tabs->indexOf(page));
    EXPECT_TRUE(form->isHidden());
    EXPECT_FALSE(tabs->isPageVisible(page));
    EXPECT_EQ(tabs->goList(), QStringList({homeCaption}));
    EXPECT_EQ(tabs->currentWidget(), tabs->homePage());

    // Opening again shows the same window in the same tab.
    fichaClientes->trigger();
    EXPECT_EQ(TTestForm::made, 1);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_TRUE(tabs->isPageVisible(page));
    EXPECT_EQ(tabs->currentWidget(), page);
    EXPECT_FALSE(form->isHidden());
    EXPECT_TRUE(form->updatesEnabled()); // painted again, though left out while hidden

    // The window's own close hides the tab too; its own show brings it back.
    form->close();
    // Closing here hides the widget and does not delete it, which is why `form` can be shown again
    // on the next line. The page has to follow these changes made directly on the window, since
    // neither is made through the tabs.
    EXPECT_FALSE(tabs->isPageVisible(page));
    form->show();
    EXPECT_TRUE(tabs->isPageVisible(page));
    EXPECT_EQ(tabs->currentWidget(), page);
    EXPECT_TRUE(form->updatesEnabled());

    // The home tab never closes, wherever it is dragged.
    tabs->tabBar()->moveTab(tabs->indexOf(tabs->homePage()), 1);
    // The index is read again after the move, because the tab order has changed: with two tabs,
    // home at 1 leaves the window's page at 0. The close request is then sent by hand, as the home
    // tab has no button on its right side to click.
    const int homeIndex = tabs->indexOf(tabs->homePage());
    EXPECT_EQ(homeIndex, 1);
    EXPECT_EQ(tabs->tabBar()->tabButton(homeIndex, QTabBar::RightSide), nullptr);
    emit tabs->tabCloseRequested(homeIndex);
    EXPECT_TRUE(tabs->isPageVisible(tabs->homePage()));
    emit tabs->tabCloseRequested(tabs->indexOf(page));
    EXPECT_FALSE(tabs->isPageVisible(page));
    EXPECT_TRUE(tabs->isPageVisible(tabs->homePage()));
}

// Asking for a registered window that shows (to hand it a document, say) leaves its tab up.
TEST_F(MainFormFixture, AShowingWindowAskedForAgainKeepsItsTab) {
    RegisterRegisteredWindows();
    auto main = makeMain();
    const TCommand* command =
        CommandRegistry::instance().commandByKey(QString::fromLatin1(kJanelaRegistadaCommand));
    ASSERT_TRUE(command);
    ASSERT_TRUE(main->RunCommand(*command));
    QWidget* window = RegisteredWindow(QString::fromLatin1(kJanelaRegistadaOpener));
    ASSERT_TRUE(window);
    kv::ui::TPageControl* tabs = main->tabs();
    QWidget* page = nullptr;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(window)) page = tabs->widget(i);
    ASSERT_TRUE(page);
    EXPECT_TRUE(tabs->isPageVisible(page));
    EXPECT_EQ(EnsureRegisteredWindow(QString::fromLatin1(kJanelaRegistadaOpener)), window);
    EXPECT_TRUE(tabs->isPageVisible(page));
}

TEST_F(MainFormFixture, ALibrarysRegisteredCommandOpensItsWindowFromTheMainWindow) {
    RegisterRegisteredWindows();
    // The counter is static and shared by the tests that use this window class, so it is set to 0
    // before the window can be made. Two runs of the command must then give one construction but
    // two executions: the window is kept and executed again.
    TJanelaRegistadaForm::made = 0;
    auto main = makeMain();
    const TCommand* command =
        CommandRegistry::instance().commandByKey(QString::fromLatin1(kJanelaRegistadaCommand));
    ASSERT_TRUE(command);
    EXPECT_EQ(CommandRegistry::instance().commandById(990001), command);
    EXPECT_TRUE(CommandRegistry::instance().isAvailable(*command));
    EXPECT_TRUE(main->RunCommand(*command));
    EXPECT_TRUE(main->RunCommand(*command));
    auto* window =
        qobject_cast<TJanelaRegistadaForm*>(RegisteredWindow(QString::fromLatin1(kJanelaRegistadaOpener)));
    ASSERT_TRUE(window);
    EXPECT_EQ(&window->DataModule(), dm.get());
    EXPECT_EQ(TJanelaRegistadaForm::made, 1);
    EXPECT_EQ(window->executions, 2);
    EXPECT_EQ(main->tabs()->goList().count(QStringLiteral("Janela Registada")), 1);
}

// A later subsystem registers its window under the create routine's name and the tab
// takes the routine's caption and image; a routine nobody registered says so.
TEST_F(MainFormFixture, RegisteredWindowsTakeTheirTabFromTheCreateRoutines) {
    auto main = makeMain();
    // Takes the two registrations back when the test ends, also when an ASSERT returns early, so
    // that the next test does not find these windows registered.
    struct Registered {
        QStringList keys;
        ~Registered() {
            for (const QString& k : keys) UnregisterWindow(k);
        }
    } registered;
    for (const char* key : {"CreateGestaoPrecosForm", "TCCorrentesCliForm"}) {
        registered.keys << QString::fromLatin1(key);
        // The same class is registered under both names, so the differing captions and images
        // can't come from the window; they have to come from the create routine's row or from the
        // command.
        RegisterWindow<TJanelaRegistadaForm>(registered.keys.last(), TWindowLifetime::PerRun, true);
    }
    main->UpdateCommandStates();
    kv::ui::TPageControl* tabs = main->tabs();
    TFormList& list = main->FormHosterHelper()->FormsList();
    struct Case {
        const char* command;
        const char* caption;
        int image;
    };
    // A create routine's row, then a window a command hosts itself.
    const Case cases[] = {{"GestaoPrecos", "Gestão de Preços", 105},
                          {"CCorrentesCli", "Contas Correntes de Clientes", 158}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QAction* action = main->commandAction(QString::fromLatin1(c.command));
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        action->trigger();
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QString::fromUtf8(c.caption));
        EXPECT_EQ(tabs->goList().count(QString::fromUtf8(c.caption)), 1);
        const int entry = list.FindByInstance(tabs->currentWidget()->findChild<TJanelaRegistadaForm*>());
        ASSERT_GE(entry, 0);
        EXPECT_EQ(list[entry].ImageIndex, c.image);
    }

    // Another unit makes the window by its routine's name: the same one, or none yet.
    QWidget* precos = RegisteredWindow(QStringLiteral("CreateGestaoPrecosForm"));
    EXPECT_EQ(EnsureRegisteredWindow(QStringLiteral("CreateGestaoPrecosForm")), precos);
    texts.clear();
    EXPECT_EQ(EnsureRegisteredWindow(QStringLiteral("CreateDocumentosCliForm")), nullptr);
    EXPECT_EQ(texts,
              QStringList(QStringLiteral(
                  "A janela \"Vendas/Clientes\" ainda não está disponível nesta versão do programa.")));
    EXPECT_FALSE(main->commandAction(QStringLiteral("DocumentosCli"))->isEnabled());
}

TEST_F(MainFormFixture, HostingCaptionsHiddenTabsAndWindowsMadeElsewhere) {
    auto main = makeMain();
    kv::ui::TPageControl* tabs = main->tabs();
    // An empty caption takes the window's own title; AVisible false makes the tab hidden.
    QPointer<TTestForm> agenda;
    ASSERT_TRUE(main->AddForm(agenda, 21, QString(), false));
    QWidget* page = main->FormHosterHelper()->FormsList()[0].Data;
    ASSERT_TRUE(page && page->isAncestorOf(agenda));
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), QStringLiteral("Janela de Teste"));
    EXPECT_FALSE(tabs->isPageVisible(page));
    EXPECT_EQ(tabs->currentWidget(), tabs->homePage());
    ASSERT_TRUE(main->AddForm(agenda, 21, QStringLiteral("Agenda")));
    EXPECT_TRUE(tabs->isPageVisible(page));
    EXPECT_EQ(TTestForm::made, 1);

    // A window made outside AddForm gets a tab and an entry on its first AddForm.
    QPointer<TTestForm> outside = new TTestForm;
    // The QPointer is already set, so AddForm must host that object rather than construct one:
    // `made` goes to 2 through the `new` above and stays there. The window takes entry 1 after the
    // first window's entry 0, and the tabs become three with the home page.
    ASSERT_TRUE(main->AddForm(outside, 3, QStringLiteral("Re-Impressão")));
    EXPECT_EQ(TTestForm::made, 2);
    EXPECT_EQ(main->FormHosterHelper()->FormsList().FindByInstance(outside), 1);
    EXPECT_TRUE(tabs->currentWidget()->isAncestorOf(outside));
    EXPECT_EQ(tabs->count(), 3);

    // A window whose making fails leaves no tab behind.
    QPointer<TTestForm> failing;
    EXPECT_THROW(main->AddForm<TTestForm>(failing, 1, QStringLiteral("X"), true,
                                          []() -> TTestForm* { throw std::runtime_error("falhou"); }),
                 std::runtime_error);
    // Still three: home and two windows. The factory throws before a window exists, so no tab may
    // remain for it, while the exception goes on to the caller.
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_FALSE(failing);
}

TEST_F(MainFormFixture, DoNotGroupFormsGivesTopLevelWindows) {
    kvtest::writeFile(dm->GetMachineIniFile(), "[MainForm]\nDoNotGroupForms=1\n");
    auto main = makeMain();
    EXPECT_TRUE(main->DoNotGroupFormsInTabs());
    QPointer<TTestForm> form;
    ASSERT_TRUE(main->AddForm(form, 103, QStringLiteral("Ficha de Clientes")));
    ASSERT_TRUE(main->AddForm(form, 103, QStringLiteral("Ficha de Clientes")));
    EXPECT_EQ(TTestForm::made, 1);
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(main->tabs()->count(), 1);
    EXPECT_TRUE(main->tabs()->tabBar()->isHidden());
    EXPECT_EQ(main->FormHosterHelper()->FormsList().count(), 0);

    // Any other value keeps the tabs.
    main.reset();
    EXPECT_FALSE(form); // the run's windows end with the main window
    kvtest::writeFile(dm->GetMachineIniFile(), "[MainForm]\nDoNotGroupForms=0\n");
    EXPECT_FALSE(makeMain()->DoNotGroupFormsInTabs());
}

// --- the command table on screen ---------------------------------------------------------

TEST_F(MainFormFixture, EveryCommandIsPlacedWhereTheTableSays) {
    auto main = makeMain();
    const CommandRegistry& registry = CommandRegistry::instance();
    QHash<QAction*, QSet<QString>> reachable;
    QSet<QMenu*> seen;
    for (const TClassicMenu& cm : ClassicMenus())
        collect(main->classicMenu(QString::fromUtf8(cm.caption)), reachable, seen);
    collect(main->applicationMenu(), reachable, seen);
    for (const TCommand& c : Commands()) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        QAction* action = main->commandAction(key);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->property("menuId").toInt(), c.menuId);
        EXPECT_EQ(action->isVisible(), !c.isHidden());
        // Ribbon places: a button of the group, or an entry of the group's sub-menu button.
        for (const TCommandPlace& place : c.ribbonPlaces()) {
            kv::ui::TRibbonPage* page = main->ribbon()->page(place.root);
            ASSERT_TRUE(page) << place.root.toStdString();
            kv::ui::TRibbonGroup* group = page->group(place.path.value(0));
            ASSERT_TRUE(group) << place.path.value(0).toStdString();
            bool placed = false;
            // Three kinds of place are told apart: the group's caption button, a button directly
            // in the group (a path of one element), and an entry in the menu of one of the group's
            // buttons (a longer path). `placed` gathers the result, so that a failure can be
            // reported once with the table's text.
            if (c.flags & cfCaptionButton) {
                placed = group->captionButton() && boundAction(group->captionButton()) == action;
            } else if (place.path.size() == 1) {
                // A button counts as the command's when it is bound to its action, or when it
                // shows the same menu as the action, which covers a command that is itself a menu.
                for (QToolButton* b : group->buttons())
                    placed =
                        placed || boundAction(b) == action || (action->menu() && b->menu() == action->menu());
                if (c.dropDown) {
                    for (QToolButton* b : group->buttons())
                        if (boundAction(b) == action) {
                            EXPECT_EQ(b->menu(), main->commandMenu(QString::fromLatin1(c.dropDown)));
                        }
                }
            } else {
                for (QToolButton* b : group->buttons()) {
                    if (!b->menu() || b->menu()->title() != place.path.at(1)) continue;
                    // Element 0 was the group and element 1 the button's menu title, so the
                    // sub-menu walk starts at element 2. For a path of group G, menu M and
                    // sub-menu S, the button whose menu is titled M is picked and S is followed
                    // from there; with just G and M, mid(2) is empty and the search is in M
                    // itself.
                    placed = placed || menuHolds(follow(b->menu(), place.path.mid(2)), action, place.section);
                }
            }
            EXPECT_TRUE(placed) << QString::fromUtf8(c.ribbon).toStdString();
        }
        // Menu places: the classic item (its own caption when it differs) under its section.
        for (const TCommandPlace& place : c.menuPlaces()) {
            QMenu* root = main->classicMenu(place.root);
            const bool classic = root != nullptr;
            // A root that names a classic menu is checked with the classic item; for other roots
            // the command's own action is expected, either in the application menu or in the menu
            // of the command the root names. The text follows the same choice: classicText() in
            // one case and text() in the other.
            QAction* item = classic ? main->classicAction(key) : action;
            if (!root)
                root = place.root == kAppMenuRoot ? main->applicationMenu() : main->commandMenu(place.root);
            ASSERT_TRUE(root) << place.root.toStdString();
            EXPECT_TRUE(menuHolds(follow(root, place.path), item, place.section))
                << QString::fromUtf8(c.menus).toStdString();
            EXPECT_EQ(item->property("menuId").toInt(), c.menuId);
            EXPECT_EQ(item->text(), classic ? c.classicText() : c.text());
        }
    }
    // The rights tree offers exactly the ids some command checks, and every one of them
    // is an item of the menus, so that it can be granted.
    QSet<int> checked, offered, onScreen;
    // A checkedRight() of 0 or less is left out as asking for no right. Comparing the two sets for
    // equality works both ways: a right that no command checks can't be offered, and a checked
    // right can't be missing from the tree.
    for (const TCommand& c : Commands())
        if (c.checkedRight() > 0) checked.insert(c.checkedRight());
    for (const TRightEntry& e : registry.allRightIds()) offered.insert(e.id);
    EXPECT_EQ(offered, checked);
    QSet<QMenu*> all;
    for (const TCommand& c : Commands())
        if (QMenu* m = main->commandMenu(QString::fromLatin1(c.key))) collect(m, reachable, all);
    for (auto it = reachable.cbegin(); it != reachable.cend(); ++it)
        onScreen.insert(it.key()->property("menuId").toInt());
    for (int id : checked) EXPECT_TRUE(onScreen.contains(id)) << id;
}

TEST_F(MainFormFixture, CommandsCheckTheirRightAndOpenOnlyRegisteredWindows) {
    auto main = makeMain();
    // Nothing registered: shown, disabled, and a click opens nothing.
    QAction* fornecedores = main->commandAction(QStringLiteral("FichaFornecedores"));
    EXPECT_TRUE(fornecedores->isVisible());
    EXPECT_FALSE(fornecedores->isEnabled());
    EXPECT_FALSE(main->homeButton(9)->isEnabled());
    EXPECT_FALSE(main->navigationPane()->item(0)->isEnabled()); // "Envio de Emails/SMS"
    EXPECT_FALSE(main->commandAction(QStringLiteral("FichaAnimais"))->isVisible());
    // The program's own commands are there from the start.
    for (const char* key : {"MudarUtilizador", "MudarEmpresa", "VistaClassica", "VistaModerna", "FazerBackup",
                            "ReporBackup", "SairPrograma", "VisitarInternet", "EnviarEmail"})
        EXPECT_TRUE(main->commandAction(QString::fromLatin1(key))->isEnabled()) << key;

    // Every opener registered as a recorder: the right each command asks is its own.
    OpenerGuard openers;
    QStringList opened;
    QList<int> asked;
    bool grant = false;
    // Commands may share an opener, so a key already added is skipped. The recorder notes the key
    // of the command it is called with, not that of the command at hand when it was registered, so
    // a shared opener still shows which command ran.
    for (const TCommand& c : Commands())
        if (c.opener && !openers.keys.contains(c.openerKey()))
            openers.add(c.openerKey(),
                        [&](const TCommand& cmd, const QString&) { opened << QString::fromLatin1(cmd.key); });
    main->UpdateCommandStates();
    EXPECT_TRUE(fornecedores->isEnabled());
    EXPECT_TRUE(main->homeButton(9)->isEnabled());
    // Set after the guard was made, so the guard puts the former check back. `grant` is taken by
    // reference and lets the loop below refuse and then allow with the same function.
    CommandRegistry::instance().setAccessCheck([&](int id, TRightKind) {
        asked << id;
        return grant;
    });
    for (const bool granted : {false, true}) {
        grant = granted;
        for (const TCommand& c : Commands()) {
            QAction* a = main->commandAction(QString::fromLatin1(c.key));
            if (c.kind != TCommandKind::Action || !a->isEnabled()) continue;
            SCOPED_TRACE(c.key);
            opened.clear();
            asked.clear();
            a->trigger();
            // For three kinds of right one question per click is expected, with the command's own
            // id; for other kinds no question is expected and the window opens in both rounds. So
            // a Print command gives one question each time but opens in the second round alone,
            // where `grant` is true.
            const bool checks = c.rightKind == TRightKind::Command || c.rightKind == TRightKind::ItemId ||
                                c.rightKind == TRightKind::Print;
            EXPECT_EQ(asked, checks ? QList<int>{c.checkedRight()} : QList<int>{});
            EXPECT_EQ(opened, (!checks || granted) ? QStringList{QString::fromLatin1(c.key)} : QStringList{});
        }
    }
}

// The section titles that stand more than once in one menu, through its sub-menus.
void repeatedSections(QMenu* menu, QStringList& repeated, QSet<QMenu*>& seen) {
    if (!menu || seen.contains(menu)) return;
    seen.insert(menu);
    QSet<QString> titles;
    for (QAction* a : menu->actions()) {
        // Titles are compared within one menu; a sub-menu starts a set of its own, so the same
        // title in two different menus is no repetition. A separator without text is a plain line
        // and may occur often. The menu title goes in front of the section title in the result, to
        // show where the repetition is.
        if (a->isSeparator() && !a->text().isEmpty()) {
            if (titles.contains(a->text())) repeated << menu->title() + QStringLiteral(" # ") + a->text();
            titles.insert(a->text());
        }
        repeatedSections(a->menu(), repeated, seen);
    }
}

TEST_F(MainFormFixture, ClassicMenusShowEachSectionOnceAndDisabledCommandsSayWhy) {
    auto main = makeMain();
    QStringList repeated;
    QSet<QMenu*> seen;
    for (const TClassicMenu& cm : ClassicMenus())
        repeatedSections(main->classicMenu(QString::fromUtf8(cm.caption)), repeated, seen);
    EXPECT_TRUE(repeated.isEmpty()) << repeated.join(" | ").toStdString();
    QMenu* sistema = main->classicMenu(QStringLiteral("&Sistema"));
    EXPECT_TRUE(menuHolds(sistema, main->classicAction(QStringLiteral("Utilizadores")),
                          QStringLiteral("Utilizadores")));
    EXPECT_TRUE(menuHolds(sistema, main->commandAction(QStringLiteral("MudarUtilizador")),
                          QStringLiteral("Utilizadores")));
    EXPECT_TRUE(
        menuHolds(sistema, main->commandAction(QStringLiteral("MudarEmpresa")), QStringLiteral("Empresas")));

    // Nothing registered: the command and the sub-menus gathering such commands are
    // disabled, and their hints say why.
    QAction* caixas = main->commandAction(QStringLiteral("Caixas"));
    QMenu* pontosVenda = follow(sistema, {QStringLiteral("Pontos de Venda (TPV/POS)")});
    ASSERT_TRUE(pontosVenda);
    QMenu* tabelas = main->commandMenu(QStringLiteral("mnuTabelas"));
    ASSERT_TRUE(tabelas);
    EXPECT_FALSE(caixas->isEnabled());
    // The hint is the caption followed by the reason in brackets. Two reasons appear in this test:
    // no window available yet, and a missing permission, as for the password command below once
    // PODE_MUDAR_PASSWORD is off.
    EXPECT_EQ(caixas->toolTip(), QStringLiteral("Contas de Caixa (Ainda não disponível)"));
    EXPECT_FALSE(pontosVenda->menuAction()->isEnabled());
    EXPECT_TRUE(pontosVenda->menuAction()->toolTip().endsWith(QStringLiteral("(Ainda não disponível)")));
    EXPECT_FALSE(tabelas->menuAction()->isEnabled());
    EXPECT_TRUE(main->homeButton(9)->toolTip().endsWith(QStringLiteral("(Ainda não disponível)")));
    EXPECT_TRUE(
        main->navigationPane()->item(0)->toolTip().endsWith(QStringLiteral("(Ainda não disponível)")));
    dm->PODE_MUDAR_PASSWORD = false;
    main->UpdateCommandStates();
    EXPECT_EQ(main->commandAction(QStringLiteral("AlterarPassword"))->toolTip(),
              QStringLiteral("Alterar a palavra chave do utilizador actual. (Sem permissão)"));

    // One item that opens is enough to enable its sub-menu; the hint is the caption again.
    OpenerGuard openers;
    openers.add(QStringLiteral("EnsureCaixasForm"), [](const TCommand&, const QString&) {});
    main->UpdateCommandStates();
    EXPECT_TRUE(caixas->isEnabled());
    EXPECT_EQ(caixas->toolTip(), QStringLiteral("Contas de Caixa"));
    EXPECT_TRUE(pontosVenda->menuAction()->isEnabled());
    EXPECT_FALSE(tabelas->menuAction()->isEnabled());
}

// The general tables menu as it reads on screen: "# title" for a group's title, "-" for
// a separator, then the visible items.
QStringList menuOutline(QMenu* menu) {
    QStringList outline;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            outline << (a->text().isEmpty() ? QStringLiteral("-") : QStringLiteral("# ") + a->text());
        else if (a->isVisible())
            outline << a->text();
    }
    return outline;
}

TEST_F(MainFormFixture, TheGeneralTablesMenuFollowsItsGroupsEachOnce) {
    auto main = makeMain();
    // The order is part of the check. Some captions stand in more than one group, such as "Tabela
    // de Ivas" in the first group and under "Artigos", so a lookup by text alone would not tell
    // whether both are one command; the count further down goes by the commandKey property instead
    // and expects 2.
    const QStringList expected = {"Tabela de Moedas",
                                  "Tabela de Séries",
                                  "Tabela de Ivas",
                                  "-",
                                  "Tabela de Tipos de Anotações",
                                  "Tabela de Tipos de Anexos",
                                  "# Clientes/Fornecedores/Contactos",
                                  "Condições de Pagamento",
                                  "Formas de Pagamento",
                                  "Tipos de Entidades",
                                  "Tabela de Tipos de Actividades (CAE)",
                                  "Tabela de Regiões",
                                  "Tabela de Locais de Carga, Descarga e Expedição",
                                  "Tabela de Idiomas",
                                  "Tabela de Cargos",
                                  "Tabela de Departamentos",
                                  "Tabela de Títulos",
                                  "Tabela de Fontes de Contactos",
                                  "Tabela de Campanhas",
                                  "Tabela de Situações de Contactos",
                                  "Tabela de Categorias de Contactos",
                                  "Tabela de Tipos de Telefones",
                                  "# Obras",
                                  "Tabela de Rúbricas",
                                  "Tabela de Tipologias",
                                  "Tabela de Tipos de Obra",
                                  "Tabela de Estados de Obra",
                                  "Tabela de Estados de Fracções",
                                  "# Artigos",
                                  "Tabela de Armazéns",
                                  "Tabela de Marcas",
                                  "Tabela de 1ª Família",
                                  "Tabela de 2ª Família",
                                  "Tabela de Ivas",
                                  "Tabela de Unidades",
                                  "Tabela de Fórmulas",
                                  "Tabela de Categorias",
                                  "Tabela de Composições",
                                  "Tabela de EcoREEE",
                                  "Tabela de EcoVALOR",
                                  "Tabela de Direitos de Autor",
                                  "Tabela de Cores e Tamanhos",
                                  "Tabela de Estados de Stocks",
                                  "Tabela de Géneros",
                                  "Tabela do Utilizador 1",
                                  "Tabela do Utilizador 2",
                                  "Tabela do Utilizador 3",
                                  "Tabela de Técnicos de Produção",
                                  "Tabela de Tarefas de Produção",
                                  "# Pessoal",
                                  "Tabela de Unidades de Trabalho",
                                  "Tabela de Nacionalidades",
                                  "Tabela de Profissões",
                                  "Tabela de Categorias",
                                  "Tabela de Departamentos",
                                  "Tabela de Qualificações",
                                  "# Equipamentos",
                                  "Tabela de Marcas",
                                  "Tabela de Tipos de Actividades (CAE)",
                                  "Tabela de Tipos de Equipamentos",
                                  "Tabela de Unidades",
                                  "Tabela de Contadores de Utilização",
                                  "# Bancos",
                                  "Tabela de Classificações",
                                  "Tabela de Tipos de Contas",
                                  "Tabela de Titulares",
                                  "# Seguros",
                                  "Tabela de Ramos"};
    QMenu* tabelas = main->commandMenu(QStringLiteral("mnuTabelas"));
    ASSERT_TRUE(tabelas);
    EXPECT_EQ(menuOutline(tabelas), expected);
    // The same menu under each of its places.
    EXPECT_TRUE(menuHolds(main->classicMenu(QStringLiteral("&Ficheiros")), tabelas->menuAction(), QString()));
    // Every item of the menu is the command it names: a table opened from a second group
    // is the same command.
    const QList<QAction*> items = tabelas->actions();
    const auto ivas = std::count_if(items.begin(), items.end(), [&](QAction* a) {
        return a->property("commandKey").toString() == QLatin1String("TabelaIvas");
    });
    EXPECT_EQ(ivas, 2);
}

TEST_F(MainFormFixture, TheSystemsOwnWindowsOpenFromTheirCommands) {
    auto main = makeMain();
    main->show();
    // The users window is a tab; the others are modal and end here with their window.
    QAction* users = main->commandAction(QStringLiteral("Utilizadores"));
    ASSERT_TRUE(users->isEnabled());
    users->trigger();
    EXPECT_EQ(main->tabs()->tabText(main->tabs()->currentIndex()), QStringLiteral("Gestão de Utilizadores"));
    // A window hosted in a tab scrolls inside it rather than growing the main window
    // past the screen's height (the test screen is 800 × 600).
    QApplication::processEvents();
    const QRect screen = main->screen()->availableGeometry();
    EXPECT_LE(main->minimumSizeHint().height(), screen.height());
    EXPECT_LE(main->height(), screen.height());

    struct Case {
        const char* key;
        const char* window;
    };
    const Case cases[] = {{"Empresas", "TEmpresasDlgForm"},
                          {"DefGeral", "TDefGeralForm"},
                          {"QueryBuilder", "kv::TQueryBuilderForm"},
                          {"AcercaDe", "kv::TAboutForm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QAction* action = main->commandAction(QString::fromLatin1(c.key));
        ASSERT_TRUE(action->isEnabled());
        // Twice: a window kept between openings opens again.
        for (int i = 0; i < 2; ++i) {
            QString shown;
            // The handler is set up before trigger(), because a modal window blocks the call until
            // it is closed. It notes the class name and rejects the dialog; if no dialog appeared,
            // `shown` would stay empty and the comparison would fail. The class names include the
            // namespace where there is one.
            kvtest::onModal<QDialog>([&](QDialog* d) {
                shown = QString::fromLatin1(d->metaObject()->className());
                d->reject();
            });
            action->trigger();
            EXPECT_EQ(shown, QString::fromLatin1(c.window));
        }
    }

    // With no window to keep them under (no main window, nothing active) the windows
    // are made for one opening and end cleanly with it.
    main.reset();
    CommandRegistry& registry = CommandRegistry::instance();
    // The main window is gone, and the registry is used directly with a check that allows
    // everything, so the opening does not depend on the user's rights. The empty check set at the
    // end takes this one out again.
    registry.setAccessCheck([](int, TRightKind) { return true; });
    for (const char* key : {"Empresas", "DefGeral"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
        bool shown = false;
        kvtest::onModal<QDialog>([&](QDialog* d) { shown = true, d->reject(); });
        EXPECT_TRUE(registry.open(*registry.commandByKey(QString::fromLatin1(key))));
        EXPECT_TRUE(shown);
    }
    registry.setAccessCheck({});
}

// --- user, company, favourites and series ------------------------------------------------

// A hosted window reading the company's database, as the record windows do.
class TCompanyForm : public QWidget {
public:
    // The transaction is started with the window and committed in the destructor, so the window
    // uses the company connection for its whole life. It has to be destroyed while that database
    // is still connected, which is what changing company must respect.
    explicit TCompanyForm(TMyDM& dm) : tr(dm.WorkDatabase(), TransactionOptions::reading()) {
        tr.start();
        ++made;
    }
    ~TCompanyForm() override { tr.commit(); }
    Transaction tr;
    bool refuseClose = false;
    static inline int made = 0;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (refuseClose) e->ignore();
    }
};

TEST_F(MainFormFixture, ChangingCompanyRemakesHostedWindowsUnlessOneStaysOpen) {
    TCompanyForm::made = 0;
    auto main = makeMain();
    main->show();
    QPointer<TCompanyForm> form;
    // The form needs the data module, so a factory is passed in place of the default construction.
    // The same lambda is used before and after the change of company: by then the destroyed window
    // has left `form` null, so a second one is constructed.
    const auto open = [&] {
        return main->AddForm<TCompanyForm>(form, 1, QStringLiteral("Obras"), true,
                                           [this] { return new TCompanyForm(*dm); });
    };
    ASSERT_TRUE(open());
    int chosen = 0;
    main->chooseCompany = [&](TMyDM& d) {
        return ++chosen, d.InitEmpresa(kvtest::SystemFixture::companyName());
    };

    // A window that will not close (unsaved work) keeps the company as it is.
    form->refuseClose = true;
    main->MudarEmpresa();
    EXPECT_EQ(chosen, 0);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());

    // Otherwise the window ends before the previous connection does, and opens again
    // over the new one.
    form->refuseClose = false;
    main->MudarEmpresa();
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(form);
    ASSERT_TRUE(open());
    EXPECT_EQ(TCompanyForm::made, 2);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->tr.isActive());
    EXPECT_EQ(&form->tr.database(), &dm->WorkDatabase());
}

TEST_F(MainFormFixture, SwitchingUserSavesTheFirstUsersFavouritesBeforeLoadingTheSeconds) {
    const QString anaFile = dm->GetUserIniFile(ana);
    const QString adminFile = dm->GetUserIniFile(admin);
    // Ana's stored favourites: a good one, one out of range, and the disabled first item.
    kvtest::writeFile(anaFile, "[MainNavBar_Favoritos]\nLinkCount=3\nLink0ItemIndex=5\nLink1ItemIndex=42\n"
                               "Link2ItemIndex=0\n[ToolBars]\nNavBarSize=0\nVistaClassica=1\n");
    OpenerGuard openers; // "Pedidos/Suporte" has its window
    // Of Ana's three stored links, 5 is kept because its item gets a window here, 42 lies beyond
    // the items and 0 is disabled. The expected list after the switch is therefore {5}. The opener
    // is added before the main window is made, so no separate update is needed.
    openers.add(QStringLiteral("TListagemPedidosForm"), [](const TCommand&, const QString&) {});
    auto main = makeMain();
    EXPECT_EQ(main->LastUser(), admin);
    EXPECT_FALSE(main->isVistaClassica());
    EXPECT_FALSE(main->navigationPane()->isCollapsed());
    main->favoritos()->addLink(2);
    main->favoritos()->addLink(3);

    // The same user again keeps what is loaded and writes nothing.
    main->UpDateViews();
    EXPECT_FALSE(QFileInfo::exists(adminFile));

    QPointer<TTestForm> hosted;
    ASSERT_TRUE(main->AddForm(hosted, 1, QStringLiteral("Aberta")));
    QStringList steps;
    main->login = [&](TMyDM&) {
        steps << QStringLiteral("login");
        // The first user's favourites are in the first user's file before anything else.
        const TMyIniFile stored(adminFile);
        // While the login runs, the count in the administrator's file still reads 0; the two links
        // added above are found there after the command has ended. Since loginAs changes the
        // current user inside this function, storing them afterwards depends on the remembered
        // last user, not on the current one.
        EXPECT_EQ(stored.ReadInteger("MainNavBar_Favoritos", "LinkCount"), 0);
        loginAs(ana);
        return true;
    };
    main->chooseCompany = [&](TMyDM& d) {
        steps << QStringLiteral("empresa");
        return d.InitEmpresa(kvtest::SystemFixture::companyName());
    };
    main->commandAction(QStringLiteral("MudarUtilizador"))->trigger();
    EXPECT_EQ(steps, QStringList({"login", "empresa"}));
    EXPECT_FALSE(hosted); // closed first, then gone with the previous company
    EXPECT_EQ(main->LastUser(), ana);
    const TMyIniFile adminIni(adminFile);
    EXPECT_EQ(adminIni.ReadInteger("MainNavBar_Favoritos", "LinkCount"), 2);
    EXPECT_EQ(adminIni.ReadInteger("MainNavBar_Favoritos", "Link0ItemIndex"), 2);
    EXPECT_EQ(adminIni.ReadInteger("MainNavBar_Favoritos", "Link1ItemIndex"), 3);
    EXPECT_EQ(main->favoritos()->links(), QList<int>{5});
    EXPECT_EQ(TMyIniFile(anaFile).ReadInteger("MainNavBar_Favoritos", "LinkCount"), 3); // untouched
    EXPECT_TRUE(main->navigationPane()->isCollapsed());
    EXPECT_TRUE(main->isVistaClassica());
    EXPECT_EQ(main->userLabel()->text(), QStringLiteral("ana"));

    // Expanding the pane is written at once to the current user's file.
    main->navigationPane()->setCollapsed(false);
    EXPECT_EQ(TMyIniFile(anaFile).ReadString("ToolBars", "NavBarSize"), QStringLiteral("1"));

    // Closing the main window stores the last user's favourites.
    main->favoritos()->addLink(6);
    main.reset();
    // The switch left the stored 3 alone; closing rewrites the list from what is loaded, 5 and 6,
    // so the count falls to 2 and the two unusable links are gone.
    EXPECT_EQ(TMyIniFile(anaFile).ReadInteger("MainNavBar_Favoritos", "LinkCount"), 2);
}

TEST_F(MainFormFixture, ALoginCancelledChangesNothingACompanyCancelledEndsTheRun) {
    auto main = makeMain();
    main->show();
    main->login = [](TMyDM&) { return false; };
    bool chooserShown = false;
    main->chooseCompany = [&](TMyDM&) { return chooserShown = true, false; };
    main->MudarUtilizador();
    EXPECT_FALSE(chooserShown);
    EXPECT_TRUE(main->isVisible());

    // Changing company: cancelled keeps the company and refreshes.
    main->MudarEmpresa();
    EXPECT_TRUE(chooserShown);
    EXPECT_TRUE(dm->WorkConnected());
    EXPECT_TRUE(main->isVisible());

    // Changing user: leaving the company chooser asks before ending the program; "Não"
    // brings the chooser back.
    main->login = [](TMyDM&) { return true; };
    int shown = 0;
    main->chooseCompany = [&](TMyDM&) {
        // The answer to the question that follows each cancelled chooser is chosen here: No the
        // first time, which brings the chooser up again, Yes the second time, which ends the run.
        // That gives two showings and two questions. makeMain has turned confirmClose off, so
        // closing the window adds no third question.
        answer = ++shown == 1 ? QMessageBox::No : QMessageBox::Yes;
        return false;
    };
    texts.clear();
    main->MudarUtilizador();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(texts.count(QStringLiteral("Quer encerrar a aplicação?")), 2);
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainFormFixture, SeriesComeFromTabSeriesAndNeedAlteraSerie) {
    // B is inserted before A and with the lower ID, so the expected order A, B shows that the list
    // is sorted by series and not by ID or insertion.
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral("INSERT INTO TAB_SERIES (ID, SERIE_ID, DESIGNACAO) VALUES (1, 'B', 'Norte');"
                       "INSERT INTO TAB_SERIES (ID, SERIE_ID, DESIGNACAO) VALUES (2, 'A', 'Sede');"));
    loginAs(ana);
    dm->SetSerie(QStringLiteral("B"));
    auto main = makeMain();
    QComboBox* series = main->seriesBox();
    ASSERT_EQ(series->count(), 2);
    EXPECT_EQ(series->itemText(0), QStringLiteral("A - Sede"));
    EXPECT_EQ(series->itemText(1), QStringLiteral("B - Norte"));
    EXPECT_EQ(series->currentIndex(), 1);
    EXPECT_EQ(main->seriesLabel()->text(), QStringLiteral("B - Norte"));
    EXPECT_FALSE(series->isEnabled()); // Ana may not change the series, but sees it

    kvtest::SystemFixture::exec(
        dm->MainDatabase(), QStringLiteral("UPDATE USERS SET ALTERA_SERIE = 1 WHERE USER_ID = %1;").arg(ana));
    main->UpDateViews();
    EXPECT_TRUE(series->isEnabled());
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so the
    // signal is emitted by hand. Index 0 is "A - Sede", and the series in the data module follows
    // from it.
    emit series->activated(0);
    EXPECT_EQ(dm->Serie(), QStringLiteral("A"));
    EXPECT_EQ(main->seriesLabel()->text(), QStringLiteral("A - Sede"));

    // A series the table does not hold leaves the list without a selection.
    dm->SetSerie(QStringLiteral("Z"));
    main->LoadSeries();
    EXPECT_EQ(series->currentIndex(), -1);
}

TEST_F(MainFormFixture, StatusBarTitleAndClosing) {
    auto main = makeMain();
    EXPECT_EQ(main->userLabel()->text(), QStringLiteral("administrador"));
    EXPECT_EQ(main->CompanyStatusText(), dm->NomeEmpresa + QStringLiteral(" @ ") + dm->DBFileName);
    EXPECT_FALSE(main->CompanyStatusText().contains(QLatin1Char(':')));
    EXPECT_TRUE(
        main->windowTitle().endsWith(QStringLiteral(" - Gestão Comercial Integrada  -  ") + dm->NomeEmpresa));
    EXPECT_EQ(main->companyNameLabel()->text(), dm->NomeEmpresa);
    dm->ServerName = QStringLiteral("srv");
    EXPECT_EQ(main->CompanyStatusText(), dm->NomeEmpresa + QStringLiteral(" @ srv:") + dm->DBFileName);

    // makeMain switched the question off. With No the close event is refused, close() returns
    // false and the window stays; with Yes the same call succeeds.
    main->confirmClose = true;
    main->show();
    answer = QMessageBox::No;
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(texts.contains(QStringLiteral("Quer encerrar a aplicação?")));
    answer = QMessageBox::Yes;
    EXPECT_TRUE(main->close());
}

// The window opens maximised: on a screen narrower than the widest ribbon page (about
// 1,100 px) the pages are squeezed.
TEST_F(MainFormFixture, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    auto main = makeMain();
    main->ribbon()->setMinimized(false);
    main->show();
    for (int page : {0, 1}) {
        main->ribbon()->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/main-window-%1.png").arg(page)));
    }
}

TEST_F(MainFormFixture, HelpOpensAtTheTopicOfTheWindowWithTheFocus) {
    QList<QUrl> opened;
    bool opens = true;
    // The initialiser calls SetHelpOpener, which installs the recorder and hands back the previous
    // opener in one step. The destructor gives it back even when an ASSERT ends the test early,
    // and the recorder's references stay valid until then because `opened` and `opens` are
    // declared before it.
    struct Restore {
        HelpOpener previous;
        ~Restore() { SetHelpOpener(std::move(previous)); }
    } restore{SetHelpOpener([&](const QUrl& page) {
        opened << page;
        return opens;
    })};
    RegisterRegisteredWindows();
    auto main = makeMain();
    main->show();

    // Nothing installed: the command still answers, with a message.
    QAction* ajuda = main->commandAction(QStringLiteral("ConsultarAjuda"));
    ASSERT_TRUE(ajuda->isEnabled());
    texts.clear();
    ajuda->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("A ajuda não está instalada")));

    const QString folder = dm->MainDir + QStringLiteral("/ajuda");
    const QString contents = folder + QStringLiteral("/index.html");
    kvtest::writeFile(contents, "<html></html>");
    kvtest::writeFile(folder + QStringLiteral("/990001.html"), "<html></html>");
    const TCommand* janela =
        CommandRegistry::instance().commandByKey(QString::fromLatin1(kJanelaRegistadaCommand));
    ASSERT_TRUE(main->RunCommand(*janela));
    auto* window =
        qobject_cast<TJanelaRegistadaForm*>(RegisteredWindow(QString::fromLatin1(kJanelaRegistadaOpener)));
    ASSERT_TRUE(window);
    auto* field = new QLineEdit(window);

    struct Case {
        const char* what;
        QWidget* target;
        int context;
        QString page;
    };
    // Four ways to the help. A topic's page is used when the focus is in a window whose
    // HelpContext has a file, as 990001 has. 12345 has none and falls back to the contents; the
    // home panel lies outside the window, so the window's 990001 does not count; the command
    // itself, with context 0, goes to the contents.
    const Case cases[] = {
        {"the contents", nullptr, 0, contents},
        {"F1 in a window with a page of its own", field, 990001, folder + QStringLiteral("/990001.html")},
        {"F1 in a window without one", field, 12345, contents},
        {"F1 outside any window", main->homePanel(), 990001, contents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        texts.clear();
        window->HelpContext = c.context;
        if (c.target)
            QTest::keyClick(c.target, Qt::Key_F1);
        else
            ajuda->trigger();
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(c.page)});
        EXPECT_TRUE(texts.isEmpty());
    }

    // The settings may name another file; a desktop that cannot open it is told.
    const QString other = home.path() + QStringLiteral("/manual/inicio.html");
    kvtest::writeFile(other, "<html></html>");
    // HelpContext is still 990001 from the last case, and that page exists in the installed
    // folder, yet the configured file is what opens. The attempt is recorded although it fails,
    // and the failure gives one message.
    dm->Settings()->WriteString(QStringLiteral("Kelvamar"), QStringLiteral("Ficheiro_Ajuda"), other);
    opened.clear();
    opens = false;
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(other)});
    EXPECT_EQ(texts, QStringList(QStringLiteral("Não foi possível abrir a ajuda!")));
}

TEST_F(MainFormFixture, StatusBarShowsItsImagesAndTheCertificateOfTheSettings) {
    {
        // The window is not shown in this test, so visibility is asked relative to it. The block
        // ends this main window before the setting is written; the second window then takes up the
        // certificate when it is made.
        auto main = makeMain();
        auto* certificado = main->findChild<QLabel*>(QStringLiteral("CertificadoPanel"));
        ASSERT_TRUE(certificado);
        // No certificate set: the panel claims none.
        EXPECT_FALSE(certificado->isVisibleTo(main.get()));
        for (int image : {124, 21, 86, 1}) {
            auto* picture = main->findChild<QLabel*>(QStringLiteral("Image%1").arg(image));
            ASSERT_TRUE(picture) << image;
            EXPECT_FALSE(picture->pixmap().isNull()) << image;
        }
    }
    dm->Settings()->WriteString(QStringLiteral("Kelvamar"), QStringLiteral("Certificado"),
                                QStringLiteral("1234/AT"));
    auto main = makeMain();
    auto* certificado = main->findChild<QLabel*>(QStringLiteral("CertificadoPanel"));
    EXPECT_TRUE(certificado->isVisibleTo(main.get()));
    EXPECT_EQ(certificado->text(), QStringLiteral("Certificado n.º 1234/AT"));
}

TEST_F(MainFormFixture, OwnPasswordOnlyWithPodeMudarPassword) {
    auto main = makeMain();
    int asked = 0;
    main->changePassword = [&](TMyDM&) { return ++asked, true; };
    QAction* alterar = main->commandAction(QStringLiteral("AlterarPassword"));
    dm->PODE_MUDAR_PASSWORD = false;
    main->UpdateCommandStates();
    EXPECT_FALSE(alterar->isEnabled());
    main->AlterarPassword(); // checked where it runs, not only by the disabled item
    EXPECT_EQ(asked, 0);
    dm->PODE_MUDAR_PASSWORD = true;
    main->UpdateCommandStates();
    EXPECT_TRUE(alterar->isEnabled());
    alterar->trigger();
    EXPECT_EQ(asked, 1);
}

TEST_F(MainFormFixture, WorkAreaPlacesOrMaximisesAWindow) {
    struct Case {
        QRect area;
        bool maximised;
    };
    // A window is maximised when the area is at most 800 wide and at most 600 high. One pixel more
    // in either direction, 801 × 600 or 800 × 601, and it gets the area as its geometry instead.
    const Case cases[] = {
        {QRect(10, 120, 800, 600), true},
        {QRect(10, 120, 801, 600), false},
        {QRect(10, 120, 800, 601), false},
        {QRect(10, 120, 640, 480), true},
    };
    for (const Case& c : cases) {
        QWidget w;
        TMainForm::SetBoundsTo(&w, c.area);
        EXPECT_EQ(bool(w.windowState() & Qt::WindowMaximized), c.maximised)
            << c.area.width() << "x" << c.area.height();
        if (!c.maximised) {
            EXPECT_EQ(w.geometry(), c.area);
        }
    }
}

// --- document types, reports, generated menus -------------------------------------------------

TEST_F(MainFormFixture, DocumentTypeMenusFollowTheUserAndTheCompany) {
    // The other rows differ from FT in one respect each: FS gets a user row below, VD is inactive,
    // FC has DESTINO 1, FX has DOC_EMISSAO 0 and OR has TIPO_DOC 1. The queries below can thus
    // show which condition leaves a type out.
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral("INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, INACTIVO, TIPO_DOC, DESTINO, "
                       "DOC_EMISSAO) VALUES (101, 'FT', 'Factura', 0, 0, 0, 1);"
                       "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, INACTIVO, TIPO_DOC, DESTINO, "
                       "DOC_EMISSAO) VALUES (102, 'FS', 'Factura Simplificada', 0, 0, 0, 1);"
                       "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, INACTIVO, TIPO_DOC, DESTINO, "
                       "DOC_EMISSAO) VALUES (103, 'VD', 'Venda a Dinheiro', 1, 0, 0, 1);"
                       "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, INACTIVO, TIPO_DOC, DESTINO, "
                       "DOC_EMISSAO) VALUES (104, 'FC', 'Factura de Compra', 0, 0, 1, 1);"
                       "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, INACTIVO, TIPO_DOC, DESTINO, "
                       "DOC_EMISSAO) VALUES (105, 'FX', 'Factura Externa', 0, 0, 0, 0);"
                       "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, INACTIVO, TIPO_DOC, DESTINO, "
                       "DOC_EMISSAO) VALUES (106, 'OR', 'Orçamento', 0, 1, 0, 1);"));
    // A type with user rows is offered to those users and no others; a type without rows is open
    // to both users here. FS therefore shows for Ana and not for the administrator.
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral("INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('FS', %1);").arg(ana));
    // The third argument is compared with DESTINO and the fourth with TIPO_DOC; -1 leaves DESTINO
    // open. Ana with 0, 0 gets FS and FT. The administrator with -1, 0 gets FC as well as FT, but
    // not FS. With 1, 8 nothing matches: the result is false and the list is emptied rather than
    // left with the previous entries. The entries come in the order of their codes, not of
    // insertion.
    QStringList types;
    EXPECT_TRUE(CarregarTiposDocumento(sys.company(), ana, 0, 0, types));
    EXPECT_EQ(types, QStringList({"FS=Factura Simplificada", "FT=Factura"}));
    EXPECT_TRUE(CarregarTiposDocumento(sys.company(), admin, -1, 0, types));
    EXPECT_EQ(types, QStringList({"FC=Factura de Compra", "FT=Factura"}));
    EXPECT_FALSE(CarregarTiposDocumento(sys.company(), admin, 1, 8, types));
    EXPECT_TRUE(types.isEmpty());

    auto main = makeMain();
    OpenerGuard openers;
    QStringList opened;
    openers.add(QStringLiteral("CreateDocumentosCliForm"), [&](const TCommand& c, const QString& type) {
        opened << QString::fromLatin1(c.key) + ":" + type;
    });
    main->UpdateCommandStates();
    const QString key = QStringLiteral("DocTiposVendas");
    QMenu* menu = main->commandMenu(key);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), QStringLiteral("Documentos Disponíveis"));
    EXPECT_TRUE(menuHolds(main->commandMenu(QStringLiteral("ddVendas")), menu->menuAction(), {}));
    // The menu is filled when it is about to show, so the signal is emitted in place of opening
    // it. docTypesOwner then tells for which user it was filled; after a change of company it is
    // -1 until the next filling.
    emit menu->aboutToShow();
    EXPECT_EQ(main->docTypesOwner(key), admin);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("(FT) Factura"));
    menu->actions()[0]->trigger();
    EXPECT_EQ(opened, QStringList({"DocTiposVendas:FT"}));

    // Another user: rebuilt with that user's types.
    loginAs(ana);
    main->UpDateViews();
    emit menu->aboutToShow();
    EXPECT_EQ(main->docTypesOwner(key), ana);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(main->docTypesButtons(key)->names, QStringList({"FS", "FT"}));
    QAction* fsButton = menu->actions()[0];
    // Shown again for the same user: unchanged.
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions()[0], fsButton);

    // After a change of company the types are read again; a company without types
    // leaves no type of the previous company behind.
    kvtest::SystemFixture::exec(sys.company(),
                                QStringLiteral("DELETE FROM TAB_TIPODOC_USERS; DELETE FROM TAB_TIPODOC;"));
    main->chooseCompany = [](TMyDM& d) { return d.InitEmpresa(kvtest::SystemFixture::companyName()); };
    main->MudarEmpresa();
    EXPECT_EQ(main->docTypesOwner(key), -1);
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->actions().isEmpty());
}

TEST_F(MainFormFixture, FreeReportsOfAllUsersAndTheUsersOwn) {
    {
        // None registered: the menu says so rather than opening on nothing.
        auto empty = makeMain();
        empty->UpdateCommandStates();
        QMenu* menu = empty->commandMenu(QStringLiteral("RelatoriosLivres"));
        emit menu->aboutToShow();
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("(sem relatórios)"));
        EXPECT_FALSE(menu->actions()[0]->isEnabled());
    }
    kvtest::SystemFixture::exec(
        dm->MainDatabase(),
        QStringLiteral("INSERT INTO REPORTS (TIPO, FICHEIRO) VALUES (99999, 'todos.xml');"
                       "INSERT INTO REPORTS (TIPO, FICHEIRO, USER_ID) VALUES (99999, 'ana.xml', %1);"
                       "INSERT INTO REPORTS (TIPO, FICHEIRO, USER_ID) VALUES (99999, 'admin.xml', %2);"
                       "INSERT INTO REPORTS (TIPO, FICHEIRO) VALUES (12, 'recibo.xml');")
            .arg(ana)
            .arg(admin));
    QStringList list{QStringLiteral("antes.xml")};
    LoadReportList(list, 99999);
    EXPECT_EQ(list, QStringList({"todos.xml", "admin.xml"}));
    LoadReportList(dm->MainDatabase(), ana, list, 99999, false);
    EXPECT_EQ(list, QStringList({"todos.xml", "admin.xml", "todos.xml", "ana.xml"}));

    auto main = makeMain();
    OpenerGuard openers;
    QStringList opened;
    openers.add(QStringLiteral("RelatoriosLivres"),
                [&](const TCommand&, const QString& file) { opened << file; });
    main->UpdateCommandStates();
    QMenu* menu = main->commandMenu(QStringLiteral("RelatoriosLivres"));
    emit menu->aboutToShow();
    QStringList shown;
    for (QAction* a : menu->actions()) shown << a->text();
    EXPECT_EQ(shown, QStringList({"todos.xml", "admin.xml"}));
    // Reports registered during the run show at the next opening.
    RegisterReportFile(99999, QStringLiteral("novo.xml"));
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 3);
    menu->actions()[2]->trigger();
    EXPECT_EQ(opened, QStringList({"novo.xml"}));
}

TEST_F(MainFormFixture, SavedViewsAndFiltersMenus) {
    // %1 is Ana and %2 the administrator, who is logged in. "Pública" is Ana's but shared, "Da
    // Ana" is her private view and must stay out, "Minha" is the administrator's private one, and
    // "Outra" is in category 6. The filters follow the same pattern, with TIPO as a further
    // condition.
    kvtest::SystemFixture::exec(
        dm->MainDatabase(),
        QStringLiteral(
            "INSERT INTO VISTAS (CATEGORIA, NOME, DESCRICAO, USER_ID, PRIVADO, TIPO) VALUES (5, 'Pública', "
            "'de todos', %1, 0, 1);"
            "INSERT INTO VISTAS (CATEGORIA, NOME, USER_ID, PRIVADO, TIPO) VALUES (5, 'Da Ana', %1, 1, 1);"
            "INSERT INTO VISTAS (CATEGORIA, NOME, USER_ID, PRIVADO, TIPO) VALUES (5, 'Minha', %2, 1, 1);"
            "INSERT INTO VISTAS (CATEGORIA, NOME, USER_ID, PRIVADO, TIPO) VALUES (6, 'Outra', %2, 0, 1);"
            "INSERT INTO FILTROS (CATEGORIA, NOME, FILTRO, TIPO, USER_ID, PRIVADO) VALUES (5, 'F1', 'A=1', "
            "1, %2, 0);"
            "INSERT INTO FILTROS (CATEGORIA, NOME, FILTRO, TIPO, USER_ID, PRIVADO) VALUES (5, 'F2', 'B=2', "
            "2, %1, 1);"
            "INSERT INTO FILTROS (CATEGORIA, NOME, FILTRO, TIPO, USER_ID, PRIVADO) VALUES (7, 'F3', 'C=3', "
            "2, %2, 0);")
            .arg(ana)
            .arg(admin));
    const auto captions = [](const TMenuButtonList& l) {
        QStringList out;
        for (const auto& b : l.buttons) out << b->text();
        return out;
    };
    QMenu menu;
    TMenuButtonList views;
    QList<int> clicked;
    // Category 5 leaves "Pública" and "Minha". The result is false although two entries were made,
    // so the number of entries is to be read from the list. An action carries a number above 0 in
    // its data for the handler.
    EXPECT_FALSE(BuildViewsMenu(views, &menu, 5, [&](QAction* b) { clicked << b->data().toInt(); }));
    EXPECT_EQ(captions(views), QStringList({"Pública", "Minha"}));
    EXPECT_EQ(views.buttons[0]->statusTip(), QStringLiteral("de todos"));
    views.buttons[1]->trigger();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_GT(clicked[0], 0);
    // Freeing the list also removes its actions from the menu, so the same QMenu can take the next
    // list without old entries. Category 0 in the next call means no restriction by category,
    // which brings in "Outra".
    FreeListObjects(views);
    EXPECT_TRUE(menu.actions().isEmpty());
    BuildViewsMenu(views, &menu, 0, {});
    EXPECT_EQ(captions(views), QStringList({"Pública", "Minha", "Outra"}));

    TMenuButtonList filters;
    // -1 leaves TIPO open: F1 fits, F2 is Ana's private filter and F3 is in category 7. The call
    // further down turns it round, with category 0 for any category and TIPO 2: F1 drops out by
    // its type, F2 is still private, and F3 remains.
    BuildFiltersMenu(filters, &menu, 5, {}, -1);
    EXPECT_EQ(captions(filters), QStringList({"F1"}));
    EXPECT_EQ(filters.buttons[0]->toolTip(), QStringLiteral("A=1"));
    FreeListObjects(filters);
    BuildFiltersMenu(filters, &menu, 0, {}, 2);
    EXPECT_EQ(captions(filters), QStringList({"F3"}));
    // Without an installed grid routine a saved filter applies nothing.
    QObject grid;
    EXPECT_FALSE(::ApplySavedFilter(1, &grid));
    // The applier ignores the grid it is given, so the false for a null grid in the second check
    // has to come from ApplySavedFilter itself and not from the applier's answer.
    const SavedFilterApplier previous = SetSavedFilterApplier([](int id, QObject*) { return id == 1; });
    EXPECT_TRUE(::ApplySavedFilter(1, &grid));
    EXPECT_FALSE(::ApplySavedFilter(1, nullptr));
    SetSavedFilterApplier(previous);
}

TEST(MenuFromStrings, CaptionsNamesAndFreeing) {
    QMenu menu;
    TMenuButtonList list;
    QStringList chosen;
    // Each string is split at the equals sign into name and description, and both are trimmed: "
    // FT = Factura " gives the name FT and the caption "(FT) Factura". In the caption the
    // ampersand is doubled, since a single one marks a shortcut letter in Qt; the name keeps R&D
    // as it is. The handler finds the name through the list, and an action's data is its position
    // there.
    EXPECT_FALSE(BuildMenuFromStrings(
        list, &menu, {" FT = Factura ", "NC=Nota de Crédito", "R&D=Pesquisa"},
        [&](QAction* b) { chosen << list.nameOf(b); }, 98, 174));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.buttons[0]->text(), QStringLiteral("(FT) Factura"));
    EXPECT_EQ(list.buttons[2]->text(), QStringLiteral("(R&&D) Pesquisa"));
    EXPECT_EQ(list.names, QStringList({"FT", "NC", "R&D"}));
    EXPECT_EQ(list.buttons[1]->data().toInt(), 1);
    list.buttons[1]->trigger();
    list.buttons[0]->trigger();
    EXPECT_EQ(chosen, QStringList({"NC", "FT"}));
    EXPECT_FALSE(BuildMenuFromStrings(list, nullptr, {"X=Y"}, {}, 0, 0));
    EXPECT_EQ(list.count(), 3);
    // A QPointer turns null when its object is destroyed, so this shows that FreeListObjects
    // deletes the actions at once and does not just take them off the menu.
    QPointer<QAction> first = list.buttons[0].data();
    FreeListObjects(list);
    EXPECT_FALSE(first);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.names.isEmpty());
    EXPECT_TRUE(menu.actions().isEmpty());
}

// --- links and arrow menus -------------------------------------------------------------------

TEST(OpenUrl, OnlyWebAndMailAddressesAreLaunched) {
    QList<QUrl> launched;
    bool launcherAnswer = true;
    const UrlLauncher previous = SetUrlLauncher([&](const QUrl& u) {
        launched << u;
        return launcherAnswer;
    });
    QStringList warnings;
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        warnings << text;
        return int(QMessageBox::Ok);
    });
    struct Case {
        QVariant input;
        const char* launchedAs; // nullptr: refused
    };
    // An address without a scheme gets https. In "obras.pt:8080/a" the part before the colon could
    // be read as a scheme, so it has to be recognised as a host with a port. Spaces round the
    // address are dropped and an upper-case scheme is accepted. Refused are other schemes, file
    // paths, a mail address without @ and http without a host. The empty string is refused with a
    // message, unlike the null value tested after the loop.
    const Case cases[] = {
        {QStringLiteral("www.obras.pt"), "https://www.obras.pt"},
        {QStringLiteral("obras.pt/contactos?x=1"), "https://obras.pt/contactos?x=1"},
        {QStringLiteral("obras.pt:8080/a"), "https://obras.pt:8080/a"},
        {QStringLiteral("http://obras.pt"), "http://obras.pt"},
        {QStringLiteral(" HTTPS://obras.pt/a "), "https://obras.pt/a"},
        {QStringLiteral("mailto:geral@obras.pt"), "mailto:geral@obras.pt"},
        {QStringLiteral("file:///etc/passwd"), nullptr},
        {QStringLiteral("javascript:alert(1)"), nullptr},
        {QStringLiteral("ftp://obras.pt"), nullptr},
        {QStringLiteral("C:\\Windows\\notepad.exe"), nullptr},
        {QStringLiteral("/usr/bin/xterm"), nullptr},
        {QStringLiteral("mailto:ninguem"), nullptr},
        {QStringLiteral("http://"), nullptr},
        {QString(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toString().toStdString());
        launched.clear();
        warnings.clear();
        EXPECT_EQ(OpenURL(c.input), c.launchedAs != nullptr);
        if (c.launchedAs) {
            ASSERT_EQ(launched.size(), 1);
            EXPECT_EQ(launched[0].toString(), QString::fromLatin1(c.launchedAs));
            EXPECT_TRUE(warnings.isEmpty());
        } else {
            EXPECT_TRUE(launched.isEmpty());
            EXPECT_EQ(warnings, QStringList({"Não foi possível chamar o programa de acesso à Internet!"}));
        }
    }
    // A null value is no address: false, and nothing is said.
    warnings.clear();
    EXPECT_FALSE(OpenURL(QVariant()));
    EXPECT_TRUE(warnings.isEmpty());
    // A launch that fails is reported with the caller's message.
    launcherAnswer = false;
    EXPECT_FALSE(OpenURL(QStringLiteral("mailto:a@b.pt"),
                         QStringLiteral("Não foi possível chamar o programa de correio!")));
    EXPECT_EQ(warnings, QStringList({"Não foi possível chamar o programa de correio!"}));
    SetUrlLauncher(previous);
}

TEST(PopupMenuAtButtonArrow, FiresOnTheFifteenthPixelFromTheRightNotTheSixteenth) {
    QWidget window;
    window.resize(300, 100);
    auto* button = new QToolButton(&window);
    button->setGeometry(10, 10, 100, 40);
    window.show();
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    struct Case {
        int x, y;
        bool pops;
    };
    // Coordinates are relative to the button, which is 100 wide and 40 high. The strip is its last
    // 15 columns, 85 to 99, over the rows 0 to 39: x = 85 pops the menu and 84 does not, while x =
    // 100, y = 40 and y = -1 lie outside the button.
    const Case cases[] = {{85, 20, true},   {84, 20, false}, {99, 0, true},   {99, 39, true},
                          {100, 20, false}, {90, 40, false}, {90, -1, false}, {0, 20, false}};
    for (const Case& c : cases) {
        menu.hide();
        EXPECT_EQ(PopupMenuAtButtonArrow(button, &menu, c.x, c.y), c.pops) << c.x << "," << c.y;
        EXPECT_EQ(menu.isVisible(), c.pops) << c.x << "," << c.y;
        if (c.pops) {
            EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(0, 40)));
        }
    }
    menu.hide();
    EXPECT_FALSE(PopupMenuAtButtonArrow(button, nullptr, 90, 20));
}

TEST_F(MainFormFixture, HomeButtonsRunTheirCommandOrPopTheirMenu) {
    auto main = makeMain();
    OpenerGuard openers;
    int runs = 0;
    openers.add(QStringLiteral("CreateOrcamentosCliForm"), [&](const TCommand&, const QString&) { ++runs; });
    main->UpdateCommandStates();
    main->show();
    QToolButton* orcamentos = main->homeButton(1);
    ASSERT_TRUE(orcamentos);
    EXPECT_EQ(boundAction(orcamentos), main->commandAction(QStringLiteral("OrcamentosCli")));
    QMenu* dropDown = main->commandMenu(QStringLiteral("ddOrcamentosCli"));
    const int w = orcamentos->width(), h = orcamentos->height();
    // x = w - 15 is the first column of the arrow strip: the menu opens and the command does not
    // run. x = w - 16 is one column to its left and runs the command. The test goes on after the
    // first click, so the menu must be popped up without blocking.
    QTest::mouseClick(orcamentos, Qt::LeftButton, {}, QPoint(w - 15, h / 2));
    EXPECT_TRUE(dropDown->isVisible());
    EXPECT_EQ(runs, 0);
    dropDown->hide();
    QTest::mouseClick(orcamentos, Qt::LeftButton, {}, QPoint(w - 16, h / 2));
    EXPECT_FALSE(dropDown->isVisible());
    EXPECT_EQ(runs, 1);
    // "Assistências Técnicas" has nothing to run.
    EXPECT_FALSE(main->homeButton(25)->isEnabled());
}

// --- views and the picture after login -------------------------------------------------------

TEST_F(MainFormFixture, ViewsSwitchAndAreStoredPerUser) {
    auto main = makeMain();
    main->show();
    EXPECT_TRUE(main->ribbon()->isMinimized());
    EXPECT_FALSE(main->ribbon()->isHidden());
    EXPECT_TRUE(main->menuBar()->isHidden());
    main->commandAction(QStringLiteral("VistaClassica"))->trigger();
    EXPECT_TRUE(main->isVistaClassica());
    EXPECT_TRUE(main->ribbon()->isHidden());
    EXPECT_FALSE(main->menuBar()->isHidden());
    // The ini file is opened anew for each reading, so the value comes from what was written and
    // not from an object kept since before. The view is stored at the moment of switching, not
    // when the window closes.
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile()).ReadString("ToolBars", "VistaClassica"), QStringLiteral("1"));
    main->commandAction(QStringLiteral("VistaModerna"))->trigger();
    EXPECT_FALSE(main->isVistaClassica());
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile()).ReadString("ToolBars", "VistaClassica"), QStringLiteral("0"));
    // A click on a tab of the folded ribbon pops its groups up.
    main->ribbon()->tabBar()->tabBarClicked(2);
    EXPECT_TRUE(main->ribbon()->isPagePoppedUp());
    main->ribbon()->closePopup();
}

TEST_F(MainFormFixture, ScreenshotAfterLogin) {
    dm->Settings()->WriteString(QStringLiteral("Kelvamar"), QStringLiteral("Certificado"),
                                QStringLiteral("1234/AT"));
    auto main = makeMain();
    OpenerGuard openers;
    for (const char* key : {"CreateFichaClientesForm", "CreateFichaFornecedoresForm",
                            "CreateFichaArtigosForm", "CreateOrcamentosCliForm", "CreateDocumentosCliForm",
                            "TContactosListForm", "TSpreadSheetMainForm", "TTextEditorForm"})
        openers.add(QString::fromLatin1(key), [](const TCommand&, const QString&) {});
    main->UpdateCommandStates();
    // The window state is cleared before the resize, so that a maximised state does not override
    // the fixed size of 1280 × 800.
    main->setWindowState(Qt::WindowNoState);
    main->resize(1280, 800);
    main->ribbon()->setMinimized(false);
    main->show();
    QApplication::processEvents();
    const QPixmap shot = main->grab();
    ASSERT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariableIsEmpty("KV_ARTIFACTS_DIR")
                            ? QDir::currentPath()
                            : qEnvironmentVariable("KV_ARTIFACTS_DIR");
    // mkpath also succeeds when the folder already exists; without the folder, save() would fail.
    // The size check afterwards makes sure the file is not empty.
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(QStringLiteral("main-window.png"));
    EXPECT_TRUE(shot.save(file));
    EXPECT_TRUE(QFileInfo(file).size() > 0);
}
