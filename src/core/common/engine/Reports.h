#pragma once

// Report templates registered in the general database (REPORTS).

#include <QString>
#include <QStringList>

namespace kv::db {
class Database;
}

// The report files of that type the current user may use: those of every user (no
// USER_ID) and the user's own, in the order they were registered.
void LoadReportList(QStringList& list, int tipo, bool clear = true);
void LoadReportList(kv::db::Database& general, int userId, QStringList& list, int tipo, bool clear = true);
// Registers a report file of that type for every user.
void RegisterReportFile(int tipo, const QString& ficheiro);
void RegisterReportFile(kv::db::Database& general, int tipo, const QString& ficheiro);
