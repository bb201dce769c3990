#pragma once

// The values a formula calculates with and the functions it may call: a registry that
// knows each function's name, its arguments and whether the workbook format stores it
// natively (the ones it does not go into the companion file beside a saved workbook).

#include "output/spreadsheet/engine/SheetFormula.h"
#include "platform/data/Spreadsheet.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kv {

struct CalcValue {
    enum Kind : std::uint8_t { Empty, Number, Text, Bool, Error, Area };
    Kind kind = Empty;
    // Read from a cell reference: aggregates skip its text and booleans, as in a range.
    bool fromRef = false;
    CellError error = CellError::Value;
    double num = 0;
    QString text;
    AreaAddress area;
    // The engine's node of the range, which keeps where its cells are (none: 0xFFFFFFFF).
    std::uint32_t areaNode = 0xFFFFFFFF;

    static CalcValue number(double v) {
        CalcValue r;
        r.kind = Number;
        r.num = v;
        return r;
    }
    static CalcValue string(const QString& t) {
        CalcValue r;
        r.kind = Text;
        r.text = t;
        return r;
    }
    static CalcValue boolean(bool b) {
        CalcValue r;
        r.kind = Bool;
        r.num = b ? 1 : 0;
        return r;
    }
    static CalcValue err(CellError e) {
        CalcValue r;
        r.kind = Error;
        r.error = e;
        return r;
    }
    bool isError() const { return kind == Error; }
};

// A cell's value as a formula sees it (dates as serial numbers of the 1900 calendar).
CalcValue CalcValueOf(const SheetCell& cell);
// A calculated value as the cell keeps it (whole numbers as qlonglong).
SheetCell SheetCellOf(const CalcValue& value);

// Serial numbers of the 1900 calendar, which counts a 29 February 1900.
double DateSerial(const QDate& date);
QDate SerialDate(double serial);

// Conversions as the operators do them; false (with `error` set) when the value does not
// convert.
bool ToNumber(const CalcValue& v, double& out, CellError& error);
QString ToText(const CalcValue& v);
bool ToBool(const CalcValue& v, bool& out, CellError& error);

// What a function sees of the workbook: the cells of a range and single cells.
class CalcContext {
public:
    virtual ~CalcContext() = default;
    // Every cell with content of the range (only those within the sheet's used part).
    virtual void
    forEachInArea(const CalcValue& area,
                  const std::function<void(int row, int column, const CalcValue&)>& visit) const = 0;
    virtual CalcValue cellValue(int sheet, int row, int column) const = 0;
};

using SheetFunction = std::function<CalcValue(const CalcContext&, std::span<const CalcValue> args)>;

struct SheetFunctionInfo {
    QString name; // upper case
    int minArgs = 0, maxArgs = 0;
    bool native = true;      // stored by the workbook format as it is
    bool isVolatile = false; // calculated at every recalculation (TODAY, NOW)
    SheetFunction call;
};

class FunctionRegistry {
public:
    // The built-in functions.
    FunctionRegistry();
    // One shared by the program, with the built-ins and what was registered since.
    static FunctionRegistry& Default();

    // Adds (or replaces) a function; a registered one is not native unless said so.
    std::uint16_t add(SheetFunctionInfo info);
    const SheetFunctionInfo* find(const QString& name) const;
    const SheetFunctionInfo& at(std::uint16_t index) const { return m_functions[index]; }
    bool lookup(const QString& name, std::uint16_t& index, int& minArgs, int& maxArgs) const;
    // Natively stored by the workbook format.
    bool isNative(const QString& name) const;

private:
    std::vector<SheetFunctionInfo> m_functions;
    QHash<QString, std::uint16_t> m_byName;
};

} // namespace kv
