#include "output/spreadsheet/engine/NumberFormat.h"

#include "output/spreadsheet/engine/SheetFormula.h"
#include "output/spreadsheet/engine/SheetFunctions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace kv {

namespace number_format {

// Digits with `decimals` places, "," before them and, when asked, "." every three.
QString fixed(double v, int decimals, bool grouped) {
    // Rounded as the value reads to 15 digits, so 2.675 shows 2,68.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(QString::number(std::fabs(v) * scale, 'g', 15).toDouble()) / scale;
    QString s = QString::number(rounded, 'f', decimals);
    const bool negative = v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
    qsizetype point = s.indexOf(u'.');
    if (point >= 0)
        s[point] = u',';
    else
        point = s.size();
    if (grouped)
        for (qsizetype at = point - 3; at > 0; at -= 3) s.insert(at, u'.');
    return negative ? u'-' + s : s;
}

// The places and grouping a number code asks for ("#,##0.00" → 2, grouped); false for a
// code that is not one of them.
bool numberCode(QString code, int& decimals, bool& grouped) {
    code.remove(QStringLiteral("\\ "));
    code = code.trimmed();
    if (code == u"0" || code == u"#,##0" || code == u"0.00" || code == u"#,##0.00") {
        grouped = code.startsWith(u'#');
        decimals = code.endsWith(QStringLiteral(".00")) ? 2 : 0;
        return true;
    }
    return false;
}

} // namespace number_format

QString FormatCellValue(const SheetCell& value, const QString& numberFormat) {
    using namespace number_format;
    const CalcValue v = CalcValueOf(value);
    const QString general = Sheet::CellText(value);
    if (v.kind != CalcValue::Number) return general;
    // The first section is the one for every sign.
    QString code = numberFormat.section(u';', 0, 0).trimmed();
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0) return general;
    const QString lower = code.toLower();
    if (lower == u"dd-mm-yyyy" || lower == u"dd-mm-yyyy hh:mm") {
        if (v.num < 0 || v.num >= 2958466) return general;
        const QDate d = SerialDate(v.num);
        QString s = d.toString(QStringLiteral("dd-MM-yyyy"));
        if (lower.endsWith(u"hh:mm")) {
            const qint64 minutes = std::llround((v.num - std::floor(v.num)) * 1440.0);
            s += QStringLiteral(" %1:%2")
                     .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
                     .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        }
        return s;
    }
    if (code == u"0%" || code == u"0.00%") return fixed(v.num * 100, code == u"0%" ? 0 : 2, false) + u'%';
    int decimals = 0;
    bool grouped = false;
    if (code.contains(u"€")) {
        // The currency in any of its spellings ("€", "\"€\"", "[$€-816]") around a number code.
        QString number = code;
        number.remove(QRegularExpression(QStringLiteral("\\[\\$€[^\\]]*\\]|\"€\"|€|\\\\")));
        if (!numberCode(number, decimals, grouped)) return general;
        const bool before = code.trimmed().indexOf(u"€") < code.indexOf(u'0');
        const QString amount = fixed(v.num, decimals, grouped);
        return before ? QStringLiteral("€ ") + amount : amount + QStringLiteral(" €");
    }
    if (numberCode(code, decimals, grouped)) return fixed(v.num, decimals, grouped);
    return general;
}

QString SummaryFormula(int tag, const CellRange& selection) {
    static const char* names[] = {"SUM", "AVERAGE", "COUNT", "MAX", "MIN"};
    if (tag < 0 || tag > 4 || !selection.isValid()) return {};
    QString range = CellName(selection.top, selection.left);
    if (selection.bottom != selection.top || selection.right != selection.left)
        range += u':' + CellName(selection.bottom, selection.right);
    return QStringLiteral("=%1(%2)").arg(QLatin1String(names[tag]), range);
}

} // namespace kv
