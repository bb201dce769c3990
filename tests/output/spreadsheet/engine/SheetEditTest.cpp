// Editing a workbook: borders drawn through the cells' left and top lines, the undo and
// redo lists, merges, inserted and deleted cells, summaries, sort, formats, formulas made
// values, copy and paste — each change one step that undo takes back whole.
#include "output/spreadsheet/engine/SheetEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kv;

namespace {

// Runs the sheet editor on an in-memory workbook and checks what it leaves there. Each test gets
// one book with the single sheet Folha1, a calculator built on that book and an editor built on
// that calculator. Changes go in through the editor, while the helpers read results straight from
// the book, so a check sees the stored state and not the editor's account of it. Tests that loop
// over many cases build their own book, calculator and editor for each one, so that no undo step
// or style carries over from the case before.
class SheetEditTest : public ::testing::Test {
protected:
    // Declared first so that it is destroyed last: the calculator works on this book and the
    // editor on the calculator, and members go in reverse order.
    Workbook book;
    std::unique_ptr<SheetCalc> calc;
    std::unique_ptr<SheetEditor> edit;

    // The sheet is named before anything is typed, because formulas such as =Folha1!A1 find it by
    // that name.
    SheetEditTest() {
        book.sheets.resize(1);
        book.sheets[0].name = QStringLiteral("Folha1");
        calc = std::make_unique<SheetCalc>(book);
        edit = std::make_unique<SheetEditor>(*calc);
    }

    // Splits the name at its first non-letter and returns zero-based row and column: "B3" gives
    // {2, 1}. A name without digits would give row -1, so callers pass complete cell names.
    static std::pair<int, int> at(const QString& name) {
        int i = 0;
        while (i < name.size() && name[i].isLetter()) ++i;
        return {name.mid(i).toInt() - 1, ColumnIndex(name.left(i))};
    }
    // Order is top, left, bottom, right: "B2:C3" gives {1, 1, 2, 2}. A single name such as "C3"
    // has no second part, so value() falls back on the first and the range is one cell.
    static CellRange range(const QString& text) {
        const QStringList p = text.split(u':');
        const auto [t, l] = at(p[0]);
        const auto [b, r] = at(p.value(1, p[0]));
        return {t, l, b, r};
    }
    // Types into the first sheet as a user would: text starting with "=" is read as a formula, and
    // a FormulaError passes through to the test.
    void put(const QString& cell, const QString& text) {
        const auto [r, c] = at(cell);
        edit->setText(0, r, c, text);
    }
    // The text of the cell's value, so a formula cell gives its result; an empty cell gives an
    // empty string.
    QString shown(const QString& cell) const {
        const auto [r, c] = at(cell);
        return Sheet::CellText(book.sheets[0].cell(r, c));
    }
    // The formula in its stored form, with points for decimals and commas between arguments; empty
    // when the cell holds a plain value.
    QString formula(const QString& cell) const {
        const auto [r, c] = at(cell);
        return book.sheets[0].formula(r, c);
    }
    // Two lookups: the sheet knows which style the cell uses, and the workbook holds the style
    // itself.
    const CellStyle& style(const QString& cell) const {
        const auto [r, c] = at(cell);
        return book.style(book.sheets[0].style(r, c));
    }
};

// The left and top lines of B2…D4, row by row, each cell's left line then its top line:
// "-" none, "t" thin, "T" thick, "d" double.
QString linesOf(const Workbook& book, const Sheet& sheet) {
    // Indexed by the numeric value of the line kind, so the letters must stay in the order none,
    // thin, thick, double.
    static const char mark[] = {'-', 't', 'T', 'd'};
    QString out;
    // Zero-based 1 to 3 is one row and one column more than the B2:C3 that the presets are applied
    // to. The extra ones are needed because the selection's right edge is kept as D's left line
    // and its bottom edge as row 4's top line.
    for (int row = 1; row <= 3; ++row) {
        if (row > 1) out += u' ';
        for (int column = 1; column <= 3; ++column) {
            const CellStyle& s = book.style(sheet.style(row, column));
            out += QLatin1Char(mark[int(s.left)]);
            out += QLatin1Char(mark[int(s.top)]);
        }
    }
    return out;
}

// The expected text is worked out from the BorderPresets() table itself, so this test shows that
// setBorders follows the table; the next one pins some results as literals.
TEST_F(SheetEditTest, BorderPresetsSetTheEdgesThroughLeftAndTopLinesInOneStep) {
    // Each preset against its row of the table: the left edge on B's left lines, the
    // inner lines on C's left and row 3's top, the right edge on D's left, the top edge
    // on row 2's top, the bottom edge on row 4's top; everything else stays thin.
    for (int tag = 0; tag < 13; ++tag) {
        SCOPED_TRACE(BorderPresets()[tag].caption.toStdString());
        Workbook b;
        b.sheets.resize(1);
        SheetCalc c(b);
        SheetEditor e(c);
        // Preset 5 first draws thin lines over A1:D4. Without this background an edge that is kept
        // and an edge that is cleared would both read "-".
        e.setBorders(0, {0, 0, 3, 3}, 5);
        const QString before = linesOf(b, b.sheets[0]);
        ASSERT_EQ(before, QStringLiteral("tttttt tttttt tttttt"));
        // Only B2:C3 is selected, yet lines stored in column D and row 4 may change as well.
        e.setBorders(0, {1, 1, 2, 2}, tag);
        const BorderPreset& p = BorderPresets()[tag];
        // Turns one edge of the table into the letter linesOf() writes; kept is the letter that
        // was there before, 't' in every call here.
        auto line = [](EdgeLine edge, char kept) {
            switch (edge) {
            case EdgeLine::Keep:
                return kept;
            case EdgeLine::Default:
                return '-';
            case EdgeLine::Thin:
                return 't';
            case EdgeLine::Thick:
                return 'T';
            case EdgeLine::Double:
                return 'd';
            }
            // Reached only by a value outside the enum; linesOf() never writes '?', so the
            // comparison would then fail.
            return '?';
        };
        QString want;
        for (int row = 0; row < 3; ++row) {
            if (row) want += u' ';
            // Rows 0, 1 and 2 stand for sheet rows 2, 3 and 4, whose top lines are the selection's
            // top edge, its inner line and its bottom edge.
            const char top = row == 0   ? line(p.top, 't')
                             : row == 1 ? line(p.inner, 't')
                                        : line(p.bottom, 't');
            for (int col = 0; col < 3; ++col) {
                // Row 4 lies below the selection, so its left lines keep the background whatever
                // the preset says.
                const char left = row == 2   ? 't'
                                  : col == 0 ? line(p.left, 't')
                                  : col == 1 ? line(p.inner, 't')
                                             : line(p.right, 't');
                want += QLatin1Char(left);
                // Column D lies to the right of the selection, so its top lines stay thin too.
                want += QLatin1Char(col == 2 ? 't' : top);
            }
        }
        EXPECT_EQ(linesOf(b, b.sheets[0]), want);
        // The step carries the preset's caption and stands at the front of the list.
        ASSERT_EQ(e.undoList().value(0), p.caption);
        // One undo must also restore the lines that lie outside the selection, in column D and row
        // 4.
        e.undo();
        EXPECT_EQ(linesOf(b, b.sheets[0]), before);
    }
}

// Literal results also notice a changed table entry, which the test above would follow without
// failing.
TEST_F(SheetEditTest, BorderPresetsOnTheTableLeaveExactlyTheseLines) {
    // The same rule written out for the presets whose result is easiest to misread.
    struct Case {
        int tag;
        const char* lines;
    };
    // Read in groups of three cells. Tag 1 ends in "tdtdtt": B4 and C4 have a double top line,
    // which is the double bottom edge of B2:C3, while D4 is untouched. Tag 0 clears every line of
    // the selection including D's left and row 4's top, but D2's own top line remains "t".
    const Case cases[] = {
        {5, "tttttt tttttt tttttt"},  {8, "tt-ttt t---tt tttttt"}, {1, "tt-ttt t---tt tdtdtt"},
        {11, "TT-TTt T---Tt tTtTtt"}, {0, "-----t -----t t-t-tt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tag);
        Workbook b;
        b.sheets.resize(1);
        SheetCalc c(b);
        SheetEditor e(c);
        // The same thin background as above, so that "t" marks what a preset left alone or drew
        // thin.
        e.setBorders(0, {0, 0, 3, 3}, 5);
        e.setBorders(0, {1, 1, 2, 2}, k.tag);
        EXPECT_EQ(linesOf(b, b.sheets[0]), QString::fromLatin1(k.lines));
    }
}

TEST_F(SheetEditTest, TheUndoListIsNewestFirstAndAnEntryUndoesThatManySteps) {
    for (const char* cell : {"A1", "A2", "A3", "A4", "A5"})
        put(QString::fromLatin1(cell), QStringLiteral("1"));
    QStringList list = edit->undoList();
    list.append(QString()); // the drop-down's empty entry
    // Step names give the cell in A1 form, and the newest change comes first.
    EXPECT_EQ(list, (QStringList{QStringLiteral("Escrever em A5"), QStringLiteral("Escrever em A4"),
                                 QStringLiteral("Escrever em A3"), QStringLiteral("Escrever em A2"),
                                 QStringLiteral("Escrever em A1"), QString()}));
    // The list holds five steps, so index 5 is past its end: nothing is undone and the count
    // returned is 0.
    EXPECT_EQ(edit->undoEntry(5), 0); // the empty entry
    // An entry undoes itself and everything newer: index 2 is A3, so A5, A4 and A3 go, three
    // steps.
    EXPECT_EQ(edit->undoEntry(2), 3);
    EXPECT_EQ(shown("A2"), QStringLiteral("1"));
    EXPECT_EQ(shown("A3"), QString());
    // The redo list starts with the step that would come back next, so after undoing down to A3 it
    // reads A3, A4, A5.
    EXPECT_EQ(edit->redoList(),
              (QStringList{QStringLiteral("Escrever em A3"), QStringLiteral("Escrever em A4"),
                           QStringLiteral("Escrever em A5")}));
    // Index 1 redoes A3 and A4, leaving A5 still to redo.
    EXPECT_EQ(edit->redoEntry(1), 2);
    EXPECT_EQ(shown("A4"), QStringLiteral("1"));
    EXPECT_EQ(shown("A5"), QString());
    // A new change drops what was left to redo.
    put(QStringLiteral("B1"), QStringLiteral("2"));
    EXPECT_FALSE(edit->canRedo());
    // While a cell is edited in place undo does nothing and returns 0 instead of throwing. The
    // steps themselves are kept, as canUndo() shows once editing ends.
    edit->setEditingInPlace(true);
    EXPECT_FALSE(edit->canUndo());
    EXPECT_EQ(edit->undo(), 0);
    edit->setEditingInPlace(false);
    EXPECT_TRUE(edit->canUndo());
}

TEST_F(SheetEditTest, TheListKeepsTheLastHundredStepsAndTypingIntoOneCellIsOneStep) {
    // Each number goes into a cell of its own, so these are 120 separate steps.
    for (int i = 0; i < 120; ++i) edit->setText(0, i, 0, QString::number(i));
    EXPECT_EQ(edit->undoList().size(), SheetEditor::kMaxSteps);
    // Asking for more steps than there are undoes what the list holds and returns that number.
    EXPECT_EQ(edit->undo(1000), SheetEditor::kMaxSteps);
    // Of the values 0 to 119 the last hundred are 20 to 119, in A21 to A120. A20 with "19" is thus
    // the newest cell undo can no longer reach.
    EXPECT_EQ(shown("A20"), QStringLiteral("19")); // older than the list: stays
    EXPECT_EQ(shown("A21"), QString());

    // Starts an empty list, so that the single entry expected below can only come from C1.
    edit->clearHistory();
    // The cell-text box: plain text while typing, parsed on leaving, one step for all.
    edit->setText(0, 0, 2, QStringLiteral("="), false);
    // With false as last argument the text is stored as it stands. A lone "=" on the way to a
    // formula is therefore no error, and C1 shows "=1" without having a formula.
    edit->setText(0, 0, 2, QStringLiteral("=1"), false);
    EXPECT_EQ(shown("C1"), QStringLiteral("=1"));
    EXPECT_EQ(formula("C1"), QString());
    // The last call reads the text as a formula; it joins the two earlier writes to C1 instead of
    // adding a step.
    edit->setText(0, 0, 2, QStringLiteral("=1+1"), true);
    EXPECT_EQ(shown("C1"), QStringLiteral("2"));
    EXPECT_EQ(edit->undoList(), QStringList{QStringLiteral("Escrever em C1")});
    // Goes back to the cell before the first keystroke, empty, and not to the half-typed "=1".
    edit->undo();
    EXPECT_EQ(shown("C1"), QString());
}

TEST_F(SheetEditTest, AFormulaThatDoesNotReadLeavesNoStep) {
    put(QStringLiteral("A1"), QStringLiteral("5"));
    // "=1+" lacks its second operand. The error must come before the cell or the list is touched,
    // so A1 keeps 5 and only the first step is listed.
    EXPECT_THROW(put(QStringLiteral("A1"), QStringLiteral("=1+")), FormulaError);
    EXPECT_EQ(shown("A1"), QStringLiteral("5"));
    EXPECT_EQ(edit->undoList().size(), 1);
}

TEST_F(SheetEditTest, FormulasAreTypedWithTheDecimalCommaAndStoredInTheFilesForm) {
    put(QStringLiteral("A1"), QStringLiteral("2,5"));
    // One formula in its three written forms, typed, stored and offered again for editing, with
    // the result as displayed.
    struct Case {
        const char* typed;
        const char* stored;
        const char* shown;
        const char* edited; // as the cell-text box shows it again
    };
    // A comma between digits is a decimal comma: =SUM(1,5;1) is 1.5 + 1 = 2.5. A comma between
    // references separates arguments: =SUM(A1,A1;1) is 2.5 + 2.5 + 1 = 6. Spaces and a missing
    // leading zero survive, as in "A1*,5; 0". ROUND must give 2.68 although the binary number
    // nearest to 2.675 lies slightly below it.
    const std::vector<Case> cases = {
        {"=SUM(1,5;1)", "=SUM(1.5,1)", "2,5", "=SUM(1,5;1)"},
        {"=A1*1,5", "=A1*1.5", "3,75", "=A1*1,5"},
        {"=ROUND(2,675;2)", "=ROUND(2.675,2)", "2,68", "=ROUND(2,675;2)"},
        {"=ROUND(A1*,5; 0)", "=ROUND(A1*.5, 0)", "1", "=ROUND(A1*,5; 0)"},
        // Typed with points and commas between references, as the file has them.
        {"=A1*1.5", "=A1*1.5", "3,75", "=A1*1,5"},
        {"=SUM(A1,A1;1)", "=SUM(A1,A1,1)", "6", "=SUM(A1;A1;1)"},
        {"=2,5E1+Folha1!A1", "=2.5E1+Folha1!A1", "27,5", "=2,5E1+Folha1!A1"},
        // Texts keep their commas and semicolons.
        {"=CONCATENATE(\"1,5\";\"a;b\")", "=CONCATENATE(\"1,5\",\"a;b\")", "1,5a;b",
         "=CONCATENATE(\"1,5\";\"a;b\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        put(QStringLiteral("B1"), QString::fromUtf8(c.typed));
        EXPECT_EQ(formula("B1"), QString::fromUtf8(c.stored));
        EXPECT_EQ(shown("B1"), QString::fromUtf8(c.shown));
        // Sheet 0, row 0, column 1 is B1; the local syntax turns the stored points and commas back
        // into commas and semicolons.
        EXPECT_EQ(calc->inputText(0, 0, 1, RefStyle::A1, FormulaSyntax::Local), QString::fromUtf8(c.edited));
        // What the box shows, typed again, is the same formula.
        put(QStringLiteral("B2"), calc->inputText(0, 0, 1, RefStyle::A1, FormulaSyntax::Local));
        // B2 gets exactly B1's stored text: typing does not shift references, unlike pasting a
        // copied cell.
        EXPECT_EQ(formula("B2"), QString::fromUtf8(c.stored));
    }
    // A pasted field reads as typed; the undo of a formula puts back its stored form.
    edit->pasteText(0, 2, 0, QStringLiteral("=A1*1,5\t=ROUND(2,675;2)"));
    // The tab splits the text into A3 and B3. A1 stays A1 although the formula lands two rows
    // lower, since pasted text has no origin to shift from.
    EXPECT_EQ(formula("A3"), QStringLiteral("=A1*1.5"));
    EXPECT_EQ(shown("B3"), QStringLiteral("2,68"));
    put(QStringLiteral("A3"), QStringLiteral("1"));
    edit->undo();
    // The step holds the formula, not only its value, so undo brings back both the stored text and
    // the result 2.5 * 1.5 = 3.75.
    EXPECT_EQ(formula("A3"), QStringLiteral("=A1*1.5"));
    EXPECT_EQ(shown("A3"), QStringLiteral("3,75"));
}

TEST_F(SheetEditTest, MergingKeepsTheTopLeftValueAndUndoBringsTheOthersBack) {
    put(QStringLiteral("B2"), QStringLiteral("x"));
    put(QStringLiteral("C3"), QStringLiteral("y"));
    edit->merge(0, range(QStringLiteral("B2:C3")));
    EXPECT_EQ(book.sheets[0].merges, QVector<CellRange>{range(QStringLiteral("B2:C3"))});
    EXPECT_EQ(shown("B2"), QStringLiteral("x"));
    // A merge empties the cells it covers apart from the top left one, so undo has to bring back
    // values as well as the merge list.
    EXPECT_EQ(shown("C3"), QString());
    edit->undo();
    EXPECT_TRUE(book.sheets[0].merges.isEmpty());
    EXPECT_EQ(shown("C3"), QStringLiteral("y"));
    edit->redo();
    // One covered cell is enough: C3 lies inside B2:C3, so the whole merge is dissolved.
    edit->unmerge(0, range(QStringLiteral("C3")));
    EXPECT_TRUE(book.sheets[0].merges.isEmpty());
    EXPECT_EQ(edit->undoList().value(0), QStringLiteral("Separar Células"));
}

// Data in A1:C3 with sums reading across it from E1; each change then its undo.
struct ModifyCase {
    const char* title;
    bool insert;
    // Decides whether whole rows or columns move, or only the cells below or to the right of the
    // selection.
    ModifyKind kind;
    const char* range;
    const char* sumAt;   // where "=SUM(A1:C3)" went
    const char* valueAt; // where the 9 of C3 went ("" when deleted)
};

TEST_F(SheetEditTest, InsertedAndDeletedCellsKeepFormulasReadingTheSameData) {
    // The height or width of the selection says how much is moved. Inserting at B2:C2 adds one
    // row, so the 9 goes from C3 to C4 while E1 stays. Inserting at D1 with a shift to the right
    // moves only row 1, so the sum goes from E1 to F1 and the data stays put.
    const ModifyCase cases[] = {
        {"whole row inserted", true, ModifyKind::AllRows, "B2:C2", "E1", "C4"},
        {"whole column inserted", true, ModifyKind::AllColumns, "B2:B3", "F1", "D3"},
        {"cells shifted down", true, ModifyKind::ShiftRows, "E1", "E2", "C3"},
        {"cells shifted right", true, ModifyKind::ShiftColumns, "D1", "F1", "C3"},
        {"whole row deleted", false, ModifyKind::AllRows, "A5", "E1", "C3"},
        {"cells shifted left", false, ModifyKind::ShiftColumns, "D1", "D1", "C3"},
        {"cells shifted up", false, ModifyKind::ShiftRows, "E4:E5", "E1", "C3"},
    };
    for (const ModifyCase& k : cases) {
        SCOPED_TRACE(k.title);
        Workbook b;
        b.sheets.resize(1);
        b.sheets[0].name = QStringLiteral("Folha1");
        SheetCalc c(b);
        SheetEditor e(c);
        // Fills A1:C3 with 1 to 9 row by row, so C3 holds 9 and the sum is 45.
        int n = 1;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) e.setText(0, row, col, QString::number(n++));
        // Column D stays empty between data and sum, which lets cells be inserted or deleted at D1
        // without touching the data.
        e.setText(0, 0, 4, QStringLiteral("=SUM(A1:C3)"));
        auto cellAt = [&](const char* name) {
            const auto [r, col] = at(QString::fromLatin1(name));
            return std::pair{r, col};
        };
        if (k.insert)
            e.insert(0, range(QString::fromLatin1(k.range)), k.kind);
        else
            e.remove(0, range(QString::fromLatin1(k.range)), k.kind);
        const auto [sr, sc] = cellAt(k.sumAt);
        // Shows that the range followed the data. With a whole row inserted, an unchanged
        // =SUM(A1:C3) would see 1 to 6 around an empty row and give 21, not 45.
        EXPECT_EQ(Sheet::CellText(b.sheets[0].cell(sr, sc)), QStringLiteral("45"));
        const auto [vr, vc] = cellAt(k.valueAt);
        EXPECT_EQ(Sheet::CellText(b.sheets[0].cell(vr, vc)), QStringLiteral("9"));
        e.undo();
        EXPECT_EQ(b.sheets[0].formula(0, 4), QStringLiteral("=SUM(A1:C3)"));
        EXPECT_EQ(Sheet::CellText(b.sheets[0].cell(0, 4)), QStringLiteral("45"));
        EXPECT_EQ(Sheet::CellText(b.sheets[0].cell(2, 2)), QStringLiteral("9"));
        // Nine numbers and one formula: undo must not leave emptied cells behind in the sheet.
        EXPECT_EQ(b.sheets[0].cellCount(), 10);
    }
}

TEST_F(SheetEditTest, ADeletedColumnTurnsItsReferencesIntoRefAndUndoRestoresThem) {
    put(QStringLiteral("B1"), QStringLiteral("7"));
    put(QStringLiteral("C1"), QStringLiteral("3"));
    put(QStringLiteral("D1"), QStringLiteral("=B1"));
    put(QStringLiteral("E1"), QStringLiteral("=SUM(B1:C1)"));
    // Rows 1 to 4 of the selection do not matter for a whole column. What stood in C, D and E now
    // stands in B, C and D, which is why the checks look one column further left.
    edit->remove(0, range(QStringLiteral("B1:B4")), ModifyKind::AllColumns);
    // The formula that was in D1 read the deleted B1, so its reference has no cell left.
    EXPECT_EQ(formula("C1"), QStringLiteral("=#REF!"));
    EXPECT_EQ(shown("C1"), QStringLiteral("#REF!"));
    // A range that loses only part of its cells shrinks: of B1:C1 the old C1 survives, now as B1.
    EXPECT_EQ(formula("D1"), QStringLiteral("=SUM(B1:B1)"));
    edit->undo();
    // #REF! no longer tells which cell was meant, so undo puts the former formula back instead of
    // moving the reference.
    EXPECT_EQ(formula("D1"), QStringLiteral("=B1"));
    EXPECT_EQ(shown("D1"), QStringLiteral("7"));
    EXPECT_EQ(formula("E1"), QStringLiteral("=SUM(B1:C1)"));
    EXPECT_EQ(shown("E1"), QStringLiteral("10"));
    edit->redo();
    EXPECT_EQ(shown("C1"), QStringLiteral("#REF!"));
}

TEST_F(SheetEditTest, AWholeRowIgnoresTheShiftAndSheetsComeAndGo) {
    put(QStringLiteral("A2"), QStringLiteral("a"));
    put(QStringLiteral("D2"), QStringLiteral("d"));
    // "Linha completa" from a selection of B2:C2: the whole row moves, A and D too.
    edit->insert(0, range(QStringLiteral("B2:C2")), ModifyKind::AllRows);
    EXPECT_EQ(shown("A3"), QStringLiteral("a"));
    EXPECT_EQ(shown("D3"), QStringLiteral("d"));

    put(QStringLiteral("A1"), QStringLiteral("5"));
    // Returns the index of the new sheet, whose name takes the next number after Folha1.
    const int added = edit->addSheet();
    EXPECT_EQ(book.sheets[added].name, QStringLiteral("Folha2"));
    edit->setText(added, 0, 0, QStringLiteral("=Folha1!A1*2"));
    EXPECT_EQ(Sheet::CellText(book.sheets[added].cell(0, 0)), QStringLiteral("10"));
    // The added sheet moves to index 0, and its reference to the deleted one becomes #REF!.
    edit->deleteSheet(0);
    EXPECT_EQ(book.sheets.size(), 1);
    EXPECT_EQ(book.sheets[0].formula(0, 0), QStringLiteral("=#REF!*2"));
    // The sheet returns to its old index with its name and cells, and the other sheet's formula
    // reads it again.
    edit->undo();
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets[0].name, QStringLiteral("Folha1"));
    EXPECT_EQ(book.sheets[1].formula(0, 0), QStringLiteral("=Folha1!A1*2"));
    EXPECT_EQ(Sheet::CellText(book.sheets[1].cell(0, 0)), QStringLiteral("10"));
    // Takes back the formula typed on Folha2 and then the sheet itself. With one sheet left,
    // deleting it is refused, because a workbook must keep at least one.
    edit->undo(2);
    EXPECT_EQ(book.sheets.size(), 1);
    EXPECT_THROW(edit->deleteSheet(0), SpreadsheetError);
}

TEST_F(SheetEditTest, SummariesGoBelowTheSelectionOverwritingWhatWasThere) {
    put(QStringLiteral("A1"), QStringLiteral("1"));
    put(QStringLiteral("A2"), QStringLiteral("2"));
    put(QStringLiteral("A3"), QStringLiteral("3"));
    put(QStringLiteral("B1"), QStringLiteral("4"));
    put(QStringLiteral("B4"), QStringLiteral("old"));
    const CellAddress sum = edit->summary(0, range(QStringLiteral("A1:A3")), SummaryFunction::Sum);
    // The formula goes into the row under the selection; row 3 counted from zero is A4.
    EXPECT_EQ(sum.row, 3);
    EXPECT_EQ(formula("A4"), QStringLiteral("=SUM(A1:A3)"));
    EXPECT_EQ(shown("A4"), QStringLiteral("6"));
    edit->summary(0, range(QStringLiteral("A1:B3")), SummaryFunction::Average);
    // A selection of several columns gets one formula over the whole block, placed under its last
    // column.
    EXPECT_EQ(formula("B4"), QStringLiteral("=AVERAGE(A1:B3)"));
    // Empty cells do not count: (1 + 2 + 3 + 4) / 4 = 2.5, not a division by six.
    EXPECT_EQ(shown("B4"), QStringLiteral("2,5"));
    EXPECT_EQ(edit->undoList().value(0), QStringLiteral("Média"));
    edit->undo();
    EXPECT_EQ(shown("B4"), QStringLiteral("old"));
    edit->summary(0, range(QStringLiteral("A1")), SummaryFunction::Max);
    // For the single cell A1 the result goes directly below, replacing the 2 that was in A2.
    EXPECT_EQ(formula("A2"), QStringLiteral("=MAX(A1)"));
}

TEST_F(SheetEditTest, SortOrdersRowsByTheFirstColumnWithTheirFormulas) {
    put(QStringLiteral("A1"), QStringLiteral("pêra"));
    put(QStringLiteral("A2"), QStringLiteral("Maçã"));
    put(QStringLiteral("A3"), QStringLiteral("10"));
    put(QStringLiteral("A4"), QStringLiteral("2"));
    put(QStringLiteral("B1"), QStringLiteral("p"));
    put(QStringLiteral("B2"), QStringLiteral("m"));
    put(QStringLiteral("B3"), QStringLiteral("=A3*2"));
    put(QStringLiteral("B4"), QStringLiteral("=A4*2"));
    put(QStringLiteral("D1"), QStringLiteral("=B3")); // outside: keeps reading B3
    edit->sort(0, range(QStringLiteral("A1:B4")), true);
    // Numbers sort by value and before texts: 2 comes ahead of 10, which a comparison of texts
    // would reverse.
    EXPECT_EQ((QStringList{shown("A1"), shown("A2"), shown("A3"), shown("A4")}),
              (QStringList{QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("Maçã"),
                           QStringLiteral("pêra")}));
    EXPECT_EQ(
        (QStringList{shown("B1"), shown("B2"), shown("B3"), shown("B4")}),
        (QStringList{QStringLiteral("4"), QStringLiteral("20"), QStringLiteral("m"), QStringLiteral("p")}));
    // Row 4 became row 1, so its "=A4*2" now reads A1 and still doubles the number beside it.
    EXPECT_EQ(formula("B1"), QStringLiteral("=A1*2"));
    // A formula outside the sorted range keeps its address and so sees whichever row landed there,
    // here the "m" that came with Maçã.
    EXPECT_EQ(formula("D1"), QStringLiteral("=B3"));
    EXPECT_EQ(shown("D1"), QStringLiteral("m"));
    edit->undo();
    EXPECT_EQ(shown("A1"), QStringLiteral("pêra"));
    EXPECT_EQ(formula("B4"), QStringLiteral("=A4*2"));
    EXPECT_EQ(shown("D1"), QStringLiteral("20"));

    // Descending; empty cells stay last, booleans and errors after the texts.
    Workbook b;
    b.sheets.resize(1);
    SheetCalc c(b);
    SheetEditor e(c);
    // One value of each kind, mixed: texts, an empty cell, a boolean in its local spelling, a
    // number and a formula ending in an error.
    const char* values[] = {"b", "", "VERDADEIRO", "3", "=1/0", "a"};
    for (int i = 0; i < 6; ++i) e.setText(0, i, 0, QString::fromLatin1(values[i]));
    e.sort(0, {0, 0, 5, 0}, true);
    QStringList up;
    for (int i = 0; i < 6; ++i) up.append(b.sheets[0].text(i, 0));
    EXPECT_EQ(up, (QStringList{"3", "a", "b", "VERDADEIRO", "#DIV/0!", ""}));
    // Descending turns the order of the kinds around too, so the error leads and the number
    // follows the texts. The empty cell stays at the end in both directions.
    e.sort(0, {0, 0, 5, 0}, false);
    QStringList down;
    for (int i = 0; i < 6; ++i) down.append(b.sheets[0].text(i, 0));
    EXPECT_EQ(down, (QStringList{"#DIV/0!", "VERDADEIRO", "b", "a", "3", ""}));
}

TEST_F(SheetEditTest, FormatsHiddenCellsAndValuesFromFormulas) {
    put(QStringLiteral("A1"), QStringLiteral("=1+1"));
    edit->convertToValues(0, range(QStringLiteral("A1:B2")));
    EXPECT_EQ(formula("A1"), QString());
    // The result is stored as an integer and not as the text "2"; the empty cells of the range are
    // no obstacle.
    EXPECT_EQ(book.sheets[0].cell(0, 0), SheetCell(qlonglong(2)));
    edit->undo();
    EXPECT_EQ(formula("A1"), QStringLiteral("=1+1"));

    // Only the fields set in a FontChange are applied; the others leave each cell's own style as
    // it is.
    FontChange bold;
    bold.bold = true;
    edit->format(0, range(QStringLiteral("A1:B2")), bold, QStringLiteral("Negrito"));
    for (const char* cell : {"A1", "A2", "B1", "B2"})
        EXPECT_TRUE(style(QString::fromLatin1(cell)).bold) << cell;
    EXPECT_FALSE(style("C1").bold);
    // A colour outside the palette is kept as chosen.
    FontChange colour;
    colour.color = 0xFF123456;
    edit->format(0, range(QStringLiteral("A1")), colour, QStringLiteral("Cor"));
    EXPECT_EQ(style("A1").color, 0xFF123456u);
    // The colour change said nothing about bold, so the earlier bold must survive it.
    EXPECT_TRUE(style("A1").bold);
    // Takes back the colour and then the bold, down to the default style.
    edit->undo(2);
    EXPECT_FALSE(style("A1").bold);
    EXPECT_EQ(style("A1").color, 0xFF000000u);

    edit->setHidden(0, range(QStringLiteral("B1:C1")), HideTarget::Columns, true);
    EXPECT_EQ(book.sheets[0].hiddenColumns, (QSet<int>{1, 2}));
    // Showing C alone leaves B hidden: the range names the columns to change, not the whole set.
    edit->setHidden(0, range(QStringLiteral("C1")), HideTarget::Columns, false);
    EXPECT_EQ(book.sheets[0].hiddenColumns, QSet<int>{1});
    // Hiding cells is a mark in their style and leaves the sets of hidden rows and columns alone.
    edit->setHidden(0, range(QStringLiteral("A2")), HideTarget::Cells, true);
    EXPECT_TRUE(style("A2").hidden);
    edit->undo(3);
    EXPECT_TRUE(book.sheets[0].hiddenColumns.isEmpty());
}

TEST_F(SheetEditTest, CopyPasteMovesRelativeReferencesAndGivesTextForOtherPrograms) {
    put(QStringLiteral("A1"), QStringLiteral("4"));
    put(QStringLiteral("A3"), QStringLiteral("5"));
    put(QStringLiteral("B1"), QStringLiteral("=A1*2"));
    put(QStringLiteral("C1"), QStringLiteral("x y"));
    FontChange italic;
    italic.italic = true;
    edit->format(0, range(QStringLiteral("B1")), italic, QStringLiteral("Itálico"));
    const SheetClip clip = edit->copy(0, range(QStringLiteral("A1:C2")));
    // Other programs get values, not formulas: B1 gives 8. The empty second row still yields its
    // two tabs, and each row ends in a line break.
    EXPECT_EQ(clip.text(), QStringLiteral("4\t8\tx y\n\t\t"));
    EXPECT_TRUE(clip.html().contains(QStringLiteral("<td>8</td>")));
    // Through the clipboard's bytes and back.
    const auto again = SheetClip::fromBytes(clip.toBytes());
    ASSERT_TRUE(again);
    const SheetClip one = edit->copy(0, range(QStringLiteral("B1")));
    // The clip knows it came from B1. Pasted at B3 it moves two rows down, so A1 becomes A3 and
    // the result is 5 * 2 = 10; the italic style comes along.
    edit->paste(0, 2, 1, *SheetClip::fromBytes(one.toBytes()));
    EXPECT_EQ(formula("B3"), QStringLiteral("=A3*2"));
    EXPECT_EQ(shown("B3"), QStringLiteral("10"));
    EXPECT_TRUE(style("B3").italic);
    EXPECT_FALSE(SheetClip::fromBytes(QByteArray("not a clip")));

    // Tabs separate columns and CR LF separates rows, so this fills A6:B7. Each field is read as
    // if typed, which makes "2,5" the number 2.5 and not a text.
    edit->pasteText(0, 5, 0, QStringLiteral("1\t=A6+1\r\ntexto\t2,5\r\n"));
    EXPECT_EQ(shown("B6"), QStringLiteral("2"));
    EXPECT_EQ(shown("A7"), QStringLiteral("texto"));
    EXPECT_EQ(book.sheets[0].cell(6, 1), SheetCell(2.5));
    // All four pasted cells go in one step.
    edit->undo();
    EXPECT_EQ(shown("A6"), QString());

    const SheetClip cut = edit->cut(0, range(QStringLiteral("A3")));
    EXPECT_EQ(shown("A3"), QString());
    // Cutting does not redirect formulas: B3 still reads A3, now empty, which counts as 0.
    EXPECT_EQ(shown("B3"), QStringLiteral("0"));
    // The cut cells stay usable after their source has been emptied; row 9 counted from zero is
    // A10.
    edit->paste(0, 9, 0, cut);
    EXPECT_EQ(shown("A10"), QStringLiteral("5"));
}

TEST_F(SheetEditTest, ForgedClipboardCellsAreRefused) {
    put(QStringLiteral("A1"), QStringLiteral("1"));
    put(QStringLiteral("A2"), QStringLiteral("2"));
    const QByteArray good = edit->copy(0, range(QStringLiteral("A1:A2"))).toBytes();
    // The unchanged bytes must read, otherwise the refusals below would prove nothing about the
    // altered ones.
    ASSERT_TRUE(SheetClip::fromBytes(good));
    // Overwrites the row count, four bytes at offset 14 with the highest byte first, in a copy, so
    // good itself stays intact for the other cases.
    auto withRows = [&](quint32 rows) {
        QByteArray b = good;
        const int at = 4 + 2 + 4 + 4; // after the mark, the version, top and left
        for (int i = 0; i < 4; ++i) b[at + i] = char((rows >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    // With the row count set to 1 the bytes still carry both A1 and A2, so the second cell falls
    // outside the box the header announces.
    const struct {
        const char* title;
        QByteArray bytes;
    } cases[] = {
        {"cut short", good.left(good.size() - 3)},
        {"larger than a sheet", withRows(0x7FFFFFFF)},
        {"a cell outside its box", withRows(1)},
        {"empty", QByteArray()},
    };
    for (const auto& k : cases) EXPECT_FALSE(SheetClip::fromBytes(k.bytes)) << k.title;
}

TEST_F(SheetEditTest, PrintAreaAndPageSetUpAreStepsToo) {
    edit->setPrintArea(0, range(QStringLiteral("A1:C10")));
    EXPECT_EQ(book.sheets[0].printArea, range(QStringLiteral("A1:C10")));
    PageSetup page;
    page.paperSize = 9;
    page.landscape = true;
    edit->setPageSetup(0, page);
    EXPECT_EQ(book.sheets[0].page, page);
    // Returns to the default page setup the sheet started with and leaves the print area step
    // standing.
    edit->undo();
    EXPECT_EQ(book.sheets[0].page, PageSetup());
    // A default CellRange is not valid and stands for no print area, so setting it clears the
    // area, as a step of its own.
    edit->setPrintArea(0, CellRange());
    EXPECT_FALSE(book.sheets[0].printArea.isValid());
    edit->undo();
    EXPECT_EQ(book.sheets[0].printArea, range(QStringLiteral("A1:C10")));
    // The first print area is still in effect, so the workbook counts as changed.
    EXPECT_TRUE(edit->modified());
}

// A workbook only to be looked at (the record shown cannot be saved): every change is
// refused before it touches a cell, and nothing counts as modified.
TEST_F(SheetEditTest, AReadOnlyWorkbookRefusesEveryChangeAndKeepsWhatItHad) {
    put(QStringLiteral("A1"), QStringLiteral("3"));
    put(QStringLiteral("A2"), QStringLiteral("=A1*2"));
    // Leaves one step to undo and one to redo, so that the undo and redo cases below are refused
    // for being read-only and not for lack of steps.
    edit->undo();
    // Clears the mark left by the typing above, so that a later true could only come from one of
    // the refused changes.
    edit->setModified(false);
    // Taken while changes are still allowed, so that the paste case has something real to paste.
    const SheetClip clip = edit->copy(0, range(QStringLiteral("A1")));
    edit->setReadOnly(true);
    const CellRange a1b2 = range(QStringLiteral("A1:B2"));
    FontChange negrito;
    negrito.bold = true;
    // Each entry is run once in the loop below; the captures by reference hold because they are
    // used only within this test.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"typing", [&] { put(QStringLiteral("A1"), QStringLiteral("9")); }},
        {"typing text", [&] { edit->setText(0, 0, 0, QStringLiteral("x"), false); }},
        {"merge", [&] { edit->merge(0, a1b2); }},
        {"unmerge", [&] { edit->unmerge(0, a1b2); }},
        {"borders", [&] { edit->setBorders(0, a1b2, 3); }},
        {"summary", [&] { edit->summary(0, range(QStringLiteral("A1")), SummaryFunction::Sum); }},
        {"sort", [&] { edit->sort(0, a1b2, false); }},
        {"insert", [&] { edit->insert(0, a1b2, ModifyKind::AllRows); }},
        {"remove", [&] { edit->remove(0, a1b2, ModifyKind::AllRows); }},
        {"add sheet", [&] { edit->addSheet(); }},
        {"delete sheet", [&] { edit->deleteSheet(0); }},
        {"hide", [&] { edit->setHidden(0, a1b2, HideTarget::Rows, true); }},
        {"values", [&] { edit->convertToValues(0, a1b2); }},
        {"format", [&] { edit->format(0, a1b2, negrito, QStringLiteral("Negrito")); }},
        {"cut", [&] { edit->cut(0, a1b2); }},
        {"paste", [&] { edit->paste(0, 2, 2, clip); }},
        {"paste text", [&] { edit->pasteText(0, 2, 2, QStringLiteral("1\t2")); }},
        {"print area", [&] { edit->setPrintArea(0, a1b2); }},
        {"page", [&] { edit->setPageSetup(0, PageSetup{}); }},
        {"undo", [&] { edit->undo(); }},
        {"redo", [&] { edit->redo(); }},
    };
    for (const auto& [name, change] : changes) {
        // Here undo and redo throw too, unlike during editing in place, where undo just returns 0.
        EXPECT_THROW(change(), SpreadsheetError) << name;
        EXPECT_EQ(shown(QStringLiteral("A1")), QStringLiteral("3")) << name;
        EXPECT_EQ(shown(QStringLiteral("A2")), QString()) << name;
        EXPECT_EQ(book.sheets.size(), 1) << name;
        EXPECT_FALSE(edit->modified()) << name;
    }
    // The refused undo and redo must not have moved a step from one list to the other.
    EXPECT_EQ(edit->undoList().size(), 1);
    EXPECT_EQ(edit->redoList().size(), 1);
    // Copying changes nothing: allowed.
    EXPECT_EQ(edit->copy(0, range(QStringLiteral("A1"))).text(), clip.text());

    edit->setReadOnly(false);
    // Once changes are allowed again the kept step still works: A2 becomes =A1*2, which is 6.
    edit->redo();
    EXPECT_EQ(shown(QStringLiteral("A2")), QStringLiteral("6"));
    EXPECT_TRUE(edit->modified());
}

} // namespace
