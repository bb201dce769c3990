#pragma once

#include "documents/engine/DocClass.h"

struct TDocKind;

// The stock-document kind of the document kit (categories 6 and 7, both sides): the
// DOC_STOCKS tables, procedures, lists, report kind and access keys.
const TDocKind& DocStocksKind();

// A stock-movement document: goods sent to or returned from a works (category 7) or
// moved between warehouses (category 6, ModoArmazens). A line's value is quantity times
// price, with no VAT, discounts, due dates or profit. In a transfer the header's
// warehouse is where the goods leave from and each line's Armazem where they go; in a
// works document each line's Armazem is the warehouse its goods leave or enter (a
// transfer's line never the header's). Closing writes the stock rows in the database
// (SAVE_DOC_STOCK_EM_STKMOVS): a tracked transfer (STOCK_TA_USA_ESTADOS) in two phases,
// the arrival when it is confirmed; a closing whose lines should move stock and that
// wrote none fails.
class TMovimentoStock : public TDocumento {
public:
    using TDocumento::TDocumento;
    ~TMovimentoStock() override;

    // The warehouse a new line takes: the header's after a new header, or the one the
    // user last chose; null before any.
    QVariant UltimoArmazem() const { return fUltimoArmazem; }
    void SetUltimoArmazem(const QVariant& v) { fUltimoArmazem = v; }
    bool ModoArmazens() const { return fModoArmazens; }
    void SetModoArmazens(bool v) { fModoArmazens = v; }
    // The posting procedure's answer at the last closing or call: 1 rows written, 2
    // nothing to write, 0 not asked (the type moves no stock).
    int ResultadoMovimentos() const { return fResultadoMovimentos; }

    // Writes the stock rows of one phase (2: a confirmed transfer's arrival); inside a
    // save in its unit of work, else in the header's update transaction when the caller
    // holds it open, else in a unit of its own.
    bool SaveLinhasToStkMovs(int AFase);

    void SetLoadLinhasFields() override;
    bool SetSaveLinhasFields() override;
    void SetEntidade(const QVariant& Value) override;
    int CheckBloqueioCC() override;
    int GetArmazemStock() override;
    bool SaveLinhasToStkMovs() override;
    bool SaveOtherTables() override;
    bool SaveGrelhasToStkMovs() override;
    bool SaveNumSeriesToStkMovs() override;
    bool SaveLotesToStkMovs() override;
    bool EliminarDocLinhas() override;
    bool EliminarDocIvas() override;
    bool EliminarDocGrelhas(const QVariant& ALinha) override;
    bool EliminarDocNumSeries() override;
    bool EliminarDocLotes() override;
    void SetQtdStk() override;
    void SetExtraInfo() override;
    void InitTblMemDocLinhas() override;
    void InitTblDocMaster() override;
    void CalcularDocLinhaChanges(kv::MemTable* ADataSet) override;
    void CalcularDocLinhaLucro() override;
    void CalcularDocLinhaPontos() override;
    void CalcularDocLinhas(bool ACompleto) override;
    bool CalcularTotais() override;
    void InitTotaisDoc() override;
    void UpdateVencimento() override;
    bool LancarEmContaCorrente() override;

protected:
    QVariant ArmazemDeStock(const QVariant& AProprio) override;
    double StockSerieEsperado() override;
    bool VerificaPrecoDaLinha() override;
    QString TextoStockNegativo() override;
    QString TextoPrecoInferiorCusto() override;

private:
    bool Movimentos(const QVariant& AFase);
    // Some memory line should move stock: an article, a quantity, a direction.
    bool LinhasMovemStock();
    bool Eliminar(const QString& ATabela, const QVariant& ALinha, const QString& AMensagem);

    QVariant fUltimoArmazem;
    bool fModoArmazens = false;
    int fResultadoMovimentos = 0;
};
