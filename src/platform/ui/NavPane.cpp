/*
 * Shows actions as clickable icons in groups and keeps which group links which action. The pane
 * owns the numbered list of actions, and groups hold only positions in it, so a link can be stored
 * as a plain number. A change to an action travels through the pane's itemsChanged to every group,
 * which then rebuilds its icons. Items must be added before links are made or loaded, because a
 * position outside the list is refused.
 */
#include "platform/ui/NavPane.h"

#include "platform/data/MyIniFile.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::ui {

namespace {

// Removes the mnemonic marks of an action's text. Doubled marks are parked as \x01 first, or the
// removal would take them too: "&Abrir && Ver" becomes "Abrir & Ver".
QString plain(QString text) {
    return text.replace(QLatin1String("&&"), QLatin1String("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

} // namespace

// --- group -----------------------------------------------------------------------------

TNavGroup::TNavGroup(TNavPane& pane, const QString& caption) : m_pane(pane), m_caption(caption) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QLabel(plain(caption));
    m_header->setStyleSheet(QStringLiteral(
        "QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dfe9f5, stop:1 #c3d5ec);"
        " color: #15428b; font-weight: bold; padding: 4px; }"));
    layout->addWidget(m_header);
    m_view = new QListWidget;
    m_view->setViewMode(QListView::IconMode);
    m_view->setIconSize(QSize(32, 32));
    m_view->setGridSize(QSize(84, 64));
    m_view->setResizeMode(QListView::Adjust);
    m_view->setMovement(QListView::Static);
    m_view->setWordWrap(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_view, 1);
    connect(m_view, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // The icon carries the pane position, and the action is looked up at the click. Triggering
        // may change an action and so rebuild the list, which deletes the clicked item; it must
        // not be used after trigger().
        QAction* action = m_pane.item(it->data(Qt::UserRole).toInt());
        if (action && action->isEnabled()) action->trigger();
    });
    // Keeps text, icon, visibility and enabled state of the icons in step with the actions.
    connect(&m_pane, &TNavPane::itemsChanged, this, &TNavGroup::refresh);
}

// Duplicates are not refused: linking a position twice shows two icons.
bool TNavGroup::addLink(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= m_pane.itemCount()) return false;
    m_links.append(itemIndex);
    refresh();
    emit linksChanged();
    return true;
}

// The index counts the links, hidden ones included, so it is neither a pane position nor a row of
// the view. Outside the range nothing happens and no signal is sent.
void TNavGroup::removeLink(int linkIndex) {
    if (linkIndex < 0 || linkIndex >= m_links.size()) return;
    m_links.removeAt(linkIndex);
    refresh();
    emit linksChanged();
}

void TNavGroup::clearLinks() {
    m_links.clear();
    refresh();
    emit linksChanged();
}

// Rebuilds all icons from the links. A hidden action keeps its link but gets no row: with links 4,
// 7, 2 and item 7 hidden, row 1 shows item 2, which is link 2.
void TNavGroup::refresh() {
    m_view->clear();
    for (int index : m_links) {
        QAction* action = m_pane.item(index);
        if (!action || !action->isVisible()) continue;
        // Giving the view as parent appends the item and hands it over; clear() deletes it.
        auto* it = new QListWidgetItem(action->icon(), plain(action->text()), m_view);
        it->setData(Qt::UserRole, index);
        it->setToolTip(plain(action->toolTip()));
        if (!action->isEnabled()) it->setFlags(it->flags() & ~Qt::ItemIsEnabled);
    }
}

// --- pane ------------------------------------------------------------------------------

TNavPane::TNavPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NavigationBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 2, 2);
    m_title = new QLabel(QStringLiteral("Navegação"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; color: #15428b;"));
    m_collapseButton = new QToolButton;
    m_collapseButton->setAutoRaise(true);
    m_collapseButton->setText(QStringLiteral("\u00AB"));
    top->addWidget(m_title, 1);
    top->addWidget(m_collapseButton);
    layout->addLayout(top);
    m_body = new QWidget;
    m_groupsLayout = new QVBoxLayout(m_body);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(2);
    layout->addWidget(m_body, 1);
    setFixedWidth(m_expandedWidth);
    connect(m_collapseButton, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
}

// The answer is the index just filled, 2 for the third item. Only the pointer is kept, so the
// action has to live as long as the pane uses it.
int TNavPane::addItem(QAction* action) {
    m_items.append(action);
    connect(action, &QAction::changed, this, &TNavPane::itemsChanged);
    emit itemsChanged();
    return m_items.size() - 1;
}

TNavGroup* TNavPane::addGroup(const QString& caption) {
    // The group is created without a parent; adding it to the layout places it under the pane's
    // body.
    auto* group = new TNavGroup(*this, caption);
    m_groups.append(group);
    m_groupsLayout->addWidget(group, 1);
    return group;
}

void TNavPane::setCollapsed(bool collapsed) {
    // Setting the present state again sends no collapsedChanged.
    if (collapsed == m_collapsed) return;
    m_collapsed = collapsed;
    m_body->setVisible(!collapsed);
    // The collapsed strip is 28 pixels wide, so only the button that expands it again stays.
    m_title->setVisible(!collapsed);
    m_collapseButton->setText(collapsed ? QStringLiteral("\u00BB") : QStringLiteral("\u00AB"));
    setFixedWidth(collapsed ? 28 : m_expandedWidth);
    emit collapsedChanged(collapsed);
}

// --- stored links ------------------------------------------------------------------------

void SaveNavBarGroupLinks(TMyIniFile& ini, const TNavGroup& group, const QString& section) {
    // Without erasing, a shorter list would leave old link keys behind. Links 3 and 0 are stored
    // as LinkCount=2, Link0ItemIndex=3, Link1ItemIndex=0.
    ini.EraseSection(section);
    ini.WriteInteger(section, QStringLiteral("LinkCount"), int(group.links().size()));
    for (int i = 0; i < group.links().size(); ++i)
        ini.WriteInteger(section, QStringLiteral("Link%1ItemIndex").arg(i), group.links().at(i));
}

void LoadNavBarGroupLinks(const TMyIniFile& ini, TNavPane& pane, TNavGroup& group, const QString& section) {
    // Clearing and each link added send linksChanged, so a listener sees the group fill step by
    // step.
    group.clearLinks();
    const int count = ini.ReadInteger(section, QStringLiteral("LinkCount"), 0);
    for (int i = 0; i < count; ++i) {
        // A missing key reads as -1, for which the pane has no item, so it is skipped like any
        // position that no longer exists.
        const int index = ini.ReadInteger(section, QStringLiteral("Link%1ItemIndex").arg(i), -1);
        QAction* action = pane.item(index);
        if (action && action->isEnabled()) group.addLink(index);
    }
}

} // namespace kv::ui
