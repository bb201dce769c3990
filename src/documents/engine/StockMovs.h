#pragma once

#include "documents/engine/ProcLancamento.h"

// Applies (+1) or reverses (-1) the stock movement rows of one document, through the
// database procedure PROCESSAR_STOCKS: stock by warehouse, costs and prices, serial
// numbers and lots, the orders the document was copied from, the invoiced state of its
// origins and its customer points. A call changes everything or nothing; its own or the
// caller's transaction as TProcLancamento says.
class TStockMovs : public TProcLancamento {
public:
    explicit TStockMovs(kv::db::Database& database);
    TStockMovs(kv::db::Database& database, kv::db::Transaction& transaction);
    ~TStockMovs() override;

    // True when every live movement row of the document (number, year, type, series)
    // is now in the requested state. False when the type does not exist or the call
    // failed (LastError()); nothing changed then.
    bool Processar(const QString& userName, int nDoc, int aDoc, const QString& tDoc, const QString& sDoc,
                   int delta);
    // Applies (+1) or withdraws (-1) the document's customer points alone; true when
    // done or nothing was to do.
    bool ProcessaPontos(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta);

private:
    std::unique_ptr<kv::db::StoredProc> m_processar;
    std::unique_ptr<kv::db::StoredProc> m_pontos;
};
