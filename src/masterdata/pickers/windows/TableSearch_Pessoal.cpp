/*
 * Sets up the staff picker, filtered by profession and department, and returns the chosen row's
 * ID. The constructor captions the columns meant for the user and then hides the personal and
 * contract details that the grid should not show.
 */
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"

TPessoalSearchForm::TPessoalSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("PessoalSearchForm"));
    tqTableQuery->setSelectSql(MasterdataSql("TableSearch_Pessoal.SelectPessoal"));
    FormCreate();
    TableType = TTableSearchType::tstPessoal;
    Filtro1FieldName = QStringLiteral("T.PROFISSAO_ID");
    Filtro2FieldName = QStringLiteral("T.DEPARTAMENTO_ID");
    SetFiltro(1, QStringLiteral("Profissão:"), MasterdataSql("TableSearch_Pessoal.SelectTabProfissoes"));
    SetFiltro(2, QStringLiteral("Departamento:"),
              MasterdataSql("TableSearch_Pessoal.SelectTabDepartamentos"));
    // Category, profession, department and employer are shown by their ID fields under plain
    // captions, so the cells hold keys and not names.
    SetColumns({{.field = "CODPOSTAL", .caption = "CÓD. POSTAL"},
                {.field = "CATEGORIA_ID", .caption = "CATEGORIA"},
                {.field = "PROFISSAO_ID", .caption = "PROFISSÃO"},
                {.field = "DEPARTAMENTO_ID", .caption = "DEPARTAMENTO"},
                {.field = "PATRONO_ID", .caption = "ENTIDADE PATRONAL"},
                {.field = "INACTIVO", .caption = "INACTIVO?", .visible = false}});
    // Hides one field per call, which relies on SetColumns adding to the earlier settings and not
    // replacing them. To show one of these fields, take it out of this list and give it a caption
    // above.
    for (const char* hidden :
         {"MORADA", "DISTRITO", "PAIS", "TELEFONE1", "TELEFONE2", "NACIONALIDADE_ID", "DATA_REGISTO",
          "DATA_ADMISSAO", "DATA_CESSACAO", "MOTIVO_CESSACAO_ID", "ID_CONTABILIDADE", "SEXO_ID",
          "HABILITACOES_ID", "TIPO_CONTRATO_ID", "ESTADO_CIVIL_ID", "QUALIFICACAO_ID"})
        SetColumns({{.field = hidden, .visible = false}});
}

bool TPessoalSearchForm::Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton) {
    return RunSearch(QStringLiteral("PESQUISA DE PESSOAL"), AShowDlgButton, AID, ARecNo);
}

TPessoalSearchForm& EnsurePessoalSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TPessoalSearchForm>(dm);
}
