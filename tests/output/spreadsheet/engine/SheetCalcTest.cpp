// The workbook's formulas: what they calculate, how they are read and shown, what a
// change recalculates and in which order, circular references, manual calculation, and
// references following inserted, deleted and copied cells and deleted sheets.
#include "output/spreadsheet/engine/SheetCalc.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Two sheets, "Folha1" and "Folha 2", calculated by an engine over a registry of its own.
class SheetCalcTest : public ::testing::Test {
protected:
    // The engine writes its results into this very object, which is why the tests read cells from
    // the book after acting on calc. Both the book and the registry are declared before calc, so
    // they are destroyed after it.
    Workbook book;
    FunctionRegistry functions;
    std::unique_ptr<SheetCalc> calc;

    SheetCalcTest() {
        book.sheets.resize(2);
        book.sheets[0].name = QStringLiteral("Folha1");
        book.sheets[1].name = QStringLiteral("Folha 2");
        // Built once the sheets exist and have their names, since references such as 'Folha 2'!A1
        // are found by name.
        calc = std::make_unique<SheetCalc>(book, functions);
    }

    // "B2" → row 1, column 1.
    static std::pair<int, int> at(const QString& name) {
        // Expects letters followed by digits, without "$" or a sheet name. For "B2" the scan stops
        // at 1, so "2" gives row 1 and "B" gives column 1.
        int i = 0;
        while (i < name.size() && name[i].isLetter()) ++i;
        return {name.mid(i).toInt() - 1, ColumnIndex(name.left(i))};
    }
    // Takes the path of typed input: a text starting with "=" is read as a formula, "1" becomes a
    // number, and in automatic mode the dependents are calculated before the call returns. A
    // formula that does not read throws FormulaError.
    void put(const QString& cell, const QString& text, int sheet = 0) {
        const auto [r, c] = at(cell);
        calc->setInput(sheet, r, c, text);
    }
    // Goes by the cell's value alone, without a number format, so a tenth reads "0,1" with the
    // decimal comma.
    QString shown(const QString& cell, int sheet = 0) const {
        const auto [r, c] = at(cell);
        return Sheet::CellText(book.sheets[sheet].cell(r, c));
    }
    // The stored text, which is in A1 style whatever style was typed; empty when the cell holds a
    // plain value.
    QString formula(const QString& cell, int sheet = 0) const {
        const auto [r, c] = at(cell);
        return book.sheets[sheet].formula(r, c);
    }
};

struct FormulaCase {
    const char* title;
    std::vector<std::pair<const char*, const char*>> cells; // typed before, on Folha1
    const char* formula;                                    // typed into E1
    const char* expected;                                   // as E1 shows it
};

TEST_F(SheetCalcTest, FormulasCalculateAsASheetDoes) {
    // Some results worked out: MOD(-3,2) is -3 - 2 * floor(-1.5) = 1; the approximate look-up of
    // 15 takes the row of 10, the largest key not above it; TRIM also reduces the inner blanks,
    // leaving "a b" with length 3; the column sum is 1 + 2 + 4. In formulas the decimal point is
    // ".", while text converted to a number, like "2,5", takes the comma.
    const std::vector<FormulaCase> cases = {
        {"precedence", {}, "=1+2*3", "7"},
        {"power groups from the left", {}, "=2^3^2", "64"},
        {"a sign binds tighter than power", {}, "=-2^2", "4"},
        {"percent", {}, "=10%", "0,1"},
        {"joining text and a number", {}, "=\"a\"&1", "a1"},
        {"division by zero", {}, "=1/0", "#DIV/0!"},
        {"a sum skips text and empty cells", {{"A1", "1"}, {"A2", "x"}}, "=SUM(A1:A3)", "1"},
        {"an average skips empty cells", {{"A1", "1"}, {"A2", "2"}}, "=AVERAGE(A1:A3)", "1,5"},
        {"a count counts numbers", {{"A1", "1"}, {"A2", "2"}, {"A3", "x"}}, "=COUNT(A1:A3)", "2"},
        {"rounding as written", {}, "=ROUND(2.675,2)", "2,68"},
        {"rounding a negative half away from zero", {}, "=ROUND(-2.5,0)", "-3"},
        {"a condition", {{"A1", "3"}}, "=IF(A1>0,\"sim\",\"não\")", "sim"},
        {"the other branch", {{"A1", "-3"}}, "=IF(A1>0,\"sim\",\"não\")", "não"},
        {"exact look-up",
         {{"A1", "1"}, {"B1", "um"}, {"A2", "2"}, {"B2", "dois"}, {"A3", "3"}, {"B3", "três"}},
         "=VLOOKUP(2,A1:B3,2,FALSE)",
         "dois"},
        {"look-up of a missing key", {{"A1", "1"}, {"B1", "um"}}, "=VLOOKUP(7,A1:B3,2,FALSE)", "#N/A"},
        {"approximate look-up",
         {{"A1", "10"}, {"B1", "a"}, {"A2", "20"}, {"B2", "b"}},
         "=VLOOKUP(15,A1:B2,2)",
         "a"},
        {"another sheet, quoted", {}, "='Folha 2'!A1*2", "10"},
        {"an unknown function", {}, "=FOO(1)", "#NAME?"},
        {"an unknown name", {}, "=FOO+1", "#NAME?"},
        {"semicolons between arguments", {}, "=SUM(1;2;3)", "6"},
        {"a whole column over its used part", {{"A1", "1"}, {"A2", "2"}, {"A7", "4"}}, "=SUM(A:A)", "7"},
        {"fixed references", {{"A1", "4"}}, "=$A$1*A$1", "16"},
        {"text compares after numbers", {{"A1", "abc"}}, "=A1>99", "VERDADEIRO"},
        {"an empty cell equals zero and empty text", {}, "=AND(A9=0,A9=\"\")", "VERDADEIRO"},
        {"an error caught", {}, "=IFERROR(1/0,5)", "5"},
        {"an error passes through", {{"A1", "=1/0"}}, "=A1+1", "#DIV/0!"},
        {"text that reads as a number", {}, "=\"2,5\"*2", "5"},
        {"text that does not", {{"A1", "x"}}, "=A1*2", "#VALUE!"},
        {"conditional sum", {{"A1", "1"}, {"A2", "5"}, {"A3", "9"}}, "=SUMIF(A1:A3,\">2\")", "14"},
        {"conditional count with a pattern",
         {{"A1", "sim"}, {"A2", "simples"}, {"A3", "não"}},
         "=COUNTIF(A1:A3,\"sim*\")",
         "2"},
        {"dates are serial numbers", {}, "=DATE(2024,12,31)", "45657"},
        {"a typed date reads as one", {{"A1", "31-12-2024"}}, "=YEAR(A1)*100+MONTH(A1)", "202412"},
        {"modulo takes the divisor's sign", {}, "=MOD(-3,2)", "1"},
        {"text functions", {}, "=UPPER(LEFT(\"ação\",2))&MID(\"abcd\",2,2)&LEN(TRIM(\"  a  b \"))", "AÇbc3"},
        {"a square root of a negative", {}, "=SQRT(-1)", "#NUM!"},
        {"blank and number tests",
         {{"A1", "1"}},
         "=ISBLANK(A9)&ISNUMBER(A1)&ISTEXT(A1)",
         "VERDADEIROVERDADEIROFALSO"},
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The sheet is emptied directly, without the engine knowing, so the rebuild must follow;
        // otherwise the engine would still hold the formulas of the previous case.
        book.sheets[0].clear();
        calc->rebuild();
        // Folha 2!A1 holds 5 for the case that reads another sheet, which then gives 5 * 2 = 10.
        calc->setInput(1, 0, 0, QStringLiteral("5"));
        for (const auto& [cell, text] : c.cells) put(QString::fromLatin1(cell), QString::fromUtf8(text));
        // Typed last, so its inputs are already calculated. E1 lies outside the ranges in the
        // table, including the whole column A, so no case makes a cycle by accident.
        put(QStringLiteral("E1"), QString::fromUtf8(c.formula));
        EXPECT_EQ(shown(QStringLiteral("E1")), QString::fromUtf8(c.expected));
    }
}

TEST_F(SheetCalcTest, AFormulaThatDoesNotReadIsRefusedAndTheCellKeepsWhatItHeld) {
    struct Case {
        QString text;
        int position; // where the reading stopped, 1-based
    };
    // 1 + 2 * 4500 + 1 = 9002 characters, beyond kFormulaMaxLength. The expected position is that
    // of the first character over the limit.
    const QString tooLong = QStringLiteral("=") + QStringLiteral("1+").repeated(4500) + QStringLiteral("1");
    // 64 nested parentheses are allowed. The "=" is character 1, so the 65th parenthesis, where
    // the reading stops, is character 66.
    const QString tooDeep = QStringLiteral("=") + QStringLiteral("(").repeated(70) + QStringLiteral("1") +
                            QStringLiteral(")").repeated(70);
    // A formula that ends too soon is reported one past its last character: "=SUM(A1:A3" has 10,
    // so the position is 11. An unclosed text, an unknown sheet and a wrong number of arguments
    // are reported where the text, the reference or the function starts, here character 2.
    const std::vector<Case> cases = {
        {QStringLiteral("=SUM(A1:A3"), 11}, {QStringLiteral("=1,5"), 3}, // the decimal point is "."
        {QStringLiteral("=1+"), 4},         {QStringLiteral("=\"aberto"), 2},
        {QStringLiteral("=Folha9!A1"), 2},  {QStringLiteral("=ROUND(1)"), 2},
        {tooLong, kFormulaMaxLength + 1},   {tooDeep, 66},
    };
    put(QStringLiteral("A1"), QStringLiteral("=2*3"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        try {
            // Must throw before the cell is touched. ADD_FAILURE does not leave the loop, so the
            // remaining cases are still tried when one is accepted.
            put(QStringLiteral("A1"), c.text);
            ADD_FAILURE() << "accepted";
        } catch (const FormulaError& e) {
            EXPECT_EQ(e.position(), c.position) << e.what();
        }
        // Both the text and the value have to survive, because a refusal that kept just one of
        // them would leave the cell at odds with itself.
        EXPECT_EQ(formula(QStringLiteral("A1")), QStringLiteral("=2*3"));
        EXPECT_EQ(shown(QStringLiteral("A1")), QStringLiteral("6"));
    }
    // The bounds themselves are allowed.
    put(QStringLiteral("A2"), QStringLiteral("=") + QStringLiteral("(").repeated(64) + QStringLiteral("1") +
                                  QStringLiteral(")").repeated(64));
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("1"));
}

TEST_F(SheetCalcTest, AnUnknownFunctionKeepsItsTextAndARegisteredOneCalculates) {
    put(QStringLiteral("A1"), QStringLiteral("=foo(1)+Sum(2;3)"));
    // The stored text is written anew from what was read: known functions get their capitals and
    // ";" becomes ",". The unknown name keeps its spelling, and its #NAME? passes through the
    // addition.
    EXPECT_EQ(formula(QStringLiteral("A1")), QStringLiteral("=foo(1)+SUM(2,3)"));
    EXPECT_EQ(shown(QStringLiteral("A1")), QStringLiteral("#NAME?"));

    // Added after the engine was built, so the engine has to consult the registry itself and not a
    // copy taken in its constructor.
    functions.add(
        {QStringLiteral("DOBRO"), 1, 1, false, false,
         [](const CalcContext&, std::span<const CalcValue> a) { return CalcValue::number(a[0].num * 2); }});
    put(QStringLiteral("A2"), QStringLiteral("=DOBRO(21)"));
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("42"));
    // Names are looked up without regard to case, and a function added later does not count as
    // native.
    EXPECT_FALSE(functions.isNative(QStringLiteral("dobro")));
    EXPECT_TRUE(functions.isNative(QStringLiteral("vlookup")));
}

TEST_F(SheetCalcTest, R1C1IsReadAndShownButStoredAsA1) {
    // Offsets in brackets count from the cell being typed into, B2: R[-1]C is B1, RC[-1] is A2 and
    // R[1]C[1] is C3. Numbers without brackets are fixed, so R1C1 becomes $A$1.
    calc->setInput(0, 1, 1, QStringLiteral("=R[-1]C+RC[-1]+R1C1+SUM(R1C1:R[1]C[1])"), RefStyle::R1C1);
    EXPECT_EQ(formula(QStringLiteral("B2")), QStringLiteral("=B1+A2+$A$1+SUM($A$1:C3)"));
    // The R1C1 text is derived again from the stored formula and the cell's own position, so it
    // has to come back as typed.
    EXPECT_EQ(calc->formulaText(0, 1, 1, RefStyle::R1C1),
              QStringLiteral("=R[-1]C+RC[-1]+R1C1+SUM(R1C1:R[1]C[1])"));
    EXPECT_EQ(calc->formulaText(0, 1, 1), QStringLiteral("=B1+A2+$A$1+SUM($A$1:C3)"));
}

TEST_F(SheetCalcTest, AChangeRecalculatesOnlyItsDependentsInOrder) {
    put(QStringLiteral("A1"), QStringLiteral("1"));
    // Builds a chain in which each cell is the one above plus 1, so A5 depends on A1 through three
    // others.
    for (int n = 2; n <= 5; ++n) put(QStringLiteral("A%1").arg(n), QStringLiteral("=A%1+1").arg(n - 1));
    put(QStringLiteral("C1"), QStringLiteral("=2*2"));
    EXPECT_EQ(shown(QStringLiteral("A5")), QStringLiteral("5"));
    // evaluations() is a running total, so what one change costs is the difference before and
    // after it.
    const qint64 before = calc->evaluations();
    put(QStringLiteral("A1"), QStringLiteral("10"));
    EXPECT_EQ(shown(QStringLiteral("A5")), QStringLiteral("14"));
    EXPECT_EQ(calc->evaluations() - before, 4); // A2…A5, not C1
    // Formulas typed in an order other than their dependencies' still end right.
    put(QStringLiteral("D3"), QStringLiteral("=D2*2"));
    put(QStringLiteral("D2"), QStringLiteral("=D1+1"));
    // The sum is 10 + 11 + 12 + 13 + 14 = 60, which has to reach D2 as 61 before D3 doubles it to
    // 122.
    put(QStringLiteral("D1"), QStringLiteral("=SUM(A1:A5)"));
    EXPECT_EQ(shown(QStringLiteral("D3")), QStringLiteral("122"));
}

// A cell's dependents as they come and go: one, several, one of several leaving, none.
TEST_F(SheetCalcTest, AChangeReachesTheDependentsACellHasNow) {
    struct Case {
        const char* cell;
        const char* text;     // typed into the cell
        const char* expected; // B1, C1, D1 once A1 is then set to the next value
        qint64 evaluated;     // by that change of A1
    };
    // The rows build on one another and A1 goes up by one in each. In the third A1 is 4, so B1 is
    // 8, C1 is 12 and D1 is 4 + 8 + 12 = 24; D1 hears of the change by three ways yet is
    // calculated once, which makes 3 evaluations. In the sixth A1 has no dependents left, so
    // nothing is evaluated.
    const std::vector<Case> cases = {
        {"B1", "=A1*2", "4|||", 1},  {"C1", "=A1*3", "6|9||", 2}, {"D1", "=A1+B1+C1", "8|12|24|", 3},
        {"B1", "=5", "5|15|25|", 2}, // no longer follows A1: only C1 and D1
        {"C1", "7", "5|7|18|", 1},   {"D1", "", "5|7||", 0},      {"C1", "=A1&\"!\"", "5|8!||", 1},
    };
    put(QStringLiteral("A1"), QStringLiteral("1"));
    int a1 = 1;
    for (const Case& c : cases) {
        put(QString::fromLatin1(c.cell), QString::fromUtf8(c.text));
        // Taken after the formula is typed, so that its own first calculation is not counted with
        // the change of A1.
        const qint64 before = calc->evaluations();
        put(QStringLiteral("A1"), QString::number(++a1));
        const QString got = shown(QStringLiteral("B1")) + u'|' + shown(QStringLiteral("C1")) + u'|' +
                            shown(QStringLiteral("D1")) + u'|';
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.cell << " " << c.text;
        EXPECT_EQ(calc->evaluations() - before, c.evaluated) << c.cell << " " << c.text;
    }
}

// A formula typed beside cells the engine already reads (in their row, before them)
// leaves what it reads from them as it was.
TEST_F(SheetCalcTest, AFormulaTypedIntoARowReadsItsNeighboursAfterwards) {
    put(QStringLiteral("C1"), QStringLiteral("texto"));
    put(QStringLiteral("D1"), QStringLiteral("=C1&\"!\""));
    // A1 and B1 come before C1 in the row, and the next loop adds E1 to L1 after it. If the engine
    // held a position within the row's storage that these insertions made stale, D1 would read the
    // wrong cell.
    for (int c = 0; c < 2; ++c) calc->setInput(0, 0, c, QStringLiteral("=%1").arg(c + 1));
    for (int c = 4; c < 12; ++c) calc->setInput(0, 0, c, QStringLiteral("=%1").arg(c));
    calc->recalculate();
    EXPECT_EQ(shown(QStringLiteral("D1")), QStringLiteral("texto!"));
    // The link from C1 to D1 must also have survived, not just the value read through it.
    put(QStringLiteral("C1"), QStringLiteral("outro"));
    EXPECT_EQ(shown(QStringLiteral("D1")), QStringLiteral("outro!"));
}

TEST_F(SheetCalcTest, ACircularReferenceIsAnErrorNamedOnceWhileTheRestCalculates) {
    QList<QStringList> told;
    // One entry is added for each report, so the size of the list tells how many times the engine
    // spoke.
    calc->setCycleHandler([&](const QStringList& cells) { told.append(cells); });
    put(QStringLiteral("A1"), QStringLiteral("=B1"));
    // Closes the cycle: until now A1 merely referred to an empty cell.
    put(QStringLiteral("B1"), QStringLiteral("=A1"));
    put(QStringLiteral("C1"), QStringLiteral("=2*2"));
    put(QStringLiteral("D1"), QStringLiteral("=A1+1"));
    // The same cycle is met again here and must not be reported a second time.
    calc->recalculate();
    EXPECT_EQ(told, QList<QStringList>({{QStringLiteral("Folha1!A1"), QStringLiteral("Folha1!B1")}}));
    EXPECT_TRUE(IsErrorCell(book.sheets[0].cell(0, 0)));
    EXPECT_TRUE(IsErrorCell(book.sheets[0].cell(0, 1)));
    EXPECT_EQ(shown(QStringLiteral("C1")), QStringLiteral("4"));
    // D1 is not part of the cycle, and so is not named in the report, but the error reaches it
    // through A1.
    EXPECT_TRUE(IsErrorCell(book.sheets[0].cell(0, 3)));

    // A value in place of the formula breaks the cycle, and the cells that showed the error
    // calculate again: 7 in A1 and 8 in D1.
    put(QStringLiteral("B1"), QStringLiteral("7"));
    EXPECT_EQ(shown(QStringLiteral("A1")), QStringLiteral("7"));
    EXPECT_EQ(shown(QStringLiteral("D1")), QStringLiteral("8"));
    // A range holding its own formula is a cycle of one.
    put(QStringLiteral("A9"), QStringLiteral("=SUM(A1:A9)"));
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(told.last(), QStringList{QStringLiteral("Folha1!A9")});
}

TEST_F(SheetCalcTest, ARangeSeesAFormulaTypedOverOneOfItsValues) {
    put(QStringLiteral("A1"), QStringLiteral("1"));
    put(QStringLiteral("A2"), QStringLiteral("2"));
    put(QStringLiteral("A3"), QStringLiteral("=SUM(A1:A2)"));
    put(QStringLiteral("B1"), QStringLiteral("=VLOOKUP(2,A1:A2,1,FALSE)"));
    // A2 turns from a value into a formula inside ranges already being read, so it must now be
    // calculated before A3 and B1. A3 becomes 1 + 10 = 11, and the key 2 is missing from the range
    // for the moment.
    put(QStringLiteral("A2"), QStringLiteral("=A1*10"));
    EXPECT_EQ(shown(QStringLiteral("A3")), QStringLiteral("11"));
    // Typed values take the decimal comma, unlike formulas. A2 becomes 0.2 * 10 = 2, so the sum is
    // 2,2 and the look-up finds its key again, in the cell that is now a formula.
    put(QStringLiteral("A1"), QStringLiteral("0,2"));
    EXPECT_EQ(shown(QStringLiteral("A3")), QStringLiteral("2,2"));
    EXPECT_EQ(shown(QStringLiteral("B1")), QStringLiteral("2"));
}

TEST_F(SheetCalcTest, ManualCalculationWaitsForF9OrForAutomaticMode) {
    put(QStringLiteral("A1"), QStringLiteral("1"));
    put(QStringLiteral("A2"), QStringLiteral("=A1*10"));
    calc->setAutomatic(false);
    // The mode is kept in the workbook itself, not just in the engine.
    EXPECT_FALSE(book.autoRecalc);
    // The value is stored at once, but A2 stays at 1 * 10 until a recalculation is asked for.
    put(QStringLiteral("A1"), QStringLiteral("2"));
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("10"));
    calc->recalculate();
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("20"));
    put(QStringLiteral("A1"), QStringLiteral("3"));
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("20"));
    // Going back to automatic catches up with the pending change by itself, without a call to
    // recalculate().
    calc->setAutomatic(true);
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("30"));
}

TEST_F(SheetCalcTest, TodayIsCalculatedAtEveryRecalculation) {
    put(QStringLiteral("A1"), QStringLiteral("=TODAY()"));
    put(QStringLiteral("B1"), QStringLiteral("1"));
    // Written straight into the book, so the engine does not notice and the formula stays in place
    // over an old value.
    book.sheets[0].setCell(0, 0, qlonglong(0)); // as if it were calculated another day
    // A1 does not refer to B1, so it gets its new value because TODAY is calculated whatever
    // changed.
    put(QStringLiteral("B1"), QStringLiteral("2"));
    EXPECT_EQ(book.sheets[0].cell(0, 0).toLongLong(), qlonglong(DateSerial(QDate::currentDate())));
}

struct MoveCase {
    const char* title;
    std::function<void(SheetCalc&)> change;
    const char* cell;     // where the formula is found afterwards
    const char* expected; // its text
};

TEST_F(SheetCalcTest, ReferencesFollowInsertedDeletedAndCopiedCells) {
    // Rows and columns count from 0, so insertRows(0, 2, 1) adds one row above row 3. copyCell
    // takes sheet, row and column of the source, then of the target. Moving cells keeps a formula
    // pointing at the same cells, while a copy shifts its relative parts: C10 copied to D11 turns
    // A1:A5 into B2:B6, and copied up to C1 its range would start above row 1, hence #REF!.
    const std::vector<MoveCase> cases = {
        {"a row inserted above row 3 grows the range", [](SheetCalc& c) { c.insertRows(0, 2, 1); }, "C11",
         "=SUM(A1:A6)"},
        {"a row inserted above the range moves it", [](SheetCalc& c) { c.insertRows(0, 0, 2); }, "C12",
         "=SUM(A3:A7)"},
        {"a deleted referenced cell", [](SheetCalc& c) { c.deleteRows(0, 1, 1); }, "B1", "=#REF!*2"},
        {"a deleted row inside the range shrinks it", [](SheetCalc& c) { c.deleteRows(0, 1, 1); }, "C9",
         "=SUM(A1:A4)"},
        {"a column inserted before A moves everything", [](SheetCalc& c) { c.insertColumns(0, 0, 1); }, "D10",
         "=SUM(B1:B5)"},
        {"a deleted column", [](SheetCalc& c) { c.deleteColumns(0, 0, 1); }, "B10", "=SUM(#REF!)"},
        {"cells shifted down in column A only",
         [](SheetCalc& c) {
             // Only column A moves down, so the A2 that B1 refers to becomes A3 while B1 stays
             // where it is.
             c.insertCells(0, {0, 0, 0, 0}, SheetCalc::Shift::Vertically);
         },
         "B1", "=A3*2"},
        {"cells deleted leftwards",
         [](SheetCalc& c) {
             // Removes A10:B10, which brings the formula of C10 to A10. Its range is unchanged
             // because none of the cells in A1:A5 moved.
             c.deleteCells(0, {9, 0, 9, 1}, SheetCalc::Shift::Sideways);
         },
         "A10", "=SUM(A1:A5)"},
        {"a copy moves the relative parts", [](SheetCalc& c) { c.copyCell(0, 0, 2, 0, 1, 2); }, "C2",
         "=A2+$B$1"},
        {"a copy sideways", [](SheetCalc& c) { c.copyCell(0, 0, 2, 0, 0, 3); }, "D1", "=B1+$B$1"},
        {"a copy off the sheet", [](SheetCalc& c) { c.copyCell(0, 9, 2, 0, 0, 2); }, "C1", "=SUM(#REF!)"},
        {"a copy over a range", [](SheetCalc& c) { c.copyCell(0, 9, 2, 0, 10, 3); }, "D11", "=SUM(B2:B6)"},
        {"a deleted sheet", [](SheetCalc& c) { c.deleteSheet(1); }, "C12", "=#REF!+1"},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Assigned into the same object, since calc goes on working over it. The rebuild below
        // then makes the engine drop what it knew of the former contents.
        book = Workbook();
        book.sheets.resize(2);
        book.sheets[0].name = QStringLiteral("Folha1");
        book.sheets[1].name = QStringLiteral("Folha 2");
        calc->rebuild();
        for (int r = 1; r <= 5; ++r) put(QStringLiteral("A%1").arg(r), QString::number(r));
        put(QStringLiteral("B1"), QStringLiteral("5"));
        // Typed over a value, so the case also covers a cell that turns into a formula.
        put(QStringLiteral("B1"), QStringLiteral("=A2*2"));
        put(QStringLiteral("C1"), QStringLiteral("=A1+$B$1"));
        put(QStringLiteral("C10"), QStringLiteral("=SUM(A1:A5)"));
        put(QStringLiteral("C12"), QStringLiteral("='Folha 2'!A1+1"));
        c.change(*calc);
        EXPECT_EQ(formula(QString::fromLatin1(c.cell)), QString::fromLatin1(c.expected));
    }
}

TEST_F(SheetCalcTest, MovedCellsCalculateAgainAndKeepTheirLayout) {
    for (int r = 1; r <= 3; ++r) put(QStringLiteral("A%1").arg(r), QString::number(r));
    put(QStringLiteral("A4"), QStringLiteral("=SUM(A1:A3)"));
    // The merge A5:B6 and the height of row 5 are set directly on the sheet; the engine has to
    // move them along with the cells.
    book.sheets[0].merges.append(CellRange{4, 0, 5, 1});
    book.sheets[0].rowHeights[4] = 30;
    // The new row 2 falls inside A1:A3, so the sum moves to A5 and covers A1:A4. With 10 typed
    // into the gap it gives 1 + 10 + 2 + 3 = 16.
    calc->insertRows(0, 1, 1);
    put(QStringLiteral("A2"), QStringLiteral("10"));
    EXPECT_EQ(shown(QStringLiteral("A5")), QStringLiteral("16"));
    EXPECT_EQ(book.sheets[0].merges, QVector<CellRange>({CellRange{5, 0, 6, 1}}));
    EXPECT_EQ(book.sheets[0].rowHeights, (std::map<int, double>{{5, 30.0}}));
    // Takes away the 1 in the first row: the sum moves up to A4 and gives 10 + 2 + 3 = 15.
    calc->deleteRows(0, 0, 1);
    EXPECT_EQ(shown(QStringLiteral("A4")), QStringLiteral("15"));
}

TEST_F(SheetCalcTest, FormulasBecomeValues) {
    put(QStringLiteral("A1"), QStringLiteral("2"));
    put(QStringLiteral("A2"), QStringLiteral("=A1*3"));
    put(QStringLiteral("A3"), QStringLiteral("=A2+1"));
    // The range is A2 alone, which keeps its value 6 but loses its formula. A3 stays a formula,
    // now reading a constant, so the later change of A1 reaches neither.
    calc->convertToValues(0, CellRange{1, 0, 1, 0});
    EXPECT_EQ(formula(QStringLiteral("A2")), QString());
    put(QStringLiteral("A1"), QStringLiteral("5"));
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("6"));
    EXPECT_EQ(shown(QStringLiteral("A3")), QStringLiteral("7"));
}

TEST_F(SheetCalcTest, FormulasTypedOverAndOverStillCalculateWhenTheirRoomIsGivenBack) {
    put(QStringLiteral("A1"), QStringLiteral("2"));
    put(QStringLiteral("B1"), QStringLiteral("=A1*100"));
    // Every round replaces the formula of the round before, leaving A1+2999 at the end. B1 was
    // typed earlier and is left alone, so it shows whether giving back the room of replaced
    // formulas harms one still in use.
    for (int k = 0; k < 3000; ++k) put(QStringLiteral("A2"), QStringLiteral("=A1+%1").arg(k));
    put(QStringLiteral("B2"), QStringLiteral("=A2&\"-\"&B1"));
    put(QStringLiteral("A1"), QStringLiteral("3"));
    EXPECT_EQ(shown(QStringLiteral("B1")), QStringLiteral("300"));
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("3002"));
    EXPECT_EQ(shown(QStringLiteral("B2")), QStringLiteral("3002-300"));
    // The text is built from the formula the engine holds, so its references must still be intact
    // too, not just the results.
    EXPECT_EQ(calc->formulaText(0, 1, 1, RefStyle::R1C1), QStringLiteral("=RC[-1]&\"-\"&R[-1]C"));
}

TEST_F(SheetCalcTest, AWorkbookReadElsewhereCalculatesOnRebuild) {
    Sheet& s = book.sheets[0];
    // These calls bypass the engine, as when a workbook is filled by a reader: the formulas are
    // mere text with no results until rebuild() reads them.
    s.setCell(0, 0, qlonglong(4));
    s.setFormula(0, 1, QStringLiteral("=A1*A1"));
    // Cannot be read. Unlike typed input this does not throw on rebuild: the text is kept and
    // #NAME? takes the place of the 99 stored below.
    s.setFormula(0, 2, QStringLiteral("=A1+"));
    s.setCell(0, 2, qlonglong(99));
    calc->rebuild();
    EXPECT_EQ(shown(QStringLiteral("B1")), QStringLiteral("16"));
    EXPECT_EQ(shown(QStringLiteral("C1")), QStringLiteral("#NAME?"));
    EXPECT_EQ(formula(QStringLiteral("C1")), QStringLiteral("=A1+"));
    // A copy of the workbook is its own: calculating this one leaves the copy alone.
    const Workbook copy = book;
    put(QStringLiteral("A1"), QStringLiteral("5"));
    EXPECT_EQ(shown(QStringLiteral("B1")), QStringLiteral("25"));
    // The copy was made while B1 held 16 and must not follow the 25 calculated in the original.
    EXPECT_EQ(Sheet::CellText(copy.sheets[0].cell(0, 1)), QStringLiteral("16"));
}

} // namespace
