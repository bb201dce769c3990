/*
 * Edits the TAB_SERIES rows in the shared table window. The constructor binds the data set,
 * Statements gives the writing SQL, and the two Before hooks call the base's version first, then
 * add their own rule for SERIE_ID.
 */
#include "masterdata/tables/windows/Tabelas_SeriesDlg.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"

TTabelaSeriesForm::TTabelaSeriesForm(TMyDM& dm, QWidget* parent) : TTabelasForm(dm, parent) {
    setObjectName(QStringLiteral("TabelaSeriesForm"));
    ReloadAfterPost = false;
    ibtTabelas->setSelectSql(MasterdataSql("Tabelas_SeriesDlg.SelectTabSeries"));
    ibtTabelas->setUpdateTableName(QStringLiteral("TAB_SERIES"));
    ibtTabelas->setKeyFields(QStringLiteral("SERIE_ID"));
}

bool TTabelaSeriesForm::Prepare(const QString&, const QString&) {
    return PrepareFixed(QStringLiteral("Tabela de Séries de Documentos"));
}

void TTabelaSeriesForm::Statements() {
    // The ID comes from the database's trigger.
    ibtTabelas->setInsertSql(MasterdataSql("Tabelas_SeriesDlg.InsertTabSeries"));
    ibtTabelas->setUpdateSql(MasterdataSql("Tabelas_SeriesDlg.UpdateTabSeries"));
    ibtTabelas->setDeleteSql(MasterdataSql("Tabelas_SeriesDlg.DeleteTabSeries"));
}

void TTabelaSeriesForm::DescribeColumns(kv::ui::TGridView& view) {
    TTabelasForm::DescribeColumns(view);
    // The base's description has to hold an ID column, since the pointer is used as returned.
    view.column(QStringLiteral("ID"))->visible = false;
    view.add({.field = "SERIE_ID", .caption = "SÉRIE"});
}

void TTabelaSeriesForm::BeforeDelete() {
    TTabelasForm::BeforeDelete();
    // The value is trimmed first, so a code padded with blanks is refused as well; the throw then
    // ends the delete.
    if (ibtTabelas->value(QStringLiteral("SERIE_ID")).toString().trimmed() == QLatin1String("-")) {
        kv::WarningBox(QStringLiteral("Não pode eliminar a série \"-\"."));
        throw kv::Abort();
    }
}

void TTabelaSeriesForm::BeforePost() {
    TTabelasForm::BeforePost();
    kv::Field& serie = ibtTabelas->fieldByName(QStringLiteral("SERIE_ID"));
    // A null code stays null instead of turning into an empty text; "a1" becomes "A1".
    if (!serie.isNull()) serie.setValue(serie.asString().toUpper());
}
