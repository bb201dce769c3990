#pragma once

// The analysis of a budget's cost details: every cost row of every line summed in a pivot,
// by line kind in the columns and description in the rows, the unit quantity and unit
// total in the data area, the other columns of the rows at hand.

#include "core/analysis/engine/PivotEngine.h"

namespace kv {
class MemTable;
}

// The fields of the analysis, in their initial areas.
QVector<kv::pivot::TCampo> CamposAnaliseCustos();
// The caption of a line kind: "Materiais" … "Outros" for 0 to 4, the number for any other,
// empty for none.
QString TextoTipoCusto(const QVariant& tipo);
// Every row of the cost table (its own filter and cursor left alone) read into the engine,
// which forgets what it had; then pivoted. Answers the rows read.
int LerAnaliseCustos(kv::pivot::TPivotEngine& motor, kv::MemTable& custos);
