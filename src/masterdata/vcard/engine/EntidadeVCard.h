#pragma once

#include "core/common/engine/RowAccess.h"
#include "masterdata/vcard/engine/Bvvcard.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv {

class DataSet;
class FibDataSet;

// Texts of the file dialogs of the vCard import and export.
extern const QString kVCardOpenTitle;  // "Abrir ficheiro vCard"
extern const QString kVCardOpenFilter; // "Ficheiros vCard (*.vcf)"
extern const QString kVCardSaveTitle;  // "Guardar ficheiros vCard"
extern const QString kVCardSaveFilter; // "Ficheiro vCard (*.vcf)"
extern const QString kVCardExtension;  // "vcf"

// The entity columns the card carries, in mapping order; OBS (the card's comment) is
// read on import but never exported.
const QStringList& EntidadeVCardColumns();

// Clears the card and fills it from the entity row: every mapped column except OBS.
// Columns the row does not have stay empty.
void EntidadeToVCard(const RowAccess& row, TbvVCard& card);
// The mapped columns' values from the card; empty texts as Null, OBS as the comment
// lines joined with line breaks.
QVariantMap EntidadeValuesFromVCard(const TbvVCard& card);

// The ID of an entity of the table whose NOME equals the name regardless of case;
// Null when there is none. The name is bound as a parameter; the table must have ID
// and NOME (std::invalid_argument otherwise).
QVariant FindEntidadeByNome(db::Transaction& tr, const QString& table, const QString& nome);

enum class VCardImportStatus {
    SemNome,  // the card has no formatted name: nothing done
    Recusado, // the name exists and the user chose not to update it
    Gravado,  // the row was filled and posted
    Falhou,   // reading, filling or posting failed: the row was cancelled and the user told
};

struct VCardImportResult {
    VCardImportStatus status = VCardImportStatus::SemNome;
    QVariant existingId; // the entity offered for update, when there was one
    QString error;
};

// Imports the card file into the entity rows. With a table (the rows' update table)
// and a transaction, an entity of the same name is looked up and, when the user
// agrees, located and updated (the row set may reopen on it); otherwise a new row is
// appended. The mapped columns the rows have are filled and the row is posted.
VCardImportResult LoadEntidadeFromVCard(const QString& fileName, RowAccess& rows, db::Transaction* tr,
                                        const QString& updateTable);

// Writes the current entity row as a card file. Throws EFCreateError.
void SaveEntidadeToVCard(const RowAccess& row, const QString& fileName);

// The same on a record window's entity data set: the entity of that name is looked up
// in its update table through its update transaction; its controls stay disabled
// while the row is filled. `locateId` makes the entity of an ID current (a window that
// reads one row at a time reads it); without it the data set's rows are searched.
VCardImportResult LoadEntidadeFromVCard(const QString& fileName, FibDataSet& dataSet,
                                        const std::function<bool(const QVariant& id)>& locateId = {});
void SaveEntidadeToVCard(DataSet& dataSet, const QString& fileName);

} // namespace kv
