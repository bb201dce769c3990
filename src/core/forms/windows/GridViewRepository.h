#pragma once

// The notes and attachments grids every record window shows in its "Anotações" and
// "Anexos" tabs: defined once here and copied onto each window's grid.

#include "platform/ui/GridView.h"

namespace kv {
class AnexosNotasBinding;
}

// Notes: DATA, HORA, TIPO, DESCRIÇÃO and OBSERVAÇÕES (the note's text, edited with
// its "…" button, cleared with "X"), then who created and changed it.
const kv::ui::TGridView& GridViewRepositoryNotasBTV();
// Attachments: the same with FICHEIRO in place of the note ("…" chooses the file, "X"
// clears it, "Ver" opens it).
const kv::ui::TGridView& GridViewRepositoryAnexosBTV();

// The view's buttons act on the binding's current row: OBS ("…" edits, "X" clears) and
// FICHEIRO ("…" chooses, "X" clears, "Ver" opens).
void ConnectViewButtons(kv::ui::TDBGrid& grid, kv::AnexosNotasBinding& binding);
