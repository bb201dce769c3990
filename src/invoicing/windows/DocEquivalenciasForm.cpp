/*
 * Shows the equivalent codes of a document line's article in a read-only grid. The constructor
 * prepares two datasets, one for the article's name and one for the list, and binds the list to a
 * fixed set of columns. Execute loads the user's layout, opens both datasets for the line's code
 * and warehouse and shows the window; on leaving, it closes them and saves the layout.
 */
#include "invoicing/windows/DocEquivalenciasForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/EnsureForm.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/GridViewLayout.h"

#include <QVBoxLayout>
#include <algorithm>

using kv::ui::TGridView;
using kv::ui::TGridViewColumn;

namespace {

// Built once, on first use, and shared from then on; a user's own widths and order belong to the
// grid, not to this definition.
const TGridView& Vista() {
    static const TGridView v = [] {
        TGridView g;
        g.keyField = QStringLiteral("GUID");
        g.previewColumn = QStringLiteral("OUTRAS_REFERENCIAS");
        const std::initializer_list<std::tuple<const char*, const char*, bool>> colunas = {
            {"CODIGO", "CÓDIGO EQUIVALENTE", true},
            {"ARTIGO_ID", "ARTIGO", false},
            {"NOME", "NOME do ARTIGO", true},
            {"STOCK", "STOCK", true},
            {"MARCA_PK", "MARCA", true},
            {"DESIGNACAO", "DESIGNAÇÃO da MARCA", true},
            {"FORNECEDOR_ID", "FORNECEDOR", true},
            {"PRECO_CUSTO", "PREÇO CUSTO", true},
            {"PRECO_COMPRA", "PREÇO COMPRA", true},
            {"DESCONTO1", "DESCONTO 1 (%)", true},
            {"DESCONTO2", "DESCONTO 2 (%)", true},
            {"DESCONTO3", "DESCONTO 3 ($)", true},
            {"PRECO_COMPRA_LIQUIDO", "PREÇO COMPRA LIQUIDO", true},
            {"PRAZO_ENTREGA", "PRAZO ENTREGA", true},
            {"COND_PAG_ID", "COND. PAGAMENTO", true},
            {"FORMA_PAG_ID", "FORMA PAGAMENTO", true},
            {"GUID", "GUID", false}};
        for (const auto& [campo, caption, visivel] : colunas) {
            TGridViewColumn c;
            c.field = QString::fromLatin1(campo);
            c.caption = QString::fromUtf8(caption);
            c.visible = visivel;
            c.readOnly = true;
            // Room for the caption.
            c.width = std::max(70, int(c.caption.size()) * 8 + 16);
            g.add(c);
        }
        return g;
    }();
    return v;
}

} // namespace

TDocEquivalenciasForm::TDocEquivalenciasForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TDocEquivalenciasForm"));
    ibtArtigos = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtArtigos->setSelectSql(InvoicingSql("DocEquivalencias.Artigo"));
    ibtEquivalentes = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtEquivalentes->setSelectSql(InvoicingSql("DocEquivalencias.Equivalentes"));
    // The view places the select's fields, which must be known before it opens.
    ibtEquivalentes->prepareFields();
    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("EquivalentesGrid"));
    Grid->setReadOnly(true);
    Grid->setSortingAllowed(false);
    kv::ui::AssignView(*Grid, Vista(), ibtEquivalentes);
    // The equivalent codes that are articles of their own stand out (the joined article's
    // name is there; ARTIGO_ID is the line's article on every row).
    Grid->styleModel()->cellStyle = [this](int row, const QString&) {
        // Looked up on each call because AbrirEquivalencias may exchange the select; without the
        // field no row is highlighted.
        const int f = ibtEquivalentes->fieldIndex(QStringLiteral("NOME"));
        return f >= 0 && !ibtEquivalentes->displayValue(row, f).isNull() ? QStringLiteral("cxStyleRealce")
                                                                         : QString();
    };
    BodyLayout()->addWidget(Grid);
    resize(900, 380);
}

// One file per user, since the path is taken from UserID.
QString TDocEquivalenciasForm::FicheiroLayout() const {
    return DataModule().GetUserDefsPath(DataModule().UserID) + QStringLiteral("_DocEquivalenciasForm.ini");
}

// Closes both datasets before changing select and parameters, then opens the article for the
// caption and the list for the grid. An unknown article leaves the caption empty, but the list is
// still opened.
void TDocEquivalenciasForm::AbrirEquivalencias(int armazem, const QString& codigo) {
    ibtArtigos->close();
    ibtEquivalentes->close();
    const QString sql = InvoicingSql(AmbosSentidos ? "DocEquivalencias.EquivalentesAmbos"
                                                   : "DocEquivalencias.Equivalentes");
    // Set again only when AmbosSentidos has changed the choice since the last opening. Both
    // selects feed the same grid columns.
    if (ibtEquivalentes->selectSql() != sql) ibtEquivalentes->setSelectSql(sql);
    ibtArtigos->setParam(QStringLiteral("CODIGO"), codigo);
    ibtArtigos->open();
    setWindowTitle(ibtArtigos->isEmpty() ? QString() : ibtArtigos->value(QStringLiteral("NOME")).toString());
    ibtEquivalentes->setParam(QStringLiteral("CODIGO"), codigo);
    ibtEquivalentes->setParam(QStringLiteral("ARMAZEM"), armazem);
    ibtEquivalentes->open();
    const std::pair<const char*, const char*> formatos[] = {{"PRECO_CUSTO", "#,##0.000000"},
                                                            {"PRECO_COMPRA", "#,##0.000000"},
                                                            {"PRECO_COMPRA_LIQUIDO", "#,##0.000000"},
                                                            {"DESCONTO3", "#,##0.000000"},
                                                            {"DESCONTO1", "#,##0.0000"},
                                                            {"DESCONTO2", "#,##0.0000"},
                                                            {"LASTCHANGE", "yyyy-MM-dd HH:mm:ss"}};
    // Applied after each opening, and fields the select lacks are skipped. DESCONTO3 is an amount
    // and has six decimals like the prices; the two percentages have four, so 12.5 shows as
    // 12.5000.
    for (const auto& [campo, formato] : formatos)
        if (kv::Field* f = ibtEquivalentes->findField(QString::fromLatin1(campo)))
            f->setDisplayFormat(QString::fromLatin1(formato));
}

bool TDocEquivalenciasForm::Execute(kv::DataSet* ATblDocLinhas) {
    const QString ficheiro = FicheiroLayout();
    // Comes before any return, because the guard below writes the grid's layout back even when
    // there are no lines.
    kv::ui::LoadTableViewFromIni(Grid, ficheiro);
    // The layout is kept however the list ends.
    struct Fim {
        TDocEquivalenciasForm* f;
        QString ficheiro;
        // Runs on every way out, including an exception: the datasets are closed first, then the
        // grid's layout is saved.
        ~Fim() {
            f->ibtArtigos->close();
            f->ibtEquivalentes->close();
            kv::ui::SaveTableViewToIni(f->Grid, ficheiro);
        }
    } fim{this, ficheiro};
    fTblDocLinhas = ATblDocLinhas;
    if (!fTblDocLinhas) return false;
    AbrirEquivalencias(fTblDocLinhas->value(QStringLiteral("ARMAZEM")).toInt(),
                       fTblDocLinhas->value(QStringLiteral("CODIGO")).toString());
    // How the window was closed does not matter, as nothing is chosen in it.
    ShowModal();
    return false;
}

TDocEquivalenciasForm* EnsureDocEquivalenciasForm() {
    return EnsureCompanyForm<TDocEquivalenciasForm>();
}
