/*
 * Shows a member's query as a chart that can be explored level by level: the rows are read into a
 * read-only data set, m_agregacao groups them for the current level, and Actualizar hands the
 * result to Chart. The constructor builds the window without reading rows; Execute prepares the
 * select, may ask for a filter, opens the data and draws. A click on a category goes one level
 * down and Voltar goes up again, both working on the rows already read. m_membro holds the groups
 * and series in use, while m_todosGrupos and m_todasSeries keep the full lists to choose from.
 * Filters and saved views go through Filtro, which calls back into Actualizar, VistaActual and
 * AplicarVista.
 */
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"

#include "core/analysis/windows/PersonalizarGraficoForm.h"
#include "core/common/engine/DataSetConditions.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/forms/windows/GerirFiltrosVistasForm.h"
#include "core/forms/windows/GuardarFiltroForm.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridViewOptions.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv;

namespace {

// The position in this array plus one is the chart type's tag: tag 3 is "Circular", tag 8 "Colunas
// Empilhadas". The same number goes to Chart->setKind and into saved views, so reordering the
// captions would put wrong names on the types.
const char* const kTipos[] = {"Colunas", "Barras",           "Circular",          "Linhas",
                              "Àreas",   "Àreas Empilhadas", "Barras Empilhadas", "Colunas Empilhadas"};

} // namespace

// The lists are taken from the parameter, not from m_membro, so the initialisers do not depend on
// the order in which the fields are declared. The rest of the body builds widgets in the order
// later steps need them and leaves the reading to Execute.
TAnaliseGraficaBaseForm::TAnaliseGraficaBaseForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TContentForm(dm, parent), m_membro(membro), m_todosGrupos(membro.grupos), m_todasSeries(membro.series),
      m_agregacao(GruposVisiveis(membro.grupos), SeriesVisiveis(membro.series)) {
    // From here on m_membro carries only the visible groups and series; the complete lists stay in
    // m_todosGrupos and m_todasSeries, so that hidden ones can still be chosen.
    m_membro.grupos = GruposVisiveis(membro.grupos);
    m_membro.series = SeriesVisiveis(membro.series);
    setObjectName(QStringLiteral("AnaliseGraficaBase"));
    setWindowTitle(membro.titulo.isEmpty() ? QString::fromUtf8("Análise de Informação") : membro.titulo);
    // The category is more than the help topic: it also selects the filters and views to manage
    // and the print right checked in PreVisualizar.
    HelpContext = membro.categoria;
    // Only read: a text in QUERIES that writes fails instead of writing.
    m_leitura = std::make_unique<db::Transaction>(dm.WorkDatabase(), db::TransactionOptions::reading());
    m_ds = std::make_unique<FibDataSet>(dm.WorkDatabase());
    m_ds->setObjectName(QStringLiteral("qList"));
    // The data set gets a plain pointer, and m_leitura keeps ownership of the transaction. The
    // data set must therefore be closed before the transaction goes, which the destructor sees to.
    m_ds->setReadTransaction(m_leitura.get());

    lblCaminho = new QLabel;
    lblCaminho->setObjectName(QStringLiteral("lblCaminho"));
    BodyLayout()->addWidget(lblCaminho);
    Chart = new ui::TCategoryChart;
    Chart->setKind(membro.tipoGrafico);
    Chart->setValueLabels(membro.rotulosValores);
    BodyLayout()->addWidget(Chart, 1);
    connect(Chart, &ui::TCategoryChart::categoryClicked, this, &TAnaliseGraficaBaseForm::EntrarNaCategoria);
    // The three callbacks are how Filtro reaches this window: the first redraws, the second gives
    // the current settings as the bytes of a view, and the third applies such bytes and tells
    // whether they were valid.
    Filtro = new TFiltroAnalise(
        *this, *m_ds, membro.categoria, [this] { Actualizar(); }, [this] { return VistaActual(); },
        [this](const QByteArray& dados) { return AplicarVista(dados); });
    // These fields are shortcuts to widgets and actions that Filtro created, so they can only be
    // set once it exists, and the ribbon below uses them.
    BarraFiltro = Filtro->Barra;
    cbFiltro = Filtro->cbFiltro;
    btnFecharFiltro = Filtro->btnFechar;
    FiltrosGuardados = Filtro->FiltrosGuardados;
    VistasGuardadas = Filtro->VistasGuardadas;
    actDefinirFiltro = Filtro->actDefinir;
    actLimparFiltro = Filtro->actLimpar;
    actGuardarFiltro = Filtro->actGuardar;
    actGuardarVista = Filtro->actGuardarVista;
    BodyLayout()->addWidget(BarraFiltro);
    BarraPersonalizacao = new QToolBar;
    BarraPersonalizacao->setObjectName(QStringLiteral("BarraPersonalizacao"));
    BarraPersonalizacao->setIconSize(QSize(16, 16));
    BarraPersonalizacao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BarraPersonalizacao->hide();

    // Makes an action owned by the window, with an icon drawn from the first letter of its caption
    // in a colour picked from its object name.
    const auto accao = [this](const QString& nome, const QString& texto, bool marcavel = false) {
        auto* a = new QAction(texto, this);
        a->setObjectName(nome);
        a->setCheckable(marcavel);
        a->setIcon(ui::ImageList::glyphIcon(texto.left(1), ui::ImageList::colourFor(nome), 32));
        return a;
    };
    actVoltar = accao(QStringLiteral("actVoltar"), QStringLiteral("Voltar"));
    actPreVisualizar = accao(QStringLiteral("actPreVisualizar"), QString::fromUtf8("Pré-visualizar"));
    actSair = accao(QStringLiteral("actSair"), QStringLiteral("Sair"));
    actPersonalizar = accao(QStringLiteral("actPersonalizar"), QStringLiteral("Personalizar Vista"));
    auto* grupo = new QActionGroup(this);
    for (int t = 1; t <= 8; ++t) {
        QAction* a = accao(QStringLiteral("Tipo%1").arg(t), QString::fromUtf8(kTipos[t - 1]), true);
        // The tag is kept as the action's data because SeleccionarTipo finds the action to mark by
        // comparing it, not by its position in Tipos.
        a->setData(t);
        grupo->addAction(a);
        connect(a, &QAction::triggered, this, [this, t] { SeleccionarTipo(t); });
        Tipos << a;
    }
    Ribbon()->setPageCaption(0, QStringLiteral("Principal"));
    ui::TRibbonPage* pagina = Ribbon()->pages().front();
    ui::TRibbonGroup* g = pagina->addGroup(QStringLiteral("Vistas"));
    g->addLargeButton(actVoltar);
    Graficos = new QMenu(QString::fromUtf8("Gráficos"), this);
    Graficos->setObjectName(QStringLiteral("Graficos"));
    auto* escolhas = new QActionGroup(this);
    // Action i stands for m_membro.escolhas[i], and SeleccionarGrafico relies on both lists having
    // the same order. The first is marked here because the constructor ends by applying
    // alternative 0.
    for (int i = 0; i < membro.escolhas.size(); ++i) {
        QAction* a = Graficos->addAction(membro.escolhas[i].legenda);
        a->setCheckable(true);
        a->setChecked(i == 0);
        escolhas->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { SeleccionarGrafico(i); });
        Escolhas << a;
    }
    btnGraficos = g->addMenuButton(
        Graficos->title(), ui::ImageList::glyphIcon(QStringLiteral("G"), Qt::darkRed, 32), Graficos, true);
    btnGraficos->setObjectName(QStringLiteral("btnGraficos"));
    // A chart with no alternatives has no "Gráficos".
    btnGraficos->setVisible(!membro.escolhas.isEmpty());
    g->addMenuButton(VistasGuardadas->title(),
                     ui::ImageList::glyphIcon(QStringLiteral("V"), Qt::darkCyan, 32), VistasGuardadas, true);
    g->addLargeButton(actPersonalizar);
    g->addLargeButton(actGuardarVista);
    g->addLargeButton(actPreVisualizar);
    connect(actPersonalizar, &QAction::triggered, this, &TAnaliseGraficaBaseForm::PersonalizarVista);
    g = pagina->addGroup(QStringLiteral("Dados"));
    g->addMenuButton(FiltrosGuardados->title(),
                     ui::ImageList::glyphIcon(QStringLiteral("F"), Qt::darkGreen, 32), FiltrosGuardados,
                     true);
    g->addLargeButton(actDefinirFiltro);
    g->addLargeButton(actLimparFiltro);
    g->addLargeButton(actGuardarFiltro);
    g = pagina->addGroup(QString::fromUtf8("Tipo de Gráfico"));
    // The ribbon and the toolbar share the same QAction objects, so the checked type and the
    // enabled state agree in both places without further code.
    for (QAction* a : std::as_const(Tipos)) {
        g->addSmallButton(a);
        BarraPersonalizacao->addAction(a);
    }
    BarraPersonalizacao->addSeparator();
    BarraPersonalizacao->addAction(actPersonalizar);
    pagina->addGroup(QStringLiteral("Sistema"))->addLargeButton(actSair);
    connect(actVoltar, &QAction::triggered, this, &TAnaliseGraficaBaseForm::Voltar);
    connect(actPreVisualizar, &QAction::triggered, this, &TAnaliseGraficaBaseForm::PreVisualizar);
    connect(actSair, &QAction::triggered, this, [this] {
        // When modal, accept() makes ShowModal return Accepted and Execute return true; a hosted
        // window is simply closed.
        if (IsShownModal())
            accept();
        else
            close();
    });
    // "Vistas": the title and the legend.
    ui::TRibbonPage* vistas = Ribbon()->addPage(QStringLiteral("Vistas"));
    edTitulo = new QLineEdit;
    edTitulo->setObjectName(QStringLiteral("edTitulo"));
    cbPosicaoTitulo = new QComboBox;
    cbPosicaoTitulo->setObjectName(QStringLiteral("cbPosicaoTitulo"));
    // The list order is not the order of the position numbers, so each item carries its number as
    // data: "Fundo" is the third item but stands for 5. Read this box through itemData and set it
    // through findData, never by index.
    for (const auto& [texto, valor] :
         {std::pair{"Pré-definida", 0}, std::pair{"Nenhum", 1}, std::pair{"Fundo", 5}, std::pair{"Topo", 3},
          std::pair{"Direita", 4}, std::pair{"Esquerda", 2}})
        cbPosicaoTitulo->addItem(QString::fromUtf8(texto), valor);
    cbAlinhamentoTitulo = new QComboBox;
    cbAlinhamentoTitulo->setObjectName(QStringLiteral("cbAlinhamentoTitulo"));
    for (const char* t : {"Pré-definido", "Inicio", "Centro", "Fim"})
        cbAlinhamentoTitulo->addItem(QString::fromUtf8(t));
    cbPosicaoLegenda = new QComboBox;
    cbPosicaoLegenda->setObjectName(QStringLiteral("cbPosicaoLegenda"));
    // Here, unlike in the title's box, the index itself is the legend position given to Chart,
    // from 0 for "Pré-definido" to 5 for "Fundo". The items must keep this order.
    for (const char* t : {"Pré-definido", "Nenhuma", "Esquerda", "Topo", "Direita", "Fundo"})
        cbPosicaoLegenda->addItem(QString::fromUtf8(t));
    cbMoldura = new QCheckBox(QStringLiteral("Mostrar Moldura?"));
    cbMoldura->setObjectName(QStringLiteral("cbMoldura"));
    cbBarra = new QCheckBox(QString::fromUtf8("Mostrar Barra de Personalização?"));
    cbBarra->setObjectName(QStringLiteral("cbBarra"));
    cbPosicaoBarra = new QComboBox;
    cbPosicaoBarra->setObjectName(QStringLiteral("cbPosicaoBarra"));
    cbPosicaoBarra->addItems({QStringLiteral("Topo"), QStringLiteral("Fundo")});
    const auto cabecalho = [](const QString& texto) {
        auto* l = new QLabel(QStringLiteral("<b>%1</b>").arg(texto));
        return l;
    };
    ui::TRibbonGroup* personalizacao = vistas->addGroup(QString::fromUtf8("Personalização do Gráfico"));
    personalizacao->addWidget(ui::RibbonColumn({{QString(), cabecalho(QString::fromUtf8("Título"))},
                                                {QStringLiteral("Texto:"), edTitulo},
                                                {QString::fromUtf8("Posição:"), cbPosicaoTitulo},
                                                {QStringLiteral("Alinhamento:"), cbAlinhamentoTitulo}}));
    personalizacao->addWidget(ui::RibbonColumn({{QString(), cabecalho(QStringLiteral("Legenda"))},
                                                {QString::fromUtf8("Posição:"), cbPosicaoLegenda},
                                                {QString(), cbMoldura}}));
    personalizacao->addWidget(ui::RibbonColumn({{QString(), cabecalho(QStringLiteral("Barra"))},
                                                {QString(), cbBarra},
                                                {QString::fromUtf8("Posição:"), cbPosicaoBarra}}));
    Comuns = new ui::TViewCommonGroups(vistas, Ribbon(), false);
    connect(Comuns, &ui::TViewCommonGroups::fontChosen, this,
            [this](const QFont& f) { Chart->setChartFont(f); });
    connect(Comuns, &ui::TViewCommonGroups::colorSchemeChosen, this, &TContentForm::RememberColorScheme);
    connect(Comuns->gerirVistas, &QAction::triggered, this, [this] {
        EnsureGerirFiltrosVistasForm()->ExecuteVistas(m_membro.categoria, DataModule().UserID);
    });
    connect(Comuns->gerirFiltros, &QAction::triggered, this, [this] {
        EnsureGerirFiltrosVistasForm()->ExecuteFiltros(m_membro.categoria, DataModule().UserID);
    });
    // This and the other guarded handlers below ignore changes made while m_actualizando is set.
    // Otherwise ActualizarOpcoes, which fills the boxes from the chart, would trigger them and
    // apply half-updated options back to the chart.
    connect(cbBarra, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_actualizando) MostrarBarra(on, cbPosicaoBarra->currentIndex());
    });
    connect(cbPosicaoBarra, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_actualizando && i >= 0) MostrarBarra(cbBarra->isChecked(), i);
    });
    // No guard is needed here, since textEdited is emitted for typing only and not for setText.
    connect(edTitulo, &QLineEdit::textEdited, this, [this](const QString& t) { Chart->setTitle(t); });
    connect(cbPosicaoTitulo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_actualizando && i >= 0) Chart->setTitlePosition(cbPosicaoTitulo->itemData(i).toInt());
    });
    connect(cbPosicaoLegenda, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_actualizando && i >= 0) Chart->setLegendPosition(i);
    });
    connect(cbMoldura, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_actualizando) Chart->setLegendFrame(on);
    });
    // Has to come after the widgets are built: aplicarEscolha clears edTitulo and sets up Chart,
    // and SeleccionarTipo marks the actions in Tipos. With alternatives, the first one's query,
    // groups and series replace those of the member itself.
    if (membro.escolhas.isEmpty())
        SeleccionarTipo(membro.tipoGrafico);
    else
        aplicarEscolha(0);
    resize(1000, 640);
}

// Gives the look of the chart as compact JSON, the form AplicarVista reads. Groups and series are
// stored by field name in their current order; the drill level and the filter are not part of a
// view.
QByteArray TAnaliseGraficaBaseForm::VistaActual() const {
    QJsonArray grupos, series;
    for (const TGrupoGrafico& g : m_membro.grupos) grupos << g.campo;
    for (const TSerieGrafico& x : m_membro.series) series << x.campo;
    // The toolbar is tested with isHidden rather than isVisible, because a widget in a window not
    // yet on screen counts as not visible even when it is meant to show.
    const QJsonObject o{{QStringLiteral("tipo"), Chart->kind()},
                        {QStringLiteral("grupos"), grupos},
                        {QStringLiteral("series"), series},
                        {QStringLiteral("titulo"), Chart->title()},
                        {QStringLiteral("posicaoTitulo"), Chart->titlePosition()},
                        {QStringLiteral("legenda"), Chart->legendPosition()},
                        {QStringLiteral("moldura"), Chart->legendFrame()},
                        {QStringLiteral("barra"), !BarraPersonalizacao->isHidden()},
                        {QStringLiteral("posicaoBarra"), m_posicaoBarra},
                        {QStringLiteral("fonte"), Chart->chartFont().toString()}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Applies the settings written by VistaActual, or shows an error and returns false before touching
// the chart. A missing key falls back to a default or to the present setting. The order matters:
// choosing groups redraws and may rewrite the title, so the saved title comes after it, and the
// option boxes are filled last.
bool TAnaliseGraficaBaseForm::AplicarVista(const QByteArray& dados) {
    // A view is a few settings: anything larger is no view of ours.
    QJsonParseError erro{};
    // Data above 64 KB is not parsed at all. The empty document used instead leaves erro at
    // NoError, so it is the isObject test below that turns it away.
    const QJsonDocument d =
        dados.size() <= 64 * 1024 ? QJsonDocument::fromJson(dados, &erro) : QJsonDocument();
    if (dados.isEmpty() || erro.error != QJsonParseError::NoError || !d.isObject()) {
        ErrorBox(QString::fromUtf8("Definições inválidas!"));
        return false;
    }
    const QJsonObject o = d.object();
    // A missing key gives an empty list, and an entry that is not a string gives an empty name.
    const auto campos = [&o](const char* chave) {
        QStringList l;
        for (const QJsonValue& v : o.value(QLatin1String(chave)).toArray()) l << v.toString();
        return l;
    };
    // A view with neither key leaves the groups, series and drill level as they are; with either
    // one, the path starts again from the top.
    if (o.contains(QStringLiteral("grupos")) || o.contains(QStringLiteral("series")))
        EscolherGruposESeries(campos("grupos"), campos("series"));
    // Without a type the present one is kept, and SeleccionarTipo ignores a number outside 1 to 8,
    // so a stored 9 changes nothing.
    SeleccionarTipo(o.value(QStringLiteral("tipo")).toInt(Chart->kind()));
    Chart->setTitlePosition(o.value(QStringLiteral("posicaoTitulo")).toInt(0));
    if (o.contains(QStringLiteral("titulo"))) Chart->setTitle(o.value(QStringLiteral("titulo")).toString());
    // The value is later used as an index in cbPosicaoLegenda, which has entries 0 to 5; a stored
    // 9 becomes 5.
    Chart->setLegendPosition(std::clamp(o.value(QStringLiteral("legenda")).toInt(0), 0, 5));
    Chart->setLegendFrame(o.value(QStringLiteral("moldura")).toBool(false));
    MostrarBarra(o.value(QStringLiteral("barra")).toBool(false),
                 std::clamp(o.value(QStringLiteral("posicaoBarra")).toInt(0), 0, 1));
    QFont fonte;
    // A font text that Qt cannot parse leaves the chart's font unchanged.
    if (fonte.fromString(o.value(QStringLiteral("fonte")).toString())) Chart->setChartFont(fonte);
    ActualizarOpcoes();
    return true;
}

void TAnaliseGraficaBaseForm::CarregarVistasGuardadas() {
    Filtro->CarregarVistas();
}

// Copies the state of the chart and toolbar into the "Vistas" page. m_actualizando stays set
// meanwhile, so the handlers of the boxes do not write back; call this after changing the chart
// from code.
void TAnaliseGraficaBaseForm::ActualizarOpcoes() {
    m_actualizando = true;
    edTitulo->setText(Chart->title());
    // findData gives -1 for a position not in the list, and the first entry, "Pré-definida", is
    // then shown.
    cbPosicaoTitulo->setCurrentIndex(std::max(0, cbPosicaoTitulo->findData(Chart->titlePosition())));
    cbPosicaoLegenda->setCurrentIndex(Chart->legendPosition());
    cbMoldura->setChecked(Chart->legendFrame());
    cbBarra->setChecked(!BarraPersonalizacao->isHidden());
    cbPosicaoBarra->setCurrentIndex(m_posicaoBarra);
    Comuns->showFont(Chart->chartFont());
    m_actualizando = false;
}

// Moves the toolbar above the chart for position 0 and below it for 1; any other number counts as
// 0. The choice is remembered even when the bar is hidden, so it is saved with the view.
void TAnaliseGraficaBaseForm::MostrarBarra(bool visivel, int posicao) {
    m_posicaoBarra = posicao == 1 ? 1 : 0;
    // The bar is taken out before the chart's index is read, since a bar above the chart would
    // shift that index by one. With the chart then at 1, the bar goes in at 1 to stand above it,
    // or at 2 to stand below.
    BodyLayout()->removeWidget(BarraPersonalizacao);
    const int chart = BodyLayout()->indexOf(Chart);
    BodyLayout()->insertWidget(m_posicaoBarra == 0 ? chart : chart + 1, BarraPersonalizacao);
    BarraPersonalizacao->setVisible(visivel);
}

// Picks by field name from the full lists rather than from those in use, so that a group or series
// left out earlier can come back. The rows are not read again, only grouped anew.
void TAnaliseGraficaBaseForm::EscolherGruposESeries(const QStringList& grupos, const QStringList& series) {
    m_membro.grupos = EscolherGrupos(m_todosGrupos, grupos);
    m_membro.series = EscolherSeries(m_todasSeries, series);
    // A new drill path starts at the top.
    m_agregacao = TAgregacaoGrafico(m_membro.grupos, m_membro.series);
    Actualizar();
}

// The dialog receives both the full lists and the current choice; unless it is confirmed, the
// chart and its drill level stay as they are.
void TAnaliseGraficaBaseForm::PersonalizarVista() {
    TPersonalizarGraficoForm f(DataModule(), this);
    if (f.Execute(m_todosGrupos, m_membro.grupos, m_todasSeries, m_membro.series))
        EscolherGruposESeries(f.Grupos(), f.Series());
}

void TAnaliseGraficaBaseForm::CarregarFiltrosGuardados() {
    Filtro->CarregarFiltros();
}

void TAnaliseGraficaBaseForm::AplicarFiltroGuardado(QAction* botao) {
    Filtro->AplicarGuardado(botao);
}

void TAnaliseGraficaBaseForm::GuardarFiltroActual() {
    Filtro->GuardarActual();
}

// Closes the data set while the read transaction it uses still exists, whatever the order in which
// the fields are destroyed.
TAnaliseGraficaBaseForm::~TAnaliseGraficaBaseForm() {
    if (m_ds) m_ds->close();
}

// With a parent the window is shown and the result tells whether the data could be opened; without
// one it runs modal and returns true only when accepted. It may be called again: rows already read
// are kept and only the drawing, the saved lists and the options are refreshed.
bool TAnaliseGraficaBaseForm::Execute() {
    const bool hospedada = parentWidget() != nullptr;
    bool ok = DataModule().Guard([&] {
        // Leaves only the lambda, not Execute: an open data set needs no new select, and the steps
        // after the guard still run.
        if (m_ds->active()) return;
        const QString sql = TextoDaAnalise(DataModule(), m_membro);
        if (!sql.isEmpty()) m_ds->setSelectSql(sql);
        AplicarCondicaoDoMembro(m_membro, *m_ds);
        // The fields are prepared and labelled without opening the data set, so their captions are
        // in place before the pre-filter step.
        m_ds->prepareFields();
        rotularCampos();
    });
    if (!ok) return false;
    // A stand-alone chart asks for its filter before it first reads; a hosted one never.
    if (!hospedada && !m_preFiltrado && !m_ds->active() &&
        DataModule().GetTabGeralField(QStringLiteral("PRE_FILTROS")).toBool()) {
        // Marked before asking, so the question comes at most once in the life of the window.
        m_preFiltrado = true;
        if (!Filtro->PreFiltrar()) return false;
    }
    // The second look at active() avoids opening again when the rows are already there, from an
    // earlier call or from the filter step.
    if (!m_ds->active() && !abrirDados()) return false;
    Actualizar();
    CarregarFiltrosGuardados();
    CarregarVistasGuardadas();
    ActualizarOpcoes();
    if (hospedada) {
        show();
        return true;
    }
    return ShowModal() == QDialog::Accepted;
}

// Labels belong to the fields of the current select, so this runs again after SeleccionarGrafico
// changes it. It works on a copy, and m_membro keeps its narrower lists.
void TAnaliseGraficaBaseForm::rotularCampos() {
    // The groups and series waiting in "Personalizar Vista" name their fields too.
    TAnaliseMembro todos = m_membro;
    todos.grupos = m_todosGrupos;
    todos.series = m_todasSeries;
    RotularCampos(todos, *m_ds);
}

// All rows are fetched at once because m_agregacao builds its categories from this data set;
// totals over a partial read would be too low.
bool TAnaliseGraficaBaseForm::abrirDados() {
    return DataModule().Guard([&] {
        m_ds->open();
        m_ds->fetchAll();
    });
}

// Makes one alternative the current chart by replacing query, groups, series and aggregation
// together; changing only some of them would leave groups that do not match the fields. It does
// not read: the caller sets the select and opens the data. The index must be valid. The reference
// e stays good because m_membro.escolhas itself is not changed here.
void TAnaliseGraficaBaseForm::aplicarEscolha(int index) {
    const TEscolhaGrafico& e = m_membro.escolhas[index];
    m_membro.query = e.query;
    m_membro.grupos = GruposVisiveis(e.grupos);
    m_membro.series = SeriesVisiveis(e.series);
    m_todosGrupos = e.grupos;
    m_todasSeries = e.series;
    m_agregacao = TAgregacaoGrafico(m_membro.grupos, m_membro.series);
    if (!e.titulo.isEmpty()) m_membro.tituloGrafico = e.titulo;
    // Clearing both the remembered title and the box makes the next Actualizar write the new
    // chart's title, even over one the user typed for the previous chart.
    m_tituloNivel.clear();
    edTitulo->clear();
    Chart->setAxisTitles(e.eixoCategorias, e.eixoValores);
    Chart->setValueLabelsOutside(e.rotulosFora);
    SeleccionarTipo(e.tipoGrafico);
}

// Switches to another alternative and ignores an index out of range. The old rows are closed
// first, so they are never grouped by the new chart's fields.
void TAnaliseGraficaBaseForm::SeleccionarGrafico(int index) {
    if (index < 0 || index >= m_membro.escolhas.size()) return;
    for (int i = 0; i < Escolhas.size(); ++i) Escolhas[i]->setChecked(i == index);
    m_ds->close();
    aplicarEscolha(index);
    QString sql;
    // sql is declared outside the lambda so that a failure inside it leaves the text empty, which
    // is then treated like a query without text.
    DataModule().Guard([&] { sql = TextoDaAnalise(DataModule(), m_membro); });
    // Without its select the chart shows empty, its data closed.
    if (!sql.isEmpty()) {
        m_ds->setSelectSql(sql);
        abrirDados();
        rotularCampos();
    }
    Actualizar();
}

// Changes only how the present data is drawn, without grouping or reading again, and marks the
// matching action, so that calls from code show in the ribbon and toolbar too.
void TAnaliseGraficaBaseForm::SeleccionarTipo(int tag) {
    if (tag < 1 || tag > 8) return;
    Chart->setKind(tag);
    for (QAction* a : std::as_const(Tipos)) a->setChecked(a->data().toInt() == tag);
}

// Redraws the current level from the rows in the data set; it never reads the database itself.
// Whatever changes the groups, the level or the rows must end here.
void TAnaliseGraficaBaseForm::Actualizar() {
    const QVector<TCategoriaGrafico> categorias = m_agregacao.Categorias(*m_ds);
    QStringList legendas;
    QVector<ui::TCategoryChart::Serie> series(m_membro.series.size());
    for (int i = 0; i < m_membro.series.size(); ++i) series[i].nome = m_membro.series[i].legenda;
    // Turns values per category into values per series. Categories A with 10 and 4 and B with 7
    // and 2 become a first series of 10, 7 and a second of 4, 2. value(i) gives a default when a
    // category has too few values, so each series keeps one value per legend.
    for (const TCategoriaGrafico& c : categorias) {
        legendas << c.legenda;
        for (int i = 0; i < series.size(); ++i) series[i].valores << c.valores.value(i);
    }
    Chart->setData(legendas, series);
    // The title follows the level unless the user wrote one.
    if (edTitulo->text().isEmpty() || edTitulo->text() == m_tituloNivel) {
        // The member's own title wins, then the caption of the current group; with no groups the
        // title is empty and GrupoActual is not asked. For example, going from a group captioned
        // "Cliente" to one captioned "Artigo" changes the title only if the box still says
        // "Cliente" or is empty.
        m_tituloNivel = !m_membro.tituloGrafico.isEmpty() ? m_membro.tituloGrafico
                        : m_agregacao.Grupos().isEmpty()  ? QString()
                                                          : m_agregacao.GrupoActual().legenda;
        Chart->setTitle(m_tituloNivel);
        edTitulo->setText(m_tituloNivel);
    }
    lblCaminho->setText(m_agregacao.Caminho());
    actVoltar->setEnabled(m_agregacao.Nivel() > 0);
}

// The categories are computed again for the same rows and level that Actualizar drew, so the
// clicked index points to the same entry. An index outside the list is ignored.
void TAnaliseGraficaBaseForm::EntrarNaCategoria(int index) {
    const QVector<TCategoriaGrafico> categorias = m_agregacao.Categorias(*m_ds);
    if (index < 0 || index >= categorias.size()) return;
    // The category's value, not its displayed caption, is what narrows the next level; when Entrar
    // returns false nothing is redrawn.
    if (m_agregacao.Entrar(categorias[index].valor)) Actualizar();
}

// Goes up one level and redraws only if the aggregation really moved.
void TAnaliseGraficaBaseForm::Voltar() {
    if (m_agregacao.Voltar()) Actualizar();
}

void TAnaliseGraficaBaseForm::DefinirFiltro() {
    Filtro->Definir();
}

void TAnaliseGraficaBaseForm::SetFiltro(const QString& texto, const QVariantMap& parametros,
                                        const QString& caption, const FilterCriteria& criterios) {
    Filtro->Set(texto, parametros, caption, criterios);
}

void TAnaliseGraficaBaseForm::LimparFiltro() {
    Filtro->Limpar();
}

void TAnaliseGraficaBaseForm::PreVisualizar() {
    // Without the right to print this category the command ends here quietly, with no preview and
    // no message from this method.
    if (!UserAcessos().Imprime(m_membro.categoria)) return;
    // The chart as it shows, on a landscape page under the company's heading.
    ui::PreviewChart(*Chart, windowTitle(), lblCaminho->text(), DataModule().Empresa, this);
}
