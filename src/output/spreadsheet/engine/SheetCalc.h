#pragma once

// Calculates a workbook's formulas. Each formula is read once into its compact form; a
// referenced cell or range is a node of a dependency graph (ranges stay ranges), so a
// change recalculates only what depends on it, in dependency order. Cells read their
// values straight from the workbook's cells, and results go straight back into them.
//
// Every change to a workbook this engine calculates goes through it; a change made to
// the workbook behind its back needs rebuild().

#include "output/spreadsheet/engine/SheetFormula.h"
#include "output/spreadsheet/engine/SheetFunctions.h"
#include "platform/data/Spreadsheet.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace kv {

class SheetCalc : private CalcContext {
public:
    explicit SheetCalc(Workbook& workbook, const FunctionRegistry& functions = FunctionRegistry::Default());
    ~SheetCalc() override;
    SheetCalc(const SheetCalc&) = delete;
    SheetCalc& operator=(const SheetCalc&) = delete;

    Workbook& workbook() { return m_book; }

    // Reads every formula of the workbook again and calculates them all. A formula that
    // does not read keeps its text and shows "#NAME?".
    void rebuild();

    // What the user typed: "=..." is a formula (read in the style and syntax given; kept as
    // typed, or written back in A1 style and the file's form when typed otherwise), anything
    // else a value as the sheet reads Portuguese text ("1,5", "31-12-2024"), empty text clears
    // the cell. A formula that does not read throws FormulaError and leaves the cell as it was.
    void setInput(int sheet, int row, int column, const QString& text, RefStyle style = RefStyle::A1,
                  FormulaSyntax syntax = FormulaSyntax::File);
    void setValue(int sheet, int row, int column, const SheetCell& value);
    void clear(int sheet, int row, int column);

    // The cell's formula as shown: A1 as stored, or R1C1 relative to the cell, in the
    // syntax given; empty for a value.
    QString formulaText(int sheet, int row, int column, RefStyle style = RefStyle::A1,
                        FormulaSyntax syntax = FormulaSyntax::File) const;
    // What the cell-text box shows: the formula, else the value's text.
    QString inputText(int sheet, int row, int column, RefStyle style = RefStyle::A1,
                      FormulaSyntax syntax = FormulaSyntax::File) const;

    // Automatic: every change recalculates its dependents at once. Manual: changes wait
    // for recalculate(), or for automatic mode to be turned on again, which recalculates
    // the workbook. The workbook keeps the setting.
    void setAutomatic(bool on);
    bool automatic() const { return m_book.autoRecalc; }
    // Recalculates every formula (F9).
    void recalculate();
    // Changes made while held are calculated together when it is let go, so a sort or a
    // paste recalculates each dependent once.
    void hold() { ++m_held; }
    void release();

    // The cells of a circular reference take an error value; the handler is told once
    // which cells form it ("Folha1!A1").
    void setCycleHandler(std::function<void(const QStringList& cells)> handler) {
        m_onCycle = std::move(handler);
    }

    // Rows, columns and cells inserted or deleted: cells move, references follow them
    // (a reference to a deleted cell becomes "#REF!"), ranges grow and shrink.
    void insertRows(int sheet, int row, int count);
    void deleteRows(int sheet, int row, int count);
    void insertColumns(int sheet, int column, int count);
    void deleteColumns(int sheet, int column, int count);
    // Cells shifted sideways (right on insert, left on delete) or vertically.
    enum class Shift { Sideways, Vertically };
    void insertCells(int sheet, const CellRange& range, Shift shift);
    void deleteCells(int sheet, const CellRange& range, Shift shift);
    // Copies a cell's formula (relative parts move by the distance, "$" parts stay; a
    // reference moved off the sheet becomes "#REF!") or value.
    void copyCell(int sheet, int row, int column, int toSheet, int toRow, int toColumn);
    // Sheets: a new one at the end; a deleted one's references become "#REF!".
    int addSheet(const QString& name);
    void deleteSheet(int sheet);
    // Formulas of the range become their values.
    void convertToValues(int sheet, const CellRange& range);

    // Formulas calculated since the engine was made (for the tests and the benchmark).
    qint64 evaluations() const { return m_evaluations; }

private:
    struct CellNode {
        quint64 key = 0;
        SheetCellData* data = nullptr;
        quint32 firstDependent = kNone;
        qint32 formula = -1;
        // The cell's value when it is a number, kept here as the engine sets it, so a pass
        // reads its references from this list rather than from the sheet's cells; NaN
        // when it holds none (a NaN in a cell is read from the cell).
        double number = std::numeric_limits<double>::quiet_NaN();
        bool hasNumber() const { return !std::isnan(number); }
    };
    // A cell of a range that has no node.
    struct AreaCell {
        int row, column;
        const SheetCellData* data;
    };
    static constexpr quint32 kLooseCell = 0x80000000;
    struct AreaNode {
        AreaAddress address;
        quint32 firstDependent = kNone;
        quint32 uses = 0;
        // Where the range's cells are, by row then column, while the sheet's layout
        // stays as it was (a stamp of 0 is none): a cell's node, or kLooseCell | k for
        // the k-th of `loose`.
        std::vector<quint32> cells;
        std::vector<AreaCell> loose;
        quint64 cellsStamp = 0;
        std::size_t cellsNodes = 0;
    };
    // A program's instruction as kept: a number's value sits in m_numbers and a call's
    // argument count in `flags`, so an instruction takes half of what reading gives.
    struct Instr {
        FormulaOp op;
        std::uint8_t flags;
        std::uint16_t fn;
        std::uint32_t index;
    };
    struct Edge {
        quint32 formula;
        quint32 next;
    };
    struct Formula {
        quint32 cell = kNone;
        quint32 offset = 0; // its program in m_code
        quint16 size = 0;   // a formula of at most kFormulaMaxLength characters has fewer
        bool isVolatile = false;
        // Only numbers, references and arithmetic: tried on doubles first.
        bool arithmetic = false;
    };
    static constexpr quint32 kNone = 0xFFFFFFFF;
    // A dependents' head that is the one dependent itself rather than its first edge.
    static constexpr quint32 kDirect = 0x80000000;
    static constexpr std::size_t kArithmeticDepth = 64;

    Workbook& m_book;
    const FunctionRegistry& m_functions;
    // The nodes in blocks that never move: the list grows without copying itself or
    // leaving half of a doubled array unused.
    class NodeList {
    public:
        CellNode& operator[](std::size_t i) { return m_blocks[i >> kShift][i & kMask]; }
        const CellNode& operator[](std::size_t i) const { return m_blocks[i >> kShift][i & kMask]; }
        std::size_t size() const { return m_size; }
        void push_back(const CellNode& node) {
            if ((m_size >> kShift) == m_blocks.size())
                m_blocks.push_back(std::make_unique<CellNode[]>(kBlock));
            (*this)[m_size++] = node;
        }
        void clear() {
            m_blocks.clear();
            m_size = 0;
        }

    private:
        static constexpr std::size_t kShift = 10, kBlock = std::size_t(1) << kShift, kMask = kBlock - 1;
        std::vector<std::unique_ptr<CellNode[]>> m_blocks;
        std::size_t m_size = 0;
    };
    NodeList m_cells;
    // The nodes by their key: open addressing over the nodes' own keys (kNone is free).
    std::vector<quint32> m_cellSlots;
    mutable std::vector<AreaNode> m_areas;
    QHash<QByteArray, quint32> m_areaIndex;
    std::vector<std::vector<quint32>> m_areasBySheet;
    std::vector<Edge> m_edges;
    quint32 m_freeEdge = kNone;
    std::vector<Formula> m_formulas;
    std::vector<quint32> m_freeFormulas;
    std::vector<Instr> m_code;
    std::vector<double> m_numbers;
    // Where the last numbers went in m_numbers, by a hash of their bits, so the constants
    // a column of formulas repeats are kept once.
    std::array<quint32, 256> m_recentNumbers{};
    std::size_t m_codeGarbage = 0;
    QSet<quint32> m_volatile; // TODAY, NOW
    QStringList m_texts;
    std::vector<quint64> m_layoutSeen;
    // Cells changed while calculation waits (manual mode).
    std::vector<quint64> m_pendingCells;
    std::vector<quint32> m_pendingFormulas;
    bool m_pendingAll = false;
    int m_held = 0;
    QSet<QString> m_reportedCycles;
    std::function<void(const QStringList&)> m_onCycle;
    qint64 m_evaluations = 0;
    // The calculation's working state: where a pass reached each formula (cleared after
    // the pass, or before the next one when it did not finish), and by that order the
    // search's least reachable visit and whether it is on the stack.
    std::vector<quint32> m_visit, m_low;
    std::vector<char> m_onStack;
    bool m_visitDirty = false;
    std::vector<CalcValue> m_stack;
    struct Frame {
        quint32 formula;
        std::size_t begin, next, end;
    };
    std::vector<Frame> m_frames;
    std::vector<quint32> m_roots, m_successors, m_path, m_order, m_writeBack;

    static quint64 keyOf(int sheet, int row, int column) {
        return (quint64(quint32(sheet)) << 40) | (quint64(quint32(row)) << 14) | quint64(quint32(column));
    }
    static CellAddress addressOf(quint64 key) {
        return {int(key >> 40), int((key >> 14) & 0x3FFFFFF), int(key & 0x3FFF)};
    }

    Sheet& sheetAt(int sheet);
    void checkSheet(int sheet) const;
    void syncLayout(int sheet);
    quint32 cellNode(const CellAddress& address);
    // The node of a cell, or kNone.
    quint32 findCell(quint64 key) const;
    void indexCell(quint32 node);
    quint32 addNumber(double value);
    // A formula's program as reading gives it (for writing it back).
    std::vector<FormulaInstr> programOf(const Formula& formula) const;
    // Takes the node's number from its cell again.
    static void readNumber(CellNode& node);
    quint32 areaNode(const AreaAddress& address);
    void link(quint32& head, quint32 formula);
    void unlink(quint32& head, quint32 formula);
    void pushDependents(quint32 head, std::vector<quint32>& out) const;
    void removeFormula(quint32 cellIndex);
    void compactCode();
    void addFormula(int sheet, int row, int column, std::vector<FormulaInstr> program);
    std::vector<FormulaInstr> readFormula(int sheet, int row, int column, const QString& text,
                                          RefStyle style);
    FormulaWriteContext writeContext(int row, int column, RefStyle style) const;
    void calculate(bool all);
    void dependentsOf(quint32 firstDependent, const CellAddress& address, std::vector<quint32>& out) const;
    void evaluate(quint32 formula, bool inCycle);
    bool evaluateArithmetic(const Formula& formula, double& result) const;
    void reportCycle(const std::vector<quint32>& members);
    void forgetCyclesOf(quint32 cellIndex);
    QString nameOf(quint32 cellIndex) const;
    // Moves cells and every reference by the mapping of one structural change.
    void restructure(int sheet, const std::function<std::optional<CellAddress>(const CellAddress&)>& moveCell,
                     const std::function<std::optional<AreaAddress>(const AreaAddress&)>& moveArea,
                     const std::function<bool(int& row, int& column)>& moveModel);
    void shiftRows(int sheet, int row, int count, int left, int right);
    void shiftColumns(int sheet, int column, int count, int top, int bottom);

    // CalcContext
    void
    forEachInArea(const CalcValue& area,
                  const std::function<void(int row, int column, const CalcValue&)>& visit) const override;
    CalcValue cellValue(int sheet, int row, int column) const override;
};

} // namespace kv
