#pragma once

// Records that documents, movements, settlements, works, budgets or other records refer
// to are not deleted. The references are the company's (table REFERENCIAS) and the
// database refuses such a deletion by itself; this asks first, so that the user reads
// why before any question.

#include <QString>

namespace kv {

class DataSet;
namespace db {
class Database;
}

// The refusal of deleting the row `ds` shows from `table` (what refers to it, and
// "Inactivo" where the table has that flag); empty when nothing refers to it, or when
// the company keeps no references for that table.
QString RecusaEliminar(db::Database& base, const QString& table, const DataSet& ds);

// The same refusal shown as a warning, then the operation aborted (kv::Abort).
void RecusarSeReferido(db::Database& base, const QString& table, const DataSet& ds);

} // namespace kv
