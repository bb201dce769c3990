/*
 * Hooks into the events of two data sets so that the detail is closed and opened again with the
 * master's key values as parameters. Events of the master lead to Refresh, which asks MasterSaved
 * whether to pass real keys or nulls; events of the detail lead to setKeys, which writes the same
 * keys into the row. The handlers capture this object, so the destructor takes them off whichever
 * data set still lives.
 */
#include "core/common/engine/MasterDetail.h"

#include "core/common/engine/FibDataSets.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"

#include <utility>

namespace kv {

TMasterDetailLink::TMasterDetailLink(DataSet& master, FibDataSet& detail, QVector<Key> keys, QObject* parent)
    : QObject(parent), m_master(master), m_detail(detail), m_masterAlive(&master), m_detailAlive(&detail),
      m_keys(std::move(keys)) {
    // An opening is followed at once by the scroll to the first row: one read serves both.
    m_masterHandlers.append({&master.afterOpen, master.afterOpen.add([this](DataSet&) {
                                 // Only a read that worked spares the scroll its own.
                                 m_opened = false;
                                 if (m_active) Refresh();
                                 m_opened = true;
                             })});
    m_masterHandlers.append({&master.afterScroll, master.afterScroll.add([this](DataSet&) {
                                 if (std::exchange(m_opened, false)) return;
                                 if (m_active) Refresh();
                             })});
    // These events can change the row without an opening, so a flag left over from one is cleared;
    // otherwise the next scroll would be taken as already served and skipped.
    for (DataSet::Handler* event :
         {&master.afterInsert, &master.afterCancel, &master.afterPost, &master.afterDelete})
        m_masterHandlers.append({event, event->add([this](DataSet&) {
                                     m_opened = false;
                                     if (m_active) Refresh();
                                 })});
    m_detailHandlers.append({&detail.beforeInsert, detail.beforeInsert.add([this](DataSet&) {
                                 if (MasterSaved()) return;
                                 ReportWarning(m_notSaved);
                                 throw Abort();
                             })});
    // The keys go in when the row is created and again just before it is posted, so a key value
    // changed in between is overwritten with the master's.
    for (DataSet::Handler* event : {&detail.onNewRecord, &detail.beforePost})
        m_detailHandlers.append({event, event->add([this](DataSet& ds) { setKeys(ds); })});
}

TMasterDetailLink::~TMasterDetailLink() {
    if (m_masterAlive)
        for (const auto& [event, id] : m_masterHandlers) event->remove(id);
    if (m_detailAlive)
        for (const auto& [event, id] : m_detailHandlers) event->remove(id);
}

bool TMasterDetailLink::MasterSaved() const {
    return m_master.active() && !m_master.isEmpty() && m_master.state() != DataSetState::Insert;
}

void TMasterDetailLink::setKeys(DataSet& detail) {
    for (const Key& k : m_keys) detail.setValue(k.detail, m_master.value(k.master));
    // A row edited later keeps the version it was written with.
    if (detail.state() == DataSetState::Insert)
        for (const Key& k : m_newRowKeys) detail.setValue(k.detail, m_master.value(k.master));
}

void TMasterDetailLink::Refresh() {
    if (!m_master.active()) return;
    if (m_detail.isEditing()) m_detail.cancel();
    m_detail.close();
    const bool saved = MasterSaved();
    // With a null key, a select that compares by equality finds no row, so the detail of an
    // unsaved master opens empty.
    for (const Key& k : m_keys) m_detail.setParam(k.detail, saved ? m_master.value(k.master) : QVariant());
    m_detail.open();
}

void TMasterDetailLink::Close() {
    CloseFIBDataSet(m_detail);
}

void TMasterDetailLink::SetActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    // Moves made while the link was off were missed, so switching it on reads the detail again.
    if (active) Refresh();
}

} // namespace kv
