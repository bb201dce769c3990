#pragma once

// The data sets a document's templates read, family by family (the report kind), each
// opened for one document key and closed again; and the grids of its lines, opened by
// the templates one line at a time.

#include "core/shell/engine/DocEditors.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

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
    QStringList chaveados;  // keyed by the document and left closed (attachments)
    QStringList grelhaLinha; // a line's grid: its horizontal values and their cells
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

    // Every data set by the name templates use ("DBDocumentos" …), the lists of the
    // analyses among them ("DBListObras" …: an analysis binds its own list under the name
    // its member gives; here their member's select is only a default).
    QHash<QString, kv::DataSet*> Named() const;
    kv::FibDataSet* Get(const QString& name) const;
    // The data sets of these names that are closed opened for a template that reads them:
    // the family's keyed ones for its document, a list with its member's select and
    // parameters, any other with no rows. The ones it opened, which close with the family
    // (or with Fechar).
    QStringList AbrirNomeados(const QStringList& nomes);
    void Fechar(const QStringList& nomes);

    // FILTER_DOC_GRELHAS: the grid of the current line of `linhas` (a data set with
    // NUMERO, ANO, TIPO_DOC, SERIE, LINHA and TEM_GRELHAS): opened unless it is the one
    // open already; true when that line has a grid.
    bool FiltrarGrelhasDoc(kv::DataSet* linhas);
    // FILTER_ENC_GRELHAS: the same over an order's lines and grid.
    bool FiltrarGrelhasEnc(kv::DataSet* linhas);
    // The line whose grid is open ("numero;ano;tipo;série;linha"), empty for none.
    const QString& GrelhaAberta() const { return m_grelhaDoc; }
    const QString& GrelhaEncAberta() const { return m_grelhaEnc; }

private:
    kv::FibDataSet* add(const QString& name, const char* statement, bool workDatabase = true);
    // A horizontal/cell pair of a kind's grid: the cells follow the horizontal value.
    void addGrelhas(const QString& hor, const char* horSql, const QString& ver, const char* verSql);
    bool filtrarGrelhas(kv::DataSet* linhas, const QString& hor, const QString& ver, QString& aberta);
    // The shared reference data every family's templates may read, opened for the
    // document's own references (its works, its article, its responsible, its supplier's
    // account, its vouchers) and empty otherwise, so that a template binds to them and
    // re-keys them (DBSETPARAMS).
    void abrirReferencias(kv::DataSet* master, const TDocKey& key, std::optional<bool> fornecedor = {});
    void fecharReferencias();
    void abrirVazios(int kind);
    // The analyses' lists registered since the last call, by the names their members give.
    void acrescentarListas() const;
    // A family of one document read by its key: the header (false when there is none), its
    // details, its grid rows keyed, the type and the settings, the VAT rates and the entity
    // of the header's side when the family reads them.
    bool AbrirFamilia(const TReportFamily& familia, const TDocKey& key);
    void FecharFamilia(const TReportFamily& familia);

    TMyDM& m_dm;
    mutable QHash<QString, kv::FibDataSet*> m_sets;
    mutable QStringList m_nomes;                  // as templates write them, in order
    mutable QHash<QString, QString> m_listas;     // list name (upper) -> its member's key
    QString m_grelhaDoc, m_grelhaEnc;
    QStringList m_aPedido;   // opened for a template, closed with the family
    QHash<QString, QString> m_detalhes; // a grid's columns set (upper) -> its cells set, opened with it
    QStringList m_chaveadas; // the open family's keyed ones a template may open
    // Keys the sets the family leaves closed; they become the ones a template may open.
    void chavearFechados(const TReportFamily& familia, const TDocKey& key);
};

} // namespace kv
