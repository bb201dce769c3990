// A workbook written as .xlsx: what the imports' reader reads back from it, and what its
// parts hold of the layout and styles.
#include "output/spreadsheet/engine/SheetXlsx.h"
#include "output/spreadsheet/engine/SheetCalc.h"
#include "output/spreadsheet/engine/SheetEdit.h"

#include <QDate>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <memory>

using namespace kv;

namespace {

// The zip's parts by name.
QHash<QString, QString> parts(const QByteArray& bytes) {
    // A buffer that can't be read as a zip gives an empty map. QHash::value() then returns empty
    // strings, so the callers' contains() checks fail with a message and don't crash.
    QHash<QString, QString> out;
    // The deleter frees the reader on both return paths. libarchive reads the bytes in place, so
    // the caller's array has to stay alive until the loop ends, which the const reference
    // parameter ensures.
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK) return out;
    archive_entry* e = nullptr;
    // Anything but ARCHIVE_OK ends the walk, the normal end of the archive as well as a warning or
    // an error, so parts read before a failure are kept.
    while (archive_read_next_header(a.get(), &e) == ARCHIVE_OK) {
        QByteArray data;
        // Each part is gathered in pieces of up to 8192 bytes. The read gives 0 at the end of the
        // entry and a negative number on failure, and either one stops the inner loop.
        char buffer[8192];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a.get(), buffer, sizeof buffer)) > 0) data.append(buffer, n);
        out.insert(QString::fromUtf8(archive_entry_pathname(e)), QString::fromUtf8(data));
    }
    return out;
}

// "Folha1" and "Folha2" with numbers, accented text, a date, formulas (one over the other
// sheet), two fonts, a red bold cell, a merge, a box of lines, a hidden column, a width
// and a print area.
Workbook sample() {
    Workbook book;
    // Both sheets have to exist and be named before the first input, since a formula below refers
    // to Folha2 by name.
    book.sheets.resize(2);
    book.sheets[0].name = QStringLiteral("Folha1");
    book.sheets[1].name = QStringLiteral("Folha2");
    SheetCalc calc(book);
    calc.setInput(0, 0, 0, QStringLiteral("12"));
    // Typed with the decimal comma, this is the number 2.5 and not text, and the product further
    // down depends on that.
    calc.setInput(0, 0, 1, QStringLiteral("2,5"));
    calc.setInput(0, 1, 0, QStringLiteral("Ação concluída"));
    calc.setInput(0, 2, 0, QStringLiteral("31-12-2024"));
    calc.setInput(1, 0, 0, QStringLiteral("7"));
    // Works out to 12 * 2.5 + 7 = 37, the figure the tests look for. A change to A1, B1 or
    // Folha2!A1 has to be followed by a change there.
    calc.setInput(0, 3, 0, QStringLiteral("=A1*B1+Folha2!A1"));
    calc.setInput(0, 3, 1, QStringLiteral("=UPPER(A2)"));
    CellStyle red;
    red.bold = true;
    red.color = 0xFFFF0000;
    red.fontName = QStringLiteral("Times New Roman");
    red.fontSize = 14;
    // The reference stays valid because no sheet is added or removed from here on.
    Sheet& s = book.sheets[0];
    s.setStyle(1, 0, book.addStyle(red));
    // "Todos os Limites" on A1:B2: left and top lines on the box, the right edge as the
    // next column's left line, the bottom edge as the next row's top line.
    CellStyle box;
    box.left = box.top = LineStyle::Thin;
    CellStyle leftOnly;
    leftOnly.left = LineStyle::Thin;
    CellStyle topOnly;
    topOnly.top = LineStyle::Thin;
    for (int r = 0; r < 2; ++r) {
        // A2 (row 1, column 0) is passed over to keep the red style given to it above. setStyle
        // gives the cell another style index and doesn't merge the lines into the one it had.
        for (int c = 0; c < 2; ++c)
            if (!(r == 1 && c == 0)) s.setStyle(r, c, book.addStyle(box));
        s.setStyle(r, 2, book.addStyle(leftOnly));
    }
    for (int c = 0; c < 2; ++c) s.setStyle(2, c, book.addStyle(topOnly));
    // Ranges are first row, first column, last row, last column, counted from zero, so {1, 1, 2,
    // 2} is B2:C3.
    s.merges.append(CellRange{1, 1, 2, 2});
    CellStyle date;
    date.numberFormat = QStringLiteral("dd-mm-yyyy");
    // Comes after the loop over row 2 on purpose of order: the date style takes the place of the
    // top line that loop gave A3.
    s.setStyle(2, 0, book.addStyle(date));
    CellStyle fill;
    fill.fill = 0xFF000000; // black, which the library spells apart
    fill.italic = fill.underline = fill.strikeOut = true;
    fill.align = HAlign::Center;
    fill.numberFormat = QStringLiteral("#,##0.00 €");
    fill.top = LineStyle::Double;
    fill.left = LineStyle::Thick;
    // D6 gets a style but no value, so the writer has to put out a cell that is empty and still
    // formatted.
    s.setStyle(5, 3, book.addStyle(fill));
    s.hiddenColumns.insert(4);
    s.columnWidths[0] = 20;
    s.printArea = CellRange{0, 0, 9, 3};
    book.activeSheet = 1;
    return book;
}

TEST(SheetXlsx, TheImportsReaderReadsTheSameValues) {
    const Workbook book = sample();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("livro.xlsx"));
    WriteWorkbookXlsx(book, name);
    const Workbook read = Workbook::ReadXlsx(name);
    // An assertion and not an expectation, because the loops below index both sheets.
    ASSERT_EQ(read.sheets.size(), 2);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(read.sheets[s].name, book.sheets[s].name);
        // The five by five block takes in every cell given a value in sample(), with empty cells
        // around them. Comparing by CellText doesn't tell a number from a text that looks the
        // same.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) {
                // Names the failing cell by sheet index, column and row, such as "0!A4" for row 3,
                // column 0 of the first sheet.
                SCOPED_TRACE(QStringLiteral("%1!%2%3").arg(s).arg(ColumnLetters(c)).arg(r + 1).toStdString());
                EXPECT_EQ(Sheet::CellText(read.sheets[s].cell(r, c)),
                          Sheet::CellText(book.sheets[s].cell(r, c)));
            }
    }
    // Compared as a cell and not as text, so a date that came back as a plain number or a string
    // would fail.
    EXPECT_EQ(read.sheets[0].cell(2, 0), SheetCell(QDate(2024, 12, 31)));
    EXPECT_EQ(Sheet::CellText(read.sheets[0].cell(3, 0)), QStringLiteral("37"));
}

TEST(SheetXlsx, FormulasAndTheLayoutReadBack) {
    Workbook book = sample();
    book.sheets[1].view.showGrid = false;
    book.sheets[0].rowHeights[5] = 30;
    book.sheets[0].hiddenRows.insert(6);
    book.sheets[1].page.paperSize = 9;
    // The page settings are changed on the second sheet alone. The first must still equal a
    // default PageSetup, which shows that one sheet's settings don't spill into the other.
    book.sheets[1].page.landscape = true;
    book.sheets[1].page.marginLeft = 20;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("livro.xlsx"));
    WriteWorkbookXlsx(book, name);
    const Workbook read = Workbook::ReadXlsx(name);
    ASSERT_EQ(read.sheets.size(), 2);
    const Sheet& s = read.sheets[0];
    EXPECT_EQ(s.formula(3, 0), QStringLiteral("=A1*B1+Folha2!A1"));
    EXPECT_EQ(s.formula(3, 1), QStringLiteral("=UPPER(A2)"));
    // A1 holds a typed number, and a cell without a formula gives an empty string here.
    EXPECT_EQ(s.formula(0, 0), QString());
    EXPECT_EQ(s.merges, book.sheets[0].merges);
    EXPECT_EQ(s.columnWidths.at(0), 20.0);
    EXPECT_TRUE(s.hiddenColumns.contains(4));
    EXPECT_EQ(s.rowHeights.at(5), 30.0);
    EXPECT_EQ(s.hiddenRows, QSet<int>{6});
    EXPECT_EQ(s.printArea, book.sheets[0].printArea);
    EXPECT_TRUE(s.view.showGrid);
    EXPECT_FALSE(read.sheets[1].view.showGrid);
    EXPECT_EQ(read.activeSheet, 1);
    EXPECT_EQ(s.page, PageSetup());
    EXPECT_EQ(read.sheets[1].page, book.sheets[1].page);
    // Style by style, from the whole reading.
    const Workbook whole = Workbook::ReadXlsxWhole(name);
    // Eight rows by six columns reach past D6, the last styled cell, so unstyled cells are
    // compared too.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 6; ++c) {
            SCOPED_TRACE(QStringLiteral("%1%2").arg(ColumnLetters(c)).arg(r + 1).toStdString());
            // Each index is looked up in its own workbook's style table. The two tables may number
            // their styles differently, so the looked-up styles are compared and not the indexes.
            const CellStyle& want = book.style(book.sheets[0].style(r, c));
            const CellStyle& got = whole.style(whole.sheets[0].style(r, c));
            EXPECT_EQ(got.fontName, want.fontName);
            EXPECT_EQ(got.fontSize, want.fontSize);
            EXPECT_EQ(got.color, want.color);
            EXPECT_EQ(got.bold, want.bold);
            EXPECT_EQ(got.italic, want.italic);
            EXPECT_EQ(got.underline, want.underline);
            EXPECT_EQ(got.strikeOut, want.strikeOut);
            // The casts to int make a failed comparison print the enum's number.
            EXPECT_EQ(int(got.align), int(want.align));
            EXPECT_EQ(int(got.left), int(want.left));
            EXPECT_EQ(int(got.top), int(want.top));
            EXPECT_EQ(got.fill, want.fill);
            EXPECT_EQ(got.numberFormat, want.numberFormat);
        }
    // Calculated again from what was read, the formulas give what they gave.
    Workbook again = read;
    SheetCalc calc(again);
    EXPECT_EQ(Sheet::CellText(again.sheets[0].cell(3, 0)), QStringLiteral("37"));
    // The accented letters must be raised as well, so ç, ã and í are part of what is tested.
    EXPECT_EQ(Sheet::CellText(again.sheets[0].cell(3, 1)), QStringLiteral("AÇÃO CONCLUÍDA"));
}

TEST(SheetXlsx, ThePartsHoldTheFormulasLayoutAndStyles) {
    QTemporaryDir dir;
    const QHash<QString, QString> p = parts(WorkbookXlsxBytes(sample(), dir.path()));
    // A part missing from the zip gives an empty string here, and the checks on it fail.
    const QString sheet = p.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString styles = p.value(QStringLiteral("xl/styles.xml"));
    const QString book = p.value(QStringLiteral("xl/workbook.xml"));
    // The file holds the formula without the equals sign it was typed with.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<f>A1*B1+Folha2!A1</f>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<f>UPPER(A2)</f>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"B2:C3\"/>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("hidden=\"1\"")));
    // Columns count from one in the file, so column 0 is min and max 1. The closing quote is left
    // out so that a width with decimals after the 20 matches too.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"20")));
    EXPECT_TRUE(
        sheet.contains(QStringLiteral("<pageMargins left=\"0.5\" right=\"0.5\" top=\"0.5\" bottom=\"0.5\" "
                                      "header=\"0.25\" footer=\"0.25\"/>")))
        << sheet.toStdString();
    EXPECT_TRUE(book.contains(QStringLiteral("_xlnm.Print_Area")));
    // The print area {0, 0, 9, 3} written as absolute references: row 9 becomes 10 and column 3
    // becomes D.
    EXPECT_TRUE(book.contains(QStringLiteral("Folha1!$A$1:$D$10"))) << book.toStdString();
    EXPECT_TRUE(book.contains(QStringLiteral("activeTab=\"1\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("Times New Roman")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<b/>")));
    EXPECT_TRUE(styles.contains(QStringLiteral("FFFF0000")));
    EXPECT_TRUE(styles.contains(QStringLiteral("dd-mm-yyyy")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<left style=\"thin\">")));
    // sample() sets only left and top lines. A right or bottom line in the styles therefore has to
    // be made from a neighbour's, as B1's right edge from C1's left line.
    EXPECT_TRUE(styles.contains(QStringLiteral("<right style=\"thin\">")));
    EXPECT_TRUE(styles.contains(QStringLiteral("<bottom style=\"thin\">")));
    // The folder is the one handed to WorkbookXlsxBytes, and no file may be left in it once the
    // bytes are returned.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// One sheet edited as the tool edits it.
struct LivroEditado {
    // Members are built in the order they are declared. The calculator needs the book and the
    // editor needs the calculator, so this order must stay.
    Workbook book = [] {
        Workbook b;
        b.sheets.resize(1);
        b.sheets[0].name = QStringLiteral("Folha1");
        return b;
    }();
    SheetCalc calc{book};
    SheetEditor edit{calc};
};

TEST(SheetXlsx, FormulasTypedWithTheDecimalCommaAreWrittenWithPointsAndReadBack) {
    LivroEditado livro;
    Workbook& book = livro.book;
    SheetEditor& edit = livro.edit;
    edit.setText(0, 0, 0, QStringLiteral("2,5"));
    // The comma is the decimal mark and the semicolon parts the arguments: 1.5 + 1 = 2.5.
    edit.setText(0, 0, 1, QStringLiteral("=SUM(1,5;1)"));
    edit.setText(0, 1, 1, QStringLiteral("=A1*1,5"));
    // As a double, 2.675 lies slightly below its decimal value, so rounding the bare binary number
    // would give 2.67. The expected result is 2.68.
    edit.setText(0, 2, 1, QStringLiteral("=ROUND(2,675;2)"));
    QTemporaryDir dir;
    const QString sheet =
        parts(WorkbookXlsxBytes(book, dir.path())).value(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Each pair ties the formula to the result stored beside it, so both must be written with
    // points: 2.5 * 1.5 = 3.75.
    for (const char* xml : {"<f>SUM(1.5,1)</f><v>2.5</v>", "<f>A1*1.5</f><v>3.75</v>",
                            "<f>ROUND(2.675,2)</f><v>2.68</v>", "<v>2.5</v>"})
        EXPECT_TRUE(sheet.contains(QLatin1String(xml))) << xml << "\n" << sheet.toStdString();
    // Looks through the whole part, and XML entities end in a semicolon too, so a text or formula
    // that needs escaping can't be added to this sheet without changing the check.
    EXPECT_FALSE(sheet.contains(QLatin1String(";")));

    const QString name = dir.filePath(QStringLiteral("virgulas.xlsx"));
    WriteWorkbookXlsx(book, name);
    Workbook read = Workbook::ReadXlsx(name);
    ASSERT_EQ(read.sheets.size(), 1);
    const Sheet& s = read.sheets[0];
    EXPECT_EQ(s.formula(0, 1), QStringLiteral("=SUM(1.5,1)"));
    EXPECT_EQ(s.formula(2, 1), QStringLiteral("=ROUND(2.675,2)"));
    SheetCalc again(read);
    // Works the formulas out again, so the texts below test the translated formulas and not just
    // the values stored in the file.
    again.rebuild();
    EXPECT_EQ(Sheet::CellText(read.sheets[0].cell(0, 1)), QStringLiteral("2,5"));
    EXPECT_EQ(Sheet::CellText(read.sheets[0].cell(1, 1)), QStringLiteral("3,75"));
    EXPECT_EQ(Sheet::CellText(read.sheets[0].cell(2, 1)), QStringLiteral("2,68"));
    // Asked for in the local syntax, the stored =A1*1.5 is shown with its comma again.
    EXPECT_EQ(again.inputText(0, 1, 1, RefStyle::A1, FormulaSyntax::Local), QStringLiteral("=A1*1,5"));
}

// What "Formatar Células..." sets goes to the file and comes back: a boxed, right-aligned
// amount in euros with a yellow fill.
TEST(SheetXlsx, AFormattedCellReadsBackWithItsLinesAlignmentNumberFormatAndFill) {
    LivroEditado livro;
    Workbook& book = livro.book;
    SheetEditor& edit = livro.edit;
    edit.setText(0, 1, 1, QStringLiteral("1234,5"));
    CellFormatChange f;
    f.align = HAlign::Right;
    f.numberFormat = QStringLiteral("#,##0.00 €");
    f.fill = 0xFFFFFF00;
    // The change names four edges, but the right and bottom ones are looked for below as C2's left
    // line and B3's top line.
    f.left = f.top = f.right = f.bottom = LineStyle::Thin;
    edit.formatCells(0, CellRange{1, 1, 1, 1}, f, QStringLiteral("Formatar células"));
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("formatos.xlsx"));
    WriteWorkbookXlsx(book, name);
    const QString styles = parts(WorkbookXlsxBytes(book, dir.path())).value(QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains(QStringLiteral("horizontal=\"right\""))) << styles.toStdString();
    const Workbook read = Workbook::ReadXlsxWhole(name);
    const Sheet& s = read.sheets[0];
    const CellStyle& b2 = read.style(s.style(1, 1));
    EXPECT_EQ(b2.align, HAlign::Right);
    EXPECT_EQ(b2.left, LineStyle::Thin);
    EXPECT_EQ(b2.top, LineStyle::Thin);
    EXPECT_EQ(b2.numberFormat, QStringLiteral("#,##0.00 €"));
    EXPECT_EQ(b2.fill, 0xFFFFFF00u);
    EXPECT_EQ(read.style(s.style(1, 2)).left, LineStyle::Thin) << "the right edge";
    EXPECT_EQ(read.style(s.style(2, 1)).top, LineStyle::Thin) << "the bottom edge";
    EXPECT_EQ(read.style(s.style(0, 1)).top, LineStyle::None);
    // In the pattern the comma groups thousands and the point marks decimals, while the shown text
    // has them the other way round: 1234.5 becomes 1.234,50.
    EXPECT_EQ(FormatCellValue(s.cell(1, 1), b2.numberFormat), QStringLiteral("1.234,50 €"));
}

} // namespace
