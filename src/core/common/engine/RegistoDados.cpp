/*
 * Builds and runs the group of data sets behind one record: a main one, satellites linked to a
 * master row, and read-only lists. Handlers put on each writable data set check rights, references
 * and confirmation before a change, and announce the table after it. A derived class creates the
 * main data set first, then the satellites; opening generates the missing statements before any
 * reading, and closing runs from the last satellite back to the main data set. Moving by key finds
 * the neighbouring key with a small query, then reopens the main data set on it.
 */
#include "core/common/engine/RegistoDados.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Referencias.h"
#include "core/common/engine/SchemaNames.h"
#include "core/common/engine/TableLookups.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace kv {

// m_ds stays null here: a derived class has to set it before adding a satellite without a master,
// and before Open, Close or Localizar, which use it unchecked.
TRegistoDados::TRegistoDados(TMyDM& dm, db::Database& db, int menuId, QObject* parent)
    : QObject(parent), m_dm(dm), m_db(db), m_rights(dm), m_menuId(menuId) {}

// Defined here because the header only declares AnexosNotasBinding and Query, and unique_ptr needs
// the whole types to delete them.
TRegistoDados::~TRegistoDados() = default;

FibDataSet* TRegistoDados::addNotas(const QString& name, const QString& objectName,
                                    QVector<TMasterDetailLink::Key> keys) {
    FibDataSet* ds = addSatellite(name, objectName, std::move(keys));
    // The binding is kept in m_notas, so it lives as long as this object does.
    m_notas.push_back(std::make_unique<AnexosNotasBinding>(m_dm.Anexos(), *ds));
    return ds;
}

FibDataSet* TRegistoDados::newDataSet(const QString& objectName) {
    FibDataSet* ds = NewFIBDataSet(this, m_db);
    ds->setObjectName(objectName);
    guardRights(*ds);
    notifyChanges(*ds);
    return ds;
}

FibDataSet* TRegistoDados::addSatellite(const QString& name, const QString& objectName,
                                        QVector<TMasterDetailLink::Key> keys, bool readOnlyPage,
                                        DataSet* master) {
    // A read-only page skips newDataSet, so it gets neither the rights handlers nor the change
    // notices.
    FibDataSet* ds = readOnlyPage ? NewFIBDataSet(this, m_db) : newDataSet(objectName);
    ds->setObjectName(objectName);
    if (readOnlyPage) ds->setReadOnly(true);
    auto* link = new TMasterDetailLink(master ? *master : *m_ds, *ds, std::move(keys), this);
    link->SetActive(!readOnlyPage);
    m_satelites.insert(name, link);
    // The map sorts by name, so the order of adding is kept apart; Close needs it to reach a
    // satellite's satellite before its master.
    m_order << name;
    return ds;
}

FibDataSet* TRegistoDados::addLista(const QString& name, const QString& objectName,
                                    const QString& selectSql) {
    FibDataSet* ds = NewFIBDataSet(this, m_db);
    ds->setObjectName(objectName);
    ds->setReadOnly(true);
    ds->setSelectSql(selectSql);
    m_listas.insert(name, ds);
    return ds;
}

FibDataSet& TRegistoDados::Lista(const QString& name) const {
    // An unknown name gives null from the map, and is treated as a programming error, not as an
    // empty list.
    FibDataSet* ds = m_listas.value(name);
    if (!ds) throw std::logic_error("no list " + name.toStdString());
    return *ds;
}

FibDataSet& TRegistoDados::Satelite(const QString& name) const {
    return Ligacao(name).Detail();
}

TMasterDetailLink& TRegistoDados::Ligacao(const QString& name) const {
    const auto it = m_satelites.constFind(name);
    if (it == m_satelites.constEnd()) throw std::logic_error("no satellite " + name.toStdString());
    return **it;
}

void TRegistoDados::AddRegra(DataSet& ds, Regra regra) {
    // The rule is moved into the handler, which keeps it for as long as the data set keeps the
    // handler. Throwing Abort from beforePost is what stops the row from being stored.
    ds.beforePost.add([regra = std::move(regra)](DataSet& row) {
        const QStringList faltas = regra(row);
        if (faltas.isEmpty()) return;
        ReportWarning(faltas.join(QLatin1Char('\n')));
        throw Abort();
    });
}

void TRegistoDados::notifyChanges(FibDataSet& ds) {
    // The table name is read when the event fires, not now: newDataSet attaches these handlers
    // before its caller has had a chance to name the table.
    for (DataSet::Handler* stored : {&ds.afterPost, &ds.afterDelete})
        stored->add([this, &ds](DataSet&) { TTableLookups::Of(m_dm).TableChanged(ds.updateTableName()); });
}

void TRegistoDados::guardRights(DataSet& ds) {
    ds.beforeInsert.add([this](DataSet&) {
        if (!m_rights.Cria(m_menuId)) throw Abort();
    });
    ds.beforeEdit.add([this](DataSet&) {
        if (!m_rights.Altera(m_menuId)) throw Abort();
    });
    ds.beforeDelete.add([this](DataSet& row) {
        if (!m_rights.Elimina(m_menuId)) throw Abort();
        // A record others refer to is refused with the reason, before any question.
        if (const auto* f = dynamic_cast<const FibDataSet*>(&row))
            RecusarSeReferido(m_db, f->updateTableName(), row);
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
}

QVariant TRegistoDados::PrimeiroValor(const QString& sql, const QString& param, const QVariant& value,
                                      int column) const {
    db::Transaction tr(m_db, db::TransactionOptions::reading());
    db::Query q(tr, sql);
    q.setParam(param, value);
    q.execute();
    // The value is taken out while the cursor is still open, since the query and its transaction
    // end before the return.
    const QVariant out = q.next() ? q.value(column) : QVariant();
    q.close();
    tr.commit();
    return out;
}

bool TRegistoDados::TemRelacao(const QString& relation, const QStringList& fields) const {
    db::Transaction tr(m_db, db::TransactionOptions::reading());
    const bool existe = RelationHasFields(tr, relation, fields);
    tr.commit();
    return existe;
}

void TRegistoDados::generateStatements(FibDataSet& ds) {
    // A data set over a view writes through the statements it was given.
    if (ds.readOnly() || !ds.deleteSql().isEmpty() || ds.updateTableName().isEmpty()) return;
    // Insert and update texts are set aside because generating writes the whole group; those that
    // were not empty are put back afterwards.
    const QString insert = ds.insertSql();
    const QString update = ds.updateSql();
    ds.generateModifySql();
    // Statements a table sets itself stay as they are.
    if (!insert.isEmpty()) ds.setInsertSql(insert);
    if (!update.isEmpty()) ds.setUpdateSql(update);
}

void TRegistoDados::Open() {
    if (m_ds->active()) return;
    generateStatements(*m_ds);
    // Satellites are prepared before the main data set opens, because its first row can already
    // make the active links read and use them.
    for (const QString& name : m_order) generateStatements(m_satelites.value(name)->Detail());
    m_ds->open();
}

void TRegistoDados::Close() {
    for (auto it = m_order.crbegin(); it != m_order.crend(); ++it) m_satelites.value(*it)->Close();
    for (FibDataSet* lista : std::as_const(m_listas)) CloseFIBDataSet(*lista);
    CloseFIBDataSet(*m_ds);
}

void TRegistoDados::NavegarPorChave(const QString& table, const QString& keyField) {
    m_navTable = table;
    m_navKey = keyField;
    // The prepared queries carry the old table and key names in their text, so they are dropped
    // and made anew at the next move.
    for (auto& q : m_navQueries) q.reset();
}

bool TRegistoDados::Localizar(const QVariant& key) {
    // A pending edit is given up, not stored. The key parameter is then set while the data set is
    // closed, so that the new opening reads by it.
    if (m_ds->isEditing()) m_ds->cancel();
    m_ds->close();
    m_ds->setParam(m_navKey, key);
    m_ds->open();
    return !m_ds->isEmpty();
}

bool TRegistoDados::Mover(TMovimento movimento) {
    if (!NavegaPorChave() || m_ds->isEditing()) return false;
    const bool here = m_ds->active() && !m_ds->isEmpty();
    const bool forward = movimento == TMovimento::Primeiro || movimento == TMovimento::Proximo;
    // Without a current row there is nothing to step from: Proximo then acts as Primeiro and
    // Anterior as Ultimo.
    const bool fromHere = here && (movimento == TMovimento::Anterior || movimento == TMovimento::Proximo);
    // Made once per direction on the main data set's read transaction, so that a step
    // starts nothing and prepares nothing. Names of our own tables and keys, quoted; the
    // key's value is bound.
    std::unique_ptr<db::Query>& q = m_navQueries[(fromHere ? 2 : 0) + (forward ? 0 : 1)];
    if (!q) {
        const QString key = db::quoteIdentifier(m_navKey);
        QString sql = QStringLiteral("SELECT FIRST 1 %1 FROM %2").arg(key, db::quoteIdentifier(m_navTable));
        if (fromHere)
            sql += QStringLiteral(" WHERE %1 %2 :K")
                       .arg(key, forward ? QStringLiteral(">") : QStringLiteral("<"));
        sql += QStringLiteral(" ORDER BY %1%2").arg(key, forward ? QString() : QStringLiteral(" DESC"));
        q = std::make_unique<db::Query>(m_ds->readTransaction(), sql);
    }
    if (fromHere) q->setParam(QStringLiteral("K"), m_ds->value(m_navKey));
    q->execute();
    const QVariant found = q->next() ? q->value(0) : QVariant();
    // Closed before Localizar closes and reopens the data set whose read transaction this query
    // uses.
    q->close();
    if (isNullValue(found)) return false;
    return Localizar(found);
}

} // namespace kv
