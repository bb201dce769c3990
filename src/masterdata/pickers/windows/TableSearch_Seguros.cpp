#include "masterdata/pickers/windows/TableSearch_Seguros.h"

#include "platform/data/FibDataSet.h"

TSegurosSearchForm::TSegurosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("SegurosSearchForm"));
    tqTableQuery->setSelectSql(QStringLiteral(
        "SELECT T.OBJECTO_TIPO, T.OBJECTO, T.APOLICE, F.NOME AS NOME_SEGURADORA, TS.DESIGNACAO AS NOME_RAMO, "
        "T.PERIODICIDADE, T.PREMIO, T.CAPITAL, T.DATA_INICIO, T.DATA_VENCIMENTO, T.ALARME, T.ALARME_DATA, "
        "T.ID, T.SEGURADORA_ID, T.RAMO_ID, T.EQUIPAMENTO_ID, T.PESSOAL_ID, T.OBRA_ID, T.INACTIVO, "
        "E.NOME AS NOME_EQUIPAMENTO, P.NOME AS NOME_PESSOAL, O.NOME AS NOME_OBRA FROM SEGUROS T "
        "LEFT JOIN FORNECEDORES F ON (F.ID=T.SEGURADORA_ID) LEFT JOIN TAB_SEGUROS TS ON (TS.ID=T.RAMO_ID) "
        "LEFT JOIN EQUIPAMENTOS E ON (E.ID=T.EQUIPAMENTO_ID) LEFT JOIN PESSOAL P ON (P.ID=T.PESSOAL_ID) "
        "LEFT JOIN OBRAS O ON (O.ID=T.OBRA_ID) ORDER BY T.NOME_1ST_CHAR, T.OBJECTO"));
    FormCreate();
    TableType = TTableSearchType::tstSeguros;
    Filtro1FieldName = QStringLiteral("T.RAMO_ID");
    Filtro2FieldName = QStringLiteral("T.SEGURADORA_ID");
    SetFiltro(1, QStringLiteral("Ramo:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_SEGUROS"));
    SetFiltro(
        2, QStringLiteral("Seguradora:"),
        QStringLiteral("SELECT DISTINCT S.SEGURADORA_ID, F.NOME FROM SEGUROS S LEFT JOIN FORNECEDORES F "
                       "ON (F.ID=S.SEGURADORA_ID) WHERE (S.SEGURADORA_ID IS NOT NULL) ORDER BY F.NOME"));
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
