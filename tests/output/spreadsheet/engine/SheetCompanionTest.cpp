// The companion file of formulas with custom functions: which formulas go into it, how
// it is written and read back, and what makes it invalid.
#include "output/spreadsheet/engine/SheetCompanion.h"

#include "platform/data/Cp1252.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// "Folha1" and "Folha2" and a registry that knows one custom function, DOBRO.
class SheetCompanionTest : public ::testing::Test {
protected:
    FunctionRegistry functions;
    Workbook book;
    std::unique_ptr<SheetCalc> calc;

    SheetCompanionTest() {
        // Registered before any formula is typed, so that the engine can calculate it and
        // HasCustomFunction can tell it from the native ones.
        functions.add({QStringLiteral("DOBRO"), 1, 1, false, false,
                       [](const CalcContext&, std::span<const CalcValue> a) {
                           return CalcValue::number(a[0].num * 2);
                       }});
        book = twoSheets();
        calc = std::make_unique<SheetCalc>(book, functions);
    }
    // Gives a fresh workbook with the same sheets in the same order, because the companion refers
    // to sheets by number. The tests that read back use a second one, so nothing can be left over
    // from the first.
    static Workbook twoSheets() {
        Workbook b;
        b.sheets.resize(2);
        b.sheets[0].name = QStringLiteral("Folha1");
        b.sheets[1].name = QStringLiteral("Folha2");
        return b;
    }
};

TEST_F(SheetCompanionTest, AFormulaCountsAsCustomByItsCandidates) {
    // A name is seen directly after the leading "=", after "(" or after ",", with blanks around
    // the whole text and the case of letters ignored. It counts if the registry knows it and it is
    // not native, so SUM and ROUND do not make a formula custom.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"=DOBRO(1)", true},
        {"  =dobro(1) ", true},
        {"= dobro(1)", false}, // a blank after "=": not seen
        {"=SUM(DOBRO(1))", true},
        {"=SUM(1,DOBRO(2))", true},
        {"=1+DOBRO(1)", false},       // after an operator: not seen
        {"=SUM(1, DOBRO(2))", false}, // after a blank: not seen
        {"=FOO(1)", false},           // unknown to the registry
        {"=SUM(A1)+ROUND(A2,1)", false},
        {"=A1*2", false},
    };
    for (const auto& [text, custom] : cases)
        EXPECT_EQ(HasCustomFunction(QString::fromLatin1(text), functions), custom) << text;
}

TEST_F(SheetCompanionTest, AThreeLineFormulaIsWrittenAsThreeKeysAndReadBackWhole) {
    calc->setInput(1, 0, 0, QStringLiteral("5"));
    // Line breaks inside a formula are allowed and do not affect the result: 5 * 2 + 1 + 2 = 13.
    calc->setInput(1, 4, 2, QStringLiteral("=DOBRO(A1)\n+1\n+2"));
    calc->setInput(0, 0, 1, QStringLiteral("=SUM(1,2)"));
    calc->setInput(0, 3, 0, QStringLiteral("=DOBRO(Folha2!A1)"));
    EXPECT_EQ(Sheet::CellText(book.sheets[1].cell(4, 2)), QStringLiteral("13"));

    // Sections follow the order of the sheets, not of typing, so the formula on Folha1 comes first
    // although it was typed last. The cell is written as sheet, column, row from 0, with the
    // column before the row, unlike setInput: row 4, column 2 of the second sheet is "1, 2, 4".
    const QByteArray bytes = WriteCompanion(book, functions);
    const QString text = FromCp1252(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("[Custom Function0]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 0=0, 0, 3 =DOBRO(Folha2!A1)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Custom Function1]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 0=1, 2, 4 =DOBRO(A1)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 1=+1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 2=+2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SUM"))) << text.toStdString();

    Workbook other = twoSheets();
    // The companion carries formulas with custom functions and no plain values, so the 5 they read
    // has to be there beforehand.
    other.sheets[1].setCell(0, 0, qlonglong(5));
    SheetCalc again(other, functions);
    ReadCompanion(bytes, again, QStringLiteral("livro.xli"));
    EXPECT_EQ(other.sheets[1].formula(4, 2), QStringLiteral("=DOBRO(A1)\n+1\n+2"));
    // Reading also calculates, so the results are there without a separate rebuild.
    EXPECT_EQ(Sheet::CellText(other.sheets[1].cell(4, 2)), QStringLiteral("13"));
    EXPECT_EQ(Sheet::CellText(other.sheets[0].cell(3, 0)), QStringLiteral("10"));
}

TEST_F(SheetCompanionTest, AWorkbookWithoutCustomFunctionsWritesNothing) {
    calc->setInput(0, 0, 0, QStringLiteral("=SUM(1,2)"));
    EXPECT_TRUE(WriteCompanion(book, functions).isEmpty());
}

TEST_F(SheetCompanionTest, TextIsWindows1252WhenItFitsElseUtf8WithItsMark) {
    calc->setInput(0, 0, 0, QStringLiteral("=DOBRO(LEN(\"ação\"))"));
    QByteArray bytes = WriteCompanion(book, functions);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("a\xE7\xE3o"));
    // Ω has no place in Windows-1252, so the whole text changes to UTF-8, and the three bytes of
    // the mark tell the reader which of the two it has.
    calc->setInput(0, 0, 0, QStringLiteral("=DOBRO(LEN(\"Ω\"))"));
    bytes = WriteCompanion(book, functions);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    Workbook other = twoSheets();
    SheetCalc again(other, functions);
    ReadCompanion(bytes, again, QStringLiteral("livro.xli"));
    EXPECT_EQ(other.sheets[0].formula(0, 0), QStringLiteral("=DOBRO(LEN(\"Ω\"))"));
}

TEST_F(SheetCompanionTest, AMissingLineReadsAsFourBlanks) {
    const QByteArray bytes = "[Custom Function0]\r\nLine 0=0, 1, 2 =DOBRO(2)\r\nLine 2=+1\r\n";
    ReadCompanion(bytes, *calc, QStringLiteral("livro.xli"));
    EXPECT_EQ(book.sheets[0].formula(2, 1), QStringLiteral("=DOBRO(2)\n    "));
    EXPECT_EQ(Sheet::CellText(book.sheets[0].cell(2, 1)), QStringLiteral("4"));
}

TEST_F(SheetCompanionTest, AnInvalidCompanionIsRefusedKeepingWhatWasRead) {
    // Each entry is the second section of a companion whose first is valid. Rows count from 0, so
    // 1048576 is the first one past a sheet of that many rows.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"a sheet that does not exist", "Line 0=9, 0, 0 =DOBRO(1)\r\n"},
        {"a row beyond the sheet", "Line 0=0, 0, 1048576 =DOBRO(1)\r\n"},
        {"no cell at all", "Line 0=DOBRO(1)\r\n"},
        {"a formula that does not read", "Line 0=0, 0, 5 =DOBRO(\r\n"},
        {"more lines than a formula may have",
         [] {
             QByteArray b = "Line 0=0, 0, 5 =DOBRO(1)\r\n";
             for (int k = 1; k <= kCompanionMaxLines; ++k) b += "Line " + QByteArray::number(k) + "=+1\r\n";
             return b;
         }()},
    };
    for (const auto& [title, second] : cases) {
        SCOPED_TRACE(title);
        // Empties the sheet and the engine, so that the 2 checked at the end must come from this
        // case and not from the one before.
        book.sheets[0].clear();
        calc->rebuild();
        const QByteArray bytes =
            "[Custom Function0]\r\nLine 0=0, 0, 0 =DOBRO(1)\r\n[Custom Function1]\r\n" + second;
        try {
            ReadCompanion(bytes, *calc, QStringLiteral("/tmp/livro.xli"));
            ADD_FAILURE() << "accepted";
        } catch (const SpreadsheetError& e) {
            // The message carries the name exactly as it was passed, path included.
            EXPECT_STREQ(e.what(), "Ficheiro inválido: /tmp/livro.xli");
        }
        // What was read before the fault is not undone: the first section's DOBRO(1) stays in A1
        // with its result. A caller that catches the error therefore has a workbook that is partly
        // filled.
        EXPECT_EQ(Sheet::CellText(book.sheets[0].cell(0, 0)), QStringLiteral("2"));
    }
    try {
        // A single byte over the size limit is enough for the refusal.
        ReadCompanion(QByteArray(kCompanionMaxBytes + 1, ' '), *calc, QStringLiteral("grande.xli"));
        ADD_FAILURE() << "accepted";
    } catch (const SpreadsheetError& e) {
        EXPECT_STREQ(e.what(), "Ficheiro inválido: grande.xli");
    }
}

} // namespace
