#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TEquipamentosSearchForm::TEquipamentosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("EquipamentosSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Equipamentos.SelectEquipamentos"));
    FormCreate();
    TableType = TTableSearchType::tstEquipamentos;
    Filtro1FieldName = QStringLiteral("T.ACTIVIDADE_ID");
    Filtro2FieldName = QStringLiteral("T.TIPO_ID");
    SetFiltro(1, QStringLiteral("Actividade:"),
              MasterdataSql("TableSearch_Equipamentos.SelectTabActividadesEq"));
    SetFiltro(2, QStringLiteral("Tipo:"),
              MasterdataSql("TableSearch_Equipamentos.SelectTabTipoequipamentos"));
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
