#pragma once

namespace kv::ui {

class TDBGrid;

// The columns fitted to the grid: stretched to fill it when their own widths fit in it,
// at their own widths (the grid scrolling) when they do not.
void AutoFitColumns(TDBGrid& grid);

} // namespace kv::ui
