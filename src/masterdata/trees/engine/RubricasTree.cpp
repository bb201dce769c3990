/*
 * Keeps a coded table as a tree of nodes in memory. Load builds the nodes from the rows and gives
 * each a snapshot of its row; the editing methods change nodes and set m_changed. SaveTree runs
 * the deletions, walks the tree from the top giving codes and full texts, and writes the rows that
 * differ from their snapshots. After the commit the snapshots are renewed, so the next save starts
 * from what the table holds.
 */
#include "masterdata/trees/engine/RubricasTree.h"

#include "core/common/engine/Codes.h"
#include "platform/data/Messages.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <algorithm>

using namespace kv::db;

namespace kv {

namespace {

// The table names are put into the SQL text itself, not passed as parameters, so they have to come
// from this fixed list.
const TRubricasKind kKinds[] = {
    {1, "TAB_BANCOS_RUBRICAS", "Tabela de Rúbricas Bancárias", false},
    {2, "TAB_RUBRICAS", "Tabela de Rúbricas", true},
    {3, "TAB_FAMILIAS", "Tabela de Famílias de Artigos", false},
    {4, "TAB_SUB_FAMILIAS", "Tabela de Sub-Famílias de Artigos", false},
    {5, "TAB_CATEGORIAS_ARQUIVO", "Tabela de Categorias de Arquivo", false},
    {6, "TAB_RUBRICAS_EQ", "Tabela de Rúbricas de Custos de Equipamentos", false},
};

QString TableName(const TRubricasKind& kind) {
    return QString::fromLatin1(kind.table);
}

// Adds to n without resetting it and leaves out the node it starts from, so a count from the root
// omits the root.
void Count(const TRubricaNode& node, int& n) {
    for (const auto& c : node.Children()) {
        ++n;
        Count(*c, n);
    }
}

} // namespace

const TRubricasKind* RubricasKind(int tipoCat) {
    for (const TRubricasKind& k : kKinds)
        if (k.tipoCat == tipoCat) return &k;
    return nullptr;
}

TRubricaLevelFull::TRubricaLevelFull() : std::runtime_error("level full") {}

int TRubricaNode::Depth() const {
    // Starts at -1 because the invisible root is counted as a step: a top-level node gives 0, its
    // child 1.
    int depth = -1;
    for (const TRubricaNode* p = m_parent; p; p = p->m_parent) ++depth;
    return depth;
}

QString TRubricasTree::LevelFullMessage() {
    return QStringLiteral("Nível completo: máximo de 100 elementos");
}

TRubricasTree::TRubricasTree(Database& db) : m_db(db) {}
TRubricasTree::~TRubricasTree() = default;

void TRubricasTree::Load(int tipoCat) {
    const TRubricasKind* kind = RubricasKind(tipoCat);
    if (!kind) throw std::invalid_argument("unknown tree table kind");
    // An unknown kind has thrown by now with the old tree intact. From here the old nodes are
    // destroyed, so pointers to them must no longer be used.
    m_kind = kind;
    m_root.m_children.clear();
    m_deleted.clear();
    m_changed = false;

    Transaction tr(m_db, TransactionOptions::reading());
    // The order by ID brings "001" before "001.00", so a parent is already in place when its
    // children are read.
    Query q(tr, QStringLiteral(
                    "SELECT ID, TEXTO, TEXTO_COMPLETO, FASE, NIVEL, TIPO, PARENT_ID FROM %1 ORDER BY ID")
                    .arg(TableName(*kind)));
    q.execute();
    QHash<QString, TRubricaNode*> byCode;
    TRubricaNode* previous = nullptr;
    while (q.next()) {
        auto node = std::make_unique<TRubricaNode>();
        node->Id = q.value(0).toString();
        node->Texto = q.value(1).toString();
        node->TextoCompleto = q.value(2).toString();
        node->Fase = q.value(3).toInt();
        // Level, type and parent are kept as read, not recomputed, so a row that disagrees with
        // its place in the tree is updated by the next save.
        node->m_stored = std::make_unique<TRubricaNode::Stored>(
            TRubricaNode::Stored{node->Texto, node->TextoCompleto, q.value(6).toString(), node->Fase,
                                 q.value(4).toInt(), q.value(5).toInt()});
        TRubricaNode* parent = &m_root;
        if (node->Id.contains(QLatin1Char('.'))) {
            const QString parentCode = GetParentCode(node->Id);
            // After "001" comes "001.00", whose parent is the previous row; for "001.01" the
            // previous row is "001.00", so the parent is found by code.
            if (previous && previous->Id == parentCode)
                parent = previous;
            else if (TRubricaNode* found = byCode.value(parentCode))
                parent = found;
            // A row whose parent is missing starts at the top level rather than being lost.
        }
        node->m_parent = parent;
        // The pointer is taken before the move below empties node. It stays good as the vectors
        // grow, since the nodes live on the heap.
        previous = node.get();
        byCode.insert(node->Id, previous);
        parent->m_children.push_back(std::move(node));
    }
    tr.commit();
}

int TRubricasTree::NodeCount() const {
    int n = 0;
    Count(m_root, n);
    return n;
}

TRubricaNode* TRubricasTree::AddNode(TRubricaNode* parent) {
    if (!parent) parent = &m_root;
    // The top level has no limit here; under a parent the 101st child is refused.
    if (parent != &m_root && int(parent->m_children.size()) >= kMaxChildren) {
        ReportWarning(LevelFullMessage());
        return nullptr;
    }
    auto node = std::make_unique<TRubricaNode>();
    node->m_parent = parent;
    parent->m_children.push_back(std::move(node));
    m_changed = true;
    return parent->m_children.back().get();
}

void TRubricasTree::SetTexto(TRubricaNode& node, const QString& texto) {
    // An editor closed without a change ends here and does not mark the tree as changed.
    if (node.Texto == texto) return;
    node.Texto = texto;
    m_changed = true;
}

void TRubricasTree::SetFase(TRubricaNode& node, int fase) {
    if (node.Fase == fase) return;
    node.Fase = fase;
    m_changed = true;
}

bool TRubricasTree::DeleteNode(TRubricaNode* node) {
    if (!CanDelete(node)) return false;
    // The snapshot is tested, not the code: a failed save can leave a code on a node that has no
    // row to delete.
    if (node->m_stored) m_deleted.push_back(node->Id);
    auto& siblings = node->m_parent->m_children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == node) {
            // This destroys the node and spoils the iterator, so the loop has to stop here.
            siblings.erase(it);
            break;
        }
    m_changed = true;
    return true;
}

void TRubricasTree::CollectPending(const TRubricaNode& node, Pending& pending) {
    for (const auto& c : node.m_children) {
        // A renamed node also alters the full texts below it, but just the node itself counts as
        // an edit.
        if (!c->m_stored)
            pending.inserts = true;
        else if (c->Texto != c->m_stored->texto || c->Fase != c->m_stored->fase)
            pending.edits = true;
        CollectPending(*c, pending);
    }
}

TRubricasTree::Pending TRubricasTree::PendingChanges() const {
    Pending p;
    p.deletions = !m_deleted.empty();
    CollectPending(m_root, p);
    return p;
}

int TRubricasTree::GetMaxSiblingNumber(const TRubricaNode& node) {
    int highest = -1;
    if (!node.m_parent) return highest;
    for (const auto& sibling : node.m_parent->m_children) {
        // New siblings without a code are passed over. The result is then -1 if none has one, and
        // the first child gets number 0.
        if (sibling->Id.isEmpty()) continue;
        bool ok = false;
        const int n = GetCodeLastLevel(sibling->Id).toInt(&ok);
        if (!ok) throw std::invalid_argument("tree code with a last level that is not a number");
        highest = std::max(highest, n);
    }
    return highest;
}

void TRubricasTree::AssignNodeCode(TRubricaNode& node) {
    const TRubricaNode* parent = node.m_parent;
    const bool top = !parent || !parent->m_parent;
    if (node.Id.isEmpty()) {
        // Numbering goes on from the highest code and does not fill gaps: beside "001.00" and
        // "001.02" the new node becomes "001.03". At the top level three digits are used, as in
        // "003".
        const int next = GetMaxSiblingNumber(node) + 1;
        if (top)
            node.Id = QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
        else if (next >= kMaxChildren)
            throw TRubricaLevelFull();
        else
            node.Id = parent->Id + QLatin1Char('.') + QStringLiteral("%1").arg(next, 2, 10, QLatin1Char('0'));
    }
    // The parent's full text has to be up to date already: "A" with a child "B" gives "A::B". An
    // empty parent text adds no "::".
    node.TextoCompleto = top || parent->TextoCompleto.isEmpty()
                             ? node.Texto
                             : parent->TextoCompleto + QStringLiteral("::") + node.Texto;
}

// The row a node is written as. Top-level rows keep the parent they have.
TRubricaNode::Stored TRubricasTree::RowOf(const TRubricaNode& node) {
    const TRubricaNode* parent = node.m_parent;
    const bool top = !parent || !parent->m_parent;
    const QString parentId = top ? (node.m_stored ? node.m_stored->parentId : QString()) : parent->Id;
    // The type is 1 for a node with children, so a stored leaf that gets its first child is itself
    // written again.
    return {node.Texto, node.TextoCompleto, parentId, node.Fase, node.Depth(), node.HasChildren() ? 1 : 0};
}

// The statements of a save, prepared once and run for each row that needs one.
class TRubricasTree::Writer {
public:
    Writer(Transaction& tr, const QString& table)
        : insert(tr,
                 QStringLiteral("INSERT INTO %1 (ID, TEXTO, TEXTO_COMPLETO, NIVEL, FASE, TIPO, PARENT_ID) "
                                "VALUES (:ID, :TEXTO, :TEXTO_COMPLETO, :NIVEL, :FASE, :TIPO, :PARENT_ID)")
                     .arg(table)),
          update(tr, QStringLiteral(
                         "UPDATE %1 SET TEXTO = :TEXTO, TEXTO_COMPLETO = :TEXTO_COMPLETO, NIVEL = :NIVEL, "
                         "FASE = :FASE, TIPO = :TIPO, PARENT_ID = :PARENT_ID WHERE ID = :ID")
                         .arg(table)),
          remove(tr, QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(table)) {}

    // SaveTreeNode: the node's row as it is now, when it differs from the stored one.
    void Save(const TRubricaNode& node, const TRubricaNode::Stored* stored) {
        const TRubricaNode::Stored row = RowOf(node);
        // The full text is part of the comparison, so renaming a parent rewrites the rows below it
        // too.
        if (stored && row == *stored) return;
        Query& q = stored ? update : insert;
        q.setParam(QStringLiteral("ID"), node.Id);
        q.setParam(QStringLiteral("TEXTO"), row.texto);
        q.setParam(QStringLiteral("TEXTO_COMPLETO"), row.textoCompleto);
        q.setParam(QStringLiteral("NIVEL"), row.nivel);
        q.setParam(QStringLiteral("FASE"), row.fase);
        q.setParam(QStringLiteral("TIPO"), row.tipo);
        // A missing parent is written as NULL, not as an empty text.
        q.setParam(QStringLiteral("PARENT_ID"), row.parentId.isEmpty() ? QVariant() : QVariant(row.parentId));
        q.execute();
        ++statements;
    }
    void Delete(const QString& id) {
        remove.setParam(QStringLiteral("ID"), id);
        remove.execute();
        ++statements;
    }

    Query insert, update, remove;
    int statements = 0;
};

// A node is finished before its children, whose codes and full texts build on its own and whose
// rows name it in PARENT_ID.
void TRubricasTree::SaveTreeChildren(TRubricaNode& parent, Writer& writer) {
    for (const auto& c : parent.m_children) {
        AssignNodeCode(*c);
        writer.Save(*c, c->m_stored.get());
        SaveTreeChildren(*c, writer);
    }
}

void TRubricasTree::MarkStored(TRubricaNode& node) {
    for (const auto& c : node.m_children) {
        // RowOf still reads the old snapshot's parent for a top-level node; the old one is
        // released after the new one is built.
        c->m_stored = std::make_unique<TRubricaNode::Stored>(RowOf(*c));
        MarkStored(*c);
    }
}

bool TRubricasTree::SaveTree() {
    if (!m_kind) return false;
    try {
        Transaction tr(m_db, TransactionOptions::writing());
        tr.start();
        Writer writer(tr, TableName(*m_kind));
        // Deletions run first, so a code they free can be used again by a new node in the same
        // save. As only leaves can be deleted, a child's code stands in the list before its
        // parent's.
        for (const QString& id : m_deleted) writer.Delete(id);
        SaveTreeChildren(m_root, writer);
        tr.commit();
        m_lastStatements = writer.statements;
    } catch (const TRubricaLevelFull&) {
        ReportError(LevelFullMessage());
        return false;
    } catch (const std::exception&) {
        ReportError(QStringLiteral("Ocorreu um erro ao guardar dados."));
        return false;
    }
    // Reached only after the commit; a failed save keeps the list of deletions and the old
    // snapshots, so a retry writes the same rows again.
    m_deleted.clear();
    MarkStored(m_root);
    m_changed = false;
    return true;
}

} // namespace kv
