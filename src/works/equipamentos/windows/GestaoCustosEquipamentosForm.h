#pragma once

#include "core/session/engine/MainModule.h"
#include "works/common/windows/RegistoObrasForm.h"

#include <QByteArray>
#include <QList>

class QAction;
class TBarraVistas;
class TObraKeyBox;
namespace kv {
class TGestaoCustosEquipamentos;
}
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

// "Gestão de Lançamento de Custos de Equipamentos": the costs of one equipment, typed in
// place, with the focused cost's files below; the " Equipamento " box steps through
// every equipment. Each cost is saved and applied when its row is posted. The rules are
// the engine's (TGestaoCustosEquipamentos).
class TGestaoCustosEquipamentosForm : public TRegistoObrasForm {
    Q_OBJECT
public:
    explicit TGestaoCustosEquipamentosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TGestaoCustosEquipamentosForm() override;

    bool Execute();
    kv::TGestaoCustosEquipamentos& Dados() const { return *m_dados; }
    void BotaoColuna(const QString& field, int button);
    // The saved views of the category shared with the works movements: only this
    // grid's own are applied; any other says "Definições inválidas!".
    static constexpr int kCategoriaVistas = 20030;
    static const QByteArray kIdentidadeVista;

    TObraKeyBox* Equipamento;
    kv::ui::TDBGrid* Grid;
    kv::ui::TDBGrid* GridAnexos;
    kv::ui::TDataSetActions* Accoes;
    kv::ui::TDataSetActions* AccoesAnexos;
    // "Vistas": font, columns, saved views, preview and export.
    TBarraVistas* Barra;
    QAction *actActualizar, *actSair;

    // Both grids' columns fitted to the window (on showing and activation).
    void AjustarColunas();

protected:
    // The attachment being typed, then the cost.
    bool GuardarPendentes() override;
    void Fechado() override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ActualizarEdicao();
    kv::TGestaoCustosEquipamentos* m_dados;
    bool m_vista = false;
};

void RegisterGestaoCustosEquipamentos();
