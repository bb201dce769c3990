#pragma once

#include <QString>
#include <functional>

namespace kv::db {
class Transaction;
}

// "Importar de dados externos" of the record windows: the import wizard registers itself
// here, so that the windows reach it without knowing its subsystem. The wizard works in
// the caller's transaction and commits it ("Terminar") or rolls it back.
using TDataImporterFn = std::function<bool(const QString& table, kv::db::Transaction& transaction)>;
void SetDataImporter(TDataImporterFn importer);
bool HasDataImporter();
// True when the user ended the wizard with "Terminar"; false (nothing shown) without a
// wizard registered.
bool ImportExternalData(const QString& table, kv::db::Transaction& transaction);
