#pragma once

// The coded trees (rubrics, bank rubrics, article families and sub-families, archive
// categories, equipment rubrics): a table whose ID is a dotted code giving the row's
// place ("001", "001.00", "001.00.03"). The tree is edited in memory and written by
// SaveTree in one transaction; codes are given to new nodes only when saved.

#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kv::db {
class Database;
}

namespace kv {

// The tables by kind (1 to 6): table, caption, whether the phase column is shown.
struct TRubricasKind {
    int tipoCat;
    const char* table;
    const char* caption; // UTF-8
    bool showFase;
};
// Null for a kind outside 1-6.
const TRubricasKind* RubricasKind(int tipoCat);

// A level already holds its 100 codes (00 to 99).
class TRubricaLevelFull : public std::runtime_error {
public:
    TRubricaLevelFull();
};

class TRubricaNode {
public:
    QString Id; // empty until saved
    QString Texto;
    QString TextoCompleto;
    int Fase = 0;

    TRubricaNode* Parent() const { return m_parent; } // null for the invisible root
    const std::vector<std::unique_ptr<TRubricaNode>>& Children() const { return m_children; }
    bool HasChildren() const { return !m_children.empty(); }
    int Depth() const; // 0 for a top-level node

    // A row of the table.
    struct Stored {
        QString texto, textoCompleto, parentId;
        int fase = 0, nivel = 0, tipo = 0;
        bool operator==(const Stored&) const = default;
    };

private:
    friend class TRubricasTree;
    TRubricaNode* m_parent = nullptr;
    std::vector<std::unique_ptr<TRubricaNode>> m_children;
    // The row as the table holds it; none for a node not stored yet.
    std::unique_ptr<Stored> m_stored;
};

class TRubricasTree {
public:
    static constexpr int kMaxChildren = 100;
    static QString LevelFullMessage();

    explicit TRubricasTree(kv::db::Database& db);
    ~TRubricasTree();

    // Reads the kind's table: rows in code order, each under the node of its code less
    // the last level, or at the top level when that is not there. Throws DbError or
    // std::invalid_argument for an unknown kind.
    void Load(int tipoCat);
    const TRubricasKind& Kind() const { return *m_kind; }

    TRubricaNode& Root() { return m_root; }
    const TRubricaNode& Root() const { return m_root; }
    int NodeCount() const;

    // A new last child of `parent` (null: a top-level node); null, with a message, when
    // the level is full.
    TRubricaNode* AddNode(TRubricaNode* parent);
    void SetTexto(TRubricaNode& node, const QString& texto);
    void SetFase(TRubricaNode& node, int fase);
    // Only a leaf goes; its stored row is deleted by the next save.
    bool CanDelete(const TRubricaNode* node) const { return node && node != &m_root && !node->HasChildren(); }
    bool DeleteNode(TRubricaNode* node);

    bool IsChanged() const { return m_changed; }
    // What the next save writes, for the rights it needs.
    struct Pending {
        bool inserts = false; // new nodes
        bool edits = false;   // stored nodes whose designation or phase changed
        bool deletions = false;
    };
    Pending PendingChanges() const;

    // Writes the deletions, then every new or changed node top-down, one statement per
    // row, and commits. On failure rolls back, reports it and keeps the edits (and any
    // codes given) for another try.
    bool SaveTree();
    // Statements the last successful save ran.
    int LastSaveStatements() const { return m_lastStatements; }

    // The highest last-level number used under the node's parent, -1 when none has a
    // code; throws std::invalid_argument for a code whose last level is not a number.
    static int GetMaxSiblingNumber(const TRubricaNode& node);
    // Gives the node its code when it has none (throws TRubricaLevelFull past 99 under a
    // parent) and recomputes its full text from its parent's.
    static void AssignNodeCode(TRubricaNode& node);

private:
    class Writer;
    void SaveTreeChildren(TRubricaNode& parent, Writer& writer);
    static void CollectPending(const TRubricaNode& node, Pending& pending);
    static void MarkStored(TRubricaNode& node);
    static TRubricaNode::Stored RowOf(const TRubricaNode& node);

    kv::db::Database& m_db;
    const TRubricasKind* m_kind = nullptr;
    TRubricaNode m_root;
    std::vector<QString> m_deleted; // stored codes of deleted nodes
    bool m_changed = false;
    int m_lastStatements = 0;
};

} // namespace kv
