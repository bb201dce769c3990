#include "masterdata/pickers/windows/TableSearch_Obras.h"

#include "platform/data/FibDataSet.h"

TObrasSearchForm::TObrasSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("ObrasSearchForm"));
    setWindowTitle(QStringLiteral("PESQUISA DE OBRAS"));
    tqTableQuery->setSelectSql(QStringLiteral(
        "SELECT T.ID, T.NOME, T.NUM_OBRA, T.LOCALIZACAO, T.CONCLUIDA, T.CLIENTE_ID, T.ESTADO, "
        "TE.DESIGNACAO AS NOME_ESTADO, T.TIPO_OBRA, TT.DESIGNACAO AS NOME_TIPO_OBRA, T.DATA_INICIO, "
        "T.DATA_CONCLUSAO, T.INACTIVO FROM OBRAS T "
        "LEFT JOIN TAB_TIPOSOBRA TT ON (TT.ID=T.TIPO_OBRA) "
        "LEFT JOIN TAB_ESTADOSOBRA TE ON (TE.ID=T.ESTADO) ORDER BY T.NOME_1ST_CHAR, T.NOME"));
    FormCreate();
    TableType = TTableSearchType::tstObras;
    Filtro1FieldName = QStringLiteral("T.ESTADO");
    Filtro2FieldName = QStringLiteral("T.TIPO_OBRA");
    SetFiltro(1, QStringLiteral("Estado:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_ESTADOSOBRA"));
    SetFiltro(2, QStringLiteral("Tipo:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_TIPOSOBRA"));
    SetColumns({{"NUM_OBRA", "Nº de OBRA"},
                {"LOCALIZACAO", "LOCALIZAÇÃO"},
                {"CONCLUIDA", "CONCLUÍDA?"},
                {"CLIENTE_ID", "CLIENTE"},
                {"NOME_ESTADO", "NOME do ESTADO"},
                {"TIPO_OBRA", "TIPO de OBRA"},
                {"NOME_TIPO_OBRA", "NOME do TIPO de OBRA"},
                {"DATA_INICIO", "DATA de INICIO"},
                {"DATA_CONCLUSAO", "DATA de CONCLUSÃO"},
                {"INACTIVO", "INACTIVA?", false}});
}

bool TObrasSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QString(), AShowDlgButton, AID, ARecNo);
}

TObrasSearchForm& EnsureObrasSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TObrasSearchForm>(dm);
}
