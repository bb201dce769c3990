/*
 * Keeps one no-wait transaction for a sheet and ties its data sets to it. Ligar comes before a
 * data set is opened or posted, then Gravar posts rows into the transaction, and Commit or
 * Rollback ends it. Nothing posted is permanent before Commit.
 */
#include "works/common/engine/FolhaNoWait.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"

namespace kv {

TFolhaNoWait::TFolhaNoWait(db::Database& db)
    : m_tr(std::make_unique<db::Transaction>(db, db::TransactionOptions::noWait())) {}

TFolhaNoWait::~TFolhaNoWait() {
    if (m_tr && m_tr->isActive()) {
        // An exception must not leave a destructor, so a failed rollback is swallowed.
        try {
            m_tr->rollback();
        } catch (...) {
        }
    }
}

void TFolhaNoWait::Ligar(FibDataSet& ds) {
    ds.setReadTransaction(m_tr.get());
    ds.postInto(m_tr.get());
}

bool TFolhaNoWait::Gravar(FibDataSet& ds) {
    if (!ds.active() || !ds.isEditing()) return true;
    try {
        ds.post();
    } catch (const Abort&) {
        return false;
    } catch (const db::DbError& e) {
        ReportError(db::userMessage(e));
        return false;
    }
    return true;
}

bool TFolhaNoWait::TemAlteracoes(const FibDataSet& ds) {
    if (!ds.active() || !ds.isEditing()) return false;
    // A new row counts as changed even with nothing typed; an edited one only if a data field
    // differs from its old value.
    if (ds.state() == DataSetState::Insert) return true;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field& f = ds.field(i);
        if (f.isData() && ds.value(i) != ds.oldValue(f.name())) return true;
    }
    return false;
}

void TFolhaNoWait::Commit() {
    m_tr->ensureStarted();
    m_tr->commit();
}

void TFolhaNoWait::Rollback() {
    if (m_tr->isActive()) m_tr->rollback();
}

} // namespace kv
