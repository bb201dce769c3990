#pragma once

#include "platform/report/ReportTemplate.h"

namespace kv::report {

// A grid column as the user sees it, for printing the grid.
struct GridPrintColumn {
    QString field;
    QString caption;
    double width = 0; // any unit: only the proportions count
    Qt::Alignment align = Qt::AlignLeft;
    QString footer; // the footer's text (a sum, say), empty when none
};

// A template printing rows of the data set named `dataSet` in these columns, in this
// order: title, header and company on the first page, captions on every page, widths
// scaled to the page (landscape when the columns are too wide for portrait), the
// footer texts after the last row, the date and "Página N de M" at the foot.
ReportTemplate GridReportTemplate(const QVector<GridPrintColumn>& columns, const QString& dataSet,
                                  const QString& title, const QString& header, const QString& company);

} // namespace kv::report
