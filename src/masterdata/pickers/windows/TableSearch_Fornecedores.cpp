/*
 * Sets up the supplier picker, filtered by region and entity type, and returns the chosen row's ID
 * through the shared search. It is laid out like the customer picker but has its own select texts,
 * so a change to one does not reach the other.
 */
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TForSearchForm::TForSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("ForSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Fornecedores.SelectFornecedores"));
    FormCreate();
    TableType = TTableSearchType::tstFor;
    Filtro1FieldName = QStringLiteral("T.REGIAO_ID");
    Filtro2FieldName = QStringLiteral("T.TIPO");
    SetFiltro(1, QStringLiteral("Região:"), MasterdataSql("TableSearch_Fornecedores.SelectTabRegioes"));
    SetFiltro(2, QStringLiteral("Tipo:"), MasterdataSql("TableSearch_Fornecedores.SelectTabTipoEntidades"));
    // REGIAO_ID is hidden since NOME_REGIAO shows the region by name, yet filter 1 still works on
    // the key.
    SetColumns({{.field = "TELEFONE1", .caption = "TELEFONE 1"},
                {.field = "NOME_REGIAO", .caption = "REGIÃO"},
                {.field = "INACTIVO", .visible = false},
                {.field = "PK", .visible = false},
                {.field = "REGIAO_ID", .visible = false}});
}

bool TForSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE FORNECEDORES"), AShowDlgButton, AID, ARecNo);
}

TForSearchForm& EnsureForSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TForSearchForm>(dm);
}
