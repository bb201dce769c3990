/*
 * Shows the article price list and the promotions on two tabs, each a grid over its own data set,
 * and runs bulk price and VAT changes over the list. The constructor prepares the data sets,
 * ribbon and grids without opening anything; Execute checks the rights, restores the grid layouts,
 * opens the data and shows the window hosted or modal. Grid columns find their look-up lists by
 * name in a shared registry, which OpenFiles fills from the small look-up data sets. The bulk
 * commands share RunBulk, which saves a pending edit, calls the engine and rereads the list if the
 * engine asks for it. Commands that serve both tabs go through ActiveDataSet and ActiveGrid.
 */
#include "masterdata/articles/windows/GestaoPrecosForm.h"

#include "masterdata/MasterdataSql.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/GridUtils.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/windows/FormHoster.h"
#include "masterdata/pickers/windows/FiltroAvancadoDlg.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

namespace {

// Keys of the lists in the application-wide look-up registry. A column shows a list only by naming
// its key, so registration and column must use the same constant; the common prefix keeps them
// apart from other windows' lists.
const QString kTipoArtigoList = QStringLiteral("GestaoPrecosTipoArtigo");
const QString kTipoCompostoList = QStringLiteral("GestaoPrecosTipoComposto");
const QString kIvasList = QStringLiteral("GestaoPrecosIvas");
const QString kMarcasList = QStringLiteral("GestaoPrecosMarcas");
const QString kTiposClienteList = QStringLiteral("GestaoPrecosTiposCliente");
const QString kSeriesList = QStringLiteral("GestaoPrecosSeries");
const QString kGenerosList = QStringLiteral("GestaoPrecosGeneros");
const QString kCategoriasList = QStringLiteral("GestaoPrecosCategorias");
const QString kTipoPontosList = QStringLiteral("GestaoPrecosTipoPontos");

// The engine of the commands, with the hourglass while it works.
TGestaoPrecos engineOf(TMyDM& dm) {
    TGestaoPrecos gp(dm.WorkDatabase(), UserAcessos());
    // Qt keeps override cursors on a stack, so each busy(true) must be matched by a busy(false),
    // or the hourglass stays on.
    gp.onBusy = [](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    return gp;
}

// One grid column as plain text, so the tables below can be static arrays. The field name is read
// as Latin-1 and the caption as UTF-8, which the accented captions need.
struct Column {
    const char* field;
    const char* caption;
};

// These columns, in this order, and no other; the filter row shown.
template <size_t N> kv::ui::TGridView viewOf(const Column (&columns)[N]) {
    // The array size is deduced, so adding a row to a column table is enough to add the column.
    kv::ui::TGridView view{.filterRow = true};
    for (const Column& c : columns)
        view.add({.field = QLatin1String(c.field), .caption = QString::fromUtf8(c.caption)});
    return view;
}

// Lists whose codes are fixed in the program and need no data base, so they are registered while
// the window is built. The numbers are the stored field values: a TIPO_ARTIGO of 2 shows as
// "Equipamentos". A caption can be reworded, but renumbering would change what existing records
// show.
void registerFixedLists() {
    auto& r = kv::LookupRegistry::instance();
    r.set(kTipoArtigoList, {{0, QStringLiteral("Materiais")},
                            {1, QStringLiteral("Mão de Obra")},
                            {2, QStringLiteral("Equipamentos")},
                            {3, QStringLiteral("Sub-Empreitadas")},
                            {4, QStringLiteral("Outros")}});
    r.set(kTipoCompostoList, {{0, QStringLiteral("Artigo Simples")},
                              {1, QStringLiteral("Artigo Composto")},
                              {2, QStringLiteral("Artigo Agregado")}});
    r.set(kTipoPontosList, {{0, QStringLiteral("Pontos")},
                            {1, QStringLiteral("Coeficiente")},
                            {2, QStringLiteral("Percentagem")}});
}

QToolButton* clearButton(const QString& name) {
    auto* b = new QToolButton;
    b->setText(QStringLiteral("X"));
    b->setObjectName(name);
    // Clicking the button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The VAT combos are created empty and filled later by OpenFiles; adjusting to the contents lets
// them widen to the texts they get then.
QComboBox* combo(const QStringList& items, const QString& name) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

} // namespace

TGestaoPrecosForm::TGestaoPrecosForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    // The layout file is "<defs>/<user>_GestaoPrecos.ini".
    setObjectName(QStringLiteral("GestaoPrecos"));
    setWindowTitle(QStringLiteral("Gestão de Tabela de Preços"));
    HelpContext = kMenuGestaoPrecos;
    resize(1200, 700);
    registerFixedLists();

    auto make = [&](const char* name) {
        kv::FibDataSet* ds = kv::NewFIBDataSet(this, dm.WorkDatabase());
        ds->setObjectName(QLatin1String(name));
        return ds;
    };
    ibtArtigos = make("ibtArtigos");
    PrepareListaPrecos(*ibtArtigos);
    // Runs before the data set enters edit state. A refusal arrives as kv::Abort, which
    // PromocaoButton and RunBulk swallow because the user has already been told.
    ibtArtigos->beforeEdit = [this](kv::DataSet&) { GuardEdit(); };
    ibtIvas = make("ibtIvas");
    PrepareIvas(*ibtIvas);
    ibtPromocoes = make("ibtPromocoes");
    PreparePromocoes(*ibtPromocoes);
    ibtPromocoes->beforeInsert = [this](kv::DataSet&) { GuardInsert(); };
    ibtPromocoes->beforeEdit = [this](kv::DataSet&) { GuardEdit(); };
    // Each look-up data set is named as its statement ("GestaoPrecosForm.<name>").
    const auto lookup = [&](const char* name) {
        kv::FibDataSet* ds = make(name);
        // For ibtMarcas the statement is "GestaoPrecosForm.ibtMarcas", so renaming one of these
        // data sets means renaming its statement too. The joined name is a temporary that lives
        // until the whole expression ends, long enough for the call.
        ds->setSelectSql(MasterdataSql((QByteArrayLiteral("GestaoPrecosForm.") + name).constData()));
        ds->setReadOnly(true);
        return ds;
    };
    ibtMarcas = lookup("ibtMarcas");
    ibtTiposCliente = lookup("ibtTiposCliente");
    ibtSeries = lookup("ibtSeries");
    ibtGeneros = lookup("ibtGeneros");
    ibtCategorias = lookup("ibtCategorias");

    // ---- ribbon
    using kv::ui::TRibbonGroup;
    const auto action = [this](const QString& caption, auto slot) {
        auto* a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actFiltroAvancado = action(QStringLiteral("Filtro de Dados Avançado"), [this] { FiltroAvancado(); });
    actActualizar = action(QStringLiteral("Actualizar Dados"), [this] { ActualizarDados(); });
    actPesquisarArtigos = action(QStringLiteral("Pesquisar Artigos"), [this] { PesquisarArtigos(); });
    actFichaArtigo = action(QStringLiteral("Ficha do Artigo"), [this] { FichaDoArtigo(); });
    actRecalcular = action(QStringLiteral("Recalcular Preços de Venda"), [this] { RecalcularPrecosVenda(); });
    actProcessarPrecos = action(QStringLiteral("Processar Preços"), [this] { ProcessarPrecos(); });
    actProcessarIvas = action(QStringLiteral("Processar IVAS"), [this] { ProcessarIvas(); });
    actSair = action(QStringLiteral("Sair"), [this] { reject(); });
    TRibbonGroup* dados = AddBar(QStringLiteral("Dados"));
    dados->addLargeButton(actFiltroAvancado);
    dados->addLargeButton(actActualizar);
    TRibbonGroup* artigos = AddBar(QStringLiteral("Artigos"));
    artigos->addLargeButton(actPesquisarArtigos);
    artigos->addLargeButton(actFichaArtigo);
    TRibbonGroup* precos = AddBar(QStringLiteral("Preços"));
    precos->addLargeButton(actRecalcular);
    precos->addLargeButton(actProcessarPrecos);
    precos->addLargeButton(actProcessarIvas);
    TRibbonGroup* sistema = AddBar(QStringLiteral("Sistema"));
    sistema->addLargeButton(actSair);

    // ---- PREÇOS: the settings over the list
    pcMain = new QTabWidget;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto* tsPrecos = new QWidget;
    auto* precosLayout = new QVBoxLayout(tsPrecos);
    auto* settings = new QHBoxLayout;
    auto* accao = new QGroupBox;
    auto* grid = new QGridLayout(accao);
    edtValor = new QDoubleSpinBox;
    edtValor->setObjectName(QStringLiteral("edtValor"));
    // A QDoubleSpinBox starts with a range of 0 to 99.99 and two decimals, so negative, larger or
    // finer values could not be entered without these two calls.
    edtValor->setRange(-1e9, 1e9);
    edtValor->setDecimals(4);
    // Settings casts the index of each of these four combos straight to its enum, so the caption
    // lists must keep the order of the enum values.
    cbAccao = combo(PrecoAccaoCaptions(), QStringLiteral("cbAccao"));
    cbAlterar = combo(PrecoColunaCaptions(), QStringLiteral("cbAlterar"));
    cbReferencia = combo(PrecoColunaCaptions(), QStringLiteral("cbReferencia"));
    cbTipo = combo(PrecoTipoCaptions(), QStringLiteral("cbTipo"));
    const QList<QPair<QString, QWidget*>> fields{{QStringLiteral("Valor"), edtValor},
                                                 {QStringLiteral("Acção"), cbAccao},
                                                 {QStringLiteral("Valores a Alterar"), cbAlterar},
                                                 {QStringLiteral("Valores de Referência"), cbReferencia},
                                                 {QStringLiteral("Tipo"), cbTipo}};
    // Each setting takes one grid column, with its caption in row 0 and its editor in row 1.
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(new QLabel(fields[i].first), 0, i);
        grid->addWidget(fields[i].second, 1, i);
    }
    settings->addWidget(accao);
    auto* ivas = new QGroupBox(QStringLiteral(" Gestão de IVAS "));
    ivas->setObjectName(QStringLiteral("gbIvas"));
    auto* ivasGrid = new QGridLayout(ivas);
    cbIvaCompra = combo({}, QStringLiteral("cbIvaCompra"));
    cbIvaVenda = combo({}, QStringLiteral("cbIvaVenda"));
    btnLimparIvaCompra = clearButton(QStringLiteral("btnLimparIvaCompra"));
    btnLimparIvaVenda = clearButton(QStringLiteral("btnLimparIvaVenda"));
    // With index -1 currentData gives an invalid QVariant, which is how ProcessarIvas receives "no
    // rate chosen". The buttons are needed because a user cannot return a filled combo to that
    // state from its list.
    connect(btnLimparIvaCompra, &QToolButton::clicked, this, [this] { cbIvaCompra->setCurrentIndex(-1); });
    connect(btnLimparIvaVenda, &QToolButton::clicked, this, [this] { cbIvaVenda->setCurrentIndex(-1); });
    ivasGrid->addWidget(new QLabel(QStringLiteral("IVA da Compra")), 0, 0, 1, 2);
    ivasGrid->addWidget(cbIvaCompra, 1, 0);
    ivasGrid->addWidget(btnLimparIvaCompra, 1, 1);
    ivasGrid->addWidget(new QLabel(QStringLiteral("IVA da Venda")), 0, 2, 1, 2);
    ivasGrid->addWidget(cbIvaVenda, 1, 2);
    ivasGrid->addWidget(btnLimparIvaVenda, 1, 3);
    settings->addWidget(ivas);
    settings->addStretch(1);
    precosLayout->addLayout(settings);
    gridPrecos = new kv::ui::TDBGrid;
    gridPrecos->setObjectName(QStringLiteral("gridPrecos"));
    precosLayout->addWidget(gridPrecos, 1);
    pcMain->addTab(tsPrecos, QStringLiteral("PREÇOS"));

    // ---- PROMOÇÕES
    gridPromocoes = new kv::ui::TDBGrid;
    gridPromocoes->setObjectName(QStringLiteral("gridPromocoes"));
    pcMain->addTab(gridPromocoes, QStringLiteral("PROMOÇÕES"));
    BodyLayout()->addWidget(pcMain, 1);
    // Connected after both tabs are in, because adding the first page already changes the current
    // tab. The call to TabChanged at the end of the constructor sets the initial state instead.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { TabChanged(); });

    BuildPrecosGrid();
    BuildPromocoesGrid();
    TabChanged();
}

TGestaoPrecosForm::~TGestaoPrecosForm() = default;

void TGestaoPrecosForm::BuildPrecosGrid() {
    static const Column columns[] = {
        {"CODIGO", "CÓDIGO"},
        {"NOME", "DESIGNAÇÃO"},
        {"PRECO_CUSTO", "PREÇO DE CUSTO"},
        {"PRECO_COMPRA", "PREÇO DE COMPRA"},
        {"DESCONTO1", "DESC. 1"},
        {"DESCONTO2", "DESC. 2"},
        {"DESCONTO3", "DESC. 3"},
        {"PRECO_COMPRA_LIQUIDO", "PREÇO COMPRA LÍQUIDO"},
        {"MARGEM_LUCRO1", "MARGEM 1"},
        {"PRECO_VENDA1", "PREÇO VENDA 1"},
        {"MARGEM_LUCRO2", "MARGEM 2"},
        {"PRECO_VENDA2", "PREÇO VENDA 2"},
        {"MARGEM_LUCRO3", "MARGEM 3"},
        {"PRECO_VENDA3", "PREÇO VENDA 3"},
        {"MARGEM_LUCRO4", "MARGEM 4"},
        {"PRECO_VENDA4", "PREÇO VENDA 4"},
        {"MARGEM_LUCRO5", "MARGEM 5"},
        {"PRECO_VENDA5", "PREÇO VENDA 5"},
        {"DESCONTO1_VENDA", "DESC. VENDA 1"},
        {"DESCONTO2_VENDA", "DESC. VENDA 2"},
        {"DESCONTO3_VENDA", "DESC. VENDA 3"},
        {"DESCONTO_MAXIMO", "DESC. MÁXIMO"},
        {"IVA_COMPRA_ID", "IVA COMPRA"},
        {"IVA_VENDA_ID", "IVA VENDA"},
        {"NOME_FAMILIA", "FAMÍLIA"},
        {"NOME_SUB_FAMILIA", "SUB-FAMÍLIA"},
        {"NOME_MARCA", "MARCA"},
        {"NOME_CATEGORIA", "CATEGORIA"},
        {"NOME_FORNECEDOR", "FORNECEDOR"},
        {"CODIGO_ALTERNATIVO", "CÓDIGO ALTERNATIVO"},
        {"UNIDADE_ID", "UNIDADE"},
        {"TIPO_ARTIGO", "TIPO"},
        {"TIPO_COMPOSTO", "COMPOSIÇÃO"},
        {"MOVIMENTA_STOCK", "MOVIMENTA STOCK?"},
        {"INACTIVO", "INACTIVO?"},
        {"DATA_REGISTO", "DATA DE REGISTO"},
    };
    // Fields that can be typed into in the price list; every column not named here becomes
    // read-only below. PRECO_VENDA1 is found, so it stays editable, while IVA_VENDA_ID is not and
    // can only be looked at in the grid. A new column is therefore read-only until it is added
    // here as well.
    static const char* const editable[] = {
        "PRECO_CUSTO",     "PRECO_COMPRA",    "DESCONTO1",       "DESCONTO2",       "DESCONTO3",
        "DESCONTO1_VENDA", "DESCONTO2_VENDA", "DESCONTO3_VENDA", "DESCONTO_MAXIMO", "PRECO_COMPRA_LIQUIDO",
        "PRECO_VENDA1",    "PRECO_VENDA2",    "PRECO_VENDA3",    "PRECO_VENDA4",    "PRECO_VENDA5",
        "MARGEM_LUCRO1",   "MARGEM_LUCRO2",   "MARGEM_LUCRO3",   "MARGEM_LUCRO4",   "MARGEM_LUCRO5"};
    kv::ui::TGridView view = viewOf(columns);
    for (kv::ui::TGridViewColumn& c : view.columns)
        c.readOnly = std::none_of(std::begin(editable), std::end(editable),
                                  [&c](const char* f) { return c.field == QLatin1String(f); });
    // The pointer from column() is used unchecked, so each field named here must exist in the
    // column table above.
    view.column(QStringLiteral("TIPO_ARTIGO"))->lookup = kTipoArtigoList;
    view.column(QStringLiteral("TIPO_COMPOSTO"))->lookup = kTipoCompostoList;
    view.column(QStringLiteral("IVA_COMPRA_ID"))->lookup = kIvasList;
    view.column(QStringLiteral("IVA_VENDA_ID"))->lookup = kIvasList;
    view.column(QStringLiteral("MOVIMENTA_STOCK"))->checkBox = true;
    view.column(QStringLiteral("INACTIVO"))->checkBox = true;
    view.column(QStringLiteral("NOME"))->width = 260;
    // The data set is still closed at this point, so its fields are prepared before the grid is
    // attached to it.
    ibtArtigos->prepareFields();
    kv::ui::TDBGrid* g = gridPrecos;
    kv::ui::AssignView(*g, view, ibtArtigos);
    g->setIncSearch(true);
}

void TGestaoPrecosForm::BuildPromocoesGrid() {
    static const Column columns[] = {
        {"DESIGNACAO", "DESIGNAÇÃO"},
        {"ARTIGO_ID", "ARTIGO"},
        {"FAMILIA_ID", "FAMÍLIA"},
        {"SUB_FAMILIA_ID", "SUB-FAMÍLIA"},
        {"MARCA_PK", "MARCA"},
        {"CATEGORIA_ID", "CATEGORIA"},
        {"GENERO_PK", "GÉNERO"},
        {"TIPO_CLIENTE_ID", "TIPO DE CLIENTE"},
        {"SERIE", "SÉRIE"},
        {"DATA_INICIO", "INÍCIO"},
        {"DATA_FIM", "FIM"},
        {"PRECO", "PREÇO"},
        {"DESCONTO_1", "DESC. 1 (%)"},
        {"DESCONTO_2", "DESC. 2 (%)"},
        {"DESCONTO_3", "DESC. 3 (VALOR)"},
        {"EXCLUSIVO_POS", "EXCLUSIVO POS?"},
        {"POS_MOVIMENTA_PONTOS", "POS: MOVIMENTA PONTOS?"},
        {"POS_PONTOS", "POS: PONTOS EXTRA"},
        {"POS_TIPO_PONTOS", "POS: TIPO DE PONTOS"},
        {"INACTIVO", "INACTIVO?"},
    };
    kv::ui::TGridView view = viewOf(columns);
    view.column(QStringLiteral("MARCA_PK"))->lookup = kMarcasList;
    view.column(QStringLiteral("TIPO_CLIENTE_ID"))->lookup = kTiposClienteList;
    view.column(QStringLiteral("SERIE"))->lookup = kSeriesList;
    view.column(QStringLiteral("GENERO_PK"))->lookup = kGenerosList;
    view.column(QStringLiteral("CATEGORIA_ID"))->lookup = kCategoriasList;
    view.column(QStringLiteral("POS_TIPO_PONTOS"))->lookup = kTipoPontosList;
    for (const char* check : {"EXCLUSIVO_POS", "POS_MOVIMENTA_PONTOS", "INACTIVO"})
        view.column(QLatin1String(check))->checkBox = true;
    // PromocaoButton receives the position of the button in this list. For the two family fields 0
    // is the picker and 1 is the clearing X; for the fields with only an X, position 0 clears;
    // ARTIGO_ID has a picker and no X. Reordering the buttons means changing that method.
    view.column(QStringLiteral("FAMILIA_ID"))->buttons = {QStringLiteral("…"), QStringLiteral("X")};
    view.column(QStringLiteral("SUB_FAMILIA_ID"))->buttons = {QStringLiteral("…"), QStringLiteral("X")};
    view.column(QStringLiteral("ARTIGO_ID"))->buttons = {QStringLiteral("…")};
    for (const char* f : {"TIPO_CLIENTE_ID", "MARCA_PK", "GENERO_PK", "CATEGORIA_ID", "SERIE"})
        view.column(QLatin1String(f))->buttons = {QStringLiteral("X")};
    view.column(QStringLiteral("DESIGNACAO"))->width = 220;
    ibtPromocoes->prepareFields();
    kv::ui::TDBGrid* g = gridPromocoes;
    kv::ui::AssignView(*g, view, ibtPromocoes);
    connect(g, &kv::ui::TDBGrid::columnButtonClicked, this,
            [this](const QString& field, int button) { PromocaoButton(field, button); });
}

// Handles the buttons inside the promotion cells by changing the current record. The change is not
// posted here, so it remains part of the edit in progress.
void TGestaoPrecosForm::PromocaoButton(const QString& field, int button) {
    kv::FibDataSet& p = *ibtPromocoes;
    if (!p.active()) return;
    // The comparisons below are case-sensitive and use upper-case names.
    const QString f = field.toUpper();
    try {
        if (f == QLatin1String("ARTIGO_ID")) {
            // Only a promotion being written takes a picked article.
            if (!p.isEditing()) return;
            // ARTIGO_ID takes the article's code, which is read from SelectedCodigo; id and recNo
            // are there only because the call requires them.
            TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
            QVariant id;
            qint64 recNo = -1;
            if (picker.Execute(QString(), id, recNo, true, QVariant()))
                p.setValue(QStringLiteral("ARTIGO_ID"), picker.SelectedCodigo);
            return;
        }
        const bool tree = f == QLatin1String("FAMILIA_ID") || f == QLatin1String("SUB_FAMILIA_ID");
        // Unlike the article picker, these buttons start the edit themselves. It is started before
        // a picker opens, so a refusal by GuardEdit comes before the user has chosen anything.
        if (!p.isEditing()) p.edit();
        // FAMILIA_ID with button 0 opens the tree, and with button 1 falls through to the clearing
        // branch. MARCA_PK with button 0 also clears, because it is not a tree field.
        if (tree && button == 0) {
            TRubricasSearchForm picker(DataModule(), this);
            const QString code = picker.Execute(f == QLatin1String("FAMILIA_ID") ? 3 : 4);
            // An empty code means nothing was picked, and the field keeps its value.
            if (!code.isEmpty()) p.setValue(f, code);
        } else {
            // An empty QVariant sets the field to null rather than to an empty text or zero.
            p.setValue(f, QVariant());
        }
    } catch (const kv::Abort&) {
        // Refused by the rights checker, which has told the user.
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

// Tab 0 is the price list because the constructor adds it first. ActiveGrid, TabChanged and
// FichaDoArtigo rely on the same order.
kv::FibDataSet* TGestaoPrecosForm::ActiveDataSet() const {
    return pcMain->currentIndex() == 0 ? ibtArtigos : ibtPromocoes;
}

// Must agree with ActiveDataSet for every tab: FiltroAvancado reads its criteria from this grid
// and applies them to that data set.
kv::ui::TDBGrid* TGestaoPrecosForm::ActiveGrid() const {
    return pcMain->currentIndex() == 0 ? gridPrecos : gridPromocoes;
}

// These four commands work on the price list alone. The filter, the refresh and the article card
// follow the current tab, so they stay enabled on both.
void TGestaoPrecosForm::TabChanged() {
    const bool precos = pcMain->currentIndex() == 0;
    for (QAction* a : {actPesquisarArtigos, actRecalcular, actProcessarPrecos, actProcessarIvas})
        a->setEnabled(precos);
}

// Opens what is closed, then rebuilds the look-up lists and the VAT combos. The work runs inside
// the data module's Guard, whose result is returned.
bool TGestaoPrecosForm::OpenFiles() {
    return DataModule().Guard([this] {
        // Data sets already open are skipped and so are not reread. If one fails to open, the
        // exception leaves the block, and the lists and combos below are not refreshed.
        for (kv::FibDataSet* ds : {ibtIvas, ibtMarcas, ibtTiposCliente, ibtSeries, ibtGeneros, ibtCategorias,
                                   ibtPromocoes, ibtArtigos})
            if (!ds->active()) ds->open();
        auto& r = kv::LookupRegistry::instance();
        // Each list pairs the stored key with the text to show. The key column differs between
        // tables (ID, PK or SERIE_ID) and has to be the one that the grid's field refers to.
        r.set(kIvasList, kv::LookupListOf(*ibtIvas, QStringLiteral("ID"), QStringLiteral("DESIGNACAO")));
        r.set(kMarcasList, kv::LookupListOf(*ibtMarcas, QStringLiteral("PK"), QStringLiteral("DESIGNACAO")));
        r.set(kTiposClienteList,
              kv::LookupListOf(*ibtTiposCliente, QStringLiteral("ID"), QStringLiteral("DESIGNACAO")));
        r.set(kSeriesList,
              kv::LookupListOf(*ibtSeries, QStringLiteral("SERIE_ID"), QStringLiteral("DESIGNACAO")));
        r.set(kGenerosList,
              kv::LookupListOf(*ibtGeneros, QStringLiteral("PK"), QStringLiteral("DESIGNACAO")));
        r.set(kCategoriasList,
              kv::LookupListOf(*ibtCategorias, QStringLiteral("ID"), QStringLiteral("DESIGNACAO")));
        // The combos are filled from the registered VAT list, so they offer the same texts as the
        // grid's VAT columns. The rate's ID travels as item data, which ProcessarIvas reads back.
        for (QComboBox* c : {cbIvaCompra, cbIvaVenda}) {
            c->clear();
            for (const kv::LookupItem& i : kv::LookupRegistry::instance().get(kIvasList).items())
                c->addItem(i.text, i.value);
            // Qt selects the first item added to an empty combo; without this reset a VAT rate
            // would appear chosen although the user picked none.
            c->setCurrentIndex(-1);
        }
    });
}

// Closing everything also makes the next OpenFiles read fresh data, since that method opens only
// inactive data sets.
void TGestaoPrecosForm::CloseFiles() {
    for (kv::FibDataSet* ds : {ibtArtigos, ibtIvas, ibtMarcas, ibtTiposCliente, ibtSeries, ibtGeneros,
                               ibtCategorias, ibtPromocoes})
        ds->close();
}

void TGestaoPrecosForm::Execute() {
    // Without the right to this menu nothing is opened or shown.
    if (!UserAcessos().Acede(kMenuGestaoPrecos)) return;
    kv::ApplyCompanyFilterSettings(DataModule(), *gridPrecos);
    kv::ApplyCompanyFilterSettings(DataModule(), *gridPromocoes);
    // OpenFiles clears the choice too, but only if all its data sets open; doing it here covers a
    // window used again when opening fails.
    cbIvaCompra->setCurrentIndex(-1);
    cbIvaVenda->setCurrentIndex(-1);
    // Restored before the window is shown, because showEvent starts from these widths when it
    // widens the columns.
    RestoreGridLayouts();
    // An opening error is shown by the data module; the window opens all the same.
    OpenFiles();
    // A form embedded in another widget is handed to the hoster as a tab, and Execute returns at
    // once. A form that is its own window goes on to ShowModal and returns when it is closed.
    if (!isWindow()) {
        if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
            // A QPointer turns null by itself if the form is deleted, so the hoster is not given a
            // plain pointer that could dangle.
            QPointer<QWidget> self(this);
            hoster->AddForm(QString::fromLatin1(metaObject()->className()), self, nullptr, -1, windowTitle());
        }
        return;
    }
    // Without a known work area the window keeps the size set in the constructor.
    if (const std::optional<QRect> area = WorkArea()) SetBoundsToWorkArea(this, *area);
    ShowModal();
}

void TGestaoPrecosForm::showEvent(QShowEvent* e) {
    TContentForm::showEvent(e);
    // Too many columns to stretch into the window: each is as wide as its caption (or as
    // the user left it) and the grid scrolls.
    for (kv::ui::TDBGrid* g : {gridPrecos, gridPromocoes}) {
        // Widths are measured with the header's own font, plus 24 pixels of room. A caption 90
        // pixels wide needs 114: a column at 80 grows to 114, one at 200 stays at 200. Taking the
        // larger value makes repeated shows harmless, but a column the user made narrower than its
        // caption is widened again at the next show.
        const QFontMetrics fm(g->view()->horizontalHeader()->font());
        for (const QString& f : g->columnsInViewOrder())
            if (g->isColumnVisible(f))
                g->setColumnWidth(
                    f, std::max(g->columnWidth(f), fm.horizontalAdvance(g->columnCaption(f)) + 24));
    }
}

void TGestaoPrecosForm::hideEvent(QHideEvent* e) {
    // A hosted window is hidden, not closed, when its tab goes.
    SaveGridLayouts();
    TContentForm::hideEvent(e);
}

void TGestaoPrecosForm::done(int result) {
    // The base goes first: finishing a dialog hides it, and hideEvent then saves the grid layouts
    // while the data sets are still open.
    TContentForm::done(result);
    CloseFiles();
}

// Gathers the settings row for the engine. The values are positional, so their order must follow
// the members of TProcessarPrecos.
TProcessarPrecos TGestaoPrecosForm::Settings() const {
    return {edtValor->value(), TPrecoAccao(cbAccao->currentIndex()), TPrecoColuna(cbAlterar->currentIndex()),
            TPrecoColuna(cbReferencia->currentIndex()), TPrecoTipo(cbTipo->currentIndex())};
}

// Rereads the price list and returns to the article that was current. The row is found again by
// CODIGO because positions may shift after a bulk change; with the list closed beforehand there is
// no code and nothing is located. The result of locate is not checked, so an article no longer
// listed raises no message.
void TGestaoPrecosForm::ReopenList() {
    const QVariant code = ibtArtigos->active() ? ibtArtigos->value(QStringLiteral("CODIGO")) : QVariant();
    DataModule().Guard([&] {
        ibtArtigos->close();
        ibtArtigos->open();
        if (!code.isNull()) ibtArtigos->locate(QStringLiteral("CODIGO"), code);
    });
}

// Common frame of the bulk commands. The command's result decides whether the list is reread:
// false leaves grid and position as they are. A kv::Abort ends the command silently, while other
// standard exceptions are shown.
void TGestaoPrecosForm::RunBulk(const std::function<bool(TGestaoPrecos&)>& command) {
    try {
        // An edit in progress is saved first, so the change starts from what is shown.
        ibtArtigos->checkBrowseMode();
        // A new engine is made for each command, so no state passes from one run to the next.
        TGestaoPrecos gp = engineOf(DataModule());
        if (command(gp)) ReopenList();
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TGestaoPrecosForm::ProcessarPrecos() {
    // The settings are read inside the command, after the pending edit has been saved. The data
    // set goes along, so the engine works on the list as it is open in the grid.
    RunBulk([this](TGestaoPrecos& gp) { return gp.ProcessarPrecos(Settings(), *ibtArtigos); });
}

void TGestaoPrecosForm::ProcessarIvas() {
    RunBulk([this](TGestaoPrecos& gp) {
        // A cleared combo passes an invalid QVariant here, not a rate.
        return gp.ProcessarIvas(cbIvaCompra->currentData(), cbIvaVenda->currentData(), *ibtArtigos);
    });
}

void TGestaoPrecosForm::RecalcularPrecosVenda() {
    // Takes nothing from the settings row; the list is its only input.
    RunBulk([this](TGestaoPrecos& gp) { return gp.RecalcularPrecosVenda(*ibtArtigos); });
}

void TGestaoPrecosForm::PesquisarArtigos() {
    TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
    QVariant id;
    qint64 recNo = -1;
    // The picker only moves the cursor in the price list and changes no data. The list may be
    // closed if OpenFiles failed, hence the test before locate.
    if (picker.Execute(QString(), id, recNo, true, QVariant()) && ibtArtigos->active())
        ibtArtigos->locate(QStringLiteral("CODIGO"), picker.SelectedCodigo);
}

void TGestaoPrecosForm::FichaDoArtigo() {
    const bool precos = pcMain->currentIndex() == 0;
    kv::FibDataSet* ds = ActiveDataSet();
    if (!ds->active() || ds->isEmpty()) return;
    // The price list holds the article's code in CODIGO and a promotion holds it in ARTIGO_ID.
    const QVariant code = ds->value(precos ? QStringLiteral("CODIGO") : QStringLiteral("ARTIGO_ID"));
    // A promotion can be set for a family or brand with no article of its own; there is then no
    // card to open.
    if (code.toString().isEmpty()) return;
    OpenRecord(TTableSearchForm::RecordKind(TTableSearchType::tstArtigos), code);
}

void TGestaoPrecosForm::FiltroAvancado() {
    kv::ui::TDBGrid* grid = ActiveGrid();
    // The dialog is built on the visible grid and is modal, so the tab cannot be switched by the
    // user before the criteria are applied.
    TFiltroAvancadoDlg dlg(*grid, this);
    if (dlg.exec() != QDialog::Accepted) return;
    try {
        // Criteria that cannot be applied are reported with their own message, while data base
        // errors go through the data module.
        kv::applyFilterCriteria(*ActiveDataSet(), dlg.Criteria());
    } catch (const kv::FilterCriteriaError& e) {
        kv::ReportError(e.message());
    } catch (const kv::db::DbError& e) {
        DataModule().RecordFIBError(e);
    }
}

// Rereads the current tab only. Unlike ReopenList it does not go back to the row that was current,
// and the look-up lists keep the contents they got in OpenFiles.
void TGestaoPrecosForm::ActualizarDados() {
    kv::FibDataSet* ds = ActiveDataSet();
    DataModule().Guard([ds] {
        ds->close();
        ds->open();
    });
}
