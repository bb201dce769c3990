#pragma once

// A grid's layout as the stored INI text (platform/data/GridLayout.h): the grid's bands
// and columns, widths, order, visibility, captions, sort, preview column and auto-width,
// with what it keeps without drawing it yet. A banded view writes its bands; a table
// view writes none.

#include "platform/data/GridLayout.h"

class QIODevice;

namespace kv::ui {

class TDBGrid;

// What the grid shows now, over what it keeps (new columns and bands take defaults).
TGridViewState GridViewStateOf(const TDBGrid& grid, bool banded);
// Puts a layout on the grid: columns matched by name (those it has not are passed over),
// bands rebuilt from the columns' band indexes, the sort set; the state is kept.
void ApplyGridViewState(TDBGrid& grid, const TGridViewState& state);

bool SaveBandedViewToIni(TDBGrid* grid, const QString& fileName);
bool SaveTableViewToIni(TDBGrid* grid, const QString& fileName);
bool LoadBandedViewFromIni(TDBGrid* grid, const QString& fileName);
bool LoadTableViewFromIni(TDBGrid* grid, const QString& fileName);
bool SaveBandedViewToStream(TDBGrid* grid, QIODevice* stream);
bool SaveTableViewToStream(TDBGrid* grid, QIODevice* stream);
bool LoadBandedViewFromStream(TDBGrid* grid, QIODevice* stream);

} // namespace kv::ui
