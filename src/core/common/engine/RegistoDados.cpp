#include "core/common/engine/RegistoDados.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/TableLookups.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace kv {

TRegistoDados::TRegistoDados(TMyDM& dm, db::Database& db, int menuId, QObject* parent)
    : QObject(parent), m_dm(dm), m_db(db), m_rights(dm), m_menuId(menuId) {}

FibDataSet* TRegistoDados::newDataSet(const QString& objectName) {
    FibDataSet* ds = NewFIBDataSet(this, m_db);
    ds->setObjectName(objectName);
    guardRights(*ds);
    notifyChanges(*ds);
    return ds;
}

FibDataSet* TRegistoDados::addSatellite(const QString& name, const QString& objectName,
                                        QVector<TMasterDetailLink::Key> keys, bool readOnlyPage) {
    FibDataSet* ds = readOnlyPage ? NewFIBDataSet(this, m_db) : newDataSet(objectName);
    ds->setObjectName(objectName);
    if (readOnlyPage) ds->setReadOnly(true);
    auto* link = new TMasterDetailLink(*m_ds, *ds, std::move(keys), this);
    link->SetActive(!readOnlyPage);
    m_satelites.insert(name, {ds, link, readOnlyPage});
    m_order << name;
    return ds;
}

FibDataSet& TRegistoDados::Satelite(const QString& name) const {
    return Ligacao(name).Detail();
}

TMasterDetailLink& TRegistoDados::Ligacao(const QString& name) const {
    const auto it = m_satelites.constFind(name);
    if (it == m_satelites.constEnd()) throw std::logic_error("no satellite " + name.toStdString());
    return *it->link;
}

void TRegistoDados::AddRegra(DataSet& ds, Regra regra) {
    ds.beforePost.add([regra = std::move(regra)](DataSet& row) {
        const QStringList faltas = regra(row);
        if (faltas.isEmpty()) return;
        ReportWarning(faltas.join(QLatin1Char('\n')));
        throw Abort();
    });
}

void TRegistoDados::notifyChanges(FibDataSet& ds) {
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
    ds.beforeDelete.add([this](DataSet&) {
        if (!m_rights.Elimina(m_menuId)) throw Abort();
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
}

void TRegistoDados::generateStatements(FibDataSet& ds) {
    if (ds.readOnly() || !ds.deleteSql().isEmpty()) return;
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
    for (const QString& name : m_order) generateStatements(*m_satelites.value(name).ds);
    m_ds->open();
}

void TRegistoDados::Close() {
    for (auto it = m_order.crbegin(); it != m_order.crend(); ++it) m_satelites.value(*it).link->Close();
    if (m_ds->isEditing()) m_ds->cancel();
    m_ds->close();
    for (db::Transaction* tr : {&m_ds->readTransaction(), &m_ds->updateTransaction()})
        if (tr->isActive()) tr->commit();
}

} // namespace kv
