#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"

#include "platform/data/FibDataSet.h"

TForSearchForm::TForSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("ForSearchForm"));
    tqTableQuery->setSelectSql(QStringLiteral(
        "SELECT T.ID, T.NOME, T.LOCALIDADE, T.TELEFONE1, T.NIF, TR.DESIGNACAO AS NOME_REGIAO, T.TIPO, "
        "T.INACTIVO, T.PK, T.REGIAO_ID FROM FORNECEDORES T "
        "LEFT JOIN TAB_REGIOES TR ON (TR.ID=T.REGIAO_ID) ORDER BY T.NOME_1ST_CHAR, T.NOME"));
    FormCreate();
    TableType = TTableSearchType::tstFor;
    Filtro1FieldName = QStringLiteral("T.REGIAO_ID");
    Filtro2FieldName = QStringLiteral("T.TIPO");
    SetFiltro(1, QStringLiteral("Região:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_REGIOES"));
    SetFiltro(2, QStringLiteral("Tipo:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_TIPO_ENTIDADES"));
    SetColumns({{"TELEFONE1", "TELEFONE 1"},
                {"NOME_REGIAO", "REGIÃO"},
                {"INACTIVO", nullptr, false},
                {"PK", nullptr, false},
                {"REGIAO_ID", nullptr, false}});
}

bool TForSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE FORNECEDORES"), AShowDlgButton, AID, ARecNo);
}

TForSearchForm& EnsureForSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TForSearchForm>(dm);
}
