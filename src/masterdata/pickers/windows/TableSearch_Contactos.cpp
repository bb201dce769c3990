#include "masterdata/pickers/windows/TableSearch_Contactos.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TContactosSearchForm::TContactosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("ContactosSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Contactos.SelectContactos"));
    FormCreate();
    TableType = TTableSearchType::tstContactos;
    Filtro1FieldName = QStringLiteral("T.CARGO_ID");
    Filtro2FieldName = QStringLiteral("T.DEPARTAMENTO_ID");
    SetFiltro(1, QStringLiteral("Cargo:"), MasterdataSql("TableSearch_Contactos.SelectTabCargos"));
    SetFiltro(2, QStringLiteral("Departamento:"),
              MasterdataSql("TableSearch_Contactos.SelectTabDepartamentos"));
    SetColumns({{"PK", "ID"},
                {"CODPOSTAL", "CÓD. POSTAL"},
                {"TELEFONE1", "TELEFONE 1"},
                {"TELEFONE2", "TELEFONE 2"},
                {"NOME_CARGO", "CARGO"},
                {"NOME_DEPARTAMENTO", "DEPARTAMENTO"},
                {"INACTIVO", "INACTIVO?", false},
                {"ID", nullptr, false},
                {"CARGO_ID", nullptr, false},
                {"DEPARTAMENTO_ID", nullptr, false}});
}

bool TContactosSearchForm::Execute(QVariant& APK, qint64& ARecNo, bool AShowDlgButton) {
    QVariant id;
    const bool chosen = RunSearch(QStringLiteral("PESQUISA DE CONTACTOS"), AShowDlgButton, id, ARecNo);
    APK = SelectedPK;
    return chosen;
}

TContactosSearchForm& EnsureContactosSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TContactosSearchForm>(dm);
}
