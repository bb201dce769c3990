#include "masterdata/pickers/windows/TableSearch_Contactos.h"

#include "platform/data/FibDataSet.h"

TContactosSearchForm::TContactosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("ContactosSearchForm"));
    tqTableQuery->setSelectSql(QStringLiteral(
        "SELECT T.PK, T.NOME, T.CODPOSTAL, T.LOCALIDADE, T.TELEFONE1, T.TELEFONE2, T.NIF, T.CONTACTO, "
        "TC.DESIGNACAO AS NOME_CARGO, TD.DESIGNACAO AS NOME_DEPARTAMENTO, T.INACTIVO, T.ID, T.CARGO_ID, "
        "T.DEPARTAMENTO_ID FROM CONTACTOS T LEFT JOIN TAB_CARGOS TC ON (TC.ID=T.CARGO_ID) "
        "LEFT JOIN TAB_DEPARTAMENTOS TD ON (TD.ID=T.DEPARTAMENTO_ID) ORDER BY T.NOME_1ST_CHAR, T.NOME"));
    FormCreate();
    TableType = TTableSearchType::tstContactos;
    Filtro1FieldName = QStringLiteral("T.CARGO_ID");
    Filtro2FieldName = QStringLiteral("T.DEPARTAMENTO_ID");
    SetFiltro(1, QStringLiteral("Cargo:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_CARGOS"));
    SetFiltro(2, QStringLiteral("Departamento:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_DEPARTAMENTOS"));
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
