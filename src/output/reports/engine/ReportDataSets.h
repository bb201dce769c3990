#pragma once

// The data sets a document's templates read, family by family (the report kind), each
// opened for one document key and closed again; and the grids of its lines, opened by
// the templates one line at a time.

#include "core/shell/engine/DocEditors.h"

#include <QHash>
#include <QObject>
#include <QString>

class TMyDM;

namespace kv {
class DataSet;
class FibDataSet;
class TMasterDetailLink;

// The report kind of a document category (TIPO_DOC): 11 commercial documents, 12
// settlements, 13 budgets, 14 orders, 15 stock, 16 measurements, 17 productions, 20
// inventories; 0 for none.
int ReportKindOf(int categoria);

// One family: the template names of its master and details, in the order they open.
struct TReportFamily {
    int kind = 0;
    QString master;
    QStringList details;    // opened after the master, in this order
    QString grelhas;        // its grid rows (key set, not opened), empty when none
    bool comVersao = false; // the key has a version (budgets)
    QStringList closeOrder; // every template name it closes, in order
};
// Null for a kind whose tables this company does not have yet.
const TReportFamily* ReportFamily(int kind);

class TReportDataSets : public QObject {
    Q_OBJECT
public:
    explicit TReportDataSets(TMyDM& dm, QObject* parent = nullptr);
    ~TReportDataSets() override;

    // The family of the kind opened for the key (the previous one closed first): true
    // when the document exists; otherwise nothing of the family stays open. A kind
    // without a family opens nothing and answers false.
    bool Open(int kind, const TDocKey& key);
    void Close(int kind);
    // The family open with no document: its columns and no rows (the settings and the
    // VAT table as they are), for a template looked at before any document exists.
    void AbrirVazios(int kind);
    bool OpenDocumentoDataSets(int numero, const QString& tipo, const QString& serie, int ano);
    void CloseDocumentoDataSets();
    // A receipt or a payment by its key, on its type's side ("DBLiquidacoesCli…" or
    // "DBLiquidacoesFor…").
    bool OpenLiquidacaoDataSets(const TDocKey& key);
    void CloseLiquidacaoDataSets();
    // A budget version (the key's Versao) and what its templates read besides.
    bool OpenOrcamentoDataSets(const TDocKey& key);
    void CloseOrcamentoDataSets();
    // An order and what its templates read besides (its lines with their control values).
    bool OpenEncomendaDataSets(const TDocKey& key);
    void CloseEncomendaDataSets();
    // A stock-movement document and the names of its warehouses and works.
    bool OpenDocStockDataSets(const TDocKey& key);
    void CloseDocStockDataSets();
    // A measurement report, the names of its works and responsible, and its lines with
    // the accumulated figures, in chapter order.
    bool OpenMedicaoDataSets(const TDocKey& key);
    void CloseMedicaoDataSets();
    // An inventory count: its warehouse's name, lines and size/colour rows.
    bool OpenInventarioDataSets(const TDocKey& key);
    void CloseInventarioDataSets();

    // Every data set by the name templates use ("DBDocumentos" …).
    QHash<QString, kv::DataSet*> Named() const;
    kv::FibDataSet* Get(const QString& name) const;

    // FILTER_DOC_GRELHAS: the grid of the current line of `linhas` (a data set with
    // NUMERO, ANO, TIPO_DOC, SERIE, LINHA and TEM_GRELHAS): opened unless it is the one
    // open already; true when that line has a grid.
    bool FiltrarGrelhasDoc(kv::DataSet* linhas);
    // The line whose grid is open ("numero;ano;tipo;série;linha"), empty for none.
    const QString& GrelhaAberta() const { return m_grelhaDoc; }

private:
    kv::FibDataSet* add(const QString& name, const char* statement, bool workDatabase = true);
    // A family of one document read by its key: the header (false when there is none), its
    // details, its grid rows keyed, the type and the settings, the VAT rates and the entity
    // of the header's side when the family reads them.
    bool AbrirFamilia(const TReportFamily& familia, const TDocKey& key);
    void FecharFamilia(const TReportFamily& familia);

    TMyDM& m_dm;
    QHash<QString, kv::FibDataSet*> m_sets;
    kv::TMasterDetailLink* m_grelhasLink = nullptr;
    QString m_grelhaDoc;
};

} // namespace kv
