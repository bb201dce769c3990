#pragma once

// Opening and saving the spreadsheet tool's workbooks and the ones kept in a record's
// blob. The content decides the format, not the name: "PK\3\4" is an .xlsx, D0 CF 11 E0
// an old binary .xls (read by its values), anything else is refused. Workbooks are always
// written as .xlsx, with the companion ".xli" of formulas with custom functions beside a
// saved file.

#include "output/spreadsheet/engine/SheetCalc.h"
#include "output/spreadsheet/engine/SheetFunctions.h"
#include "platform/data/Spreadsheet.h"

#include <QByteArray>
#include <QString>

namespace kv {

// The file's workbook, then its companion (the name with ".xli") when there is one, into
// the engine's workbook, calculated. Throws SpreadsheetError "Ficheiro inválido: <name>";
// a workbook that is no workbook leaves the engine's as it was, a companion that fails
// leaves the workbook loaded.
void OpenWorkbookFile(const QString& fileName, SheetCalc& calc, const WorkbookLimits& limits = {});

// Writes the workbook to `fileName` (given ".xlsx" when it has another extension) and
// rewrites its companion (empty when no formula has a custom function); answers the name
// written. Throws SpreadsheetError when it cannot be written.
QString SaveWorkbookFile(const Workbook& workbook, const QString& fileName,
                         const FunctionRegistry& functions = FunctionRegistry::Default());

// A blob's workbook: empty bytes are a new workbook of one sheet "Folha1"; bytes that are
// no workbook throw SpreadsheetError "Formato de dados inválido". The bytes go through an
// owner-only temporary file in `tempFolder`.
Workbook WorkbookFromBlob(const QByteArray& bytes, const QString& tempFolder,
                          const WorkbookLimits& limits = {});
// What the blob holds: exactly the bytes of the file the tool writes.
QByteArray WorkbookToBlob(const Workbook& workbook, const QString& tempFolder);

// The open dialog's names ("*.xlsx *.xls") and the save dialog's (".xlsx").
QString OpenWorkbookFilter();
QString SaveWorkbookFilter();

} // namespace kv
