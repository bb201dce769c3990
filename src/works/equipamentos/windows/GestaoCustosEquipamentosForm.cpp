/*
 * Shows and edits the stored costs of one equipment in a grid, with the focused cost's attachments
 * in a second grid below. The constructor wires both grids, their actions and the equipment box to
 * one engine; Execute checks the rights, opens the data and only then assigns the costs' view.
 * Moving to another equipment or refreshing first commits the cell editor and saves through
 * Gravar, then reopens the costs. Whether the equipment is active governs editing everywhere, and
 * ActualizarEdicao applies it again after each of these steps. Closing saves the font and closes
 * the data.
 */
#include "works/equipamentos/windows/GestaoCustosEquipamentosForm.h"

#include "core/forms/windows/GridViewRepository.h"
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
#include "platform/ui/GridFit.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/engine/ListasObras.h"
#include "works/common/windows/AccoesObras.h"
#include "works/common/windows/BarraVistas.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/common/windows/VistasGrelha.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"
#include "works/equipamentos/engine/GestaoCustosEquipamentos.h"
#include "works/equipamentos/windows/CustosComum.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace gestao_custos_equip_form_int {

// Decodes captions from UTF-8, which relies on the source being saved in it: "ç" is two bytes
// there and would show as two characters if read as Latin-1.
QString UG(const char* s) {
    return QString::fromUtf8(s);
}

// The FICHEIRO column gets its buttons later, in the constructor, once this view is on the grid.
// The two creation columns are shown but not typed.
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

using gestao_custos_equip_form_int::UG;

TGestaoCustosEquipamentosForm::TGestaoCustosEquipamentosForm(TMyDM& dm, QWidget* parent)
    : TRegistoObrasForm(dm, parent) {
    m_dados = new kv::TGestaoCustosEquipamentos(dm, this);
    setObjectName(QStringLiteral("TGestaoCustosEquipamentosForm"));
    setWindowTitle(UG("Gestão de Lançamento de Custos de Equipamentos"));
    HelpContext = kv::TGestaoCustosEquipamentos::kMenu;

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Custos());
    WireRecordActions(Accoes, nullptr);
    // An inactive equipment's costs are shown, never changed.
    Accoes->allow = [this](TDataSetActions::Kind k) {
        // Relies on the order of the enumeration: kinds from First onwards are allowed for any
        // equipment, and those before it need an active one. A new editing kind placed after First
        // would slip past this test.
        return k >= TDataSetActions::First || m_dados->EquipamentoActivo();
    };
    // Brings the text still in the cell editor into the row before the action runs; a post would
    // otherwise miss the last cell typed.
    Accoes->beforeAction = [this] { Grid->commitEditor(); };
    actActualizar = AccaoObras(this, "actActualizar", QStringLiteral("&Actualizar"));
    actSair = AccaoObras(this, "actSair", QStringLiteral("Sair"));
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Custos"));
    AccoesEdicao(*this, *Accoes, Qt::AltModifier, *bar, true);
    bar->addLargeButton(actActualizar);
    bar = AddBar(UG("Navegação"));
    Accoes->action(TDataSetActions::First)->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Home));
    Accoes->action(TDataSetActions::Last)->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_End));
    // Adding the actions to the window as well as to the bar lets their shortcuts work from
    // anywhere in it.
    for (auto k : {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last}) {
        addAction(Accoes->action(k));
        bar->addSmallButton(Accoes->action(k));
    }

    TBarraVistas::TConfig vistas;
    vistas.categoria = kCategoriaVistas;
    vistas.identidade = kIdentidadeVista;
    vistas.ficheiroFonte = QStringLiteral("_RegCustosEquipamentos.ini");
    vistas.menu = kv::TGestaoCustosEquipamentos::kMenu;
    vistas.larguraAuto = QStringLiteral("Ajustar Largura");
    vistas.alturaAuto = QStringLiteral("Ajustar Altura");
    vistas.gerirVistas = QStringLiteral("Gerir Vistas");
    vistas.titulo = [this] { return m_dados->TituloImpressao(); };
    // Both grids are created before the bar, which receives their pointers in its configuration.
    // They have no parent until the splitter takes them further down.
    Grid = new kv::ui::TDBGrid;
    GridAnexos = new kv::ui::TDBGrid;
    vistas.grelha = Grid;
    vistas.outras = {GridAnexos};
    Barra = new TBarraVistas(*this, vistas);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);

    Equipamento = new TObraKeyBox(dm, TObraKeyBox::Equipamentos());
    Equipamento->setObjectName(QStringLiteral("gbEquipamento"));
    Equipamento->setLista(&m_dados->Equipamentos());
    // Asked before the box leaves the current equipment. Both editors are committed first so that
    // Gravar sees what was typed, and its result is the answer.
    Equipamento->podeMudar = [this] {
        Grid->commitEditor();
        GridAnexos->commitEditor();
        return m_dados->Gravar();
    };
    // The costs are reopened for the equipment now chosen, and the read-only state is set again
    // because the new one may differ in being active.
    connect(Equipamento, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] { m_dados->AbrirCustos(); });
        ActualizarEdicao();
    });
    BodyLayout()->addWidget(Equipamento);

    Grid->setObjectName(QStringLiteral("cxGridCustos"));
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TGestaoCustosEquipamentosForm::BotaoColuna);

    GridAnexos->setObjectName(QStringLiteral("cxGridAnexos"));
    GridAnexos->setRowEditing(true);
    GridAnexos->setAppendAllowed(true);
    kv::ui::AssignView(*GridAnexos, gestao_custos_equip_form_int::VistaAnexos(), &m_dados->Anexos());
    // Has to follow AssignView, which gives the grid its FICHEIRO column; ConnectViewButtons then
    // ties the buttons to the engine's file handling.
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
    // Spare height is shared three to one between the costs and the attachments when the window
    // grows.
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 1);
    BodyLayout()->addWidget(divisor, 1);

    // The rows are reopened only after Gravar succeeds. If it fails, the handler stops here and
    // what was typed stays on screen to be corrected.
    connect(actActualizar, &QAction::triggered, this, [this] {
        Grid->commitEditor();
        if (!m_dados->Gravar()) return;
        DataModule().Guard([&] { m_dados->AbrirCustos(); });
        ActualizarEdicao();
    });
    // Shown modally, the window ends its own loop through accept; shown as an ordinary window, it
    // goes through close.
    connect(actSair, &QAction::triggered, this, [this] {
        if (IsShownModal())
            accept();
        else
            close();
    });
    // Entering or leaving edit changes which actions apply, so each change of state refreshes
    // them. The destructor undoes this connection.
    connect(&m_dados->Custos(), &kv::DataSet::stateChanged, this, &TGestaoCustosEquipamentosForm::ActualizarEdicao);
    resize(1200, 680);
}

TGestaoCustosEquipamentosForm::~TGestaoCustosEquipamentosForm() {
    // The data sets go with the engine, after the window's parts: they no longer tell it.
    disconnect(&m_dados->Custos(), nullptr, this, nullptr);
}

// Built during static initialisation, whose order between source files C++ leaves open, so
// IdentidadeVistaGrelha must not depend on another file's static objects.
const QByteArray TGestaoCustosEquipamentosForm::kIdentidadeVista = IdentidadeVistaGrelha("CustosEquipamentos");

// Returns false, with nothing shown by this method, when the user has no right to the menu or the
// files do not open. The data is closed first so that a second call on the same window starts from
// a fresh opening.
bool TGestaoCustosEquipamentosForm::Execute() {
    if (!UserAcessos().Acede(kv::TGestaoCustosEquipamentos::kMenu)) return false;
    m_dados->CloseFiles();
    if (!m_dados->OpenFiles()) return false;
    // The view needs the rows' fields, known once they are open.
    if (!m_vista) {
        kv::ui::AssignView(*Grid, VistaCustosEquipamentos(false), &m_dados->Custos());
        // The rubric chosen from the equipment rubrics' tree, dropped down in the cell.
        Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("EQUIPAMENTOS_RUBRICAS"),
                                  &kv::RubricaPaiObras);
        // Assigned once per window: a later Execute reopens the data and keeps the grid's columns.
        m_vista = true;
    }
    DataModule().Guard([&] { kv::ListaRubricasEquipamentos(DataModule()); });
    Barra->CarregarFonte();
    Barra->CarregarVistas();
    Equipamento->Actualizar();
    ActualizarEdicao();
    AjustarColunas();
    // With a parent, show returns at once and the data must stay open; Fechado closes it later.
    // Without one, ShowModal blocks until the user leaves, so the data can be closed right here.
    if (parentWidget()) {
        show();
    } else {
        ShowModal();
        m_dados->CloseFiles();
    }
    return true;
}

// Puts the active state of the equipment into effect: both grids turn read-only when it is
// inactive, and the two sets of actions work out again what is enabled. It has to run after
// anything that changes the equipment or the state of the rows.
void TGestaoCustosEquipamentosForm::ActualizarEdicao() {
    const bool activo = m_dados->EquipamentoActivo();
    Grid->setReadOnly(!activo);
    GridAnexos->setReadOnly(!activo);
    Accoes->updateStates();
    AccoesAnexos->updateStates();
}

// Runs the button pressed in a cell of the costs grid, chosen by the field's name and, for the
// tax, by the button's position. The editor is committed first because the branches read the data
// set, not the cell.
void TGestaoCustosEquipamentosForm::BotaoColuna(const QString& field, int button) {
    kv::DataSet& c = m_dados->Custos();
    if (!c.active()) return;
    Grid->commitEditor();
    try {
        if (field == QLatin1String("OBS")) {
            // The memo is handed the field itself, so the row must already be in edit; otherwise
            // the button does nothing.
            if (c.isEditing())
                if (TMemoEditForm* f = EnsureMemoEditForm()) f->Execute(&c.fieldByName(field), UG("Observações"));
            return;
        }
        // An empty data set is still accepted while its first row is being typed, hence the second
        // half of the test.
        if (!m_dados->EquipamentoActivo() || (c.isEmpty() && !c.isEditing())) return;
        if (field == QLatin1String("DESCONTO") || field == QLatin1String("IMPOSTO_TAXA")) {
            // The number typed in the column is the button's argument.
            const double x = c.value(field).toDouble();
            // With 23 typed in IMPOSTO_TAXA, the first button calls Botao(ImpostoSobreBase, 23)
            // and the second Botao(ImpostoIncluido, 23). DESCONTO has one button, so its position
            // is not looked at.
            m_dados->Botao(field == QLatin1String("DESCONTO") ? kv::TBotaoValor::DescontoPercent
                           : button == 0                       ? kv::TBotaoValor::ImpostoSobreBase
                                                               : kv::TBotaoValor::ImpostoIncluido,
                           x);
        } else if (field == QLatin1String("RUBRICA_ID")) {
            // The row must be in edit before a value can be set. The rubric becomes null and the
            // row is left unposted, so the user can still cancel.
            if (!c.isEditing()) c.edit();
            c.setValue(field, QVariant());
        } else if (field == QLatin1String("FORNECEDOR_PK")) {
            // A search that is cancelled or returns a null id leaves the cost as it was.
            QVariant id;
            qint64 linha = -1;
            if (EnsureForSearchForm(DataModule()).Execute(id, linha, true) && !id.isNull())
                m_dados->EscolherFornecedor(id);
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        // kv::Abort is caught first and ends the action without a message; other exceptions
        // derived from std::exception are reported.
        ReportActionError(e);
    }
}

void TGestaoCustosEquipamentosForm::AjustarColunas() {
    for (kv::ui::TDBGrid* g : {Grid, GridAnexos}) kv::ui::AutoFitColumns(*g);
    // Keeps the menu's tick in step with the grid, whose automatic width may have been changed by
    // a loaded view.
    Barra->actLarguraAuto->setChecked(Grid->columnAutoWidth());
}

// Fitted again after the base has handled the event, since the widths depend on the size the
// window is shown with.
void TGestaoCustosEquipamentosForm::showEvent(QShowEvent* e) {
    TRegistoObrasForm::showEvent(e);
    AjustarColunas();
}

void TGestaoCustosEquipamentosForm::changeEvent(QEvent* e) {
    TRegistoObrasForm::changeEvent(e);
    // ActivationChange arrives both on gaining and on losing activation; the second test keeps
    // only the gain.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) AjustarColunas();
}

// Gives true only when Gravar does. An attachment still in edit is posted here directly, and an
// exception from that post goes on to the caller before the cost is touched.
bool TGestaoCustosEquipamentosForm::GuardarPendentes() {
    // The attachment first, then the cost.
    for (kv::ui::TDBGrid* g : {GridAnexos, Grid}) g->commitEditor();
    kv::DataSet& a = m_dados->Anexos();
    if (a.active() && a.isEditing()) a.post();
    return m_dados->Gravar();
}

// The counterpart of Execute for a window that was not modal. After a modal run Execute calls
// CloseFiles too, so closing must remain harmless on data already closed.
void TGestaoCustosEquipamentosForm::Fechado() {
    Barra->GuardarFonte();
    m_dados->CloseFiles();
}

void RegisterGestaoCustosEquipamentos() {
    RegisterWindow<TGestaoCustosEquipamentosForm>(QStringLiteral("AddGestaoCustosEquipamentosForm"),
                                                  TWindowLifetime::PerCompany, true);
}
