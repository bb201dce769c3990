#pragma once

#include "documents/engine/ProcLancamento.h"

// Applies (+1) or reverses (-1) the movements of one order on the ordered quantities of
// its items (QTD_ENC_CLI, QTD_ENC_FOR or QTD_ENC_OBRA of the warehouse row and of the
// warehouse-0 row, by the order's side), through the database procedure
// PROCESSAR_ENCOMENDA. Applying counts what each line still has pending; reversing takes
// back exactly what was counted and voids the order's live movements. A call changes
// everything or nothing, so a failed +1 leaves nothing to undo: no caller runs -1 after
// it (that would void, for good, movements that were never applied). Its own or the
// caller's transaction as TProcLancamento says: the editor and the company opening use
// their own, the reopen window and the stock recalculation theirs.
class TEncomendasMovs : public TProcLancamento {
public:
    explicit TEncomendasMovs(kv::db::Database& database);
    TEncomendasMovs(kv::db::Database& database, kv::db::Transaction& transaction);
    ~TEncomendasMovs() override;

    // True when every live movement of the order (number, year, type, series) is now in
    // the requested state. False when the type does not exist or the call failed
    // (LastError(): an unknown destination, an order not closed, another user's lock
    // held past the time-out, …); nothing changed then.
    bool Processar(const QString& userName, int nDoc, int aDoc, const QString& tDoc, const QString& sDoc,
                   int delta);

private:
    std::unique_ptr<kv::db::StoredProc> m_processar;
};
