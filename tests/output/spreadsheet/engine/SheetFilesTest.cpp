// Opening and saving workbooks and blobs: the content decides the format, the companion
// follows a saved file, and what is no workbook is refused with its message.
#include "output/spreadsheet/engine/SheetFiles.h"

#include "output/spreadsheet/engine/SheetXlsx.h"

#include <QFile>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Saves and opens workbooks in a temporary directory that disappears with the fixture. The
// registry knows one custom function, DOBRO, and it is passed both to saving and to every
// calculator a file is opened into, so formulas using it can be told apart on the way out and
// computed on the way in. sample() supplies the workbook that most tests write, read back or
// damage.
class SheetFilesTest : public ::testing::Test {
public:
    // Public, because the case table further down calls write() through a SheetFilesTest
    // reference, which a derived test class may not do with protected members.
    QTemporaryDir dir;
    FunctionRegistry functions;

    SheetFilesTest() {
        functions.add({QStringLiteral("DOBRO"), 1, 1, false, false,
                       [](const CalcContext&, std::span<const CalcValue> a) {
                           // Twice its argument, so DOBRO of a cell holding 4 is 8.
                           return CalcValue::number(a[0].num * 2);
                       }});
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Returns nothing because a fatal gtest assertion needs a void function. A failure leaves only
    // this helper, and the calling test goes on.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Two sheets, a value, a native formula and one with the custom function.
    Workbook sample() {
        Workbook book;
        book.sheets.resize(2);
        book.sheets[0].name = QStringLiteral("Folha1");
        book.sheets[1].name = QStringLiteral("Folha2");
        // Built once the sheets have their names, since the last formula refers to Folha1 from the
        // other sheet.
        SheetCalc calc(book, functions);
        calc.setInput(0, 0, 0, QStringLiteral("4"));
        // With A1 = 4 this gives 12, the value a later test looks for to recognise this workbook.
        calc.setInput(0, 1, 0, QStringLiteral("=A1*3"));
        calc.setInput(1, 4, 2, QStringLiteral("=DOBRO(Folha1!A1)"));
        return book;
    }
};

TEST_F(SheetFilesTest, ASavedWorkbookOpensWithItsCompanion) {
    const QString written = SaveWorkbookFile(sample(), path("livro.xls"), functions);
    // The name asked for ends in .xls, but the file is written as .xlsx and the name really used
    // is returned, so later steps must go by that one.
    EXPECT_EQ(written, path("livro.xlsx"));
    // The companion stands next to the workbook under the same base name.
    EXPECT_TRUE(QFile::exists(path("livro.xli")));
    Workbook book;
    SheetCalc calc(book, functions);
    OpenWorkbookFile(written, calc);
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets[0].formula(1, 0), QStringLiteral("=A1*3"));
    // The formula with the custom function must come back as a formula, on its own sheet and in
    // its own cell.
    EXPECT_EQ(book.sheets[1].formula(4, 2), QStringLiteral("=DOBRO(Folha1!A1)"));
    // A new input shows that the formulas were loaded live and not as saved results: 5 * 3 = 15
    // and, across sheets, 5 * 2 = 10.
    calc.setInput(0, 0, 0, QStringLiteral("5"));
    EXPECT_EQ(Sheet::CellText(book.sheets[0].cell(1, 0)), QStringLiteral("15"));
    EXPECT_EQ(Sheet::CellText(book.sheets[1].cell(4, 2)), QStringLiteral("10"));
}

TEST_F(SheetFilesTest, AWorkbookWithoutCustomFunctionsLeavesAnEmptyCompanion) {
    Workbook book;
    book.sheets.resize(1);
    book.sheets[0].name = QStringLiteral("Folha1");
    // Set directly in the sheet with no calculator involved, so the book contains no formula at
    // all.
    book.sheets[0].setCell(0, 0, qlonglong(1));
    SaveWorkbookFile(book, path("simples.xlsx"), functions);
    QFile companion(path("simples.xli"));
    // Checked before the size, because QFile also reports 0 for a file that does not exist.
    ASSERT_TRUE(companion.exists());
    EXPECT_EQ(companion.size(), 0);
}

// A zip of the parts given, as another program would write them.
void zipParts(const QString& fileName, const std::vector<std::pair<const char*, QByteArray>>& parts) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // Like write() above, this has to be a void function for the fatal assertion to compile.
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(fileName).constData()), ARCHIVE_OK);
    for (const auto& [name, data] : parts) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        // The size goes into the entry before its header is written; libarchive accepts no more
        // data for an entry than was declared.
        archive_entry_set_size(e, data.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // Header first and data after it, part by part: the data belongs to the entry whose header
        // was written last.
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory, without which the file would be incomplete;
    // freeing then releases the writer.
    archive_write_close(a);
    archive_write_free(a);
}

TEST_F(SheetFilesTest, ASharedFormulaIsSpreadOverItsCellsWithItsStyle) {
    const QString name = path("partilhada.xlsx");
    // B1 holds the formula text, the range B1:B3 and the index 0; B2 and B3 give only that index.
    // Style 1 is set on B1 alone and leads to the second font and to number format 4.
    zipParts(
        name,
        {
            {"[Content_Types].xml",
             "<?xml version=\"1.0\"?><Types "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
            {"xl/workbook.xml",
             "<workbook "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"Dados\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
             "</Relationships>"},
            {"xl/styles.xml",
             "<styleSheet><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
             "<font><b/><sz val=\"12\"/><color rgb=\"FFFF0000\"/><name val=\"Arial\"/></font></fonts>"
             "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
             "<borders count=\"1\"><border><left/><right/><top/><bottom/></border></borders>"
             "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
             "<xf numFmtId=\"4\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/></cellXfs></styleSheet>"},
            {"xl/worksheets/sheet1.xml",
             "<worksheet><sheetData>"
             "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"1\"><f t=\"shared\" ref=\"B1:B3\" "
             "si=\"0\">A1*2</f>"
             "<v>2</v></c></row>"
             "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>"
             "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>6</v></c></row>"
             "</sheetData></worksheet>"},
        });
    Workbook book;
    SheetCalc calc(book, functions);
    OpenWorkbookFile(name, calc);
    ASSERT_EQ(book.sheets.size(), 1);
    const Sheet& s = book.sheets[0];
    EXPECT_EQ(s.formula(0, 1), QStringLiteral("=A1*2"));
    // One row below B1, so the relative A1 has become A2, although the file has no formula text
    // for this cell.
    EXPECT_EQ(s.formula(1, 1), QStringLiteral("=A2*2"));
    EXPECT_EQ(s.formula(2, 1), QStringLiteral("=A3*2"));
    const CellStyle& style = book.style(s.style(0, 1));
    EXPECT_TRUE(style.bold);
    EXPECT_EQ(style.color, 0xFFFF0000u);
    EXPECT_EQ(style.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(style.fontSize, 12.0);
    // The file gives only the number 4, a built-in format of the spreadsheet standard, so its
    // pattern has to come from the reader.
    EXPECT_EQ(style.numberFormat, QStringLiteral("#,##0.00"));
    // B3 was saved with 6; it becomes 20 only if its share of the formula is really computed.
    calc.setInput(0, 2, 0, QStringLiteral("10"));
    EXPECT_EQ(Sheet::CellText(s.cell(2, 1)), QStringLiteral("20"));
}

TEST_F(SheetFilesTest, WhatIsNoWorkbookIsRefusedKeepingWhatWasLoaded) {
    // Bytes of a valid workbook, so that each damaged case differs from a readable file in one
    // respect.
    const QByteArray good = WorkbookXlsxBytes(sample(), dir.path());
    struct Case {
        const char* title;
        const char* name;
        // Puts the case's file, and its companion if there is one, at the path given.
        std::function<void(SheetFilesTest&, const QString&)> make;
        WorkbookLimits limits;
        bool workbookKept; // the workbook read before the companion failed
    };
    WorkbookLimits small;
    // The file in this case is valid; it is refused only because a part of it unpacks to more than
    // 200 bytes.
    small.partBytes = 200;
    const std::vector<Case> cases = {
        {"a text file named .xlsx",
         "texto.xlsx",
         [](SheetFilesTest& t, const QString& n) { t.write(n, "Código;Nome\n1;A\n"); },
         {},
         false},
        {"a part inflating past the limit", "grande.xlsx",
         [&](SheetFilesTest& t, const QString& n) { t.write(n, good); }, small, false},
        {"a truncated zip",
         "cortado.xlsx",
         [&](SheetFilesTest& t, const QString& n) { t.write(n, good.left(good.size() / 2)); },
         {},
         false},
        {"a companion naming sheet 9",
         "folha9.xlsx",
         [&](SheetFilesTest& t, const QString& n) {
             t.write(n, good);
             // chopped(5) removes ".xlsx" to build the companion's name. The line places a formula
             // on sheet 9 of a workbook that has two.
             t.write(n.chopped(5) + QStringLiteral(".xli"),
                     "[Custom Function0]\r\nLine 0=9, 0, 0 =DOBRO(1)\r\n");
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString name = path(c.name);
        c.make(*this, name);
        Workbook book;
        // One sheet beforehand against two in the sample: the number of sheets afterwards tells
        // which workbook the calculator holds.
        book.sheets.resize(1);
        book.sheets[0].name = QStringLiteral("Folha1");
        SheetCalc calc(book, functions);
        try {
            OpenWorkbookFile(name, calc, c.limits);
            // Reached only when opening did not throw, which is a failure in all the cases.
            ADD_FAILURE() << "opened";
        } catch (const SpreadsheetError& e) {
            // Whatever the cause, the message is the same and ends with the full name of the file
            // asked for.
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Ficheiro inválido: ") + name);
        }
        // The workbook is replaced only after it has been read completely, so the first three
        // cases keep the old sheet. The companion is read after that, so its failure leaves the
        // new workbook in place.
        EXPECT_EQ(book.sheets.size(), c.workbookKept ? 2 : 1);
        if (c.workbookKept) {
            // 4 * 3 = 12 shows that these two sheets are the sample's, with their values.
            EXPECT_EQ(Sheet::CellText(book.sheets[0].cell(1, 0)), QStringLiteral("12"));
        }
    }
}

TEST_F(SheetFilesTest, ABlobHoldsTheFileAndRefusesWhatIsNot) {
    // An empty blob is no error: it gives a new workbook with one sheet.
    const Workbook fresh = WorkbookFromBlob(QByteArray(), dir.path());
    ASSERT_EQ(fresh.sheets.size(), 1);
    EXPECT_EQ(fresh.sheets[0].name, QStringLiteral("Folha1"));

    const QByteArray blob = WorkbookToBlob(sample(), dir.path());
    // The blob is the xlsx file itself, recognisable by the signature at the start of a zip.
    EXPECT_TRUE(blob.startsWith("PK\x03\x04"));
    const Workbook back = WorkbookFromBlob(blob, dir.path());
    EXPECT_EQ(back.sheets.size(), 2);
    EXPECT_EQ(back.sheets[0].formula(1, 0), QStringLiteral("=A1*3"));

    try {
        // The length is given because the third byte is zero; without it QByteArray would stop
        // after two bytes.
        WorkbookFromBlob(QByteArray("\x13\x37\x00\x42\x99\xFE\x01\x02\x03\x04", 10), dir.path());
        ADD_FAILURE() << "read";
    } catch (const SpreadsheetError& e) {
        // A blob has no file name, so this message stands alone, unlike the one for files.
        EXPECT_STREQ(e.what(), "Formato de dados inválido");
    }
    // No working file may stay behind in the directory handed to these calls, not even after the
    // refused read.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("folha-*")}, QDir::Files).isEmpty());
}

} // namespace
