#pragma once

// How a cell's value shows under its number format, with the Portuguese decimal comma and
// "." between thousands. A bounded set of formats is known: "General", "0", "0.00",
// "#,##0", "#,##0.00", "0%", "0.00%", "dd-mm-yyyy", "dd-mm-yyyy hh:mm" and amounts in
// euros (any of the number ones with "€"); any other code shows as General.

#include "platform/data/Spreadsheet.h"

#include <QString>

namespace kv {

QString FormatCellValue(const SheetCell& value, const QString& numberFormat);

// The formula a summary command writes below a selection: by its tag 0 "SUM",
// 1 "AVERAGE", 2 "COUNT", 3 "MAX", 4 "MIN" over the selection's A1 reference.
QString SummaryFormula(int tag, const CellRange& selection);

} // namespace kv
