#pragma once

// How a cell's value shows under its number format, with the Portuguese decimal comma and
// "." between thousands, and what the cell-format dialog changes in a cell's style. A
// bounded set of formats is known: "General", numbers with any count of decimals and with
// or without thousands ("0", "0.000", "#,##0.00"), percentages ("0%", "0.0%"), amounts in
// euros (any of the number ones with "€") and the dates "dd-mm-yyyy" and
// "dd-mm-yyyy hh:mm"; any other code shows as General.

#include "platform/data/Spreadsheet.h"

#include <QString>
#include <optional>

namespace kv {

QString FormatCellValue(const SheetCell& value, const QString& numberFormat);

// The number formats the dialog builds, by category.
enum class NumberCategory { General, Number, Currency, Percent, Date, DateTime };
QString NumberFormatCode(NumberCategory category, int decimals = 2, bool thousands = false);
// The category, decimals and thousands of a code the dialog knows; General for any other.
NumberCategory NumberFormatCategory(const QString& code, int* decimals = nullptr, bool* thousands = nullptr);
// The most decimals a number format takes.
inline constexpr int kMaxFormatDecimals = 15;

// What the cell-format dialog changes: only what it names; the lines are those of the
// selection's outline and of the lines between its cells.
struct CellFormatChange {
    std::optional<QString> numberFormat;
    std::optional<HAlign> align;
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<quint32> color, fill; // 0xAARRGGBB; a fill with alpha 0 is none
    std::optional<bool> bold, italic, underline, strikeOut;
    std::optional<LineStyle> left, top, right, bottom, inner;

    bool hasLines() const { return left || top || right || bottom || inner; }
    bool isEmpty() const {
        return !numberFormat && !align && !fontName && !fontSize && !color && !fill && !bold && !italic &&
               !underline && !strikeOut && !hasLines();
    }
};

// Everything but the lines, which a cell shares with its neighbours.
void ApplyCellFormat(CellStyle& style, const CellFormatChange& change);

} // namespace kv
