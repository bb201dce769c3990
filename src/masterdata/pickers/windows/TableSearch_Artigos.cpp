/*
 * Searches articles through the base picker, with an optional code prefix and an optional stock
 * column for one warehouse. Execute and Execute2 keep the code in one of two members and empty the
 * other; Run then chooses the select, binds the warehouse and calls RunSearch. The base calls back
 * PreProcess before the query is opened, and there the kept code becomes a bound condition. The
 * window is reused between calls, so each call has to undo what the previous one set.
 */
#include "masterdata/pickers/windows/TableSearch_Artigos.h"

#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>

namespace {

// The article's plain stock row in the warehouse asked for comes in with the stock.
QString selectSql(bool comStock) {
    return comStock ? MasterdataSql("TableSearch_Artigos.SelectArtigosComStock")
                    : MasterdataSql("TableSearch_Artigos.SelectArtigos");
}

} // namespace

TArtigosSearchForm::TArtigosSearchForm(TMyDM& dm, QWidget* parent) : TTableSearchForm(dm, parent) {
    setObjectName(QStringLiteral("ArtigosSearchForm"));
    setWindowTitle(QStringLiteral("PESQUISA DE ARTIGOS"));
    VerFichaBtn->setText(QStringLiteral("Abrir Ficha do Artigo"));
    // The select has to be in place before FormCreate, which records its text and order and adds
    // the named conditions.
    tqTableQuery->setSelectSql(selectSql(false));
    FormCreate();
    TableType = TTableSearchType::tstArtigos;
    Filtro1FieldName = QStringLiteral("T.FAMILIA_ID");
    Filtro2FieldName = QStringLiteral("T.MARCA_PK");
    SetFiltro(1, QStringLiteral("Família:"), MasterdataSql("TableSearch_Artigos.SelectTabFamilias"));
    SetFiltro(2, QStringLiteral("Marca:"), MasterdataSql("TableSearch_Artigos.SelectTabMarcas"));
    // FormCreate had already chosen "NOME", but clearing the combo loses that and refilling it
    // makes the first item, "CODIGO", current; so "NOME" is chosen again.
    bcIncSearch->clear();
    bcIncSearch->addItems({QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("ID")});
    bcIncSearch->setCurrentText(QStringLiteral("NOME"));
    // ID is hidden but stays in the select, because AcceptSelection reads the chosen row's ID from
    // the query.
    SetColumns({{.field = "CODIGO", .caption = "CÓDIGO"},
                {.field = "CODIGO_ALTERNATIVO", .caption = "CÓDIGO ALTERNATIVO"},
                {.field = "UNIDADE_ID", .caption = "UN."},
                {.field = "PRECO_VENDA1", .caption = "PREÇO VENDA 1"},
                {.field = "CLASSE_SAFT", .caption = "CLASSE"},
                {.field = "TIPO_COMPOSTO", .caption = "TIPO de COMPOSTO"},
                {.field = "TEM_NUMSERIES", .caption = "TEM Nºs DE SERIE?"},
                {.field = "TEM_GRELHAS", .caption = "TEM GRELHAS?"},
                {.field = "TEM_LOTES", .caption = "TEM LOTES?"},
                {.field = "FORNECEDOR_ID", .caption = "FORNECEDOR"},
                {.field = "MOVIMENTA_STOCK", .caption = "MOVIMENTA STOCK?"},
                {.field = "CATEGORIA_ID", .caption = "CATEGORIA"},
                {.field = "MARCA_PK", .caption = "MARCA"},
                {.field = "FAMILIA_ID", .caption = "1ª FAMÍLIA"},
                {.field = "SUB_FAMILIA_ID", .caption = "2ª FAMÍLIA"},
                {.field = "NOME_SUB_FAMILIA", .caption = "NOME DA 2ª FAMÍLIA"},
                {.field = "PRECO_VENDA2", .caption = "PREÇO VENDA 2", .visible = false},
                {.field = "PRECO_VENDA3", .caption = "PREÇO VENDA 3", .visible = false},
                {.field = "PRECO_VENDA4", .caption = "PREÇO VENDA 4", .visible = false},
                {.field = "PRECO_VENDA5", .caption = "PREÇO VENDA 5", .visible = false},
                {.field = "INACTIVO", .caption = "INACTIVO?", .visible = false},
                {.field = "TIPO_ARTIGO", .caption = "TIPO ARTIGO", .visible = false},
                {.field = "NOME_FAMILIA", .caption = "NOME DA 1ª FAMÍLIA", .visible = false},
                {.field = "ID", .visible = false},
                {.field = "CODIGO_BARRAS1", .visible = false}});
}

bool TArtigosSearchForm::Execute(const QString& ACodigo, QVariant& AID, qint64& ARecNo, bool AShowDlgButton,
                                 const QVariant& AArmazem) {
    // The other code is emptied because PreProcess would otherwise still apply the prefix of an
    // earlier Execute2.
    SearchCodigo2.clear();
    // STARTING WITH distinguishes case, so "ab1" is searched as "AB1".
    SearchCodigo = ACodigo.toUpper();
    return Run(AID, ARecNo, AShowDlgButton, AArmazem);
}

// Same as Execute, but the prefix is compared with CODIGO_ALTERNATIVO.
bool TArtigosSearchForm::Execute2(const QString& ACodigo, QVariant& AID, qint64& ARecNo, bool AShowDlgButton,
                                  const QVariant& AArmazem) {
    SearchCodigo.clear();
    SearchCodigo2 = ACodigo.toUpper();
    return Run(AID, ARecNo, AShowDlgButton, AArmazem);
}

bool TArtigosSearchForm::Run(QVariant& AID, qint64& ARecNo, bool AShowDlgButton, const QVariant& AArmazem) {
    // An invalid or null warehouse means a search without stock.
    const bool comStock = AArmazem.isValid() && !AArmazem.isNull();
    tqTableQuery->close();
    // The select changes with the warehouse, so the text and order recorded by FormCreate are
    // recorded again to match it.
    SqlText = selectSql(comStock);
    tqTableQuery->setSelectSql(SqlText);
    _OrderBy = tqTableQuery->orderClause();
    // Set after the select that holds the parameter, and only for the select with stock.
    if (comStock) tqTableQuery->setParam(QStringLiteral("ARMAZEM"), AArmazem);
    // Without a warehouse the column is hidden and cannot be brought back by the user.
    SetColumns({{.field = "STOCK", .visible = comStock, .customizable = comStock}});
    return RunSearch(QString(), AShowDlgButton, AID, ARecNo);
}

void TArtigosSearchForm::PreProcess() {
    // The prefix is bound, so "%" and "_" typed are plain characters, and STARTING WITH
    // can use the code's index.
    struct Prefix {
        const QString& text;
        const char* condition;
        const char* column;
        const char* field;
    };
    // Execute("ab1") gives (T.CODIGO STARTING WITH :CODIGO_PREFIXO) with the value "AB1"; the
    // second pass finds SearchCodigo2 empty and switches off any CODIGO2 condition left behind.
    for (const Prefix& p : {Prefix{SearchCodigo, "CODIGO", "T.CODIGO", "CODIGO"},
                            Prefix{SearchCodigo2, "CODIGO2", "T.CODIGO_ALTERNATIVO", "CODIGO_ALTERNATIVO"}}) {
        const QString name = QLatin1String(p.condition);
        if (!p.text.isEmpty()) {
            // A code says nothing about the first letter of the name, so the search starts on "#".
            // ExecuteSearch reads LastTabIndex after this hook.
            LastTabIndex = kTabTodos;
            const QString param = name + QStringLiteral("_PREFIXO");
            // A prefix longer than the column starts no code (nor may it be bound to it).
            const kv::Field* f = tqTableQuery->findField(QLatin1String(p.field));
            // With a column of 20 characters, a prefix of 25 gives (1 = 0) and no parameters, so
            // the list is empty instead of the binding failing. A field that is missing or has no
            // size skips the check.
            const bool nenhum = f && f->size() > 0 && p.text.size() > f->size();
            tqTableQuery->setCondition(
                name,
                nenhum ? QStringLiteral("(1 = 0)")
                       : QStringLiteral("(%1 STARTING WITH :%2)").arg(QLatin1String(p.column), param),
                true, nenhum ? QVariantMap{} : QVariantMap{{param, p.text}});
            tqTableQuery->close();
            tqTableQuery->applyConditions();
        } else if (tqTableQuery->hasCondition(name)) {
            // The condition outlives the search that added it and would still narrow this one.
            tqTableQuery->setConditionEnabled(name, false);
            tqTableQuery->applyConditions();
        }
    }
}

TArtigosSearchForm& EnsureArtigosSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TArtigosSearchForm>(dm);
}
