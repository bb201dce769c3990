#pragma once

// The window of every grid analysis: one member row (AnaliseMembros.h) shown in the
// program's grid, read-only unless the member types its rows (editavel), with the
// "Principal" page (saved views and filters, print, reports, export, row actions) and
// the "Vistas" page. Members with behaviour of their own derive from it and override the
// hooks, in this order.

#include "core/analysis/engine/AnaliseMembros.h"
#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/MenuButtons.h"
#include "core/shell/engine/DocEditors.h"

#include <QVariantHash>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class TPreFiltrosForm;
namespace kv {
class FibDataSet;
namespace db {
class Transaction;
}
namespace ui {
class TDBGrid;
class TGridViewOptions;
} // namespace ui
} // namespace kv

class TAnaliseBaseForm : public TContentForm {
    Q_OBJECT
public:
    TAnaliseBaseForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    ~TAnaliseBaseForm() override;

    // Hosted or embedded (with a parent): shown, prepared and opened (after the
    // pre-filters); false when that failed or was cancelled. Stand-alone: modal, true when
    // closed with OK.
    bool Execute();
    // Shows a hosted analysis without the pre-filter step; rows already read stay.
    void ExecShow();

    const TAnaliseMembro& Membro() const { return m_membro; }
    QString MySQLOriginal;
    QString MyPrintTitle;
    QString MyPrintHeader;
    kv::ui::TDBGrid* MyGrid = nullptr;
    int MyCategoria = 0;
    kv::FibDataSet* MyDataSet = nullptr;
    int MyDestino = 0;
    kv::ui::TGridViewOptions* Opcoes = nullptr;

    QMenu* VistasGuardadas;
    QAction* DefinirVista;
    QAction* GuardarVista;
    QMenu* FiltrosGuardados;
    QAction* DefinirFiltro;
    QAction* LimparFiltro;
    QAction* GuardarFiltro;
    QAction* Actualizar; // reads the rows again (F5)
    QAction* PreVisualizarAct;
    QMenu* Relatorios;
    QMenu* Exportar;
    QMenu* Accoes;
    QAction* AbrirEntidadeAct;
    QAction* AbrirArtigoAct;
    QAction* AbrirObraAct;
    QAction* ConsultarDocumentoAct;
    QAction* PreVisualizarDocumentoAct;
    QAction* Sair;

    // ---- hooks, in their order
    virtual void ConfigurarBotoes();
    virtual void InitQuery();
    virtual void CriarCampos() {}
    virtual void CloseDataSets();
    virtual void AposAbrirDados() {}
    virtual void PreVisualizar();
    virtual void AbrirFichaEntidade();
    virtual void AbrirFichaCliente(const QString& coluna = {});
    virtual void AbrirFichaFornecedor(const QString& coluna = {});
    virtual void AbrirFichaArtigo(const QString& coluna = {});
    virtual void AbrirFichaObra(const QString& coluna = {});
    virtual void AbrirFichaPessoal(const QString& coluna = {});
    virtual void AbrirFichaEquipamento(const QString& coluna = {});
    // The focused row's document; false when the row has none.
    virtual bool ObterChaveDocumento(TDocKey& chave);
    virtual void AbrirDocumento();
    virtual void PreVisualizarDocumento();
    virtual void CarregarFiltrosGuardados();
    virtual void CarregarVistasGuardadas();
    virtual void CarregarRelatorios();
    virtual void ImprimirRelatorio(const QString& relatorio);
    // The variables a report template reads besides "Filtro" (a member adds its own).
    virtual void VariaveisDoRelatorio(QVariantHash& variaveis) { Q_UNUSED(variaveis); }
    virtual void AplicarFiltroGuardado(QAction* botao);
    void AplicarVistaGuardada(int id);

    // The side of the focused row: its type's, else its DESTINO column, else MyDestino.
    int ObterDestinoLinha();
    // "Limpar Filtro Actual": asks, then clears the grid's filter.
    void LimparFiltroActual();
    void ExportarGrelha(int kind);

private:
    bool PrepararAnalise();
    bool ExecutarPreFiltros();
    bool AbrirDados();
    // What the rows must hold while only some columns are read: the grid's shown,
    // grouped and sorted columns and the row actions' keys.
    QStringList CamposNecessarios() const;
    // Reads every column again (back on the same row) when the rows lack one.
    void LerTodasAsColunas();
    void VerColunasLidas();
    // The focused row's value of a column; null when there is none.
    QVariant valorDaLinha(const QString& coluna);
    void abrirFicha(const QString& tipo, const QString& coluna);
    void buildRibbon();

    TAnaliseMembro m_membro;
    std::unique_ptr<kv::db::Transaction> m_leitura;
    std::unique_ptr<kv::FibDataSet> m_qList;
    TPreFiltrosForm* m_preFiltros = nullptr;
    bool m_preFiltrosCancel = false;
    bool m_aberta = false; // the rows as the hook last saw them
    TMenuButtonList m_filtros;
    TMenuButtonList m_vistas;
    QStringList m_relatorios;
};

// The member's columns on a grid over its data set (prepared): captions from the field
// catalogue and the member, amounts to the cent, the member's order, bands and footers.
// The base does it for its grid; a member with a second grid does it for that one.
void AplicarColunasAnalise(kv::ui::TDBGrid& grid, kv::FibDataSet& ds, const TAnaliseMembro& membro);

// Registers a member under its opener key: its commands open it (hosted as a tab, or
// modal), a window per company. A member with behaviour of its own gives the window that
// runs it (a class derived from TAnaliseBaseForm).
using TFabricaAnalise = std::function<TAnaliseBaseForm*(TMyDM&, const TAnaliseMembro&, QWidget*)>;
void RegisterAnalysisMember(const TAnaliseMembro& membro, TFabricaAnalise fabrica = {});
