#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kv::db {

// Database timestamps carry no zone. They are held as plain date and time (the UTC
// spec, which has no daylight-saving gap or fold), so every stored value reads back
// as written whatever the machine's zone, and compares by its date and time.
inline QDateTime plainDateTime(const QDate& d, const QTime& t = QTime(0, 0)) {
    return QDateTime(d, t, Qt::UTC);
}

// The same date and time on the wall clock, as a plain value. A local time in a
// daylight-saving gap is invalid as a local time but keeps its date and time.
inline QDateTime toPlainDateTime(const QDateTime& dt) {
    return dt.timeSpec() == Qt::UTC ? dt : plainDateTime(dt.date(), dt.time());
}

} // namespace kv::db
