#pragma once

// The cost columns the equipment costs window and its batch entry share.

namespace kv::ui {
struct TGridView;
}

// The costs' columns; the batch's name the equipment of each line (its picker on the id)
// and have neither the rubric's name nor the applied mark of a stored cost.
kv::ui::TGridView VistaCustosEquipamentos(bool lote);
