#pragma once

// The window of every chart analysis: one member row's select summed by its data
// groups into its series, as one of eight chart kinds; a click on a category drills into
// the next data group, "Voltar" comes back. The filter built over the select's fields
// is shown in a status bar, where it is switched off and on or cleared.

#include "core/analysis/engine/AnaliseMembros.h"
#include "core/analysis/windows/FiltroAnalise.h"
#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/MenuButtons.h"
#include "platform/data/FilterCriteria.h"

#include <QVector>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
namespace kv {
class FibDataSet;
namespace db {
class Transaction;
}
namespace ui {
class TCategoryChart;
class TViewCommonGroups;
} // namespace ui
} // namespace kv

class TAnaliseGraficaBaseForm : public TContentForm {
    Q_OBJECT
public:
    TAnaliseGraficaBaseForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    ~TAnaliseGraficaBaseForm() override;

    // Hosted: shown and opened; stand-alone: modal, the pre-filter asked at the first
    // showing (company setting "PRE_FILTROS"). False when it failed or was cancelled.
    bool Execute();
    const TAnaliseMembro& Membro() const { return m_membro; }
    TAgregacaoGrafico& Agregacao() { return m_agregacao; }

    // "Gráficos": another of the member's charts, with its own select (a missing one
    // leaves the data closed) and its groups, series and kind.
    void SeleccionarGrafico(int index);
    // The chart kind of a "Tipo de Gráfico" tag (1 to 8).
    void SeleccionarTipo(int tag);
    // The figures of the current level drawn again.
    void Actualizar();
    // A category of the current level drilled into; back one level.
    void EntrarNaCategoria(int index);
    void Voltar();
    // "Definir Filtro": the filter over the select's fields; its caption in the status
    // bar. The box switches it off and on; the close button clears it.
    void DefinirFiltro();
    void SetFiltro(const QString& texto, const QVariantMap& parametros, const QString& caption,
                   const kv::FilterCriteria& criterios = {});
    void LimparFiltro();
    void PreVisualizar();
    // Saved filters of the category: the menu, applying one (its criteria over the
    // select's fields, or the free text of the user's own private one), and keeping the
    // current one.
    void CarregarFiltrosGuardados();
    void AplicarFiltroGuardado(QAction* botao);
    void GuardarFiltroActual();
    // "Personalizar Vista": the data groups and their order, the series shown.
    void PersonalizarVista();
    void EscolherGruposESeries(const QStringList& grupos, const QStringList& series);
    // "Mostrar Barra de Personalização?" and its "Posição:" (0 over the chart, 1 under).
    void MostrarBarra(bool visivel, int posicao);

    // The chart as a saved view keeps it (kind, data groups and series, title and its
    // place, legend and its frame, the bar, the letters), as JSON; applied back, a view
    // without data says "Definições inválidas!".
    QByteArray VistaActual() const;
    bool AplicarVista(const QByteArray& dados);
    void CarregarVistasGuardadas();
    // The "Vistas" page's controls from the chart.
    void ActualizarOpcoes();

    kv::FibDataSet* MyDataSet() const { return m_ds.get(); }
    kv::ui::TCategoryChart* Chart;
    QVector<QAction*> Tipos; // "Colunas" … "Colunas Empilhadas", tags 1 to 8
    QAction *actVoltar, *actDefinirFiltro, *actLimparFiltro, *actPreVisualizar, *actSair, *actGuardarVista,
        *actGuardarFiltro, *actPersonalizar;
    QMenu* VistasGuardadas;
    QMenu* FiltrosGuardados;
    QToolBar* BarraPersonalizacao;
    QCheckBox* cbBarra;
    QComboBox* cbPosicaoBarra;
    kv::ui::TViewCommonGroups* Comuns;
    TFiltroAnalise* Filtro;
    QMenu* Graficos;
    QToolButton* btnGraficos;
    QVector<QAction*> Escolhas;
    QLineEdit* edTitulo;
    QComboBox *cbPosicaoTitulo, *cbAlinhamentoTitulo, *cbPosicaoLegenda;
    QCheckBox* cbMoldura;
    QWidget* BarraFiltro;
    QCheckBox* cbFiltro;
    QToolButton* btnFecharFiltro;
    QLabel* lblCaminho;

private:
    void aplicarEscolha(int index);
    bool abrirDados();
    // The fields' captions from every group and series of the member.
    void rotularCampos();

    TAnaliseMembro m_membro;
    // What the member (or its chosen chart) offers; m_membro holds what is shown.
    QVector<TGrupoGrafico> m_todosGrupos;
    QVector<TSerieGrafico> m_todasSeries;
    TAgregacaoGrafico m_agregacao;
    std::unique_ptr<kv::db::Transaction> m_leitura;
    std::unique_ptr<kv::FibDataSet> m_ds;
    bool m_preFiltrado = false;
    bool m_actualizando = false;
    QString m_tituloNivel; // the title the level gave
    int m_posicaoBarra = 0;
};
