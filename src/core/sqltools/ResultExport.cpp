/*
 * Turns the rows of a data set into one HTML table and shows that table in a print preview. The
 * HTML is laid out once in a text document, and the preview dialog has that document painted each
 * time it asks for the pages.
 */
#include "core/sqltools/ResultExport.h"

#include "platform/data/DataSet.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace kv {

namespace {

QVector<Field*> visibleFields(DataSet& ds) {
    QVector<Field*> out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (ds.field(i).visible()) out << &ds.field(i);
    return out;
}

QString cellText(Field* f, const QVariant& v) {
    return v.isNull() ? QString() : f->displayText(v);
}

} // namespace

QString DataSetToHtml(DataSet& ds, const QString& title) {
    const QVector<Field*> fields = visibleFields(ds);
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                                  "<h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>")
                       .arg(title.toHtmlEscaped());
    for (Field* f : fields) html += QStringLiteral("<th>%1</th>").arg(f->displayLabel().toHtmlEscaped());
    html += QStringLiteral("</tr>");
    // A closed data set still gives the title and the header row, with no rows under them.
    const int rows = ds.active() ? ds.recordCount() : 0;
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (Field* f : fields) {
            // The value is fetched by the field's own index: with hidden fields left out, the
            // position in the fields list can be a smaller number.
            const QVariant v = ds.rowValue(r, f->index());
            const bool number = isIntegerType(f->type()) || isFloatType(f->type());
            html += QStringLiteral("<td%1>%2</td>")
                        .arg(number ? QStringLiteral(" align=\"right\"") : QString(),
                             cellText(f, v).toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

void PreviewDataSet(DataSet& ds, const QString& title, QWidget* parent) {
    QTextDocument doc;
    doc.setHtml(DataSetToHtml(ds, title));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Pré-visualizar"));
    // The lambda holds a reference to the local document; this works because exec() returns only
    // when the dialog closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &doc,
                     [&doc](QPrinter* p) { doc.print(p); });
    preview.exec();
}

} // namespace kv
