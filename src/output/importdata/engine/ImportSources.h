#pragma once

// The kinds of import source, behind TImportSource (ImportData.h).

#include "output/importdata/engine/ImportData.h"

#include <QVariant>

namespace kv::db {
class Query;
}

namespace kv::importdata {

std::unique_ptr<TImportSource> MakeFirebirdSource(const TSourceSettings& settings, const TImportLimits& limits);
std::unique_ptr<TImportSource> MakeTextSource(const TSourceSettings& settings, const TImportLimits& limits);
std::unique_ptr<TImportSource> MakeOdbcSource(const TSourceSettings& settings, const TImportLimits& limits);

namespace import_int {
// The columns of a prepared select as the trees show them.
QList<TImportField> ColumnsOf(db::Query& q);
// An ODBC connection text for the results box: passwords left out.
QString MaskedConnection(const QString& connection);
} // namespace import_int

} // namespace kv::importdata
