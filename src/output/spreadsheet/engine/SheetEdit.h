#pragma once

// The changes the spreadsheet tool makes to a workbook, each one step of its undo list.
// A step keeps only what it changed: the cells it touched as they were (and the sheet's
// layout when it changed that), or the structural change to reverse with what reversing
// cannot bring back. No cell carries anything for undo, and the list keeps 100 steps.

#include "output/spreadsheet/engine/SheetCalc.h"
#include "platform/data/CellFormat.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

// What the border command does with one edge: leave it, or give it that line.
enum class EdgeLine : quint8 { Keep, Default, Thin, Thick, Double };
struct BorderPreset {
    QString caption;
    EdgeLine left, top, right, bottom, inner;
};
// The border commands by tag, 0 "Sem Limites" to 12 "Limite Superior".
const std::array<BorderPreset, 13>& BorderPresets();

// The summary button's functions by tag: "SUM", "AVERAGE", "COUNT", "MAX", "MIN".
enum class SummaryFunction { Sum, Average, Count, Max, Min };
QString SummaryName(SummaryFunction function);
QString SummaryCaption(SummaryFunction function);

// How cells are inserted or deleted: shifted sideways or vertically, or whole rows or
// columns (which take no shift).
enum class ModifyKind { ShiftColumns, ShiftRows, AllRows, AllColumns };

// What the hide and show commands act on.
enum class HideTarget { Cells, Rows, Columns };

// A format command: only what it names changes; the colour is kept as chosen (0xAARRGGBB).
struct FontChange {
    std::optional<QString> name;
    std::optional<double> size;
    std::optional<quint32> color;
    std::optional<HAlign> align;
    std::optional<bool> bold, italic, underline, strikeOut;
};

// What copy took: the cells (formulas as written at their place, styles in full) and the
// box they came from, so a paste in this program moves relative references by the
// distance; other programs get the shown values as text and as an HTML table.
struct SheetClip {
    struct Cell {
        int row = 0, column = 0; // within the box
        SheetCell value;
        QString formula;
        CellStyle style;
    };
    int top = 0, left = 0, rows = 0, columns = 0;
    std::vector<Cell> cells;
    QStringList shown; // rows × columns, by row

    bool isEmpty() const { return rows == 0 || columns == 0; }
    QString text() const; // tab-separated, one line a row
    QString html() const;
    QByteArray toBytes() const;
    // Nothing for bytes that are not a clip (or one larger than a sheet).
    static std::optional<SheetClip> fromBytes(const QByteArray& bytes);
};

class SheetEditor {
public:
    explicit SheetEditor(SheetCalc& calc);
    ~SheetEditor();
    SheetEditor(const SheetEditor&) = delete;
    SheetEditor& operator=(const SheetEditor&) = delete;

    SheetCalc& calc() { return m_calc; }
    Workbook& workbook() { return m_calc.workbook(); }

    static constexpr int kMaxSteps = 100;

    // Typed text into a cell: parsed ("=" makes a formula in the sheet's form, with the
    // decimal comma and ";" between arguments; "1,5" a number) or kept as
    // plain text, as the cell-text box keeps it while typing. Plain texts typed into one
    // cell one after the other, and the parsed one that ends them, are one step. A
    // formula that does not read throws FormulaError and changes nothing.
    void setText(int sheet, int row, int column, const QString& text, bool parse = true);

    void merge(int sheet, const CellRange& range);
    void unmerge(int sheet, const CellRange& range);
    // The border preset of the tag, drawn through the left and top lines of the cells.
    void setBorders(int sheet, const CellRange& range, int tag);
    // "=SUM(A1:A3)" into the cell below the range's bottom-right cell, whatever it held;
    // answers that cell.
    CellAddress summary(int sheet, const CellRange& range, SummaryFunction function);
    // The range's rows ordered by its first column: numbers, texts (in Portuguese order),
    // booleans, errors, empty cells last.
    void sort(int sheet, const CellRange& range, bool ascending);
    void insert(int sheet, const CellRange& range, ModifyKind kind);
    void remove(int sheet, const CellRange& range, ModifyKind kind);
    // A sheet at the end ("Folha" and its number); answers its index.
    int addSheet();
    // The last sheet cannot go: a workbook keeps one.
    void deleteSheet(int sheet);
    void setHidden(int sheet, const CellRange& range, HideTarget target, bool hidden);
    void convertToValues(int sheet, const CellRange& range);
    // Column by column over the range; `description` names the step.
    void format(int sheet, const CellRange& range, const FontChange& change, const QString& description);
    // What the cell-format dialog chose, in one step: the cells' number format, alignment,
    // font and fill, and the lines of the range's outline and between its cells.
    void formatCells(int sheet, const CellRange& range, const CellFormatChange& change,
                     const QString& description);

    SheetClip copy(int sheet, const CellRange& range) const;
    SheetClip cut(int sheet, const CellRange& range);
    // The clip's box from the cell on, written over whatever was there.
    void paste(int sheet, int row, int column, const SheetClip& clip);
    // Text from another program: split at tabs and line ends, each field read as typed.
    void pasteText(int sheet, int row, int column, const QString& text);

    // An invalid range clears it.
    void setPrintArea(int sheet, const CellRange& range);
    void setPageSetup(int sheet, const PageSetup& page);

    // The undo and redo lists: descriptions newest first. Undo is refused while a cell
    // is edited in place.
    bool canUndo() const { return !m_editing && !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    QStringList undoList() const;
    QStringList redoList() const;
    // Undoes (redoes) up to `steps` steps; answers how many.
    int undo(int steps = 1);
    int redo(int steps = 1);
    // Entry n of a drop-down list (the descriptions and then one empty entry): n + 1
    // steps; the empty entry does nothing.
    int undoEntry(int entry);
    int redoEntry(int entry);
    void clearHistory();

    void setEditingInPlace(bool editing) { m_editing = editing; }
    bool editingInPlace() const { return m_editing; }

    // Any step (or undo) since the last setModified(false).
    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // A workbook only to be looked at: every change (and undo or redo) throws
    // SpreadsheetError "A folha de cálculo só pode ser consultada." and changes nothing.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool readOnly() const { return m_readOnly; }

    // Told after every change (the grid shows it).
    std::function<void()> onChanged;

    struct Step;

private:
    SheetCalc& m_calc;
    std::vector<std::unique_ptr<Step>> m_undo, m_redo;
    std::unique_ptr<Step> m_open;
    QSet<quint64> m_touched;
    bool m_editing = false;
    bool m_modified = false;
    bool m_readOnly = false;

    void checkWritable() const;
    void checkRange(int sheet, const CellRange& range, bool cellByCell = true) const;
    void begin(const QString& description);
    void touch(int sheet, int row, int column);
    void touchRange(int sheet, const CellRange& range);
    void touchLayout(int sheet);
    void commit();
    void abandon();
    void push(std::unique_ptr<Step> step);
    void changed();
    template <typename F> void run(const QString& description, F&& change);

    void putCell(int sheet, int row, int column, const SheetCellData* data);
    void drawLines(int sheet, const CellRange& range, EdgeLine left, EdgeLine top, EdgeLine right,
                   EdgeLine bottom, EdgeLine inner);
    void restyle(int sheet, int row, int column, const std::function<void(CellStyle&)>& change);
    void swapCells(Step& step);
    void doStructure(Step& step);
    void undoStructure(Step& step);
    void doDeleteSheet(Step& step);
    void undoDeleteSheet(Step& step);
    void undoStep(Step& step);
    void redoStep(Step& step);
};

} // namespace kv
