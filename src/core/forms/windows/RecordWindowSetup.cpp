/*
 * Builds the data side of a record window: two transactions, a data set that reads through one and
 * writes through the other, a binder and two action lists. The order matters, as later steps take
 * objects made before them. The data set is given raw pointers to the transactions, so it must not
 * use them once this object is gone. Commit and Rollback end whichever transactions are active and
 * skip the others.
 */
#include "core/forms/windows/RecordWindowSetup.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"

using namespace kv::db;

TRecordWindowSetup::TRecordWindowSetup(TContentForm& form, kv::ui::TDataSetActions::Captions secondCaptions) {
    Database& db = form.DataModule().WorkDatabase();
    m_readTr = std::make_unique<Transaction>(db, TransactionOptions::reading());
    m_updateTr = std::make_unique<Transaction>(db, TransactionOptions::writing());
    dataSet = kv::NewFIBDataSet(&form, db, m_readTr.get(), m_updateTr.get());
    dataSet->setObjectName(QStringLiteral("ibtPrincipal"));
    form.InstallRecordGuards(dataSet);

    binder = new kv::ui::TDataBinder(&form);
    binder->setDataSet(dataSet);
    binder->onError = [&form](const std::exception& e) { form.ReportActionError(e); };
    mainActions = new kv::ui::TDataSetActions(&form, kv::ui::TDataSetActions::Captions::Main);
    mainActions->setDataSet(dataSet);
    // Unlike mainActions, this list gets no data set here; that is left to the window.
    secondActions = new kv::ui::TDataSetActions(&form, secondCaptions);
    form.WireRecordActions(mainActions, binder);
    form.WireRecordActions(secondActions, binder);
}

TRecordWindowSetup::~TRecordWindowSetup() {
    // An exception leaving a destructor would end the program.
    try {
        Rollback();
    } catch (const std::exception&) {
        // The window is going: nothing is left to tell.
    }
}

void TRecordWindowSetup::Commit() {
    if (m_updateTr->isActive()) m_updateTr->commit();
    if (m_readTr->isActive()) m_readTr->commit();
}

void TRecordWindowSetup::Rollback() {
    if (m_updateTr->isActive()) m_updateTr->rollback();
    if (m_readTr->isActive()) m_readTr->rollback();
}
