#pragma once

#include "platform/report/GridReport.h"

class QTableView;
class QTreeWidget;
class QWidget;

namespace kv::ui {

class TDBGrid;

// The columns of a grid as the user sees them: visible ones in their order, with
// their captions, widths and footer texts.
QVector<kv::report::GridPrintColumn> GridPrintColumns(const TDBGrid& grid);

// The print preview of a grid (title, header, company name), from which it prints or
// goes to PDF. False when the grid has no data set open.
bool PreviewGrid(TDBGrid& grid, const QString& title, const QString& header, const QString& company = {},
                 QWidget* parent = nullptr);

// The same for a table as shown (a pivot): its visible columns and rows, each cell as
// it reads.
void PreviewTableView(const QTableView& table, const QString& title, const QString& header,
                      const QString& company = {}, QWidget* parent = nullptr);

// The same for a tree list as shown: its visible columns, every node (children under
// their parent, indented by level in the first column).
void PreviewTreeList(const QTreeWidget& tree, const QString& title, const QString& header,
                     const QString& company = {}, QWidget* parent = nullptr);

// A chart on one landscape page under the same heading (company, header, title).
void PreviewChart(QWidget& chart, const QString& title, const QString& header, const QString& company = {},
                  QWidget* parent = nullptr);

} // namespace kv::ui
