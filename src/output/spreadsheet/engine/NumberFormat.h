#pragma once

// How a cell's value shows under its number format (FormatCellValue, kept with the
// workbook model so that every grid of the program shows it alike), and the formula a
// summary command writes.

#include "platform/data/CellFormat.h"
#include "platform/data/Spreadsheet.h"

#include <QString>

namespace kv {

// The formula a summary command writes below a selection: by its tag 0 "SUM",
// 1 "AVERAGE", 2 "COUNT", 3 "MAX", 4 "MIN" over the selection's A1 reference.
QString SummaryFormula(int tag, const CellRange& selection);

} // namespace kv
