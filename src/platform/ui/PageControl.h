#pragma once

#include <QStringList>
#include <QTabWidget>

class QMenu;
class QToolButton;

namespace kv::ui {

// The tabbed area windows are hosted in: a home page that never closes, a close button
// on every other tab, movable tabs and a "go" list of the visible tabs. Tabs are hidden,
// not removed: the page control never takes a tab away itself.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // The first page; it has no close button wherever it is dragged.
    void setHomePage(QWidget* page, const QString& caption, const QIcon& icon = {});
    QWidget* homePage() const { return m_home; }

    // A new page placed last.
    QWidget* addPage(const QString& caption, const QIcon& icon = {});
    bool isPageVisible(QWidget* page) const;
    void setPageVisible(QWidget* page, bool visible);

    // The captions of the visible tabs, in tab order: what the "go" button lists.
    QStringList goList() const;
    QMenu* goMenu() const { return m_goMenu; }
    QToolButton* goButton() const { return m_goButton; }
    // The tab row: hidden when windows are not grouped in tabs.
    void setTabRowVisible(bool visible);

signals:
    // The close button of a tab other than the home page.
    void closeRequested(QWidget* page);

private:
    void fillGoMenu();
    void ensureVisibleCurrent();

    QWidget* m_home = nullptr;
    QToolButton* m_goButton;
    QMenu* m_goMenu;
};

} // namespace kv::ui
