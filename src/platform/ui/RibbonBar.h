#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace kv::ui {

// A long caption of a large button on two lines, broken at the blank nearest the middle.
QString WrapCaption(const QString& text);

// Binds a tool button to an action the way a ribbon shows it: text (wrapped on two
// lines when asked), icon, tool tip, enabled and visible state follow the action, and
// a click triggers it. Unlike setDefaultAction, the button keeps its own text. The
// button's property "boundAction" names the action.
void BindButtonToAction(QToolButton* button, QAction* action, bool wrapText);

// A titled group of buttons on a ribbon page: large buttons (32-pixel picture above
// the text) and small ones (16-pixel picture beside the text, three to a column).
class TRibbonGroup : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonGroup(const QString& title, QWidget* parent = nullptr);
    QString title() const { return m_title; }

    // A button running the action; with a menu, the button's arrow pops the menu.
    QToolButton* addLargeButton(QAction* action, QMenu* dropDown = nullptr);
    QToolButton* addSmallButton(QAction* action, QMenu* dropDown = nullptr);
    // A button that only opens a menu.
    QToolButton* addMenuButton(const QString& text, const QIcon& icon, QMenu* menu, bool large);
    // Any other control (a search box, a combo with its caption) in the group's row.
    void addWidget(QWidget* widget);
    // A widget as tall as `rows` small buttons, in the column of small buttons (a new one
    // when it has no room left).
    void addSmallWidget(QWidget* widget, int rows);
    // The small button beside the group's title.
    QToolButton* setCaptionButton(QAction* action);
    QToolButton* captionButton() const { return m_captionButton; }
    // Every button, in the order added (the caption button excepted).
    const QList<QToolButton*>& buttons() const { return m_buttons; }

signals:
    // A button of the group was used (the ribbon closes its pop-up on it).
    void buttonUsed();

private:
    QToolButton* makeButton(bool large);
    QVBoxLayout* smallColumn();

    QString m_title;
    QHBoxLayout* m_content;
    QHBoxLayout* m_titleRow;
    QVBoxLayout* m_column = nullptr;
    int m_columnCount = 0;
    QToolButton* m_captionButton = nullptr;
    QList<QToolButton*> m_buttons;
};

// One tab of the ribbon: its groups left to right.
class TRibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonPage(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    TRibbonGroup* addGroup(const QString& title);
    TRibbonGroup* group(const QString& title) const;
    const QList<TRibbonGroup*>& groups() const { return m_groups; }

signals:
    void buttonUsed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A line stands before a group only when the group shows and one before it does.
    void updateSeparators();

    QString m_caption;
    QHBoxLayout* m_layout;
    QList<TRibbonGroup*> m_groups;
    QList<QFrame*> m_separators; // one before each group
};

// A ribbon-like command bar: an application button with its menu, a row of tabs and
// the page of the current tab. Minimised, only the tab row shows and a click on a tab
// pops its page up under the row.
class TRibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit TRibbonBar(QWidget* parent = nullptr);

    void setApplicationMenu(const QString& caption, QMenu* menu);
    QToolButton* applicationButton() const { return m_appButton; }

    TRibbonPage* addPage(const QString& caption);
    TRibbonPage* page(const QString& caption) const;
    const QList<TRibbonPage*>& pages() const { return m_pages; }
    // A window whose first page is not the usual "Início" names it.
    void setPageCaption(int index, const QString& caption);
    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar* tabBar() const { return m_tabs; }
    // The width the widest page takes with every caption whole: a narrower ribbon scrolls.
    int widestPage() const;

    bool isMinimized() const { return m_minimized; }
    void setMinimized(bool minimized);
    // The check action offered by the tab row's context menu.
    QAction* minimizeAction() const { return m_minimizeAction; }
    // The colours of the bar: blue, black or silver. New bars take the default one.
    enum ColorScheme { SchemeBlue = 1, SchemeBlack = 2, SchemeSilver = 3 };
    void setColorScheme(int scheme);
    int colorScheme() const { return m_scheme; }
    static void SetDefaultColorScheme(int scheme);
    static int DefaultColorScheme();

    // Shows the current page as a pop-up (what a click on a tab does when minimised).
    void popupCurrentPage();
    bool isPagePoppedUp() const;
    void closePopup();

signals:
    void minimizedChanged(bool minimized);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* m_appButton;
    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    QScrollArea* m_pagesArea; // scrolls the pages sideways in a window narrower than them
    QVBoxLayout* m_layout;
    QFrame* m_popup;
    QAction* m_minimizeAction;
    QList<TRibbonPage*> m_pages;
    bool m_minimized = false;
    int m_scheme = 0;
    static int& defaultScheme();
};

} // namespace kv::ui
