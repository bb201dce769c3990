#pragma once

#include "documents/engine/ProcLancamento.h"

// Applies (+1) or takes back (-1) a measurement report on the control of its budget
// version, through the database procedure PROCESSAR_MEDICAO: the report's balances are
// refreshed against what the reports applied before it left, the control rows and the
// version's totals rebuilt. A report beyond what is left, not closed, or of a version
// not awarded is refused; reports are taken back last first. A call changes everything
// or nothing; its own or the caller's transaction as TProcLancamento says (the closing
// save and the reopen window use theirs).
class TMedicoesMovs : public TProcLancamento {
public:
    explicit TMedicoesMovs(kv::db::Database& database);
    TMedicoesMovs(kv::db::Database& database, kv::db::Transaction& transaction);
    ~TMedicoesMovs() override;

    // True when the report (number, year, type, series) is now in the requested state
    // (RESULTADO above 0). False when it was refused or the call failed (LastError());
    // nothing changed then.
    bool Processar(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta);

    // What the user is told when a closing cannot apply the report.
    static QString MensagemRecusa();

private:
    std::unique_ptr<kv::db::StoredProc> m_processar;
};
