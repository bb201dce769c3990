/*
 * Sets up the picker of sellers, filtered by region and commission type, and returns the chosen
 * row's ID. The constructor prepares the query, filters and columns, and Execute passes its title
 * to the shared search.
 */
#include "masterdata/pickers/windows/TableSearch_Vendedores.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TVendedoresSearchForm::TVendedoresSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("VendedoresSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Vendedores.SelectVendedores"));
    FormCreate();
    TableType = TTableSearchType::tstVendedores;
    // Both filters work on keys that are also visible columns, so a filtered list shows the same
    // key in every row of that column.
    Filtro1FieldName = QStringLiteral("T.REGIAO_ID");
    Filtro2FieldName = QStringLiteral("T.COMISSOES_ID");
    SetFiltro(1, QStringLiteral("Região:"), MasterdataSql("TableSearch_Vendedores.SelectTabRegioes"));
    SetFiltro(2, QStringLiteral("Tipo Comissão:"),
              MasterdataSql("TableSearch_Vendedores.SelectTabComissoes"));
    // Region, category and commission type are shown as keys under plain captions, unlike the
    // customer picker, which hides REGIAO_ID and shows the name. The address fields are hidden
    // except for the postal code.
    SetColumns({{.field = "PK", .visible = false},
                {.field = "MORADA", .visible = false},
                {.field = "DISTRITO", .visible = false},
                {.field = "PAIS", .visible = false},
                {.field = "CODPOSTAL", .caption = "CÓD. POSTAL"},
                {.field = "TELEFONE1", .caption = "TELEFONE 1"},
                {.field = "TELEFONE2", .caption = "TELEFONE 2"},
                {.field = "REGIAO_ID", .caption = "REGIÃO"},
                {.field = "CATEGORIA_ID", .caption = "CATEGORIA"},
                {.field = "COMISSOES_ID", .caption = "TIPO COMISSÃO"},
                {.field = "INACTIVO", .caption = "INACTIVO?", .visible = false}});
}

bool TVendedoresSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE VENDEDORES"), AShowDlgButton, AID, ARecNo);
}

TVendedoresSearchForm& EnsureVendedoresSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TVendedoresSearchForm>(dm);
}
