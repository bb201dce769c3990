#include "works/equipamentos/windows/GestaoCustosEquipamentosForm.h"

#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/GerirFiltrosVistasForm.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/GuardarFiltroForm.h"
#include "core/forms/windows/MenuButtons.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridFit.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/engine/ListasObras.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/common/windows/VistasGrelha.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"
#include "works/equipamentos/engine/GestaoCustosEquipamentos.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace gestao_custos_equip_form_int {

QString UG(const char* s) {
    return QString::fromUtf8(s);
}

QAction* AccaoCustos(QObject* parent, const char* name, const char* text) {
    auto* a = new QAction(UG(text), parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setIcon(
        kv::ui::ImageList::glyphIcon(a->text().remove(QLatin1Char('&')).left(1),
                                     kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

kv::ui::TGridView VistaCustos() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.filterRow = true;
    v.add({.field = QStringLiteral("TIPO_CUSTO_ID"),
           .caption = QStringLiteral("Tipo Custo"),
           .lookup = QLatin1String(kv::TRegCustosEquipamentos::kListaTipos),
           .width = 95});
    v.add({.field = QStringLiteral("SERIE"), .caption = UG("Série"), .visible = false});
    v.add({.field = QStringLiteral("EQUIPAMENTO_ID"), .caption = QStringLiteral("Equipamento (ID)"), .visible = false});
    v.add({.field = QStringLiteral("EQUIPAMENTO_NOME"),
           .caption = QStringLiteral("Equipamento (Nome)"),
           .visible = false,
           .readOnly = true});
    v.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("Data"), .width = 90});
    v.add({.field = QStringLiteral("DOCUMENTO"), .caption = QStringLiteral("Documento"), .width = 90});
    v.add({.field = QStringLiteral("DESCRICAO"), .caption = UG("Descrição"), .width = 150});
    v.add({.field = QStringLiteral("FORNECEDOR_PK"),
           .caption = QStringLiteral("Entidade (ID)"),
           .buttons = {QStringLiteral("...")},
           .buttonsEditable = true,
           .width = 90});
    v.add({.field = QStringLiteral("FORNECEDOR_NOME"),
           .caption = QStringLiteral("Entidade (Nome)"),
           .readOnly = true,
           .width = 130});
    v.add({.field = QStringLiteral("RUBRICA_ID"),
           .caption = UG("Rúbrica (ID)"),
           .buttons = {QStringLiteral("X")},
           .buttonsEditable = true,
           .width = 90});
    v.add({.field = QStringLiteral("RUBRICA_NOME"), .caption = UG("Rúbrica (Nome)"), .readOnly = true, .width = 110});
    v.add({.field = QStringLiteral("MOEDA_ID"), .caption = QStringLiteral("Moeda"), .visible = false});
    v.add({.field = QStringLiteral("CAMBIO"), .caption = UG("Câmbio"), .visible = false});
    v.add({.field = QStringLiteral("CONTADOR"), .caption = QStringLiteral("Contador"), .width = 75});
    v.add({.field = QStringLiteral("QTD"), .caption = QStringLiteral("Qtd."), .width = 60});
    v.add({.field = QStringLiteral("VALOR"), .caption = QStringLiteral("Valor"), .width = 80});
    v.add({.field = QStringLiteral("DESCONTO"),
           .caption = QStringLiteral("Desconto"),
           .buttons = {QStringLiteral("=%")},
           .buttonsEditable = true,
           .width = 90});
    v.add({.field = QStringLiteral("IMPOSTO_TAXA"),
           .caption = QStringLiteral("Imposto %"),
           .buttons = {QStringLiteral("%+"), QStringLiteral("%-")},
           .buttonsEditable = true,
           .width = 100});
    v.add({.field = QStringLiteral("IMPOSTO_VALOR"), .caption = QStringLiteral("Imposto $"), .width = 80});
    v.add({.field = QStringLiteral("TOTAL"), .caption = QStringLiteral("Total"), .readOnly = true, .width = 90});
    v.add({.field = QStringLiteral("OBS"),
           .caption = UG("Observação"),
           .buttons = {QStringLiteral("...")},
           .width = 90});
    v.add({.field = QStringLiteral("OK"), .caption = UG("Lançado?"), .readOnly = true, .width = 75, .checkBox = true});
    return v;
}

kv::ui::TGridView VistaAnexos() {
    kv::ui::TGridView a;
    a.keyField = QStringLiteral("ID");
    a.add({.field = QStringLiteral("DESCRICAO"), .caption = UG("Descrição"), .width = 300});
    a.add({.field = QStringLiteral("FICHEIRO"), .caption = QStringLiteral("Ficheiro"), .width = 400});
    a.add({.field = QStringLiteral("CRIADO_POR"), .caption = QStringLiteral("Criado por"), .readOnly = true, .width = 100});
    a.add({.field = QStringLiteral("CRIADO_EM"), .caption = QStringLiteral("Criado em"), .readOnly = true, .width = 140});
    return a;
}

} // namespace gestao_custos_equip_form_int

using gestao_custos_equip_form_int::AccaoCustos;
using gestao_custos_equip_form_int::UG;

TGestaoCustosEquipamentosForm::TGestaoCustosEquipamentosForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    m_dados = new kv::TGestaoCustosEquipamentos(dm, this);
    setObjectName(QStringLiteral("TGestaoCustosEquipamentosForm"));
    setWindowTitle(UG("Gestão de Lançamento de Custos de Equipamentos"));
    HelpContext = kv::TGestaoCustosEquipamentos::kMenu;

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Custos());
    WireRecordActions(Accoes, nullptr);
    // An inactive equipment's costs are shown, never changed.
    Accoes->allow = [this](TDataSetActions::Kind k) {
        return k >= TDataSetActions::First || m_dados->EquipamentoActivo();
    };
    Accoes->beforeAction = [this] { Grid->commitEditor(); };
    actActualizar = AccaoCustos(this, "actActualizar", "&Actualizar");
    actSair = AccaoCustos(this, "actSair", "Sair");
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Custos"));
    const struct {
        TDataSetActions::Kind kind;
        QKeySequence tecla;
    } accoes[] = {{TDataSetActions::Insert, QKeySequence(Qt::AltModifier | Qt::Key_I)},
                  {TDataSetActions::Post, QKeySequence(Qt::AltModifier | Qt::Key_G)},
                  {TDataSetActions::Edit, QKeySequence(Qt::AltModifier | Qt::Key_A)},
                  {TDataSetActions::Cancel, QKeySequence(Qt::AltModifier | Qt::Key_C)},
                  {TDataSetActions::Delete, QKeySequence(Qt::AltModifier | Qt::Key_E)}};
    for (const auto& a : accoes) {
        QAction* q = Accoes->action(a.kind);
        q->setShortcut(a.tecla);
        addAction(q);
        bar->addLargeButton(q);
    }
    bar->addLargeButton(actActualizar);
    bar = AddBar(UG("Navegação"));
    Accoes->action(TDataSetActions::First)->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Home));
    Accoes->action(TDataSetActions::Last)->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_End));
    for (auto k : {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last}) {
        addAction(Accoes->action(k));
        bar->addSmallButton(Accoes->action(k));
    }

    MenuVistas = new QMenu(QStringLiteral("Vistas"), this);
    MenuVistas->setObjectName(QStringLiteral("Vistas"));
    actTipoLetra = AccaoCustos(this, "actTipoLetra", "Tipo de Letra");
    actPersonalizar = AccaoCustos(this, "actPersonalizar", "Personalizar Colunas");
    actLarguraAuto = AccaoCustos(this, "actLarguraAuto", "Ajustar Largura");
    actAlturaAuto = AccaoCustos(this, "actAlturaAuto", "Ajustar Altura");
    actLarguraAuto->setCheckable(true);
    actAlturaAuto->setCheckable(true);
    for (QAction* a : {actTipoLetra, actPersonalizar, actLarguraAuto, actAlturaAuto}) MenuVistas->addAction(a);
    MenuVistas->addSeparator();
    actGuardarVista = AccaoCustos(this, "actGuardarVista", "Guardar Vista Actual");
    VistasGuardadas = new QMenu(QStringLiteral("Vistas Guardadas"), this);
    VistasGuardadas->setObjectName(QStringLiteral("VistasGuardadas"));
    actGerirVistas = AccaoCustos(this, "actGerirVistas", "Gerir Vistas");
    MenuVistas->addAction(actGuardarVista);
    MenuVistas->addMenu(VistasGuardadas);
    MenuVistas->addAction(actGerirVistas);
    actPreVisualizar = AccaoCustos(this, "actPreVisualizar", "Pré-visualizar");
    MenuExportar = kv::ui::GridExportMenu(this, [this](int kind) { Exportar(kind); });
    MenuExportar->setObjectName(QStringLiteral("Exportar"));
    bar = AddBar(QStringLiteral("Vistas"));
    bar->addMenuButton(QStringLiteral("Vistas"), kv::ui::ImageList::glyphIcon(QStringLiteral("V"), Qt::darkCyan, 32),
                       MenuVistas, true);
    bar->addLargeButton(actPreVisualizar);
    bar->addMenuButton(QStringLiteral("Exportar"), kv::ui::ImageList::glyphIcon(QStringLiteral("E"), Qt::darkBlue, 32),
                       MenuExportar, true);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);

    Equipamento = new TObraKeyBox(dm, TObraKeyBox::Equipamentos());
    Equipamento->setObjectName(QStringLiteral("gbEquipamento"));
    Equipamento->setLista(&m_dados->Equipamentos());
    Equipamento->podeMudar = [this] {
        Grid->commitEditor();
        GridAnexos->commitEditor();
        return m_dados->Gravar();
    };
    connect(Equipamento, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] { m_dados->AbrirCustos(); });
        ActualizarEdicao();
    });
    BodyLayout()->addWidget(Equipamento);

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridCustos"));
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TGestaoCustosEquipamentosForm::BotaoColuna);

    GridAnexos = new kv::ui::TDBGrid;
    GridAnexos->setObjectName(QStringLiteral("cxGridAnexos"));
    GridAnexos->setRowEditing(true);
    GridAnexos->setAppendAllowed(true);
    kv::ui::AssignView(*GridAnexos, gestao_custos_equip_form_int::VistaAnexos(), &m_dados->Anexos());
    GridAnexos->setColumnButtons(QStringLiteral("FICHEIRO"),
                                 {QStringLiteral("..."), QStringLiteral("X"), QStringLiteral("Ver")});
    ConnectViewButtons(*GridAnexos, m_dados->AnexosFicheiros());
    AccoesAnexos = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    AccoesAnexos->setDataSet(&m_dados->Anexos());
    AccoesAnexos->beforeAction = [this] { GridAnexos->commitEditor(); };
    AccoesAnexos->onError = [this](const std::exception& e) { ReportActionError(e); };

    auto* anexos = new QWidget;
    auto* la = new QVBoxLayout(anexos);
    la->setContentsMargins(0, 0, 0, 0);
    auto* titulo = new QLabel(QStringLiteral("Anexos"));
    titulo->setStyleSheet(QStringLiteral("font-weight: bold"));
    auto* linha = new QHBoxLayout;
    linha->addWidget(titulo);
    // The attachments' own add and delete, beside their title.
    for (auto k : {TDataSetActions::Insert, TDataSetActions::Post, TDataSetActions::Cancel, TDataSetActions::Delete}) {
        auto* b = new QToolButton;
        b->setDefaultAction(AccoesAnexos->action(k));
        b->setObjectName(QStringLiteral("btnAnexos") + QString::number(int(k)));
        b->setAutoRaise(true);
        linha->addWidget(b);
    }
    linha->addStretch(1);
    la->addLayout(linha);
    la->addWidget(GridAnexos, 1);
    auto* divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(Grid);
    divisor->addWidget(anexos);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 1);
    BodyLayout()->addWidget(divisor, 1);

    connect(actActualizar, &QAction::triggered, this, [this] {
        Grid->commitEditor();
        if (!m_dados->Gravar()) return;
        DataModule().Guard([&] { m_dados->AbrirCustos(); });
        ActualizarEdicao();
    });
    connect(actSair, &QAction::triggered, this, [this] {
        if (IsShownModal())
            accept();
        else
            close();
    });
    connect(actTipoLetra, &QAction::triggered, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, Grid->font(), this, UG("Tipo de Letra"));
        if (ok) AplicarFonte(f);
    });
    connect(actPersonalizar, &QAction::triggered, this,
            [this] { kv::ui::GridCustomizeService::Customize(Grid, this); });
    connect(actLarguraAuto, &QAction::toggled, this, [this](bool on) { Grid->setColumnAutoWidth(on); });
    connect(actAlturaAuto, &QAction::toggled, this, [this](bool on) { Grid->setCellAutoHeight(on); });
    connect(actPreVisualizar, &QAction::triggered, this, [this] { PreVisualizar(); });
    connect(actGuardarVista, &QAction::triggered, this, [this] {
        EnsureGuardarVistasForm()->Execute(kCategoriaVistas, [this](QByteArray& dados) {
            return GuardarVistaGrelha(*Grid, dados, kIdentidadeVista);
        });
        CarregarVistas();
    });
    connect(actGerirVistas, &QAction::triggered, this, [this] {
        EnsureGerirFiltrosVistasForm()->ExecuteVistas(kCategoriaVistas, DataModule().UserID);
        CarregarVistas();
    });
    connect(&m_dados->Custos(), &kv::DataSet::stateChanged, this, &TGestaoCustosEquipamentosForm::ActualizarEdicao);
    resize(1200, 680);
}

TGestaoCustosEquipamentosForm::~TGestaoCustosEquipamentosForm() {
    // The data sets go with the engine, after the window's parts: they no longer tell it.
    disconnect(&m_dados->Custos(), nullptr, this, nullptr);
}

const QByteArray TGestaoCustosEquipamentosForm::kIdentidadeVista = IdentidadeVistaGrelha("CustosEquipamentos");

void TGestaoCustosEquipamentosForm::CarregarVistas() {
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

bool TGestaoCustosEquipamentosForm::ApplySavedView(int id) {
    QByteArray dados;
    DataModule().Guard([&] {
        dados = kv::TSavedStore(DataModule().MainDatabase(), kv::TSavedStore::Vistas, kCategoriaVistas,
                                DataModule().UserID, DataModule().UserAcessoTotal)
                    .load(id);
    });
    // The works movements grid keeps its views in the same category.
    if (!AplicarVistaGrelha(*Grid, dados, kIdentidadeVista)) {
        kv::ErrorRetryBox(UG("Definições inválidas!"));
        return false;
    }
    Grid->setGroupFooters(kv::ui::GroupFooters::Always);
    actLarguraAuto->setChecked(Grid->columnAutoWidth());
    actAlturaAuto->setChecked(Grid->cellAutoHeight());
    return true;
}

QString TGestaoCustosEquipamentosForm::FicheiroFonte() const {
    return DataModule().GetUserDefsPath() + QStringLiteral("_RegCustosEquipamentos.ini");
}

void TGestaoCustosEquipamentosForm::AplicarFonte(const QFont& font) {
    Grid->setFont(font);
    Grid->setGridFont(font);
}

bool TGestaoCustosEquipamentosForm::Execute() {
    if (!UserAcessos().Acede(kv::TGestaoCustosEquipamentos::kMenu)) return false;
    m_dados->CloseFiles();
    if (!m_dados->OpenFiles()) return false;
    // The view needs the rows' fields, known once they are open.
    if (!m_vista) {
        kv::ui::AssignView(*Grid, gestao_custos_equip_form_int::VistaCustos(), &m_dados->Custos());
        // The rubric chosen from the equipment rubrics' tree, dropped down in the cell.
        Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("EQUIPAMENTOS_RUBRICAS"),
                                  &kv::RubricaPaiObras);
        m_vista = true;
    }
    DataModule().Guard([&] { kv::ListaRubricasEquipamentos(DataModule()); });
    QFont fonte = Grid->font();
    kv::LoadFontFromIni(FicheiroFonte(), QStringLiteral("0"), fonte);
    AplicarFonte(fonte);
    CarregarVistas();
    Equipamento->Actualizar();
    ActualizarEdicao();
    AjustarColunas();
    if (parentWidget()) {
        show();
    } else {
        ShowModal();
        m_dados->CloseFiles();
    }
    return true;
}

void TGestaoCustosEquipamentosForm::ActualizarEdicao() {
    const bool activo = m_dados->EquipamentoActivo();
    Grid->setReadOnly(!activo);
    GridAnexos->setReadOnly(!activo);
    Accoes->updateStates();
    AccoesAnexos->updateStates();
}

bool TGestaoCustosEquipamentosForm::PreVisualizar() {
    if (!UserAcessos().Imprime(kv::TGestaoCustosEquipamentos::kMenu)) return false;
    return kv::ui::PreviewGrid(*Grid, m_dados->TituloImpressao(), windowTitle(), QString(), this);
}

bool TGestaoCustosEquipamentosForm::Exportar(int kind) {
    if (!UserAcessos().Exporta(kv::TGestaoCustosEquipamentos::kMenu)) return false;
    kv::ui::TGridExportRequest r;
    r.grid = Grid;
    r.kind = kind;
    r.title = windowTitle();
    r.parent = this;
    return kv::ui::GridExportService::Export(r);
}

void TGestaoCustosEquipamentosForm::BotaoColuna(const QString& field, int button) {
    kv::DataSet& c = m_dados->Custos();
    if (!c.active()) return;
    Grid->commitEditor();
    try {
        if (field == QLatin1String("OBS")) {
            if (c.isEditing())
                if (TMemoEditForm* f = EnsureMemoEditForm()) f->Execute(&c.fieldByName(field), UG("Observações"));
            return;
        }
        if (!m_dados->EquipamentoActivo() || (c.isEmpty() && !c.isEditing())) return;
        if (field == QLatin1String("DESCONTO") || field == QLatin1String("IMPOSTO_TAXA")) {
            // The number typed in the column is the button's argument.
            const double x = c.value(field).toDouble();
            m_dados->Botao(field == QLatin1String("DESCONTO") ? kv::TBotaoValor::DescontoPercent
                           : button == 0                       ? kv::TBotaoValor::ImpostoSobreBase
                                                               : kv::TBotaoValor::ImpostoIncluido,
                           x);
        } else if (field == QLatin1String("RUBRICA_ID")) {
            if (!c.isEditing()) c.edit();
            c.setValue(field, QVariant());
        } else if (field == QLatin1String("FORNECEDOR_PK")) {
            QVariant id;
            qint64 linha = -1;
            if (EnsureForSearchForm(DataModule()).Execute(id, linha, true) && !id.isNull())
                m_dados->EscolherFornecedor(id);
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TGestaoCustosEquipamentosForm::AjustarColunas() {
    for (kv::ui::TDBGrid* g : {Grid, GridAnexos}) kv::ui::AutoFitColumns(*g);
    actLarguraAuto->setChecked(Grid->columnAutoWidth());
}

void TGestaoCustosEquipamentosForm::showEvent(QShowEvent* e) {
    TContentForm::showEvent(e);
    AjustarColunas();
}

void TGestaoCustosEquipamentosForm::changeEvent(QEvent* e) {
    TContentForm::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) AjustarColunas();
}

void TGestaoCustosEquipamentosForm::closeEvent(QCloseEvent* e) {
    // What is being typed is kept: the attachment first, then the cost.
    for (kv::ui::TDBGrid* g : {GridAnexos, Grid}) g->commitEditor();
    bool guardado = false;
    DataModule().Guard([&] {
        kv::DataSet& a = m_dados->Anexos();
        if (a.active() && a.isEditing()) a.post();
        guardado = m_dados->Gravar();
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

void RegisterGestaoCustosEquipamentos() {
    RegisterWindow<TGestaoCustosEquipamentosForm>(QStringLiteral("AddGestaoCustosEquipamentosForm"),
                                                  TWindowLifetime::PerCompany, true);
}
