#pragma once

// Writing a workbook as an .xlsx file: every sheet by name and order and the active one;
// numbers, texts, booleans, dates (numbers with their format); formulas with their last
// value; per cell its font, size, colour, bold, italic, underline, strike-out, alignment,
// fill, number format and four edges (the right edge is the right neighbour's left line,
// the bottom edge the lower neighbour's top line); merges; column widths and hidden
// columns; row heights and hidden rows; the print area; paper and margins; grid lines.

#include "platform/data/Spreadsheet.h"

#include <QByteArray>
#include <QString>

namespace kv {

// Throws SpreadsheetError when the file cannot be written.
void WriteWorkbookXlsx(const Workbook& workbook, const QString& fileName);
// The same file's bytes, written through an owner-only temporary file in `tempFolder`
// that is removed afterwards.
QByteArray WorkbookXlsxBytes(const Workbook& workbook, const QString& tempFolder);

} // namespace kv
