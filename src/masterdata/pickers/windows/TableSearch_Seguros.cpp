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
    SetFiltro(1, QStringLiteral("Ramo:"), MasterdataSql("TableSearch_Seguros.SelectTabSeguros"));
    SetFiltro(2, QStringLiteral("Seguradora:"), MasterdataSql("TableSearch_Seguros.SelectSeguros2"));
    SetColumns({{"OBJECTO_TIPO", "TIPO de OBJECTO"},
                {"OBJECTO", "OBJECTO SEGURO"},
                {"APOLICE", "Nº DA APÓLICE"},
                {"NOME_SEGURADORA", "SEGURADORA"},
                {"NOME_RAMO", "RAMO"},
                {"PREMIO", "PRÉMIO"},
                {"CAPITAL", "CAPITAL SEGURO"},
                {"DATA_INICIO", "DATA de INÍCIO"},
                {"DATA_VENCIMENTO", "DATA de VENCIMENTO"},
                {"ALARME_DATA", "DATA do ALARME"},
                {"SEGURADORA_ID", nullptr, false},
                {"RAMO_ID", nullptr, false},
                {"EQUIPAMENTO_ID", nullptr, false},
                {"PESSOAL_ID", nullptr, false},
                {"OBRA_ID", nullptr, false},
                {"INACTIVO", nullptr, false},
                {"NOME_EQUIPAMENTO", nullptr, false},
                {"NOME_PESSOAL", nullptr, false},
                {"NOME_OBRA", nullptr, false}});
}

bool TSegurosSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE SEGUROS"), AShowDlgButton, AID, ARecNo);
}

void TSegurosSearchForm::CollectSelection(qint64& ARecNo, QVariant& AID) {
    TTableSearchForm::CollectSelection(ARecNo, AID);
    SelectedNome = tqTableQuery->value(QStringLiteral("OBJECTO")).toString();
}

TSegurosSearchForm& EnsureSegurosSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TSegurosSearchForm>(dm);
}
