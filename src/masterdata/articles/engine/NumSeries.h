#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kv {
class DataSet;
class FibDataSet;
class MemTable;
namespace db {
class Database;
}
} // namespace kv

// The serial numbers one document line moves, as the picker chooses them: the line's
// rows of the document's serial-number table copied into a working table, the list of
// numbers free to be moved, the checks on each number, generation from the company's
// counter and the write-back with the average value of the chosen numbers.
//
// The document tables are the editors' own: the lines table (CODIGO, LINHA, QTDTOTAL or
// QTD_TOTAL, ARMAZEM or ARMAZEM_ID, DESCRICAO, TIPO_STK, CUSTO_UN; all but CODIGO and a
// quantity optional) and the serial-number table (CODIGO, LINHA, NUMSERIE, ARMAZEM_ID,
// VALOR; TIPO_STK and NUMSERIE_ORIGEM when it has them).
class TNumSeriesSelecao : public QObject {
    Q_OBJECT
public:
    explicit TNumSeriesSelecao(kv::db::Database& db, QObject* parent = nullptr);
    ~TNumSeriesSelecao() override;

    // What the picker should do after Preparar.
    enum class TInicio {
        Mostrar,  // show the window
        Completa, // the line already has its numbers and no window was asked for
        Recusada, // nothing to choose (no quantity, a negative one, tables unusable)
    };
    // Loads the current line of `linhas` (steps before the window shows). The serial
    // table is opened when closed and left filtered to the line until Terminar.
    TInicio Preparar(kv::DataSet& linhas, kv::DataSet& series, bool docIn, bool showDlg,
                     const QVariant& armazemToShow);
    // A count's line: the free list holds the numbers in stock in the line's warehouse,
    // and any number is taken: one not in stock there is counted in (the count's posting
    // brings it in, and out of where it was).
    TInicio PrepararContagem(kv::DataSet& linhas, kv::DataSet& series, bool showDlg,
                             const QVariant& armazemToShow);
    // The read-only view of the line's numbers; false when the tables are unusable.
    bool PrepararMostrar(kv::DataSet& linhas, kv::DataSet& series);
    // The serial table's filter removed and the free list closed.
    void Terminar();

    // ---- state
    QString Produto;
    int MaxQtd = 0;
    // The stock a number must show to be moved: 0 on entries, 1 on exits.
    int ExactQtd = 1;
    bool Entrada = false;
    bool Contagem = false;
    bool SoLeitura = false;
    int ArmazemToShow = 0;
    // The average VALOR of the numbers written back by the last Gravar.
    double CustoMedio = 0;
    // The line's description, or the article's name.
    QString Descricao;

    kv::MemTable& Series() const { return *m_series; }
    // ARTIGOS_NUMSERIES joined with the number's stock rows: on entries the numbers
    // without stock, on exits those in stock in the warehouse.
    kv::FibDataSet& Livres() const { return *m_livres; }

    int Count() const;
    // The chosen numbers, sorted.
    QStringList Numeros() const;
    QString TextoFaltam() const;
    QString TextoIndicados() const;
    bool Completo() const { return Count() >= MaxQtd; }

    // ---- choosing
    // Whether the number may be moved by the line; a refusal is reported.
    bool Validar(const QString& numero);
    // A number typed and confirmed: checked and added while the count is below MaxQtd.
    // True when it was added.
    bool Digitar(const QString& numero);
    // Adds without the stock check (ignored when already chosen; on exits only a number
    // of the free list). True when added.
    bool Adicionar(const QString& numero);
    // Numbers picked in the free list: each goes through the same checks as a typed one,
    // and no more are taken once the line has its numbers. Returns how many were added.
    int AdicionarSeleccionados(const QStringList& numeros);
    // Entries only: takes the missing numbers from the branch's serial-number counter.
    int Gerar(const QString& filial);
    // Returns how many were removed; nothing in the read-only view.
    int Remover(const QStringList& numeros);

    // Whether the window may close (accepted: "Aceitar", else "Cancelar"); the warnings
    // of too few or too many numbers are reported.
    bool PodeFechar(bool aceitar);
    // Replaces the line's rows of the serial table with the chosen numbers and sets
    // CustoMedio. False (with the pending row cancelled) on an error.
    bool Gravar();

private:
    bool carregar(kv::DataSet& linhas, kv::DataSet& series);
    void filtrarLinha();
    void abrirLivres();
    // Stock of the number in the free list (false when it is not there) and its entry value.
    bool procurarLivre(const QString& numero, double* stock, double* valor);
    // Total stock of the number over the warehouses; false when it has no stock row.
    bool stockTotal(const QString& numero, double* stock);
    QVariant linhaValue(const QString& field) const;

    kv::db::Database& m_db;
    kv::MemTable* m_series;
    kv::FibDataSet* m_livres;
    kv::DataSet* m_linhas = nullptr;
    kv::DataSet* m_tblSeries = nullptr;
    QString m_codigoLinha;
    int m_linha = -1;
};

// The record windows' statements of one serial number: the number's row per article,
// its stock per warehouse and its live stock movements.
namespace NumSeriesSql {
// Every column of ARTIGOS_NUMSERIES, the article's name and both inactive flags, for :NUMSERIE.
QString Registo();
// STOCK_ARMAZENS rows of :NUMSERIE of article :ARTIGO, by warehouse (warehouse 0 left out).
QString Stocks();
// Live STOCK_MOVIMENTOS rows of :NUMSERIE of article :ARTIGO, quantities signed, with
// the entity's name.
QString Movimentos();
} // namespace NumSeriesSql
