#include "masterdata/pickers/windows/TableSearch_Artigos.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>

namespace {

const QString kSelectArtigos = QStringLiteral(
    "SELECT T.ID, T.CODIGO, T.NOME, T.CODIGO_ALTERNATIVO, T.UNIDADE_ID, %1AP.PRECO_VENDA1, T.CLASSE_SAFT, "
    "T.TIPO_COMPOSTO, T.TEM_NUMSERIES, T.TEM_GRELHAS, T.TEM_LOTES, T.FORNECEDOR_ID, T.MOVIMENTA_STOCK, "
    "T.CATEGORIA_ID, T.MARCA_PK, T.FAMILIA_ID, T.SUB_FAMILIA_ID, TSF.TEXTO_COMPLETO AS NOME_SUB_FAMILIA, "
    "AP.PRECO_VENDA2, AP.PRECO_VENDA3, AP.PRECO_VENDA4, AP.PRECO_VENDA5, T.INACTIVO, T.TIPO_ARTIGO, "
    "TF.TEXTO_COMPLETO AS NOME_FAMILIA, T.CODIGO_BARRAS1 FROM ARTIGOS T "
    "LEFT JOIN ARTIGOS_PRECOS AP ON (AP.CODIGO=T.CODIGO) %2"
    "LEFT JOIN TAB_FAMILIAS TF ON (TF.ID=T.FAMILIA_ID) "
    "LEFT JOIN TAB_SUB_FAMILIAS TSF ON (TSF.ID=T.SUB_FAMILIA_ID) "
    "LEFT JOIN TAB_MARCAS TM ON (TM.PK=T.MARCA_PK) ORDER BY T.NOME_1ST_CHAR, T.NOME");

// The article's plain stock row in the warehouse asked for.
const QString kStockJoin = QStringLiteral(
    "LEFT JOIN STOCK_ARMAZENS SA ON (SA.CODIGO=T.CODIGO AND SA.IS_NUMSERIE=0 AND SA.IS_REFERENCIA=0 "
    "AND SA.IS_LOTE=0 AND SA.ARMAZEM_ID=:ARMAZEM) ");

QString selectSql(bool comStock) {
    return comStock ? kSelectArtigos.arg(QStringLiteral("SA.STOCK, "), kStockJoin)
                    : kSelectArtigos.arg(QString(), QString());
}

} // namespace

TArtigosSearchForm::TArtigosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("ArtigosSearchForm"));
    setWindowTitle(QStringLiteral("PESQUISA DE ARTIGOS"));
    VerFichaBtn->setText(QStringLiteral("Abrir Ficha do Artigo"));
    tqTableQuery->setSelectSql(selectSql(false));
    FormCreate();
    TableType = TTableSearchType::tstArtigos;
    Filtro1FieldName = QStringLiteral("T.FAMILIA_ID");
    Filtro2FieldName = QStringLiteral("T.MARCA_PK");
    SetFiltro(1, QStringLiteral("Família:"), MasterdataSql("TableSearch_Artigos.SelectTabFamilias"));
    SetFiltro(2, QStringLiteral("Marca:"), MasterdataSql("TableSearch_Artigos.SelectTabMarcas"));
    bcIncSearch->clear();
    bcIncSearch->addItems({QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("ID")});
    bcIncSearch->setCurrentText(QStringLiteral("NOME"));
    SetColumns({{"CODIGO", "CÓDIGO"},
                {"CODIGO_ALTERNATIVO", "CÓDIGO ALTERNATIVO"},
                {"UNIDADE_ID", "UN."},
                {"PRECO_VENDA1", "PREÇO VENDA 1"},
                {"CLASSE_SAFT", "CLASSE"},
                {"TIPO_COMPOSTO", "TIPO de COMPOSTO"},
                {"TEM_NUMSERIES", "TEM Nºs DE SERIE?"},
                {"TEM_GRELHAS", "TEM GRELHAS?"},
                {"TEM_LOTES", "TEM LOTES?"},
                {"FORNECEDOR_ID", "FORNECEDOR"},
                {"MOVIMENTA_STOCK", "MOVIMENTA STOCK?"},
                {"CATEGORIA_ID", "CATEGORIA"},
                {"MARCA_PK", "MARCA"},
                {"FAMILIA_ID", "1ª FAMÍLIA"},
                {"SUB_FAMILIA_ID", "2ª FAMÍLIA"},
                {"NOME_SUB_FAMILIA", "NOME DA 2ª FAMÍLIA"},
                {"PRECO_VENDA2", "PREÇO VENDA 2", false},
                {"PRECO_VENDA3", "PREÇO VENDA 3", false},
                {"PRECO_VENDA4", "PREÇO VENDA 4", false},
                {"PRECO_VENDA5", "PREÇO VENDA 5", false},
                {"INACTIVO", "INACTIVO?", false},
                {"TIPO_ARTIGO", "TIPO ARTIGO", false},
                {"NOME_FAMILIA", "NOME DA 1ª FAMÍLIA", false},
                {"ID", nullptr, false},
                {"CODIGO_BARRAS1", nullptr, false}});
}

bool TArtigosSearchForm::Execute(const QString& ACodigo, QVariant& AID, qint64& ARecNo, bool AShowDlgButton,
                                 const QVariant& AArmazem) {
    SearchCodigo2.clear();
    SearchCodigo = ACodigo.toUpper();
    return Run(AID, ARecNo, AShowDlgButton, AArmazem);
}

bool TArtigosSearchForm::Execute2(const QString& ACodigo, QVariant& AID, qint64& ARecNo, bool AShowDlgButton,
                                  const QVariant& AArmazem) {
    SearchCodigo.clear();
    SearchCodigo2 = ACodigo.toUpper();
    return Run(AID, ARecNo, AShowDlgButton, AArmazem);
}

bool TArtigosSearchForm::Run(QVariant& AID, qint64& ARecNo, bool AShowDlgButton, const QVariant& AArmazem) {
    const bool comStock = AArmazem.isValid() && !AArmazem.isNull();
    tqTableQuery->close();
    SqlText = selectSql(comStock);
    tqTableQuery->setSelectSql(SqlText);
    _OrderBy = tqTableQuery->orderClause();
    if (comStock) tqTableQuery->setParam(QStringLiteral("ARMAZEM"), AArmazem);
    SetColumns({{"STOCK", nullptr, comStock}});
    SearchGrid->setColumnCustomizable(QStringLiteral("STOCK"), comStock);
    return RunSearch(QString(), AShowDlgButton, AID, ARecNo);
}

void TArtigosSearchForm::PreProcess() {
    // The prefix is bound, so "%" and "_" typed are plain characters, and STARTING WITH
    // can use the code's index.
    struct Prefix {
        const QString& text;
        const char* condition;
        const char* column;
    };
    for (const Prefix& p : {Prefix{SearchCodigo, "CODIGO", "T.CODIGO"},
                            Prefix{SearchCodigo2, "CODIGO2", "T.CODIGO_ALTERNATIVO"}}) {
        const QString name = QLatin1String(p.condition);
        if (!p.text.isEmpty()) {
            LastTabIndex = kTabTodos;
            const QString param = name + QStringLiteral("_PREFIXO");
            tqTableQuery->setCondition(
                name, QStringLiteral("(%1 STARTING WITH :%2)").arg(QLatin1String(p.column), param), true,
                {{param, p.text}});
            tqTableQuery->close();
            tqTableQuery->applyConditions();
        } else if (tqTableQuery->hasCondition(name)) {
            tqTableQuery->setConditionEnabled(name, false);
            tqTableQuery->applyConditions();
        }
    }
}

TArtigosSearchForm& EnsureArtigosSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TArtigosSearchForm>(dm);
}
