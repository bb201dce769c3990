/*
 * Turns a Workbook model into an .xlsx file through libxlsxwriter, either at a given path or as
 * bytes read back from a temporary file. WriteWorkbookXlsx opens the library's book, hands the
 * sheets to writeSheet in model order and closes the book, which is when the file is put together.
 * A cell's value comes from CalcValueOf and its look from Formats, whose cache spans the sheets
 * because formats belong to the book. Failures reported here leave as SpreadsheetError through
 * failWrite.
 */
#include "output/spreadsheet/engine/SheetXlsx.h"

#include "output/spreadsheet/engine/SheetFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <cmath>
#include <xlsxwriter.h>

namespace kv {

namespace sheet_xlsx {

[[noreturn]] void failWrite(const QString& why) {
    throw SpreadsheetError(
        QStringLiteral("Não foi possível gravar o livro de cálculo (%1).").arg(why).toStdString());
}

// None, and a value outside the cases, ends as no border.
uint8_t border(LineStyle line) {
    switch (line) {
    case LineStyle::Thin:
        return LXW_BORDER_THIN;
    case LineStyle::Thick:
        return LXW_BORDER_THICK;
    case LineStyle::Double:
        return LXW_BORDER_DOUBLE;
    case LineStyle::None:
        break;
    }
    return LXW_BORDER_NONE;
}

// General gives LXW_ALIGN_NONE, which makes Formats::get set no alignment, so the spreadsheet
// program aligns by value type.
uint8_t align(HAlign a) {
    switch (a) {
    case HAlign::Left:
        return LXW_ALIGN_LEFT;
    case HAlign::Center:
        return LXW_ALIGN_CENTER;
    case HAlign::Right:
        return LXW_ALIGN_RIGHT;
    case HAlign::Fill:
        return LXW_ALIGN_FILL;
    case HAlign::Justify:
        return LXW_ALIGN_JUSTIFY;
    case HAlign::General:
        break;
    }
    return LXW_ALIGN_NONE;
}

// The library takes 0 for "no colour": black has its own value.
lxw_color_t color(quint32 argb) {
    // The alpha byte is dropped: 0xFF336699 becomes 0x336699.
    const quint32 rgb = argb & 0xFFFFFF;
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

// One format per style, right and bottom line and date-ness, made once per workbook.
class Formats {
public:
    // The book owns the formats and the model is held by reference, so both must outlive this
    // object.
    Formats(lxw_workbook* book, const Workbook& model) : m_book(book), m_model(model) {}

    lxw_format* get(quint32 style, LineStyle right, LineStyle bottom, bool date) {
        // Null stands for the library's default format. A date needs a format even in style 0, or
        // it would show as a bare serial number.
        if (style == 0 && right == LineStyle::None && bottom == LineStyle::None && !date) return nullptr;
        // Packs the four inputs into separate bits, so the right line must stay below 16 and the
        // bottom line below 8. Style 2 with right value 1, bottom value 0 and a date gives 512 +
        // 16 + 0 + 1 = 529.
        const quint64 key =
            (quint64(style) << 8) | (quint64(right) << 4) | (quint64(bottom) << 1) | (date ? 1 : 0);
        if (const auto it = m_made.constFind(key); it != m_made.cend()) return *it;
        const CellStyle& s = m_model.style(style);
        lxw_format* f = workbook_add_format(m_book);
        format_set_font_name(f, s.fontName.toUtf8().constData());
        format_set_font_size(f, s.fontSize);
        format_set_font_color(f, color(s.color));
        if (s.bold) format_set_bold(f);
        if (s.italic) format_set_italic(f);
        if (s.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.strikeOut) format_set_font_strikeout(f);
        if (const uint8_t a = align(s.align); a != LXW_ALIGN_NONE) format_set_align(f, a);
        // A zero alpha byte means no fill: 0x00FFFFFF leaves the cell unfilled, 0xFFFFFFFF paints
        // it white.
        if ((s.fill >> 24) != 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, color(s.fill));
        }
        QString number = s.numberFormat;
        // Only a date without a number format of its own gets this default; an explicit format in
        // the style wins.
        if (date && (number.isEmpty() || number.compare(u"General", Qt::CaseInsensitive) == 0))
            number = QStringLiteral("dd-mm-yyyy");
        if (!number.isEmpty() && number.compare(u"General", Qt::CaseInsensitive) != 0)
            format_set_num_format(f, number.toUtf8().constData());
        // Hides the formula text, which spreadsheet programs apply only while the sheet is
        // protected.
        if (s.hidden) format_set_hidden(f);
        // Left and top come from the cell's own style, right and bottom from its neighbours, which
        // is why the latter are part of the key.
        format_set_left(f, border(s.left));
        format_set_top(f, border(s.top));
        format_set_right(f, border(right));
        format_set_bottom(f, border(bottom));
        m_made.insert(key, f);
        return f;
    }

private:
    lxw_workbook* m_book;
    const Workbook& m_model;
    QHash<quint64, lxw_format*> m_made;
};

void writeSheet(lxw_worksheet* ws, const Sheet& sheet, const Workbook& model, Formats& formats) {
    // Merges first: they write plain blanks over their range, which the cells then fill
    // with their own values and formats.
    for (const CellRange& m : sheet.merges)
        worksheet_merge_range(ws, m.top, lxw_col_t(m.left), m.bottom, lxw_col_t(m.right), "", nullptr);
    sheet.forEachEntry([&](int row, int column, const SheetCellData& d) {
        // A line between two cells is stored once, in the right or lower one. It is repeated here
        // on this cell's side, so both cells agree on the shared edge; a neighbour without an
        // entry adds none.
        const SheetCellData* right = sheet.find(row, column + 1);
        const SheetCellData* below = sheet.find(row + 1, column);
        const LineStyle rightLine = right ? model.style(right->style).left : LineStyle::None;
        const LineStyle bottomLine = below ? model.style(below->style).top : LineStyle::None;
        const SheetCell& v = d.value;
        const int type = v.typeId();
        // Taken from the stored type, because CalcValueOf turns dates into plain serial numbers: 1
        // January 2024 becomes 45292, and only the format makes it read as a date.
        const bool date =
            type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime;
        lxw_format* f = formats.get(d.style, rightLine, bottomLine, date);
        const CalcValue value = CalcValueOf(v);
        // The last result is stored beside the formula, so a reader that does not recalculate
        // still has a value. Texts and errors go as strings; the rest go as num, which is 1 or 0
        // for a boolean.
        if (!d.formula.isEmpty()) {
            const QByteArray formula = d.formula.toUtf8();
            if (value.kind == CalcValue::Text || value.kind == CalcValue::Error)
                worksheet_write_formula_str(ws, row, lxw_col_t(column), formula.constData(), f,
                                            ToText(value).toUtf8().constData());
            else
                worksheet_write_formula_num(ws, row, lxw_col_t(column), formula.constData(), f, value.num);
            // Ends the visit of this cell only; going on would replace the formula with its plain
            // value.
            return;
        }
        switch (value.kind) {
        case CalcValue::Number:
            worksheet_write_number(ws, row, lxw_col_t(column), value.num, f);
            break;
        case CalcValue::Bool:
            worksheet_write_boolean(ws, row, lxw_col_t(column), value.num != 0, f);
            break;
        case CalcValue::Text:
        case CalcValue::Error:
            worksheet_write_string(ws, row, lxw_col_t(column), ToText(value).toUtf8().constData(), f);
            break;
        // An empty cell is written for its format alone; with a null format the library skips it.
        default:
            worksheet_write_blank(ws, row, lxw_col_t(column), f);
            break;
        }
    });
    // Joins hidden columns with those that have a width, since one call sets both properties and a
    // second would overwrite the first. With column 2 hidden and a width set for column 3, the set
    // is {2, 3}, and column 2 takes the default width.
    QSet<int> columns(sheet.hiddenColumns);
    for (const auto& [c, w] : sheet.columnWidths) columns.insert(c);
    for (const int c : columns) {
        lxw_row_col_options options{};
        options.hidden = sheet.hiddenColumns.contains(c) ? 1 : 0;
        const auto w = sheet.columnWidths.find(c);
        worksheet_set_column_opt(ws, lxw_col_t(c), lxw_col_t(c),
                                 w == sheet.columnWidths.end() ? LXW_DEF_COL_WIDTH : w->second, nullptr,
                                 &options);
    }
    // Same union for rows: a hidden row without a height of its own gets the default one.
    QSet<int> rows(sheet.hiddenRows);
    for (const auto& [r, h] : sheet.rowHeights) rows.insert(r);
    for (const int r : rows) {
        lxw_row_col_options options{};
        options.hidden = sheet.hiddenRows.contains(r) ? 1 : 0;
        const auto h = sheet.rowHeights.find(r);
        worksheet_set_row_opt(ws, r, h == sheet.rowHeights.end() ? LXW_DEF_ROW_HEIGHT : h->second, nullptr,
                              &options);
    }
    if (sheet.printArea.isValid())
        worksheet_print_area(ws, sheet.printArea.top, lxw_col_t(sheet.printArea.left), sheet.printArea.bottom,
                             lxw_col_t(sheet.printArea.right));
    worksheet_set_paper(ws, uint8_t(sheet.page.paperSize));
    if (sheet.page.landscape) worksheet_set_landscape(ws);
    // Page distances are divided by this because the library takes inches: a margin of 25.4
    // becomes 1.0.
    constexpr double inch = 25.4;
    worksheet_set_margins(ws, sheet.page.marginLeft / inch, sheet.page.marginRight / inch,
                          sheet.page.marginTop / inch, sheet.page.marginBottom / inch);
    lxw_header_footer_options header{};
    header.margin = sheet.page.marginHeader / inch;
    lxw_header_footer_options footer{};
    footer.margin = sheet.page.marginFooter / inch;
    worksheet_set_header_opt(ws, "", &header);
    worksheet_set_footer_opt(ws, "", &footer);
    // When shown, grid lines appear on screen but not in print.
    worksheet_gridlines(ws, sheet.view.showGrid ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES);
}

} // namespace sheet_xlsx

void WriteWorkbookXlsx(const Workbook& workbook, const QString& fileName) {
    using namespace sheet_xlsx;
    const QByteArray path = QFile::encodeName(fileName);
    // The library's working files go into the target's own folder. The array is not const because
    // tmpdir takes a writable pointer.
    QByteArray temp = QFile::encodeName(QFileInfo(fileName).absolutePath());
    lxw_workbook_options options{};
    options.tmpdir = temp.data();
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (!book) failWrite(fileName);
    Formats formats(book, workbook);
    for (int s = 0; s < workbook.sheets.size(); ++s) {
        lxw_worksheet* ws = workbook_add_worksheet(book, workbook.sheets[s].name.toUtf8().constData());
        // The library refuses names that are too long, repeated or contain forbidden characters.
        // The book is closed before the throw because closing is what frees it.
        if (!ws) {
            workbook_close(book);
            failWrite(QStringLiteral("o nome da folha \"%1\" não é aceite").arg(workbook.sheets[s].name));
        }
        writeSheet(ws, workbook.sheets[s], workbook, formats);
        if (s == workbook.activeSheet) worksheet_activate(ws);
    }
    // Problems such as a full disk surface here. The book and its formats are gone after this
    // call, even when it fails.
    if (const lxw_error e = workbook_close(book); e != LXW_NO_ERROR)
        failWrite(QString::fromUtf8(lxw_strerror(e)));
}

QByteArray WorkbookXlsxBytes(const Workbook& workbook, const QString& tempFolder) {
    QDir().mkpath(tempFolder);
    QTemporaryFile file(QDir(tempFolder).filePath(QStringLiteral("folha-XXXXXX.xlsx")));
    if (!file.open()) sheet_xlsx::failWrite(file.errorString());
    // Permissions are narrowed while the file is still empty, before any workbook content reaches
    // it.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Closing releases the handle but keeps the file and its name, so the library can open it by
    // path.
    file.close();
    WriteWorkbookXlsx(workbook, file.fileName());
    // Declared after the temporary file and so destroyed first: the reading handle is closed
    // before the file is removed.
    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly)) sheet_xlsx::failWrite(written.errorString());
    return written.readAll();
}

} // namespace kv
