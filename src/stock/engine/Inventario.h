#pragma once

#include "documents/engine/DocClass.h"

#include <QHash>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TDocKind;

// The inventory kind of the document kit (category 11): its tables (key without the
// branch), lists, report kind and access key, and the memory line with its difference.
const TDocKind& InventariosKind();
void DefineMemInventarioLinhas(kv::MemTable& t);

// An inventory count: per article and warehouse the quantity counted (Qtd), the stock
// read when the count was loaded (QtdStk; a batch line's, its batch's) and their
// difference in base units (QTD_APURADA); lines of the same item, warehouse and batch
// count together. A line that holds nothing (no difference, no stock, no lots or serial
// numbers) is not stored. Closing it posts the stored differences through
// SAVE_DOC_INVENTARIO_EM_STKMOVS, one per item counted.
class TInventarios : public TDocumento {
public:
    using TDocumento::TDocumento;
    ~TInventarios() override;

    // The warehouse a new line takes.
    QVariant UltimoArmazem;

    // Drops the memory lines that hold nothing; called before a closing save.
    void EliminarLinhasZero();
    // Every line's stock read again (one read per warehouse) and its difference with it.
    void LerStocksDasLinhas();
    // While many lines are added at once: the stock of every article and reference of the
    // warehouse read in one go, where a line of that warehouse then finds its own.
    void LerStocksDoArmazem(const QVariant& AArmazem);
    void EsquecerStocksDoArmazem();
    // While a load fills many lines: the active articles and the live references its
    // condition over ARTIGOS (alias A, with its parameters) selects, read at once with their
    // stock in the lines' warehouse, where the filling finds them instead of asking for each
    // code; ACodigos gets the load's codes (articles without grids, then references). False
    // (nothing changed) when the read failed: the filling then asks per code as always.
    bool LerArtigosDaCarga(const QString& ACondicao, const QVariantMap& AParams, const QVariant& AArmazem,
                           QStringList& ACodigos);
    void EsquecerArtigosDaCarga();

    using TDocumento::LoadLinhas;
    void LoadLinhas(int ANumero, const QString& ATipo, int AAno, const QString& ASerie) override;
    void SetLoadLinhasFields() override;
    void SetLoadGrelhasFields() override;
    // The stock of the line's article in its warehouse as it stands now (an open count's
    // load reads every line's stock at once instead); 0 for a batch line.
    void SetQtdStk() override;
    bool SetSaveLinhasFields() override;
    bool SetSaveGrelhasFields() override;
    bool SaveReferenciasEmGrelha() override;
    bool SetSaveDocMasterFields(bool AFechar) override;
    void SetDocFieldFormats() override;
    bool CheckTIPO_STK() override;
    int CheckBloqueioCC() override;
    bool IsConvertDocGrelhas() override;
    bool IsOptimizaDocGrelhasHor() override;
    bool IsOptimizaDocGrelhasVer() override;
    bool IsDocStockOk(QString& AResultStr) override;
    bool IsDocPriceOk(QString& AResultStr) override;
    void ConverteDocRefsEmGrelhas() override;
    bool SaveLinhasToStkMovs() override;
    bool SaveGrelhasToStkMovs() override;
    bool SaveNumSeriesToStkMovs() override;
    bool SaveLotesToStkMovs() override;
    bool SaveTables() override;
    bool SaveOtherTables() override;
    bool EliminarDocLinhas() override;
    bool EliminarDocIvas() override;
    bool EliminarDocGrelhas(const QVariant& ALinha) override;
    bool EliminarDocNumSeries() override;
    bool EliminarDocLotes() override;
    void InitTblMemDocLinhas() override;
    void InitTblDocMaster() override;
    void CalcularDocLinhaChanges(kv::MemTable* ADataSet) override;
    void CalcularDocLinhaLucro() override;
    // A count earns no points (its header has no final discount to read them against).
    void CalcularDocLinhaPontos() override {}
    // Nothing of a count goes to a works: a type marked to post there closes as any other.
    bool LancarEmMovimentosDeObra() override { return true; }
    void CalcularDocLinhas(bool ACompleto) override;
    bool CalcularTotais() override;
    void InitTotaisDoc() override;
    void UpdateVencimento() override;
    bool LancarEmContaCorrente() override;

    // How many times a line's arithmetic ran (a load sees whether its line was calculated).
    int LinhasCalculadas() const { return fLinhasCalculadas; }

    // A line that holds nothing: no difference, no stock, neither lots nor serial numbers.
    static bool LinhaVazia(kv::DataSet* ALinha);

    // The lines that count the same item (article, reference, warehouse and lot) count
    // together: each shows their summed count (QtdContada) and, against the stock of the
    // first of them, the one difference the closing posts (QTD_APURADA); a line alone its
    // own. With ASoContadas only the summed counts (a closed count keeps its differences).
    void AcertarContagens(bool ASoContadas);
    // The same for the article of the line just posted (and of lines gone or moved off
    // the items they counted with): after each line, on counts of tens of thousands.
    void AcertarContagensDaLinha();

protected:
    double StockSerieEsperado() override;

private:
    // One line as the summed counts see it: its item (article, item code, reference flag,
    // warehouse, batch) and its figures.
    struct LinhaContada {
        int linha = 0;
        QString artigo, chave;
        double qtdTotal = 0, qtdStk = 0, apurada = 0, contada = 0;
    };
    static LinhaContada LerLinhaContada(const std::function<QVariant(int)>& valor);
    bool CamposContagem(std::array<int, 11>& c) const;
    void AcertarLinhas(const std::vector<LinhaContada>& linhas, bool ASoContadas);
    // The lines that counted with others at the last summing, by line number, with their
    // article; how many lines there were then.
    QHash<int, QString> fLinhasAgrupadas;
    int fLinhasAcertadas = -1;
    std::unique_ptr<kv::MemTable> fVistaArtigos;
    bool fCarregandoLinhas = false;
    int fLinhasCalculadas = 0;
    QVariant fArmazemLido;
    QHash<QString, double> fStocksLidos;
    // The last of them a line found (they change only after EsquecerStocksDoArmazem).
    struct TStockLido {
        QString Artigo, Codigo;
        bool Referencia = false;
        double Stock = 0;
    };
    std::optional<TStockLido> fUltimoStockLido;
    std::unique_ptr<kv::FibDataSet> fArtigosCarga, fReferenciasCarga;
    QPointer<kv::FibDataSet> fArtigosAntes, fReferenciasAntes;
    QHash<QString, int> fLinhaArtigo, fLinhaReferencia;
    QSet<QString> fPromocoesCarga;
    bool Eliminar(const QString& ATabela, const QVariant& ALinha, const QString& AMensagem);
};
