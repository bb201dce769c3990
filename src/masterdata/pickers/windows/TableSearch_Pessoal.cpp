#include "masterdata/pickers/windows/TableSearch_Pessoal.h"

#include "platform/data/FibDataSet.h"

TPessoalSearchForm::TPessoalSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("PessoalSearchForm"));
    tqTableQuery->setSelectSql(QStringLiteral(
        "SELECT T.ID, T.NOME, T.MORADA, T.CODPOSTAL, T.LOCALIDADE, T.DISTRITO, T.PAIS, T.NIF, T.NSS, T.BI, "
        "T.TELEFONE1, T.TELEFONE2, T.PROFISSAO_ID, T.PATRONO_ID, T.CATEGORIA_ID, T.DEPARTAMENTO_ID, "
        "T.NACIONALIDADE_ID, T.DATA_REGISTO, T.DATA_ADMISSAO, T.DATA_CESSACAO, T.MOTIVO_CESSACAO_ID, "
        "T.INACTIVO, T.ID_CONTABILIDADE, T.SEXO_ID, T.HABILITACOES_ID, T.TIPO_CONTRATO_ID, "
        "T.ESTADO_CIVIL_ID, T.QUALIFICACAO_ID FROM PESSOAL T ORDER BY T.NOME_1ST_CHAR, T.NOME"));
    FormCreate();
    TableType = TTableSearchType::tstPessoal;
    Filtro1FieldName = QStringLiteral("T.PROFISSAO_ID");
    Filtro2FieldName = QStringLiteral("T.DEPARTAMENTO_ID");
    SetFiltro(1, QStringLiteral("Profissão:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_PROFISSOES"));
    SetFiltro(2, QStringLiteral("Departamento:"),
              QStringLiteral("SELECT ID, DESIGNACAO, LASTCHANGE FROM TAB_DEPARTAMENTOS"));
    SetColumns({{"CODPOSTAL", "CÓD. POSTAL"},
                {"CATEGORIA_ID", "CATEGORIA"},
                {"PROFISSAO_ID", "PROFISSÃO"},
                {"DEPARTAMENTO_ID", "DEPARTAMENTO"},
                {"PATRONO_ID", "ENTIDADE PATRONAL"},
                {"INACTIVO", "INACTIVO?", false}});
    for (const char* hidden :
         {"MORADA", "DISTRITO", "PAIS", "TELEFONE1", "TELEFONE2", "NACIONALIDADE_ID", "DATA_REGISTO",
          "DATA_ADMISSAO", "DATA_CESSACAO", "MOTIVO_CESSACAO_ID", "ID_CONTABILIDADE", "SEXO_ID",
          "HABILITACOES_ID", "TIPO_CONTRATO_ID", "ESTADO_CIVIL_ID", "QUALIFICACAO_ID"})
        SetColumns({{hidden, nullptr, false}});
}

bool TPessoalSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE PESSOAL"), AShowDlgButton, AID, ARecNo);
}

TPessoalSearchForm& EnsurePessoalSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TPessoalSearchForm>(dm);
}
