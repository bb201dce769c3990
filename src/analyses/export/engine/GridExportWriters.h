#pragma once

#include "analyses/export/engine/ExportTable.h"

#include <QString>
#include <functional>

namespace kv {

// The export kinds, as the export menus number them.
enum class TGridExportKind { Text = 0, Html = 1, Excel = 2, Xml = 3, XmlSimples = 4 };

// Told the rows written so far now and then; answering false stops the export, which
// then leaves no file behind.
using TExportProgress = std::function<bool(int rowsDone, int rowCount)>;

// How a writer ended: ok, or the Portuguese text the user reads.
struct TExportResult {
    bool ok = false;
    bool cancelled = false;
    QString error;
    QString fileName; // the file written (its extension may have been changed)
    explicit operator bool() const { return ok; }
};

struct TTextExportOptions {
    QChar separator = QLatin1Char(',');
    // Every value between double quotes, a quote inside doubled.
    bool quoteValues = true;
};

// Every writer writes the whole file or none: the file is made under a temporary name
// beside the target and put in its place only when complete, so an existing file stays
// as it was after a failure or a cancel.

// One line of captions, then one line per row (CR LF), UTF-8.
TExportResult WriteTextExport(const TExportTable& table, const QString& fileName,
                              const TTextExportOptions& options = {}, const TExportProgress& progress = {});

// An XHTML page with one table: the captions, then the rows as shown; numbers right
// aligned; a tree's rows indented by their level.
TExportResult WriteHtmlExport(const TExportTable& table, const QString& fileName,
                              const TExportProgress& progress = {});

// A spreadsheet (.xlsx): a bold, frozen header row; numbers as numbers with the
// column's mask, dates and times as dates with a matching format, Booleans as
// Booleans, text as text; column widths as shown.
TExportResult WriteXlsxExport(const TExportTable& table, const QString& fileName,
                              const TExportProgress& progress = {});

// The grid as plain XML (UTF-8):
//   <dados titulo="...">
//     <campos>
//       <campo nome="FIELD" titulo="Caption" tipo="string|integer|number|date|time|
//              datetime|boolean" largura="120" formato="#,##0.00"/>   (one per column)
//     </campos>
//     <registo [nivel="1"]>                                            (one per row)
//       <valor campo="FIELD">value</valor>  or  <valor campo="FIELD" nulo="1"/>
//     </registo>
//   </dados>
// Values are typed, not as shown: numbers with ".", dates "yyyy-MM-dd", times
// "HH:mm:ss", date and time "yyyy-MM-ddTHH:mm:ss", Booleans 1 or 0. A column without a
// field name is named by its caption. "nivel" is a tree row's depth.
TExportResult WriteXmlExport(const TExportTable& table, const QString& fileName,
                             const TExportProgress& progress = {});

// The spreadsheet's file name: ".xlsx" stays, any other extension (".xls" too, whose
// old binary format is not written) becomes ".xlsx", and a name without one gets it.
QString ExcelExportFileName(const QString& fileName);
// The name with its extension replaced ("" removes it); one is added when it has none.
QString ChangeFileExtension(const QString& fileName, const QString& extension);

namespace exportdetail {
// Writes to a temporary file beside the target and renames it into place when write
// answers true; the temporary file goes in every other case.
TExportResult WriteReplacing(const QString& fileName,
                             const std::function<bool(const QString& tempName, TExportResult&)>& write);
QString CannotWriteText(const QString& fileName, const QString& why);
QString CancelledText();
} // namespace exportdetail

} // namespace kv
