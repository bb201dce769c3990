/*
 * Edits the states of requests through the inherited editor, with a fixed select and a check box
 * for CONCLUI_PEDIDO. The constructor supplies the select, table, key and generator that
 * PrepareFixed relies on when Prepare calls it, and Statements generates the modifying SQL once
 * the fields are known.
 */
#include "masterdata/tables/windows/Tabelas_EstadosPedidos.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/GridView.h"

TTabEstadosPedidosForm::TTabEstadosPedidosForm(TMyDM& dm, QWidget* parent) : TTabelasForm(dm, parent) {
    setObjectName(QStringLiteral("TabEstadosPedidosForm"));
    ReloadAfterPost = false;
    ibtTabelas->setSelectSql(MasterdataSql("Tabelas_EstadosPedidos.SelectTabEstadosPedidos"));
    ibtTabelas->setUpdateTableName(QStringLiteral("TAB_PEDIDOS_ESTADOS"));
    ibtTabelas->setKeyFields(QStringLiteral("ID"));
    ibtTabelas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_TAB_PEDIDOS_ESTADOS_ID"));
}

bool TTabEstadosPedidosForm::Prepare(const QString&, const QString&) {
    return PrepareFixed(QStringLiteral("Tabela de Estados de Pedidos"));
}

void TTabEstadosPedidosForm::Statements() {
    ibtTabelas->generateModifySql();
}

void TTabEstadosPedidosForm::DescribeColumns(kv::ui::TGridView& view) {
    TTabelasForm::DescribeColumns(view);
    view.add({.field = "CONCLUI_PEDIDO", .caption = "CONCLUI PEDIDO?", .width = 120, .checkBox = true});
}

void TTabEstadosPedidosForm::NewRecord() {
    // The flag starts at 0, not null, so a new state does not conclude a request unless the user
    // ticks it.
    ibtTabelas->setValue(QStringLiteral("CONCLUI_PEDIDO"), 0);
}
