/*
 * Keeps one import callback for the whole process, made empty on first use; without one, an import
 * answers false and leaves the transaction untouched.
 */
#include "core/shell/engine/DataImport.h"

namespace {
TDataImporterFn& importer() {
    static TDataImporterFn i;
    return i;
}
} // namespace

void SetDataImporter(TDataImporterFn i) {
    importer() = std::move(i);
}

bool HasDataImporter() {
    return static_cast<bool>(importer());
}

bool ImportExternalData(const QString& table, kv::db::Transaction& transaction) {
    return importer() && importer()(table, transaction);
}
