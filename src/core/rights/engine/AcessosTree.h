#pragma once

#include <QString>
#include <QVector>
#include <array>
#include <functional>

namespace kv {
class CommandRegistry;
namespace db {
class Transaction;
}
} // namespace kv

// The rights tree of the users window, without its view: one node for every id that
// some command checks, placed under headings made from the classic menus (and the
// sub-menus) where the command carrying the id stands. Headings carry no id and are
// never written; every id node holds the six flags of one USER_ACESSOS row.
class TAcessosTree {
public:
    // The check columns, in the order of USER_ACESSOS and of the view.
    enum Flag { Acede, Cria, Elimina, Altera, Imprime, Exporta };
    static constexpr int kFlags = 6;
    static const std::array<const char*, kFlags>& FlagColumns();  // "ACEDE" …
    static const std::array<const char*, kFlags>& FlagCaptions(); // "Acede?" …

    struct Node {
        QString caption;
        int id = 0; // 0: a heading
        int parent = -1;
        QVector<int> children;
        std::array<bool, kFlags> flags{};
        bool isHeading() const { return id == 0; }
    };

    // BuildAcessosTree: the nodes from the command table, in menu order.
    void Build(const kv::CommandRegistry& registry);

    int count() const { return int(m_nodes.size()); }
    const Node& node(int index) const { return m_nodes[index]; }
    QVector<int> roots() const { return m_roots; }
    // The node of a menu id (depth-first, first found), or -1.
    int FindId(int menuId) const;
    // Every id node, depth-first with children before their parent.
    QVector<int> IdNodesChildrenFirst() const;

    // --- ticks
    void ClearFlags();
    bool Flag(int index, int flag) const { return m_nodes[index].flags[flag]; }
    // Id nodes only; a heading takes no ticks.
    void SetFlag(int index, int flag, bool on);
    // "Marcar/Desmarcar a coluna toda": that flag of every id node.
    void SetColumn(int flag, bool on);
    // "Marcar/Desmarcar a linha toda": the six flags of the node; on a heading, of every
    // id node below it.
    void SetRow(int index, bool on);

    // --- storage (general database)
    // LoadAcessos: every flag cleared, then the user's rows put on their nodes; rows of
    // ids not in the tree are ignored.
    void Load(kv::db::Transaction& tr, int userId);
    // SaveAcessos: one row per id node (added or changed); rows of other ids stay.
    void Save(kv::db::Transaction& tr, int userId) const;

private:
    int addNode(const QString& caption, int id, int parent);
    void forEachIdBelow(int index, const std::function<void(Node&)>& f);

    QVector<Node> m_nodes;
    QVector<int> m_roots;
};
