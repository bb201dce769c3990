// How values show under the known number formats, and the summary commands' formulas.
#include "output/spreadsheet/engine/NumberFormat.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Checks three conversions that share no fixture: a cell value and a format code into the text
// shown, a category with its options into a format code and back, and a command number with a
// selected range into a formula. The first two walk a table whose rows are traced by their format
// code, so a failing row can be told apart while the later ones still run.
TEST(NumberFormat, ValuesShowWithThePortugueseCommaUnderTheKnownFormats) {
    struct Case {
        SheetCell value;
        const char* format;
        const char* shown;
    };
    // Halves go away from zero on the decimal as written: 2.675 gives 2,68 although its binary
    // value lies just below the half, and -1234.5 gives -1.235. A result that rounds to zero drops
    // its sign. In 45657.75 the whole part is the day and .75 of 24 hours is 18:00. Text, booleans
    // and errors ignore the format.
    const std::vector<Case> cases = {
        {1234.5, "General", "1234,5"},
        {qlonglong(7), "General", "7"},
        {2.675, "0.00", "2,68"},
        {-0.001, "0.00", "0,00"},
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {999.5, "#,##0", "1.000"},
        {-1234.5, "#,##0", "-1.235"},
        {0.125, "0%", "13%"},
        {0.125, "0.00%", "12,50%"},
        {45657.0, "dd-mm-yyyy", "31-12-2024"},
        {45657.75, "dd-mm-yyyy hh:mm", "31-12-2024 18:00"},
        {QDate(2024, 2, 29), "dd-mm-yyyy", "29-02-2024"},
        {1234.5, "#,##0.00 €", "1.234,50 €"},
        {1234.5, "#,##0.00\\ \"€\"", "1.234,50 €"},
        {-3.0, "#,##0.00 [$€-816];-#,##0.00 [$€-816]", "-3,00 €"},
        {1234.5, "0.000E+00", "1234,5"}, // unknown: General
        {2.0 / 3, "0.000", "0,667"},
        {1234567.0, "#,##0.0", "1.234.567,0"},
        {0.1234, "0.0%", "12,3%"},
        {1234.5, "#,##0 €", "1.235 €"},
        {qlonglong(45657), "dd-mm-yyyy", "31-12-2024"},
        {QStringLiteral("texto"), "0.00", "texto"},
        {true, "0.00", "VERDADEIRO"},
        {ErrorCell(CellError::Div0), "0.00", "#DIV/0!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatCellValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.shown));
    }
}

TEST(NumberFormat, TheDialogsCategoriesMakeCodesThatReadBack) {
    struct Case {
        NumberCategory category;
        int decimals;
        bool thousands;
        const char* code;
    };
    const Case cases[] = {
        {NumberCategory::General, 2, false, "General"},
        {NumberCategory::Number, 0, false, "0"},
        {NumberCategory::Number, 3, true, "#,##0.000"},
        {NumberCategory::Currency, 2, true, "#,##0.00 €"},
        {NumberCategory::Percent, 1, false, "0.0%"},
        {NumberCategory::Date, 0, false, "dd-mm-yyyy"},
        {NumberCategory::DateTime, 0, false, "dd-mm-yyyy hh:mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(NumberFormatCode(c.category, c.decimals, c.thousands), QString::fromUtf8(c.code));
        // Starts at -1, which is no valid count, so a reading that leaves it unwritten fails the
        // Number and Percent rows.
        int decimals = -1;
        bool thousands = false;
        EXPECT_EQ(NumberFormatCategory(QString::fromUtf8(c.code), &decimals, &thousands), c.category);
        if (c.category == NumberCategory::Number || c.category == NumberCategory::Percent) {
            EXPECT_EQ(decimals, c.decimals);
            EXPECT_EQ(thousands, c.thousands);
        }
    }
    EXPECT_EQ(NumberFormatCategory(QStringLiteral("0.000E+00")), NumberCategory::General);
    // The number of decimals is capped at 15, so asking for 99 still gives a usable code.
    EXPECT_EQ(NumberFormatCode(NumberCategory::Number, 99), QStringLiteral("0.") + QString(15, u'0'));
}

TEST(NumberFormat, SummaryCommandsWriteTheirFunctionOverTheSelection) {
    // A CellRange is first row, first column, last row, last column, counted from 0: {1, 1, 4, 2}
    // below is B2:C5. A range of one cell is written without the colon.
    EXPECT_EQ(SummaryFormula(0, CellRange{0, 0, 2, 0}), QStringLiteral("=SUM(A1:A3)"));
    EXPECT_EQ(SummaryFormula(1, CellRange{1, 1, 4, 2}), QStringLiteral("=AVERAGE(B2:C5)"));
    EXPECT_EQ(SummaryFormula(2, CellRange{0, 0, 0, 0}), QStringLiteral("=COUNT(A1)"));
    EXPECT_EQ(SummaryFormula(3, CellRange{0, 0, 1, 0}), QStringLiteral("=MAX(A1:A2)"));
    EXPECT_EQ(SummaryFormula(4, CellRange{0, 0, 1, 0}), QStringLiteral("=MIN(A1:A2)"));
    // Commands 0 to 4 have a function; the number after them gives an empty text instead of a
    // formula.
    EXPECT_EQ(SummaryFormula(5, CellRange{0, 0, 1, 0}), QString());
}

} // namespace
