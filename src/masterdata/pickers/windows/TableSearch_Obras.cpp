/*
 * Sets up the picker of works, filtered by state and type, and returns the chosen row's ID. Its
 * window title is set once in the constructor, where the other pickers pass theirs to each search.
 */
#include "masterdata/pickers/windows/TableSearch_Obras.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TObrasSearchForm::TObrasSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("ObrasSearchForm"));
    setWindowTitle(QStringLiteral("PESQUISA DE OBRAS"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Obras.SelectObras"));
    FormCreate();
    TableType = TTableSearchType::tstObras;
    Filtro1FieldName = QStringLiteral("T.ESTADO");
    Filtro2FieldName = QStringLiteral("T.TIPO_OBRA");
    SetFiltro(1, QStringLiteral("Estado:"), MasterdataSql("TableSearch_Obras.SelectTabEstadosobra"));
    SetFiltro(2, QStringLiteral("Tipo:"), MasterdataSql("TableSearch_Obras.SelectTabTiposobra"));
    // The type appears twice, as the key TIPO_OBRA that filter 2 works on and as its name. The
    // state appears by name, though filter 1 works on the key ESTADO.
    SetColumns({{.field = "NUM_OBRA", .caption = "Nº de OBRA"},
                {.field = "LOCALIZACAO", .caption = "LOCALIZAÇÃO"},
                {.field = "CONCLUIDA", .caption = "CONCLUÍDA?"},
                {.field = "CLIENTE_ID", .caption = "CLIENTE"},
                {.field = "NOME_ESTADO", .caption = "NOME do ESTADO"},
                {.field = "TIPO_OBRA", .caption = "TIPO de OBRA"},
                {.field = "NOME_TIPO_OBRA", .caption = "NOME do TIPO de OBRA"},
                {.field = "DATA_INICIO", .caption = "DATA de INICIO"},
                {.field = "DATA_CONCLUSAO", .caption = "DATA de CONCLUSÃO"},
                {.field = "INACTIVO", .caption = "INACTIVA?", .visible = false}});
}

bool TObrasSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    // A null string goes in place of a title; the wording to change is in the constructor's
    // setWindowTitle.
    return RunSearch(QString(), AShowDlgButton, AID, ARecNo);
}

TObrasSearchForm& EnsureObrasSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TObrasSearchForm>(dm);
}
