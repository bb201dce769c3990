#pragma once

#include "core/forms/windows/MenuButtons.h"
#include "core/shell/windows/FormHoster.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class TMyDM;

namespace kv {
struct TCommand;
namespace ui {
class TNavGroup;
class TNavPane;
class TPageControl;
class TRibbonBar;
} // namespace ui
} // namespace kv

// The main window: the ribbon, the classic menu and the application menu built from the
// command table, the home page with its buttons and navigation pane, the status bar,
// and the page control every content window is hosted in.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Rebuilds what depends on the user, the company and the series; loads the
    // navigation settings of a user who differs from the last one, saving the last
    // one's favourites to the last one's file first.
    void UpDateViews();
    // Fills the series list from TAB_SERIES and marks the current series; the list is
    // enabled only for users with ALTERA_SERIE.
    void LoadSeries();
    // The status-bar text of the open company: "company @ server:file", no colon locally.
    QString CompanyStatusText() const;
    // Asks "Quer encerrar a aplicação?" before closing; replaceable in tests.
    bool confirmClose = true;
    // Ends the run at once: the window closes without asking and every event loop ends.
    void terminate();

    // --- hosting ---------------------------------------------------------------------
    template <typename T>
    bool AddForm(
        QPointer<T>& instance, int imageIndex, const QString& caption, bool visible = true,
        const std::function<T*()>& create = [] { return new T; }) {
        return m_hoster->AddForm(instance, imageIndex, caption, visible, create);
    }
    TFormHosterHelper* FormHosterHelper() const { return m_hoster.get(); }
    bool DoNotGroupFormsInTabs() const { return m_doNotGroup; }
    kv::ui::TPageControl* tabs() const { return m_tabs; }
    // The panel of the home page (in-line lists live here when windows are not grouped).
    QWidget* homePanel() const { return m_homePanel; }
    // Closes every window but this one; hosted windows only hide their tabs.
    // False when a window refused to close (it keeps unsaved work).
    bool CloseAllWindows();
    // The windows open now: those of their own and the hosted ones whose tab shows.
    QList<QWidget*> OpenWindows() const;
    // Ctrl+F4: the window of the tab shown closes, as its × makes it.
    void CloseCurrentTab();

    // --- work area -------------------------------------------------------------------
    QPoint GetClientPos() const;
    QSize GetClientSize() const;
    // Places a window over the work area, or maximises it when the work area is
    // 800 × 600 or smaller.
    void SetBoundsTo(QWidget* form) const;
    static void SetBoundsTo(QWidget* form, const QRect& workArea);

    // --- views, user and company ---------------------------------------------------------
    void SetVistaClassica();
    void SetVistaModerna();
    bool isVistaClassica() const { return m_classic; }
    void MudarUtilizador();
    void MudarEmpresa();
    void AlterarPassword();
    int LastUser() const { return m_lastUser; }
    // Replaceable steps (tests drive them); the defaults show the program's windows.
    std::function<bool(TMyDM&)> login;
    std::function<bool(TMyDM&)> chooseCompany;
    std::function<bool(TMyDM&)> changePassword;

    // --- commands --------------------------------------------------------------------
    // Enables the commands whose windows are registered and hides the hidden ones.
    void UpdateCommandStates();
    // Runs a command as its menu items do: rights, opener, the refresh it asks for.
    bool RunCommand(const kv::TCommand& command, const QString& argument = {});
    QAction* commandAction(const QString& key) const { return m_actions.value(key); }
    // The classic-menu item of a command whose classic caption differs, else its action.
    QAction* classicAction(const QString& key) const;
    QMenu* commandMenu(const QString& key) const { return m_menus.value(key); }
    QMenu* classicMenu(const QString& caption) const { return m_classicMenus.value(caption); }
    QMenu* applicationMenu() const { return m_appMenu; }
    kv::ui::TRibbonBar* ribbon() const { return m_ribbon; }
    // "Documentos Disponíveis" of a DocTypes command: rebuilt when it is about to show
    // for a user other than the one it was built for (owner -1: to be rebuilt).
    void PrepareDocTypesMenu(const QString& key);
    int docTypesOwner(const QString& key) const;
    const TMenuButtonList* docTypesButtons(const QString& key) const;
    // "Relatórios Livres": refilled each time it is about to show.
    void PrepareReportsMenu(const QString& key);

    // --- home page, navigation and status bar ------------------------------------------
    QToolButton* homeButton(int index) const { return m_homeButtons.value(index); }
    kv::ui::TNavPane* navigationPane() const { return m_nav; }
    kv::ui::TNavGroup* utilitarios() const { return m_navUtilitarios; }
    kv::ui::TNavGroup* favoritos() const { return m_navFavoritos; }
    QComboBox* seriesBox() const { return m_series; }
    QLabel* seriesLabel() const { return m_seriesName; }
    QLabel* userLabel() const { return m_userLabel; }
    QLabel* dateLabel() const { return m_dateLabel; }
    QLabel* companyLabel() const { return m_companyLabel; }
    QLabel* companyNameLabel() const { return m_companyName; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildCommands();
    void buildRibbon();
    void buildHomePage();
    void buildNavigation();
    void buildStatusBar();
    void registerOpeners();
    void saveFavourites(int userId);
    void loadUserSettings(int userId);
    void writeUserSetting(const QString& section, const QString& key, const QString& value);
    QMenu* subMenu(QMenu* parent, const QString& title);
    void addToMenu(QMenu* menu, const QString& section, QAction* action);
    bool updateMenuState(QMenu* menu, QSet<QMenu*>& done);
    QIcon commandIcon(const kv::TCommand& c, int size) const;

    TMyDM& m_dm;
    bool m_doNotGroup = false;
    bool m_classic = false;
    bool m_terminating = false;
    int m_lastUser = -1;
    // What the windows hosted at a company's opening were last told.
    bool m_companyOpened = true;
    int m_hookUser = -1;
    QString m_formTitle;

    kv::ui::TRibbonBar* m_ribbon;
    kv::ui::TPageControl* m_tabs;
    std::unique_ptr<TFormHosterHelper> m_hoster;
    QWidget* m_home;
    QWidget* m_homePanel;
    QLabel* m_companyName;
    kv::ui::TNavPane* m_nav;
    kv::ui::TNavGroup* m_navUtilitarios;
    kv::ui::TNavGroup* m_navFavoritos;
    QMenu* m_appMenu;
    QList<QToolButton*> m_homeButtons;

    QHash<QString, QAction*> m_actions;        // by command key
    QHash<QString, QAction*> m_classicActions; // commands with a classic caption
    QHash<QString, QMenu*> m_menus;            // Menu, DocTypes and ReportList rows
    QHash<QString, QMenu*> m_classicMenus;     // by caption
    QHash<QMenu*, QHash<QString, QMenu*>> m_subMenus;
    QHash<QMenu*, QString> m_lastSection;
    QHash<QMenu*, QHash<QString, QAction*>> m_sectionEnd; // the last item of each section
    QList<QMenu*> m_containerMenus; // menus that only gather commands: enabled by their items
    QHash<QString, TMenuButtonList> m_docTypeButtons;
    QHash<QString, int> m_docTypeOwner;
    QStringList m_ownOpeners;

    QLabel* m_userLabel;
    QLabel* m_dateLabel;
    QComboBox* m_series;
    QLabel* m_seriesName;
    QLabel* m_certLabel;
    QLabel* m_companyLabel;
};
