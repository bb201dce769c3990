#include "core/sqltools/ResultExport.h"

#include "platform/data/DataSet.h"

#include <QMenu>

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QXmlStreamWriter>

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

// An XML element name from a field name: letters, digits, "_", "-" and ".", not starting
// with a digit.
QString elementName(const QString& name) {
    QString out;
    for (const QChar c : name)
        out +=
            (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
                ? c
                : QLatin1Char('_');
    if (out.isEmpty() || !(out[0].isLetter() || out[0] == QLatin1Char('_'))) out.prepend(QLatin1Char('_'));
    return out;
}

QString xmlValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

QString fieldTypeName(FieldType t) {
    if (isIntegerType(t)) return QStringLiteral("integer");
    if (isFloatType(t)) return QStringLiteral("number");
    if (t == FieldType::Date) return QStringLiteral("date");
    if (t == FieldType::Time) return QStringLiteral("time");
    if (isDateTimeType(t)) return QStringLiteral("datetime");
    if (t == FieldType::Boolean) return QStringLiteral("boolean");
    return QStringLiteral("string");
}

QString txtCell(QString s) {
    // One record per line, one field per tab.
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

} // namespace

QString ResultExportCaption(TResultExportKind kind) {
    switch (kind) {
    case TResultExportKind::Txt:
        return QStringLiteral("Exportar para TXT");
    case TResultExportKind::Html:
        return QStringLiteral("Exportar para HTML");
    case TResultExportKind::Xls:
        return QStringLiteral("Exportar para XLS");
    case TResultExportKind::Xml:
        return QStringLiteral("Exportar para XML");
    case TResultExportKind::XmlSimples:
        return QStringLiteral("Exportar para XML (Simples)");
    }
    return {};
}

QString ResultExportFilter(TResultExportKind kind) {
    switch (kind) {
    case TResultExportKind::Txt:
        return QStringLiteral("Ficheiros de texto (*.txt)");
    case TResultExportKind::Html:
        return QStringLiteral("Ficheiros HTML (*.html *.htm)");
    case TResultExportKind::Xls:
        return QStringLiteral("Ficheiros Excel (*.xls *.xlsx)");
    case TResultExportKind::Xml:
    case TResultExportKind::XmlSimples:
        return QStringLiteral("Ficheiros XML (*.xml)");
    }
    return {};
}

bool ResultExportAvailable(TResultExportKind kind) {
    return kind != TResultExportKind::Xls;
}

QMenu* ResultExportMenu(QWidget* parent, const std::function<void(TResultExportKind)>& run) {
    auto* menu = new QMenu(QStringLiteral("Exportar"), parent);
    for (int k = 0; k < kResultExportKinds; ++k) {
        const auto kind = TResultExportKind(k);
        QAction* a = menu->addAction(ResultExportCaption(kind));
        a->setEnabled(ResultExportAvailable(kind));
        QObject::connect(a, &QAction::triggered, menu, [run, kind] { run(kind); });
    }
    return menu;
}

QString DataSetToHtml(DataSet& ds, const QString& title) {
    const QVector<Field*> fields = visibleFields(ds);
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                                  "<h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>")
                       .arg(title.toHtmlEscaped());
    for (Field* f : fields) html += QStringLiteral("<th>%1</th>").arg(f->displayLabel().toHtmlEscaped());
    html += QStringLiteral("</tr>");
    const int rows = ds.active() ? ds.recordCount() : 0;
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (Field* f : fields) {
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

bool ExportDataSet(DataSet& ds, TResultExportKind kind, const QString& fileName, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!ResultExportAvailable(kind)) return fail(QStringLiteral("Exportação não disponível."));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Não foi possível gravar o ficheiro %1.").arg(fileName));
    const QVector<Field*> fields = visibleFields(ds);
    const int rows = ds.active() ? ds.recordCount() : 0;
    if (kind == TResultExportKind::Txt) {
        QStringList lines;
        QStringList header;
        for (Field* f : fields) header << txtCell(f->displayLabel());
        lines << header.join(QLatin1Char('\t'));
        for (int r = 0; r < rows; ++r) {
            QStringList cells;
            for (Field* f : fields) cells << txtCell(cellText(f, ds.rowValue(r, f->index())));
            lines << cells.join(QLatin1Char('\t'));
        }
        file.write((lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
    } else if (kind == TResultExportKind::Html) {
        file.write(DataSetToHtml(ds, QString()).toUtf8());
    } else {
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("dados"));
        if (kind == TResultExportKind::Xml) {
            xml.writeStartElement(QStringLiteral("campos"));
            for (Field* f : fields) {
                xml.writeStartElement(QStringLiteral("campo"));
                xml.writeAttribute(QStringLiteral("nome"), f->name());
                xml.writeAttribute(QStringLiteral("titulo"), f->displayLabel());
                xml.writeAttribute(QStringLiteral("tipo"), fieldTypeName(f->type()));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        for (int r = 0; r < rows; ++r) {
            xml.writeStartElement(QStringLiteral("registo"));
            for (Field* f : fields) {
                const QVariant v = ds.rowValue(r, f->index());
                if (kind == TResultExportKind::Xml) {
                    xml.writeStartElement(QStringLiteral("valor"));
                    xml.writeAttribute(QStringLiteral("campo"), f->name());
                    if (v.isNull())
                        xml.writeAttribute(QStringLiteral("nulo"), QStringLiteral("1"));
                    else
                        xml.writeCharacters(xmlValue(v));
                    xml.writeEndElement();
                } else {
                    xml.writeTextElement(elementName(f->name()), cellText(f, v));
                }
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndDocument();
    }
    if (!file.commit()) return fail(QStringLiteral("Não foi possível gravar o ficheiro %1.").arg(fileName));
    return true;
}

void PreviewDataSet(DataSet& ds, const QString& title, QWidget* parent) {
    QTextDocument doc;
    doc.setHtml(DataSetToHtml(ds, title));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Pré-visualizar"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &doc,
                     [&doc](QPrinter* p) { doc.print(p); });
    preview.exec();
}

} // namespace kv
