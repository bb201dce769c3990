#pragma once

// Grids and trees filled or filtered from data sets.

#include <QString>

class QTreeWidget;
class QWidget;
class TMyDM;

namespace kv {
class DataSet;
class FilterCriteria;
namespace ui {
class TDBGrid;
}

// The company's filter settings on a grid's filter row: FILTROS_IMEDIATO (apply at once,
// else on leaving the cell) and FILTROS_IGNORA_CASE; a null setting leaves the grid as
// it is.
void ApplyCompanyFilterSettings(TMyDM& dm, ui::TDBGrid& grid);

// ApplyFilterCriteria under the hourglass cursor, with the grid's painting suspended.
void ApplyGridFilter(QWidget* grid, const FilterCriteria* criteria, DataSet* dataSet,
                     const QString& gridFilterText);

// Rebuilds the tree from a coded table: ID (dotted code, rows in code order), Texto,
// Texto_Completo and, when present, Fase. Columns: 0 Texto, 1 ID, 2 Texto_Completo,
// 3 Fase. A row whose parent is not there goes to the top level.
void FillTreeListFromDataSet(QTreeWidget* tree, DataSet& dataSet);

} // namespace kv
