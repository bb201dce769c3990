/*
 * Sets up the shared table window for the PESSOAL table: the constructor gives the base's data set
 * its select, table name and key, and Statements supplies the SQL that writes the rows back.
 */
#include "masterdata/tables/windows/Tabelas_PessoalDlg.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

TTabPessoalForm::TTabPessoalForm(TMyDM& dm, QWidget* parent) : TTabelasForm(dm, parent) {
    setObjectName(QStringLiteral("TabPessoalForm"));
    Categoria = kFichaPessoal;
    ibtTabelas->setSelectSql(MasterdataSql("Tabelas_PessoalDlg.SelectPessoal"));
    ibtTabelas->setUpdateTableName(QStringLiteral("PESSOAL"));
    ibtTabelas->setKeyFields(QStringLiteral("ID"));
    TabelasGrid->setIncSearch(true);
}

// Both arguments are ignored, as the constructor has already fixed the table; just the title is
// passed on.
bool TTabPessoalForm::Prepare(const QString&, const QString&) {
    return PrepareFixed(QStringLiteral("Tabela de Pessoal"));
}

void TTabPessoalForm::Statements() {
    // The rest of the record (its ID and PK included) comes from the database.
    ibtTabelas->setInsertSql(MasterdataSql("Tabelas_PessoalDlg.InsertPessoal"));
    ibtTabelas->setUpdateSql(MasterdataSql("Tabelas_PessoalDlg.UpdatePessoal"));
    ibtTabelas->setDeleteSql(MasterdataSql("Tabelas_PessoalDlg.DeletePessoal"));
}
