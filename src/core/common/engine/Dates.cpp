/*
 * Formats dates and times through fixed Qt patterns, and lists the month names of the
 * application's default locale. An invalid or null date or time gives an empty text, as Qt's
 * toString does.
 */
#include "core/common/engine/Dates.h"

#include <QLocale>

namespace kv {

QString DateToStrYMD(const QDate& date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString DateToISOStr(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TimeToStrHMS(const QTime& time) {
    return time.toString(QStringLiteral("HHmmss"));
}

QString TimeToISOStr(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString DateTimeToStampStr(const QDateTime& dt) {
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz"));
}

int GetYear(const QDate& date) {
    return date.year();
}

void FillMonthNames(QStringList* list) {
    if (!list) return;
    list->clear();
    const QLocale locale;
    // QLocale counts months from 1, so January lands at list index 0.
    for (int m = 1; m <= 12; ++m) *list << locale.monthName(m, QLocale::LongFormat);
}

} // namespace kv
