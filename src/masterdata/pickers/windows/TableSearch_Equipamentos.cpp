#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"

#include "platform/data/FibDataSet.h"

TEquipamentosSearchForm::TEquipamentosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("EquipamentosSearchForm"));
    tqTableQuery->setSelectSql(QStringLiteral(
        "SELECT T.ID, T.NOME, T.IDENTIFICACAO, T.NUMERO_SERIE, T.MARCA, T.MODELO, T.RUBRICA_ID, "
        "TR.TEXTO_COMPLETO AS NOME_RUBRICA, T.LOCALIZACAO, TA.DESIGNACAO AS NOME_ACTIVIDADE, "
        "TT.DESIGNACAO AS NOME_TIPO, T.TIPO_ID, T.ACTIVIDADE_ID, T.LANCA_CUSTO, T.INACTIVO "
        "FROM EQUIPAMENTOS T LEFT JOIN TAB_RUBRICAS TR ON (TR.ID=T.RUBRICA_ID) "
        "LEFT JOIN TAB_ACTIVIDADES_EQ TA ON (TA.ID=T.ACTIVIDADE_ID) "
        "LEFT JOIN TAB_TIPOEQUIPAMENTOS TT ON (TT.ID=T.TIPO_ID) ORDER BY T.NOME_1ST_CHAR, T.NOME"));
    FormCreate();
    TableType = TTableSearchType::tstEquipamentos;
    Filtro1FieldName = QStringLiteral("T.ACTIVIDADE_ID");
    Filtro2FieldName = QStringLiteral("T.TIPO_ID");
    SetFiltro(1, QStringLiteral("Actividade:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_ACTIVIDADES_EQ"));
    SetFiltro(2, QStringLiteral("Tipo:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_TIPOEQUIPAMENTOS"));
    SetColumns({{"IDENTIFICACAO", "IDENTIFICAÇÃO"},
                {"NUMERO_SERIE", "NÚMERO de SÉRIE"},
                {"RUBRICA_ID", "RÚBRICA ID"},
                {"NOME_RUBRICA", "RÚBRICA (NOME)"},
                {"LOCALIZACAO", "LOCALIZAÇÃO"},
                {"NOME_ACTIVIDADE", "ACTIVIDADE (NOME)"},
                {"NOME_TIPO", "TIPO (NOME)"},
                {"TIPO_ID", "TIPO ID", false},
                {"ACTIVIDADE_ID", "ACTIVIDADE ID", false},
                {"LANCA_CUSTO", nullptr, false},
                {"INACTIVO", "INACTIVO?", false}});
}

bool TEquipamentosSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE EQUIPAMENTOS"), AShowDlgButton, AID, ARecNo);
}

TEquipamentosSearchForm& EnsureEquipamentosSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TEquipamentosSearchForm>(dm);
}
