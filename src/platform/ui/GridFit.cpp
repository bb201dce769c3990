/*
 * Stretches the columns only when they fit; equal widths count as fitting.
 */
#include "platform/ui/GridFit.h"

#include "platform/ui/DBGrid.h"

namespace kv::ui {

void AutoFitColumns(TDBGrid& grid) {
    grid.setColumnAutoWidth(grid.clientWidth() >= grid.columnsNaturalWidth());
}

} // namespace kv::ui
