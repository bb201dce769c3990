#pragma once

#include "documents/engine/DocClass.h"

#include <functional>
#include <memory>
#include <vector>

struct TDocKind;

// The order kind of the document kit (category 4, both sides): its tables, procedures,
// lists, report kind and access keys, and the memory line with the control values.
const TDocKind& EncomendasKind();
// The memory line of an order: the commercial line plus what its control holds.
void DefineMemEncomendaLinhas(kv::MemTable& t);

// An order: a document whose closing moves no stock but writes its movements on the
// ordered quantities (ENCOMENDAS_MOVIMENTOS, one row per line at article level, one per
// reference line and one per size/colour cell) and has the database rebuild its control
// rows; applying the movements is TEncomendasMovs' (UpDateStock). A closed order, or
// one of its lines, can be marked satisfied by hand.
class TEncomenda : public TDocumento {
public:
    using TDocumento::TDocumento;
    ~TEncomenda() override;

    // Deletes the order's control rows.
    bool EliminarDocControlo();
    // The control rows rebuilt by the database from the stored lines.
    bool SaveLinhasToControlo();
    // Marks the closed order (or one of its lines) satisfied by hand; refused, without
    // asking the database, while the header is edited or the order is not closed. The
    // header is read again either way.
    bool MarcarComoSatisfeita();
    bool MarcarLinhaComoSatisfeita(int ALinha);

    void InitTblDocMaster() override;
    bool SetSaveDocMasterFields(bool AFechar) override;
    void SetLoadLinhasFields() override;
    void SetDocFieldFormats() override;
    bool CheckTIPO_STK() override;
    bool SaveLinhasToStkMovs() override;
    bool SaveGrelhasToStkMovs() override;
    bool SaveOtherTables() override;
    bool EliminarDocLinhas() override;
    bool EliminarDocIvas() override;
    bool EliminarDocGrelhas(const QVariant& ALinha) override;
    void UpdateVencimento() override;
    bool LancarEmContaCorrente() override;
    bool LancarEmMovimentosDeObra() override;
    bool UpDateStock() override;
    bool ReverterStock() override;

private:
    bool Marcar(const QString& AProc, const QVariantMap& AInputs, const QString& AErro);
    // The movement writer, prepared once for the writes of one transaction.
    kv::db::StoredProc& ProcMovimentos(kv::db::Transaction& tr);
    // Runs a writer in the save's unit of work, or alone in a unit of work of its own.
    bool Escrever(const std::function<void(kv::db::Transaction&)>& AEscrita, const QString& AErro);
    void EscreverLinhas(kv::db::Transaction& tr);
    void EscreverGrelhas(kv::db::Transaction& tr);
    void EscreverControlo(kv::db::Transaction& tr);

    std::unique_ptr<kv::db::StoredProc> m_movimentos;
    kv::db::Transaction* m_movimentosTr = nullptr;
    // The writer's inputs by position, found once per prepared writer.
    std::vector<int> m_movimentosPos;
};
