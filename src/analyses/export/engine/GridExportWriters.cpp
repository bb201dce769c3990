/*
 * Turns an export table into a text, HTML, XML or spreadsheet file. Each writer hands
 * WriteReplacing a function that fills a temporary file; its answer decides whether that file is
 * renamed over the target or removed. The functions read the columns first, then go through the
 * rows in order, asking the progress callback now and then whether to go on. A failure or cancel
 * travels back as false, with the user's message in the shared TExportResult. Text and HTML go
 * through one small buffer class, while XML and the spreadsheet use their libraries' writers.
 */
#include "analyses/export/engine/GridExportWriters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

namespace kv {

namespace exportdetail {

// The reason is optional: without one the message ends after the file name, which is shown with
// the platform's own separators.
QString CannotWriteText(const QString& fileName, const QString& why) {
    QString text =
        QStringLiteral("Não foi possível gravar o ficheiro \"%1\".").arg(QDir::toNativeSeparators(fileName));
    if (!why.isEmpty()) text += QLatin1Char(' ') + why;
    return text;
}

QString CancelledText() {
    return QStringLiteral("Exportação cancelada.");
}

TExportResult WriteReplacing(const QString& fileName,
                             const std::function<bool(const QString& tempName, TExportResult&)>& write) {
    TExportResult result;
    result.fileName = fileName;
    const QFileInfo target(fileName);
    // Refused before anything is created: an empty name or a folder could not be the target of the
    // rename at the end.
    if (fileName.isEmpty() || target.isDir()) {
        result.error = CannotWriteText(fileName, QStringLiteral("O nome não é o de um ficheiro."));
        return result;
    }
    // Made and closed here only to reserve a name in the target's folder, which also
    // tells at once whether the folder takes new files.
    QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    if (!reserve.open()) {
        result.error = CannotWriteText(fileName, QStringLiteral("A pasta não existe ou não permite gravar."));
        return result;
    }
    // From here on this function owns the file: every way out below either removes it or renames
    // it. The name is taken while the file is open, and the file is closed so that write can open
    // it again by name.
    reserve.setAutoRemove(false);
    const QString tempName = reserve.fileName();
    reserve.close();
    bool ok = false;
    try {
        ok = write(tempName, result);
    } catch (...) {
        // An exception must not leave the temporary file behind; it is removed and the exception
        // goes on to the caller.
        QFile::remove(tempName);
        throw;
    }
    if (!ok) {
        QFile::remove(tempName);
        // A writer may answer false without a message, as when it can't open the file, and gets
        // the general text. A message already set, such as the one for a cancel, is kept.
        if (result.error.isEmpty()) result.error = CannotWriteText(fileName, {});
        return result;
    }
    // rename() puts the new file in place at once, over an old one.
    if (std::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(fileName).constData()) != 0) {
        // The old target is still in place here, so only the new copy goes.
        QFile::remove(tempName);
        result.error = CannotWriteText(fileName, QStringLiteral("O ficheiro está protegido ou em uso."));
        return result;
    }
    // QTemporaryFile creates its file for the owner alone, and the rename keeps those permissions.
    // Without this step other users could not read the export.
    QFile::setPermissions(fileName,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The only place where ok becomes true, once the file has its final name.
    result.ok = true;
    return result;
}

} // namespace exportdetail

using exportdetail::CancelledText;
using exportdetail::CannotWriteText;
using exportdetail::WriteReplacing;

namespace {

// Rows between two progress calls: a smaller number reacts sooner to a cancel but calls back more
// often.
constexpr int kProgressEvery = 1000;

// Asks the progress callback every kProgressEvery rows; false when it stops the work.
bool keepGoing(const TExportProgress& progress, int row, int rows, TExportResult& result) {
    // Row 0 is asked about too, so a cancel can come before the first row is written. With 2500
    // rows the callback hears 0, 1000 and 2000, and gets no closing call at 2500. Without a
    // callback the work always goes on.
    if (!progress || row % kProgressEvery != 0) return true;
    if (progress(row, rows)) return true;
    result.cancelled = true;
    result.error = CancelledText();
    return false;
}

// A buffered file for the text writers; false on any write failure.
class TextOut {
public:
    // The order of use is open, add as often as needed, then finish. The add calls report nothing;
    // a failed write is remembered and comes out in finish, so its answer must be checked.
    explicit TextOut(const QString& name) : m_file(name) {}
    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    void add(const QString& s) {
        m_buffer += s.toUtf8();
        // The buffer goes to the file once it passes 65536 bytes, which spares a file write for
        // every cell.
        if (m_buffer.size() > (1 << 16)) flush();
    }
    // Takes the bytes as they are, without encoding them. The UTF-8 mark depends on this: through
    // the QString overload its first byte, EF, would become the two bytes C3 AF.
    void add(QLatin1StringView s) { m_buffer += QByteArrayView(s.data(), s.size()); }
    // The rest of the buffer must go out before the close. m_ok covers the writes of all earlier
    // flushes, while the file's error state, read after the close, covers what fails only there.
    bool finish() {
        flush();
        m_file.close();
        return m_ok && m_file.error() == QFileDevice::NoError;
    }
    QString errorString() const { return m_file.errorString(); }

private:
    void flush() {
        // A short write counts as a failure too. The buffer is emptied either way, so a failed
        // piece is not tried again and the buffer can't keep growing.
        if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size()) m_ok = false;
        m_buffer.clear();
    }
    QFile m_file;
    QByteArray m_buffer;
    bool m_ok = true;
};

// Quoting keeps the value whole, separators and line breaks included, and only doubles the quotes:
// 5" pipe becomes "5"" pipe". Captions and cells both pass through here, so the header follows the
// same rules as the rows.
QString textCell(const QString& s, const TTextExportOptions& o) {
    if (o.quoteValues) {
        QString q = s;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    // Unquoted, a value keeps to its cell and its line.
    QString out = s;
    // Each offending character becomes one space: with ";" as separator, "a;b" is written "a b",
    // and a CR LF pair leaves two spaces. The original characters can't be recovered from the
    // file.
    for (QChar& c : out)
        if (c == o.separator || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return out;
}

bool isNumeric(TExportValueType t) {
    return t == TExportValueType::Integer || t == TExportValueType::Number;
}

// These words go into the "tipo" attribute, so readers of the XML depend on them. The switch has
// no default, which lets a compiler warn when a new type has no case.
QString typeName(TExportValueType t) {
    switch (t) {
    case TExportValueType::Integer:
        return QStringLiteral("integer");
    case TExportValueType::Number:
        return QStringLiteral("number");
    case TExportValueType::Date:
        return QStringLiteral("date");
    case TExportValueType::Time:
        return QStringLiteral("time");
    case TExportValueType::DateTime:
        return QStringLiteral("datetime");
    case TExportValueType::Boolean:
        return QStringLiteral("boolean");
    case TExportValueType::Text:
        break;
    }
    return QStringLiteral("string");
}

// Expects a value that is not null; the caller marks nulls by an attribute instead. The column's
// type, not the variant's own, chooses the form.
QString xmlValue(const QVariant& v, TExportValueType t) {
    switch (t) {
    case TExportValueType::Integer:
        return QString::number(v.toLongLong());
    case TExportValueType::Number:
        // 17 significant digits are enough for a double to read back as the same number, at the
        // price of longer text: 0.1 is written 0.10000000000000001. The decimal point does not
        // depend on the user's locale.
        return QString::number(v.toDouble(), 'g', 17);
    case TExportValueType::Date:
        return v.toDate().toString(Qt::ISODate);
    case TExportValueType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TExportValueType::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case TExportValueType::Boolean:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TExportValueType::Text:
        break;
    }
    // Raw bytes may hold characters that XML does not allow, so they are written as Base64, which
    // is plain ASCII.
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray().toBase64());
    return v.toString();
}

} // namespace

QString ChangeFileExtension(const QString& fileName, const QString& extension) {
    const QFileInfo info(fileName);
    // Only the part after the last dot is replaced, and the extra 1 drops the dot itself:
    // "report.xls" has 10 characters and a suffix of 3, so the first 6, "report", stay. The new
    // extension must therefore bring its own dot.
    const QString base =
        info.suffix().isEmpty() ? fileName : fileName.left(fileName.size() - info.suffix().size() - 1);
    return base + extension;
}

QString ExcelExportFileName(const QString& fileName) {
    // The test ignores case, so "A.XLSX" keeps its spelling.
    if (fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) return fileName;
    return ChangeFileExtension(fileName, QStringLiteral(".xlsx"));
}

// ---- text

TExportResult WriteTextExport(const TExportTable& table, const QString& fileName,
                              const TTextExportOptions& options, const TExportProgress& progress) {
    // Writes the shown text of every cell, not its typed value, so numbers and dates look as they
    // do in the grid.
    return WriteReplacing(fileName, [&](const QString& temp, TExportResult& result) {
        TextOut out(temp);
        if (!out.open()) return false;
        // The mark by which spreadsheet programs read the text as UTF-8.
        out.add(QLatin1StringView("\xEF\xBB\xBF"));
        const QString sep(options.separator);
        const int cols = int(table.columns.size());
        for (int c = 0; c < cols; ++c) {
            // The separator goes before every cell but the first, so no line ends with one.
            if (c) out.add(sep);
            out.add(textCell(table.columns[c].caption, options));
        }
        out.add(QLatin1StringView("\r\n"));
        const int rows = table.rowCount();
        for (int r = 0; r < rows; ++r) {
            // Answering false is enough to stop: keepGoing has filled in the result, and
            // WriteReplacing removes the unfinished file.
            if (!keepGoing(progress, r, rows, result)) return false;
            for (int c = 0; c < cols; ++c) {
                if (c) out.add(sep);
                out.add(textCell(table.text(r, c), options));
            }
            out.add(QLatin1StringView("\r\n"));
        }
        // Must come before answering true, since the rename follows at once. A file of up to 65536
        // bytes is still entirely in the buffer at this point.
        if (!out.finish()) {
            result.error = CannotWriteText(fileName, out.errorString());
            return false;
        }
        return true;
    });
}

// ---- HTML

TExportResult WriteHtmlExport(const TExportTable& table, const QString& fileName,
                              const TExportProgress& progress) {
    return WriteReplacing(fileName, [&](const QString& temp, TExportResult& result) {
        TextOut out(temp);
        if (!out.open()) return false;
        // Escaped once here for both places it is used, the page's title and the heading; an empty
        // title leaves the heading out.
        const QString title = table.title.toHtmlEscaped();
        out.add(QStringLiteral("<!DOCTYPE html>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
                               "<head><meta charset=\"utf-8\"/><title>%1</title>\r\n"
                               "<style>table{border-collapse:collapse}th,td{border:1px solid #999;"
                               "padding:2px 4px}th{background:#ddd}td.n{text-align:right}</style>"
                               "</head>\r\n<body>\r\n")
                    .arg(title));
        if (!title.isEmpty()) out.add(QStringLiteral("<h3>%1</h3>\r\n").arg(title));
        out.add(QLatin1StringView("<table>\r\n<thead><tr>"));
        const int cols = int(table.columns.size());
        for (const TExportColumn& c : table.columns)
            out.add(QStringLiteral("<th>%1</th>").arg(c.caption.toHtmlEscaped()));
        out.add(QLatin1StringView("</tr></thead>\r\n<tbody>\r\n"));
        const int rows = table.rowCount();
        for (int r = 0; r < rows; ++r) {
            if (!keepGoing(progress, r, rows, result)) return false;
            out.add(QLatin1StringView("<tr>"));
            const int level = table.level(r);
            for (int c = 0; c < cols; ++c) {
                const QString text = table.text(r, c).toHtmlEscaped();
                // The numeric test comes first, so a number in the first column is right aligned
                // and not indented, even in a tree. Otherwise the first cell of a row at level 2
                // gets 3em of padding. The text goes in by the last arg(), so a "%1" within it
                // stays as it is.
                if (isNumeric(table.columns[c].type))
                    out.add(QStringLiteral("<td class=\"n\">%1</td>").arg(text));
                else if (c == 0 && level > 0)
                    out.add(
                        QStringLiteral("<td style=\"padding-left:%1em\">%2</td>").arg(level * 1.5).arg(text));
                else
                    out.add(QStringLiteral("<td>%1</td>").arg(text));
            }
            out.add(QLatin1StringView("</tr>\r\n"));
        }
        out.add(QLatin1StringView("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n"));
        if (!out.finish()) {
            result.error = CannotWriteText(fileName, out.errorString());
            return false;
        }
        return true;
    });
}

// ---- XML of the grid

TExportResult WriteXmlExport(const TExportTable& table, const QString& fileName,
                             const TExportProgress& progress) {
    return WriteReplacing(fileName, [&](const QString& temp, TExportResult& result) {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("dados"));
        if (!table.title.isEmpty()) xml.writeAttribute(QStringLiteral("titulo"), table.title);
        // Filled in column order, so that names[c] in the rows below is the name declared for
        // column c under "campos". Changing the order of one without the other would label values
        // wrongly.
        QStringList names;
        xml.writeStartElement(QStringLiteral("campos"));
        for (const TExportColumn& c : table.columns) {
            names << (c.name.isEmpty() ? c.caption : c.name);
            xml.writeStartElement(QStringLiteral("campo"));
            xml.writeAttribute(QStringLiteral("nome"), names.last());
            xml.writeAttribute(QStringLiteral("titulo"), c.caption);
            xml.writeAttribute(QStringLiteral("tipo"), typeName(c.type));
            if (c.width > 0) xml.writeAttribute(QStringLiteral("largura"), QString::number(c.width));
            if (!c.displayFormat.isEmpty()) xml.writeAttribute(QStringLiteral("formato"), c.displayFormat);
            xml.writeEndElement();
        }
        xml.writeEndElement();
        const int rows = table.rowCount();
        const int cols = int(table.columns.size());
        for (int r = 0; r < rows; ++r) {
            if (!keepGoing(progress, r, rows, result)) return false;
            xml.writeStartElement(QStringLiteral("registo"));
            // In a tree every row carries its depth, level 0 included; a flat table has no such
            // attribute at all.
            if (table.hierarchical())
                xml.writeAttribute(QStringLiteral("nivel"), QString::number(table.level(r)));
            for (int c = 0; c < cols; ++c) {
                const QVariant v = table.value(r, c);
                xml.writeStartElement(QStringLiteral("valor"));
                xml.writeAttribute(QStringLiteral("campo"), names[c]);
                // The attribute sets a null apart from an empty text, which would otherwise both
                // be an empty element.
                if (v.isNull())
                    xml.writeAttribute(QStringLiteral("nulo"), QStringLiteral("1"));
                else
                    xml.writeCharacters(xmlValue(v, table.columns[c].type));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        // Closed before the check, so that an error that shows only when the last data goes out is
        // still caught. The stream writer keeps its own error flag for writes that failed on the
        // way.
        file.close();
        if (xml.hasError() || file.error() != QFileDevice::NoError) {
            result.error = CannotWriteText(fileName, file.errorString());
            return false;
        }
        return true;
    });
}

// ---- spreadsheet

namespace {

// A sheet's limits in rows, the header among them, and in characters per cell.
constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxString = 32767;

// A Qt date or time format as the spreadsheet writes it: the same letters but minutes
// and months told apart by case there, and "AP" as "AM/PM".
std::string excelDateFormat(const QString& qtFormat, TExportValueType type) {
    QString f = qtFormat;
    // Without a format of its own a column gets the one for its type, since a date written with no
    // format would show as a bare number.
    if (f.isEmpty()) {
        if (type == TExportValueType::Date)
            f = QStringLiteral("dd-MM-yyyy");
        else if (type == TExportValueType::Time)
            f = QStringLiteral("HH:mm:ss");
        else
            f = QStringLiteral("dd-MM-yyyy HH:mm:ss");
    }
    // Letters are mapped one by one: "dd-MM-yyyy HH:mm" becomes "dd-mm-yyyy hh:mm". Months and
    // minutes end up as the same letter, and the spreadsheet tells them apart by the hours or
    // seconds next to them. "ss.zzz" becomes "ss.000".
    QString out;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('M'))
            out += QLatin1Char('m');
        else if (c == QLatin1Char('m'))
            out += QLatin1Char('m');
        else if (c == QLatin1Char('H') || c == QLatin1Char('h'))
            out += QLatin1Char('h');
        else if (c == QLatin1Char('z'))
            out += QLatin1Char('0');
        else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // Skips the P of "AP", so the pair gives a single "AM/PM"; an A standing alone gives
            // the same.
            if (i + 1 < f.size() && f[i + 1].toUpper() == QLatin1Char('P')) ++i;
            out += QLatin1String("AM/PM");
        } else
            out += c;
    }
    return out.toStdString();
}

// Excel's own masks read the same ("#,##0.00"); anything else falls back to General.
bool isExcelNumberMask(const QString& mask) {
    if (mask.isEmpty()) return false;
    // One character that is neither listed nor a letter rejects the whole mask. The mask must also
    // hold a digit place, so "#,##0.00" passes and "€" alone does not.
    for (const QChar c : mask)
        if (!QStringLiteral("#0,.%;-+ ()€$Ee").contains(c) && !c.isLetter()) return false;
    return mask.contains(QLatin1Char('0')) || mask.contains(QLatin1Char('#'));
}

// A column of 75 pixels gives (75 - 5) / 7 = 10 characters; one of 12 pixels would give 1 and is
// raised to 2. A width of 0 or less means none is known, and 12 is used.
double excelWidth(int pixels) {
    // A character of the default font is about 7 pixels wide, plus the cell's margin.
    return pixels > 0 ? std::max(2.0, (pixels - 5) / 7.0) : 12.0;
}

// Closing is also what frees the workbook, so each early return from the writer needs it. The
// destructor runs before WriteReplacing removes the temporary file, so whatever the close still
// writes is removed with it.
struct Workbook {
    lxw_workbook* wb = nullptr;
    ~Workbook() {
        if (wb) workbook_close(wb); // only after a failure: the good path closes and clears
    }
};

} // namespace

TExportResult WriteXlsxExport(const TExportTable& table, const QString& fileName,
                              const TExportProgress& progress) {
    const int rows = table.rowCount();
    // The header takes one row: 1048575 data rows just fit, one more is refused. Checked before
    // WriteReplacing, so no temporary file is made for nothing.
    if (rows + 1 > kXlsxMaxRows) {
        TExportResult result;
        result.fileName = fileName;
        result.error = CannotWriteText(
            fileName, QStringLiteral("A folha de cálculo aceita no máximo %1 linhas.").arg(kXlsxMaxRows - 1));
        return result;
    }
    return WriteReplacing(fileName, [&](const QString& temp, TExportResult& result) {
        // The C library gets bare pointers to these bytes, so they are named variables rather than
        // temporaries. Declared before book, they also outlive it when its destructor closes the
        // workbook.
        const QByteArray name = QFile::encodeName(temp);
        const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
        lxw_workbook_options options{};
        // Keeps memory low by letting go of each row when a later one begins. Cells must therefore
        // be written row by row from the top, as below; going back to an earlier row would lose
        // the cell.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmpDir.constData());
        Workbook book;
        book.wb = workbook_new_opt(name.constData(), &options);
        if (!book.wb) return false;
        lxw_worksheet* sheet = workbook_add_worksheet(book.wb, "Folha1");
        lxw_format* header = workbook_add_format(book.wb);
        format_set_bold(header);
        format_set_bg_color(header, 0xDDDDDD);
        format_set_border(header, LXW_BORDER_THIN);

        const int cols = int(table.columns.size());
        // A null entry means the default format. The formats belong to the workbook and are freed
        // with it, so nothing here deletes them.
        QVector<lxw_format*> formats(cols, nullptr);
        for (int c = 0; c < cols; ++c) {
            const TExportColumn& col = table.columns[c];
            switch (col.type) {
            case TExportValueType::Number:
            case TExportValueType::Integer:
                if (isExcelNumberMask(col.displayFormat)) {
                    formats[c] = workbook_add_format(book.wb);
                    format_set_num_format(formats[c], col.displayFormat.toUtf8().constData());
                }
                break;
            case TExportValueType::Date:
            case TExportValueType::Time:
            case TExportValueType::DateTime:
                formats[c] = workbook_add_format(book.wb);
                format_set_num_format(formats[c], excelDateFormat(col.displayFormat, col.type).c_str());
                break;
            default:
                break;
            }
            // No format for the column as a whole: it is given cell by cell below, which leaves
            // empty cells and labels plain.
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), excelWidth(col.width), nullptr);
        }
        for (int c = 0; c < cols; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), table.columns[c].caption.toUtf8().constData(),
                                   header);
        // Splits below row 0, so the captions stay in sight while the rows scroll.
        if (cols > 0) worksheet_freeze_panes(sheet, 1, 0);

        for (int r = 0; r < rows; ++r) {
            if (!keepGoing(progress, r, rows, result)) return false;
            // Row 0 of the sheet holds the captions, so table row 0 goes to sheet row 1.
            const lxw_row_t row = lxw_row_t(r + 1);
            for (int c = 0; c < cols; ++c) {
                const QVariant v = table.value(r, c);
                // An empty cell is not written at all, rather than written as 0 or as empty text.
                if (v.isNull()) continue;
                const lxw_col_t col = lxw_col_t(c);
                switch (table.columns[c].type) {
                case TExportValueType::Integer:
                case TExportValueType::Number: {
                    bool number = false;
                    const double d = v.toDouble(&number);
                    if (number)
                        worksheet_write_number(sheet, row, col, d, formats[c]);
                    else // a total row's label in a number column
                        worksheet_write_string(sheet, row, col,
                                               table.text(r, c).left(kXlsxMaxString).toUtf8().constData(),
                                               nullptr);
                    break;
                }
                case TExportValueType::Boolean:
                    worksheet_write_boolean(sheet, row, col, v.toBool() ? 1 : 0, nullptr);
                    break;
                case TExportValueType::Date:
                case TExportValueType::Time:
                case TExportValueType::DateTime: {
                    lxw_datetime dt{};
                    if (table.columns[c].type == TExportValueType::Time) {
                        const QTime t = v.toTime();
                        // With no date the cell holds only a part of a day. Milliseconds go into
                        // the seconds: 12 s and 250 ms give 12.25.
                        dt = {0, 0, 0, t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                    } else {
                        const QDateTime d = table.columns[c].type == TExportValueType::Date
                                                ? v.toDate().startOfDay()
                                                : v.toDateTime();
                        // Leaves only the switch: an invalid date gives an empty cell and the row
                        // goes on with its next column.
                        if (!d.isValid()) break;
                        const QTime t = d.time();
                        dt = {d.date().year(), d.date().month(), d.date().day(),
                              t.hour(),        t.minute(),       t.second() + t.msec() / 1000.0};
                    }
                    worksheet_write_datetime(sheet, row, col, &dt, formats[c]);
                    break;
                }
                case TExportValueType::Text: {
                    // The cut to kXlsxMaxString is made on the QString, before the conversion to
                    // UTF-8, so it counts characters and not bytes and can't split a UTF-8
                    // sequence.
                    const QString s = table.text(r, c);
                    if (!s.isEmpty())
                        worksheet_write_string(sheet, row, col, s.left(kXlsxMaxString).toUtf8().constData(),
                                               nullptr);
                    break;
                }
                }
            }
        }
        // The file itself is put together here, so a full disk, for one, may show only now. The
        // close frees the workbook even when it fails; the pointer is cleared before the error is
        // looked at, or the destructor would close it a second time.
        const lxw_error err = workbook_close(book.wb);
        book.wb = nullptr;
        if (err != LXW_NO_ERROR) {
            result.error = CannotWriteText(fileName, QString::fromUtf8(lxw_strerror(err)));
            return false;
        }
        return true;
    });
}

} // namespace kv
