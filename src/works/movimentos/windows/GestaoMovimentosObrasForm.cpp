#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"

#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/GerirFiltrosVistasForm.h"
#include "core/forms/windows/GridUtils.h"
#include "core/forms/windows/GuardarFiltroForm.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/MenuButtons.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/common/windows/VistasGrelha.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QFontDialog>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace {

QString E(const char* s) {
    return QString::fromUtf8(s);
}

QAction* Accao(QObject* parent, const char* name, const char* text) {
    auto* a = new QAction(E(text), parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setIcon(kv::ui::ImageList::glyphIcon(a->text().remove(QLatin1Char('&')).left(1),
                                            kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

// Columns the register computes: never typed.
const QStringList kCalculados{QStringLiteral("TOTAL"),  QStringLiteral("NOME_ENTIDADE"), QStringLiteral("NOME_RUBRICA"),
                              QStringLiteral("CAMBIO"), QStringLiteral("ANO"),
                              QStringLiteral("MES"),    QStringLiteral("SEMANA")};

} // namespace

const char* const TGestaoMovimentosObrasForm::kIdentidadeVista = "[Grelha]\nNome=MovimentosObras\n";

kv::ui::TGridView TGestaoMovimentosObrasForm::VistaMovimentos(TRegMovTipoDlg tipo, bool lote) {
    const kv::TTipoRegisto& t = kv::TipoRegisto(tipo);
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.previewColumn = QStringLiteral("OBS");
    v.filterRow = !lote;
    const auto col = [&v](const char* field, const char* caption, int width, bool visible = true,
                          bool readOnly = false, kv::ui::GridSummary summary = kv::ui::GridSummary::None) {
        v.add({.field = QString::fromLatin1(field),
               .caption = E(caption),
               .visible = visible,
               .readOnly = readOnly,
               .width = width,
               .summary = summary});
    };
    if (lote) {
        // The batch names the works of each movement.
        col("OBRA_ID", "Obra (ID)", 80);
        col("OBRA_NOME", "Obra (Nome)", 200, true, true);
    }
    col("DATA", "Data", 90);
    v.add({.field = QStringLiteral("TIPO_DOC"),
           .caption = E("Tipo Doc."),
           .lookup = QStringLiteral("OBRAS_TIPOSDOC_%1").arg(static_cast<int>(tipo)),
           .width = 130});
    col("DOCUMENTO", "Documento", 90);
    col("DESCRICAO", "Descrição", 200);
    col("ENTIDADE_ID", "Entidade (ID)", 90);
    col("NOME_ENTIDADE", "Entidade (Nome)", 150, true, true);
    col("RUBRICA_ID", "Rúbrica (ID)", 90);
    col("NOME_RUBRICA", "Rúbrica (Nome)", 150, true, true);
    v.add({.field = QStringLiteral("TIPOVALOR"),
           .caption = E("Tipo Valor"),
           .visible = t.colunaTipoValor,
           .lookup = kv::ListaTiposValor(tipo),
           .width = 80});
    col("VALOR", "Valor", 90, true, false, kv::ui::GridSummary::Sum);
    col("DESCONTO", "Desconto", 80, true, false, kv::ui::GridSummary::Sum);
    col("IMPOSTO_TAXA", "Imposto %", 80);
    col("IMPOSTO_VALOR", "Imposto $", 80, true, false, kv::ui::GridSummary::Sum);
    col("TOTAL", "Total", 90, true, true, kv::ui::GridSummary::Sum);
    v.add({.field = QStringLiteral("MOEDA_ID"),
           .caption = E("Moeda"),
           .visible = false,
           .lookup = QStringLiteral("ENT_MOEDAS"),
           .width = 80});
    col("CAMBIO", "Câmbio", 70, false, true);
    col("ANO", "Ano", 50, false, true);
    col("MES", "Mês", 40, false, true);
    col("SEMANA", "Semana", 50, false, true);
    col("OBS", "Observação", 200, false);
    return v;
}

TGestaoMovimentosObrasForm::TGestaoMovimentosObrasForm(TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent)
    : TContentForm(dm, parent) {
    m_dados = new kv::TMovimentosObras(dm, tipo, this);
    const kv::TTipoRegisto& t = m_dados->Registo();
    setObjectName(QStringLiteral("TGestaoMovimentosObrasForm"));
    setWindowTitle(E(t.caption));
    HelpContext = t.menu;

    Obra = new TObraKeyBox(dm);
    Obra->setLista(&m_dados->Obras());
    Obra->setNaoEncontrada(E("Obra não encontrada!"));
    // A row being typed is saved before another works is shown; a refusal keeps it.
    Obra->podeMudar = [this] { return m_dados->Guardar(); };
    connect(Obra, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] { m_dados->AbrirMovimentos(); });
        ActualizarEdicao();
    });
    BodyLayout()->addWidget(Obra);

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridMovs"));
    Grid->setFilterRowVisible(true);
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    // The order is the register's: no sorting by the user.
    Grid->setSortingAllowed(false);
    Detalhes = new TDetalhesMovimentoTabs(dm, *m_dados);
    auto* divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(Grid);
    divisor->addWidget(Detalhes);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 2);
    BodyLayout()->addWidget(divisor, 1);
    const kv::ui::TGridView v = VistaMovimentos(tipo, false);
    DataModule().Guard([&] {
        m_dados->Movimentos().prepareFields();
        m_dados->Movimentos().generateModifySql();
    });
    kv::ui::AssignView(*Grid, v, &m_dados->Movimentos());
    // Rows a document posted are drawn apart: only their description, heading, unit and
    // notes are typed.
    Grid->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
        kv::FibDataSet& m = m_dados->Movimentos();
        if (row < 0 || row >= m.displayRowCount()) return {};
        return m.rowValue(row, m.fieldByName(QStringLiteral("REF2TIPO")).index()).isNull()
                   ? QString()
                   : QStringLiteral("cxStyleReadOnly");
    };

    // The entity's picker, the discount's and the tax's buttons (the number typed in the
    // cell is their argument).
    Grid->setColumnButtons(QStringLiteral("ENTIDADE_ID"), {QStringLiteral("...")}, true);
    Grid->setColumnButtons(QStringLiteral("DESCONTO"), {QStringLiteral("=%")}, true);
    // The headings' tree: a code's parent is the code less its last three characters.
    Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("OBRAS_RUBRICAS"),
                              &kv::TMovimentosObras::RubricaPai);
    Grid->setColumnButtons(QStringLiteral("RUBRICA_ID"), {QStringLiteral("X")}, true);
    Grid->setColumnButtons(QStringLiteral("OBS"), {QStringLiteral("...")}, false);
    Grid->setColumnButtons(QStringLiteral("IMPOSTO_TAXA"), {QStringLiteral("%+"), QStringLiteral("%-")},
                           true);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TGestaoMovimentosObrasForm::BotaoColuna);

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Movimentos());
    WireRecordActions(Accoes, nullptr);
    Accoes->allow = [this](TDataSetActions::Kind k) {
        return k >= TDataSetActions::First || m_dados->ObraActiva();
    };
    actInserir = Accoes->action(TDataSetActions::Insert);
    actAlterar = Accoes->action(TDataSetActions::Edit);
    actCancelar = Accoes->action(TDataSetActions::Cancel);
    actGuardar = Accao(this, "actGuardar", "&Guardar");
    actEliminar = Accao(this, "actEliminar", "&Eliminar");
    actSair = Accao(this, "actSair", "Sair");
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Movimentos"));
    for (QAction* a : {actInserir, actGuardar, actAlterar, actCancelar, actEliminar}) bar->addLargeButton(a);
    bar = AddBar(E("Navegação"));
    for (auto k :
         {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last})
        bar->addSmallButton(Accoes->action(k));
    CriarVistas();
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);
    connect(actGuardar, &QAction::triggered, this, [this] {
        Grid->commitEditor();
        DataModule().Guard([&] { m_dados->Guardar(); });
        ActualizarEdicao();
    });
    connect(actEliminar, &QAction::triggered, this, [this] {
        DataModule().Guard([&] { m_dados->Eliminar(); });
        ActualizarEdicao();
    });
    connect(actSair, &QAction::triggered, this, [this] {
        if (IsShownModal())
            accept();
        else
            close();
    });
    connect(&m_dados->Movimentos(), &kv::DataSet::stateChanged, this,
            &TGestaoMovimentosObrasForm::ActualizarEdicao);
    connect(&m_dados->Movimentos(), &kv::DataSet::currentRowChanged, this,
            &TGestaoMovimentosObrasForm::ActualizarEdicao);
    // The filter goes to the server over the kind's rows of the works; its last pages are
    // read again. Earlier pages come when the grid is scrolled to its top.
    connect(Grid, &kv::ui::TDBGrid::filterChanged, this, [this] {
        if (!Grid->filterError().isEmpty()) return;
        DataModule().Guard([&] { m_dados->FiltroMudou(); });
        ActualizarEdicao();
    });
    connect(Grid->view()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        if (m_carregando || valor != Grid->view()->verticalScrollBar()->minimum() || !m_dados->HaAnteriores())
            return;
        m_carregando = true;
        int novos = 0;
        DataModule().Guard([&] { novos = m_dados->CarregarAnteriores(); });
        // The rows that were at the top stay there, the new ones above them.
        if (novos > 0)
            Grid->view()->scrollTo(Grid->view()->model()->index(novos, 0), QAbstractItemView::PositionAtTop);
        m_carregando = false;
    });
    resize(1100, 640);
}

void TGestaoMovimentosObrasForm::CriarVistas() {
    const auto accao = [this](const char* nome, const char* texto) {
        auto* a = new QAction(E(texto), this);
        a->setObjectName(QString::fromLatin1(nome));
        return a;
    };
    Vistas = new QMenu(QStringLiteral("Vistas"), this);
    Vistas->setObjectName(QStringLiteral("Vistas"));
    actTipoLetra = accao("actTipoLetra", "Tipo de Letra");
    actPersonalizar = accao("actPersonalizar", "Personalizar Colunas");
    actLarguraAuto = accao("actLarguraAuto", "Largura automática de colunas");
    actAlturaAuto = accao("actAlturaAuto", "Altura automática de colunas ");
    actLarguraAuto->setCheckable(true);
    actAlturaAuto->setCheckable(true);
    actGuardarVista = accao("actGuardarVista", "Guardar Vista Actual");
    VistasGuardadas = new QMenu(QStringLiteral("Vistas Guardadas"), this);
    VistasGuardadas->setObjectName(QStringLiteral("VistasGuardadas"));
    actGerirVistas = accao("actGerirVistas", "Gerir estas Vistas");
    Vistas->addAction(actTipoLetra);
    Vistas->addAction(actPersonalizar);
    Vistas->addAction(actLarguraAuto);
    Vistas->addAction(actAlturaAuto);
    Vistas->addSeparator();
    Vistas->addAction(actGuardarVista);
    Vistas->addMenu(VistasGuardadas);
    Vistas->addAction(actGerirVistas);
    actPreVisualizar = Accao(this, "actPreVisualizar", "Pré-visualizar");
    MenuExportar = kv::ui::GridExportMenu(this, [this](int kind) { Exportar(kind); });
    MenuExportar->setObjectName(QStringLiteral("Exportar"));

    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Vistas"));
    bar->addMenuButton(QStringLiteral("Vistas"), kv::ui::ImageList::glyphIcon(QStringLiteral("V"), Qt::darkCyan, 32),
                       Vistas, true);
    bar->addLargeButton(actPreVisualizar);
    bar->addMenuButton(QStringLiteral("Exportar"),
                       kv::ui::ImageList::glyphIcon(QStringLiteral("E"), Qt::darkBlue, 32), MenuExportar, true);

    connect(actTipoLetra, &QAction::triggered, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, Grid->font(), this, E("Tipo de Letra"));
        if (ok) AplicarFonte(f);
    });
    connect(actPersonalizar, &QAction::triggered, this,
            [this] { kv::ui::GridCustomizeService::Customize(Grid, this); });
    connect(actLarguraAuto, &QAction::toggled, this, [this](bool on) { Grid->setColumnAutoWidth(on); });
    connect(actAlturaAuto, &QAction::toggled, this, [this](bool on) { Grid->setCellAutoHeight(on); });
    connect(actGuardarVista, &QAction::triggered, this, [this] {
        // The grid it was saved from: the views' category is shared with other grids.
        EnsureGuardarVistasForm()->Execute(kCategoriaVistas, [this](QByteArray& dados) {
            return GuardarVistaGrelha(*Grid, dados, kIdentidadeVista);
        });
        CarregarVistas();
    });
    connect(actGerirVistas, &QAction::triggered, this, [this] {
        EnsureGerirFiltrosVistasForm()->ExecuteVistas(kCategoriaVistas, DataModule().UserID);
        CarregarVistas();
    });
    connect(actPreVisualizar, &QAction::triggered, this, [this] { PreviewMovimentos(); });
}

void TGestaoMovimentosObrasForm::CarregarVistas() {
    for (QAction* a : std::as_const(m_vistas)) delete a;
    m_vistas.clear();
    VistasGuardadas->clear();
    TMenuButtonList lista;
    DataModule().Guard([&] {
        BuildViewsMenu(lista, VistasGuardadas, kCategoriaVistas,
                       [this](QAction* b) { ApplySavedView(b->data().toInt()); });
    });
    for (const QPointer<QAction>& a : std::as_const(lista.buttons))
        if (a) m_vistas << a.data();
}

bool TGestaoMovimentosObrasForm::ApplySavedView(int id) {
    QByteArray dados;
    DataModule().Guard([&] {
        dados = kv::TSavedStore(DataModule().MainDatabase(), kv::TSavedStore::Vistas, kCategoriaVistas,
                            DataModule().UserID, DataModule().UserAcessoTotal)
                    .load(id);
    });
    // A view of another grid of the category would garble this one.
    if (!AplicarVistaGrelha(*Grid, dados, kIdentidadeVista)) {
        kv::ErrorRetryBox(E("Definições inválidas!"));
        return false;
    }
    Grid->setGroupFooters(kv::ui::GroupFooters::Always);
    actLarguraAuto->setChecked(Grid->columnAutoWidth());
    actAlturaAuto->setChecked(Grid->cellAutoHeight());
    return true;
}

QString TGestaoMovimentosObrasForm::TituloImpressao() const {
    kv::FibDataSet& o = m_dados->Obras();
    return o.active() && !o.isEmpty()
               ? o.value(QStringLiteral("ID")).toString() + QStringLiteral(" - ") + o.value(QStringLiteral("NOME")).toString()
               : QString();
}

bool TGestaoMovimentosObrasForm::PreviewMovimentos() {
    if (!UserAcessos().Imprime(m_dados->Registo().menu)) return false;
    // Printed whole, not only the pages read so far.
    DataModule().Guard([&] { m_dados->CarregarTodos(); });
    return kv::ui::PreviewGrid(*Grid, TituloImpressao(), windowTitle(), QString(), this);
}

bool TGestaoMovimentosObrasForm::Exportar(int kind) {
    if (!UserAcessos().Exporta(m_dados->Registo().menu)) return false;
    DataModule().Guard([&] { m_dados->CarregarTodos(); });
    kv::ui::TGridExportRequest r;
    r.grid = Grid;
    r.kind = kind;
    r.title = windowTitle();
    r.parent = this;
    return kv::ui::GridExportService::Export(r);
}

QString TGestaoMovimentosObrasForm::FicheiroFonte() const {
    return DataModule().GetUserDefsPath() + QStringLiteral("_RegMovs.ini");
}

void TGestaoMovimentosObrasForm::AplicarFonte(const QFont& font) {
    for (kv::ui::TDBGrid* g : {Grid, Detalhes->Linhas, Detalhes->Anexos}) {
        g->setFont(font);
        g->setGridFont(font);
    }
}

TGestaoMovimentosObrasForm::~TGestaoMovimentosObrasForm() {
    // The data sets close as the engine goes, after the window's parts: they no longer
    // tell the window.
    disconnect(&m_dados->Movimentos(), nullptr, this, nullptr);
}

bool TGestaoMovimentosObrasForm::Execute() {
    if (!UserAcessos().Acede(m_dados->Registo().menu)) return false;
    // The engine reports a failure to open: the window stays closed.
    if (!m_dados->OpenFiles()) return false;
    DataModule().Guard([&] {
        m_dados->ListaTiposDoc();
        m_dados->ListaRubricas();
        m_dados->ListaUnidades();
    });
    QFont fonte = Grid->font();
    kv::LoadFontFromIni(FicheiroFonte(), QStringLiteral("0"), fonte);
    AplicarFonte(fonte);
    CarregarVistas();
    Obra->Actualizar();
    ActualizarEdicao();
    if (parentWidget()) {
        show();
    } else {
        ShowModal();
        m_dados->CloseFiles();
    }
    return true;
}

void TGestaoMovimentosObrasForm::BotaoColuna(const QString& field, int button) {
    kv::FibDataSet& m = m_dados->Movimentos();
    if (!m.active() || m.isEmpty()) return;
    Grid->commitEditor();
    if (field == QLatin1String("OBS")) {
        // Read-only unless the row is being typed; a posted row keeps its notes editable.
        if (TMemoEditForm* f = EnsureMemoEditForm()) f->Execute(&m.fieldByName(field), E("Observações"));
        return;
    }
    if (!m_dados->ObraActiva()) return;
    try {
        if (field == QLatin1String("RUBRICA_ID")) {
            if (!m.isEditing()) m.edit();
            m.setValue(QStringLiteral("RUBRICA_ID"), QVariant());
            return;
        }
        if (kv::TMovimentosObras::Lancado(m)) return;
        if (field == QLatin1String("ENTIDADE_ID")) {
            QVariant id;
            qint64 linha = -1;
            const bool escolheu = m_dados->Registo().fornecedores
                                      ? EnsureForSearchForm(DataModule()).Execute(id, linha, true)
                                      : EnsureCliSearchForm(DataModule()).Execute(id, linha, true);
            if (!escolheu || id.isNull()) return;
            if (!m.isEditing()) m.edit();
            m.setValue(QStringLiteral("ENTIDADE_ID"), id);
            return;
        }
        if (!m.isEditing()) m.edit();
        const double x = m.value(field).toDouble();
        if (field == QLatin1String("DESCONTO"))
            m_dados->RecalcMovimento(m, kv::TBotaoValor::DescontoPercent, x);
        else if (field == QLatin1String("IMPOSTO_TAXA"))
            m_dados->RecalcMovimento(
                m, button == 0 ? kv::TBotaoValor::ImpostoSobreBase : kv::TBotaoValor::ImpostoIncluido, x);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TGestaoMovimentosObrasForm::ActualizarEdicao() {
    kv::FibDataSet& m = m_dados->Movimentos();
    const bool activa = m_dados->ObraActiva();
    const bool editando = m.active() && m.isEditing();
    const bool lancado = kv::TMovimentosObras::Lancado(m);
    Grid->setReadOnly(!activa);
    for (const QString& f : m.active() ? m.fieldNames() : QStringList())
        Grid->setColumnReadOnly(f, kCalculados.contains(f) ||
                                       (lancado && !kv::TMovimentosObras::EditavelEmLancado(f)));
    Accoes->updateStates();
    Detalhes->ActualizarEdicao(activa && !lancado);
    actGuardar->setEnabled(activa && editando);
    actEliminar->setEnabled(activa && m.active() && !m.isEmpty() && !editando && !lancado);
}

void TGestaoMovimentosObrasForm::closeEvent(QCloseEvent* e) {
    // What is being typed is kept: lines and attachments first, then the movement.
    for (kv::ui::TDBGrid* g : {Detalhes->Linhas, Detalhes->Anexos, Grid}) g->commitEditor();
    bool guardado = false;
    DataModule().Guard([&] {
        for (kv::FibDataSet* ds : {&m_dados->Detalhes(), &m_dados->Anexos()})
            if (ds->active() && ds->isEditing()) ds->post();
        guardado = m_dados->Guardar();
    });
    if (!guardado) {
        e->ignore();
        return;
    }
    kv::SaveFontToIni(FicheiroFonte(), QStringLiteral("0"), Grid->font());
    TContentForm::closeEvent(e);
    if (!isHidden()) return;
    m_dados->CloseFiles();
}

void RegisterGestaoMovimentosObras() {
    RegisterWindow<TGestaoMovsCustosForm>(QStringLiteral("AddGestaoMovsCustosForm"),
                                          TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsReceitasForm>(QStringLiteral("AddGestaoMovsReceitasForm"),
                                            TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsOrcamentosForForm>(QStringLiteral("AddGestaoMovsOrcamentosForForm"),
                                                 TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsOrcamentosCliForm>(QStringLiteral("AddGestaoMovsOrcamentosCliForm"),
                                                 TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsMedicoesCliForm>(QStringLiteral("AddGestaoMovsMedicoesCliForm"),
                                               TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoMovsMedicoesForForm>(QStringLiteral("AddGestaoMovsMedicoesForForm"),
                                               TWindowLifetime::PerCompany, true);
}
