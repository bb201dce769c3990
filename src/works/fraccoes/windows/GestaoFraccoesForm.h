#pragma once

// "Gestão de Fracções": the units of the current works, typed in the analysis base's grid
// (GestaoFraccoes.h holds their rules), with the current unit's payment plan below and
// the overdue instalments of every works on a tab of their own.

#include "core/analysis/windows/AnaliseBaseForm.h"
#include "platform/ui/GridView.h"

#include <memory>

class QTabWidget;
class TObraKeyBox;
class TPainelFraccao;
namespace kv {
class MemTable;
class TFraccoesObra;
class TGestaoFraccoes;
namespace ui {
class TCategoryChart;
class TDataSetActions;
} // namespace ui
} // namespace kv

class TGestaoFraccoesForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TGestaoFraccoesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    ~TGestaoFraccoesForm() override;

    void ConfigurarBotoes() override {}
    void InitQuery() override;
    void CloseDataSets() override;
    void AbrirFichaEntidade() override;

    kv::TGestaoFraccoes& Dados() const { return *m_dados; }
    kv::TFraccoesObra& DadosObra() const { return *m_obra; }
    // The overdue instalments read again (on `hoje`).
    void LerPendentes();
    // The works-wide tabs and the chart read again for the works shown.
    void LerObra();

    TObraKeyBox* ObraBox;
    QTabWidget* Separadores;
    kv::ui::TDBGrid* GrelhaPagamentos;
    kv::ui::TDBGrid* GrelhaNotas;
    kv::ui::TDBGrid* GrelhaAnexos;
    kv::ui::TDBGrid* GrelhaPedidos;
    kv::ui::TDBGrid* GrelhaPendentes;
    kv::MemTable* Pendentes;
    // Every unit's notes, attachments, requests and payments of the works shown.
    kv::ui::TDBGrid* GrelhaObraNotas;
    kv::ui::TDBGrid* GrelhaObraAnexos;
    kv::ui::TDBGrid* GrelhaObraPedidos;
    kv::ui::TDBGrid* GrelhaObraPagamentos;
    kv::ui::TCategoryChart* GraficoEstados;
    kv::ui::TCategoryChart* GraficoTipologias;
    // The bar "Linhas" over the units, and its "&Refresh".
    kv::ui::TDataSetActions* AccoesLinhas = nullptr;
    QAction* actRefreshLinhas = nullptr;
    // The drop-down panel of a unit's mortgage, deed or provisional reception, opened on
    // the current unit by its column's button; null for a column without one.
    TPainelFraccao* AbrirPainel(const QString& coluna);

private:
    // GestaoFraccoesForm_Obra.cpp: the works-wide tabs, the chart and the state colours.
    void MontarSeparadoresObra();
    void LigarVistasObra();
    void RegistarEstilosEstados();
    void LerGrafico();
    // GestaoFraccoesForm_Linhas.cpp: the bar "Linhas" and the drop-down panels.
    void MontarLinhas();

    std::unique_ptr<kv::TGestaoFraccoes> m_dados;
    std::unique_ptr<kv::TFraccoesObra> m_obra;
    kv::ui::TGridView m_vistaPagamentos;
    kv::ui::TGridView m_vistaPedidos;
    bool m_vistasFicheiros = false;
};

void RegisterGestaoFraccoes();
TAnaliseMembro MembroGestaoFraccoes();
