#pragma once

// A settlement (category 2): a receipt from a customer or a payment to a supplier,
// settling open items of the entity's current account. No lines, VAT or stock: the
// engine's line arithmetic is off. The side's tables come from a fixed list; the
// postings run the database's procedures and answer false with the server's text.

#include "documents/engine/DocClass.h"

// The tables and generators of one side of the settlements.
enum class TTabelaLiquidacao { Cabecalho, Detalhe, Metodos, Notas, Anexos };
QString TabelaLiquidacao(TTabelaLiquidacao tabela, TTipoEntidade lado);
QString GeradorLiquidacao(TTabelaLiquidacao tabela, TTipoEntidade lado);

class TLiquidacoes : public TDocumento {
    Q_OBJECT
public:
    explicit TLiquidacoes(TMyDM& dm, QObject* parent = nullptr);

    // The payment methods, which the editor binds beside the settled items (TblDocLinhas).
    kv::FibDataSet* TblDocMetodos = nullptr;
    // The side of the type: payments when its DESTINO is not 0.
    TTipoEntidade Lado() const;

    void SetLoadLinhasFromFields(TTipoDocumento AOrigem) override;
    void SetLoadLinhasFields() override;
    bool SetSaveLinhasFields() override;
    bool SetSaveIvasFields() override;
    void SetDocFieldFormats() override;
    int CheckBloqueioCC() override;
    bool EliminarDocLinhas() override;
    bool EliminarDocIvas() override;
    void SetExtraInfo() override;
    // The header on the last number issued of the type and series, and the items and
    // methods on the side's tables.
    void FilterDocMaster() override;
    void InitTblMemDocLinhas() override;
    // A new settlement: today, ESTADO -1, numbered, not provisional, the engine's
    // currency and rate, on the entity with the highest id, every total 0.
    void InitTblDocMaster() override;
    void LimparTblMemDocLinhas() override;
    void CalcularDocLinhaChanges(kv::MemTable* ADataSet) override;
    void CalcularDocLinhaLucro() override;
    void CalcularDocLinhas(bool ACompleto) override;
    bool CalcularTotais() override;
    void InitTotaisDoc() override;
    void UpdateVencimento() override;
    // The settlement's rows written again unchanged, so their triggers run again.
    bool UpdateToSync() override;

    // Posts the saved settlement into the current account at AData (a date; null: its
    // own). False when it is not saved, its type posts nothing, or the posting failed
    // (SQLErrorText).
    virtual bool LancarEmContaCorrente(const QVariant& AData);
    // Takes the posting back; false when refused (an advance used since) or failed.
    virtual bool RemoverDeContaCorrente();
    // Clears the provisional flags of the header and its methods; false when it is not
    // provisional, the engine is working, or it failed.
    bool UndoProvisorio();
    // A provisional settlement made definitive in one unit of work: its posting taken
    // back, the flags cleared and posted again at AData. Any failure leaves it as it was.
    bool ConverterEmDefinitivo(const QVariant& AData);

private:
    // f in the master's update transaction when it is open, else in a unit of work of
    // its own; false with SQLErrorText after a failure.
    bool executar(const std::function<void(kv::db::Transaction&)>& f);
    void removerOuFalhar(kv::db::Transaction& tr);
    void lancarNa(kv::db::Transaction& tr, const QVariant& AData);
    void semProvisorio(kv::db::Transaction& tr);
    bool podeLancar() const;
};
