/*
 * Builds the column list of the costs grid for its two users: the window with the stored costs of
 * one equipment (lote false) and the batch entry (lote true). The flag decides which columns
 * exist, which are hidden and which carry buttons. Each form passes the result to AssignView with
 * its own data set. The field names and the position of each button are also what the forms'
 * BotaoColuna handlers go by, so a change here must be matched in both.
 */
#include "works/equipamentos/windows/CustosComum.h"

#include "platform/ui/GridView.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"

kv::ui::TGridView VistaCustosEquipamentos(bool lote) {
    const auto U = [](const char* s) { return QString::fromUtf8(s); };
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.filterRow = !lote;
    v.add({.field = QStringLiteral("TIPO_CUSTO_ID"),
           .caption = QStringLiteral("Tipo Custo"),
           .lookup = QLatin1String(kv::TRegCustosEquipamentos::kListaTipos),
           .width = 95});
    v.add({.field = QStringLiteral("SERIE"), .caption = U("Série"), .visible = false});
    // Both equipment columns are present in either view and only hidden when lote is false. The
    // picker button goes with the flag too, because only the batch form's handler has a branch for
    // this field.
    v.add({.field = QStringLiteral("EQUIPAMENTO_ID"),
           .caption = QStringLiteral("Equipamento (ID)"),
           .visible = lote,
           .buttons = lote ? QStringList{QStringLiteral("...")} : QStringList{},
           .buttonsEditable = lote,
           .width = 110});
    v.add({.field = QStringLiteral("EQUIPAMENTO_NOME"),
           .caption = QStringLiteral("Equipamento (Nome)"),
           .visible = lote,
           .readOnly = true,
           .width = 130});
    v.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("Data"), .width = 90});
    v.add({.field = QStringLiteral("DOCUMENTO"), .caption = QStringLiteral("Documento"), .width = 90});
    v.add({.field = QStringLiteral("DESCRICAO"), .caption = U("Descrição"), .width = 150});
    v.add({.field = QStringLiteral("FORNECEDOR_PK"),
           .caption = QStringLiteral("Entidade (ID)"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 90});
    v.add({.field = QStringLiteral("FORNECEDOR_NOME"),
           .caption = QStringLiteral("Entidade (Nome)"),
           .readOnly = true,
           .width = 130});
    // The "X" clears the rubric and is handled only by the stored costs' window, so the batch gets
    // no button. In both forms the column also receives a tree lookup after the view is assigned.
    v.add({.field = QStringLiteral("RUBRICA_ID"),
           .caption = U("Rúbrica (ID)"),
           .buttons = lote ? QStringList{} : QStringList{QStringLiteral("X")},
           .buttonsEditable = !lote,
           .width = 90});
    // Left out of the batch altogether, not hidden as the equipment columns are.
    if (!lote)
        v.add({.field = QStringLiteral("RUBRICA_NOME"),
               .caption = U("Rúbrica (Nome)"),
               .readOnly = true,
               .width = 110});
    v.add({.field = QStringLiteral("MOEDA_ID"), .caption = QStringLiteral("Moeda"), .visible = false});
    v.add({.field = QStringLiteral("CAMBIO"), .caption = U("Câmbio"), .visible = false});
    v.add({.field = QStringLiteral("CONTADOR"), .caption = QStringLiteral("Contador"), .width = 75});
    v.add({.field = QStringLiteral("QTD"), .caption = QStringLiteral("Qtd."), .width = 60});
    v.add({.field = QStringLiteral("VALOR"), .caption = QStringLiteral("Valor"), .width = 80});
    v.add({.field = QStringLiteral("DESCONTO"),
           .caption = QStringLiteral("Desconto"),
           .buttons = {QStringLiteral("=%")},
           .buttonsEditable = true,
           .width = 90});
    // The order matters: the handlers take button 0 as ImpostoSobreBase and the other as
    // ImpostoIncluido. Swapping the two captions would leave each one running the other's
    // calculation.
    v.add({.field = QStringLiteral("IMPOSTO_TAXA"),
           .caption = QStringLiteral("Imposto %"),
           .buttons = {QStringLiteral("%+"), QStringLiteral("%-")},
           .buttonsEditable = true,
           .width = 100});
    v.add({.field = QStringLiteral("IMPOSTO_VALOR"), .caption = QStringLiteral("Imposto $"), .width = 80});
    v.add({.field = QStringLiteral("TOTAL"),
           .caption = QStringLiteral("Total"),
           .readOnly = true,
           .width = 90});
    // The button opens the text in a memo editor, and in both forms only while the row is being
    // edited.
    v.add({.field = QStringLiteral("OBS"),
           .caption = U("Observação"),
           .buttons = {QStringLiteral("...")},
           .width = 90});
    if (!lote)
        v.add({.field = QStringLiteral("OK"),
               .caption = U("Lançado?"),
               .readOnly = true,
               .width = 75,
               .checkBox = true});
    return v;
}
