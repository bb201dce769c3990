#pragma once

#include "core/forms/windows/ContentForm.h"
#include "masterdata/articles/engine/GestaoPrecos.h"

#include <functional>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QTabWidget;
class QToolButton;

namespace kv {
class FibDataSet;
namespace ui {
class TDBGrid;
}
} // namespace kv

// "Gestão de Tabela de Preços": the articles' prices edited in a list and changed in bulk
// over the articles the list's filter selects (tab "PREÇOS"), and the promotions (tab
// "PROMOÇÕES"). Hosted as a tab, or modal. What the commands do lives in TGestaoPrecos.
class TGestaoPrecosForm : public TContentForm {
    Q_OBJECT
public:
    explicit TGestaoPrecosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TGestaoPrecosForm() override;

    kv::FibDataSet* ibtArtigos = nullptr;
    kv::FibDataSet* ibtIvas = nullptr;
    kv::FibDataSet* ibtPromocoes = nullptr;
    kv::FibDataSet* ibtMarcas = nullptr;
    kv::FibDataSet* ibtTiposCliente = nullptr;
    kv::FibDataSet* ibtSeries = nullptr;
    kv::FibDataSet* ibtGeneros = nullptr;
    kv::FibDataSet* ibtCategorias = nullptr;

    QTabWidget* pcMain = nullptr;
    kv::ui::TDBGrid* gridPrecos = nullptr;
    kv::ui::TDBGrid* gridPromocoes = nullptr;
    QDoubleSpinBox* edtValor = nullptr;
    QComboBox* cbAccao = nullptr;
    QComboBox* cbAlterar = nullptr;
    QComboBox* cbReferencia = nullptr;
    QComboBox* cbTipo = nullptr;
    QComboBox* cbIvaCompra = nullptr;
    QComboBox* cbIvaVenda = nullptr;
    QToolButton* btnLimparIvaCompra = nullptr;
    QToolButton* btnLimparIvaVenda = nullptr;

    QAction* actFiltroAvancado = nullptr;
    QAction* actActualizar = nullptr;
    QAction* actPesquisarArtigos = nullptr;
    QAction* actFichaArtigo = nullptr;
    QAction* actRecalcular = nullptr;
    QAction* actProcessarPrecos = nullptr;
    QAction* actProcessarIvas = nullptr;
    QAction* actSair = nullptr;

    // Checks the right, applies the company's filter settings, clears the VAT selectors,
    // opens the data and shows the window (as a tab when hosted, else modally).
    void Execute();
    bool OpenFiles();
    void CloseFiles();

    // The settings of "Processar Preços" as chosen.
    TProcessarPrecos Settings() const;
    void ProcessarPrecos();
    void ProcessarIvas();
    void RecalcularPrecosVenda();
    void PesquisarArtigos();
    void FichaDoArtigo();
    void FiltroAvancado();
    void ActualizarDados();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void BuildPrecosGrid();
    void BuildPromocoesGrid();
    void PromocaoButton(const QString& field, int button);
    void TabChanged();
    // The list read again after a bulk change, back on the same article.
    void ReopenList();
    // A bulk command; what fails outside the engine's own report is shown here.
    void RunBulk(const std::function<bool(TGestaoPrecos&)>& command);
    kv::FibDataSet* ActiveDataSet() const;
    kv::ui::TDBGrid* ActiveGrid() const;
};
