/*
 * Edits the TAB_UNIDADES_TRABALHO rows in the shared table window. The constructor binds the data
 * set, Statements mixes generated and named SQL, and BeforePost puts the unit's code in upper
 * case.
 */
#include "masterdata/tables/windows/Tabelas_UniTrabalhoDlg.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/GridView.h"

TTabUniTrabalhoForm::TTabUniTrabalhoForm(TMyDM& dm, QWidget* parent) : TTabelasForm(dm, parent) {
    setObjectName(QStringLiteral("TabUniTrabalhoForm"));
    ReloadAfterPost = false;
    ibtTabelas->setSelectSql(MasterdataSql("Tabelas_UniTrabalhoDlg.SelectTabUnidadesTrabalho"));
    ibtTabelas->setUpdateTableName(QStringLiteral("TAB_UNIDADES_TRABALHO"));
    ibtTabelas->setKeyFields(QStringLiteral("UN_ID"));
    // Rows are found by UN_ID, while the generator serves the separate ID column.
    ibtTabelas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_TAB_UNIDADES_TRABALHO_ID"));
}

bool TTabUniTrabalhoForm::Prepare(const QString&, const QString&) {
    return PrepareFixed(QStringLiteral("Tabela de Unidades de Trabalho"));
}

void TTabUniTrabalhoForm::Statements() {
    // The generated statements have to come first: the two calls below replace the update and the
    // delete, and would be overwritten the other way round.
    ibtTabelas->generateModifySql();
    ibtTabelas->setUpdateSql(MasterdataSql("Tabelas_UniTrabalhoDlg.UpdateTabUnidadesTrabalho"));
    ibtTabelas->setDeleteSql(MasterdataSql("Tabelas_UniTrabalhoDlg.DeleteTabUnidadesTrabalho"));
}

void TTabUniTrabalhoForm::DescribeColumns(kv::ui::TGridView& view) {
    TTabelasForm::DescribeColumns(view);
    view.add({.field = "UN_ID", .caption = "UNIDADE"});
    view.add({.field = "FACTOR_QTD", .caption = "FACTOR QTD."});
    view.add({.field = "FACTOR_VALOR", .caption = "FACTOR VALOR"});
}

void TTabUniTrabalhoForm::BeforePost() {
    TTabelasForm::BeforePost();
    kv::Field& un = ibtTabelas->fieldByName(QStringLiteral("UN_ID"));
    // A null code is left null for the post to deal with.
    if (!un.isNull()) un.setValue(un.asString().toUpper());
}
