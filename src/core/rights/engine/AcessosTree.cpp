/*
 * Builds the tree of rights from the command table and moves the ticks between it and the
 * USER_ACESSOS rows. PathFinder turns a command's places into a chain of headings, and Build
 * merges equal chains by key, so that commands of the same menu share their headings. Nodes live
 * in one flat vector and refer to each other by index, which stays valid until the next Build.
 * Build comes first: Load and Save work on the id nodes it made, and Load drops the rows whose id
 * has no node.
 */
#include "core/rights/engine/AcessosTree.h"

#include "core/CoreSql.h"

#include "core/shell/engine/Commands.h"
#include "platform/db/Db.h"

#include <QHash>
#include <algorithm>

using namespace kv;
using namespace kv::db;

namespace {

// "&Ficheiros" → "Ficheiros", "Custos && Receitas" → "Custos & Receitas".
QString menuText(const QString& caption) {
    // A doubled ampersand gives one and skips its second half; a single one marks the shortcut
    // letter and is dropped.
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

// One heading on the way from the top of the tree to a command.
struct Step {
    // Tells headings of the same caption apart by their whole way down, with the raw captions: the
    // sub-menu "&Listas" under "&Ficheiros" has the key "menu:&Ficheiros>&Listas" and the caption
    // "Listas".
    QString key;
    QString caption;
};

// Finds the headings above a command. Shared menus can stand in other menus, so ofPlace and
// ofCommand call each other by way of ofMenuRow until they reach a root. It keeps a reference to
// the registry, which must outlive it.
class PathFinder {
public:
    explicit PathFinder(const CommandRegistry& registry) : m_registry(registry) {
        for (const TClassicMenu& m : ClassicMenus()) m_classic << QString::fromUtf8(m.caption);
    }

    bool isClassic(const QString& root) const { return m_classic.contains(root); }

    // The headings of a place: its root (a classic menu, the application menu or a
    // shared menu with its own way up) and the sub-menus below it.
    QList<Step> ofPlace(const TCommandPlace& place, int depth = 0) const {
        QList<Step> steps;
        if (isClassic(place.root) || place.root == QString::fromUtf8(kAppMenuRoot)) {
            // The prefixes "menu:", "row:" and "tab:" keep a menu, a shared menu and a ribbon tab
            // of the same name from becoming one heading.
            steps.append({QStringLiteral("menu:") + place.root, menuText(place.root)});
        } else if (const TCommand* row = m_registry.commandByKey(place.root);
                   row && row->kind == TCommandKind::Menu && depth < 8) {
            // Set when the shared menu has no place of its own. Its items then stand directly
            // under the headings of the button's command, and the menu gets no heading itself.
            bool beside = false;
            steps = ofMenuRow(*row, depth + 1, &beside);
            if (!beside) steps.append({QStringLiteral("row:") + place.root, menuText(row->text())});
        } else {
            steps.append({QStringLiteral("menu:") + place.root, menuText(place.root)});
        }
        for (const QString& sub : place.path)
            steps.append({steps.last().key + QLatin1Char('>') + sub, menuText(sub)});
        return steps;
    }

    // Where a command stands: its first place reached from a classic menu, else its
    // first menu place, else its first ribbon place; none for a command without places.
    QList<Step> ofCommand(const TCommand& command, int depth = 0) const {
        // All menu places are worked out before one is chosen, because a place in a shared menu
        // may also lead up to a classic menu. mid(5) cuts the "menu:" prefix off the first key to
        // get the root back.
        const QList<TCommandPlace> menus = command.menuPlaces();
        QList<QList<Step>> candidates;
        for (const TCommandPlace& p : menus) candidates.append(ofPlace(p, depth));
        for (const QList<Step>& c : candidates)
            if (!c.isEmpty() && c.first().key.startsWith(QStringLiteral("menu:")) &&
                isClassic(c.first().key.mid(5)))
                return c;
        if (!candidates.isEmpty()) return candidates.first();
        const QList<TCommandPlace> ribbon = command.ribbonPlaces();
        if (!ribbon.isEmpty()) {
            QList<Step> steps{{QStringLiteral("tab:") + ribbon.first().root, menuText(ribbon.first().root)}};
            for (const QString& sub : ribbon.first().path)
                steps.append({steps.last().key + QLatin1Char('>') + sub, menuText(sub)});
            return steps;
        }
        return {};
    }

private:
    // A shared menu without a place of its own is the arrow menu of a button: its items
    // stand beside that button's command.
    QList<Step> ofMenuRow(const TCommand& row, int depth, bool* beside) const {
        *beside = false;
        // A shared menu with places is followed like a command. Otherwise the command that drops
        // it down is looked for, first in the command table and then among the home buttons; with
        // neither, the list is empty.
        if (!row.menuPlaces().isEmpty() || !row.ribbonPlaces().isEmpty()) return ofCommand(row, depth);
        *beside = true;
        for (const TCommand& c : Commands())
            if (c.dropDown && qstrcmp(c.dropDown, row.key) == 0) return ofCommand(c, depth);
        for (const THomeButton& b : HomeButtons())
            if (b.popup && qstrcmp(b.popup, row.key) == 0)
                if (const TCommand* c = m_registry.commandByKey(QString::fromLatin1(b.command)))
                    return ofCommand(*c, depth);
        return {};
    }

    // Raw captions, ampersands included, since the roots of places are compared with them
    // unchanged.
    const CommandRegistry& m_registry;
    QStringList m_classic;
};

} // namespace

// Indexed by Flag. Save also uses these names as query parameters, so order and spelling must
// agree with the enum and with the update statement.
const std::array<const char*, TAcessosTree::kFlags>& TAcessosTree::FlagColumns() {
    static const std::array<const char*, kFlags> columns{"ACEDE",  "CRIA",    "ELIMINA",
                                                         "ALTERA", "IMPRIME", "EXPORTA"};
    return columns;
}

const std::array<const char*, TAcessosTree::kFlags>& TAcessosTree::FlagCaptions() {
    static const std::array<const char*, kFlags> captions{"Acede?",  "Cria?",    "Elimina?",
                                                          "Altera?", "Imprime?", "Exporta?"};
    return captions;
}

// The parent must already be in the vector, or be -1 for the top level. It is reached by index
// after the append, as growing the vector may move the nodes.
int TAcessosTree::addNode(const QString& caption, int id, int parent) {
    Node n;
    n.caption = caption;
    n.id = id;
    n.parent = parent;
    m_nodes.append(n);
    const int index = int(m_nodes.size()) - 1;
    if (parent < 0)
        m_roots.append(index);
    else
        m_nodes[parent].children.append(index);
    return index;
}

void TAcessosTree::Build(const CommandRegistry& registry) {
    m_nodes.clear();
    m_roots.clear();
    const PathFinder paths(registry);
    // Heading key to node index, so a heading is made once, by the first command that needs it.
    QHash<QString, int> byKey;
    for (const TRightEntry& entry : registry.allRightIds()) {
        int parent = -1;
        // Walks down from the top, each step becoming the parent of the next. A command without
        // places has no steps, so its node stands at the top level.
        for (const Step& step : paths.ofCommand(*entry.command)) {
            auto it = byKey.constFind(step.key);
            parent = it != byKey.constEnd() ? *it : addNode(step.caption, 0, parent);
            byKey.insert(step.key, parent);
        }
        // A shared menu that carries the id itself becomes the node of its items.
        const bool isMenuRow = entry.command->kind == TCommandKind::Menu && entry.command->menuId == entry.id;
        const QString rowKey = QStringLiteral("row:") + QString::fromLatin1(entry.command->key);
        // An item of this menu came first and already made its heading. That node takes the id and
        // keeps its children, instead of a second node with the same caption appearing beside it.
        if (isMenuRow && byKey.contains(rowKey)) {
            Node& n = m_nodes[byKey.value(rowKey)];
            n.id = entry.id;
            n.caption = menuText(entry.caption);
            continue;
        }
        const int index = addNode(menuText(entry.caption), entry.id, parent);
        // The menu came before its items: registered under its row key, it is found as their
        // heading later.
        if (isMenuRow) byKey.insert(rowKey, index);
    }
    // The top level in the order of the classic menu bar, then the rest as found.
    QStringList order;
    for (const TClassicMenu& m : ClassicMenus()) order << menuText(QString::fromUtf8(m.caption));
    // Captions that are no classic menu share the rank after the last one. With five classic
    // menus, the third has rank 2 and the others rank 5; the stable sort leaves those as they were
    // found. Only the list of roots is reordered, so node indexes hold.
    std::stable_sort(m_roots.begin(), m_roots.end(), [&](int a, int b) {
        const auto rank = [&](int i) {
            const qsizetype r = order.indexOf(m_nodes[i].caption);
            return r < 0 ? order.size() : r;
        };
        return rank(a) < rank(b);
    });
}

int TAcessosTree::FindId(int menuId) const {
    // Headings have id 0, so a search for 0 would otherwise answer the first heading.
    if (menuId == 0) return -1;
    // Roots and children are pushed in reverse, so that the last one taken is the leftmost and the
    // search meets nodes in the order the tree shows them.
    QVector<int> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.isEmpty()) {
        const int i = stack.takeLast();
        if (m_nodes[i].id == menuId) return i;
        const QVector<int>& ch = m_nodes[i].children;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.append(*it);
    }
    return -1;
}

QVector<int> TAcessosTree::IdNodesChildrenFirst() const {
    QVector<int> out;
    const std::function<void(int)> walk = [&](int i) {
        for (int c : m_nodes[i].children) walk(c);
        if (!m_nodes[i].isHeading()) out.append(i);
    };
    for (int r : m_roots) walk(r);
    return out;
}

void TAcessosTree::ClearFlags() {
    for (Node& n : m_nodes) n.flags.fill(false);
}

void TAcessosTree::SetFlag(int index, int flag, bool on) {
    // A wrong index or flag, or a heading, is passed over without a word.
    if (index < 0 || index >= count() || flag < 0 || flag >= kFlags || m_nodes[index].isHeading()) return;
    m_nodes[index].flags[flag] = on;
}

void TAcessosTree::SetColumn(int flag, bool on) {
    if (flag < 0 || flag >= kFlags) return;
    for (Node& n : m_nodes)
        if (!n.isHeading()) n.flags[flag] = on;
}

// Recursive, children first, and it includes the start node itself when that has an id.
void TAcessosTree::forEachIdBelow(int index, const std::function<void(Node&)>& f) {
    for (int c : m_nodes[index].children) forEachIdBelow(c, f);
    if (!m_nodes[index].isHeading()) f(m_nodes[index]);
}

void TAcessosTree::SetRow(int index, bool on) {
    if (index < 0 || index >= count()) return;
    // An id node that is also a menu changes only its own flags; its items keep theirs. Only a
    // heading passes the ticks down, at any depth.
    if (!m_nodes[index].isHeading())
        m_nodes[index].flags.fill(on);
    else
        forEachIdBelow(index, [on](Node& n) { n.flags.fill(on); });
}

void TAcessosTree::Load(Transaction& tr, int userId) {
    ClearFlags();
    Query q(tr, CoreSql("AcessosTree.SelectUserAcessos"));
    q.setParam(QStringLiteral("USER_ID"), userId);
    q.execute();
    while (q.next()) {
        const int node = FindId(q.value(0).toInt());
        if (node < 0) continue;
        // Column 0 is the menu id and columns 1 to 6 are the flags in the order of Flag, hence f +
        // 1. NULL counts as not ticked.
        for (int f = 0; f < kFlags; ++f)
            m_nodes[node].flags[f] = !q.isNull(f + 1) && q.value(f + 1).toInt() != 0;
    }
}

// Writes every id node, those without ticks too, so that a right taken away reaches the table.
// Neither Load nor Save commits; that is left to the owner of the transaction.
void TAcessosTree::Save(Transaction& tr, int userId) const {
    Query q(tr, CoreSql("AcessosTree.UpdateUserAcessos"));
    for (int i : IdNodesChildrenFirst()) {
        q.setParam(QStringLiteral("USER_ID"), userId);
        q.setParam(QStringLiteral("MENU_ID"), m_nodes[i].id);
        for (int f = 0; f < kFlags; ++f)
            q.setParam(QString::fromLatin1(FlagColumns()[f]), m_nodes[i].flags[f] ? 1 : 0);
        q.execute();
    }
}
