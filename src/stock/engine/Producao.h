#pragma once

#include "documents/engine/DocClass.h"

#include <QPointer>
#include <functional>
#include <memory>

struct TDocKind;
class TDocTables;

// The production kind of the document kit (category 9): its tables (the labour rows as
// an extra detail), procedures, list, report kind and access key.
const TDocKind& ProducoesKind();
// A component line: the commercial line plus its costs in the base currency.
void DefineMemProducaoLinhas(kv::MemTable& t);
// A labour row: technician, task, day, start and end, the span as a time of day, in
// hours and as shown (DURACAO_HORAS, "24:00:00" for a whole day), the hourly value and
// the row's value.
void DefineMemProducaoTempos(kv::MemTable& t);

// The hours of a labour row from its day (null: none) and its start and end times: an
// end at or before the start is on the next day, unless either is midnight without a
// day (then nothing is added); equal times with a day are a whole day.
double HorasDaTarefa(const QDate& ADia, const QTime& AInicio, const QTime& AFim);
// A span of hours as "Duração" shows it: hours (past 24 when so), minutes and seconds.
QString TextoDuracao(double horas);

// A production order: one article (the product) made in a quantity from component
// lines, each leaving its own warehouse at cost, and from labour rows. The header holds
// the product, its warehouse, its quantity and the costs; the product's serial numbers
// are the engine's memory serial rows (stored at LINHA -1), the components' a table of
// their own (stored at their line). A closed production writes its stock rows through
// STOCK_MOVIMENTOS_INSERT: product in, components out, grid cells into the product's
// warehouse and out of their own, and the serial numbers.
class TProducao : public TDocumento {
public:
    explicit TProducao(TMyDM& dm, QObject* parent = nullptr);
    ~TProducao() override;

    // The kit's binding, then the labour rows of the kind's tables.
    void Bind(TDocTables& tables);

    // The warehouse a new component line takes.
    QVariant UltimoArmazem;

    kv::FibDataSet* TblDocTempos() const { return fTblDocTempos; }
    void SetTblDocTempos(kv::FibDataSet* t);
    kv::MemTable* TblMemDocTempos() const { return fTblMemDocTempos; }
    kv::MemTable* TblMemLinhasNumSeries() const { return fTblMemLinhasNumSeries; }
    kv::MemTable* TblMemLinhasTempNumSeries() const { return fTblMemLinhasTempNumSeries; }

    // ---- labour rows
    virtual void SetLoadTemposFields(kv::DataSet* ADataSet = nullptr);
    virtual bool SetSaveTemposFields(kv::DataSet* ADataSet = nullptr);
    virtual bool EliminarDocTempos();
    bool SaveTempos();
    void LoadTempos();
    // Appends the labour rows of another production.
    void LoadTemposFrom(int ANumero, const QString& ATipo, int AAno, const QString& ASerie);
    void LimparTblMemDocTempos();
    // The current labour row's end, span, hours and value.
    void CalcularDocTempoChanges();
    // CUSTO_MAO_OBRA from the labour rows (each recalculated when ACompleto), then the totals.
    void CalcularDocTempos(bool ACompleto);
    // The header's unit factor from the product's units, and its total quantity.
    void UpdateDocQtdFactor();
    void CalcularDocQtdChanges();

    // ---- stock rows of the serial numbers
    bool SaveLinhasNumSeriesToStkMovs();
    bool SaveDocNumSeriesToStkMovs();

    // ---- the engine's operations
    void CreateTblMemDocNumSeries() override;
    void SetLoadLinhasFields() override;
    bool SetSaveLinhasFields() override;
    QString GetSqlLoadNumSeriesFrom(TTipoDocumento AOrigem) override;
    bool SetSaveNumSeriesFields() override;
    void SetEntidade(const QVariant& Value) override;
    bool SetSaveDocMasterFields(bool AFechar) override;
    void SetDocFieldFormats() override;
    int CheckBloqueioCC() override;
    bool IsDocNumSeriesOk(QStringList& AStr) override;
    bool IsDocStockOk(QString& AResultStr) override;
    bool SaveLinhasToStkMovs() override;
    bool SaveGrelhasToStkMovs() override;
    bool SaveNumSeries() override;
    bool SaveNumSeriesToStkMovs() override;
    // The batches chosen for the components, each moving its line's whole quantity.
    bool SaveLotesToStkMovs() override;
    bool SaveTables() override;
    bool SaveOtherTables() override;
    bool EliminarDocLinhas() override;
    bool EliminarDocIvas() override;
    bool EliminarDocGrelhas(const QVariant& ALinha) override;
    bool EliminarDocNumSeries() override;
    void EliminarMemDocNumSeries(int ALinha) override;
    bool EliminarDocLotes() override;
    void SetPrecoLinha(int APreco) override;
    void LoadNumSeries() override;
    void LoadNumSeries(int ANumero, const QString& ATipo, int AAno, const QString& ASerie) override;
    void LoadNumSeriesFrom(kv::DataSet* ANumSeriesTable) override;
    void LoadNumSeriesFrom(TTipoDocumento AOrigem, int ANumero, const QString& ATipo, int AAno,
                           const QString& ASerie, int ADeLinha, int AParaLinha) override;
    // A new document starts without labour rows too.
    bool NovoDocumento(bool ALimpar) override;
    void InitTblMemDocLinhas() override;
    void InitTblDocMaster() override;
    void LimparTblMemDocNumSeries() override;
    void CalcularDocLinhaChanges(kv::MemTable* ADataSet) override;
    void CalcularDocLinhaLucro() override;
    // A production earns no points (its header has no final discount to read them against).
    void CalcularDocLinhaPontos() override {}
    void CalcularDocLinhas(bool ACompleto) override;
    bool CalcularTotais() override;
    void InitTotaisDoc() override;
    void UpdateVencimento() override;
    bool LancarEmContaCorrente() override;
    bool LancarEmMovimentosDeObra() override;

private:
    // Runs one writer's rows through one prepared procedure in the save's unit of work
    // (alone, in the header's update transaction, rolled back on failure).
    bool Escrever(const std::function<void(kv::db::StoredProc&)>& AEscrita, const QString& AErro);
    // A row of STOCK_MOVIMENTOS_INSERT with the header's key, date and user.
    void Cabecalho(kv::db::StoredProc& sp) const;
    // The component line with that LINHA (nothing when there is none): its article,
    // warehouse, costs in the base currency and quantities.
    struct LinhaComponente {
        bool encontrada = false;
        QString artigo;
        QVariant armazem, un, qtd, qtdFactor;
        double custoUnBase = 0, custoTotalBase = 0, qtdTotal = 0;
    };
    LinhaComponente Componente(const QVariant& ALinha) const;
    void EliminarTabela(const QString& ATabela, const QVariant& ALinha, const QString& AMensagem, bool& AOk);
    // The component serial table stands in for the engine's while f runs.
    void ComTabelaDosComponentes(const std::function<void()>& f);

    QPointer<kv::FibDataSet> fTblDocTempos;
    kv::MemTable* fTblMemDocTempos = nullptr;
    kv::MemTable* fTblMemDocTempTempos = nullptr;
    QPointer<kv::MemTable> fTblMemLinhasNumSeries, fTblMemLinhasTempNumSeries;
};
