#pragma once

// A sheet formula's compact form: a postfix program whose references are indices the
// caller resolves once (the calculation engine keeps one node per referenced cell and
// per range), read from its text and written back to text in A1 or R1C1 style.

#include "platform/data/Spreadsheet.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kv {

// What a formula may be: longer texts, deeper nesting or more arguments are refused.
inline constexpr int kFormulaMaxLength = 8192;
inline constexpr int kFormulaMaxDepth = 64;
inline constexpr int kFormulaMaxArguments = 255;

// A formula that cannot be read: where (1-based character of the text) and why.
class FormulaError : public std::runtime_error {
public:
    FormulaError(int position, const QString& message);
    int position() const { return m_position; }
    QString message() const { return m_message; }

private:
    int m_position;
    QString m_message;
};

enum class FormulaOp : std::uint8_t {
    Number,  // num
    Text,    // index: the text in the formula's texts
    Bool,    // index: 0 or 1
    Error,   // index: the CellError
    Name,    // index: the unknown name's text (gives #NAME?)
    Missing, // an argument left empty
    Ref,     // index: the cell; flags: kAbsColumn, kAbsRow, kSheetNamed
    Area,    // index: the range; flags: all four; fn: AreaKind
    Negate,
    Plus,
    Percent,
    Paren, // explicit parentheses, kept for writing the text back
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,
    Concat,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Call, // fn: the function's entry in the registry; argc; index: unknown name's text
};

struct FormulaInstr {
    FormulaOp op = FormulaOp::Number;
    std::uint8_t flags = 0;
    std::uint16_t fn = 0;
    std::uint32_t index = 0;
    union {
        double num = 0;
        std::uint32_t argc;
    };
};
static_assert(sizeof(FormulaInstr) == 16);

inline constexpr std::uint8_t kAbsColumn = 1, kAbsRow = 2, kAbsColumn2 = 4, kAbsRow2 = 8, kSheetNamed = 16;
// A range of cells, whole columns ("A:B") or whole rows ("1:3").
enum class AreaKind : std::uint8_t { Cells, Columns, Rows };
inline constexpr std::uint16_t kUnknownFunction = 0xFFFF;

struct CellAddress {
    int sheet = 0, row = 0, column = 0;
    bool operator==(const CellAddress&) const = default;
};
struct AreaAddress {
    int sheet = 0;
    CellRange range;
    AreaKind kind = AreaKind::Cells;
    bool operator==(const AreaAddress&) const = default;
};

enum class RefStyle { A1, R1C1 };

// What reading a formula needs from its surroundings: the sheets by name, the functions
// by name, and where to keep its cells, ranges and texts (each answers the index the
// instruction will carry).
struct FormulaReadContext {
    int sheet = 0, row = 0, column = 0; // the formula's own cell
    RefStyle style = RefStyle::A1;
    std::function<int(const QString& name)> sheetIndex; // -1 when there is none
    // The function's entry, its least and most arguments; false for an unknown name.
    std::function<bool(const QString& name, std::uint16_t& fn, int& minArgs, int& maxArgs)> function;
    std::function<std::uint32_t(const CellAddress&)> addCell;
    std::function<std::uint32_t(const AreaAddress&)> addArea;
    std::function<std::uint32_t(const QString&)> addText;
};

// Reads "=..." (the leading "=" and blanks around it are allowed). Throws FormulaError.
std::vector<FormulaInstr> ReadFormula(const QString& text, const FormulaReadContext& context);

// What writing a formula back needs: the indices' cells, ranges and texts, the sheets'
// names and the functions' names. A reference the mover drops is written "#REF!".
struct FormulaWriteContext {
    int row = 0, column = 0; // the formula's own cell, for R1C1
    RefStyle style = RefStyle::A1;
    std::function<CellAddress(std::uint32_t)> cell;
    std::function<AreaAddress(std::uint32_t)> area;
    std::function<QString(std::uint32_t)> text;
    std::function<QString(int sheet)> sheetName;
    std::function<QString(std::uint16_t fn)> functionName;
    // Where a reference goes (rows or columns inserted or deleted, a copy); nothing for a
    // reference that no longer exists. Absent: references stay.
    std::function<std::optional<CellAddress>(const CellAddress&, std::uint8_t flags)> moveCell;
    std::function<std::optional<AreaAddress>(const AreaAddress&, std::uint8_t flags)> moveArea;
};

QString WriteFormula(const std::vector<FormulaInstr>& program, const FormulaWriteContext& context);
QString WriteFormula(const FormulaInstr* program, std::size_t count, const FormulaWriteContext& context);

// A formula's text as it reads in another cell: its relative references moved by the
// distance, "$" parts kept, a reference moved off the sheet "#REF!" (as a copy does, and
// as a workbook file's shared formula is spread over its cells). Empty when it does not
// read. `sheetNames` are the workbook's, for references to other sheets.
QString MoveFormula(const QString& text, int fromRow, int fromColumn, int toRow, int toColumn,
                    const QStringList& sheetNames);

// The same with the references put where the movers say (a reference to the formula's
// own sheet comes with sheet -1); what a mover drops is "#REF!".
using CellMover = std::function<std::optional<CellAddress>(const CellAddress&, std::uint8_t flags)>;
using AreaMover = std::function<std::optional<AreaAddress>(const AreaAddress&, std::uint8_t flags)>;
QString RewriteFormula(const QString& text, int fromRow, int fromColumn, int toRow, int toColumn,
                       const QStringList& sheetNames, const CellMover& moveCell, const AreaMover& moveArea);
// How a formula is written: as the workbook file stores it (decimal point, "," between
// arguments), or as a Portuguese sheet shows and takes it (decimal comma, ";" between
// arguments; a number typed with a point still reads). A comma right after the digits
// of a number and before another digit is its decimal comma; any other comma still
// separates arguments.
enum class FormulaSyntax { File, Local };
// A formula typed in the sheet's form, in the file's form; texts, sheet names and
// references as they are.
QString FormulaToFile(const QString& local);
// A stored formula in the sheet's form.
QString FormulaToLocal(const QString& file);

// A sheet name as a formula writes it: quoted when it is not a plain word.
QString QuotedSheetName(const QString& name);
// "B2" from row 1, column 1 (with "$" where absolute).
QString CellName(int row, int column, bool absRow = false, bool absColumn = false);

} // namespace kv
