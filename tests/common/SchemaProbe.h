#pragma once

// Reading a company schema in tests: rows as text, one statement run on its own, and a
// subsystem's objects as the system tables describe them, to compare a new company with
// an upgraded one.
#include "platform/db/Db.h"

#include <QStringList>
#include <QVariantMap>

namespace kvtest {

// Every row of a select, its columns trimmed and joined by '|'.
QStringList rows(kv::db::Database& db, const QString& sql, const QVariantMap& params = {});

// One statement in a committed transaction of its own: its first output row joined by
// '|', or "ERRO: " and the server's text when it fails (rolled back).
QString runSql(kv::db::Database& db, const QString& sql, const QVariantMap& params = {});

// The named tables and views with their columns in order and their domains, their
// indexes, triggers and generators (GEN_<table>_ID), and the named procedures with their
// parameters.
QStringList schemaObjects(kv::db::Database& db, const QStringList& relations, const QStringList& procedures);

} // namespace kvtest
