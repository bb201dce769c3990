/*
 * Sets up the customer picker and hands back the row the user chose. The constructor gives the
 * query its select text, calls FormCreate, and only then names the filter fields, fills the two
 * filters and captions the columns. Both Execute overloads end in the same RunSearch call and
 * differ only in the key they return.
 */
#include "masterdata/pickers/windows/TableSearch_Clientes.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

#include <QComboBox>

TCliSearchForm::TCliSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("CliSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Clientes.SelectClientes"));
    FormCreate();
    TableType = TTableSearchType::tstCli;
    Filtro1FieldName = QStringLiteral("T.REGIAO_ID");
    Filtro2FieldName = QStringLiteral("T.TIPO");
    SetFiltro(1, QStringLiteral("Região:"), MasterdataSql("TableSearch_Clientes.SelectTabRegioes"));
    SetFiltro(2, QStringLiteral("Tipo:"), MasterdataSql("TableSearch_Clientes.SelectTabTipoEntidades"));
    // addItem appends, so the search choices already in the box keep their positions.
    bcIncSearch->addItem(QStringLiteral("NIF"));
    SetColumns({{.field = "TELEFONE1", .caption = "TELEFONE 1"},
                {.field = "NOME_REGIAO", .caption = "REGIÃO"},
                {.field = "INACTIVO", .visible = false},
                {.field = "PK", .visible = false},
                {.field = "REGIAO_ID", .visible = false}});
}

bool TCliSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE CLIENTES"), AShowDlgButton, AID, ARecNo);
}

bool TCliSearchForm::Execute(QString& APK, qint64& ARecNo, bool AShowDlgButton) {
    // The row's ID is dropped here. APK is written even when no row was chosen, so callers must go
    // by the result.
    QVariant id;
    const bool chosen = Execute(id, ARecNo, AShowDlgButton);
    APK = SelectedPK;
    return chosen;
}

TCliSearchForm& EnsureCliSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TCliSearchForm>(dm);
}
