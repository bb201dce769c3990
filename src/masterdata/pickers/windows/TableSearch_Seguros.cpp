/*
 * Sets up the picker of insurance policies, filtered by branch and insurer, and returns the chosen
 * row's ID. Execute runs the shared search; CollectSelection extends the base form's collecting
 * step so that the insured object also serves as the selection's name.
 */
#include "masterdata/pickers/windows/TableSearch_Seguros.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TSegurosSearchForm::TSegurosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("SegurosSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Seguros.SelectSeguros"));
    FormCreate();
    TableType = TTableSearchType::tstSeguros;
    Filtro1FieldName = QStringLiteral("T.RAMO_ID");
    Filtro2FieldName = QStringLiteral("T.SEGURADORA_ID");
    // The select names are close: SelectSeguros fills the grid, SelectTabSeguros the branch filter
    // and SelectSeguros2 the insurer filter.
    SetFiltro(1, QStringLiteral("Ramo:"), MasterdataSql("TableSearch_Seguros.SelectTabSeguros"));
    SetFiltro(2, QStringLiteral("Seguradora:"), MasterdataSql("TableSearch_Seguros.SelectSeguros2"));
    // The insured thing is shown through OBJECTO_TIPO and OBJECTO, so the separate equipment,
    // person and work keys and names stay hidden.
    SetColumns({{.field = "OBJECTO_TIPO", .caption = "TIPO de OBJECTO"},
                {.field = "OBJECTO", .caption = "OBJECTO SEGURO"},
                {.field = "APOLICE", .caption = "Nº DA APÓLICE"},
                {.field = "NOME_SEGURADORA", .caption = "SEGURADORA"},
                {.field = "NOME_RAMO", .caption = "RAMO"},
                {.field = "PREMIO", .caption = "PRÉMIO"},
                {.field = "CAPITAL", .caption = "CAPITAL SEGURO"},
                {.field = "DATA_INICIO", .caption = "DATA de INÍCIO"},
                {.field = "DATA_VENCIMENTO", .caption = "DATA de VENCIMENTO"},
                {.field = "ALARME_DATA", .caption = "DATA do ALARME"},
                {.field = "SEGURADORA_ID", .visible = false},
                {.field = "RAMO_ID", .visible = false},
                {.field = "EQUIPAMENTO_ID", .visible = false},
                {.field = "PESSOAL_ID", .visible = false},
                {.field = "OBRA_ID", .visible = false},
                {.field = "INACTIVO", .visible = false},
                {.field = "NOME_EQUIPAMENTO", .visible = false},
                {.field = "NOME_PESSOAL", .visible = false},
                {.field = "NOME_OBRA", .visible = false}});
}

bool TSegurosSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE SEGUROS"), AShowDlgButton, AID, ARecNo);
}

void TSegurosSearchForm::CollectSelection(qint64& ARecNo, QVariant& AID) {
    // The base collects first, so the name set below is the one that stays whatever the base put
    // there.
    TTableSearchForm::CollectSelection(ARecNo, AID);
    // Reads the query's current row, so the query must still be open on the chosen policy. A NULL
    // OBJECTO gives an empty name.
    SelectedNome = tqTableQuery->value(QStringLiteral("OBJECTO")).toString();
}

TSegurosSearchForm& EnsureSegurosSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TSegurosSearchForm>(dm);
}
