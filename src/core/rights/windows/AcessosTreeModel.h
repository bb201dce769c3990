#pragma once

#include "core/rights/engine/AcessosTree.h"

#include <QAbstractItemModel>

// The tree in a view: "Operação", "ID" and the six check columns. Only id nodes take
// ticks; nodes with children are shown bold on the alternate-row colour.
class TAcessosTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TAcessosTreeModel(TAcessosTree& tree, QObject* parent = nullptr);

    TAcessosTree& tree() { return m_tree; }
    // Call after the tree was rebuilt or its ticks changed outside the model.
    void reload();
    int nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(int node, int column = 0) const;
    // Column of a flag in the view, and back (-1 when the column is no check column).
    static int columnOfFlag(int flag) { return flag + 2; }
    static int flagOfColumn(int column) {
        return column >= 2 && column < 2 + TAcessosTree::kFlags ? column - 2 : -1;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void SetColumn(int flag, bool on);
    void SetRow(int node, bool on);
    // The views redraw every tick (after a load).
    void ChecksChanged();

private:
    TAcessosTree& m_tree;
};
