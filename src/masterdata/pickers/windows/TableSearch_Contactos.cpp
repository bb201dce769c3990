/*
 * Lets the user pick a contact, filtered by post and department, and returns its PK where most
 * sibling pickers return the ID. The constructor prepares the query, filters and columns; Execute
 * runs the search and then copies the key out of SelectedPK.
 */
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
    // The column captioned ID is really PK, the key that Execute returns. The field named ID stays
    // hidden, and so do the two filter keys, whose names are shown instead.
    SetColumns({{.field = "PK", .caption = "ID"},
                {.field = "CODPOSTAL", .caption = "CÓD. POSTAL"},
                {.field = "TELEFONE1", .caption = "TELEFONE 1"},
                {.field = "TELEFONE2", .caption = "TELEFONE 2"},
                {.field = "NOME_CARGO", .caption = "CARGO"},
                {.field = "NOME_DEPARTAMENTO", .caption = "DEPARTAMENTO"},
                {.field = "INACTIVO", .caption = "INACTIVO?", .visible = false},
                {.field = "ID", .visible = false},
                {.field = "CARGO_ID", .visible = false},
                {.field = "DEPARTAMENTO_ID", .visible = false}});
}

bool TContactosSearchForm::Execute(QVariant& APK, qint64& ARecNo, bool AShowDlgButton) {
    // Takes the ID that RunSearch reports and drops it. SelectedPK belongs to the last search, so
    // it must be read after RunSearch.
    QVariant id;
    const bool chosen = RunSearch(QStringLiteral("PESQUISA DE CONTACTOS"), AShowDlgButton, id, ARecNo);
    APK = SelectedPK;
    return chosen;
}

TContactosSearchForm& EnsureContactosSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TContactosSearchForm>(dm);
}
