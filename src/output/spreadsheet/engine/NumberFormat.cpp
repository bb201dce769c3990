/*
 * Turns a summary command's tag and a selection into formula text, so tag 1 over A1:A3 gives
 * =AVERAGE(A1:A3); a tag outside 0 to 4 or an invalid selection gives empty text.
 */
#include "output/spreadsheet/engine/NumberFormat.h"

#include "output/spreadsheet/engine/SheetFormula.h"

namespace kv {

QString SummaryFormula(int tag, const CellRange& selection) {
    static const char* names[] = {"SUM", "AVERAGE", "COUNT", "MAX", "MIN"};
    if (tag < 0 || tag > 4 || !selection.isValid()) return {};
    QString range = CellName(selection.top, selection.left);
    if (selection.bottom != selection.top || selection.right != selection.left)
        range += u':' + CellName(selection.bottom, selection.right);
    return QStringLiteral("=%1(%2)").arg(QLatin1String(names[tag]), range);
}

} // namespace kv
