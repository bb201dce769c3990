/*
 * Turns a typed code into an article by running one parameterised query, in a form whose two
 * derived kinds differ in query, parameter name, article field, caption and columns. The free
 * functions at the end get their window from EnsureCompanyForm and pass the code to Execute.
 * Execute opens the query, settles zero or one row without showing the window, and shows the grid
 * when there are more. A double-click then puts the article in fArtigo and accepts the dialog,
 * which hands control back to Execute.
 */
#include "invoicing/windows/SearchCodigosForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/EnsureForm.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using kv::ui::TGridView;
using kv::ui::TGridViewColumn;

namespace {

// Captions are decoded as UTF-8 before they are measured, so an accented letter counts as one
// character. "CÓDIGO" asks for 6 * 8 + 16 = 64 and gets the minimum of 70; "DESCONTO 1 (%)" gets
// 14 * 8 + 16 = 128.
TGridView Colunas(std::initializer_list<std::pair<const char*, const char*>> colunas, const char* chave) {
    TGridView v;
    v.keyField = QString::fromLatin1(chave);
    for (const auto& [campo, caption] : colunas) {
        TGridViewColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromUtf8(caption);
        // Room for the caption.
        c.width = std::max(70, int(c.caption.size()) * 8 + 16);
        v.add(c);
    }
    return v;
}

const TGridView& VistaEquivalencias() {
    static const TGridView v = Colunas({{"ARTIGO_ID", "ARTIGO"},
                                        {"NOME", "NOME"},
                                        {"CODIGO", "CÓDIGO EQUIVALENTE"},
                                        {"FORNECEDOR_ID", "FORNECEDOR"},
                                        {"PRECO_CUSTO", "PREÇO CUSTO"},
                                        {"PRECO_COMPRA", "PREÇO COMPRA"},
                                        {"DESCONTO1", "DESCONTO 1 (%)"},
                                        {"DESCONTO2", "DESCONTO 2 (%)"},
                                        {"DESCONTO3", "DESCONTO 3 ($)"},
                                        {"PRECO_COMPRA_LIQUIDO", "PREÇO COMPRA LIQUIDO"},
                                        {"PRAZO_ENTREGA", "PRAZO ENTREGA"},
                                        {"COND_PAG_ID", "COND. PAGAMENTO"},
                                        {"FORMA_PAG_ID", "FORMA PAGAMENTO"}},
                                       "ARTIGO_ID");
    return v;
}

// The article is read from CODIGO here, while in the equivalents list CODIGO is the equivalent
// code and the article comes from ARTIGO_ID.
const TGridView& VistaAlternativos() {
    static const TGridView v = Colunas(
        {{"CODIGO", "CÓDIGO"}, {"NOME", "NOME"}, {"CODIGO_ALTERNATIVO", "CÓDIGO ALTERNATIVO"}, {"ID", "ID"}},
        "CODIGO");
    return v;
}

} // namespace

TSearchCodigosForm::TSearchCodigosForm(TMyDM& dm, QWidget* parent, const QString& sql,
                                       const QString& parametro, const QString& campoArtigo,
                                       const QString& caption, const TGridView& view)
    : TContentForm(dm, parent), m_parametro(parametro), m_campoArtigo(campoArtigo) {
    setWindowTitle(caption);
    ibtCodigos = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtCodigos->setSelectSql(sql);
    // The view places the select's fields, which must be known before it opens.
    ibtCodigos->prepareFields();
    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setReadOnly(true);
    kv::ui::AssignView(*Grid, view, ibtCodigos);
    BodyLayout()->addWidget(Grid);
    // Takes the dataset's current record, not the clicked index. The empty check keeps a
    // double-click without rows from accepting the dialog with no article.
    connect(Grid->view(), &QTableView::doubleClicked, this, [this] {
        if (ibtCodigos->isEmpty()) return;
        fArtigo = ibtCodigos->value(m_campoArtigo).toString();
        accept();
    });
    resize(760, 320);
}

QString TSearchCodigosForm::Execute(const QString& ACodigo) {
    fArtigo.clear();
    // Closes the query on every way out. The return value is built before this destructor runs, so
    // the field is still readable in the return statements below.
    struct Fechar {
        kv::FibDataSet* q;
        ~Fechar() { q->close(); }
    } fechar{ibtCodigos};
    ibtCodigos->close();
    ibtCodigos->setParam(m_parametro, ACodigo);
    ibtCodigos->open();
    // The row count decides between the three outcomes, so the rows are fetched in full before
    // counting.
    ibtCodigos->fetchAll();
    const int linhas = ibtCodigos->recordCount();
    // A single match leaves fArtigo empty: callers must use the returned value, not the field.
    if (linhas == 1) return ibtCodigos->value(m_campoArtigo).toString();
    if (linhas == 0) return {};
    Grid->view()->setFocus();
    return ShowModal() == QDialog::Accepted ? fArtigo : QString();
}

// The parameter name has to be the one used in the SQL text: CODIGO here, C for the alternatives.
TSearchEquivalenciasForm::TSearchEquivalenciasForm(TMyDM& dm, QWidget* parent)
    : TSearchCodigosForm(dm, parent, InvoicingSql("SearchEquivalencias.Equivalentes"),
                         QStringLiteral("CODIGO"), QStringLiteral("ARTIGO_ID"),
                         QStringLiteral("Pesquisa de Equivalências"), VistaEquivalencias()) {
    setObjectName(QStringLiteral("TSearchEquivalenciasForm"));
}

TSearchAlternativosForm::TSearchAlternativosForm(TMyDM& dm, QWidget* parent)
    : TSearchCodigosForm(dm, parent, InvoicingSql("SearchAlternativos.Alternativos"), QStringLiteral("C"),
                         QStringLiteral("CODIGO"), QStringLiteral("Pesquisa de Códigos Alternativos"),
                         VistaAlternativos()) {
    setObjectName(QStringLiteral("TSearchAlternativosForm"));
}

TSearchEquivalenciasForm* EnsureSearchEquivalenciasForm() {
    return EnsureCompanyForm<TSearchEquivalenciasForm>();
}

TSearchAlternativosForm* EnsureSearchAlternativosForm() {
    return EnsureCompanyForm<TSearchAlternativosForm>();
}

// Without a window the answer is empty, the same as for a code that matches nothing.
QString PesquisarEquivalencias(const QString& ACodigo) {
    TSearchEquivalenciasForm* f = EnsureSearchEquivalenciasForm();
    return f ? f->Execute(ACodigo) : QString();
}

QString PesquisarAlternativos(const QString& ACodigo) {
    TSearchAlternativosForm* f = EnsureSearchAlternativosForm();
    return f ? f->Execute(ACodigo) : QString();
}
