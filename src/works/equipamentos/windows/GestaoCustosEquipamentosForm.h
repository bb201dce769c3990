#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"

#include <QByteArray>
#include <QList>

class QAction;
class QMenu;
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
class TGestaoCustosEquipamentosForm : public TContentForm {
    Q_OBJECT
public:
    explicit TGestaoCustosEquipamentosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TGestaoCustosEquipamentosForm() override;

    bool Execute();
    kv::TGestaoCustosEquipamentos& Dados() const { return *m_dados; }
    void BotaoColuna(const QString& field, int button);
    bool PreVisualizar();
    bool Exportar(int kind);
    // Where the grid's font is kept for the user.
    QString FicheiroFonte() const;
    void AplicarFonte(const QFont& font);
    // The saved views of the category shared with the works movements: only this
    // grid's own are applied; any other says "Definições inválidas!".
    static constexpr int kCategoriaVistas = 20030;
    static const QByteArray kIdentidadeVista;
    void CarregarVistas();
    bool ApplySavedView(int id);

    TObraKeyBox* Equipamento;
    kv::ui::TDBGrid* Grid;
    kv::ui::TDBGrid* GridAnexos;
    kv::ui::TDataSetActions* Accoes;
    kv::ui::TDataSetActions* AccoesAnexos;
    QAction *actActualizar, *actSair, *actPreVisualizar, *actTipoLetra, *actPersonalizar, *actLarguraAuto,
        *actAlturaAuto;
    QAction *actGuardarVista, *actGerirVistas;
    QMenu* MenuVistas;
    QMenu* VistasGuardadas;
    QMenu* MenuExportar;

    // Both grids' columns fitted to the window (on showing and activation).
    void AjustarColunas();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ActualizarEdicao();
    kv::TGestaoCustosEquipamentos* m_dados;
    bool m_vista = false;
    QList<QAction*> m_vistas;
};

void RegisterGestaoCustosEquipamentos();
