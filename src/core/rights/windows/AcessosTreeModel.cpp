/*
 * Shows a TAcessosTree in a Qt view: caption, id and one check column for each flag. The model
 * holds no data of its own; every index carries a node number in its internal id, and each
 * question is answered from the tree, which must outlive the model. A tick made in the view goes
 * through setData for one cell, while whole rows and columns change in the tree first and are then
 * announced by ChecksChanged.
 */
#include "core/rights/windows/AcessosTreeModel.h"

#include "platform/ui/Lookups.h"

#include <QColor>
#include <QFont>

using namespace kv;

TAcessosTreeModel::TAcessosTreeModel(TAcessosTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree) {}

// A rebuilt tree numbers its nodes anew, so indexes held by the views may point at other nodes.
// The reset makes the views drop them and ask again, which also loses what was expanded and
// selected.
void TAcessosTreeModel::reload() {
    beginResetModel();
    endResetModel();
}

// An invalid index stands for the invisible root and gives -1, the same value the tree uses for no
// parent.
int TAcessosTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? int(index.internalId()) : -1;
}

QModelIndex TAcessosTreeModel::indexOfNode(int node, int column) const {
    // The parent of a top-level node is -1 and ends here as an invalid index, which is how Qt
    // expects the top level to be told.
    if (node < 0 || node >= m_tree.count()) return {};
    const int parent = m_tree.node(node).parent;
    const QVector<int> siblings = parent < 0 ? m_tree.roots() : m_tree.node(parent).children;
    // The row is the position among the siblings, not the node number: node 12 as the third child
    // of its parent is row 2. At the top level the sorted list of roots decides.
    return createIndex(int(siblings.indexOf(node)), column, quintptr(node));
}

QModelIndex TAcessosTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const QVector<int> list = parent.isValid() ? m_tree.node(nodeOf(parent)).children : m_tree.roots();
    if (row < 0 || row >= list.size() || column < 0 || column >= columnCount()) return {};
    return createIndex(row, column, quintptr(list[row]));
}

QModelIndex TAcessosTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return indexOfNode(m_tree.node(nodeOf(child)).parent);
}

int TAcessosTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children; answering for the others would repeat the
    // branch under each column.
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(parent.isValid() ? m_tree.node(nodeOf(parent)).children.size() : m_tree.roots().size());
}

int TAcessosTreeModel::columnCount(const QModelIndex&) const {
    // Eight columns: 0 caption, 1 id, 2 to 7 the flags. Column 4 is flag 2, "Elimina?".
    return 2 + TAcessosTree::kFlags;
}

QVariant TAcessosTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TAcessosTree::Node& n = m_tree.node(nodeOf(index));
    const int flag = flagOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) return n.caption;
        if (index.column() == 1) return n.isHeading() ? QString() : QString::number(n.id);
        return {};
    case Qt::CheckStateRole:
        // Without a value for this role the view draws no check box, so headings and the two text
        // columns show none.
        if (flag < 0 || n.isHeading()) return {};
        return n.flags[flag] ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole:
        // Having children decides the bold type, not being a heading: a shared menu with an id of
        // its own is bold and takes ticks as well.
        if (!n.children.isEmpty()) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole: {
        // Branches stand out on the alternate-row colour of the grids.
        if (n.children.isEmpty()) return {};
        const QColor c = GridStyles::instance().get(QStringLiteral("cxStyleLinhaPar")).background;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return {};
    }
}

bool TAcessosTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int flag = flagOfColumn(index.column());
    const int node = nodeOf(index);
    // nodeOf gives -1 for an invalid index, and the test for it must come before the node is read.
    if (role != Qt::CheckStateRole || flag < 0 || node < 0 || m_tree.node(node).isHeading()) return false;
    // Only Checked sets the flag; any other state clears it.
    m_tree.SetFlag(node, flag, value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TAcessosTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The same condition as in setData, so that a box is offered just where a tick is accepted.
    if (flagOfColumn(index.column()) >= 0 && !m_tree.node(nodeOf(index)).isHeading())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TAcessosTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("Operação");
    if (section == 1) return QStringLiteral("ID");
    const int flag = flagOfColumn(section);
    return flag < 0 ? QVariant() : QVariant(QString::fromUtf8(TAcessosTree::FlagCaptions()[flag]));
}

void TAcessosTreeModel::ChecksChanged() {
    // dataChanged covers one block of cells under a single parent, so each group of siblings is
    // announced separately, and the walk goes on through column 0, where the children hang.
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        const int rows = rowCount(parent);
        if (rows == 0) return;
        emit dataChanged(index(0, 0, parent), index(rows - 1, columnCount() - 1, parent),
                         {Qt::CheckStateRole});
        for (int r = 0; r < rows; ++r) walk(index(r, 0, parent));
    };
    walk({});
}

void TAcessosTreeModel::SetColumn(int flag, bool on) {
    // The tree checks the flag and ignores one out of range; the views are told in either case.
    m_tree.SetColumn(flag, on);
    ChecksChanged();
}

void TAcessosTreeModel::SetRow(int node, bool on) {
    m_tree.SetRow(node, on);
    ChecksChanged();
}
