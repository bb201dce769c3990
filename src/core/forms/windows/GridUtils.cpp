/*
 * Filters data sets, sets up filter rows and builds trees, with the widget's painting held back
 * while rows change. UpdatesSuspended is shared by the filter and the tree code and restores
 * painting when the scope ends, also on an exception. The tree is built in one pass over the rows
 * and finds parents by their code, so a parent row must come before its children.
 */
#include "core/forms/windows/GridUtils.h"

#include "core/common/engine/Codes.h"
#include "core/common/engine/DataSetConditions.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/WaitCursor.h"

#include <QGuiApplication>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <optional>

namespace kv {

namespace {

// Suspends a widget's painting for a scope.
class UpdatesSuspended {
public:
    // Remembers the earlier state, so nested use or a widget already suspended is not switched on
    // too early.
    explicit UpdatesSuspended(QWidget* w) : m_w(w), m_was(w->updatesEnabled()) {
        m_w->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() { m_w->setUpdatesEnabled(m_was); }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    QWidget* m_w;
    bool m_was;
};

} // namespace

void ApplyGridFilter(QWidget* grid, const FilterCriteria* criteria, DataSet* dataSet,
                     const QString& gridFilterText) {
    kv::ui::WaitCursor wait;
    // Optional because the grid may be null; the criteria are applied either way.
    std::optional<UpdatesSuspended> frozen;
    if (grid) frozen.emplace(grid);
    ApplyFilterCriteria(criteria, dataSet, gridFilterText);
}

// Each setting is handled on its own. A value that is there is read as a number, 0 for off and
// anything else for on.
void ApplyCompanyFilterSettings(TMyDM& dm, ui::TDBGrid& grid) {
    if (const QVariant v = dm.GetTabGeralField(QStringLiteral("FILTROS_IMEDIATO"));
        !v.isNull() && v.isValid())
        grid.setFilterImmediate(v.toInt() != 0);
    if (const QVariant v = dm.GetTabGeralField(QStringLiteral("FILTROS_IGNORA_CASE"));
        !v.isNull() && v.isValid())
        grid.setFilterCaseInsensitive(v.toInt() != 0);
}

void FillTreeListFromDataSet(QTreeWidget* tree, DataSet& dataSet) {
    if (!tree) return;
    UpdatesSuspended frozen(tree);
    const bool wasOpen = dataSet.active();
    if (!wasOpen) dataSet.open();
    // Closes the data set on every way out, exceptions included, but only if it was opened here; a
    // caller's open data set stays open.
    struct Closer {
        DataSet& ds;
        bool close;
        ~Closer() {
            if (close) ds.close();
        }
    } closer{dataSet, !wasOpen};
    const int idField = dataSet.fieldByName(QStringLiteral("ID")).index();
    const int textField = dataSet.fieldByName(QStringLiteral("Texto")).index();
    const int fullField = dataSet.fieldByName(QStringLiteral("Texto_Completo")).index();
    // Looked up by index because Fase may be missing; a negative index then skips that column
    // below.
    const int phaseField = dataSet.fieldIndex(QStringLiteral("Fase"));
    dataSet.fetchAll();
    // The old nodes go only after the rows are fetched, so an exception up to here leaves the tree
    // as it was.
    tree->clear();
    QString previousCode;
    QTreeWidgetItem* previousNode = nullptr;
    for (int row = 0; row < dataSet.recordCount(); ++row) {
        const QString code = dataSet.rowValue(row, idField).toString();
        QTreeWidgetItem* parent = nullptr;
        if (code.contains(QLatin1Char('.'))) {
            const QString parentCode = GetParentCode(code);
            // The previous row is tried first to spare a search. With rows 1, 1.1, 1.2, the parent
            // of 1.1 is the row just added, while for 1.2 the previous row is 1.1 and the tree is
            // searched for 1.
            parent = parentCode == previousCode ? previousNode : FindTreeListNode(tree, parentCode);
        }
        // A row whose parent is missing starts at the top level rather than being lost.
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, dataSet.rowValue(row, textField).toString());
        node->setText(1, code);
        node->setText(2, dataSet.rowValue(row, fullField).toString());
        if (phaseField >= 0 && tree->columnCount() > 3)
            node->setData(3, Qt::DisplayRole, dataSet.rowValue(row, phaseField).toInt());
        previousCode = code;
        previousNode = node;
    }
}

} // namespace kv
