#pragma once

#include "platform/ui/DataSetActions.h"

#include <memory>

class TContentForm;
namespace kv {
class FibDataSet;
namespace db {
class Transaction;
}
namespace ui {
class TDataBinder;
}
} // namespace kv

// What a record-window base sets up over the company's connection: its own read and
// update transactions, the main data set `ibtPrincipal` over them with the window's
// rights guards, the binder of its editors and two action lists (the main one and a
// second for details) wired to the window. What is not committed is rolled back when
// the object goes.
class TRecordWindowSetup {
public:
    TRecordWindowSetup(TContentForm& form, kv::ui::TDataSetActions::Captions secondCaptions);
    ~TRecordWindowSetup();
    TRecordWindowSetup(const TRecordWindowSetup&) = delete;
    TRecordWindowSetup& operator=(const TRecordWindowSetup&) = delete;

    kv::db::Transaction& ReadTransaction() { return *m_readTr; }
    kv::db::Transaction& UpdateTransaction() { return *m_updateTr; }
    // Ends the active transactions: the update one first, so that a failing commit
    // leaves the read one as it was.
    void Commit();
    void Rollback();

    kv::FibDataSet* dataSet = nullptr;
    kv::ui::TDataBinder* binder = nullptr;
    kv::ui::TDataSetActions* mainActions = nullptr;
    kv::ui::TDataSetActions* secondActions = nullptr;

private:
    std::unique_ptr<kv::db::Transaction> m_readTr;
    std::unique_ptr<kv::db::Transaction> m_updateTr;
};
