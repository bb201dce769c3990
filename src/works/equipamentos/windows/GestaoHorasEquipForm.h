#pragma once

#include "works/common/windows/FolhaHorasForm.h"

class TObraKeyBox;
namespace kv {
class TGestaoHorasEquip;
}

// "Gestão de Utilização de Equipamentos": the usage rows of one equipment, changed in
// place; the " Equipamento " box steps through every equipment. The sheet's bars and its
// end are the base's; the database keeps the works cost of a posted row in step. The
// rules are the engine's (TGestaoHorasEquip).
class TGestaoHorasEquipForm : public TFolhaHorasForm {
    Q_OBJECT
public:
    explicit TGestaoHorasEquipForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TGestaoHorasEquipForm() override;

    kv::TGestaoHorasEquip& Dados() const { return *m_dados; }

    TObraKeyBox* Equipamento;

protected:
    kv::ui::TGridView Vista() const override;

private:
    kv::TGestaoHorasEquip* m_dados;
};

void RegisterGestaoHorasEquip();
