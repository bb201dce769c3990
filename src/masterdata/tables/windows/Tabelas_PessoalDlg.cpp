#include "masterdata/tables/windows/Tabelas_PessoalDlg.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

TTabPessoalForm::TTabPessoalForm(TMyDM& dm, QWidget* parent) : TTabelasForm(dm, parent) {
    setObjectName(QStringLiteral("TabPessoalForm"));
    Categoria = kFichaPessoal;
    ibtTabelas->setSelectSql(QStringLiteral("SELECT NOME, ID, FILIAL, PK FROM PESSOAL ORDER BY NOME"));
    ibtTabelas->setUpdateTableName(QStringLiteral("PESSOAL"));
    ibtTabelas->setKeyFields(QStringLiteral("ID"));
    TabelasGrid->setIncSearch(true);
}

bool TTabPessoalForm::Prepare(const QString&, const QString&) {
    return PrepareFixed(QStringLiteral("Tabela de Pessoal"));
}

void TTabPessoalForm::Statements() {
    // The rest of the record (its ID and PK included) comes from the database.
    ibtTabelas->setInsertSql(
        QStringLiteral("INSERT INTO PESSOAL (FILIAL, NOME) VALUES (:FILIAL, :NOME) RETURNING ID"));
    ibtTabelas->setUpdateSql(
        QStringLiteral("UPDATE PESSOAL SET FILIAL = :FILIAL, PK = :PK, NOME = :NOME WHERE ID = :OLD_ID"));
    ibtTabelas->setDeleteSql(QStringLiteral("DELETE FROM PESSOAL WHERE ID = :OLD_ID"));
}
