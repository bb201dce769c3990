/*
 * Runs an analysis list from a member description: it sets up the query, opens it read-only, shows
 * it in a grid and offers saved views, filters, printing, export and row actions. Control goes
 * through Execute or ExecShow to PrepararAnalise, which must run before AbrirDados because it sets
 * the select, the fields and the grid columns that decide what is read. The list may be read with
 * a subset of its columns; the grid's signals, the outputs and the row actions widen it to the
 * full set when they need more. The end of the code registers members and picks the window class
 * that shows them.
 */
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"

#include "core/CoreSql.h"
#include "core/common/engine/Reports.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/FreeReports.h"
#include "core/forms/windows/GerirFiltrosVistasForm.h"
#include "core/forms/windows/GridUtils.h"
#include "core/forms/windows/GuardarFiltroForm.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/data/FieldTypes.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/GridViewOptions.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QKeySequence>
#include <QMenu>
#include <QVBoxLayout>

using namespace kv;
using namespace kv::db;

namespace {

constexpr int kPagina = 100;

// The object name also picks the icon's colour and the text's first letter becomes its glyph, so
// renaming an action changes how it looks. The parent owns the action.
QAction* Accao(QObject* parent, const QString& name, const QString& text) {
    auto* a = new QAction(text, parent);
    a->setObjectName(name);
    a->setIcon(ui::ImageList::glyphIcon(text.left(1), ui::ImageList::colourFor(name), 32));
    return a;
}

QMenu* Menu(QWidget* parent, const QString& name, const QString& text) {
    auto* m = new QMenu(text, parent);
    m->setObjectName(name);
    return m;
}

} // namespace

// Builds the window, its data set and its grid without reading the list: InitQuery gives the data
// set its select and AbrirDados opens it.
TAnaliseBaseForm::TAnaliseBaseForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TContentForm(dm, parent), m_membro(membro) {
    setObjectName(QStringLiteral("AnaliseBase"));
    HelpContext = membro.categoria;
    // The rows are only read: a text in QUERIES that writes fails on the read-only
    // transaction instead of writing.
    m_leitura = std::make_unique<Transaction>(dm.WorkDatabase(), TransactionOptions::reading());
    // The data set gets the transaction as a bare pointer, so m_leitura has to exist for as long
    // as the data set reads.
    m_qList = std::make_unique<FibDataSet>(dm.WorkDatabase());
    m_qList->setObjectName(QStringLiteral("qList"));
    m_qList->setReadTransaction(m_leitura.get());
    // Every real opening, the first, a new order or filter, a refresh, runs the member's
    // hook; a data set already open runs nothing.
    connect(m_qList.get(), &DataSet::stateChanged, this, [this] {
        // m_aberta holds the last state seen, so the hook runs on the step from closed to open. It
        // is set before the hook is called: a state change caused by the hook itself while the set
        // stays open does not run it again.
        const bool aberta = m_qList->active();
        if (aberta && !m_aberta) {
            m_aberta = true;
            AposAbrirDados();
        } else if (!aberta) {
            m_aberta = false;
        }
    });
    // Created without a parent; adding it to the body layout below hands it to the window.
    MyGrid = new ui::TDBGrid;
    MyGrid->setObjectName(QStringLiteral("cGridTV1"));
    MyGrid->setReadOnly(!membro.editavel);
    MyGrid->setFilterRowVisible(true);
    // Only the rows being shown are read: a page at a time, as the grid scrolls.
    MyGrid->model()->setFetchBatch(kPagina);
    BodyLayout()->addWidget(MyGrid, 1);
    // A column shown, grouped or sorted on after the rows were read without it.
    for (auto sinal : {&ui::TDBGrid::columnsChanged, &ui::TDBGrid::groupingChanged, &ui::TDBGrid::sortChanged})
        connect(MyGrid, sinal, this, [this] { VerColunasLidas(); });
    // Has to come before buildRibbon, which puts the actions held in Opcoes on the ribbon.
    Opcoes = AddVistasPage(MyGrid);
    buildRibbon();
    // MyCategoria is read when the action fires, not here: InitQuery sets it later than this
    // constructor.
    connect(Opcoes->gerirVistas, &QAction::triggered, this,
            [this] { EnsureGerirFiltrosVistasForm()->ExecuteVistas(MyCategoria, DataModule().UserID); });
    connect(Opcoes->gerirFiltros, &QAction::triggered, this,
            [this] { EnsureGerirFiltrosVistasForm()->ExecuteFiltros(MyCategoria, DataModule().UserID); });
    setWindowTitle(membro.tituloInicial.isEmpty() ? membro.titulo : membro.tituloInicial);
    resize(1000, 640);
}

// Closes the data set while the other members still exist, since the handler of its state changes
// writes m_aberta and may run the hook.
TAnaliseBaseForm::~TAnaliseBaseForm() {
    CloseDataSets();
    FreeListObjects(m_filtros);
    FreeListObjects(m_vistas);
}

// Creates the actions and menus first, then places them in groups, then connects them. The names
// given here also choose the icon colours.
void TAnaliseBaseForm::buildRibbon() {
    ui::TRibbonBar* ribbon = Ribbon();
    ribbon->setPageCaption(0, QStringLiteral("Principal"));
    ui::TRibbonPage* page = ribbon->pages().front();

    VistasGuardadas = Menu(this, QStringLiteral("VistasGuardadas"), QStringLiteral("Vistas Guardadas"));
    DefinirVista = Accao(this, QStringLiteral("DefinirVista"), QStringLiteral("Definir Vista"));
    DefinirVista->setToolTip(
        QString::fromUtf8("Apresenta uma janela para poder escolher as colunas que são apresentadas."));
    GuardarVista = Accao(this, QStringLiteral("GuardarVista"), QStringLiteral("Guardar Vista"));
    FiltrosGuardados = Menu(this, QStringLiteral("FiltrosGuardados"), QStringLiteral("Filtros Guardados"));
    DefinirFiltro = Accao(this, QStringLiteral("DefinirFiltro"), QStringLiteral("Definir Filtro"));
    LimparFiltro = Accao(this, QStringLiteral("LimparFiltro"), QStringLiteral("Limpar Filtro Actual"));
    GuardarFiltro = Accao(this, QStringLiteral("GuardarFiltro"), QStringLiteral("Guardar Filtro Actual"));
    Actualizar = Accao(this, QStringLiteral("Actualizar"), QStringLiteral("Actualizar"));
    Actualizar->setShortcut(QKeySequence::Refresh);
    PreVisualizarAct = Accao(this, QStringLiteral("PreVisualizar"), QString::fromUtf8("Pré-visualizar"));
    Relatorios = Menu(this, QStringLiteral("Relatorios"), QString::fromUtf8("Relatórios"));
    Exportar = ui::GridExportMenu(this, [this](int kind) { ExportarGrelha(kind); });
    Exportar->setObjectName(QStringLiteral("Exportar"));
    Accoes = Menu(this, QStringLiteral("Accoes"), QString::fromUtf8("Acções"));
    AbrirEntidadeAct = Accoes->addAction(QStringLiteral("Abrir ficha da &Entidade"));
    AbrirArtigoAct = Accoes->addAction(QStringLiteral("Abrir ficha do &Artigo"));
    AbrirObraAct = Accoes->addAction(QStringLiteral("Abrir ficha da &Obra"));
    Accoes->addSeparator();
    ConsultarDocumentoAct = Accoes->addAction(QStringLiteral("Consultar Documento"));
    PreVisualizarDocumentoAct = Accoes->addAction(QString::fromUtf8("Pré-visualizar documento"));
    // The row actions start hidden; ConfigurarBotoes shows the ones the member's flags allow.
    for (QAction* a :
         {AbrirEntidadeAct, AbrirArtigoAct, AbrirObraAct, ConsultarDocumentoAct, PreVisualizarDocumentoAct})
        a->setVisible(false);
    Sair = Accao(this, QStringLiteral("Sair"), QStringLiteral("Sair"));

    ui::TRibbonGroup* g = page->addGroup(QStringLiteral("Vistas"));
    g->addMenuButton(VistasGuardadas->title(),
                     ui::ImageList::glyphIcon(QStringLiteral("V"), Qt::darkCyan, 32), VistasGuardadas, true);
    g->addLargeButton(DefinirVista);
    g->addLargeButton(GuardarVista);
    g->addSmallButton(Opcoes->modoAvancado);
    g->addSmallButton(Opcoes->expandirGrupos);
    g->addSmallButton(Opcoes->encolherGrupos);
    g = page->addGroup(QStringLiteral("Dados"));
    g->addMenuButton(FiltrosGuardados->title(),
                     ui::ImageList::glyphIcon(QStringLiteral("F"), Qt::darkGreen, 32), FiltrosGuardados,
                     true);
    g->addLargeButton(DefinirFiltro);
    g->addLargeButton(LimparFiltro);
    g->addLargeButton(GuardarFiltro);
    g->addSmallButton(Actualizar);
    g = page->addGroup(QStringLiteral("Exterior"));
    g->addLargeButton(PreVisualizarAct);
    g->addMenuButton(Relatorios->title(), ui::ImageList::glyphIcon(QStringLiteral("R"), Qt::darkMagenta, 32),
                     Relatorios, true);
    g->addMenuButton(QStringLiteral("Exportar"),
                     ui::ImageList::glyphIcon(QStringLiteral("E"), Qt::darkBlue, 32), Exportar, true);
    g = page->addGroup(QStringLiteral("Sistema"));
    g->addMenuButton(Accoes->title(), ui::ImageList::glyphIcon(QStringLiteral("A"), Qt::darkYellow, 32),
                     Accoes, true);
    g->addLargeButton(Sair);

    connect(DefinirVista, &QAction::triggered, this,
            [this] { ui::GridCustomizeService::Customize(MyGrid, this); });
    connect(GuardarVista, &QAction::triggered, this, [this] {
        // The dialog calls back for the view's bytes, and the buffer writes them straight into the
        // dialog's own array. The menu is then rebuilt so that a view just saved is offered at
        // once.
        EnsureGuardarVistasForm()->Execute(MyCategoria, [this](QByteArray& dados) {
            QBuffer b(&dados);
            b.open(QIODevice::WriteOnly);
            return ui::SaveBandedViewToStream(MyGrid, &b);
        });
        CarregarVistasGuardadas();
    });
    connect(GuardarFiltro, &QAction::triggered, this, [this] {
        EnsureGuardarFiltroForm()->Execute(MyCategoria, *MyGrid);
        CarregarFiltrosGuardados();
    });
    connect(LimparFiltro, &QAction::triggered, this, &TAnaliseBaseForm::LimparFiltroActual);
    connect(DefinirFiltro, &QAction::triggered, this, [this] {
        TPreFiltrosForm f(DataModule(), this);
        f.Execute(MyGrid, MyCategoria);
    });
    connect(PreVisualizarAct, &QAction::triggered, this, [this] { PreVisualizar(); });
    // The report list is loaded whenever the menu is about to open, so it costs nothing until then
    // and is read afresh each time.
    connect(Relatorios, &QMenu::aboutToShow, this, [this] { CarregarRelatorios(); });
    connect(AbrirEntidadeAct, &QAction::triggered, this, [this] { AbrirFichaEntidade(); });
    connect(AbrirArtigoAct, &QAction::triggered, this, [this] { AbrirFichaArtigo(); });
    connect(AbrirObraAct, &QAction::triggered, this, [this] { AbrirFichaObra(); });
    connect(ConsultarDocumentoAct, &QAction::triggered, this, [this] { AbrirDocumento(); });
    connect(PreVisualizarDocumentoAct, &QAction::triggered, this, [this] { PreVisualizarDocumento(); });
    // Closes before opening because AbrirDados returns at once on an active data set. The
    // reopening also works out again which columns to read, so a list that had grown to all of its
    // columns can go back to the needed ones.
    connect(Actualizar, &QAction::triggered, this, [this] {
        if (!MyDataSet || !MyDataSet->active()) return;
        DataModule().Guard([&] {
            MyDataSet->close();
            AbrirDados();
        });
    });
    // The row actions also on the grid's pop-up menu.
    MyGrid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    MyGrid->view()->addActions(Accoes->actions());
    connect(Sair, &QAction::triggered, this, [this] {
        // Shown modally, accept ends ShowModal with Accepted, which makes Execute answer true;
        // otherwise the window just closes.
        if (IsShownModal())
            accept();
        else
            close();
    });
}

// ---- preparing and opening

void TAnaliseBaseForm::ConfigurarBotoes() {
    // Each action shows when its bit is set in accoes. The document preview also looks at the last
    // two digits of the category: 310 % 100 is 10, so category 310 has no preview even with its
    // bit set.
    AbrirEntidadeAct->setVisible(m_membro.accoes & AccaoEntidade);
    AbrirEntidadeAct->setText(m_membro.legendaEntidade.isEmpty() ? QStringLiteral("Abrir ficha da &Entidade")
                                                                 : m_membro.legendaEntidade);
    AbrirArtigoAct->setVisible(m_membro.accoes & AccaoArtigo);
    AbrirObraAct->setVisible(m_membro.accoes & AccaoObra);
    ConsultarDocumentoAct->setVisible(m_membro.accoes & AccaoDocumento);
    // Vouchers have no report to preview.
    PreVisualizarDocumentoAct->setVisible((m_membro.accoes & AccaoPreVisualizar) &&
                                          m_membro.categoria % 100 != 10);
}

// Copies the member's settings into the form and prepares the data set. The order matters: the set
// is closed before its select changes, and the member's parameters and condition are applied to
// the new select.
void TAnaliseBaseForm::InitQuery() {
    MyCategoria = m_membro.categoria;
    MyPrintTitle = m_membro.titulo;
    setWindowTitle(MyPrintTitle);
    MyDestino = m_membro.destino;
    MyDataSet = m_qList.get();
    CloseDataSets();
    MySQLOriginal = TextoDaAnalise(DataModule(), m_membro);
    // With an empty text the data set keeps the select and refresh statements it already has.
    if (!MySQLOriginal.isEmpty()) {
        MyDataSet->setSelectSql(MySQLOriginal);
        MyDataSet->setRefreshSql(TextoDaLinha(DataModule(), m_membro));
    }
    if (m_membro.parametros) m_membro.parametros(DataModule(), *MyDataSet);
    AplicarCondicaoDoMembro(m_membro, *MyDataSet);
}

void TAnaliseBaseForm::CloseDataSets() {
    if (m_qList) m_qList->close();
}

// Makes everything ready without opening the list. The fields must exist before CriarCampos and
// before the grid is bound, and the columns need both grid and fields. The grid's filter is
// cleared before the company's settings are applied, so a window prepared again does not carry
// over the previous filter. Answers false when InitQuery left no data set.
bool TAnaliseBaseForm::PrepararAnalise() {
    ConfigurarBotoes();
    InitQuery();
    if (!MyDataSet) return false;
    MyDataSet->prepareFields();
    CriarCampos();
    MyGrid->setDataSet(MyDataSet);
    AplicarColunasAnalise(*MyGrid, *MyDataSet, m_membro);
    MyGrid->clearFilter();
    ApplyCompanyFilterSettings(DataModule(), *MyGrid);
    Opcoes->ActualizarOpcoesVista();
    FreeListObjects(m_filtros);
    FreeListObjects(m_vistas);
    CarregarFiltrosGuardados();
    CarregarVistasGuardadas();
    return true;
}

// Answers whether the caller may go on. The filter dialog comes before the first opening, so the
// user can narrow the list before it is read; an open list is not asked about again. Cancelling
// sets m_preFiltrosCancel and answers false, while having no data set counts as nothing to ask.
bool TAnaliseBaseForm::ExecutarPreFiltros() {
    if (!MyDataSet) return true;
    m_preFiltrosCancel = false;
    if (DataModule().GetTabGeralField(QStringLiteral("PRE_FILTROS")).toBool() && !MyDataSet->active()) {
        // Created on first use and kept as a child of this window, so later calls reuse the same
        // dialog.
        if (!m_preFiltros) m_preFiltros = new TPreFiltrosForm(DataModule(), this);
        if (m_preFiltros->Execute(MyGrid, MyCategoria) != QDialog::Accepted) {
            m_preFiltrosCancel = true;
            return false;
        }
    }
    return AbrirDados();
}

bool TAnaliseBaseForm::AbrirDados() {
    if (MyDataSet->active()) return true;
    // An empty list means every column. It must be set before open, which is when the columns are
    // read.
    MyDataSet->setFieldsRead(m_membro.soColunasVistas ? CamposNecessarios() : QStringList());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        MyDataSet->open();
    } catch (...) {
        // Override cursors stack, so the one pushed above must be popped on failure too or the
        // wait cursor would stay. The error goes on to the caller.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

// Gathers the columns the window needs as it stands: shown, grouped, sorted and preview columns,
// then those the row actions use. The list is not cleaned: a column both visible and sorted comes
// twice, and a column the member does not set adds an empty name.
QStringList TAnaliseBaseForm::CamposNecessarios() const {
    QStringList campos;
    for (int i = 0; i < MyDataSet->fieldCount(); ++i)
        if (const QString f = MyDataSet->field(i).name(); MyGrid->isColumnVisible(f)) campos << f;
    campos << MyGrid->groupColumns();
    for (const ui::TGridSortState::Column& c : MyGrid->sortState().columns()) campos << c.field;
    campos << MyGrid->previewColumn() << m_membro.colunaChave << m_membro.colunaEntidade
           << m_membro.colunaArtigo << m_membro.colunaObra;
    // The document key and destination, read even when hidden. Without them, opening a document
    // from a row would make valorDaLinha read the whole list again.
    for (const char* chave : {"TIPO_DOC", "SERIE", "ANO", "NUMERO", "VERSAO", "DESTINO"})
        campos << QLatin1String(chave);
    return campos;
}

// Widens a partial read to every column. An empty fieldsRead means that is already so, which makes
// repeated calls cheap. A closed data set just has the setting changed and reads nothing.
void TAnaliseBaseForm::LerTodasAsColunas() {
    if (!MyDataSet || MyDataSet->fieldsRead().isEmpty()) return;
    MyDataSet->setFieldsRead({});
    if (MyDataSet->active()) DataModule().Guard([&] { MyDataSet->refresh(); });
}

// Answers a change of the grid's columns, groups or sorting. Hiding a column reads nothing, since
// what is left was already read.
void TAnaliseBaseForm::VerColunasLidas() {
    if (!MyDataSet || !MyDataSet->active() || MyDataSet->fieldsRead().isEmpty()) return;
    for (const QString& f : CamposNecessarios())
        if (!MyDataSet->readsField(f)) {
            // One missing column is enough: if 8 were read and a ninth is shown, all are read, not
            // just the ninth. From then on fieldsRead is empty and this method returns at its
            // first test.
            LerTodasAsColunas();
            return;
        }
}

bool TAnaliseBaseForm::Execute() {
    // A parent widget means the window lives inside another and is shown without blocking; without
    // one it runs modally and its answer is the dialog's result.
    const bool hospedada = parentWidget() != nullptr;
    if (hospedada) {
        show();
        // A hosted window already loaded is only brought up again, with its rows, filter and view
        // as they were.
        if (MyDataSet && MyDataSet->active()) return true;
        try {
            PrepararAnalise();
            if (!ExecutarPreFiltros()) {
                close();
                return false;
            }
            MyGrid->setAllGroupsExpanded(true);
            return true;
        } catch (const DbError& e) {
            DataModule().RecordFIBError(e);
        } catch (const std::exception& e) {
            ErrorBox(ui::ErrorText(e));
        }
        // Reached only after an exception above, once the error was reported: the empty window
        // does not stay open.
        close();
        return false;
    }
    bool ok = false;
    try {
        PrepararAnalise();
        if (ExecutarPreFiltros()) ok = ShowModal() == QDialog::Accepted;
    } catch (const DbError& e) {
        DataModule().RecordFIBError(e);
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
    }
    // The modal path releases its rows and lists however it ended, by acceptance, cancelling or an
    // error; ok is still false unless the dialog was accepted.
    CloseDataSets();
    FreeListObjects(m_filtros);
    FreeListObjects(m_vistas);
    m_relatorios.clear();
    return ok;
}

// Shows the window and loads it like the hosted path of Execute, but without asking for
// pre-filters or expanding the groups.
void TAnaliseBaseForm::ExecShow() {
    if (MyDataSet && MyDataSet->active()) {
        show();
        return;
    }
    show();
    try {
        PrepararAnalise();
        AbrirDados();
    } catch (const DbError& e) {
        DataModule().RecordFIBError(e);
        close();
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
        close();
    }
}

// ---- filters and views

void TAnaliseBaseForm::LimparFiltroActual() {
    if (!ConfirmBox(QStringLiteral("Quer limpar o Filtro?"))) return;
    MyGrid->clearFilter();
}

void TAnaliseBaseForm::CarregarFiltrosGuardados() {
    // The old entries go first, both the objects and the menu's actions: this runs again after
    // each save and would otherwise list the filters twice.
    FreeListObjects(m_filtros);
    FiltrosGuardados->clear();
    DataModule().Guard([&] {
        BuildFiltersMenu(
            m_filtros, FiltrosGuardados, MyCategoria, [this](QAction* b) { AplicarFiltroGuardado(b); }, -1);
    });
}

void TAnaliseBaseForm::AplicarFiltroGuardado(QAction* botao) {
    if (!botao || !MyDataSet) return;
    FilterCriteria aplicados;
    // The action's data holds the filter's id. The criteria are handed back in aplicados and given
    // to the grid, with the action's text, only when the data set accepted the filter.
    if (ApplySavedFilter(botao->data().toInt(), MyDataSet, &aplicados))
        MyGrid->setFilterCriteria(aplicados, botao->text());
}

void TAnaliseBaseForm::CarregarVistasGuardadas() {
    FreeListObjects(m_vistas);
    VistasGuardadas->clear();
    DataModule().Guard([&] {
        BuildViewsMenu(m_vistas, VistasGuardadas, MyCategoria,
                       [this](QAction* b) { AplicarVistaGuardada(b->data().toInt()); });
    });
}

void TAnaliseBaseForm::AplicarVistaGuardada(int id) {
    QByteArray dados;
    DataModule().Guard([&] {
        dados = TSavedStore(DataModule().MainDatabase(), TSavedStore::Vistas, MyCategoria,
                            DataModule().UserID, DataModule().UserAcessoTotal)
                    .load(id);
    });
    QBuffer b(&dados);
    // dados stays empty when nothing was loaded. The tests run left to right, so the buffer is
    // opened only over real bytes and the grid touched only once it is open; all three failures
    // give the same message.
    if (dados.isEmpty() || !b.open(QIODevice::ReadOnly) || !ui::LoadBandedViewFromStream(MyGrid, &b)) {
        ErrorRetryBox(QString::fromUtf8("Definições inválidas!"));
        return;
    }
    // Set after loading, so group footers show whatever the saved view says; the options are then
    // brought in line with the grid.
    MyGrid->setGroupFooters(ui::GroupFooters::Always);
    Opcoes->ActualizarOpcoesVista();
}

// ---- output

void TAnaliseBaseForm::PreVisualizar() {
    // The right is checked first, so a user who may not print does not cause the list to be read
    // again.
    if (!UserAcessos().Imprime(MyCategoria)) return;
    LerTodasAsColunas();
    ui::PreviewGrid(*MyGrid, MyPrintHeader, MyPrintTitle);
}

void TAnaliseBaseForm::ExportarGrelha(int kind) {
    if (!UserAcessos().Exporta(MyCategoria)) return;
    // Reads the columns left out before the export, for which the request below passes the grid
    // itself rather than a copy of its rows.
    LerTodasAsColunas();
    ui::TGridExportRequest r;
    r.grid = MyGrid;
    r.kind = kind;
    r.title = MyPrintTitle;
    r.parent = this;
    ui::GridExportService::Export(r);
}

void TAnaliseBaseForm::CarregarRelatorios() {
    Relatorios->clear();
    DataModule().Guard([&] { LoadReportList(m_relatorios, MyCategoria); });
    // Each action keeps its own copy of the report's name, because m_relatorios is filled again
    // the next time the menu opens.
    for (const QString& r : std::as_const(m_relatorios))
        connect(Relatorios->addAction(r), &QAction::triggered, this, [this, r] { ImprimirRelatorio(r); });
}

void TAnaliseBaseForm::ImprimirRelatorio(const QString& relatorio) {
    if (!UserAcessos().Imprime(MyCategoria) || relatorio.isEmpty() || !MyDataSet) return;
    // A template may print any column of the list.
    LerTodasAsColunas();
    // The template's list is this analysis's own data set, with its conditions, order
    // and parameters: a filtered list prints filtered.
    QVariantHash variaveis{{QStringLiteral("Filtro"), MyGrid->filterDisplayText()}};
    VariaveisDoRelatorio(variaveis);
    // The report works on the same data set as the grid, so the grid takes no input while it runs.
    MyGrid->setEnabled(false);
    PreviewListReport(DataModule(), relatorio, MyDataSet, variaveis, this,
                      NomesDoRelatorio(m_membro).join(QLatin1Char(';')));
    MyGrid->setEnabled(true);
}

// ---- row actions

QVariant TAnaliseBaseForm::valorDaLinha(const QString& coluna) {
    // Not recordCount(): that reads every row of the list first.
    if (!MyDataSet || !MyDataSet->active() || MyDataSet->isEmpty()) return {};
    // A column left out of the read makes the whole list be read again before its value is taken.
    if (!MyDataSet->readsField(coluna)) LerTodasAsColunas();
    // A column the select does not have gives an invalid value, which callers treat like a null.
    const Field* f = MyDataSet->findField(coluna);
    return f ? MyDataSet->value(coluna) : QVariant();
}

// A row without a value in the column opens nothing and says nothing; the warning is for a value
// whose record could not be opened.
void TAnaliseBaseForm::abrirFicha(const QString& tipo, const QString& coluna) {
    const QVariant v = valorDaLinha(coluna);
    if (v.isNull() || !v.isValid()) return;
    if (!OpenRecord(tipo, v.toString())) WarningBox(QString::fromUtf8("Não foi possível abrir a ficha."));
}

// The member's own record type wins. Without one, the row's destination decides: 0 opens a
// customer, anything else a supplier.
void TAnaliseBaseForm::AbrirFichaEntidade() {
    if (!m_membro.fichaEntidade.isEmpty())
        abrirFicha(m_membro.fichaEntidade, m_membro.colunaEntidade);
    else if (ObterDestinoLinha() == 0)
        AbrirFichaCliente();
    else
        AbrirFichaFornecedor();
}

// An empty column name means the member's default column; the methods below follow the same rule
// with their own defaults.
void TAnaliseBaseForm::AbrirFichaCliente(const QString& coluna) {
    abrirFicha(QStringLiteral("CLIENTES"), coluna.isEmpty() ? m_membro.colunaEntidade : coluna);
}

void TAnaliseBaseForm::AbrirFichaFornecedor(const QString& coluna) {
    abrirFicha(QStringLiteral("FORNECEDORES"), coluna.isEmpty() ? m_membro.colunaEntidade : coluna);
}

void TAnaliseBaseForm::AbrirFichaArtigo(const QString& coluna) {
    abrirFicha(QStringLiteral("ARTIGOS"), coluna.isEmpty() ? m_membro.colunaArtigo : coluna);
}

void TAnaliseBaseForm::AbrirFichaObra(const QString& coluna) {
    abrirFicha(QStringLiteral("OBRAS"), coluna.isEmpty() ? m_membro.colunaObra : coluna);
}

void TAnaliseBaseForm::AbrirFichaPessoal(const QString& coluna) {
    abrirFicha(QStringLiteral("PESSOAL"), coluna.isEmpty() ? QStringLiteral("PESSOAL_ID") : coluna);
}

void TAnaliseBaseForm::AbrirFichaEquipamento(const QString& coluna) {
    abrirFicha(QStringLiteral("EQUIPAMENTOS"), coluna.isEmpty() ? QStringLiteral("EQUIPAMENTO_ID") : coluna);
}

// Only the document type is required. Other missing parts take the defaults of their conversions,
// 0 for the number and year and empty text for the series, while a missing version becomes "0".
bool TAnaliseBaseForm::ObterChaveDocumento(TDocKey& chave) {
    const QVariant tipo = valorDaLinha(QStringLiteral("TIPO_DOC"));
    if (tipo.isNull() || !tipo.isValid()) return false;
    chave.TipoDoc = tipo.toString();
    chave.Numero = valorDaLinha(QStringLiteral("NUMERO")).toInt();
    chave.Ano = valorDaLinha(QStringLiteral("ANO")).toInt();
    chave.Serie = valorDaLinha(QStringLiteral("SERIE")).toString();
    const QVariant versao = valorDaLinha(QStringLiteral("VERSAO"));
    chave.Versao = versao.isNull() || !versao.isValid() ? QStringLiteral("0") : versao.toString();
    return true;
}

namespace {
// What is known of a document type. With encontrado false the other values are just defaults, so
// callers test it first.
struct TTipoDaLinha {
    bool encontrado = false;
    int categoria = -1;
    int destino = 0;
    QString formulario;
};

TTipoDaLinha TipoDaLinha(TMyDM& dm, const QString& tipo) {
    TTipoDaLinha t;
    dm.Guard([&] {
        // A read transaction of its own, ended when the lambda leaves, so the lookup does not
        // touch the list's transaction.
        Transaction tr(dm.WorkDatabase(), TransactionOptions::reading());
        Query q(tr, CoreSql("Analise.SelectTipoDoc"));
        q.setParam(QStringLiteral("CODIGO"), tipo);
        q.execute();
        // Leaves only the lambda; the function then answers with encontrado still false.
        if (!q.next()) return;
        t.encontrado = true;
        // A null category stays -1, because toInt would turn it into 0 and make it look like a
        // real category.
        t.categoria = q.value(0).isNull() ? -1 : q.value(0).toInt();
        t.destino = q.value(1).toInt();
        t.formulario = q.value(2).toString();
    });
    return t;
}
} // namespace

// Tries three sources in turn: the document type's destination, the row's DESTINO column, and the
// member's. A type that is found wins even over a different DESTINO in the row.
int TAnaliseBaseForm::ObterDestinoLinha() {
    const QVariant tipo = valorDaLinha(QStringLiteral("TIPO_DOC"));
    if (!tipo.isNull() && tipo.isValid()) {
        const TTipoDaLinha t = TipoDaLinha(DataModule(), tipo.toString());
        if (t.encontrado) return t.destino;
    }
    const QVariant destino = valorDaLinha(QStringLiteral("DESTINO"));
    if (!destino.isNull() && destino.isValid()) return destino.toInt();
    return MyDestino;
}

void TAnaliseBaseForm::AbrirDocumento() {
    TDocKey chave;
    if (!ObterChaveDocumento(chave)) return;
    const TTipoDaLinha t = TipoDaLinha(DataModule(), chave.TipoDoc);
    if (!t.encontrado || !TDocEditorRegistry::HasEditor(t.categoria)) return;
    // The version counts only for category 1. There a row without one keeps the "0" given by
    // ObterChaveDocumento; in other categories even a version read from the row is dropped.
    if (t.categoria != 1) chave.Versao.clear();
    // HasEditor asked by category alone, while this looks up category and destination together, so
    // it may still find nothing and then nothing opens.
    if (TShowDocFn show = TDocEditorRegistry::instance().Find(t.categoria, t.destino)) show(chave);
}

void TAnaliseBaseForm::PreVisualizarDocumento() {
    TDocKey chave;
    if (!ObterChaveDocumento(chave)) return;
    const TTipoDaLinha t = TipoDaLinha(DataModule(), chave.TipoDoc);
    if (!t.encontrado) {
        InfoBox(QString::fromUtf8("Documento não encontrado."));
        return;
    }
    const int kind = TipoRelatorioDaCategoria(t.categoria);
    // A category that maps to no report kind ends quietly, unlike an unknown document type, which
    // is reported above.
    if (kind == 0) return;
    if (t.categoria != 1) chave.Versao.clear();
    // Commercial documents are only looked at from here: no print or export.
    DocPrintService::PreviewDoc(chave, t.formulario, kind, t.destino, kind == 11);
}

// ---- registration

void AplicarColunasAnalise(ui::TDBGrid& grid, FibDataSet& ds, const TAnaliseMembro& membro) {
    // Captions from the field catalogue, then the member's own; amounts read to the cent.
    if (!membro.tabela.isEmpty()) FieldCatalogue::instance().applyTo(ds, membro.tabela);
    // Fills in a format only where the catalogue gave none. A column's own format is set further
    // down and replaces either, so the order is default, catalogue, member.
    for (int i = 0; i < ds.fieldCount(); ++i) {
        Field& f = ds.field(i);
        if (isFloatType(f.type()) && f.displayFormat().isEmpty())
            f.setDisplayFormat(QStringLiteral("#,##0.00"));
    }
    // The member's columns in its order, under its bands; the select's others after them,
    // or hidden (still offered) when the member asks.
    ui::TGridView vista;
    vista.keyField = membro.colunaChave;
    vista.others = membro.outrasOcultas ? ui::TGridView::Others::Hidden : ui::TGridView::Others::ShownAfter;
    vista.previewColumn = membro.preview;
    vista.filterRow = true;
    for (const TAnaliseColuna& c : membro.colunas) {
        // A column named by the member but lacking in the select has no field to format; it is
        // still added to the view.
        if (Field* f = ds.findField(c.campo); f && !c.formato.isEmpty())
            f->setDisplayFormat(c.formato);
        // In a member that is not editable every column is read-only, whatever its own soLeitura
        // says; in an editable one soLeitura decides. The footer is converted by number, so the
        // values of rodape's enumeration must match those of GridSummary.
        vista.add({.field = c.campo,
                   .caption = c.legenda,
                   .band = c.banda,
                   .visible = c.visivel,
                   .readOnly = !membro.editavel || c.soLeitura,
                   .lookup = c.lookup,
                   .buttons = c.botoes,
                   .buttonsEditable = !c.botoes.isEmpty(),
                   .width = c.largura,
                   .summary = ui::GridSummary(int(c.rodape)),
                   .customizable = c.escolhivel});
    }
    ui::AssignView(grid, vista);
}

void RegisterAnalysisMember(const TAnaliseMembro& membro, TFabricaAnalise fabrica) {
    TAnaliseMembros::instance().add(membro);
    // The opener captures this copy of the key and looks the member up when a window is created,
    // so it does not depend on the caller's object living on.
    const QString chave = membro.chave;
    // A member with pivot fields is a pivot, one with data groups a chart, else a grid.
    RegisterWindowOpener(
        chave,
        !membro.camposPivot.isEmpty() ? QStringLiteral("TAnalisePivotBaseForm")
        : membro.grupos.isEmpty()     ? QStringLiteral("TAnaliseBaseForm")
                                      : QStringLiteral("TAnaliseGraficaBaseForm"),
        TWindowLifetime::PerCompany, membro.hospedada,
        [chave, fabrica](TMyDM& dm, QWidget* parent) -> QWidget* {
            const TAnaliseMembro* m = TAnaliseMembros::instance().find(chave);
            if (!m) return nullptr;
            // A factory given at registration comes before the choice by content. That choice must
            // follow the same order as the class names above: a member with both pivot fields and
            // groups is a pivot in both places.
            if (fabrica) return fabrica(dm, *m, parent);
            if (!m->camposPivot.isEmpty()) return new TAnalisePivotBaseForm(dm, *m, parent);
            if (!m->grupos.isEmpty()) return new TAnaliseGraficaBaseForm(dm, *m, parent);
            return new TAnaliseBaseForm(dm, *m, parent);
        },
        [](QWidget* window) {
            // The last branch casts without a check, so a factory's window that is neither a pivot
            // nor a chart form must derive from TAnaliseBaseForm.
            if (auto* pivot = qobject_cast<TAnalisePivotBaseForm*>(window))
                pivot->Execute();
            else if (auto* grafico = qobject_cast<TAnaliseGraficaBaseForm*>(window))
                grafico->Execute();
            else
                static_cast<TAnaliseBaseForm*>(window)->Execute();
        });
}
