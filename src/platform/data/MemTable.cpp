/*
 * Keeps a table's rows in a RecordStore in memory and offers them through the DataSet interface. A
 * table owns its store, or as a view shares the store of a master, so rows, indexes and the
 * automatic numbering are common to both. Fields are defined while the table is closed; closing a
 * master closes its views and drops the rows. Operations that change the store directly reset this
 * data set and then announce the change for the others on the same store.
 */
#include "platform/data/MemTable.h"

#include <algorithm>

namespace kv {

MemTable::MemTable(QObject* parent) : DataSet(parent) {
    setStore(std::make_shared<RecordStore>());
}

// Closes here, while doClose still resolves to this class, and swallows errors because a
// destructor must not throw. The links are raw pointers, so both directions are cut: views forget
// this master, and the master forgets this view.
MemTable::~MemTable() {
    try {
        close();
    } catch (...) {
    }
    for (MemTable* v : m_views) v->m_master = nullptr;
    if (m_master) {
        auto& mv = m_master->m_views;
        mv.erase(std::remove(mv.begin(), mv.end(), this), mv.end());
    }
}

void MemTable::checkStructureChange() const {
    if (active()) throw DataSetError(QStringLiteral("A estrutura só muda com a tabela fechada."));
    if (m_master) throw DataSetError(QStringLiteral("A estrutura de uma vista muda na sua tabela."));
}

Field& MemTable::addField(const QString& name, FieldType type, int size, bool required) {
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    return addDef(def);
}

Field& MemTable::addDef(const FieldDef& def) {
    // All checks come before the store and the field list grow, so a refused field leaves both as
    // they were.
    checkStructureChange();
    if (findField(def.name)) throw DataSetError(QStringLiteral("Campo repetido: %1").arg(def.name));
    if (def.type == FieldType::AutoInc && store()->autoIncField() >= 0)
        throw DataSetError(QStringLiteral("A tabela já tem um campo de numeração automática."));
    store()->fields.append(def);
    return addDataField(def);
}

void MemTable::createFieldsFrom(const DataSet& source) {
    checkStructureChange();
    for (int i = 0; i < source.fieldCount(); ++i) {
        const Field& f = source.field(i);
        if (!f.isData()) continue;
        FieldDef def = f.def();
        // A scratch copy: NOT NULL columns are filled when the rows are stored.
        def.required = false;
        addDef(def);
    }
}

void MemTable::clearFields() {
    checkStructureChange();
    clearFieldList();
    // Each view gets a store of its own with the old field definitions, so emptying this table's
    // structure does not strip the views.
    detachViews();
    setStore(std::make_shared<RecordStore>());
    m_indexes.clear();
    m_indexName.clear();
    setOrderIndex(-1);
}

void MemTable::detachViews() {
    // Walks a copy, because attachTo removes the view from m_views during the loop.
    for (MemTable* v : std::vector<MemTable*>(m_views)) v->attachTo(nullptr);
}

// ---------------------------------------------------------------- indexes

void MemTable::addIndex(const QString& name, const QString& fields, IndexOptions options) {
    // Unknown fields are refused before the name is registered. An existing name, compared without
    // case, takes the new definition in place of a second entry.
    if (store()->ensureIndex(fields, options) < 0)
        throw DataSetError(QStringLiteral("Índice %1: campos desconhecidos (%2).").arg(name, fields));
    bool replaced = false;
    for (NamedIndex& ix : m_indexes)
        if (ix.name.compare(name, Qt::CaseInsensitive) == 0) {
            ix.fields = fields;
            ix.options = options;
            replaced = true;
        }
    if (!replaced) m_indexes.append({name, fields, options});
    // The current index was redefined, so it is selected again; otherwise the rows would keep the
    // order of the old fields.
    if (m_indexName.compare(name, Qt::CaseInsensitive) == 0) setIndexName(name);
}

void MemTable::deleteIndex(const QString& name) {
    m_indexes.erase(
        std::remove_if(m_indexes.begin(), m_indexes.end(),
                       [&](const NamedIndex& ix) { return ix.name.compare(name, Qt::CaseInsensitive) == 0; }),
        m_indexes.end());
    // Without its definition the current index cannot stay selected, so the table goes back to no
    // index.
    if (m_indexName.compare(name, Qt::CaseInsensitive) == 0) setIndexName(QString());
}

QStringList MemTable::indexNames() const {
    QStringList out;
    for (const NamedIndex& ix : m_indexes) out << ix.name;
    return out;
}

void MemTable::setIndexName(const QString& name) {
    if (name.isEmpty()) {
        m_indexName.clear();
        setOrderIndex(-1);
        return;
    }
    for (const NamedIndex& ix : m_indexes)
        if (ix.name.compare(name, Qt::CaseInsensitive) == 0) {
            // The store is asked for the index again by its fields, and the name changes only once
            // that has worked; a failed selection keeps the previous order.
            const int i = store()->ensureIndex(ix.fields, ix.options);
            if (i < 0)
                throw DataSetError(
                    QStringLiteral("Índice %1: campos desconhecidos (%2).").arg(name, ix.fields));
            m_indexName = ix.name;
            setOrderIndex(i);
            return;
        }
    throw DataSetError(QStringLiteral("Índice desconhecido: %1").arg(name));
}

void MemTable::setIndexFieldNames(const QString& fields) {
    if (fields.trimmed().isEmpty()) {
        setIndexName(QString());
        return;
    }
    const int i = store()->ensureIndex(fields);
    if (i < 0) throw DataSetError(QStringLiteral("Índice sobre campos desconhecidos: %1").arg(fields));
    // Holds the field list here instead of a registered name, so setIndexName would not find it
    // unless an index has that very name.
    m_indexName = fields;
    setOrderIndex(i);
}

void MemTable::suspendIndexes() {
    // The indexes belong to the store, so a master and its views are suspended together.
    store()->suspendIndexes();
    storeChangedElsewhere();
    announceStoreChange();
}

void MemTable::resumeIndexes() {
    store()->resumeIndexes();
    storeChangedElsewhere();
    announceStoreChange();
}

bool MemTable::indexesSuspended() const {
    return store()->indexesSuspended();
}

// ---------------------------------------------------------------- views

void MemTable::attachTo(MemTable* master) {
    if (active()) throw DataSetError(QStringLiteral("Só uma tabela fechada se liga a outra."));
    while (master && master->m_master) master = master->m_master;
    // The master has been followed up to its root by now. Attaching C to B, itself a view of A,
    // links C to A, and attaching A to its own view ends at A and is refused here. Together with
    // the next check this keeps the links one level deep.
    if (master == this) throw DataSetError(QStringLiteral("Uma tabela não se liga a si mesma."));
    if (master && !m_views.empty()) throw DataSetError(QStringLiteral("Esta tabela já tem vistas ligadas."));
    if (m_master) {
        auto& mv = m_master->m_views;
        mv.erase(std::remove(mv.begin(), mv.end(), this), mv.end());
    }
    // Copied before the store is replaced: a detached view keeps its fields but starts without
    // rows.
    QVector<FieldDef> defs = store()->fields;
    m_master = master;
    if (master) {
        master->m_views.push_back(this);
        setStore(master->sharedStore());
    } else {
        auto own = std::make_shared<RecordStore>();
        own->fields = defs;
        setStore(std::move(own));
    }
    // The named indexes were made for the previous store, so they must be added again after
    // attaching or detaching.
    m_indexes.clear();
    m_indexName.clear();
    setOrderIndex(-1);
    syncFields();
}

// ---------------------------------------------------------------- life

void MemTable::doOpen() {
    syncFields();
    // Forces autoIncSlot to search again, since the fields may have changed while the table was
    // closed.
    m_autoIncStore = nullptr;
    if (store()->fields.isEmpty()) throw DataSetError(QStringLiteral("A tabela em memória não tem campos."));
}

void MemTable::doClose() {
    m_newRecordValues.clear();
    // A view leaves the rows alone because they belong to the master. The master closes its views
    // before clearing, so none is open on rows that are gone.
    if (m_master) return;
    for (MemTable* v : m_views) v->close();
    store()->clear();
    store()->resetAutoInc();
}

// The slot is remembered to spare a search for each new record; -1 means no automatic field.
int MemTable::autoIncSlot() const {
    const RecordStore* s = store();
    // Found again on opening; the fields change only while closed, or grow (a view's
    // table while the view is open).
    if (s != m_autoIncStore || s->fields.size() != m_autoIncFields) {
        m_autoIncSlot = s->autoIncField();
        m_autoIncStore = s;
        m_autoIncFields = s->fields.size();
    }
    return m_autoIncSlot;
}

void MemTable::doInitRecord(QVector<QVariant>& values) {
    QVariant* const row = values.data();
    const int ai = autoIncSlot();
    // The number is taken when the record is begun; doInsertRecord then finds it filled and takes
    // no second one.
    if (ai >= 0) row[ai] = static_cast<int>(store()->takeAutoInc());
    for (const auto& [slot, v] : m_newRecordValues) assignValue(row[slot], v);
}

// Values are checked and converted once, into a local list, so an error keeps the previous set.
// They are stored by slot for doInitRecord, and closing the table clears them.
void MemTable::setNewRecordValues(const FieldValues& values) {
    FieldValues converted;
    converted.reserve(values.size());
    for (const auto& [fieldIndex, v] : values) {
        const Field& f = field(fieldIndex);
        if (f.isAutoIncrement())
            throw DataSetError(QStringLiteral("O campo %1 é numerado pela tabela.").arg(f.name()));
        converted.emplace_back(slotOf(f), checkedValue(f, v));
    }
    m_newRecordValues = std::move(converted);
}

// An empty number is filled from the store's counter; one that came with the record is kept and
// reported to the counter.
void MemTable::doInsertRecord(QVector<QVariant>& values) {
    const int ai = autoIncSlot();
    if (ai < 0) return;
    if (!values[ai].isValid() || values[ai].isNull())
        values[ai] = static_cast<int>(store()->takeAutoInc());
    else
        store()->noteAutoInc(values[ai].toLongLong());
}

void MemTable::emptyTable() {
    checkActive();
    if (isEditing()) cancel();
    store()->clear();
    store()->resetAutoInc();
    storeReset();
    announceStoreChange();
}

// Copies the rows in the store's natural order, whatever index is selected here, with the counter
// beside them.
MemTable::Snapshot MemTable::snapshot() const {
    checkActive();
    Snapshot out;
    out.rows.reserve(store()->natural().size());
    for (const Record* r : store()->natural()) out.rows.push_back(r->values);
    out.nextAutoInc = store()->nextAutoInc();
    return out;
}

void MemTable::restore(const Snapshot& snapshot) {
    checkActive();
    // Edits open on the shared rows are cancelled first, because the records they belong to are
    // about to be cleared.
    for (DataSet* v : std::vector<DataSet*>(store()->views))
        if (v->active() && v->isEditing()) v->cancel();
    store()->clear();
    for (const QVector<QVariant>& values : snapshot.rows)
        store()->add(store()->newRecord(QVector<QVariant>(values)));
    // Set after the rows are back: if the snapshot had 8 as the next number and 8 and 9 were used
    // since, the next record gets 8 again.
    store()->setNextAutoInc(snapshot.nextAutoInc);
    storeReset();
    announceStoreChange();
}

// Adds to the rows already present and returns how many were read. Columns are matched by name,
// and those the source lacks keep what newRecord gives. Rows go straight into the store, so the
// values of setNewRecordValues are not applied.
int MemTable::loadFromDataSet(DataSet& source) {
    if (!active()) open();
    checkBrowseMode();
    if (!source.active()) source.open();
    source.fetchAll();
    QVector<QPair<int, int>> map; // store column, source field
    for (int i = 0; i < store()->fields.size(); ++i) {
        const int j = source.fieldIndex(store()->fields[i].name);
        if (j >= 0) map.append({i, j});
    }
    const int ai = store()->autoIncField();
    // Read everything first: the source may be a view of these same rows.
    const int n = source.recordCount();
    std::vector<Record*> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row) {
        Record* r = store()->newRecord();
        for (const auto& [slot, f] : map)
            r->values[slot] = toFieldValue(source.rowValue(row, f), store()->fields[slot].type);
        rows.push_back(r);
    }
    // Numbers from the source are kept, and records without one are numbered here, before they
    // enter the store.
    for (Record* r : rows) {
        if (ai >= 0) doInsertRecord(r->values);
        store()->add(r);
    }
    storeReset();
    announceStoreChange();
    return n;
}

void MemTable::setValues(const FieldValues& values) {
    setEditValues(values);
}

void MemTable::appendRecord(const FieldValues& values) {
    appendRecord(*this, {}, values);
}

void MemTable::setValues(const DataSet& source, const FieldPairs& pairs, const FieldValues& values) {
    setEditValues(source, pairs, values);
}

void MemTable::appendRecord(const DataSet& source, const FieldPairs& pairs, const FieldValues& values) {
    // Outside the try, so cancel runs only for a record that was really begun; after a failure the
    // error still reaches the caller.
    append();
    try {
        setEditValues(source, pairs, values);
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

int MemTable::saveToDataSet(DataSet& target) {
    checkActive();
    checkBrowseMode();
    // A table and its views share one store, so copying between them would append to the very rows
    // being read.
    if (auto* t = qobject_cast<MemTable*>(&target); t && t->sharedStore() == sharedStore())
        throw DataSetError(QStringLiteral("Uma tabela não se copia para si mesma."));
    if (!target.active()) target.open();
    QVector<QPair<int, int>> map; // target field, this field
    for (int i = 0; i < target.fieldCount(); ++i) {
        const Field& f = target.field(i);
        const int j = fieldIndex(f.name());
        // Read-only and non-data fields of the target are left out, as are fields without a
        // namesake here.
        if (f.isData() && !f.readOnly() && j >= 0) map.append({i, j});
    }
    const int n = recordCount();
    for (int row = 0; row < n; ++row) {
        target.append();
        for (const auto& [tf, mf] : map) target.setValue(tf, rowValue(row, mf));
        // Each row is posted on its own, so an error stops the copy after the rows before it were
        // already posted.
        target.post();
    }
    return n;
}

} // namespace kv
