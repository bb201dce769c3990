#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QListWidget;
class QToolButton;
class QVBoxLayout;
class QLabel;

namespace kv {
class TMyIniFile;
}

namespace kv::ui {

class TNavPane;

// A group of the navigation pane: links to items of the pane, shown as icons.
class TNavGroup : public QWidget {
    Q_OBJECT
public:
    TNavGroup(TNavPane& pane, const QString& caption);
    QString caption() const { return m_caption; }
    // Links the item at that position of the pane; false (nothing linked) when the
    // position is outside the pane's items.
    bool addLink(int itemIndex);
    void removeLink(int linkIndex);
    void clearLinks();
    // The pane positions of the linked items, in link order.
    const QList<int>& links() const { return m_links; }
    QListWidget* view() const { return m_view; }

signals:
    void linksChanged();

private:
    void refresh();
    TNavPane& m_pane;
    QString m_caption;
    QList<int> m_links;
    QLabel* m_header;
    QListWidget* m_view;
};

// The navigation pane: a list of items (actions) and groups that link them. It can be
// collapsed to a narrow strip.
class TNavPane : public QWidget {
    Q_OBJECT
public:
    explicit TNavPane(QWidget* parent = nullptr);

    // Adds an item; answers its position, which groups link and settings store.
    int addItem(QAction* action);
    int itemCount() const { return m_items.size(); }
    QAction* item(int index) const { return m_items.value(index); }
    TNavGroup* addGroup(const QString& caption);
    const QList<TNavGroup*>& groups() const { return m_groups; }

    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    QToolButton* collapseButton() const { return m_collapseButton; }

signals:
    // Emitted when the user or the program collapses or expands the pane.
    void collapsedChanged(bool collapsed);
    void itemsChanged();

private:
    QList<QAction*> m_items;
    QList<TNavGroup*> m_groups;
    QVBoxLayout* m_groupsLayout;
    QWidget* m_body;
    QToolButton* m_collapseButton;
    QLabel* m_title;
    bool m_collapsed = false;
    int m_expandedWidth = 190;
};

// Stores a group's links: "LinkCount" and "Link<i>ItemIndex" = the item's position.
void SaveNavBarGroupLinks(TMyIniFile& ini, const TNavGroup& group, const QString& section);
// Removes the group's links and links again the stored positions that exist and whose
// item is enabled.
void LoadNavBarGroupLinks(const TMyIniFile& ini, TNavPane& pane, TNavGroup& group, const QString& section);

} // namespace kv::ui
