#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"

class QAction;
class TObraKeyBox;
namespace kv {
class TGestaoHorasEquip;
}
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

// "Gestão de Utilização de Equipamentos": the usage rows of one equipment, changed in
// place; the " Equipamento " box steps through every equipment. What the sheet wrote is
// committed whatever way it is left but a confirmed "Cancelar e Sair"; the database keeps
// the works cost of a posted row in step. The rules are the engine's (TGestaoHorasEquip).
class TGestaoHorasEquipForm : public TContentForm {
    Q_OBJECT
public:
    explicit TGestaoHorasEquipForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TGestaoHorasEquipForm() override;

    bool Execute();
    kv::TGestaoHorasEquip& Dados() const { return *m_dados; }
    void BotaoColuna(const QString& field, int button);
    bool HasUnsavedChanges() override;

    TObraKeyBox* Equipamento;
    kv::ui::TDBGrid* Grid;
    kv::ui::TDataSetActions* Accoes;
    QAction *actGuardarSair, *actCancelarSair;

public slots:
    void done(int result) override;

private:
    kv::TGestaoHorasEquip* m_dados;
    bool m_concluido = true;
    bool m_vista = false;
};

void RegisterGestaoHorasEquip();
