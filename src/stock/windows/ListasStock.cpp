/*
 * Describes the lists and pickers of stock-related documents mostly as data: a constant row for a
 * family of documents carries its titles, picker condition, SQL functions, column function and
 * editor key. The window classes add only constructors that hand a row to TFastListDocsForm, and a
 * list and its picker share one row, so an edit to that row reaches both. The functions in the
 * rows run when the base form calls them, and the column functions reshape the view they are
 * given. RegisterListasStock then makes the windows known by name, the pickers by category, and
 * the reprint lists by category.
 */
#include "stock/windows/ListasStock.h"

#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "invoicing/engine/RePrintDocs.h"
#include "stock/StockSql.h"

namespace {

using kv::ui::TGridView;
using kv::ui::TGridViewColumn;

// A function rather than a string constant, so the static rows below hold the function and
// StockSql is asked for the text only when it is called, not while the program's statics are being
// built.
QString SelectEncsCli() {
    return StockSql("ListasStock.EncomendasClientes");
}
QString SelectEncsFor() {
    return StockSql("ListasStock.EncomendasFornecedores");
}
// Both the warehouse row and the works row use this select; the rows differ in number, titles,
// columns and editor key.
QString SelectDocStocks() {
    return StockSql("ListasStock.DocStocks");
}
QString SelectProducoes() {
    return StockSql("ListasStock.Producoes");
}
QString SelectInventarios() {
    return StockSql("ListasStock.Inventarios");
}
// The state of a listed document, from its own table (not DOCUMENTOS).
QString EstadoEncomenda() {
    return StockSql("ListasStock.EstadoEncomenda");
}
QString EstadoDocStock() {
    return StockSql("ListasStock.EstadoDocStock");
}
QString EstadoProducao() {
    return StockSql("ListasStock.EstadoProducao");
}
QString EstadoInventario() {
    return StockSql("ListasStock.EstadoInventario");
}

// Field and lookup names are read as Latin-1 and captions and bands as UTF-8, because the captions
// carry accents, as in "SITUAÇÃO". Members not set here, such as width, keep the defaults of
// TGridViewColumn, and a caller that needs another value sets it on the returned copy.
TGridViewColumn coluna(const char* campo, const char* legenda, const char* banda, bool visivel = true,
                       const char* lista = "", bool caixa = false) {
    TGridViewColumn c;
    c.field = QString::fromLatin1(campo);
    c.caption = QString::fromUtf8(legenda);
    c.band = QString::fromUtf8(banda);
    c.visible = visivel;
    c.lookup = QString::fromLatin1(lista);
    c.checkBox = caixa;
    return c;
}

// Hidden, and out of the column chooser for good.
void fora(TGridView& v, std::initializer_list<const char*> campos) {
    // A name the view does not have is skipped, so a list of names may go beyond the columns of
    // the view at hand.
    for (const char* f : campos)
        if (TGridViewColumn* c = v.column(QString::fromLatin1(f))) {
            c->visible = false;
            c->customizable = false;
        }
}

void ColunasEncomendas(TGridView& v) {
    // The situation and what is still to deliver, next to the document.
    int i = 0;
    while (i < v.columns.size() && v.columns[i].field != QLatin1String("TOTAL")) ++i;
    // With "TOTAL" at index 9 of 12 columns, i becomes 10 and the new columns start there. Without
    // "TOTAL" the search stops at 12, and the limit turns 13 back into 12, so they go at the end
    // instead of past it.
    i = std::min<int>(i + 1, int(v.columns.size()));
    for (TGridViewColumn c :
         {coluna("SITUACAO", "SITUAÇÃO", "ESTADO", true, "EditRepository_Estado_Encomendas"),
          coluna("QTD_TOTAL", "QTD. TOTAL", "ESTADO"), coluna("QTD_SATISFEITA", "QTD. SATISFEITA", "ESTADO"),
          coluna("PER_SATISFEITA", "% SATISFEITA", "ESTADO"),
          coluna("QTD_PENDENTE", "QTD. PENDENTE", "ESTADO"),
          coluna("PER_PENDENTE", "% PENDENTE", "ESTADO")}) {
        // The loop variable is a copy, since the elements of an initializer list are constant; the
        // width is therefore set before the copy goes into the view.
        if (c.field == QLatin1String("SITUACAO")) c.width = 170; // "Parcialmente satisfeito"
        // Advancing i with each insertion keeps the columns in the order written; a fixed i would
        // reverse them.
        v.columns.insert(i++, c);
    }
}

// Adapts the common document view to stock documents: the amounts taken out by fora leave the
// chooser too, and the works columns depend on the variant. Call it once per view, because it adds
// columns without looking for ones already there.
void ColunasDocStocks(TGridView& v, bool obras) {
    fora(v, {"T_ILIQUIDO", "T_DESCONTO", "T_DESCONTO_FINAL", "T_LIQUIDO", "T_IVA", "NIF"});
    // Here the columns are used directly, without the test that fora makes, so the view passed in
    // must contain both works columns.
    if (obras)
        for (const char* f : {"OBRA_ID", "NOME_OBRA"}) v.column(QString::fromLatin1(f))->visible = true;
    else
        fora(v, {"OBRA_ID", "NOME_OBRA"});
    v.add(coluna("ARMAZEM_ID", "ARMAZÉM", "DIVERSOS"));
    v.add(coluna("NOME_ARMAZEM", "NOME DO ARMAZÉM", "DIVERSOS"));
    v.add(coluna("TIPO_STK", "TIPO STOCK", "DIVERSOS", true, "EditRepository_TipoStock"));
    // The delivery states: boxes the filter row filters by.
    for (const auto& [estado, legenda] :
         {std::pair{"EXPEDIDO", "EXPEDIDO"}, std::pair{"RECEBIDO", "RECEBIDO"},
          std::pair{"VERIFICADO", "VERIFICADO"}, std::pair{"CONFIRMADO", "CONFIRMADO"}}) {
        // Each state gives three columns: EXPEDIDO becomes the box "EXPEDIDO?", then EXPEDIDO_POR
        // and EXPEDIDO_EM, making twelve for the four states. The joined names are temporaries
        // that live until the end of their statement, which is long enough because coluna copies
        // them into QStrings.
        const QByteArray e(estado), l(legenda);
        v.add(coluna(e.constData(), (l + "?").constData(), "ESTADOS", true, "", true));
        v.add(coluna((e + "_POR").constData(), (l + " POR").constData(), "ESTADOS"));
        v.add(coluna((e + "_EM").constData(), (l + " EM").constData(), "ESTADOS"));
    }
}
// The rows store a function that takes the view alone, so this and the next function fix the works
// flag for their family.
void ColunasDocStocksArmz(TGridView& v) {
    ColunasDocStocks(v, false);
}
void ColunasDocStocksObra(TGridView& v) {
    ColunasDocStocks(v, true);
}

// The numeric entity gives way to the client's text key: ENTIDADE_ID is hidden and CLIENTE_PK is
// shown as the client, while NOME_ENTIDADE stays under a new caption. The production costs go in
// the band "VALORES", whose document amounts other than the total are hidden here.
void ColunasProducoes(TGridView& v) {
    fora(v, {"T_ILIQUIDO", "T_DESCONTO", "T_DESCONTO_FINAL", "T_LIQUIDO", "T_IVA", "OBRA_ID", "NOME_OBRA",
             "ENTIDADE_ID"});
    v.column(QStringLiteral("NOME_ENTIDADE"))->caption = QStringLiteral("NOME DO CLIENTE");
    v.add(coluna("REF_ARTIGO", "ARTIGO", "DIVERSOS"));
    v.add(coluna("NOME_ARTIGO", "NOME DO ARTIGO", "DIVERSOS"));
    v.add(coluna("CLIENTE_PK", "CLIENTE", "DIVERSOS"));
    v.add(coluna("TECNICO_PK", "TÉCNICO", "DIVERSOS"));
    v.add(coluna("NOME_TECNICO", "NOME DO TÉCNICO", "DIVERSOS"));
    // Added but not shown at first; unlike the columns given to fora, its customizable flag is
    // left as it was.
    v.add(coluna("REFERENCIA", "REFERÊNCIA", "DIVERSOS", false));
    v.add(coluna("CUSTO_ARTIGOS", "ARTIGOS", "VALORES"));
    v.add(coluna("CUSTO_MAO_OBRA", "MÃO DE OBRA", "VALORES"));
}

// An inventory shows no entity, works or amounts, so even "TOTAL", which the other families keep,
// is taken out here.
void ColunasInventarios(TGridView& v) {
    v.column(QStringLiteral("NUMERO"))->caption = QString::fromUtf8("NÚMERO");
    fora(v, {"ENTIDADE_ID", "NOME_ENTIDADE", "NIF", "OBRA_ID", "NOME_OBRA", "T_ILIQUIDO", "T_DESCONTO",
             "T_DESCONTO_FINAL", "T_LIQUIDO", "T_IVA", "TOTAL"});
    v.column(QStringLiteral("BARCODE"))->visible = true;
}

// Closed orders not yet fully satisfied; closed stock documents and productions.
const char* const kEncomendasAbertas = "(V.ESTADO=1) AND (V.SITUACAO=0 OR V.SITUACAO=1)";
// Both conditions qualify their fields with V, so a select used with them must keep that alias. An
// order with ESTADO 1 and SITUACAO 2 fails the first condition but would pass this one.
const char* const kFechados = "(V.ESTADO=1)";

using F = TFastListDocsForm::Familia;
// The values are matched to the members of Familia by position, so a member added or moved there
// means changing all six rows. The editor key must be the one under which the editor window is
// registered.
const F kEncsCli{true,
                 4,
                 "LISTAGEM RÁPIDA DE ENCOMENDAS DE CLIENTES",
                 "Selecção de Encomendas de Clientes",
                 kEncomendasAbertas,
                 nullptr,
                 SelectEncsCli,
                 ColunasEncomendas,
                 "CreateEncomendasCliForm",
                 true,
                 nullptr,
                 nullptr,
                 EstadoEncomenda};
// Shares number 4, the condition, the columns and the state SQL with the customers' row; the first
// flag, the titles, the select and the editor key tell the two apart.
const F kEncsFor{false,
                 4,
                 "LISTAGEM RÁPIDA DE ENCOMENDAS A FORNECEDORES",
                 "Selecção de Encomendas de Fornecedores",
                 kEncomendasAbertas,
                 nullptr,
                 SelectEncsFor,
                 ColunasEncomendas,
                 "CreateEncomendasForForm",
                 true,
                 nullptr,
                 nullptr,
                 EstadoEncomenda};
const F kDocStocksArmz{true,
                       6,
                       "LISTAGEM RÁPIDA DE ENTRADAS E SAÍDAS DE ARMAZÉM",
                       "Selecção de Entradas e Saídas de Armazém",
                       kFechados,
                       nullptr,
                       SelectDocStocks,
                       ColunasDocStocksArmz,
                       "CreateMovStocksArmzForm",
                       false,
                       nullptr,
                       nullptr,
                       EstadoDocStock};
const F kDocStocksObra{false,
                       7,
                       "LISTAGEM RÁPIDA DE ENTRADAS E SAÍDAS DE OBRAS",
                       "Selecção de Entradas e Saídas de Obras",
                       kFechados,
                       nullptr,
                       SelectDocStocks,
                       ColunasDocStocksObra,
                       "CreateMovStocksObrasForm",
                       false,
                       nullptr,
                       nullptr,
                       EstadoDocStock};
// Productions carry the client's text key: the picker's entity is matched there.
const F kProducoes{true,
                   9,
                   "LISTAGEM RÁPIDA DE ORDENS DE PRODUÇÃO",
                   "Selecção de Produções",
                   kFechados,
                   nullptr,
                   SelectProducoes,
                   ColunasProducoes,
                   "CreateProducoesForm",
                   false,
                   "CLIENTE_PK",
                   nullptr,
                   EstadoProducao};
// The picker's title and condition are empty because no picker class is built on this row.
const F kInventarios{true,
                     11,
                     "LISTAGEM RÁPIDA DE DOCUMENTOS DE INVENTÁRIO",
                     "",
                     "",
                     nullptr,
                     SelectInventarios,
                     ColunasInventarios,
                     "CreateDocInventariosForm",
                     false,
                     nullptr,
                     nullptr,
                     EstadoInventario};

} // namespace

// The class name is also passed as text through #Nome, so the name the base form receives cannot
// drift from the class.
#define KV_LISTA_STOCK_CTOR(Nome, familia, picker)                                                           \
    Nome::Nome(TMyDM& dm, QWidget* parent) : TFastListDocsForm(dm, parent, familia, picker, #Nome) {}

// The last argument is false for a list and true for a picker; six rows give eleven windows, as
// inventories have only the list.
KV_LISTA_STOCK_CTOR(TFastListEncsCliForm, kEncsCli, false)
KV_LISTA_STOCK_CTOR(TFastListEncsForForm, kEncsFor, false)
KV_LISTA_STOCK_CTOR(TFastListDocStocksArmzForm, kDocStocksArmz, false)
KV_LISTA_STOCK_CTOR(TFastListDocStocksObraForm, kDocStocksObra, false)
KV_LISTA_STOCK_CTOR(TFastListProducoesForm, kProducoes, false)
KV_LISTA_STOCK_CTOR(TFastListDocInventariosForm, kInventarios, false)
KV_LISTA_STOCK_CTOR(TSelectEncsCliForm, kEncsCli, true)
KV_LISTA_STOCK_CTOR(TSelectEncsForForm, kEncsFor, true)
KV_LISTA_STOCK_CTOR(TSelectDocStocksArmzForm, kDocStocksArmz, true)
KV_LISTA_STOCK_CTOR(TSelectDocStocksObraForm, kDocStocksObra, true)
KV_LISTA_STOCK_CTOR(TSelectProducoesForm, kProducoes, true)
#undef KV_LISTA_STOCK_CTOR

TFastListDocsBaseForm* GetSelectEncsCliForm() {
    // The getters return the base type so that all five fit the one callback type
    // RegisterSelectDocsForm takes.
    return EnsureCompanyForm<TSelectEncsCliForm>();
}
TFastListDocsBaseForm* GetSelectEncsForForm() {
    return EnsureCompanyForm<TSelectEncsForForm>();
}
TFastListDocsBaseForm* GetSelectDocStocksArmzForm() {
    return EnsureCompanyForm<TSelectDocStocksArmzForm>();
}
TFastListDocsBaseForm* GetSelectDocStocksObraForm() {
    return EnsureCompanyForm<TSelectDocStocksObraForm>();
}
TFastListDocsBaseForm* GetSelectProducoesForm() {
    return EnsureCompanyForm<TSelectProducoesForm>();
}

// Gives other lists access to ColunasEncomendas, which is local to this source. Call it when the
// view already has "TOTAL", or the band goes after the last column.
void ColunasSituacaoEncomendas(kv::ui::TGridView& v) {
    ColunasEncomendas(v);
}

void RegisterListasStock() {
    const auto vida = TWindowLifetime::PerCompany;
    // The key repeats the class name, and callers open the list by this text, so renaming a class
    // means changing its key and those callers together.
    RegisterWindow<TFastListEncsCliForm>(QStringLiteral("TFastListEncsCliForm"), vida, true);
    RegisterWindow<TFastListEncsForForm>(QStringLiteral("TFastListEncsForForm"), vida, true);
    RegisterWindow<TFastListDocStocksArmzForm>(QStringLiteral("TFastListDocStocksArmzForm"), vida, true);
    RegisterWindow<TFastListDocStocksObraForm>(QStringLiteral("TFastListDocStocksObraForm"), vida, true);
    RegisterWindow<TFastListProducoesForm>(QStringLiteral("TFastListProducoesForm"), vida, true);
    RegisterWindow<TFastListDocInventariosForm>(QStringLiteral("TFastListDocInventariosForm"), vida, true);
    // The flag picks the side: for category 4, false gives customers' orders and true suppliers'.
    // Categories 6, 7 and 9 have a single picker, registered under both values so that a lookup
    // from either side finds it.
    RegisterSelectDocsForm(4, false, GetSelectEncsCliForm);
    RegisterSelectDocsForm(4, true, GetSelectEncsForForm);
    RegisterSelectDocsForm(6, false, GetSelectDocStocksArmzForm);
    RegisterSelectDocsForm(6, true, GetSelectDocStocksArmzForm);
    RegisterSelectDocsForm(7, false, GetSelectDocStocksObraForm);
    RegisterSelectDocsForm(7, true, GetSelectDocStocksObraForm);
    RegisterSelectDocsForm(9, false, GetSelectProducoesForm);
    RegisterSelectDocsForm(9, true, GetSelectProducoesForm);
    // The batch reprint's lists of closed documents.
    kv::RegistarListaReimpressao(4, [](int destino) {
        // Destination 0 gives the customers' orders, and any other value the suppliers'.
        return StockSql(destino == 0 ? "Reimpressao.EncomendasCli" : "Reimpressao.EncomendasFor");
    });
    // Warehouse and works documents share one reprint list, so the destination is ignored.
    for (int categoria : {6, 7})
        kv::RegistarListaReimpressao(categoria, [](int) { return StockSql("Reimpressao.DocStocks"); });
    kv::RegistarListaReimpressao(9, [](int) { return StockSql("Reimpressao.Producoes"); });
    // Inventories can be reprinted in a batch although they have no picker.
    kv::RegistarListaReimpressao(11, [](int) { return StockSql("Reimpressao.Inventarios"); });
}
