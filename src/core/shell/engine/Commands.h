#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

namespace kv {

// Who checks the access right of a command, and how.
enum class TRightKind : unsigned char {
    None,    // nothing is checked (help, change of user, view switch, items with no action)
    Command, // the command asks TUserAcessos.Acede(rightId) before opening anything
    ItemId,  // the command asks Acede with its own menu id (rightId equals menuId)
    Window,  // the opened window or table opener checks rightId itself; 0 means the
             // window checks the id 0, which only users with full access pass
    Print,   // TUserAcessos.Imprime(rightId) when an entry of the list is chosen
};

enum class TCommandKind : unsigned char {
    Action,     // runs its opener
    Menu,       // a sub-menu or pop-up menu that other rows name as the root of a place
    DocTypes,   // "Documentos Disponíveis": one item per document type the user may
                // issue, made at run time; the chosen type code goes to the opener
    ReportList, // "Relatórios Livres": the free reports, listed at run time; the chosen
                // file name goes to the opener
};

enum TCommandFlag : unsigned {
    cfHidden = 0x01,               // never shown
    cfDisabled = 0x02,             // always shown disabled, whatever is registered
    cfCaptionButton = 0x04,        // the caption button of its ribbon group
    cfThenLoadSeries = 0x08,       // the main window reloads the series list afterwards
    cfThenRefreshAnotacoes = 0x10, // the note-type lookup is refreshed afterwards
    cfThenRefreshAnexos = 0x20,    // the attachment-type lookup is refreshed afterwards
};

// One place of a command: the root (a ribbon tab, a classic menu, "Aplicação" for the
// application menu, or the key of a Menu row), the sub-menus below it, and the title
// of the separator block (or in-place group) the item stands in.
struct TCommandPlace {
    QString root;
    QStringList path;
    QString section;
    bool operator==(const TCommandPlace&) const = default;
};

// One command of the main window. The same command is linked in every place listed;
// its menu id (help context) is the same everywhere and is the key of the rights.
// Places are " | "-separated; each is "Root > Sub > Sub # Section".
struct TCommand {
    const char* key;            // unique name of the row
    int menuId;                 // 0: the item carries no id
    const char* caption;        // ribbon, pop-up and navigation caption (UTF-8)
    const char* classicCaption; // classic-menu caption when it differs, else nullptr
    TRightKind rightKind;
    int rightId;
    const char* opener;               // key under which a window registers its opener; nullptr: no action
    const char* ribbon;               // places on the ribbon: "Tab > Group[ > Sub …]"
    const char* menus;                // places in the classic menu, the application menu and Menu rows
    int image = -1;                   // 16-pixel image, also the tab's when the command hosts the window
    const char* tabCaption = nullptr; // tab caption when the command hosts the window itself
    const char* dropDown = nullptr;   // key of the Menu row the button's arrow pops up
    unsigned flags = 0;
    TCommandKind kind = TCommandKind::Action;
    int docCategory = -1; // DocTypes: TAB_TIPODOC.TIPO_DOC of the types listed
    int docSide = -1;     // DocTypes: 0 customers, 1 suppliers, -1 both
    int largeImage = -1;  // 32-pixel image (DocTypes: of the generated items)

    QString text() const { return QString::fromUtf8(caption); }
    QString classicText() const { return QString::fromUtf8(classicCaption ? classicCaption : caption); }
    QString openerKey() const { return opener ? QString::fromLatin1(opener) : QString(); }
    bool isHidden() const { return flags & cfHidden; }
    bool isDisabled() const { return flags & cfDisabled; }
    // The id whose right is tested before the window opens; 0 when none is.
    int checkedRight() const {
        if (rightKind == TRightKind::None) return 0;
        return rightKind == TRightKind::ItemId ? menuId : rightId;
    }
    QList<TCommandPlace> ribbonPlaces() const { return parsePlaces(ribbon); }
    // Its places in menus: those written in the row, after those of the menus laid out
    // in an order of their own that list it.
    QList<TCommandPlace> menuPlaces() const;

    static QList<TCommandPlace> parsePlaces(const char* places);
};

struct TRibbonGroup {
    const char* tab;
    const char* group;
};

struct TClassicMenu {
    const char* caption;
    int menuId;
    bool inAppMenu; // also a sub-menu of the application menu
};

// A large button of the home page; `command` is the key of the command it runs.
struct THomeButton {
    const char* section;
    const char* caption;
    const char* command;
    const char* popup; // key of the Menu row its arrow pops up, or nullptr
    int largeImage;
};

struct TNavItem {
    const char* caption;
    const char* command;
};

// A window hosted as a tab through a create routine of the main window's: the routine
// (the opener key its commands name, and the name other units make the window by), the
// window's class, its tab caption and 16-pixel image. The subsystem that owns the
// window registers it under the routine's name; until then the row stands alone.
struct THostedWindow {
    const char* routine;
    const char* formClass;
    const char* caption; // UTF-8
    int image;
};

// An item of a menu laid out in an order of its own: the in-place group it stands in
// ("" above the groups) and the command's key; a null key is a separator.
struct TMenuLayoutItem {
    const char* section;
    const char* command;
};

// An id the rights editor offers: every id some command checks, with the caption of
// the command that carries it as its menu id.
struct TRightEntry {
    int id;
    QString caption;
    const TCommand* command;
};

// The tables, in menu order: the order of the rows is the order of the items in every
// menu they are linked in.
std::span<const TCommand> Commands();
std::span<const TRibbonGroup> RibbonGroups(); // tabs and their groups, left to right
std::span<const TClassicMenu> ClassicMenus(); // the classic menu bar, left to right
std::span<const THomeButton> HomeButtons();   // the 26 home buttons, by index
std::span<const TNavItem> NavItems();         // the "Utilitários" items, by index
std::span<const THostedWindow> HostedWindows();
// The row of a create routine; null when the routine is none of the table's.
const THostedWindow* FindHostedWindow(const QString& routine);
// The items of a Menu row that is laid out in its own order rather than by the places
// of the rows (the general "Tabelas" menu); empty for every other menu.
std::span<const TMenuLayoutItem> MenuLayout(const QString& menuKey);

inline constexpr const char* kAppMenuRoot = "Aplicação";

// Windows register how they open under the opener key their commands name; a command
// whose opener is not registered is shown disabled, never hidden. Rights are checked
// here, before the opener runs, through the check the rights module installs; without
// one every checked command is refused.
class CommandRegistry {
public:
    using Opener = std::function<void(const TCommand&, const QString& argument)>;
    using SimpleOpener = std::function<void(const TCommand&)>;
    // Answers whether the user holds the right: Acede for Command and ItemId, Imprime
    // for Print.
    using AccessCheck = std::function<bool(int rightId, TRightKind kind)>;

    CommandRegistry();
    static CommandRegistry& instance();

    // False when no command names the key (the opener is kept all the same).
    bool registerOpener(const QString& key, Opener opener);
    bool registerOpener(const QString& key, SimpleOpener opener);
    void unregisterOpener(const QString& key);
    // A later subsystem's own command, beside the table's rows: found by key and id
    // and opened like them. The row must outlive the registry (a static of its
    // library). False when its key or menu id is taken.
    bool addCommand(const TCommand& command);
    bool hasOpener(const QString& key) const { return m_openers.contains(key); }
    Opener opener(const QString& key) const { return m_openers.value(key); }
    void setAccessCheck(AccessCheck check) { m_accessCheck = std::move(check); }
    const AccessCheck& accessCheck() const { return m_accessCheck; }

    bool isAvailable(const TCommand& command) const;
    bool isAvailable(int menuId) const;
    // Checks the right the command checks itself, then runs the opener; false when the
    // command is unavailable or the right is refused. `argument` is the document type
    // of a DocTypes item or the file of a ReportList item.
    bool open(const TCommand& command, const QString& argument = {}) const;
    bool open(int menuId, const QString& argument = {}) const;

    const TCommand* commandById(int menuId) const { return m_byId.value(menuId); }
    const TCommand* commandByKey(const QString& key) const { return m_byKey.value(key); }
    // The first command (table rows, then added ones) that opens through `opener`.
    const TCommand* commandByOpener(const QString& opener) const;
    const QHash<int, const TCommand*>& commandsById() const { return m_byId; }
    // Rows that name `root` as the root of one of their places, in table order.
    QList<const TCommand*> commandsIn(const QString& root) const;
    QList<TRightEntry> allRightIds() const;
    int homeButtonIndex(const TCommand& command) const; // -1 when it has none
    int navItemIndex(const TCommand& command) const;    // -1 when it has none

private:
    QHash<int, const TCommand*> m_byId;
    QHash<QString, const TCommand*> m_byKey;
    QHash<QString, Opener> m_openers;
    QList<const TCommand*> m_added;
    AccessCheck m_accessCheck;
};

} // namespace kv
