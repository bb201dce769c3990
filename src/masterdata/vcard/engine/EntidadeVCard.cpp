/*
 * Moves an entity row to and from a vCard through one table that pairs each text column with a
 * field of the card. Export clears a card, fills it by that table and writes the file. Import
 * reads the file, looks for an entity of the same name, asks before updating it, then fills and
 * posts that row or a new one. The data set overloads at the end supply the row access,
 * transaction and table.
 */
#include "masterdata/vcard/engine/EntidadeVCard.h"

#include "core/common/engine/SchemaNames.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <functional>

namespace kv {

const QString kVCardOpenTitle = QStringLiteral("Abrir ficheiro vCard");
const QString kVCardOpenFilter = QStringLiteral("Ficheiros vCard (*.vcf)");
const QString kVCardSaveTitle = QStringLiteral("Guardar ficheiros vCard");
const QString kVCardSaveFilter = QStringLiteral("Ficheiro vCard (*.vcf)");
const QString kVCardExtension = QStringLiteral("vcf");

namespace {

const QString kObs = QStringLiteral("OBS");

// The single-text fields of the mapping; OBS, a list of lines, is handled apart.
struct Mapping {
    QString column;
    // Gives a writable reference into the card, so one entry serves both directions: export
    // assigns through it, import reads through it. It needs a card that is not const, hence the
    // copy made on import.
    std::function<QString&(TbvVCard&)> field;
};

const std::vector<Mapping>& mappings() {
    static const std::vector<Mapping> table = {
        {QStringLiteral("NOME"), [](TbvVCard& c) -> QString& { return c.Identification.FormattedName; }},
        {QStringLiteral("CONTACTO"), [](TbvVCard& c) -> QString& { return c.BusinessInfo.Company.Name; }},
        {QStringLiteral("MORADA"), [](TbvVCard& c) -> QString& { return c.DeliveryInfo.Address1.Street; }},
        {QStringLiteral("CODPOSTAL"),
         [](TbvVCard& c) -> QString& { return c.DeliveryInfo.Address1.PostalCode; }},
        {QStringLiteral("LOCALIDADE"),
         [](TbvVCard& c) -> QString& { return c.DeliveryInfo.Address1.Locality; }},
        {QStringLiteral("DISTRITO"), [](TbvVCard& c) -> QString& { return c.DeliveryInfo.Address1.Region; }},
        {QStringLiteral("PAIS"), [](TbvVCard& c) -> QString& { return c.DeliveryInfo.Address1.Country; }},
        {QStringLiteral("EMAIL"), [](TbvVCard& c) -> QString& { return c.TelecomInfo.Email1.Address; }},
        {QStringLiteral("WEB"), [](TbvVCard& c) -> QString& { return c.ExplanatoryInfo.URL1; }},
        {QStringLiteral("TELEFONE1"), [](TbvVCard& c) -> QString& { return c.TelecomInfo.Phone1.Number; }},
        {QStringLiteral("TELEFONE2"), [](TbvVCard& c) -> QString& { return c.TelecomInfo.Phone2.Number; }},
        {QStringLiteral("TELEFONE3"), [](TbvVCard& c) -> QString& { return c.TelecomInfo.Phone3.Number; }},
    };
    return table;
}

QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

const QStringList& EntidadeVCardColumns() {
    static const QStringList columns = [] {
        QStringList list;
        for (const Mapping& m : mappings()) list << m.column;
        list << kObs;
        return list;
    }();
    return columns;
}

void EntidadeToVCard(const RowAccess& row, TbvVCard& card) {
    card.Clear();
    for (const Mapping& m : mappings())
        if (row.hasField(m.column)) m.field(card) = row.value(m.column).toString();
}

QVariantMap EntidadeValuesFromVCard(const TbvVCard& card) {
    QVariantMap values;
    TbvVCard copy = card;
    for (const Mapping& m : mappings()) values.insert(m.column, textOrNull(m.field(copy)));
    values.insert(kObs, textOrNull(card.ExplanatoryInfo.Comment.join(QLatin1Char('\n'))));
    return values;
}

// With several entities of the same name the lowest ID wins, since only the first row of the
// ordered result is read.
QVariant FindEntidadeByNome(db::Transaction& tr, const QString& table, const QString& nome) {
    if (!RelationHasFields(tr, table, {QStringLiteral("ID"), QStringLiteral("NOME")}))
        throw std::invalid_argument("not an entity table: " + table.toStdString());
    // A table name cannot be a bound parameter, so it goes into the text as a quoted identifier,
    // after the check above has passed.
    db::Query q(tr,
                QStringLiteral("SELECT ID FROM %1 WHERE UPPER(NOME) = UPPER(CAST(:NOME AS VARCHAR(1000))) "
                               "ORDER BY ID")
                    .arg(db::quoteIdentifier(CatalogueName(table))));
    // Cut to the 1000 characters the CAST allows; a longer name is compared by its first 1000
    // only.
    q.setParam(QStringLiteral("NOME"), nome.left(1000));
    q.execute();
    const QVariant id = q.next() ? q.value(0) : QVariant();
    q.close();
    return id;
}

VCardImportResult LoadEntidadeFromVCard(const QString& fileName, RowAccess& rows, db::Transaction* tr,
                                        const QString& updateTable) {
    VCardImportResult result;
    TbvVCard card;
    try {
        card.LoadFromFile(fileName);
    } catch (const EFOpenError& e) {
        result.status = VCardImportStatus::Falhou;
        result.error = e.message();
        ReportError(result.error);
        return result;
    }
    // Nothing has touched the rows yet, so a card whose name is empty or only blanks returns with
    // the initial status SemNome.
    const QString nome = card.Identification.FormattedName.trimmed();
    if (nome.isEmpty()) return result;

    try {
        if (tr && !updateTable.isEmpty()) result.existingId = FindEntidadeByNome(*tr, updateTable, nome);
        // The question comes before the row set is moved or edited, so a refusal returns with
        // nothing to cancel.
        if (!result.existingId.isNull() &&
            !AskConfirm(QStringLiteral("Já existe um contacto com este nome. Quer actualiza-lo?"))) {
            result.status = VCardImportStatus::Recusado;
            return result;
        }
        if (!result.existingId.isNull() && rows.locate(QStringLiteral("ID"), result.existingId))
            rows.ensureEditing();
        else
            rows.append();
        // The map is sorted by key, so columns are set in alphabetical order, CODPOSTAL before
        // NOME, and not in mapping order. Texts the card lacks arrive as Null and also replace
        // what an updated row held.
        const QVariantMap values = EntidadeValuesFromVCard(card);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (rows.hasField(it.key())) rows.setValue(it.key(), it.value());
        rows.post();
        // Set only after post has returned; the branch below relies on any other status meaning
        // that an exception was caught.
        result.status = VCardImportStatus::Gravado;
    } catch (const db::DbError& e) {
        result.error = e.message();
    } catch (const std::exception& e) {
        result.error = QString::fromStdString(e.what());
    }
    if (result.status != VCardImportStatus::Gravado) {
        // The failure may come from the name lookup, before a row was being edited, hence the
        // test.
        if (rows.isEditing()) rows.cancel();
        result.status = VCardImportStatus::Falhou;
        ReportError(QStringLiteral("Não foi possível importar o vCard: ") + result.error);
    }
    return result;
}

void SaveEntidadeToVCard(const RowAccess& row, const QString& fileName) {
    TbvVCard card;
    EntidadeToVCard(row, card);
    card.SaveToFile(fileName);
}

namespace {
// The window's own way to the entity of an ID.
class LocatedRow : public DataSetRow {
public:
    LocatedRow(DataSet& ds, const std::function<bool(const QVariant&)>& locateId)
        : DataSetRow(ds), m_locateId(locateId) {}
    // Only a search by ID goes to the window's callback; other fields, or an empty callback, use
    // the data set's own search.
    bool locate(const QString& field, const QVariant& value) override {
        if (m_locateId && field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return m_locateId(value);
        return DataSetRow::locate(field, value);
    }

private:
    // A reference, not a copy: the function passed in must outlive this object, as the import's
    // parameter does.
    const std::function<bool(const QVariant&)>& m_locateId;
};
} // namespace

VCardImportResult LoadEntidadeFromVCard(const QString& fileName, FibDataSet& dataSet,
                                        const std::function<bool(const QVariant&)>& locateId) {
    ControlsDisabled quiet(dataSet);
    LocatedRow rows(dataSet, locateId);
    return LoadEntidadeFromVCard(fileName, rows, &dataSet.updateTransaction(), dataSet.updateTableName());
}

void SaveEntidadeToVCard(DataSet& dataSet, const QString& fileName) {
    SaveEntidadeToVCard(DataSetRow(dataSet), fileName);
}

} // namespace kv
