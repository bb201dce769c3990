/*
 * Cuts dotted tree codes at their last dot and "code - description" texts at their first " - ",
 * and checks the characters of series and branch codes, working only on the values passed in.
 */
#include "core/common/engine/Codes.h"

#include <algorithm>

namespace kv {

QString GetCodeLastLevel(const QString& code) {
    const qsizetype dot = code.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? code : code.mid(dot + 1);
}

QString GetParentCode(const QString& code) {
    const qsizetype dot = code.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : code.left(dot);
}

// The first separator decides, so "01 - Papel - A4" gives "01" for part 0 and "Papel - A4" for
// part 1. A part other than 0 counts as 1.
QString SplitCodeDesc(const QString& text, int part) {
    static const QString separator = QStringLiteral(" - ");
    const qsizetype at = text.indexOf(separator);
    if (at < 0) return text;
    return part == 0 ? text.left(at) : text.mid(at + separator.size());
}

QString GetCodeFromCodeDesc(const QString& text) {
    return SplitCodeDesc(text, 0);
}

QString GetDescFromCodeDesc(const QString& text) {
    return SplitCodeDesc(text, 1);
}

QString GetListItemCodeDescPart(const QStringList* list, int index, int part) {
    if (!list || index < 0 || index >= list->size()) return {};
    return SplitCodeDesc(list->at(index), part);
}

QString GetListItemCode(const QStringList* list, int index) {
    return GetListItemCodeDescPart(list, index, 0);
}

bool IsSerieValida(const QString& serie) {
    if (serie.isEmpty() || serie.size() > 3) return false;
    return std::all_of(serie.begin(), serie.end(), [](QChar c) {
        return c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

bool IsFilialValida(const QString& filial) {
    // An empty text passes because all_of is true for an empty range. Unlike the series check,
    // letters outside A to Z pass too.
    return std::all_of(filial.begin(), filial.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace kv
