#pragma once

#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace kv {

class DataSet;

// The result grids' export kinds, in the order of their menu ("Exportar para TXT" is 0).
enum class TResultExportKind { Txt = 0, Html = 1, Xls = 2, Xml = 3, XmlSimples = 4 };
inline constexpr int kResultExportKinds = 5;

QString ResultExportCaption(TResultExportKind kind);
// The file-dialog filter of the kind.
QString ResultExportFilter(TResultExportKind kind);
// XLS waits for the spreadsheet export of the grids.
bool ResultExportAvailable(TResultExportKind kind);
// The "Exportar" menu: one entry per kind in kind order, those not available disabled.
QMenu* ResultExportMenu(QWidget* parent, const std::function<void(TResultExportKind)>& run);

// Writes the visible fields of every row (display formats applied) to the file: TXT tab
// separated with a header line, HTML one table, XML rows with typed values, simple XML
// one element per field. False with *error set when the file cannot be written.
bool ExportDataSet(DataSet& dataSet, TResultExportKind kind, const QString& fileName,
                   QString* error = nullptr);

// The rows as one HTML table under a title, for printing.
QString DataSetToHtml(DataSet& dataSet, const QString& title);
// The print preview of the rows.
void PreviewDataSet(DataSet& dataSet, const QString& title, QWidget* parent);

} // namespace kv
