#pragma once

// "Gestão de Fracções": the units of the current works, typed in the analysis base's grid
// (GestaoFraccoes.h holds their rules), with the current unit's payment plan below and
// the overdue instalments of every works on a tab of their own.

#include "core/analysis/windows/AnaliseBaseForm.h"
#include "platform/ui/GridView.h"

#include <memory>

class QTabWidget;
class TObraKeyBox;
namespace kv {
class MemTable;
class TGestaoFraccoes;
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
    // The overdue instalments read again (on `hoje`).
    void LerPendentes();

    TObraKeyBox* ObraBox;
    QTabWidget* Separadores;
    kv::ui::TDBGrid* GrelhaPagamentos;
    kv::ui::TDBGrid* GrelhaNotas;
    kv::ui::TDBGrid* GrelhaAnexos;
    kv::ui::TDBGrid* GrelhaPedidos;
    kv::ui::TDBGrid* GrelhaPendentes;
    kv::MemTable* Pendentes;

private:
    std::unique_ptr<kv::TGestaoFraccoes> m_dados;
    kv::ui::TGridView m_vistaPagamentos;
    kv::ui::TGridView m_vistaPedidos;
    bool m_vistasFicheiros = false;
};

void RegisterGestaoFraccoes();
TAnaliseMembro MembroGestaoFraccoes();
