#include "masterdata/pickers/windows/TableSearch_Vendedores.h"

#include "platform/data/FibDataSet.h"

TVendedoresSearchForm::TVendedoresSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("VendedoresSearchForm"));
    tqTableQuery->setSelectSql(QStringLiteral(
        "SELECT T.ID, T.PK, T.NOME, T.MORADA, T.CODPOSTAL, T.LOCALIDADE, T.DISTRITO, T.PAIS, T.NIF, T.NSS, "
        "T.BI, T.TELEFONE1, T.TELEFONE2, T.REGIAO_ID, T.CATEGORIA_ID, T.COMISSOES_ID, T.INACTIVO "
        "FROM VENDEDORES T ORDER BY T.NOME_1ST_CHAR, T.NOME"));
    FormCreate();
    TableType = TTableSearchType::tstVendedores;
    Filtro1FieldName = QStringLiteral("T.REGIAO_ID");
    Filtro2FieldName = QStringLiteral("T.COMISSOES_ID");
    SetFiltro(1, QStringLiteral("Região:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_REGIOES"));
    SetFiltro(2, QStringLiteral("Tipo Comissão:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_COMISSOES"));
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
