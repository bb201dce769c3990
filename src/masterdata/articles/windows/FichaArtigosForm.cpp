/*
 * Builds and runs the window on one article: its identification, prices and logistics pages, the
 * lists that belong to it, and the analysis grids. The constructor makes the controls and ties
 * them to the record held by m_dados; data is read later, when an Execute call passes through
 * abrir, which prepares the key, opens the data and shows the window. Moves and searches go back
 * to m_dados, and handlers on ibtPrincipal refresh the supplier name and the currency prices as
 * the record changes. The pickers write into a record or list row that is already being edited.
 */
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaArtigosForm_Int.h"

#include "core/common/engine/Urls.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/HtmlEditing.h"
#include "documents/windows/GrelhasBandedView.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/windows/CriaGrelha2Form.h"
#include "masterdata/articles/windows/CriaGrelhaInfoForm.h"
#include "masterdata/articles/windows/CriarGrelhaForm.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "masterdata/articles/windows/StockGridViews.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <tuple>

using kv::DataSet;

namespace {

// The field's button is named after it.
QLineEdit* TextoComBotao(kv::ui::TRecordLayout& l, const QString& field, const QString& caption,
                         const QString& text, std::function<void()> run) {
    return l.textWithButton(field, caption, text, QStringLiteral("btn") + field, std::move(run));
}

using TAbrirTabela = void (*)(kv::DataSet*);
using TMov = kv::TRegistoDados::TMovimento;

} // namespace

using ficha_artigos_int::Utf8;

// m_dados is created in the initialiser list because the body needs it at once: UseRecord receives
// it before the binder is taken and before any field is bound. Tabs appear in the order of the
// calls below, so moving a build call also moves its page.
TFichaArtigosForm::TFichaArtigosForm(TMyDM& dm, QWidget* parent)
    : TContentBaseForm(dm, parent), m_dados(new kv::TFichaArtigos(dm, this)) {
    setObjectName(QStringLiteral("TFichaArtigosForm"));
    setWindowTitle(QStringLiteral("Artigos (Ficha de Artigos)"));
    setToolTip(QStringLiteral("Ficha de Artigos"));
    // The same number serves as the key for the rights checks further down: Acede in abrir, and
    // Cria in DuplicateRecord and ImportarExcel.
    HelpContext = kMenu;
    // LocateRecord falls back on this field when its caller names none.
    fPrimaryKeyField = QStringLiteral("CODIGO");
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();

    // The moves go through the article's own steps, by code or by name.
    using A = kv::ui::TDataSetActions;
    // A kind other than First, Prior or Next is taken as the last article. The result of Ir is
    // returned as it is, so the action list learns whether the move took place.
    alPrincipal->move = [this](A::Kind kind) {
        const TMov m = kind == A::First   ? TMov::Primeiro
                       : kind == A::Prior ? TMov::Anterior
                       : kind == A::Next  ? TMov::Proximo
                                          : TMov::Ultimo;
        return m_dados->Ir(m);
    };

    // ---- "Identificação": code, name, inactive, and the inner pages
    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    QLineEdit* codigo = TextoComBotao(id, QStringLiteral("CODIGO"), Utf8("Código"), QStringLiteral("…"),
                                      [this] { GerarCodigoBarras(QStringLiteral("CODIGO")); });
    codigo->setObjectName(QStringLiteral("teCODIGO"));
    // The code edit shares a small box with its button, and the caption belongs to that box; hence
    // parentWidget() here, while the name edit below is passed directly.
    lblCodigo = id.captionOf(codigo->parentWidget());
    QLineEdit* nome = id.text(QStringLiteral("NOME"), QStringLiteral("Nome"));
    nome->setObjectName(QStringLiteral("teNOME"));
    lblNome = id.captionOf(nome);
    id.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"))
        ->setObjectName(QStringLiteral("ckbINACTIVO"));
    id.finish();
    // The filter sends double clicks on these two captions to eventFilter, which changes the order
    // used for moving through the articles.
    for (QLabel* l : {lblCodigo, lblNome}) {
        l->installEventFilter(this);
        l->setToolTip(QStringLiteral("Duplo clique: navegar por esta ordem"));
    }
    // Bold marks the caption of the order in use. It starts on the code, and SetOrdem moves it to
    // the name and back.
    QFont negrito = lblCodigo->font();
    negrito.setBold(true);
    lblCodigo->setFont(negrito);
    raiz->addWidget(topo);

    pcMainID = new QTabWidget;
    pcMainID->setObjectName(QStringLiteral("pcMainID"));
    raiz->addWidget(pcMainID, 1);
    pcMainIDGeral = new QTabWidget;
    pcMainIDGeral->setObjectName(QStringLiteral("pcMainIDGeral"));
    pcMainID->addTab(pcMainIDGeral, QStringLiteral("Geral"));

    auto* geral = new QWidget;
    geral->setObjectName(QStringLiteral("tsGeral"));
    pcMainIDGeral->addTab(geral, QStringLiteral("Geral"));
    buildGeral(geral);
    tsPrecos = new QWidget;
    tsPrecos->setObjectName(QStringLiteral("tsPrecos"));
    pcMainIDGeral->addTab(tsPrecos, Utf8("Preços"));
    buildPrecos(tsPrecos);
    auto* logistica = new QWidget;
    logistica->setObjectName(QStringLiteral("tsLogistica"));
    pcMainIDGeral->addTab(logistica, Utf8("Logística"));
    buildLogistica(logistica);
    // The field name gives the object name too: DESCRICAO becomes meDESCRICAO and OBS becomes
    // meOBS.
    for (auto [campo, caption] : {std::pair{"DESCRICAO", "Descrição"}, std::pair{"OBS", "Observações"}}) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("me") + QLatin1String(campo));
        b.bind(memo, QLatin1String(campo));
        l->addWidget(memo);
        pcMainIDGeral->addTab(page, Utf8(caption));
    }
    buildUtilizador();
    buildGaleria();
    auto* pos = new QWidget;
    pos->setObjectName(QStringLiteral("tsPOS"));
    pcMainIDGeral->addTab(pos, QStringLiteral("FrontOffice POS"));
    buildPOS(pos);
    // A list of the article's own, read when its page is first shown.
    auto lista = [this](const char* satelite, const char* caption, const kv::ui::TGridView& vista,
                        QTabWidget* tabs) {
        kv::ui::TDBGrid* grid = AddSatellitePage(QLatin1String(satelite), Utf8(caption), vista, tabs);
        // The satellite's name is passed twice, to build the page and to say what is read when it
        // shows, so both calls must use the same text. The widget watched is the grid's parent,
        // not the grid itself.
        ActivateWhenShown(grid->parentWidget(), QLatin1String(satelite));
        return grid;
    };
    NotasGrid = lista("Notas", "Anotações", GridViewRepositoryNotasBTV(), pcMainIDGeral);
    AnexosGrid = lista("Anexos", "Anexos", GridViewRepositoryAnexosBTV(), pcMainIDGeral);
    buildHtml();
    buildFamilias();
    using C = kv::ui::TGridViewColumn;
    SugeridosGrid =
        lista("Sugeridos", "Sugeridos",
              {.columns = {C{.field = "CODIGO",
                             .caption = Utf8("CÓDIGO"),
                             .buttons = {Utf8("…")},
                             .buttonsEditable = true,
                             .width = 160},
                           C{.field = "NOME", .caption = QStringLiteral("NOME"), .readOnly = true}}},
              pcMainIDGeral);
    // The signal comes for a button in any column of the grid, so the field is checked first.
    // EscolherCodigo then does the rest, including the test that the row is being edited.
    connect(SugeridosGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int) {
        if (field.compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) == 0)
            EscolherCodigo(m_dados->Sugeridos());
    });

    kv::ui::TGridView equivalencias{
        .columns = {
            C{.field = "CODIGO",
              .caption = Utf8("CÓDIGO"),
              .buttons = {Utf8("…")},
              .buttonsEditable = true,
              .width = 140},
            C{.field = "MARCA_PK",
              .caption = QStringLiteral("MARCA"),
              .lookup = QStringLiteral("ART_MARCAS"),
              .buttons = {QStringLiteral("X"), QStringLiteral("#")},
              .buttonsEditable = true},
            C{.field = "FORNECEDOR_ID",
              .caption = QStringLiteral("FORNECEDOR"),
              .buttons = {Utf8("…")},
              .buttonsEditable = true},
            C{.field = "PRECO_CUSTO", .caption = Utf8("PREÇO DE CUSTO"), .width = 130},
            C{.field = "PRECO_COMPRA", .caption = Utf8("PREÇO DE COMPRA"), .width = 140},
            C{.field = "DESCONTO1", .caption = QStringLiteral("DESCONTO 1 (%)"), .width = 120},
            C{.field = "DESCONTO2", .caption = QStringLiteral("DESCONTO 2 (%)"), .width = 120},
            C{.field = "DESCONTO3", .caption = QStringLiteral("DESCONTO 3 ($)"), .width = 120},
            C{.field = "PRAZO_ENTREGA", .caption = QStringLiteral("PRAZO ENTREGA (DIAS)"), .width = 170},
            C{.field = "COND_PAG_ID",
              .caption = Utf8("CONDIÇÕES PAGAMENTO"),
              .lookup = QStringLiteral("ART_COND_PAG")},
            C{.field = "FORMA_PAG_ID",
              .caption = QStringLiteral("FORMA PAGAMENTO"),
              .lookup = QStringLiteral("ART_FORMAS_PAG")},
        }};
    // This list spells out the columns it wants; the remaining fields of the data set are kept out
    // of the grid.
    equivalencias.others = kv::ui::TGridView::Others::Hidden;
    CodigosGrid = lista("Codigos", "Equivalências", equivalencias, pcMainID);
    // botao counts from 0 in the order of the column's buttons. For MARCA_PK that order is "X",
    // "#", so 0 clears the brand and 1 opens the brands table. Changing the order in the view
    // above means changing the tests here.
    connect(CodigosGrid, &kv::ui::TDBGrid::columnButtonClicked, this,
            [this](const QString& field, int botao) {
                kv::FibDataSet& c = m_dados->Codigos();
                if (field.compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) == 0) {
                    EscolherCodigo(c);
                } else if (field.compare(QLatin1String("FORNECEDOR_ID"), Qt::CaseInsensitive) == 0) {
                    // The supplier is written into the current row, so without a row in edit the
                    // picker is not even shown.
                    if (!c.active() || !c.isEditing()) return;
                    QVariant id;
                    // linha starts at -1 and is tested after the call, so the field is left as it
                    // was unless the picker both reports success and sets a row.
                    qint64 linha = -1;
                    if (EnsureForSearchForm(DataModule()).Execute(id, linha, true) && linha >= 0)
                        c.setValue(QStringLiteral("FORNECEDOR_ID"), id);
                } else if (field.compare(QLatin1String("MARCA_PK"), Qt::CaseInsensitive) == 0) {
                    // Clearing changes the row and so needs it in edit; opening the brands table
                    // does not, and works while merely browsing.
                    if (botao == 0 && c.active() && c.isEditing())
                        c.setValue(QStringLiteral("MARCA_PK"), QVariant());
                    if (botao == 1) AbrirTabelaMarcas();
                }
            });
    AddFolhaCalculoPage(pcMainID);
    {
        kv::ui::TGridView controlo;
        // Adds one band of columns to the view. The width follows the field: 200 for NOME, 70 for
        // OBRA_ID and 140 for the others, so a new column gets 140 unless it is named here.
        auto banda = [&](const char* band, std::initializer_list<std::pair<const char*, const char*>> cols) {
            for (auto [f, c] : cols)
                controlo.add({.field = QLatin1String(f),
                              .caption = Utf8(c),
                              .band = Utf8(band),
                              .width = qstrcmp(f, "NOME") == 0      ? 200
                                       : qstrcmp(f, "OBRA_ID") == 0 ? 70
                                                                    : 140});
        };
        banda("IDENTIFICAÇÃO", {{"OBRA_ID", "Obra"}, {"NOME", "Nome"}});
        banda("MOVIMENTO", {{"QTD_MOVIMENTADA", "Quantidade"}, {"VALOR_MOVIMENTADO", "Valor"}});
        banda("ORÇAMENTOS A CLIENTES", {{"QTD_ORCAMENTO_CLI", "Qtd. Orçamentada"},
                                        {"QTD_DESVIO_CLI", "Desvio Qtd."},
                                        {"VALOR_ORCAMENTO_CLI", "Valor Orçamentado"},
                                        {"VALOR_DESVIO_CLI", "Desvio Valor"}});
        banda("ORÇAMENTOS DE FORNECEDORES", {{"QTD_ORCAMENTO_FOR", "Qtd. Orçamentada"},
                                             {"QTD_DESVIO_FOR", "Desvio Qtd."},
                                             {"VALOR_ORCAMENTO_FOR", "Valor Orçamentado"},
                                             {"VALOR_DESVIO_FOR", "Desvio Valor"}});
        ControloGrid =
            AddAnalysisPage(QStringLiteral("Controlo"), QStringLiteral("Controlo"), controlo, pcMainID);
    }
    StocksGrid =
        AddAnalysisPage(QStringLiteral("Stocks"), QStringLiteral("Stocks"), VistaStocksArmazens(), pcMainID);
    MovimentosGrid = AddAnalysisPage(QStringLiteral("Movimentos"), QStringLiteral("Movimentos de Stock"),
                                     VistaMovimentosStock(), pcMainID);
    {
        kv::ui::TGridView encomendas;
        for (auto [f, c] : {std::pair{"DATA", "Data"}, std::pair{"NOME_DO_DOCUMENTO", "Documento"},
                            std::pair{"SERIE", "Série"}, std::pair{"NUMERO", "Número"},
                            std::pair{"NOME_DA_ENTIDADE", "Entidade"}, std::pair{"QTD", "Qtd."},
                            std::pair{"UNIDADE", "Unidade"}, std::pair{"QTD_SATISFEITA", "Satisfeita"},
                            std::pair{"QTD_PENDENTE", "Pendente"}, std::pair{"PER_SATISFEITA", "% Satisfeita"},
                            std::pair{"PRECO", "Preço"}, std::pair{"DESCONTO_1", "Desc. 1"},
                            std::pair{"TOTAL", "Total"}, std::pair{"DATA_ENTREGA", "Entrega"},
                            std::pair{"NOME_ARMAZEM", "Armazém"}, std::pair{"NOME_DA_OBRA", "Obra"}})
            encomendas.add({.field = QLatin1String(f), .caption = Utf8(c)});
        // Totals go on quantities and on the line total. Unit price, discount and percentage are
        // left out, since adding them up over several lines gives no meaningful figure. Each name
        // must be among the columns just added, because the result of column() is used directly.
        for (const char* q : {"QTD", "QTD_SATISFEITA", "QTD_PENDENTE", "TOTAL"})
            encomendas.column(QLatin1String(q))->summary = kv::ui::GridSummary::Sum;
        EncomendasGrid =
            AddAnalysisPage(QStringLiteral("Encomendas"), QStringLiteral("Encomendas"), encomendas, pcMainID);
    }
    {
        kv::ui::TGridView factura;
        for (auto [f, c] : {std::pair{"DATA", "Data"}, std::pair{"NOME_DO_DOCUMENTO", "Documento"},
                            std::pair{"SERIE", "Série"}, std::pair{"NUMERO", "Número"},
                            std::pair{"NOME_DA_ENTIDADE", "Entidade"}, std::pair{"QTD", "Qtd."},
                            std::pair{"UNIDADE", "Unidade"}, std::pair{"PRECO", "Preço"},
                            std::pair{"DESCONTO_1", "Desc. 1"}, std::pair{"DESCONTO_2", "Desc. 2"},
                            std::pair{"DESCONTO_3", "Desc. 3"}, std::pair{"TOTAL", "Total"},
                            std::pair{"CUSTO_TOTAL", "Custo"}, std::pair{"LUCRO_VALOR", "Lucro"},
                            std::pair{"LUCRO_PERCENT", "Lucro (%)"}, std::pair{"NOME_ARMAZEM", "Armazém"},
                            std::pair{"NOME_DA_OBRA", "Obra"}})
            factura.add({.field = QLatin1String(f), .caption = Utf8(c)});
        // Cost and profit are amounts and can be summed; LUCRO_PERCENT cannot. Two lines with 10%
        // and 30% profit do not make 40%.
        for (const char* q : {"QTD", "TOTAL", "CUSTO_TOTAL", "LUCRO_VALOR"})
            factura.column(QLatin1String(q))->summary = kv::ui::GridSummary::Sum;
        FacturacaoGrid = AddAnalysisPage(QStringLiteral("Facturacao"), Utf8("Facturação"), factura, pcMainID);
    }
    {
        kv::ui::TGridView series;
        for (auto [f, c] :
             {std::pair{"NUMSERIE", "N.º de Série"}, std::pair{"NUMSERIE_ORIGEM", "N.º de Origem"},
              std::pair{"ARMAZEM_ID", "Armazém"}, std::pair{"STOCK", "Stock"},
              std::pair{"INACTIVO", "Inactivo"}, std::pair{"GARANTIA_FOR", "Garantia Fornecedor"},
              std::pair{"GARANTIA_CLI", "Garantia Cliente"}, std::pair{"UE_DATA", "Última Entrada"},
              std::pair{"US_DATA", "Última Saída"}, std::pair{"OBS", "Observações"}})
            series.add({.field = QLatin1String(f), .caption = Utf8(c), .width = 140});
        NumSeriesGrid = AddAnalysisPage(QStringLiteral("NumSeries"), Utf8("N.s de Série"), series, pcMainID);
        // Passing a null slot removes every connection from this view's double click to the form,
        // so the general response to a double click does not run beside AbrirNumSerie. It has to
        // come before the connect below, or it would remove that one as well.
        disconnect(NumSeriesGrid->view(), &QAbstractItemView::doubleClicked, this, nullptr);
        connect(NumSeriesGrid->view(), &QAbstractItemView::doubleClicked, this, [this] { AbrirNumSerie(); });
    }
    {
        kv::ui::TGridView lotes;
        for (auto [f, c] : {std::pair{"LOTE", "Lote"}, std::pair{"LOTE_ORIGEM", "Lote de Origem"},
                            std::pair{"ARMAZEM_ID", "Armazém"}, std::pair{"STOCK", "Stock"},
                            std::pair{"DATA_FABRICO", "Data de Fabrico"},
                            std::pair{"DATA_VALIDADE", "Data de Validade"}, std::pair{"OBS", "Observações"}})
            lotes.add({.field = QLatin1String(f), .caption = Utf8(c), .width = 130});
        LotesGrid = AddAnalysisPage(QStringLiteral("Lotes"), QStringLiteral("Lotes"), lotes, pcMainID);
        // As with the serial numbers, the earlier double-click connection goes first and the lot's
        // own takes its place; in the reverse order the new one would be lost.
        disconnect(LotesGrid->view(), &QAbstractItemView::doubleClicked, this, nullptr);
        connect(LotesGrid->view(), &QAbstractItemView::doubleClicked, this, [this] { AbrirLote(); });
    }
    // The views come with the first reading: what the user may not see goes after it.
    for (kv::FibDataSet* ds : {&m_dados->Stocks(), &m_dados->Movimentos(), &m_dados->Facturacao()})
        ds->afterOpen.add([this](DataSet&) { ocultarColunasPrecos(); });
    buildGrelhas();

    TodosGrid = AddListPage(
        QStringLiteral("Todos"), QStringLiteral("Todos os Artigos"),
        {.columns = {{.field = QStringLiteral("ID"), .caption = QStringLiteral("ID"), .width = 70},
                     {.field = QStringLiteral("CODIGO"), .caption = Utf8("Código"), .width = 160},
                     {.field = QStringLiteral("NOME"), .caption = QStringLiteral("Nome")}}});

    // ---- bars: "Pesquisar", the context menu with the article tables
    edtPesquisaID->hide();
    // The function hands back the chosen code, to match the CODIGO key named in the call, or a
    // null value when nothing was chosen. The picker receives 0 as its warehouse when
    // ListaComStock() is on and a null otherwise; these are two different requests, so the null
    // must not be turned into 0.
    AddSearchCommand(QStringLiteral("ARTIGOS"), QStringLiteral("CODIGO"), [this] {
        TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
        QVariant id;
        qint64 linha = -1;
        const QVariant armazem = m_dados->ListaComStock() ? QVariant(0) : QVariant();
        return picker.Execute(QString(), id, linha, false, armazem) && linha >= 0
                   ? QVariant(picker.SelectedCodigo)
                   : QVariant();
    });
    buildTabelasMenu();
    // The photo bar acts on the main photo on "Geral", else on the quick button's picture.
    UsePictures([this]() -> TPictureField* {
        // The test goes by position: index 0 of the outer tabs and index 0 of the inner ones. A
        // tab inserted before either "Geral" would send the photo commands to the wrong picture.
        // On pages such as "Stocks" the quick button's picture is the one chosen.
        return pcMainID->currentIndex() == 0 && pcMainIDGeral->currentIndex() == 0 ? imgFOTO : imgPOS_IMAGEM;
    });

    // Covers a supplier changed while editing, whether typed or picked. The handlers below cover
    // changes of record.
    ibtPrincipal->onFieldChange.add([this](kv::Field& f) {
        if (f.name().compare(QLatin1String("FORNECEDOR_ID"), Qt::CaseInsensitive) == 0) mostrarFornecedor();
    });
    // Cancel is in the list because it can bring back an earlier supplier or price without a move
    // to another record.
    for (DataSet::Handler* h : {&ibtPrincipal->afterOpen, &ibtPrincipal->afterScroll,
                                &ibtPrincipal->afterPost, &ibtPrincipal->afterCancel})
        h->add([this](DataSet& ds) {
            // While controls are disabled the record may be stepped through by code; skipping
            // those moves saves a supplier look-up for each row passed.
            if (ds.controlsDisabled()) return;
            mostrarFornecedor();
            ActualizarPVPMoeda();
        });
    resize(1100, 720);
}

void TFichaArtigosForm::buildGeral(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* h0 = new QHBoxLayout(page);
    auto* esquerda = new QVBoxLayout;
    h0->addLayout(esquerda, 1);
    auto* corpo = new QWidget;
    esquerda->addWidget(corpo);
    esquerda->addStretch(1);
    auto* caixaFoto = new QGroupBox(QStringLiteral(" Fotografia do Artigo "));
    auto* fl = new QVBoxLayout(caixaFoto);
    // The photo names a second field, FORMATO_FOTO, that goes with the picture's own; the quick
    // button's picture in buildPOS has none.
    imgFOTO = new TPictureField(*ibtPrincipal, QStringLiteral("FOTO"), QStringLiteral("FORMATO_FOTO"));
    imgFOTO->setObjectName(QStringLiteral("imgFOTO"));
    imgFOTO->setMinimumSize(180, 180);
    fl->addWidget(imgFOTO);
    h0->addWidget(caixaFoto, 0, Qt::AlignTop);
    kv::ui::TRecordLayout g(corpo, b, 2);

    // A look-up with its buttons: "X" (clear) unless only "#", "#" opens the table.
    auto campo = [&](const char* field, const char* caption, const char* lista, TAbrirTabela abrir,
                     bool limpar) {
        TLookupField::Options o;
        o.listName = QLatin1String(lista);
        o.clear = limpar;
        // A null abrir gives a look-up without a table to open. The plain tables are called with
        // no data set; the families below pass theirs.
        if (abrir) o.openTable = [abrir] { abrir(nullptr); };
        auto* f = g.lookupField(QLatin1String(field), Utf8(caption), o);
        // Kept in m_campos so that Campo() can find the control by its field name.
        m_campos << f;
        return f;
    };
    // A family tree drop-down with "X" and "#" (the table, then the tree again).
    auto familia = [&](const char* field, const char* caption, TAbrirTabela abrir, kv::FibDataSet* rows,
                       TTreePopupField*& tree) {
        // tree is a reference to the member, so this line sets m_familia1 or m_familia2.
        // carregarFamilias uses both without a null test, which is why this page must be built
        // before the data is opened.
        tree = new TTreePopupField(*ibtPrincipal, QLatin1String(field));
        TLookupField::Options o;
        o.editor = tree;
        // The table works on the rows that fill the tree. Once it returns, both family levels are
        // read again, so additions and renames show in the drop-downs without reopening the
        // window.
        o.openTable = [this, abrir, rows] {
            abrir(rows);
            carregarFamilias(true);
        };
        auto* f = g.lookupField(QLatin1String(field), Utf8(caption), o);
        m_campos << f;
    };

    QLineEdit* fornecedorId = TextoComBotao(g, QStringLiteral("FORNECEDOR_ID"), QStringLiteral("Fornecedor:"),
                                            QStringLiteral("…"), [this] { EscolherFornecedor(); });
    fornecedorId->setObjectName(QStringLiteral("FornecedorEdit"));
    fornecedorId->setMaximumWidth(90);
    lblNomeFornecedor = new QLabel;
    lblNomeFornecedor->setObjectName(QStringLiteral("lblNomeFornecedor"));
    // The cast relies on textWithButton laying out the edit and its button in a horizontal box.
    // The label joins that box with the stretch, so the name takes the width that the edit, held
    // to 90 pixels, leaves free.
    static_cast<QHBoxLayout*>(fornecedorId->parentWidget()->layout())->addWidget(lblNomeFornecedor, 1);
    campo("MARCA_PK", "Marca:", "ART_MARCAS", &AbrirTabelaMarcas, true);
    familia("FAMILIA_ID", "1ª Família:", &AbrirTabelaFamilias, &m_dados->Familias(), m_familia1);
    familia("SUB_FAMILIA_ID", "2ª Família:", &AbrirTabelaSubFamilias, &m_dados->SubFamilias(), m_familia2);
    campo("GENERO_PK", "Género:", "ART_GENEROS", &AbrirTabelaGeneros, true);
    campo("CATEGORIA_ID", "Categoria:", "ART_CATEGORIAS", &AbrirTabelaCategoriasArtigos, true);
    campo("COMPOSICAO_ID", "Composição:", "ART_COMPOSICOES", &AbrirTabelaComposicoes, true);
    // The last argument is false, so there is no "X" here: the button offers no way to leave the
    // article without a unit. The two VAT fields below do the same.
    campo("UNIDADE_ID", "Unidade de Medida:", "ART_UNIDADES", &AbrirTabelaUnidades, false);
    // Look-ups made with g.lookup, from here on, have no table button and are not added to
    // m_campos, so Campo() does not find them.
    g.lookup(QStringLiteral("CLASSE_SAFT"), QStringLiteral("Classe de Artigo:"),
             QStringLiteral("EditRepository_TipoArtigoSAFT"))
        ->setToolTip(QStringLiteral("Classe do Artigo para o SAF-T"));
    // The head of the works costs the article falls under.
    g.lookup(QStringLiteral("TIPO_ARTIGO"), QStringLiteral("Tipo de Artigo:"),
             QStringLiteral("EditRepository_TipoArtigoLinha"))
        ->setToolTip(QStringLiteral("Categoria de custo nas obras"));
    g.lookup(QStringLiteral("TIPO_QTD"), QStringLiteral("Tipo de Quantidade:"),
             QStringLiteral("EditRepository_Tipo_Qtd"));
    g.lookup(QStringLiteral("TIPO_COMPOSTO"), QStringLiteral("Tipo de Composto:"),
             QStringLiteral("EditRepository_TipoComposto"));
    g.newRow();
    // Purchase and sale share one list, ART_IVAS, but are bound to separate fields, so the two
    // rates can differ.
    campo("IVA_COMPRA_ID", "IVA da Compra:", "ART_IVAS", &AbrirTabelaIvas, false);
    campo("IVA_VENDA_ID", "IVA da Venda:", "ART_IVAS", &AbrirTabelaIvas, false);
    g.text(QStringLiteral("CODIGO_ALTERNATIVO"), Utf8("Código Alternativo:"));
    g.text(QStringLiteral("CODIGO_ADUANEIRO"), Utf8("Código Aduaneiro:"));
    // Character 13, counted from 0, is the last one of the name: CODIGO_BARRAS1 gives "Cód. de
    // Barras 1:". The button's function keeps the pointer itself, which stays valid because it
    // points to a string literal.
    for (const char* cb : {"CODIGO_BARRAS1", "CODIGO_BARRAS2"})
        TextoComBotao(g, QLatin1String(cb), Utf8("Cód. de Barras %1:").arg(QLatin1Char(cb[13])),
                      QStringLiteral("…"), [this, cb] { GerarCodigoBarras(QLatin1String(cb)); });
    // Inside this loop campo is the field's name and hides the function campo defined above.
    for (auto [campo, caption] : {std::pair{"ARTIGO_ASSOCIADO", "Artigo Associado:"},
                                  std::pair{"ARTIGO_SUBSTITUTO", "Artigo Substituto:"}})
        TextoComBotao(g, QLatin1String(campo), Utf8(caption), QStringLiteral("…"),
                      [this, campo] { EscolherArtigo(QLatin1String(campo)); });
    g.lookup(QStringLiteral("GRELHAS_MEDIDA_HOR"), QStringLiteral("Cor (Hor.):"),
             QStringLiteral("ART_GRELHAS"));
    g.lookup(QStringLiteral("GRELHAS_MEDIDA_VER"), QStringLiteral("Tamanho (Ver.):"),
             QStringLiteral("ART_GRELHAS"));
    for (auto [campo, caption] :
         {std::pair{"WEB_INTERNO", "Web Interno:"}, std::pair{"WEB_FABRICANTE", "Web Fabricante:"}})
        TextoComBotao(g, QLatin1String(campo), Utf8(caption), QStringLiteral("www"),
                      [this, campo] { AbrirWeb(QLatin1String(campo)); });
    g.check(QStringLiteral("TEM_GRELHAS"), Utf8("Tem Grelhas/Dimensões?"));
    g.finish();
}

void TFichaArtigosForm::buildTabelasMenu() {
    mnuTabelas = new QMenu(QStringLiteral("Tabelas de Artigos"), this);
    mnuTabelas->setObjectName(QStringLiteral("mnuTabelas"));
    struct Entrada {
        const char* caption;
        std::function<void()> abrir;
    };
    // The two family entries load the trees again after their table returns, as the "#" buttons
    // do. The other entries just open their table, so a new entry whose rows feed a tree needs the
    // same extra step.
    const Entrada entradas[] = {
        {"Tabela de Armazéns", [] { AbrirTabelaArmazens(); }},
        {"Tabela de Marcas", [] { AbrirTabelaMarcas(); }},
        {"Tabela de 1ª Família",
         [this] {
             AbrirTabelaFamilias(&m_dados->Familias());
             carregarFamilias(true);
         }},
        {"Tabela de Géneros", [] { AbrirTabelaGeneros(); }},
        {"Tabela de 2ª Família",
         [this] {
             AbrirTabelaSubFamilias(&m_dados->SubFamilias());
             carregarFamilias(true);
         }},
        {"Tabela de Ivas", [] { AbrirTabelaIvas(); }},
        {"Tabela de Unidades", [] { AbrirTabelaUnidades(); }},
        {"Tabela de Fórmulas", [] { AbrirTabelaFormulas(); }},
        {"Tabela de Categorias", [] { AbrirTabelaCategoriasArtigos(); }},
        {"Tabela de Composições", [] { AbrirTabelaComposicoes(); }},
        {"Tabela de EcoREEE", [] { AbrirTabelaEcoREEE(); }},
        {"Tabela de EcoVALOR", [] { AbrirTabelaEcoValor(); }},
        {"Tabela de Direitos de Autor", [] { AbrirTabelaDireitosAutor(); }},
        {"Tabela de Cores e Tamanhos", [] { AbrirTabelaTiposGrelhas(); }},
    };
    for (const Entrada& e : entradas) {
        QAction* a = mnuTabelas->addAction(Utf8(e.caption));
        // The function is copied into the connection. entradas is a local array and is gone when
        // this method returns, long before the user opens the menu.
        connect(a, &QAction::triggered, this, [this, abrir = e.abrir] {
            // Errors are dealt with inside the slot because Qt does not support exceptions passing
            // through its signal delivery. An Abort ends the command without a message; other
            // errors are reported.
            try {
                abrir();
            } catch (const kv::Abort&) {
            } catch (const std::exception& ex) {
                ReportActionError(ex);
            }
        });
    }
    // Takes a method of this class without arguments, and returns the action so that it can be
    // kept in a member.
    auto accao = [this](const char* caption, const char* name, void (TFichaArtigosForm::*run)()) {
        QAction* a = mnuContexto->addAction(Utf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    AddImportarDadosExternos();
    actImportarExcel =
        accao("Importar de ficheiro Excel", "actImportarExcel", &TFichaArtigosForm::ImportarExcel);
    actSincronizar = accao("Marcar para Sincronização", "actSincronizar", &TFichaArtigosForm::Sincronizar);
    mnuContexto->addSeparator();
    mnuContexto->addMenu(mnuTabelas);
    mnuContexto->addSeparator();
    mnuContexto->addMenu(mnuPastaExterna);
}

TLookupField* TFichaArtigosForm::Campo(const QString& field) const {
    // The comparison ignores case, so "marca_pk" finds the field MARCA_PK. The first match is
    // returned, and null when the field has no entry in m_campos; callers must allow for null.
    for (TLookupField* f : m_campos)
        if (f->Field().compare(field, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

// --- data ------------------------------------------------------------------------------------

bool TFichaArtigosForm::OpenData() {
    // The article lists and the currency list are prepared before the base class opens the record.
    // When the base refuses, nothing after it runs and the caller gets false.
    kv::DefinirListasArtigos(DataModule());
    kv::LerListaMoedas(DataModule());
    if (!TContentBaseForm::OpenData()) return false;
    // The family rows are read without a refresh here, since the data has just been opened.
    carregarFamilias(false);
    // The company's currency is a starting value for an empty combo. A currency chosen earlier is
    // still there at the next opening and is not overwritten.
    if (PVPMoedaLookupCombo->value().isNull() || !PVPMoedaLookupCombo->value().isValid())
        PVPMoedaLookupCombo->setValue(DataModule().cfgMOEDA_ID);
    AplicarPermissoesPrecos();
    // Comes after the combo has its currency, so the first display already has one to work with.
    ActualizarPVPMoeda();
    return true;
}

void TFichaArtigosForm::CloseData() {
    TContentBaseForm::CloseData();
    // The next opening reads the grid again.
    m_lastGrelhasCodigo.clear();
}

// Fills both family trees from their rows. With reler the rows are first read again from the
// database; without it the tree is built from what is already loaded. A level whose data set is
// not open is passed over and its tree stays as it was.
void TFichaArtigosForm::carregarFamilias(bool reler) {
    for (auto [tree, rows] :
         {std::pair{m_familia1, &m_dados->Familias()}, std::pair{m_familia2, &m_dados->SubFamilias()}}) {
        if (!rows->active()) continue;
        if (reler) rows->refresh();
        tree->Load(*rows);
    }
}

// Clears the label first, so an early return or a failed read cannot leave the previous article's
// supplier beside the new one. An empty data set is still accepted while editing: that is the
// first article being created, and it can have a supplier already.
void TFichaArtigosForm::mostrarFornecedor() {
    lblNomeFornecedor->clear();
    if (!ibtPrincipal->active() || (ibtPrincipal->isEmpty() && !ibtPrincipal->isEditing())) return;
    try {
        lblNomeFornecedor->setText(
            m_dados->NomeFornecedor(ibtPrincipal->value(QStringLiteral("FORNECEDOR_ID"))));
    } catch (const std::exception&) {
        // The label stays empty.
    }
}

// --- opening ---------------------------------------------------------------------------------

bool TFichaArtigosForm::abrir(const std::function<void()>& preparar, bool modal) {
    // Shared by the Execute methods. Without the access right it returns false before preparar
    // runs, so no key is changed and nothing is opened.
    if (!UserAcessos().Acede(HelpContext)) return false;
    bool shown = false;
    try {
        // The key has to be set before OpenData, which opens the record that preparar asked for.
        // The pages come after it, because their lists belong to the article just read.
        preparar();
        if (OpenData()) {
            ActivateShownPages();
            SetupView();
            OpenPageData();
            // Set before the window appears, so what follows can tell an opening that failed from
            // an error raised later, and the modal case returns true once the dialog has been
            // shown.
            shown = true;
            if (modal) {
                ShowModal();
            } else {
                show();
                raise();
                activateWindow();
                // A modeless window leaves here with its data open, since the user goes on working
                // in it. Both the modal case and a failed opening go on to the closing steps
                // below.
                return true;
            }
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        if (!shown) ReportActionError(e);
    }
    // After a failed modeless opening, the read and update transactions that did start are rolled
    // back, so they do not stay open behind a window that was not shown.
    if (!modal && !shown)
        for (kv::db::Transaction* tr : {&ibtPrincipal->readTransaction(), &ibtPrincipal->updateTransaction()})
            if (tr->isActive()) tr->rollback();
    // The closing has its own try: an error in it must neither replace the result nor reach the
    // caller.
    try {
        CloseData();
    } catch (const std::exception&) {
    }
    return shown;
}

bool TFichaArtigosForm::ExecuteCodigo(const QString& codigo) {
    // Codes are looked up trimmed and in capitals: " ab1 " is searched as "AB1". The text is
    // captured by value, so the caller's string may change meanwhile.
    return abrir([this, codigo] { m_dados->PrepararAbertura(codigo.trimmed().toUpper()); }, false);
}

bool TFichaArtigosForm::ExecuteID(const QVariant& id) {
    return abrir([this, id] { m_dados->PrepararAberturaID(id); }, false);
}

namespace {
// Decides by the type of the value and not by its content: the integer 15 is an ID, while the text
// "15" is an article code. Types not listed, such as double, are treated as codes.
bool ChaveNumerica(const QVariant& key) {
    switch (key.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}
} // namespace

// Callers holding an ID must pass it as an integer. The same digits passed as text would open the
// article with that code, which may be another one.
bool TFichaArtigosForm::Execute(const QVariant& key) {
    return ChaveNumerica(key) ? ExecuteID(key) : ExecuteCodigo(key.toString());
}

bool TFichaArtigosForm::ExecuteModal(const QVariant& key) {
    return abrir(
        [this, key] {
            // The code is trimmed and put in capitals here because this path does not go through
            // ExecuteCodigo, which does it for the modeless window.
            if (ChaveNumerica(key))
                m_dados->PrepararAberturaID(key);
            else
                m_dados->PrepararAbertura(key.toString().trimmed().toUpper());
        },
        true);
}

// Moves to another article and reports whether it was found. The field ID is searched by ID; any
// other field name is treated as the code. A null value returns false before anything moves.
bool TFichaArtigosForm::LocateRecord(const QVariant& keyField, const QVariant& value) {
    const QString field = kv::isNullValue(keyField) ? fPrimaryKeyField : keyField.toString();
    if (kv::isNullValue(value)) return false;
    // Read before the search, because a search may change the last code. It is the way back when
    // the wanted article does not exist; with no earlier article there is nothing to return to.
    const QVariant antes = m_dados->LastCODIGO;
    const bool found = field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                           ? m_dados->LocalizarID(value)
                           : m_dados->LocalizarArtigo(value.toString().trimmed().toUpper());
    // Not there: the article shown stays.
    if (!found && !kv::isNullValue(antes)) m_dados->LocalizarArtigo(antes.toString());
    return found;
}

// --- moving ----------------------------------------------------------------------------------

void TFichaArtigosForm::IrPrimeiro() {
    alPrincipal->run(kv::ui::TDataSetActions::First);
}

void TFichaArtigosForm::IrAnterior() {
    alPrincipal->run(kv::ui::TDataSetActions::Prior);
}

void TFichaArtigosForm::IrProximo() {
    alPrincipal->run(kv::ui::TDataSetActions::Next);
}

void TFichaArtigosForm::IrUltimo() {
    alPrincipal->run(kv::ui::TDataSetActions::Last);
}

void TFichaArtigosForm::SetOrdem(int ordem) {
    using O = kv::TFichaArtigos::TOrdem;
    // 1 means by name and any other number means by code. Asking for the order already in use
    // returns without moving, so a second double click on the same caption keeps the article
    // shown.
    const O nova = ordem == 1 ? O::Nome : O::Codigo;
    if (nova == m_dados->Ordem()) return;
    const O antes = m_dados->Ordem();
    try {
        // The new order must be set before the move, so that "first" means first in that order:
        // the lowest name, for example, and not the lowest code.
        m_dados->SetOrdem(nova);
        m_dados->Ir(TMov::Primeiro);
        // The captions change after the move has succeeded. If it throws, the bold still marks the
        // old order, which the handler below puts back.
        QFont on = lblCodigo->font(), off = lblCodigo->font();
        on.setBold(true);
        off.setBold(false);
        lblNome->setFont(nova == O::Nome ? on : off);
        lblCodigo->setFont(nova == O::Nome ? off : on);
    } catch (const std::exception& e) {
        m_dados->SetOrdem(antes);
        ReportActionError(e);
    }
}

bool TFichaArtigosForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == lblNome) SetOrdem(1);
        if (watched == lblCodigo) SetOrdem(0);
    }
    // The double click is not consumed: the base class still sees it, along with the other events.
    return TContentBaseForm::eventFilter(watched, event);
}

// --- pages ---------------------------------------------------------------------------------

void TFichaArtigosForm::buildLogistica(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* l = new QVBoxLayout(page);
    auto* w = new QWidget;
    l->addWidget(w);
    l->addStretch(1);
    kv::ui::TRecordLayout g(w, b, 3);
    for (auto [campo, caption] :
         {std::pair{"LARGURA", "Largura:"}, std::pair{"COMPRIMENTO", "Comprimento:"},
          std::pair{"ALTURA", "Altura:"}, std::pair{"PESO", "Peso:"}, std::pair{"VOLUME", "Volume:"}})
        g.number(QLatin1String(campo), Utf8(caption));
    g.newRow();
    // Builds one row for each movement unit: UNIDADE1 with UNIDADE1_FACTOR, and so on up to 3. The
    // layout takes three fields to a row, so without the newRow the next unit would slip in beside
    // this factor.
    for (int n = 1; n <= 3; ++n) {
        auto* u = g.lookup(QStringLiteral("UNIDADE%1").arg(n), QStringLiteral("Unidade %1:").arg(n),
                           QStringLiteral("ART_UNIDADES"));
        u->setToolTip(Utf8("Unidade de Movimentação"));
        g.number(QStringLiteral("UNIDADE%1_FACTOR").arg(n), QStringLiteral("Factor de Qtd.:"));
        g.newRow();
    }
    TLookupField::Options o;
    o.listName = QStringLiteral("ART_FORMULAS");
    o.openTable = [] { AbrirTabelaFormulas(); };
    // Added to m_campos, like the look-ups on "Geral", so Campo() finds FORMULA_ID too.
    m_campos << g.lookupField(QStringLiteral("FORMULA_ID"), Utf8("Fórmula:"), o);
    // Character 4 of the name is its letter: QTD_A gives "Quantidade A:".
    for (const char* q : {"QTD_A", "QTD_B"})
        g.number(QLatin1String(q), QStringLiteral("Quantidade %1:").arg(QLatin1Char(q[4])));
    g.number(QStringLiteral("QTD_C"), QStringLiteral("Quantidade C:"));
    g.number(QStringLiteral("GARANTIA_VENDA"), QStringLiteral("Garantia de Venda:"));
    g.number(QStringLiteral("GARANTIA_COMPRA"), QStringLiteral("Garantia de Compra:"));
    g.number(QStringLiteral("PRAZO_VENDA"), QStringLiteral("Prazo de Venda:"));
    g.number(QStringLiteral("PRAZO_COMPRA"), QStringLiteral("Prazo de Compra:"));
    g.newRow();
    g.number(QStringLiteral("STOCK_MINIMO"), Utf8("Stock Mínimo:"));
    g.number(QStringLiteral("STOCK_MAXIMO"), QStringLiteral("Stock Maximo:"));
    g.number(QStringLiteral("FACTURAR_QTD_MINIMA"), Utf8("Mínimo a Facturar:"));
    g.lookup(QStringLiteral("UNIDADE_COMPRA_ID"), QStringLiteral("Unidade de Compra:"),
             QStringLiteral("ART_UNIDADES"));
    g.lookup(QStringLiteral("UNIDADE_VENDA_ID"), QStringLiteral("Unidade de Venda:"),
             QStringLiteral("ART_UNIDADES"));
    for (auto [campo, caption] :
         {std::pair{"MOVIMENTA_STOCK", "Movimenta Stocks?"},
          std::pair{"TEM_NUMSERIES", "Tem Números de Série?"},
          std::pair{"AUTO_NUMSERIES", "Números de Série Automáticos?"}, std::pair{"TEM_LOTES", "Tem Lotes?"},
          std::pair{"MOSTRAR_ONLINE", "Mostrar na Loja da Internet?"}})
        g.check(QLatin1String(campo), Utf8(caption));
    g.finish();
}

void TFichaArtigosForm::buildUtilizador() {
    QStringList campos;
    QHash<QString, QString> listas;
    for (const char* sufixo : {"C", "N", "D", "T"}) {
        // Six fields end in C and three in each of N, D and T, 15 in total, named USER1C to
        // USER6C, USER1N to USER3N and so on. Those ending in T also get a list: USER2T uses
        // ART_USER2.
        const int quantos = *sufixo == 'C' ? 6 : 3;
        for (int n = 1; n <= quantos; ++n) {
            const QString campo = QStringLiteral("USER%1").arg(n) + QLatin1String(sufixo);
            campos << campo;
            if (*sufixo == 'T') listas.insert(campo, QStringLiteral("ART_USER%1").arg(n));
        }
    }
    m_camposUtilizador = campos;
    QWidget* page = AddUserFieldsPage(pcMainIDGeral, campos, 0, listas);
    // The article's class sits under the user fields, as a number of its own.
    auto* classe = new QGroupBox(QStringLiteral(" Classe "));
    classe->setObjectName(QStringLiteral("gbUSER_CLASSE"));
    auto* cl = new QVBoxLayout(classe);
    auto* numero = new QLineEdit;
    numero->setAlignment(Qt::AlignRight);
    cl->addWidget(Binder()->bind(numero, QStringLiteral("USER_CLASSE")));
    // The class box is placed by hand in the page's grid, so this depends on AddUserFieldsPage
    // laying its page out with a QGridLayout.
    auto* grid = static_cast<QGridLayout*>(page->layout());
    // Rounds up the number of rows at three fields to a row: 15 fields give (15 + 2) / 3 = 5, so
    // rows 0 to 4 hold fields and the box goes into row 5.
    const int linha = int(campos.size() + 2) / 3;
    // Takes the stretch off the box's row and gives it to the row after, so the spare height falls
    // below the class box and does not pull it apart.
    grid->setRowStretch(linha, 0);
    grid->addWidget(classe, linha, 0);
    grid->setRowStretch(linha + 1, 1);
}

void TFichaArtigosForm::buildPOS(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* l = new QVBoxLayout(page);
    auto* w = new QWidget;
    l->addWidget(w);
    l->addStretch(1);
    kv::ui::TRecordLayout g(w, b, 2);
    g.check(QStringLiteral("POS_UTILIZAR"), QStringLiteral("Utilizar no FrontOffice?"));
    g.text(QStringLiteral("POS_NOME"), QStringLiteral("Nome no POS:"));
    g.check(QStringLiteral("POS_PEDE_QTD"), QStringLiteral("Pede Quantidade?"));
    g.check(QStringLiteral("POS_PEDE_PRECO"), Utf8("Pede Preço?"));
    g.check(QStringLiteral("POS_USA_BALANCA"), Utf8("Adquire quantidade pela Balança?"));
    g.check(QStringLiteral("POS_BOTOES_RAPIDOS"), Utf8("Mostrar nos botões de acesso rápido?"));
    TextoComBotao(g, QStringLiteral("POS_ARTIGO_SUGERIDO"), QStringLiteral("Artigo a Sugerir:"),
                  QStringLiteral("…"), [this] { EscolherArtigo(QStringLiteral("POS_ARTIGO_SUGERIDO")); });
    g.check(QStringLiteral("POS_MOVIMENTA_PONTOS"), Utf8("Movimenta pontos em cartão cliente?"));
    g.lookup(QStringLiteral("POS_TIPO_VALOR_PONTOS"), Utf8("Tipo de Valorização:"),
             QStringLiteral("EditRepository_Tipo_Valor_Pontos"));
    g.number(QStringLiteral("POS_VALOR_PONTOS"), Utf8("Valorização extra de pontos:"));
    g.check(QStringLiteral("POS_GERA_CHEQUE"), Utf8("Gerar documento Cheque Oferta automaticamente?"));
    // Unit and quantity type are also on "Geral". Both controls are bound to the same field of the
    // same record, so this is a second place to edit one value.
    g.lookup(QStringLiteral("UNIDADE_ID"), QStringLiteral("Unidade de Medida:"),
             QStringLiteral("ART_UNIDADES"));
    g.lookup(QStringLiteral("TIPO_QTD"), QStringLiteral("Tipo de Quantidade:"),
             QStringLiteral("EditRepository_Tipo_Qtd"));
    // The quick button's picture is always JPEG.
    imgPOS_IMAGEM = new TPictureField(*ibtPrincipal, QStringLiteral("POS_IMAGEM"), QString());
    imgPOS_IMAGEM->setObjectName(QStringLiteral("imgPOS_IMAGEM"));
    imgPOS_IMAGEM->setMinimumSize(120, 120);
    g.add(imgPOS_IMAGEM, Utf8("Imagem nos botões de acesso rápido:"));
    g.finish();
}

QString TFichaArtigosForm::CaptionUtilizador(const QString& field) const {
    // Box titles carry spaces around the text, as " Classe " does, hence the trim. A field without
    // a box gives an empty string.
    const QGroupBox* g = UserFieldBox(field);
    return g ? g->title().trimmed() : QString();
}

void TFichaArtigosForm::EscolherCodigo(kv::FibDataSet& lista) {
    // Serves both the suggested articles and the equivalent codes. The chosen code is written into
    // the list's current row, so that row must already be in edit; otherwise the picker does not
    // open.
    if (!lista.active() || !lista.isEditing()) return;
    try {
        TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
        QVariant id;
        qint64 linha = -1;
        if (picker.Execute(QString(), id, linha, false, QVariant()) && linha >= 0)
            lista.setValue(QStringLiteral("CODIGO"), picker.SelectedCodigo);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TFichaArtigosForm::AbrirNumSerie() {
    kv::FibDataSet& n = m_dados->NumSeries();
    // A double click on an empty grid stops here, as there is no current row to read a number
    // from.
    if (!n.active() || n.isEmpty()) return;
    // The window may not be available, so the pointer is tested. Serial number and article code go
    // together to identify the row to open.
    if (TFichaNumSeriesForm* ficha = EnsureFichaNumSeriesForm())
        ficha->Execute(n.value(QStringLiteral("NUMSERIE")),
                       ibtPrincipal->value(QStringLiteral("CODIGO")).toString());
}

void TFichaArtigosForm::AbrirLote() {
    kv::FibDataSet& l = m_dados->Lotes();
    if (!l.active() || l.isEmpty()) return;
    // A local object: the lot card is destroyed when this method returns, unlike the shared serial
    // number window above.
    TFichaLotesForm ficha(DataModule(), this);
    ficha.Execute(l.value(QStringLiteral("LOTE")).toString(),
                  ibtPrincipal->value(QStringLiteral("CODIGO")).toString());
}

// --- commands ----------------------------------------------------------------------------------

namespace {
// Checks that the data set is open before asking for its state. The methods that write into the
// article begin with this test and do nothing when it fails.
bool EmEdicao(const kv::DataSet& ds) {
    return ds.active() && ds.isEditing();
}
} // namespace

void TFichaArtigosForm::DuplicateRecord() {
    // The question comes last: with no record, or without the create right, the user is not asked
    // to confirm something that would not be done.
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    if (!UserAcessos().Cria(HelpContext)) return;
    if (!kv::ConfirmBox(QStringLiteral("Quer mesmo duplicar este registo?"))) return;
    m_dados->Duplicar();
}

void TFichaArtigosForm::GerarCodigoBarras(const QString& field) {
    if (!EmEdicao(*ibtPrincipal)) return;
    try {
        // Moves what is typed in the controls into the record. Without it, a code typed a moment
        // ago would not yet be in the field, which would look empty and be overwritten.
        Binder()->flush();
        // An existing code is kept; one made of spaces counts as empty. An empty result from
        // NovoCodigoBarras also leaves the field as it is.
        if (!ibtPrincipal->value(field).toString().trimmed().isEmpty()) return;
        const QString codigo = m_dados->NovoCodigoBarras();
        if (!codigo.isEmpty()) ibtPrincipal->setValue(field, codigo);
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TFichaArtigosForm::EscolherFornecedor() {
    if (!EmEdicao(*ibtPrincipal)) return;
    try {
        QVariant id;
        qint64 linha = -1;
        if (EnsureForSearchForm(DataModule()).Execute(id, linha, true) && linha >= 0)
            ibtPrincipal->setValue(QStringLiteral("FORNECEDOR_ID"), id);
        // Runs after a cancelled choice as well; the label is then simply read again from the
        // unchanged field.
        mostrarFornecedor();
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TFichaArtigosForm::EscolherArtigo(const QString& field) {
    // Used for the associated, substitute and suggested articles. The field receives the article's
    // code and not its ID, so these fields must be ones that hold codes.
    if (!EmEdicao(*ibtPrincipal)) return;
    try {
        TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
        QVariant id;
        qint64 linha = -1;
        if (picker.Execute(QString(), id, linha, false, QVariant()) && linha >= 0)
            ibtPrincipal->setValue(field, picker.SelectedCodigo);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TFichaArtigosForm::AbrirWeb(const QString& field) {
    if (!ibtPrincipal->active()) return;
    // An address typed but not yet passed to the record is the one that opens. No edit state is
    // required, so the button also works while browsing.
    Binder()->flush();
    // Only web pages: the address is data typed by anyone.
    const QUrl url = WebUrl(ibtPrincipal->value(field).toString());
    if (!url.isValid()) {
        kv::WarningBox(Utf8("O endereço indicado não é um endereço da Internet (http ou https)."));
        return;
    }
    OpenURL(url.toString());
}

void TFichaArtigosForm::ImportarExcel() {
    if (!UserAcessos().Cria(HelpContext)) return;
    try {
        TImportFromExcelForm importar(DataModule(), this);
        importar.Execute(&m_dados->AbrirExcel());
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    // Outside the try, so the spreadsheet's data set is closed whether the import went through or
    // failed.
    m_dados->Excel().close();
    // What came in shows at once.
    if (m_dados->Todos().active()) m_dados->Todos().refresh();
    // A record being edited is left alone, because reading it again would put the user's changes
    // at risk. Rows imported for that article show at a later reading.
    if (ibtPrincipal->active() && !ibtPrincipal->isEditing()) ibtPrincipal->refresh();
}

void TFichaArtigosForm::Sincronizar() {
    try {
        m_dados->Sincronizar();
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

// --- registration ----------------------------------------------------------------------------

void RegisterFichaArtigos() {
    // PerCompany ties the window's lifetime to the company, not to a single use, so members such
    // as the chosen currency carry over from one opening to the next.
    RegisterWindow<TFichaArtigosForm>(QStringLiteral("CreateFichaArtigosForm"), TWindowLifetime::PerCompany,
                                      true);
    // ARTIGOS is also the name given to AddSearchCommand in the constructor; code that asks for a
    // record window by that name gets this form.
    RegisterRecordWindow<TFichaArtigosForm>(QStringLiteral("ARTIGOS"));
}
