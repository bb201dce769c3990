#include "masterdata/pickers/windows/TableSearch_Clientes.h"

#include "platform/data/FibDataSet.h"

#include <QComboBox>

TCliSearchForm::TCliSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("CliSearchForm"));
    tqTableQuery->setSelectSql(QStringLiteral(
        "SELECT T.ID, T.NOME, T.LOCALIDADE, T.TELEFONE1, T.NIF, T.EMAIL, TR.DESIGNACAO AS NOME_REGIAO, "
        "T.TIPO, T.INACTIVO, T.PK, T.REGIAO_ID FROM CLIENTES T "
        "LEFT JOIN TAB_REGIOES TR ON (TR.ID=T.REGIAO_ID) ORDER BY T.NOME_1ST_CHAR, T.NOME"));
    FormCreate();
    TableType = TTableSearchType::tstCli;
    Filtro1FieldName = QStringLiteral("T.REGIAO_ID");
    Filtro2FieldName = QStringLiteral("T.TIPO");
    SetFiltro(1, QStringLiteral("Região:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_REGIOES"));
    SetFiltro(2, QStringLiteral("Tipo:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_TIPO_ENTIDADES"));
    bcIncSearch->addItem(QStringLiteral("NIF"));
    SetColumns({{"TELEFONE1", "TELEFONE 1"},
                {"NOME_REGIAO", "REGIÃO"},
                {"INACTIVO", nullptr, false},
                {"PK", nullptr, false},
                {"REGIAO_ID", nullptr, false}});
}

bool TCliSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE CLIENTES"), AShowDlgButton, AID, ARecNo);
}

bool TCliSearchForm::Execute(QString& APK, qint64& ARecNo, bool AShowDlgButton) {
    QVariant id;
    const bool chosen = Execute(id, ARecNo, AShowDlgButton);
    APK = SelectedPK;
    return chosen;
}

TCliSearchForm& EnsureCliSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TCliSearchForm>(dm);
}
