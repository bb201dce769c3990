/*
 * Hosts pages in tabs that are hidden and shown again instead of being removed. Closing is only
 * announced through closeRequested, and whoever listens decides what happens to the page. After a
 * change of current page or of visibility, ensureVisibleCurrent() falls back to the home page if
 * the current tab is hidden. Pages are identified by widget and not by index, since the user can
 * drag tabs.
 */
#include "platform/ui/PageControl.h"

#include <QMenu>
#include <QTabBar>
#include <QToolButton>

namespace kv::ui {

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("pcFormHoster"));
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(true);
    setElideMode(Qt::ElideRight);
    m_goMenu = new QMenu(this);
    m_goButton = new QToolButton(this);
    m_goButton->setObjectName(QStringLiteral("GoButton"));
    m_goButton->setAutoRaise(true);
    m_goButton->setArrowType(Qt::DownArrow);
    m_goButton->setPopupMode(QToolButton::InstantPopup);
    m_goButton->setMenu(m_goMenu);
    setCornerWidget(m_goButton, Qt::TopRightCorner);
    // Filled at each opening, so it needs no upkeep when tabs move, hide or are renamed.
    connect(m_goMenu, &QMenu::aboutToShow, this, &TPageControl::fillGoMenu);
    connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) {
        QWidget* page = widget(index);
        if (page && page != m_home) emit closeRequested(page);
    });
    connect(this, &QTabWidget::currentChanged, this, [this](int) { ensureVisibleCurrent(); });
}

void TPageControl::setHomePage(QWidget* page, const QString& caption, const QIcon& icon) {
    m_home = page;
    insertTab(0, page, icon, caption);
    // The close button sits left or right depending on the style, so both sides are cleared. This
    // belongs to the tab and moves along with it.
    tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    setCurrentIndex(0);
}

QWidget* TPageControl::addPage(const QString& caption, const QIcon& icon) {
    auto* page = new QWidget;
    addTab(page, icon, caption);
    return page;
}

// Tells whether the tab is shown, not whether the page is in front; false for a page that is not
// hosted here.
bool TPageControl::isPageVisible(QWidget* page) const {
    const int index = indexOf(page);
    return index >= 0 && isTabVisible(index);
}

void TPageControl::setPageVisible(QWidget* page, bool visible) {
    const int index = indexOf(page);
    if (index < 0) return;
    // A hidden page is left out of the updates the stack turns off and on at every
    // change of page: with many windows kept hidden in their tabs that walk grew
    // with all their widgets.
    if (visible) page->setUpdatesEnabled(true);
    setTabVisible(index, visible);
    if (!visible) page->setUpdatesEnabled(false);
    // Hiding the last visible tab could otherwise leave a hidden page in front.
    ensureVisibleCurrent();
}

QStringList TPageControl::goList() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i)) out << tabText(i);
    return out;
}

void TPageControl::setTabRowVisible(bool visible) {
    // The corner button is a widget apart from the tab bar and has to be switched with it.
    tabBar()->setVisible(visible);
    m_goButton->setVisible(visible);
}

void TPageControl::fillGoMenu() {
    m_goMenu->clear();
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i)) continue;
        QAction* a = m_goMenu->addAction(tabIcon(i), tabText(i));
        a->setCheckable(true);
        a->setChecked(i == currentIndex());
        QWidget* page = widget(i);
        // The page is captured, not its index, so the choice still finds it if the tabs have
        // moved.
        connect(a, &QAction::triggered, this, [this, page] { setCurrentWidget(page); });
    }
}

void TPageControl::ensureVisibleCurrent() {
    // Left without a visible page, the home page takes over.
    const int current = currentIndex();
    // The currentChanged this sends leads back here once more; it ends there, as setting the page
    // already current sends nothing.
    if ((current < 0 || !isTabVisible(current)) && m_home && indexOf(m_home) >= 0) setCurrentWidget(m_home);
}

} // namespace kv::ui
