/*
 * Builds the main window from tables of commands and keeps it in step with the current user and
 * company. Each command becomes an action or a menu stored under its key; the ribbon, home page
 * and navigation pane look it up there and follow its enabled state. The commands must therefore
 * be built first, and the openers registered before the first refresh. A click runs through the
 * action to RunCommand, which hands the command to the registry. UpDateViews is the common refresh
 * after a change of user, company or settings, and swaps the per-user settings when the user
 * differs. Closing the program first asks the open windows, then the user.
 */
#include "core/shell/windows/MainDlg.h"

#include "core/backups/engine/BackupsSetup.h"
#include "core/backups/windows/BackupsDlg.h"
#include "core/common/engine/Codes.h"
#include "core/common/engine/Reports.h"
#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/HelpKey.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/session/engine/ProgramSettings.h"
#include "core/session/windows/LoginDlg.h"
#include "core/session/windows/SelectEmpresaDlg.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/Help.h"
#include "core/shell/engine/TiposDocumento.h"
#include "core/shell/windows/AboutDlg.h"
#include "core/users/windows/NewUserDlg.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/NavPane.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QStatusBar>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv;
using kv::ui::ImageList;

namespace {

const QString kFavoritosSection = QStringLiteral("MainNavBar_Favoritos");
const QString kToolBars = QStringLiteral("ToolBars");

// The same string is the hash key in m_actions, m_menus and m_classicActions, the action's object
// name and its "commandKey" property, so the parts of the window find each other by it.
QString keyOf(const TCommand& c) {
    return QString::fromLatin1(c.key);
}

// A large home-page button; with a menu, a press on its right-most 15 pixels pops the
// menu instead of running the command.
class THomePageButton : public QToolButton {
public:
    // A null popup gives a plain button: no arrow is painted and a press anywhere runs the
    // command.
    explicit THomePageButton(QMenu* popup) : m_popup(popup) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // When the menu was popped the press stops here. QToolButton never sees it, so no clicked
        // signal follows and the command does not run as well.
        if (m_popup && PopupMenuAtButtonArrow(this, m_popup, e->pos().x(), e->pos().y())) {
            e->accept();
            return;
        }
        QToolButton::mousePressEvent(e);
    }
    void paintEvent(QPaintEvent* e) override {
        QToolButton::paintEvent(e);
        if (!m_popup) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The arrow is centred 10 pixels from the right edge and the dividing line stands at 15.
        // On a button 104 wide the line is at x 89 and the arrow spans 90 to 98, inside the strip
        // that opens the menu.
        const int x = width() - 10, y = height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? QColor(0x3b, 0x55, 0x7a) : QColor(0xa0, 0xa0, 0xa0));
        const QPoint arrow[] = {QPoint(x - 4, y - 2), QPoint(x + 4, y - 2), QPoint(x, y + 3)};
        p.drawPolygon(arrow, 3);
        p.setPen(QColor(0xc8, 0xd3, 0xe3));
        p.drawLine(width() - 15, 6, width() - 15, height() - 6);
    }

private:
    // Borrowed from the form's m_menus, where the same menu also serves the ribbon; the button
    // must not delete it.
    QMenu* m_popup;
};

// A status-bar panel: its image, then its text (the label answered).
QLabel* statusPanel(QStatusBar* bar, int image, int width, int stretch = 0) {
    // The label's parent becomes this panel through the layout, so a caller can hide picture and
    // text together with label->parentWidget(). A width of 0 sets no minimum.
    auto* panel = new QWidget;
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("Image%1").arg(image));
    picture->setPixmap(ImageList::icon(image).pixmap(16));
    layout->addWidget(picture);
    auto* label = new QLabel;
    layout->addWidget(label, 1);
    if (width > 0) panel->setMinimumWidth(width);
    bar->addWidget(panel, stretch);
    return label;
}

} // namespace

// The steps depend on each other: the data module's INI file decides the grouping, the hoster
// needs the page control, and each build step uses what earlier ones left in the members.
TMainForm::TMainForm(TMyDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
    setObjectName(QStringLiteral("MainForm"));
    const TMyIniFile machine(m_dm.GetMachineIniFile());
    // Only the exact text "1" turns grouping off; a missing or different value keeps windows as
    // tabs.
    m_doNotGroup = machine.ReadString(QStringLiteral("MainForm"), QStringLiteral("DoNotGroupForms")) ==
                   QLatin1String("1");
    const QString product =
        m_dm.ProductName.isEmpty() ? QStringLiteral("Kelvamar v10 OBRAS") : m_dm.ProductName;
    m_formTitle = product + QStringLiteral(" - Gestão Comercial Integrada");
    setWindowTitle(m_formTitle);

    m_ribbon = new kv::ui::TRibbonBar;
    m_tabs = new kv::ui::TPageControl;
    m_hoster = std::make_unique<TFormHosterHelper>(m_tabs, !m_doNotGroup);
    // Openers that call the free AddForm reach this hoster through current(); before this call
    // they would get false.
    TFormHosterHelper::setCurrent(m_hoster.get());
    // Hosted windows hold data sets on the company's connection: they go with it and
    // their openers make them again over the next company.
    connect(&m_dm, &TMyDM::companyClosing, this, [this] { m_hoster->DestroyWindows(); });
    connect(&m_dm, &TMyDM::settingsChanged, this, [this] { UpDateViews(); });
    // The company this window starts with is open already.
    connect(&m_dm, &TMyDM::companyOpened, this, [this] { m_companyOpened = true; });

    // Must come before the ribbon, home page and navigation, which look up m_actions, m_menus and
    // m_appMenu. The home page in turn creates m_nav, which buildNavigation fills.
    buildCommands();
    buildRibbon();
    buildHomePage();
    buildNavigation();
    buildStatusBar();

    m_tabs->setHomePage(m_home, QStringLiteral("Ínicio"), ImageList::icon(184));
    m_tabs->setTabRowVisible(!m_doNotGroup);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_ribbon);
    layout->addWidget(m_tabs, 1);
    setCentralWidget(central);

    // The ribbon starts with its groups folded away and the classic menu hidden.
    m_ribbon->setMinimized(true);
    menuBar()->hide();

    // Registered before the UpDateViews at the end, because the command states are worked out
    // there by asking the registry what is available.
    registerOpeners();
    // Ctrl+F4 closes the window of the tab shown, as its × does.
    auto* fecharSeparador = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    fecharSeparador->setContext(Qt::WindowShortcut);
    connect(fecharSeparador, &QShortcut::activated, this, &TMainForm::CloseCurrentTab);
    InstallHelpKey(this);
    // Printing rights are asked through Imprime; every other kind of right falls to Acede. The
    // destructor takes this check out again.
    CommandRegistry::instance().setAccessCheck([](int rightId, TRightKind kind) {
        return kind == TRightKind::Print ? UserAcessos().Imprime(rightId) : UserAcessos().Acede(rightId);
    });
    // Never larger than the screen's free area, whatever the desktop does with "maximised".
    resize(QSize(1100, 720).boundedTo(screen()->availableGeometry().size()));
    setWindowState(Qt::WindowMaximized);
    UpDateViews();
}

TMainForm::~TMainForm() {
    // -1 means no user's settings were loaded yet, so there are no favourites to write back.
    if (m_lastUser != -1) saveFavourites(m_lastUser);
    CommandRegistry& registry = CommandRegistry::instance();
    // These openers hold a captured pointer to this form, so they must leave the registry, which
    // outlives the form, before the form goes.
    for (const QString& key : std::as_const(m_ownOpeners)) registry.unregisterOpener(key);
    registry.setAccessCheck({});
    // Done by hand here because the page control is a child widget, deleted only later by the base
    // class. The hosted windows thus go while their tabs still exist.
    m_hoster.reset();
}

// --- commands ------------------------------------------------------------------------------

QIcon TMainForm::commandIcon(const TCommand& c, int size) const {
    // The large picture is taken only from 32 pixels up and only when there is one; otherwise the
    // small picture serves at the size asked for. A command with neither has index -1 and gets a
    // letter.
    const int index = size >= 32 && c.largeImage >= 0 ? c.largeImage : c.image;
    if (index >= 0) return ImageList::icon(index, size);
    // Items without a picture of their own get the caption's initial in their tab's colour.
    const QList<TCommandPlace> places = c.ribbonPlaces() + c.menuPlaces();
    // The first ribbon place decides the colour, or the first menu place when the command is not
    // on the ribbon; without any place the family is empty.
    const QString family = places.isEmpty() ? QString() : places.first().root;
    // The accelerator mark is dropped first, so "&Clientes" gives "C" and not "&".
    QString glyph = c.text().remove(QLatin1Char('&')).trimmed().left(1).toUpper();
    return ImageList::glyphIcon(glyph, ImageList::colourFor(family), size);
}

// Works in passes: first an action or menu for each command, then the classic menus, and only then
// the placing of items, since a place may name a menu whose command stands later in the table.
void TMainForm::buildCommands() {
    for (const TCommand& c : Commands()) {
        const QString key = keyOf(c);
        QIcon icon = commandIcon(c, 16);
        // Both sizes go into one icon, so small menu items and large ribbon buttons can share the
        // action without scaling one picture.
        icon.addPixmap(commandIcon(c, 32).pixmap(32));
        QAction* action = nullptr;
        if (c.kind == TCommandKind::Action) {
            action = new QAction(icon, c.text(), this);
            // The handlers keep a reference to the table entry, not a copy, so the entries of
            // Commands() must stay where they are for as long as the form lives.
            connect(action, &QAction::triggered, this, [this, &c] { RunCommand(c); });
            // A command worded differently in the classic menus gets a second action there. It
            // carries the same key and runs the same command, and UpdateCommandStates sets its
            // state along with the first.
            if (c.classicCaption) {
                auto* classic = new QAction(icon, c.classicText(), this);
                classic->setProperty("menuId", c.menuId);
                classic->setProperty("commandKey", key);
                connect(classic, &QAction::triggered, this, [this, &c] { RunCommand(c); });
                m_classicActions.insert(key, classic);
            }
        } else {
            auto* menu = new QMenu(c.text(), this);
            menu->setObjectName(key);
            menu->setIcon(icon);
            menu->setToolTipsVisible(true);
            m_menus.insert(key, menu);
            // Only menus that merely gather commands take their state from their items. The
            // document-type and report menus are filled when opened, so judging them by their
            // items beforehand would grey them out.
            if (c.kind == TCommandKind::Menu) m_containerMenus << menu;
            // From here a menu is handled like any other command: its menu action is what
            // m_actions holds and what gets enabled, hinted and placed.
            action = menu->menuAction();
            if (c.kind == TCommandKind::DocTypes) {
                // -1 marks the list as belonging to nobody, which makes the first opening load it.
                m_docTypeOwner.insert(key, -1);
                connect(menu, &QMenu::aboutToShow, this, [this, key] { PrepareDocTypesMenu(key); });
            } else if (c.kind == TCommandKind::ReportList) {
                connect(menu, &QMenu::aboutToShow, this, [this, key] { PrepareReportsMenu(key); });
            }
        }
        action->setObjectName(key);
        action->setProperty("menuId", c.menuId);
        action->setProperty("commandKey", key);
        action->setToolTip(c.text());
        m_actions.insert(key, action);
    }

    m_appMenu = new QMenu(QStringLiteral("Aplicação"), this);
    m_appMenu->setObjectName(QStringLiteral("ApplicationMenu"));
    for (const TClassicMenu& cm : ClassicMenus()) {
        const QString caption = QString::fromUtf8(cm.caption);
        QMenu* menu = menuBar()->addMenu(caption);
        menu->setToolTipsVisible(true);
        menu->menuAction()->setProperty("menuId", cm.menuId);
        m_classicMenus.insert(caption, menu);
        // The application menu shows the very same QMenu as the menu bar, so items added below
        // appear in both.
        if (cm.inAppMenu) m_appMenu->addMenu(menu);
    }
    m_appMenu->addSeparator();

    for (const TCommand& c : Commands()) {
        const QString key = keyOf(c);
        for (const TCommandPlace& place : c.menuPlaces()) {
            if (!MenuLayout(place.root).empty()) continue; // laid out below, in its own order
            // The root is tried as a classic menu's caption, then as the application menu, then as
            // the key of a command's own menu. A root that matches none of them is skipped.
            QMenu* target = m_classicMenus.value(place.root);
            const bool classic = target != nullptr;
            if (!target)
                target =
                    place.root == QString::fromUtf8(kAppMenuRoot) ? m_appMenu : m_menus.value(place.root);
            if (!target) continue;
            for (const QString& sub : place.path) target = subMenu(target, sub);
            // Only items under the classic menus take the classic wording; in the application menu
            // and command menus the ordinary action is used.
            addToMenu(target, place.section, classic ? classicAction(key) : m_actions.value(key));
        }
    }
    // Menus with a layout of their own take order and separators from it. An entry without a
    // command is a separator, and one naming an unknown command is dropped by addToMenu.
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it) {
        for (const TMenuLayoutItem& item : MenuLayout(it.key())) {
            if (item.command)
                addToMenu(it.value(), QString::fromUtf8(item.section),
                          m_actions.value(QString::fromLatin1(item.command)));
            else
                it.value()->addSeparator();
        }
    }
}

// Falls back to the ordinary action when the command has no separate classic caption.
QAction* TMainForm::classicAction(const QString& key) const {
    QAction* classic = m_classicActions.value(key);
    return classic ? classic : m_actions.value(key);
}

QMenu* TMainForm::subMenu(QMenu* parent, const QString& title) {
    // A reference into the hash: a first request finds null there and stores the new menu in
    // place, so later requests for that title under the same parent get the same menu.
    QMenu*& menu = m_subMenus[parent][title];
    if (!menu) {
        menu = parent->addMenu(title);
        menu->setIcon(ImageList::glyphIcon(QStringLiteral("\u25B8"), ImageList::colourFor(title), 16));
        menu->setToolTipsVisible(true);
        // Listed as a gathering menu, so it greys out when none of its items can be used.
        m_containerMenus << menu;
    }
    return menu;
}

void TMainForm::addToMenu(QMenu* menu, const QString& section, QAction* action) {
    // Lets callers pass the result of a lookup straight in; an unknown key adds nothing.
    if (!action) return;
    if (menu->actions().contains(action)) {
        // A menu holds an action once; a second place in the same menu gets a twin item.
        auto* twin = new QAction(action->icon(), action->text(), menu);
        twin->setProperty("menuId", action->property("menuId"));
        twin->setProperty("commandKey", action->property("commandKey"));
        twin->setProperty("twinOf", QVariant::fromValue(static_cast<QObject*>(action)));
        const auto sync = [twin, action] {
            twin->setEnabled(action->isEnabled());
            twin->setVisible(action->isVisible());
            twin->setToolTip(action->toolTip());
        };
        // Copies the state once now, because the changed signal only reports later changes.
        sync();
        connect(action, &QAction::changed, twin, sync);
        // The twin triggers the original instead of running the command itself, so the command
        // runs once and through the same handler.
        connect(twin, &QAction::triggered, action, [action] { action->trigger(); });
        action = twin;
    }
    // Two notes are kept per menu: the section last appended to, and the last item of each
    // section. Together they decide between appending and inserting.
    QString& last = m_lastSection[menu];
    QHash<QString, QAction*>& ends = m_sectionEnd[menu];
    if (section != last && !section.isEmpty() && ends.contains(section)) {
        // A titled section that stands already takes the item at its end: a title
        // never shows twice in one menu.
        const QList<QAction*> items = menu->actions();
        const qsizetype at = items.indexOf(ends.value(section));
        // With items placed in sections A, B, A the menu holds heading A, item 1, heading B, item
        // 2. Item 3 belongs after item 1, so it goes in before heading B. When the section is the
        // last in the menu there is no next item, and a null position appends.
        QAction* before = at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr;
        menu->insertAction(before, action);
        ends[section] = action;
        // The last section stays as it was, since the end of the menu still belongs to it; the
        // next item of that section is appended without a new heading.
        return;
    }
    // Untitled items are never gathered: coming back to them after a titled section starts a new
    // run behind a separator. The first untitled items of a fresh menu get none, because the last
    // section starts out empty.
    if (section != last) {
        if (!section.isEmpty())
            menu->addSection(section);
        else if (!menu->isEmpty())
            menu->addSeparator();
        last = section;
    }
    menu->addAction(action);
    ends[section] = action;
}

void TMainForm::buildRibbon() {
    m_ribbon->setApplicationMenu(QStringLiteral("Menu"), m_appMenu);
    // Pages and groups are made first and in table order, so the ribbon's layout does not depend
    // on the order of the commands.
    for (const TRibbonGroup& g : RibbonGroups()) {
        const QString tab = QString::fromUtf8(g.tab);
        kv::ui::TRibbonPage* page = m_ribbon->page(tab);
        if (!page) page = m_ribbon->addPage(tab);
        page->addGroup(QString::fromUtf8(g.group));
    }
    // Groups with few entries show large buttons; busy ones small ones.
    QHash<kv::ui::TRibbonGroup*, QSet<QString>> entries;
    // Null when the place names an unknown page or has no path; callers skip such places.
    const auto groupOf = [this](const TCommandPlace& place) -> kv::ui::TRibbonGroup* {
        kv::ui::TRibbonPage* page = m_ribbon->page(place.root);
        return page && !place.path.isEmpty() ? page->group(place.path.first()) : nullptr;
    };
    for (const TCommand& c : Commands()) {
        for (const TCommandPlace& place : c.ribbonPlaces()) {
            kv::ui::TRibbonGroup* group = groupOf(place);
            if (!group || (c.flags & cfCaptionButton)) continue;
            // Counts buttons, not commands: all commands under one sub-menu share a single entry.
            // The ">" keeps a sub-menu's title from being taken for a command key. Three plain
            // commands and a sub-menu of five make 4 entries, not 8.
            entries[group].insert(place.path.size() > 1 ? QStringLiteral(">") + place.path.at(1) : keyOf(c));
        }
    }
    QHash<kv::ui::TRibbonGroup*, QHash<QString, QMenu*>> groupMenus;
    for (const TCommand& c : Commands()) {
        const QString key = keyOf(c);
        QAction* action = m_actions.value(key);
        for (const TCommandPlace& place : c.ribbonPlaces()) {
            kv::ui::TRibbonGroup* group = groupOf(place);
            if (!group) continue;
            // Five entries or more make a group crowded; with four the buttons are still large.
            const bool crowded = entries.value(group).size() > 4;
            if (place.path.size() == 1) {
                if (c.flags & cfCaptionButton) {
                    // Attached to the group's caption instead of taking a button, which is why the
                    // count above leaves it out.
                    group->setCaptionButton(action);
                } else if (c.kind != TCommandKind::Action) {
                    const bool large = !crowded;
                    QToolButton* b = group->addMenuButton(c.text(), commandIcon(c, large ? 32 : 16),
                                                          m_menus.value(key), large);
                    b->setEnabled(action->isEnabled());
                    // This button is built from a menu and not from the action, so it would not
                    // follow the command's state by itself.
                    connect(action, &QAction::changed, b,
                            [b, action] { b->setEnabled(action->isEnabled()); });
                } else {
                    QMenu* dropDown = c.dropDown ? m_menus.value(QString::fromLatin1(c.dropDown)) : nullptr;
                    // A command with a drop-down keeps the large button even in a crowded group.
                    if (!crowded || dropDown)
                        group->addLargeButton(action, dropDown);
                    else
                        group->addSmallButton(action, dropDown);
                }
                continue;
            }
            // Commands sharing the second path element meet in one menu behind one button; the
            // button is made when the first of them arrives.
            QMenu*& menu = groupMenus[group][place.path.at(1)];
            if (!menu) {
                menu = new QMenu(place.path.at(1), this);
                menu->setToolTipsVisible(true);
                m_containerMenus << menu;
                const QString glyph = place.path.at(1).left(1).toUpper();
                const QColor colour = ImageList::colourFor(place.root);
                QToolButton* b = group->addMenuButton(
                    place.path.at(1), ImageList::glyphIcon(glyph, colour, crowded ? 16 : 32), menu, !crowded);
                QAction* state = menu->menuAction();
                // The menu's own action carries the state worked out by updateMenuState; the
                // button copies it and its hint on each change.
                connect(state, &QAction::changed, b, [b, state] {
                    b->setEnabled(state->isEnabled());
                    b->setToolTip(state->toolTip());
                });
            }
            QMenu* target = menu;
            // Elements 0 and 1 are the group and the button's menu; anything deeper becomes nested
            // sub-menus.
            for (int i = 2; i < place.path.size(); ++i) target = subMenu(target, place.path.at(i));
            addToMenu(target, place.section, action);
        }
    }
}

bool TMainForm::RunCommand(const TCommand& command, const QString& argument) {
    // Stays false when the opener throws, so a failed command also skips the follow-up steps
    // below.
    bool opened = false;
    try {
        m_dm.Guard([&] { opened = CommandRegistry::instance().open(command, argument); });
    } catch (const std::exception& e) {
        ErrorBox(QString::fromLocal8Bit(e.what()));
    }
    if (!opened) return false;
    // The flags name lists that the command may have changed. They are reloaded only after it
    // opened, each under its own guard so that a failure in one does not stop the next.
    if (command.flags & cfThenLoadSeries) LoadSeries();
    if (command.flags & cfThenRefreshAnotacoes) m_dm.Guard([&] { m_dm.FillEditRepository_Anotacoes(); });
    if (command.flags & cfThenRefreshAnexos) m_dm.Guard([&] { m_dm.FillEditRepository_Anexos(); });
    return true;
}

// Actions are set first and gathering menus last, because a menu's state is read from its items.
// Buttons and navigation items need no call here, since they follow the actions' changed signal.
void TMainForm::UpdateCommandStates() {
    const CommandRegistry& registry = CommandRegistry::instance();
    for (const TCommand& c : Commands()) {
        const QString key = keyOf(c);
        bool permitted = true;
        // The password command depends on a flag of the user in the data module, which the
        // registry's answer does not replace; both must allow it.
        if (c.opener && qstrcmp(c.opener, "TMainForm.AlterarPassword") == 0)
            permitted = m_dm.PODE_MUDAR_PASSWORD;
        const bool available = registry.isAvailable(c) && permitted;
        // A disabled command says why in its hint.
        const QString hint =
            available
                ? c.text()
                : QStringLiteral("%1 (%2)").arg(c.text(), permitted ? QStringLiteral("Ainda não disponível")
                                                                    : QStringLiteral("Sem permissão"));
        // The classic action is null for commands without their own classic wording.
        for (QAction* a : {m_actions.value(key), m_classicActions.value(key)}) {
            if (!a) continue;
            a->setEnabled(available);
            a->setVisible(!c.isHidden());
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
    }
    // This overrides what the loop above gave a menu command: its enabled state and hint now come
    // from its contents. The set is shared by all calls, so a nested menu is worked out once.
    QSet<QMenu*> done;
    for (QMenu* menu : std::as_const(m_containerMenus)) updateMenuState(menu, done);
}

// A menu that only gathers commands is enabled while one of its items is; otherwise it
// would open on nothing but greyed items.
bool TMainForm::updateMenuState(QMenu* menu, QSet<QMenu*>& done) {
    QAction* self = menu->menuAction();
    // Already worked out in this round, so the stored state is the answer. Marking the menu before
    // visiting its items also ends the recursion should menus ever contain each other.
    if (done.contains(menu)) return self->isEnabled() && self->isVisible();
    done.insert(menu);
    bool any = false;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        // The nested menu is brought up to date before its state is read on the next line;
        // otherwise the parent would judge by the previous round.
        if (a->menu() && m_containerMenus.contains(a->menu())) updateMenuState(a->menu(), done);
        // Hidden items do not count, so a menu holding only hidden commands is disabled, as is an
        // empty one.
        any = any || (a->isEnabled() && a->isVisible());
    }
    self->setEnabled(any);
    const QString title = QString(menu->title()).remove(QLatin1Char('&'));
    const QString hint = any ? title : QStringLiteral("%1 (Ainda não disponível)").arg(title);
    self->setToolTip(hint);
    self->setStatusTip(hint);
    return any;
}

void TMainForm::PrepareDocTypesMenu(const QString& key) {
    const TCommand* c = CommandRegistry::instance().commandByKey(key);
    QMenu* menu = m_menus.value(key);
    if (!c || !menu) return;
    TMenuButtonList& buttons = m_docTypeButtons[key];
    // The list is kept per user and reused while the owner matches. An empty list is not trusted
    // as cached, so it is loaded again at each opening.
    if (m_docTypeOwner.value(key, -1) == m_dm.UserID && !buttons.buttons.isEmpty()) return;
    QStringList types;
    // A failed load returns before the owner is noted, so the next opening tries again.
    if (!m_dm.Guard([&] { CarregarTiposDocumento(m_dm.UserID, c->docSide, c->docCategory, types); })) return;
    // Types of another user or company never stay behind, even when none are offered now.
    FreeListObjects(buttons);
    // The handler looks the type's name up when the item is clicked, from the list current at that
    // moment, and passes it to the command as its argument.
    BuildMenuFromStrings(
        buttons, menu, types,
        [this, c, key](QAction* button) { RunCommand(*c, m_docTypeButtons.value(key).nameOf(button)); },
        c->largeImage, c->image);
    m_docTypeOwner[key] = m_dm.UserID;
}

int TMainForm::docTypesOwner(const QString& key) const {
    // -1 for a key that is unknown, not loaded yet or made stale by a change of company.
    return m_docTypeOwner.value(key, -1);
}

const TMenuButtonList* TMainForm::docTypesButtons(const QString& key) const {
    // Answers a pointer into the stored lists, null until that menu was first prepared. Do not
    // keep it across a later preparation, which may add entries or rebuild the list.
    auto it = m_docTypeButtons.constFind(key);
    return it == m_docTypeButtons.constEnd() ? nullptr : &it.value();
}

void TMainForm::PrepareReportsMenu(const QString& key) {
    const TCommand* c = CommandRegistry::instance().commandByKey(key);
    QMenu* menu = m_menus.value(key);
    if (!c || !menu) return;
    // Nothing is cached here: the list is read afresh at each opening, so report files added
    // meanwhile show up.
    menu->clear();
    QStringList files;
    m_dm.Guard([&] { LoadReportList(files, c->rightId); });
    for (const QString& file : std::as_const(files)) {
        // A single "&" would be read as an accelerator mark, so "A&B" is written "A&&B" to show as
        // "A&B". The command still receives the unchanged file name.
        QAction* a = menu->addAction(QString(file).replace(QLatin1Char('&'), QLatin1String("&&")));
        connect(a, &QAction::triggered, this, [this, c, file] { RunCommand(*c, file); });
    }
    // An arrow that opens on nothing would look broken.
    if (files.isEmpty()) menu->addAction(QStringLiteral("(sem relatórios)"))->setEnabled(false);
}

void TMainForm::registerOpeners() {
    // The windows of every subsystem (these included) come from their Register…()
    // functions, called by the program's main; here only the main window's own commands.
    CommandRegistry& registry = CommandRegistry::instance();
    // Also notes each key in m_ownOpeners, which is the list the destructor unregisters; an opener
    // that captures this form must go through here.
    const auto own = [&](const char* key, std::function<void()> run) {
        const QString k = QString::fromLatin1(key);
        registry.registerOpener(
            k, CommandRegistry::SimpleOpener([run = std::move(run)](const TCommand&) { run(); }));
        m_ownOpeners << k;
    };
    own("TMainForm.MudarUtilizador", [this] { MudarUtilizador(); });
    own("TMainForm.MudarEmpresa", [this] { MudarEmpresa(); });
    own("TMainForm.AlterarPassword", [this] { AlterarPassword(); });
    // Choosing a view by command also stores it. The setters alone do not write, so
    // loadUserSettings can call them without saving back what it has just read.
    own("TMainForm.VistaModerna", [this] {
        SetVistaModerna();
        writeUserSetting(kToolBars, QStringLiteral("VistaClassica"), QStringLiteral("0"));
    });
    own("TMainForm.VistaClassica", [this] {
        SetVistaClassica();
        writeUserSetting(kToolBars, QStringLiteral("VistaClassica"), QStringLiteral("1"));
    });
    own("TMainForm.VisitarInternet", [] { OpenURL(kMakerWeb); });
    own("TMainForm.EnviarEmail", [] {
        OpenURL(QStringLiteral("mailto:") + kMakerMail,
                QStringLiteral("Não foi possível chamar o programa de correio!"));
    });
    // Goes through closeEvent like the window's own close button, with all its questions.
    own("TMainForm.Sair", [this] { close(); });
    own("TMainForm.AcercaDe", [] { EnsureAboutForm()->Execute(); });
    own("TMainForm.ConsultarAjuda", [] { ShowHelp(); });
    own("TBackupsForm.ExecBackup", [this] {
        // The form lives on the stack only for this call and works on a context taken from the
        // data module at that moment.
        TBackupsForm form(BackupsContextOf(m_dm), this);
        form.ExecBackup();
    });
    own("TBackupsForm.ExecRestore", [this] {
        TBackupsForm form(BackupsContextOf(m_dm), this);
        form.ExecRestore();
    });
}

// --- home page, navigation and status bar ----------------------------------------------------

void TMainForm::buildHomePage() {
    // Creates both halves of the page, the navigation pane and the button panel, and leaves the
    // pane empty for buildNavigation.
    m_home = new QWidget;
    m_home->setObjectName(QStringLiteral("tsFormHoster_Home"));
    auto* homeLayout = new QHBoxLayout(m_home);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    homeLayout->setSpacing(0);
    m_nav = new kv::ui::TNavPane;
    homeLayout->addWidget(m_nav);

    m_homePanel = new QWidget;
    m_homePanel->setObjectName(QStringLiteral("pnlMainFrame"));
    m_homePanel->setAutoFillBackground(true);
    QPalette pal = m_homePanel->palette();
    pal.setColor(QPalette::Window, QColor(0xf4, 0xf7, 0xfb));
    m_homePanel->setPalette(pal);
    homeLayout->addWidget(m_homePanel, 1);
    auto* panel = new QVBoxLayout(m_homePanel);
    panel->setContentsMargins(16, 8, 16, 8);
    panel->setSpacing(4);

    const CommandRegistry& registry = CommandRegistry::instance();
    QString section;
    QHBoxLayout* row = nullptr;
    for (const THomeButton& hb : HomeButtons()) {
        const QString s = QString::fromUtf8(hb.section);
        // A heading is made whenever the section differs from the previous button's, so the
        // buttons of one section must stand together in the table or its heading appears twice.
        if (s != section || !row) {
            section = s;
            auto* header = new QLabel(s);
            header->setStyleSheet(
                QStringLiteral("QLabel { color: #15428b; font-size: 14px; font-weight: bold;"
                               " border-bottom: 1px solid #9ebbdf; padding: 6px 0 2px 0; }"));
            panel->addWidget(header);
            row = new QHBoxLayout;
            row->setSpacing(2);
            panel->addLayout(row);
        }
        // An unknown command key gives a null command and action; the button is still made, but
        // disabled, so the layout stays the same.
        const TCommand* c = registry.commandByKey(QString::fromLatin1(hb.command));
        QAction* action = c ? m_actions.value(keyOf(*c)) : nullptr;
        QMenu* popup = hb.popup ? m_menus.value(QString::fromLatin1(hb.popup)) : nullptr;
        auto* button = new THomePageButton(popup);
        // Numbered by position from 0, so inserting a button in the table renames those after it.
        button->setObjectName(QStringLiteral("HomeButton%1").arg(m_homeButtons.size()));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        // The extra 12 pixels make room for the arrow strip.
        button->setMinimumSize(popup ? 104 : 92, 66);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QString caption = kv::ui::WrapCaption(QString::fromUtf8(hb.caption));
        button->setText(caption);
        button->setToolTip(QString::fromUtf8(hb.caption));
        button->setIcon(hb.largeImage >= 0 ? ImageList::icon(hb.largeImage, 32)
                                           : (c ? commandIcon(*c, 32) : ImageList::icon(1, 32)));
        if (action) {
            button->setProperty("boundAction", QVariant::fromValue(static_cast<QObject*>(action)));
            // The hint is kept apart because the tooltip is overwritten while the command is
            // disabled, when it shows the action's reason instead.
            const QString hint = button->toolTip();
            const auto sync = [button, action, hint] {
                button->setEnabled(action->isEnabled());
                button->setToolTip(action->isEnabled() ? hint : action->toolTip());
            };
            sync();
            connect(action, &QAction::changed, button, sync);
            connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
        } else {
            button->setEnabled(false);
        }
        row->addWidget(button);
        m_homeButtons << button;
    }
    // Pushes the fixed-size buttons to the left of each row. At this point the button rows are the
    // only layouts in the panel, which the cast relies on; the bottom row is added afterwards.
    for (int i = 0; i < panel->count(); ++i)
        if (auto* l = panel->itemAt(i)->layout()) static_cast<QHBoxLayout*>(l)->addStretch(1);
    panel->addStretch(1);

    auto* bottom = new QHBoxLayout;
    auto* picture = new QLabel;
    picture->setPixmap(ImageList::glyphIcon(QStringLiteral("K"), QColor(0x2f, 0x5e, 0x9e), 48).pixmap(48));
    bottom->addWidget(picture);
    m_companyName = new QLabel;
    m_companyName->setObjectName(QStringLiteral("lblFNomeEmpresa"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(21);
    m_companyName->setFont(f);
    m_companyName->setStyleSheet(QStringLiteral("color: #15428b;"));
    bottom->addWidget(m_companyName, 1);
    panel->addLayout(bottom);
}

void TMainForm::buildNavigation() {
    const CommandRegistry& registry = CommandRegistry::instance();
    for (const TNavItem& item : NavItems()) {
        const TCommand* c = registry.commandByKey(QString::fromLatin1(item.command));
        QAction* target = c ? m_actions.value(keyOf(*c)) : nullptr;
        QIcon icon = c ? commandIcon(*c, 32) : QIcon();
        // The pane has its own action because its caption may differ from the command's. It
        // mirrors the command's state and passes clicks on to it.
        auto* action = new QAction(icon, QString::fromUtf8(item.caption), this);
        action->setProperty("commandKey", QString::fromLatin1(item.command));
        if (target) {
            const auto sync = [action, target] {
                action->setEnabled(target->isEnabled());
                action->setToolTip(target->isEnabled() ? action->text() : target->toolTip());
            };
            sync();
            connect(target, &QAction::changed, action, sync);
            connect(action, &QAction::triggered, target, [target] { target->trigger(); });
        } else {
            action->setEnabled(false);
        }
        // Added even when the command is unknown, so an item's index stays its position in the
        // table; the groups' links refer to items by that index.
        m_nav->addItem(action);
    }
    m_navUtilitarios = m_nav->addGroup(QStringLiteral("Utilitários"));
    for (int i = 0; i < m_nav->itemCount(); ++i) m_navUtilitarios->addLink(i);
    m_navFavoritos = m_nav->addGroup(QStringLiteral("Favoritos"));
    // Starts hidden and is shown while it has links, through the signal connected next.
    m_navFavoritos->hide();
    connect(m_navFavoritos, &kv::ui::TNavGroup::linksChanged, this,
            [this] { m_navFavoritos->setVisible(!m_navFavoritos->links().isEmpty()); });

    // Favourites are offered from the items' context menus.
    m_navUtilitarios->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_navUtilitarios->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QListWidgetItem* it = m_navUtilitarios->view()->itemAt(pos);
        if (!it) return;
        // The row carries the index of its pane item, which is what links are made of; it need not
        // equal the row number.
        const int index = it->data(Qt::UserRole).toInt();
        QMenu menu;
        QAction* add = menu.addAction(QStringLiteral("Adicionar aos Favoritos"));
        add->setEnabled(!m_navFavoritos->links().contains(index) && m_nav->item(index)->isEnabled());
        // Dismissing the menu answers null, which never equals the added action.
        if (menu.exec(m_navUtilitarios->view()->viewport()->mapToGlobal(pos)) == add)
            m_navFavoritos->addLink(index);
    });
    m_navFavoritos->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_navFavoritos->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QListWidgetItem* it = m_navFavoritos->view()->itemAt(pos);
        if (!it) return;
        QMenu menu;
        QAction* remove = menu.addAction(QStringLiteral("Remover dos Favoritos"));
        // Removal goes by the row in the group's list, unlike adding, which goes by item index.
        if (menu.exec(m_navFavoritos->view()->viewport()->mapToGlobal(pos)) == remove)
            m_navFavoritos->removeLink(m_navFavoritos->view()->row(it));
    });
    // Stores the pane's size as "0" for collapsed and "1" for open; loadUserSettings reads the
    // same values.
    connect(m_nav, &kv::ui::TNavPane::collapsedChanged, this, [this](bool collapsed) {
        writeUserSetting(kToolBars, QStringLiteral("NavBarSize"),
                         collapsed ? QStringLiteral("0") : QStringLiteral("1"));
    });
}

void TMainForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    m_userLabel = statusPanel(bar, 124, 150);
    m_userLabel->setObjectName(QStringLiteral("UserPanel"));
    m_dateLabel = statusPanel(bar, 21, 150);
    m_dateLabel->setObjectName(QStringLiteral("DatePanel"));
    auto* seriesBar = new QWidget;
    auto* seriesLayout = new QHBoxLayout(seriesBar);
    seriesLayout->setContentsMargins(0, 0, 0, 0);
    seriesLayout->addWidget(new QLabel(QStringLiteral("Séries")));
    m_series = new QComboBox;
    m_series->setObjectName(QStringLiteral("barSeries"));
    m_series->setMinimumWidth(110);
    seriesLayout->addWidget(m_series);
    m_seriesName = new QLabel;
    m_seriesName->setObjectName(QStringLiteral("barStaticSeriesName"));
    m_seriesName->setMinimumWidth(110);
    // Stands until LoadSeries finds the current series or the user picks one.
    m_seriesName->setText(QStringLiteral("- Sem Série"));
    seriesLayout->addWidget(m_seriesName);
    bar->addWidget(seriesBar);
    // The certificate of the installation; without one the panel claims none.
    m_certLabel = statusPanel(bar, 86, 80);
    m_certLabel->setObjectName(QStringLiteral("CertificadoPanel"));
    const QString certificado = SoftwareCertificateSetting(m_dm);
    m_certLabel->setText(certificado.isEmpty() ? QString()
                                               : QStringLiteral("Certificado n.º ") + certificado);
    // Hides the whole panel, picture included, and not just the empty label.
    m_certLabel->parentWidget()->setVisible(!certificado.isEmpty());
    // No minimum width but a stretch of 1, so this panel takes the space the others leave.
    m_companyLabel = statusPanel(bar, 1, 0, 1);
    m_companyLabel->setObjectName(QStringLiteral("CompanyPanel"));
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so filling
    // the list never sets the series.
    connect(m_series, &QComboBox::activated, this, [this](int index) {
        const QString line = m_series->itemText(index);
        m_dm.SetSerie(GetCodeFromCodeDesc(line));
        m_seriesName->setText(line);
    });
}

// --- views, user and company ---------------------------------------------------------------

QString TMainForm::CompanyStatusText() const {
    // With server "srv" and file "a.db" this gives "srv:a.db"; without a server it is just "a.db".
    const QString where =
        m_dm.ServerName.isEmpty() ? m_dm.DBFileName : m_dm.ServerName + QLatin1Char(':') + m_dm.DBFileName;
    return m_dm.NomeEmpresa + QStringLiteral(" @ ") + where;
}

// May be called at any time after construction of the parts. Texts, series and command states are
// refreshed on each call, while the user's settings are swapped only when the user differs from
// the last one.
void TMainForm::UpDateViews() {
    setWindowTitle(m_formTitle + QStringLiteral("  -  ") + m_dm.NomeEmpresa);
    m_companyLabel->setText(CompanyStatusText());
    m_companyLabel->setToolTip(CompanyStatusText());
    m_userLabel->setText(m_dm.UserName.toLower());
    m_companyName->setText(m_dm.NomeEmpresa);
    m_dateLabel->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    LoadSeries();
    UpdateCommandStates();
    // The windows later subsystems host with a company: hosted again after an opening,
    // told of a change of user otherwise.
    if (m_companyOpened) {
        // Cleared before the windows are told, so a refresh started from there does not announce
        // the opening twice. Noting the user as well keeps the same change from being reported
        // again as a change of user.
        m_companyOpened = false;
        m_hookUser = m_dm.UserID;
        NotifyCompanyWindowsOpened(m_dm);
    } else if (m_dm.UserID != m_hookUser) {
        m_hookUser = m_dm.UserID;
        NotifyCompanyWindowsUserChanged(m_dm);
    }
    // Ends here for a mere settings or company change, so favourites and view as the user has them
    // on screen are not replaced by the stored ones.
    if (m_dm.UserID == m_lastUser) return;
    // The leaving user's favourites must be written before loadUserSettings fills the group with
    // the next user's.
    if (m_lastUser != -1) saveFavourites(m_lastUser);
    m_lastUser = m_dm.UserID;
    loadUserSettings(m_lastUser);
}

void TMainForm::LoadSeries() {
    QStringList lines;
    // If the guarded read fails the list stays empty and the box is simply cleared.
    m_dm.Guard([&] { lines = m_dm.LoadSeries(); });
    {
        const QSignalBlocker block(m_series);
        m_series->clear();
        m_series->addItems(lines);
        // Adding items would select the first one; no selection is shown unless the current series
        // is found below.
        m_series->setCurrentIndex(-1);
        for (int i = 0; i < lines.size(); ++i) {
            // Compares only the code part of each line, since the lines also hold a description.
            if (GetCodeFromCodeDesc(lines.at(i)) == m_dm.Serie()) {
                m_series->setCurrentIndex(i);
                m_seriesName->setText(lines.at(i));
                break;
            }
        }
    }
    // Stays false when the field cannot be read, so the box is locked in that case. Any non-zero
    // number in the field unlocks it.
    bool altera = false;
    m_dm.Guard([&] { altera = m_dm.GetUserField(m_dm.UserID, QStringLiteral("ALTERA_SERIE")).toInt() != 0; });
    m_series->setEnabled(altera);
}

// Takes the user as a parameter because at a change of user the data module already names the new
// one.
void TMainForm::saveFavourites(int userId) {
    TMyIniFile ini(m_dm.GetUserIniFile(userId));
    SaveNavBarGroupLinks(ini, *m_navFavoritos, kFavoritosSection);
    ini.UpdateFile();
}

void TMainForm::loadUserSettings(int userId) {
    const TMyIniFile ini(m_dm.GetUserIniFile(userId));
    LoadNavBarGroupLinks(ini, *m_nav, *m_navFavoritos, kFavoritosSection);
    {
        // Applying the stored size is no change of the user's to store back.
        const QSignalBlocker block(m_nav);
        m_nav->setCollapsed(ini.ReadString(kToolBars, QStringLiteral("NavBarSize")) == QLatin1String("0"));
    }
    // Anything but "1", a missing entry included, gives the modern view.
    if (ini.ReadString(kToolBars, QStringLiteral("VistaClassica")) == QLatin1String("1"))
        SetVistaClassica();
    else
        SetVistaModerna();
}

void TMainForm::writeUserSetting(const QString& section, const QString& key, const QString& value) {
    // Writes for the user current in the data module at the moment of the call.
    TMyIniFile ini(m_dm.GetUserIniFile(m_dm.UserID));
    ini.WriteString(section, key, value);
    ini.UpdateFile();
}

void TMainForm::SetVistaClassica() {
    // The two views exclude each other: the classic one shows the menu bar, the modern one the
    // ribbon. The navigation pane is shown in both.
    m_classic = true;
    m_ribbon->hide();
    menuBar()->show();
    m_nav->show();
}

void TMainForm::SetVistaModerna() {
    m_classic = false;
    menuBar()->hide();
    m_nav->show();
    m_ribbon->show();
}

QList<QWidget*> TMainForm::OpenWindows() const {
    QList<QWidget*> open;
    // Finds dialogs and ungrouped windows; the menus are left out because Qt treats them as
    // top-level widgets too.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !qobject_cast<QMenu*>(w)) open << w;
    // Hosted windows sit inside tabs and are not top-level. The test is isHidden, because a window
    // on a tab in the background is not visible and yet still open. The contains check keeps
    // ungrouped windows from being listed twice.
    for (QWidget* w : m_hoster->Windows())
        if (!w->isHidden() && !open.contains(w)) open << w;
    return open;
}

bool TMainForm::CloseAllWindows() {
    bool all = true;
    // The close call stands before "&& all", so the remaining windows are still asked after one
    // has refused. Hidden is tested again because closing one window may have closed another.
    for (QWidget* w : OpenWindows())
        if (!w->isHidden()) all = w->close() && all;
    return all;
}

void TMainForm::CloseCurrentTab() {
    QWidget* page = m_tabs->currentWidget();
    // Sends the page control's own close request, so the key and the tab's button take the same
    // path. The home page is never closed.
    if (page && page != m_tabs->homePage()) emit m_tabs->closeRequested(page);
}

void TMainForm::MudarUtilizador() {
    // One refusal stops the change before anyone is logged out.
    if (!CloseAllWindows()) return;
    // The login, chooseCompany and changePassword members, when set, take the place of the
    // dialogs.
    const bool loggedIn = login ? login(m_dm) : TLoginForm(m_dm, this).Execute();
    if (!loggedIn) return;
    // The new user has no company until one is chosen: leaving the chooser ends the run,
    // but only when the user says so; otherwise the chooser comes back.
    while (!(chooseCompany ? chooseCompany(m_dm) : TSelectEmpresaForm(m_dm, this).Execute())) {
        if (kv::ConfirmBox(QStringLiteral("Quer encerrar a aplicação?"))) {
            terminate();
            return;
        }
    }
    UpDateViews();
}

void TMainForm::MudarEmpresa() {
    if (!CloseAllWindows()) return;
    const bool chosen = chooseCompany ? chooseCompany(m_dm) : TSelectEmpresaForm(m_dm, this).Execute();
    // The document types depend on the company as well, but their lists are kept by user. Marking
    // them all as nobody's forces a reload although the user stays the same. A cancelled choice
    // keeps them.
    if (chosen)
        for (auto it = m_docTypeOwner.begin(); it != m_docTypeOwner.end(); ++it) it.value() = -1;
    UpDateViews();
}

void TMainForm::AlterarPassword() {
    // Checked again here, because the method can be called without passing through the disabled
    // command.
    if (!m_dm.PODE_MUDAR_PASSWORD) return;
    if (changePassword) {
        changePassword(m_dm);
        return;
    }
    TNewUserForm(m_dm, this).AlterarPassword(m_dm.UserID);
}

void TMainForm::terminate() {
    // Set before close, so that closeEvent asks nothing more; the user has already confirmed.
    m_terminating = true;
    close();
    QCoreApplication::quit();
}

// --- work area -------------------------------------------------------------------------------

QPoint TMainForm::GetClientPos() const {
    // In global coordinates: the left edge comes from the central widget and the top from the page
    // control, so the area starts below the ribbon. GetClientSize measures the same rectangle.
    return QPoint(centralWidget()->mapToGlobal(QPoint(0, 0)).x(), m_tabs->mapToGlobal(QPoint(0, 0)).y());
}

QSize TMainForm::GetClientSize() const {
    return QSize(centralWidget()->width(), m_tabs->height());
}

void TMainForm::SetBoundsTo(QWidget* form) const {
    SetBoundsTo(form, QRect(GetClientPos(), GetClientSize()));
}

void TMainForm::SetBoundsTo(QWidget* form, const QRect& workArea) {
    SetBoundsToWorkArea(form, workArea);
}

void TMainForm::closeEvent(QCloseEvent* e) {
    if (!m_terminating) {
        // Each window with unsaved work asks first; the program's question comes last,
        // and only then do the windows close (without asking again).
        const QList<QWidget*> open = OpenWindows();
        // A single refusal cancels the closing while all windows are still open, so nothing is
        // half closed.
        if (!AskWindowsToClose(open)) {
            e->ignore();
            return;
        }
        // With confirmClose off the program's own question is skipped; the windows have still been
        // asked.
        if (confirmClose && !kv::ConfirmBox(QStringLiteral("Quer encerrar a aplicação?"))) {
            // The windows have already agreed to close. Those answers must be dropped, or a later
            // close would go through without asking.
            ForgetCloseAnswers(open);
            e->ignore();
            return;
        }
        // Uses the list taken before the questions, and skips windows that were hidden meanwhile.
        for (QWidget* w : open)
            if (!w->isHidden()) w->close();
    }
    QMainWindow::closeEvent(e);
}
