#pragma once

// How a grid shows its data set, said once as data: which fields, in what order, under
// which captions and bands, with which look-ups, buttons, widths and summaries. Every
// window describes its grids this way and hands the view to AssignView.

#include "platform/ui/DBGrid.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace kv {
class DataSet;
namespace ui {

struct TGridViewColumn {
    QString field;
    QString caption; // empty: the field's own
    QString band;    // the caption of the band over it; bands follow the columns' order
    bool visible = true;
    bool readOnly = false;        // edited only through its buttons or by the window's rules
    QString lookup;               // a list of the lookup registry
    QStringList buttons;          // at the right of the cells
    bool buttonsEditable = false; // the rest of a cell with buttons is typed in
    int width = 0;                // pixels at the default font; 0: the grid's default
    bool checkBox = false;
    // A look-up column that also takes a typed text (upper case), shown as it is when
    // the list lacks it.
    bool freeText = false;
    // The editor's value reaches the field as soon as an item is chosen, not on leaving.
    bool immediatePost = false;
    GridSummary summary = GridSummary::None;
    QString style;            // a style of the grid's style model
    bool customizable = true; // false: out of the column chooser and the simple export
};

struct TGridView {
    // What happens to the data set's fields the view does not list.
    enum class Others {
        Hidden,      // hidden; the listed ones in the view's order
        ShownAfter,  // shown after the listed ones, which come first in the view's order
        ShownInPlace // shown; nothing is moved, the listed ones are only retouched
    };
    QString keyField;
    QVector<TGridViewColumn> columns;
    Others others = Others::Hidden;
    bool filterRow = false;
    bool filterCaseInsensitive = true;
    QString previewColumn;         // its text goes under each row
    std::optional<bool> autoWidth; // unset: as the grid has it

    void add(TGridViewColumn column) { columns.append(std::move(column)); }
    // The listed column of a field (nullptr: not listed).
    TGridViewColumn* column(const QString& field);
};

// Shows the grid's data set through the view. Columns the data set does not have are
// passed over, so one view serves a select with fewer fields.
void AssignView(TDBGrid& grid, const TGridView& view);
// The same after binding the grid to the data set.
void AssignView(TDBGrid& grid, const TGridView& view, DataSet* dataSet);

} // namespace ui
} // namespace kv
