/*
 * Turns cell values into displayed text under a number-format code, and maps between such codes
 * and categories. FormatCellValue reduces the value to a number, reads the first section of the
 * code and tries date, percent, currency and plain number in that order, falling back to
 * Sheet::CellText for the rest. NumberFormatCategory tests codes in the same order, so the two
 * must change together; NumberFormatCode builds codes for them to read. The helpers in cell_format
 * hold the shared parsing and rounding.
 */
#include "platform/data/CellFormat.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace kv {

namespace cell_format {

// A value as a number: numbers, and dates and times as the workbook counts them (days
// since 30-12-1899, the day of 29-02-1900 that never was counted); none for the rest.
std::optional<double> NumberOf(const SheetCell& v) {
    const auto serial = [](const QDate& d) {
        const qint64 days = QDate(1899, 12, 30).daysTo(d);
        // Before 01-03-1900 the count is one lower: 01-01-1900 is 2 days on and gives 1,
        // 28-02-1900 gives 59, while 01-03-1900 gives 61, leaving 60 unused.
        return double(days < 61 ? days - 1 : days);
    };
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toDouble();
    case QMetaType::QDate:
        return serial(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return serial(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::QTime:
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    default:
        return std::nullopt;
    }
}

// Inverse of the day count in NumberOf, with the time fraction dropped: 59 gives 28-02-1900 and
// 61.75 gives 01-03-1900.
QDate DateOf(double serial) {
    const qint64 days = qint64(std::floor(serial));
    if (days < 60) return QDate(1899, 12, 31).addDays(days);
    if (days == 60) return QDate(1900, 2, 28); // the day that never was shows as the one before
    return QDate(1899, 12, 30).addDays(days);
}

// Digits with `decimals` places, "," before them and, when asked, "." every three.
QString Fixed(double v, int decimals, bool grouped) {
    // Rounded as the value reads to 15 digits, so 2.675 shows 2,68.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(QString::number(std::fabs(v) * scale, 'g', 15).toDouble()) / scale;
    QString s = QString::number(rounded, 'f', decimals);
    // The minus is kept only if a nonzero digit survives rounding: -0.004 at two places shows
    // 0,00, not -0,00.
    const bool negative = v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
    qsizetype point = s.indexOf(u'.');
    if (point >= 0)
        s[point] = u',';
    else
        point = s.size();
    // Dots go in from the right, so positions still to come do not shift: 1234567,50 takes one at
    // 4, then at 1. Stopping at 0 avoids a leading dot on 123456.
    if (grouped)
        for (qsizetype at = point - 3; at > 0; at -= 3) s.insert(at, u'.');
    return negative ? u'-' + s : s;
}

// The places and grouping of a number code ("#,##0.00" → 2, grouped); false for a code
// that is not one.
bool NumberCode(QString code, int& decimals, bool& grouped) {
    // Accepts 0 or #,##0, optionally followed by a point and 1 to 15 zeros; the count of those
    // zeros is the number of places.
    static const QRegularExpression re(QStringLiteral("^(#,##)?0(?:\\.(0{1,15}))?$"));
    code.remove(QStringLiteral("\\ "));
    const QRegularExpressionMatch m = re.match(code.trimmed());
    if (!m.hasMatch()) return false;
    grouped = m.capturedLength(1) > 0;
    decimals = int(m.capturedLength(2));
    return true;
}

const QRegularExpression& Currency() {
    // The bracketed and quoted forms come before the bare €, so their brackets and quotes go with
    // it. Backslashes go as well, which turns an escaped space at either end into one NumberCode
    // can trim.
    static const QRegularExpression re(QStringLiteral("\\[\\$€[^\\]]*\\]|\"€\"|€|\\\\"));
    return re;
}

} // namespace cell_format

QString FormatCellValue(const SheetCell& value, const QString& numberFormat) {
    using namespace cell_format;
    const QString general = Sheet::CellText(value);
    const std::optional<double> number = NumberOf(value);
    if (!number || !std::isfinite(*number)) return general;
    const double v = *number;
    // The first section is the one for every sign.
    const QString code = numberFormat.section(u';', 0, 0).trimmed();
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0) return general;
    const QString lower = code.toLower();
    if (lower == u"dd-mm-yyyy" || lower == u"dd-mm-yyyy hh:mm") {
        // 2958466 is the day after 31-12-9999 in this count, so years keep to four digits.
        if (v < 0 || v >= 2958466) return general;
        QString s = DateOf(v).toString(QStringLiteral("dd-MM-yyyy"));
        if (lower.endsWith(u"hh:mm")) {
            // The day fraction in whole minutes: 0.75 gives 1080, shown as 18:00.
            const qint64 minutes = std::llround((v - std::floor(v)) * 1440.0);
            s += QStringLiteral(" %1:%2")
                     .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
                     .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        }
        return s;
    }
    int decimals = 0;
    bool grouped = false;
    if (code.endsWith(u'%')) {
        if (!NumberCode(code.chopped(1), decimals, grouped)) return general;
        return Fixed(v * 100, decimals, grouped) + u'%';
    }
    if (code.contains(u"€")) {
        // The currency in any of its spellings ("€", "\"€\"", "[$€-816]") around a number code.
        QString number = code;
        number.remove(Currency());
        if (!NumberCode(number, decimals, grouped)) return general;
        // The sign goes in front when it precedes the first 0 of the code: 1234.5 shows € 1.234,50
        // under [$€-816] #,##0.00 and 1.234,50 € under #,##0.00 €.
        const bool before = code.indexOf(u"€") < code.indexOf(u'0');
        const QString amount = Fixed(v, decimals, grouped);
        return before ? QStringLiteral("€ ") + amount : amount + QStringLiteral(" €");
    }
    if (NumberCode(code, decimals, grouped)) return Fixed(v, decimals, grouped);
    return general;
}

QString NumberFormatCode(NumberCategory category, int decimals, bool thousands) {
    // Places out of range are clamped, not refused. Number with 2 places and thousands gives
    // #,##0.00; the thousands flag counts only there, as currency is grouped regardless and
    // percent is not.
    decimals = std::clamp(decimals, 0, kMaxFormatDecimals);
    const QString places = decimals > 0 ? u'.' + QString(decimals, u'0') : QString();
    switch (category) {
    case NumberCategory::General:
        break;
    case NumberCategory::Number:
        return (thousands ? QStringLiteral("#,##0") : QStringLiteral("0")) + places;
    case NumberCategory::Currency:
        return QStringLiteral("#,##0") + places + QStringLiteral(" €");
    case NumberCategory::Percent:
        return QStringLiteral("0") + places + u'%';
    case NumberCategory::Date:
        return QStringLiteral("dd-mm-yyyy");
    case NumberCategory::DateTime:
        return QStringLiteral("dd-mm-yyyy hh:mm");
    }
    return QStringLiteral("General");
}

NumberCategory NumberFormatCategory(const QString& format, int* decimals, bool* thousands) {
    using namespace cell_format;
    int d = 0;
    bool g = false;
    NumberCategory c = NumberCategory::General;
    const QString code = format.section(u';', 0, 0).trimmed();
    const QString lower = code.toLower();
    if (lower == u"dd-mm-yyyy") {
        c = NumberCategory::Date;
    } else if (lower == u"dd-mm-yyyy hh:mm") {
        c = NumberCategory::DateTime;
    } else if (code.endsWith(u'%')) {
        if (NumberCode(code.chopped(1), d, g)) c = NumberCategory::Percent;
    } else if (code.contains(u"€")) {
        QString number = code;
        number.remove(Currency());
        if (NumberCode(number, d, g)) c = NumberCategory::Currency;
    } else if (NumberCode(code, d, g)) {
        c = NumberCategory::Number;
    }
    // General reports no places and no grouping; either output pointer may be null.
    if (c == NumberCategory::General) d = 0, g = false;
    if (decimals) *decimals = d;
    if (thousands) *thousands = g;
    return c;
}

// Copies only the fields of the change that hold a value. The tests ask for presence, not truth,
// so bold set to false still switches bold off.
void ApplyCellFormat(CellStyle& s, const CellFormatChange& c) {
    if (c.numberFormat) s.numberFormat = *c.numberFormat;
    if (c.align) s.align = *c.align;
    if (c.fontName) s.fontName = *c.fontName;
    if (c.fontSize) s.fontSize = *c.fontSize;
    if (c.color) s.color = *c.color;
    if (c.fill) s.fill = *c.fill;
    if (c.bold) s.bold = *c.bold;
    if (c.italic) s.italic = *c.italic;
    if (c.underline) s.underline = *c.underline;
    if (c.strikeOut) s.strikeOut = *c.strikeOut;
}

} // namespace kv
