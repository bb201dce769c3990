#pragma once

// The companion text file beside a saved workbook (".xli"): every formula that uses a
// function the workbook format does not store natively, as INI text with one section per
// formula ("Custom Function0", "Custom Function1", …) and one key per line of its text
// ("Line 0" holds "sheet, column, row =…", 0-based; later keys the further lines as they
// are). Read after the workbook, it sets those formulas again.

#include "output/spreadsheet/engine/SheetCalc.h"
#include "output/spreadsheet/engine/SheetFunctions.h"
#include "platform/data/Spreadsheet.h"

#include <QByteArray>
#include <QString>

namespace kv {

// Whether a formula's text names a custom function (known to the registry, not native).
// Candidates are the text before the first "(" and, for each further "(", what lies
// between it and the previous one after its last "," (unless that whole text is a native
// name); they are not stripped, so a custom function right after an operator or a blank
// is not seen — harmless while the workbook itself keeps every formula's text.
bool HasCustomFunction(const QString& formula, const FunctionRegistry& functions);

// The companion's bytes: the sheets in order, each column from the first to the last used
// one, each row from the first to that column's last used one. Windows-1252 when every
// character fits, else UTF-8 with its mark. Empty when no formula has a custom function.
QByteArray WriteCompanion(const Workbook& workbook, const FunctionRegistry& functions);

// What a companion may be: its size and the lines of one formula.
inline constexpr qint64 kCompanionMaxBytes = 16LL * 1024 * 1024;
inline constexpr int kCompanionMaxLines = 1000;

// Sets the companion's formulas into the workbook the engine calculates: formula 0, 1, …
// until the first section without keys; a missing line reads as four spaces. Throws
// SpreadsheetError "Ficheiro inválido: <fileName>" for a companion too large, a line that
// does not name a cell of an existing sheet within the sheet's limits, too many lines or a
// formula that does not read; the formulas set before it stay.
void ReadCompanion(const QByteArray& bytes, SheetCalc& calc, const QString& fileName);

} // namespace kv
