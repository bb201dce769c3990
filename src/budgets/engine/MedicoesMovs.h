#pragma once

#include "documents/engine/ProcLancamento.h"

#include <QString>

// Applies (+1) or takes back (-1) a measurement report on the control of its budget
// version, through the database procedure PROCESSAR_MEDICAO: the report's balances are
// refreshed against what the reports applied before it left, the control rows and the
// version's totals rebuilt. A report with a line beyond what is left, not closed, or of a
// version not awarded is refused; reports are taken back last first. A call changes
// everything or nothing; its own or the caller's transaction as TProcLancamento says (the
// closing save and the reopen window use theirs).
class TMedicoesMovs : public TProcLancamento {
public:
    explicit TMedicoesMovs(kv::db::Database& database);
    TMedicoesMovs(kv::db::Database& database, kv::db::Transaction& transaction);
    ~TMedicoesMovs() override;

    // True when the report (number, year, type, series) is now in the requested state
    // (RESULTADO above 0). False when it was refused (Motivo() says why) or the call
    // failed (LastError()); nothing changed then.
    bool Processar(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta);

    // Why the last call was refused, in the user's words, read in the call's transaction
    // (MEDICAO_MOTIVO_RECUSA): the report missing or not closed, its budget version
    // missing or not awarded, each line that does not fit what is left with what it
    // measures and what was left, or the later reports to take back first. Empty after a
    // success or a failure of the database.
    const QString& Motivo() const { return m_motivo; }

    // What the user is told when a report cannot be applied: the sentence alone, or with
    // the reason.
    static QString MensagemRecusa();
    static QString MensagemRecusa(const QString& motivo);

private:
    void LerMotivo(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta);
    std::unique_ptr<kv::db::StoredProc> m_processar;
    QString m_motivo;
};
