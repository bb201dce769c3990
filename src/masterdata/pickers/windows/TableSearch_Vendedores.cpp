#include "masterdata/pickers/windows/TableSearch_Vendedores.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TVendedoresSearchForm::TVendedoresSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("VendedoresSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Vendedores.SelectVendedores"));
    FormCreate();
    TableType = TTableSearchType::tstVendedores;
    Filtro1FieldName = QStringLiteral("T.REGIAO_ID");
    Filtro2FieldName = QStringLiteral("T.COMISSOES_ID");
    SetFiltro(1, QStringLiteral("Região:"), MasterdataSql("TableSearch_Vendedores.SelectTabRegioes"));
    SetFiltro(2, QStringLiteral("Tipo Comissão:"),
              MasterdataSql("TableSearch_Vendedores.SelectTabComissoes"));
    SetColumns({{"PK", nullptr, false},
                {"MORADA", nullptr, false},
                {"DISTRITO", nullptr, false},
                {"PAIS", nullptr, false},
                {"CODPOSTAL", "CÓD. POSTAL"},
                {"TELEFONE1", "TELEFONE 1"},
                {"TELEFONE2", "TELEFONE 2"},
                {"REGIAO_ID", "REGIÃO"},
                {"CATEGORIA_ID", "CATEGORIA"},
                {"COMISSOES_ID", "TIPO COMISSÃO"},
                {"INACTIVO", "INACTIVO?", false}});
}

bool TVendedoresSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE VENDEDORES"), AShowDlgButton, AID, ARecNo);
}

TVendedoresSearchForm& EnsureVendedoresSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TVendedoresSearchForm>(dm);
}
