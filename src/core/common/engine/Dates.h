#pragma once

// Dates and times as texts of fixed forms.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

namespace kv {

QString DateToStrYMD(const QDate& date);         // yyyyMMdd
QString DateToISOStr(const QDate& date);         // yyyy-MM-dd, the form dates take in SQL
QString TimeToStrHMS(const QTime& time);         // HHmmss
QString TimeToISOStr(const QTime& time);         // HH:mm:ss
QString DateTimeToStampStr(const QDateTime& dt); // yyyy-MM-dd HH:mm:ss:zzz
int GetYear(const QDate& date);
// Replaces the list's lines with the locale's twelve long month names, January first.
void FillMonthNames(QStringList* list);

} // namespace kv
