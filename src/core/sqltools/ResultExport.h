#pragma once

#include <QString>

class QWidget;

namespace kv {

class DataSet;

// The rows as one HTML table under a title, for printing.
QString DataSetToHtml(DataSet& dataSet, const QString& title);
// The print preview of the rows.
void PreviewDataSet(DataSet& dataSet, const QString& title, QWidget* parent);

} // namespace kv
