#include "core/analysis/windows/AnaliseGraficaBaseForm.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/common/engine/SavedFilters.h"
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
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv;

namespace {

const char* const kTipos[] = {"Colunas", "Barras",           "Circular",          "Linhas",
                              "Àreas",   "Àreas Empilhadas", "Barras Empilhadas", "Colunas Empilhadas"};

} // namespace

TAnaliseGraficaBaseForm::TAnaliseGraficaBaseForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TContentForm(dm, parent), m_membro(membro), m_agregacao(membro.grupos, membro.series) {
    setObjectName(QStringLiteral("AnaliseGraficaBase"));
    setWindowTitle(membro.titulo.isEmpty() ? QString::fromUtf8("Análise de Informação") : membro.titulo);
    HelpContext = membro.categoria;
    // Only read: a text in QUERIES that writes fails instead of writing.
    m_leitura = std::make_unique<db::Transaction>(dm.WorkDatabase(), db::TransactionOptions::reading());
    m_ds = std::make_unique<FibDataSet>(dm.WorkDatabase());
    m_ds->setObjectName(QStringLiteral("qList"));
    m_ds->setReadTransaction(m_leitura.get());

    lblCaminho = new QLabel;
    lblCaminho->setObjectName(QStringLiteral("lblCaminho"));
    BodyLayout()->addWidget(lblCaminho);
    Chart = new ui::TCategoryChart;
    Chart->setKind(membro.tipoGrafico);
    BodyLayout()->addWidget(Chart, 1);
    connect(Chart, &ui::TCategoryChart::categoryClicked, this, &TAnaliseGraficaBaseForm::EntrarNaCategoria);
    BarraFiltro = new QWidget;
    BarraFiltro->setObjectName(QStringLiteral("BarraFiltro"));
    auto* barra = new QHBoxLayout(BarraFiltro);
    barra->setContentsMargins(4, 2, 4, 2);
    cbFiltro = new QCheckBox;
    cbFiltro->setObjectName(QStringLiteral("cbFiltro"));
    btnFecharFiltro = new QToolButton;
    btnFecharFiltro->setObjectName(QStringLiteral("btnFecharFiltro"));
    btnFecharFiltro->setText(QStringLiteral("X"));
    btnFecharFiltro->setToolTip(QStringLiteral("Limpar Filtro Actual"));
    barra->addWidget(cbFiltro, 1);
    barra->addWidget(btnFecharFiltro);
    BarraFiltro->hide();
    BodyLayout()->addWidget(BarraFiltro);
    connect(cbFiltro, &QCheckBox::toggled, this, [this](bool on) {
        if (cbFiltro->isEnabled()) aplicarCondicao(on);
    });
    connect(btnFecharFiltro, &QToolButton::clicked, this, &TAnaliseGraficaBaseForm::LimparFiltro);

    const auto accao = [this](const QString& nome, const QString& texto, bool marcavel = false) {
        auto* a = new QAction(texto, this);
        a->setObjectName(nome);
        a->setCheckable(marcavel);
        a->setIcon(ui::ImageList::glyphIcon(texto.left(1), ui::ImageList::colourFor(nome), 32));
        return a;
    };
    actVoltar = accao(QStringLiteral("actVoltar"), QStringLiteral("Voltar"));
    actPreVisualizar = accao(QStringLiteral("actPreVisualizar"), QString::fromUtf8("Pré-visualizar"));
    actDefinirFiltro = accao(QStringLiteral("actDefinirFiltro"), QStringLiteral("Definir Filtro"));
    actLimparFiltro = accao(QStringLiteral("actLimparFiltro"), QStringLiteral("Limpar Filtro Actual"));
    actSair = accao(QStringLiteral("actSair"), QStringLiteral("Sair"));
    auto* grupo = new QActionGroup(this);
    for (int t = 1; t <= 8; ++t) {
        QAction* a = accao(QStringLiteral("Tipo%1").arg(t), QString::fromUtf8(kTipos[t - 1]), true);
        a->setData(t);
        grupo->addAction(a);
        connect(a, &QAction::triggered, this, [this, t] { SeleccionarTipo(t); });
        Tipos << a;
    }
    Ribbon()->setPageCaption(0, QStringLiteral("Principal"));
    ui::TRibbonPage* pagina = Ribbon()->pages().front();
    ui::TRibbonGroup* g = pagina->addGroup(QStringLiteral("Vistas"));
    g->addLargeButton(actVoltar);
    g->addLargeButton(actPreVisualizar);
    Graficos = new QMenu(QString::fromUtf8("Gráficos"), this);
    Graficos->setObjectName(QStringLiteral("Graficos"));
    auto* escolhas = new QActionGroup(this);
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
    VistasGuardadas = new QMenu(QStringLiteral("Vistas Guardadas"), this);
    VistasGuardadas->setObjectName(QStringLiteral("VistasGuardadas"));
    actGuardarVista = accao(QStringLiteral("actGuardarVista"), QStringLiteral("Guardar Vista"));
    g->addMenuButton(VistasGuardadas->title(),
                     ui::ImageList::glyphIcon(QStringLiteral("V"), Qt::darkCyan, 32), VistasGuardadas, true);
    g->addLargeButton(actGuardarVista);
    connect(actGuardarVista, &QAction::triggered, this, [this] {
        EnsureGuardarVistasForm()->Execute(m_membro.categoria, [this](QByteArray& dados) {
            dados = VistaActual();
            return true;
        });
        CarregarVistasGuardadas();
    });
    g = pagina->addGroup(QStringLiteral("Dados"));
    g->addLargeButton(actDefinirFiltro);
    g->addLargeButton(actLimparFiltro);
    g = pagina->addGroup(QString::fromUtf8("Tipo de Gráfico"));
    for (QAction* a : std::as_const(Tipos)) g->addSmallButton(a);
    pagina->addGroup(QStringLiteral("Sistema"))->addLargeButton(actSair);
    connect(actVoltar, &QAction::triggered, this, &TAnaliseGraficaBaseForm::Voltar);
    connect(actDefinirFiltro, &QAction::triggered, this, &TAnaliseGraficaBaseForm::DefinirFiltro);
    connect(actLimparFiltro, &QAction::triggered, this, [this] {
        if (ConfirmBox(QStringLiteral("Quer limpar o Filtro?"))) LimparFiltro();
    });
    connect(actPreVisualizar, &QAction::triggered, this, &TAnaliseGraficaBaseForm::PreVisualizar);
    connect(actSair, &QAction::triggered, this, [this] {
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
    for (const char* t : {"Pré-definido", "Nenhuma", "Esquerda", "Topo", "Direita", "Fundo"})
        cbPosicaoLegenda->addItem(QString::fromUtf8(t));
    cbMoldura = new QCheckBox(QStringLiteral("Mostrar Moldura?"));
    cbMoldura->setObjectName(QStringLiteral("cbMoldura"));
    const auto coluna = [](const QList<QPair<QString, QWidget*>>& linhas) {
        auto* w = new QWidget;
        auto* l = new QGridLayout(w);
        l->setContentsMargins(2, 2, 2, 2);
        for (int i = 0; i < linhas.size(); ++i) {
            if (!linhas[i].first.isEmpty()) l->addWidget(new QLabel(linhas[i].first), i, 0);
            l->addWidget(linhas[i].second, i, 1);
        }
        return w;
    };
    ui::TRibbonGroup* personalizacao = vistas->addGroup(QString::fromUtf8("Personalização do Gráfico"));
    personalizacao->addWidget(coluna({{QStringLiteral("Texto:"), edTitulo},
                                      {QString::fromUtf8("Posição:"), cbPosicaoTitulo},
                                      {QStringLiteral("Alinhamento:"), cbAlinhamentoTitulo}}));
    personalizacao->addWidget(
        coluna({{QString::fromUtf8("Posição:"), cbPosicaoLegenda}, {QString(), cbMoldura}}));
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
    if (membro.escolhas.isEmpty())
        SeleccionarTipo(membro.tipoGrafico);
    else
        aplicarEscolha(0);
    resize(1000, 640);
}

QByteArray TAnaliseGraficaBaseForm::VistaActual() const {
    const QJsonObject o{{QStringLiteral("tipo"), Chart->kind()},
                        {QStringLiteral("titulo"), Chart->title()},
                        {QStringLiteral("posicaoTitulo"), Chart->titlePosition()},
                        {QStringLiteral("legenda"), Chart->legendPosition()},
                        {QStringLiteral("moldura"), Chart->legendFrame()}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool TAnaliseGraficaBaseForm::AplicarVista(const QByteArray& dados) {
    // A view is a few settings: anything larger is no view of ours.
    QJsonParseError erro{};
    const QJsonDocument d =
        dados.size() <= 64 * 1024 ? QJsonDocument::fromJson(dados, &erro) : QJsonDocument();
    if (dados.isEmpty() || erro.error != QJsonParseError::NoError || !d.isObject()) {
        ErrorBox(QString::fromUtf8("Definições inválidas!"));
        return false;
    }
    const QJsonObject o = d.object();
    SeleccionarTipo(o.value(QStringLiteral("tipo")).toInt(Chart->kind()));
    Chart->setTitlePosition(o.value(QStringLiteral("posicaoTitulo")).toInt(0));
    if (o.contains(QStringLiteral("titulo"))) Chart->setTitle(o.value(QStringLiteral("titulo")).toString());
    Chart->setLegendPosition(std::clamp(o.value(QStringLiteral("legenda")).toInt(0), 0, 5));
    Chart->setLegendFrame(o.value(QStringLiteral("moldura")).toBool(false));
    ActualizarOpcoes();
    return true;
}

void TAnaliseGraficaBaseForm::CarregarVistasGuardadas() {
    FreeListObjects(m_vistas);
    VistasGuardadas->clear();
    DataModule().Guard([&] {
        BuildViewsMenu(m_vistas, VistasGuardadas, m_membro.categoria, [this](QAction* b) {
            QByteArray dados;
            const int id = b->data().toInt();
            DataModule().Guard([&] {
                dados = TSavedStore(DataModule().MainDatabase(), TSavedStore::Vistas, m_membro.categoria,
                                    DataModule().UserID, DataModule().UserAcessoTotal)
                            .load(id);
            });
            AplicarVista(dados);
        });
    });
}

void TAnaliseGraficaBaseForm::ActualizarOpcoes() {
    m_actualizando = true;
    edTitulo->setText(Chart->title());
    cbPosicaoTitulo->setCurrentIndex(std::max(0, cbPosicaoTitulo->findData(Chart->titlePosition())));
    cbPosicaoLegenda->setCurrentIndex(Chart->legendPosition());
    cbMoldura->setChecked(Chart->legendFrame());
    m_actualizando = false;
}

TAnaliseGraficaBaseForm::~TAnaliseGraficaBaseForm() {
    FreeListObjects(m_vistas);
    if (m_ds) m_ds->close();
}

bool TAnaliseGraficaBaseForm::Execute() {
    const bool hospedada = parentWidget() != nullptr;
    bool ok = DataModule().Guard([&] {
        if (m_ds->active()) return;
        const QString sql = TextoDaAnalise(DataModule(), m_membro);
        if (!sql.isEmpty()) m_ds->setSelectSql(sql);
        m_ds->prepareFields();
    });
    if (!ok) return false;
    // A stand-alone chart asks for its filter before it first reads; a hosted one never.
    if (!hospedada && !m_preFiltrado && !m_ds->active() &&
        DataModule().GetTabGeralField(QStringLiteral("PRE_FILTROS")).toBool()) {
        m_preFiltrado = true;
        TDBFiltrosForm f(DataModule(), this);
        if (f.Execute(m_membro.categoria, m_ds.get(), false) != QDialog::Accepted) return false;
        const FilterSql condicao = f.GetFilterSql();
        if (!condicao.text.isEmpty()) SetFiltro(condicao.text, condicao.params, f.GetFilterCaption());
    }
    if (!m_ds->active() && !abrirDados()) return false;
    Actualizar();
    CarregarVistasGuardadas();
    ActualizarOpcoes();
    if (hospedada) {
        show();
        return true;
    }
    return ShowModal() == QDialog::Accepted;
}

bool TAnaliseGraficaBaseForm::abrirDados() {
    return DataModule().Guard([&] {
        m_ds->open();
        m_ds->fetchAll();
    });
}

void TAnaliseGraficaBaseForm::aplicarEscolha(int index) {
    const TEscolhaGrafico& e = m_membro.escolhas[index];
    m_membro.query = e.query;
    m_membro.grupos = e.grupos;
    m_membro.series = e.series;
    m_agregacao = TAgregacaoGrafico(e.grupos, e.series);
    m_tituloNivel.clear();
    edTitulo->clear();
    SeleccionarTipo(e.tipoGrafico);
}

void TAnaliseGraficaBaseForm::SeleccionarGrafico(int index) {
    if (index < 0 || index >= m_membro.escolhas.size()) return;
    for (int i = 0; i < Escolhas.size(); ++i) Escolhas[i]->setChecked(i == index);
    m_ds->close();
    aplicarEscolha(index);
    QString sql;
    DataModule().Guard([&] { sql = TextoDaAnalise(DataModule(), m_membro); });
    // Without its select the chart shows empty, its data closed.
    if (!sql.isEmpty()) {
        m_ds->setSelectSql(sql);
        abrirDados();
    }
    Actualizar();
}

void TAnaliseGraficaBaseForm::SeleccionarTipo(int tag) {
    if (tag < 1 || tag > 8) return;
    Chart->setKind(tag);
    for (QAction* a : std::as_const(Tipos)) a->setChecked(a->data().toInt() == tag);
}

void TAnaliseGraficaBaseForm::Actualizar() {
    const QVector<TCategoriaGrafico> categorias = m_agregacao.Categorias(*m_ds);
    QStringList legendas;
    QVector<ui::TCategoryChart::Serie> series(m_membro.series.size());
    for (int i = 0; i < m_membro.series.size(); ++i) series[i].nome = m_membro.series[i].legenda;
    for (const TCategoriaGrafico& c : categorias) {
        legendas << c.legenda;
        for (int i = 0; i < series.size(); ++i) series[i].valores << c.valores.value(i);
    }
    Chart->setData(legendas, series);
    // The title follows the level unless the user wrote one.
    if (edTitulo->text().isEmpty() || edTitulo->text() == m_tituloNivel) {
        m_tituloNivel = m_agregacao.Grupos().isEmpty() ? QString() : m_agregacao.GrupoActual().legenda;
        Chart->setTitle(m_tituloNivel);
        edTitulo->setText(m_tituloNivel);
    }
    lblCaminho->setText(m_agregacao.Caminho());
    actVoltar->setEnabled(m_agregacao.Nivel() > 0);
}

void TAnaliseGraficaBaseForm::EntrarNaCategoria(int index) {
    const QVector<TCategoriaGrafico> categorias = m_agregacao.Categorias(*m_ds);
    if (index < 0 || index >= categorias.size()) return;
    if (m_agregacao.Entrar(categorias[index].valor)) Actualizar();
}

void TAnaliseGraficaBaseForm::Voltar() {
    if (m_agregacao.Voltar()) Actualizar();
}

void TAnaliseGraficaBaseForm::DefinirFiltro() {
    TDBFiltrosForm f(DataModule(), this);
    if (f.Execute(m_membro.categoria, m_ds.get(), false) != QDialog::Accepted) return;
    const FilterSql condicao = f.GetFilterSql();
    if (condicao.text.isEmpty())
        LimparFiltro();
    else
        SetFiltro(condicao.text, condicao.params, f.GetFilterCaption());
}

void TAnaliseGraficaBaseForm::SetFiltro(const QString& texto, const QVariantMap& parametros,
                                        const QString& caption) {
    m_filtroTexto = texto;
    m_filtroParametros = parametros;
    // The box shows the caption ticked; setting it is no user's switch.
    cbFiltro->setEnabled(false);
    cbFiltro->setText(caption);
    cbFiltro->setChecked(!caption.isEmpty());
    cbFiltro->setEnabled(true);
    BarraFiltro->setVisible(!caption.isEmpty());
    aplicarCondicao(!texto.isEmpty());
}

void TAnaliseGraficaBaseForm::LimparFiltro() {
    SetFiltro(QString(), {}, QString());
}

void TAnaliseGraficaBaseForm::aplicarCondicao(bool ligada) {
    DataModule().Guard([&] {
        ApplySetFilter(m_ds.get(), ligada ? m_filtroTexto : QString(),
                       ligada ? m_filtroParametros : QVariantMap());
        if (m_ds->active()) m_ds->fetchAll();
    });
    Actualizar();
}

void TAnaliseGraficaBaseForm::PreVisualizar() {
    if (!UserAcessos().Imprime(m_membro.categoria)) return;
    // The chart as it shows, on a landscape page under the company's heading.
    ui::PreviewChart(*Chart, windowTitle(), lblCaminho->text(), DataModule().Empresa, this);
}
