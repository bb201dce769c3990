/*
 * Sets up the equipment picker, filtered by activity and type, and returns the chosen row's ID.
 * The constructor loads the select text before FormCreate and describes filters and columns after
 * it; Execute adds only the window's title to the shared search.
 */
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TEquipamentosSearchForm::TEquipamentosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("EquipamentosSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Equipamentos.SelectEquipamentos"));
    FormCreate();
    TableType = TTableSearchType::tstEquipamentos;
    // The number pairs each field with its SetFiltro call: 1 is the activity, 2 the type. Change
    // both together, or a key picked from one list would be compared with the other field.
    Filtro1FieldName = QStringLiteral("T.ACTIVIDADE_ID");
    Filtro2FieldName = QStringLiteral("T.TIPO_ID");
    SetFiltro(1, QStringLiteral("Actividade:"),
              MasterdataSql("TableSearch_Equipamentos.SelectTabActividadesEq"));
    SetFiltro(2, QStringLiteral("Tipo:"),
              MasterdataSql("TableSearch_Equipamentos.SelectTabTipoequipamentos"));
    // The two filter keys are hidden because NOME_ACTIVIDADE and NOME_TIPO show them by name,
    // while RUBRICA_ID is shown next to its name.
    SetColumns({{.field = "IDENTIFICACAO", .caption = "IDENTIFICAÇÃO"},
                {.field = "NUMERO_SERIE", .caption = "NÚMERO de SÉRIE"},
                {.field = "RUBRICA_ID", .caption = "RÚBRICA ID"},
                {.field = "NOME_RUBRICA", .caption = "RÚBRICA (NOME)"},
                {.field = "LOCALIZACAO", .caption = "LOCALIZAÇÃO"},
                {.field = "NOME_ACTIVIDADE", .caption = "ACTIVIDADE (NOME)"},
                {.field = "NOME_TIPO", .caption = "TIPO (NOME)"},
                {.field = "TIPO_ID", .caption = "TIPO ID", .visible = false},
                {.field = "ACTIVIDADE_ID", .caption = "ACTIVIDADE ID", .visible = false},
                {.field = "LANCA_CUSTO", .visible = false},
                {.field = "INACTIVO", .caption = "INACTIVO?", .visible = false}});
}

bool TEquipamentosSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE EQUIPAMENTOS"), AShowDlgButton, AID, ARecNo);
}

TEquipamentosSearchForm& EnsureEquipamentosSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TEquipamentosSearchForm>(dm);
}
