#pragma once

// The budget document: the engine's document with a version in the key, chapter-coded
// lines with cost rows, and the budget arithmetic of OrcCalculo.h.

#include "budgets/engine/OrcCalculo.h"
#include "documents/engine/DocClass.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TOrcamento : public TDocumento {
    Q_OBJECT
public:
    explicit TOrcamento(TMyDM& dm, QObject* parent = nullptr);
    ~TOrcamento() override;

    // The master's VERSAO; empty without an open master.
    QString DocVersao() const;
    // The counter data set of the measurement reports (NUMERADOR).
    kv::DataSet* TblDoc_Numeradores() const { return m_numeradores; }
    void SetTblDoc_Numeradores(kv::DataSet* t) { m_numeradores = t; }
    // NUMERADOR + 1 read afresh, at least 1 (a Null counts as 0).
    int GetNumeradorInterno();
    // Second cursors over the line cost rows and the indirect ones (the editor's views),
    // formatted with the tables they show.
    kv::MemTable* TblMemTempCustosLinhas() const { return m_tmpCustosLinhas; }
    void SetTblMemTempCustosLinhas(kv::MemTable* t) { m_tmpCustosLinhas = t; }
    kv::MemTable* TblMemTempCustosDoc() const { return m_tmpCustosDoc; }
    void SetTblMemTempCustosDoc(kv::MemTable* t) { m_tmpCustosDoc = t; }

    // Navigation across versions of the type and series. AAno -1: any year (first and
    // last; it receives the year found) or the master's year (next and previous). An empty
    // AVersao is the master's version as the starting point and receives the version
    // found; a given one is left as it is. A null ANumero is the master's number. 0 when
    // there is no such budget.
    int GetFirstDocNumber(QString& AVersao, int& AAno);
    int GetLastDocNumber(QString& AVersao, int& AAno);
    int GetNextDocNumber(QString& AVersao, int& AAno, const QVariant& ANumero);
    int GetPrevDocNumber(QString& AVersao, int& AAno, const QVariant& ANumero);
    using TDocumento::GetFirstDocNumber;
    using TDocumento::GetLastDocNumber;
    using TDocumento::GetNextDocNumber;
    using TDocumento::GetPrevDocNumber;

    // Overrides: budgets have no credit block and no due date; new lines and masters
    // take the budget's defaults (a new budget is version "A"); the arithmetic is the
    // budget's.
    int CheckBloqueioCC() override { return 0; }
    // The budget line's own columns (chapters, margins, costs by category, the summary)
    // saved and loaded with the engine's; the stored unit cost wins over the article's.
    bool SetSaveLinhasFields() override;
    // The engine's stamps with VALOR_DELTA 1; the period from DATA_ORIGEM when there is one
    // (a later version keeps its first version's period).
    bool SetSaveDocMasterFields(bool AFechar) override;
    void SetLoadLinhasFields() override;
    QStringList ColunasDaCargaDasLinhas() const override;
    void SetExtraInfo() override;
    static const QList<TColunaMem>& ColunasDaLinha();
    // The cost rows: the lines' and then the indirect ones, written after the version's
    // old rows go (one unit of work with the rest of the save); loaded into the two memory
    // tables by REF_LINHA (-1: indirect). A row that cannot be loaded leaves the budget
    // for consultation only.
    bool SaveCustos() override;
    void LoadCustos() override;
    // The cost rows of another data set (a budget being copied), the bound one back after.
    void LoadCustosFrom(kv::DataSet* ACustosTable) override;
    // The lines read with the articles of all their codes in one statement, not one
    // look-up per line.
    void LoadLinhas(int ANumero, const QString& ATipo, int AAno, const QString& ASerie) override;
    using TDocumento::LoadLinhas;
    // The line cost rows and then the indirect ones emptied.
    void LimparTblMemCustosLinhas() override;
    void LimparTblMemCustosDoc();
    // A new memory cost row: indirect until given a line, not indexed, factor 1, zeros.
    void InitTblMemDocCustos(kv::DataSet* ADataSet);
    // The engine's formats, then quantities, prices and totals of the four cost cursors.
    void SetDocFieldFormats() override;
    bool EliminarDocCustos();
    static const QList<TColunaMem>& ColunasDoCusto();
    void UpdateVencimento() override {}
    // Every version of the number is touched, so that the triggers stamp them again.
    bool UpdateToSync() override;
    void InitTblMemDocLinhas() override;
    void InitTblDocMaster() override;
    double GetCustoUn(kv::MemTable* ADataSet) override;
    void CalcularDocLinhaChanges(kv::MemTable* ADataSet) override;
    void CalcularDocLinhaLucro() override;
    void CalcularDocLinhaPontos() override;
    void CalcularDocLinhas(bool ACompleto) override;

    // Rows from the article TblArtigos stands on (Orcamento_Artigos.cpp). The price of a row
    // of ADataSet (the memory lines when null): a budget line by the engine's rule (price
    // column, side discounts, the entity's discounts and promotions); a cost row at the
    // purchase price with its discounts, or at the cost price when there is none. Both
    // times the unit factor of one of the article's units.
    void SetPrecoLinha(kv::DataSet* ADataSet, int APreco);
    void SetPrecoLinha(int APreco) override;
    // The article data of a cost row (TblMemCustosLinhas when null): costs, sale prices,
    // units and their factors, quantity type, eco taxes.
    void SetExtraInfoCustos(kv::DataSet* ADataSet = nullptr);
    // The current row of ATable (the row APos when not negative) from the article: a
    // budget line by the engine's line fill; a cost row with its code, names, quantity
    // (at least the article's minimum, else 1), unit of the side, category, article data,
    // purchase price at the document's rate, VAT code of the side (the company's when the
    // budget has no such rate; the exempt one for an exempt entity) and formula inputs.
    // False for a table not edited or an inactive article ("Artigo Inactivo!!").
    bool UpDateLinha(kv::MemTable* ATable, int APos, int APreco);
    using TDocumento::UpDateLinha;
    // One cost row of line AOwnerLinha per component of the composite ACodigo (the article
    // TblArtigos stands on), exploded from row AParentLinha, priced by its rule: its own
    // price (-3), the purchase price with its discounts (-2), the cost (-1) or a sale price
    // (1 to 5), times its factor but for its own price. True when a row was added; an
    // error reaches the caller with the counter, the controls and the components restored.
    bool CheckComposto(kv::MemTable* ADataSet, const QString& ACodigo, int AOwnerLinha, int AParentLinha);
    using TDocumento::CheckComposto;
    // The rows exploded from row ALinha (PARENT_LINHA) take AParentQtd x their QtdInicial;
    // a row without QtdInicial keeps its quantity.
    void UpdateParentQtdChange(kv::MemTable* ADataSet, double AParentQtd, int ALinha);

    // The budget's own arithmetic (OrcCalculo.h).
    void CalcularDocLinhasCI();
    bool UpdateCustosDaLinha(int ALinha = -1, bool ASomar = true);
    void DeleteCustosDaLinha(int ALinha);
    void CalcularDocCustosChanges(kv::MemTable* ADataSet = nullptr);

private:
    class ArtigosLidos;
    enum class Passo { Primeiro, Ultimo, Seguinte, Anterior };
    int navegar(Passo passo, QString& AVersao, int& AAno, const QVariant& ANumero);
    TOrcCalculo& calculo();
    // What SetExtraInfoCustos writes into a cost row of ADataSet from the article AArtigo
    // stands on, as (field index, value) in the order written.
    static std::vector<std::pair<int, QVariant>> DadosDoArtigoCusto(kv::DataSet* ADataSet, kv::DataSet* AArtigo);
    // The budget's own stored lines and cost rows through a select of only the columns a
    // load takes; null for any other table, read as it is.
    std::unique_ptr<kv::FibDataSet> LinhasDaCarga(kv::DataSet* AStored);
    std::unique_ptr<kv::FibDataSet> CustosDaCarga(kv::DataSet* AStored);

    QPointer<kv::DataSet> m_numeradores;
    QPointer<kv::MemTable> m_tmpCustosLinhas, m_tmpCustosDoc;
    std::unique_ptr<TOrcCalculo> m_calculo;
    kv::DataSet* m_calcLinhas = nullptr;
    kv::DataSet* m_calcCustos = nullptr;
    kv::DataSet* m_calcArtigos = nullptr;
    // The stored columns of a line and of a cost row as field indexes, found once per load.
    TColunasLigadas m_colunasLinha, m_colunasCustoLinha, m_colunasCustoDoc;
    // While a stored line loads: its unit cost, put back over the article's current one.
    std::optional<QVariant> m_custoGuardado;
};
