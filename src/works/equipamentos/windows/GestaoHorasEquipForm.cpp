/*
 * Presents the usage rows of one equipment, on top of the common hours sheet TFolhaHorasForm. The
 * constructor creates the engine and the equipment box and gives both to the base's Montar; Vista
 * supplies the columns. Saving and closing are left to the base and the engine.
 */
#include "works/equipamentos/windows/GestaoHorasEquipForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "platform/ui/GridView.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/equipamentos/engine/HorasEquipamentos.h"

TGestaoHorasEquipForm::TGestaoHorasEquipForm(TMyDM& dm, QWidget* parent) : TFolhaHorasForm(dm, parent) {
    m_dados = new kv::TGestaoHorasEquip(dm, this);
    setObjectName(QStringLiteral("TGestaoHorasEquipForm"));
    setWindowTitle(QStringLiteral("Gestão de Utilização de Equipamentos"));
    Equipamento = new TObraKeyBox(dm, TObraKeyBox::Equipamentos());
    Equipamento->setObjectName(QStringLiteral("gbEquipamento"));
    // Called in this constructor's body, with the engine and the box already created. A virtual
    // call to Vista reaches this class's version only from here on; during the base's constructor
    // it would not.
    Montar(m_dados, kv::TGestaoHorasEquip::kMenu, Equipamento, nullptr);
}

TGestaoHorasEquipForm::~TGestaoHorasEquipForm() = default;

kv::ui::TGridView TGestaoHorasEquipForm::Vista() const {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.filterRow = true;
    v.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA"), .width = 90});
    v.add({.field = QStringLiteral("QTD"), .caption = QStringLiteral("QTD."), .width = 70});
    // The unit price and the total are shown, not typed; on this sheet the user enters the date,
    // the quantity, the works and the note.
    v.add({.field = QStringLiteral("VALOR_UN"),
           .caption = QStringLiteral("VALOR UN."),
           .readOnly = true,
           .width = 90});
    v.add({.field = QStringLiteral("VALOR_TOTAL"),
           .caption = QStringLiteral("VALOR TOTAL"),
           .readOnly = true,
           .width = 100});
    v.add({.field = QStringLiteral("OBRA_ID"),
           .caption = QStringLiteral("ID da OBRA"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 100});
    v.add({.field = QStringLiteral("NOME_OBRA"),
           .caption = QStringLiteral("NOME DA OBRA"),
           .readOnly = true,
           .width = 240});
    v.add({.field = QStringLiteral("OBS"),
           .caption = QStringLiteral("OBSERVAÇÃO"),
           .buttons = {QStringLiteral("...")},
           .width = 100});
    // A mark to look at only: the user cannot post or unpost a row by ticking it.
    v.add({.field = QStringLiteral("OBRA_MOV_OK"),
           .caption = QStringLiteral("LANÇADO?"),
           .readOnly = true,
           .width = 80,
           .checkBox = true});
    return v;
}

void RegisterGestaoHorasEquip() {
    // The last argument is false here, where the two cost windows, registered as tabs, pass true.
    RegisterWindow<TGestaoHorasEquipForm>(QStringLiteral("CreateGestaoHorasEquipForm"),
                                          TWindowLifetime::PerCompany, false);
}
