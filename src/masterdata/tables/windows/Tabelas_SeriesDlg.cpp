#include "masterdata/tables/windows/Tabelas_SeriesDlg.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"

TTabelaSeriesForm::TTabelaSeriesForm(TMyDM& dm, QWidget* parent) : TTabelasForm(dm, parent) {
    setObjectName(QStringLiteral("TabelaSeriesForm"));
    ReloadAfterPost = false;
    ibtTabelas->setSelectSql(
        QStringLiteral("SELECT ID, SERIE_ID, DESIGNACAO, LASTCHANGE FROM TAB_SERIES ORDER BY SERIE_ID"));
    ibtTabelas->setUpdateTableName(QStringLiteral("TAB_SERIES"));
    ibtTabelas->setKeyFields(QStringLiteral("SERIE_ID"));
}

bool TTabelaSeriesForm::Prepare(const QString&, const QString&) {
    return PrepareFixed(QStringLiteral("Tabela de Séries de Documentos"));
}

void TTabelaSeriesForm::Statements() {
    // The ID comes from the database's trigger.
    ibtTabelas->setInsertSql(
        QStringLiteral("INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES (:SERIE_ID, :DESIGNACAO)"));
    ibtTabelas->setUpdateSql(
        QStringLiteral("UPDATE TAB_SERIES SET SERIE_ID = :SERIE_ID, DESIGNACAO = :DESIGNACAO "
                       "WHERE SERIE_ID = :OLD_SERIE_ID"));
    ibtTabelas->setDeleteSql(QStringLiteral("DELETE FROM TAB_SERIES WHERE SERIE_ID = :OLD_SERIE_ID"));
}

void TTabelaSeriesForm::SetupColumns() {
    TTabelasForm::SetupColumns();
    TabelasGrid->setColumnVisible(QStringLiteral("ID"), false);
    TabelasGrid->setColumnCaption(QStringLiteral("SERIE_ID"), QStringLiteral("SÉRIE"));
}

void TTabelaSeriesForm::BeforeDelete() {
    TTabelasForm::BeforeDelete();
    if (ibtTabelas->value(QStringLiteral("SERIE_ID")).toString().trimmed() == QLatin1String("-")) {
        kv::WarningBox(QStringLiteral("Não pode eliminar a série \"-\"."));
        throw kv::Abort();
    }
}

void TTabelaSeriesForm::BeforePost() {
    TTabelasForm::BeforePost();
    kv::Field& serie = ibtTabelas->fieldByName(QStringLiteral("SERIE_ID"));
    if (!serie.isNull()) serie.setValue(serie.asString().toUpper());
}
