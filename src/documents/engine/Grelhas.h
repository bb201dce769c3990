#pragma once

// Size/colour grids: an article's references (one per colour and size), their stock
// per cell, and a document line's quantities per cell.

#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TMyDM;
class TDocumento;

namespace kv {
class FibDataSet;
class MemTable;
namespace db {
class Transaction;
}
} // namespace kv

// The two measure lists of an article: colours (column HOR, kind "H") and sizes
// (column VER, kind "V").
enum TGrelhasTipoMedida { tmCor, tmTamanho, tmAmbas };

// The grid of one article or of one document line, and the tables it is read from.
// Each table may be a Firebird data set, narrowed with named conditions, or a memory
// table, narrowed with a filter. Load() puts the grid into Cells(): one row per colour
// with "Cor", "Nome", one column per size and "Total" (kept as the row's sum); a window
// shows that table and edits only the sizes. A read-only load makes the table read-only.
class TGrelhas : public QObject {
    Q_OBJECT
public:
    // Without transactions the data sets it makes use their own.
    explicit TGrelhas(TMyDM& dm, kv::db::Transaction* readTransaction = nullptr,
                      kv::db::Transaction* updateTransaction = nullptr, QObject* parent = nullptr);
    ~TGrelhas() override;

    TMyDM& DataModule() const { return m_dm; }

    // ---- tables (nullptr allowed)
    void SetTables(kv::DataSet* grelhas, kv::DataSet* produtos, kv::DataSet* tipoGrelhas,
                   kv::DataSet* stocks);
    kv::DataSet* GrelhasTable() const { return m_grelhas; }
    void SetGrelhasTable(kv::DataSet* t) { Bind(m_grelhas, m_freeGrelhas, t); }
    kv::DataSet* ProdutosTable() const { return m_produtos; }
    void SetProdutosTable(kv::DataSet* t) { Bind(m_produtos, m_freeProdutos, t); }
    kv::DataSet* TipoGrelhasTable() const { return m_tipoGrelhas; }
    void SetTipoGrelhasTable(kv::DataSet* t) { Bind(m_tipoGrelhas, m_freeTipoGrelhas, t); }
    kv::DataSet* StocksTable() const { return m_stocks; }
    void SetStocksTable(kv::DataSet* t) { Bind(m_stocks, m_freeStocks, t); }

    // A data set on the company database in this object's transactions, automatic
    // commit off; false (and nullptr) when it cannot be made.
    bool CreateDataSet(kv::FibDataSet*& dataSet);
    // Each makes its table when none is bound (true at once when one is).
    bool CreateGrelhasTable();
    bool CreateProdutosTable();
    bool CreateStocksTable();
    bool CreateTipoGrelhasTable();

    // Withdraw the article's whole grid, or one colour or size of it. Refused (false)
    // with a warning when the article has stock movements of what would go, and with
    // an error when that cannot be checked. tmAmbas withdraws nothing.
    bool DelGrelha(const QString& AArtigo);
    bool DelMedida(TGrelhasTipoMedida ATipoMedida, const QString& AArtigo, const QString& AMedida);

    // ---- the cells
    // The grid of article AProduto: its own references for ALinha -1, else the grid rows
    // of document line ALinha; with AArmazem 0 or more and no quantity column, the stock
    // of each reference in that warehouse. The articles table must stand on the article.
    void Load(const QString& AProduto, int ALinha, int AArmazem, bool AReadOnly);
    // Between loads the tables stay narrowed as the last load left them; they are given
    // back (closed when the load opened them, filters and conditions off) when a load
    // finds nothing and when the object goes.
    // Rows and size columns gone.
    void Clear();
    // The cells as grid rows of article AArtigo and line ARef2Linha in ADataSet (a
    // memory grid table). Cells without a value are not written.
    bool SaveData(const QString& AArtigo, bool ADelFirst, kv::DataSet* ADataSet, int ARef2Linha, int AArmazem,
                  int AVendedor);

    kv::MemTable& Cells() const { return *m_cells; }
    // The size column of position i (from 0) and its caption.
    QString SizeField(int i) const;
    const QStringList& Tamanhos() const { return m_tamanhos; }
    bool TemGrelhas() const { return m_temGrelhas; }
    bool ReadOnly() const { return m_readOnly; }
    int Armazem() const { return m_armazem; }
    // "Cor", "Nome", the sizes and "Total"; none before a load that found rows.
    int ColCount() const;
    int RowCount() const;
    // The sum of the rows' totals.
    int TotalGeral() const;

    static const QString kCor;
    static const QString kNome;
    static const QString kTotal;

signals:
    // Cells() is about to lose its columns: whatever shows it lets go first.
    void clearing();
    // Cells() was built anew (or emptied).
    void loaded();

private:
    // A table made here and replaced by another one is deleted.
    static void Bind(QPointer<kv::DataSet>& slot, bool& made, kv::DataSet* t);
    kv::FibDataSet* NewTable(const QString& select, const QString& table);
    // The movement check: true when the grid part may go.
    bool PodeAlterar(const QString& AArtigo, const QVariant& hor, const QVariant& ver);
    bool Anular(const QString& procedure, const QVariantMap& params);
    void SelectTables(const QString& AProduto, int ALinha, int AArmazem);
    void GiveTablesBack();
    QString NomeCor(const QString& cor);
    QVariant StockOf(const QString& referencia);
    void Build();
    void RecalcTotal(kv::DataSet& ds);

    TMyDM& m_dm;
    kv::db::Transaction* m_readTr;
    kv::db::Transaction* m_updateTr;
    QPointer<kv::DataSet> m_grelhas, m_produtos, m_tipoGrelhas, m_stocks;
    bool m_freeGrelhas = false, m_freeStocks = false, m_freeProdutos = false, m_freeTipoGrelhas = false;
    bool m_closeGrelhas = false, m_closeTipoGrelhas = false, m_closeProdutos = false, m_closeStocks = false;
    bool m_filterGrelhas = false, m_filterStocks = false;
    kv::MemTable* m_cells;
    QStringList m_tamanhos;
    int m_armazem = -1;
    bool m_readOnly = false;
    bool m_temGrelhas = false;
    bool m_building = false;
};

// Appends the article's live references as grid rows of line ALinha (quantity 0) to the
// document's memory grid table; true when some row was added.
bool LoadGrelhasArtigoLinha(TDocumento& ADocumento, const QString& AArtigo, int ALinha,
                            const QVariant& AArmazem, const QVariant& AVendedor);

// Removes, line by line, the colours (AVertical false) or sizes (true) whose quantities
// add up to exactly 0. ACopia is a view attached to AGrelhas.
void OptimizarGrelhasDoc(bool AVertical, kv::MemTable* AGrelhas, kv::MemTable* ACopia);

// Turns the document's lines typed with a grid reference into one grid line per
// article, the quantities summed into its cells. A line that cannot be made is
// reported, its article's pending rows are dropped and the conversion stops; false then.
bool ConverterRefsEmGrelhas(TDocumento& ADocumento);

// The reference of article ACodigo with colour AHor and size AVer in AGrelhas, left in
// insert or edit for the caller to add its columns and post. The table keeps one row per
// article, colour and size, so a withdrawn one of those comes back; otherwise a row is
// appended. REFERENCIA is code + colour + size, ANULADO 0, OPERADOR AOperador when given,
// and an empty bar code takes the next article bar code when the company asks for it
// (BARCODE_GRELHAS 1 or 2).
void PrepararReferenciaGrelha(TMyDM& dm, kv::DataSet& AGrelhas, const QString& ACodigo, const QString& AHor,
                              const QString& AVer, const QString& AOperador = {});

// Creates the grid rows of article ACodigo in AGrelhas (one per colour and size, colours
// outer, both in their lists' order, ORDEM from 0), with bar codes when the company asks
// for them, and commits them in ATransaction.
void GerarGrelhasArtigo(TMyDM& dm, const QString& ACodigo, kv::FibDataSet* AArtigos, kv::FibDataSet* AGrelhas,
                        kv::db::Transaction* ATransaction, int ALinha, const QVariant& AArmazem,
                        const QVariant& AVendedor);
