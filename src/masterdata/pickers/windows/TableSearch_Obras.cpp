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
    SetColumns({{"NUM_OBRA", "Nº de OBRA"},
                {"LOCALIZACAO", "LOCALIZAÇÃO"},
                {"CONCLUIDA", "CONCLUÍDA?"},
                {"CLIENTE_ID", "CLIENTE"},
                {"NOME_ESTADO", "NOME do ESTADO"},
                {"TIPO_OBRA", "TIPO de OBRA"},
                {"NOME_TIPO_OBRA", "NOME do TIPO de OBRA"},
                {"DATA_INICIO", "DATA de INICIO"},
                {"DATA_CONCLUSAO", "DATA de CONCLUSÃO"},
                {"INACTIVO", "INACTIVA?", false}});
}

bool TObrasSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QString(), AShowDlgButton, AID, ARecNo);
}

TObrasSearchForm& EnsureObrasSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TObrasSearchForm>(dm);
}
