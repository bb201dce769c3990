/*
 * Shows and edits in place the movements of one works, with the lines and attachments of the
 * current movement below them. The constructor builds the engine object, the works box, the grid
 * and the bars and connects them; Execute then checks the access right, opens the data and shows
 * the window. Choosing another works reopens the movements, and changes of the movement set's
 * state or current row lead to ActualizarEdicao, which decides again what can be typed and which
 * buttons are enabled. The engine object holds the data sets that all these parts share, so it is
 * made first and its files are closed last.
 */
#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/windows/AccoesObras.h"
#include "works/common/windows/BarraVistas.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"
#include "works/movimentos/windows/MovimentosComum.h"

#include <QAction>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace gestao_movimentos_int {

// Columns the register computes: never typed.
const QStringList kCalculados{QStringLiteral("TOTAL"),  QStringLiteral("NOME_ENTIDADE"), QStringLiteral("NOME_RUBRICA"),
                              QStringLiteral("CAMBIO"), QStringLiteral("ANO"),
                              QStringLiteral("MES"),    QStringLiteral("SEMANA")};

} // namespace gestao_movimentos_int

// The mark does not name the kind of value, so views saved from any of the kinds carry the same
// one. The batch entry uses the same category with another mark, which is what tells its views
// from these.
const char* const TGestaoMovimentosObrasForm::kIdentidadeVista = "[Grelha]\nNome=MovimentosObras\n";

TGestaoMovimentosObrasForm::TGestaoMovimentosObrasForm(TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent)
    : TRegistoObrasForm(dm, parent) {
    m_dados = new kv::TMovimentosObras(dm, tipo, this);
    const kv::TTipoRegisto& t = m_dados->Registo();
    setObjectName(QStringLiteral("TGestaoMovimentosObrasForm"));
    setWindowTitle(QString::fromUtf8(t.caption));
    HelpContext = t.menu;

    Obra = new TObraKeyBox(dm);
    Obra->setLista(&m_dados->Obras());
    Obra->setNaoEncontrada(QString::fromUtf8("Obra não encontrada!"));
    // A row being typed is saved before another works is shown; a refusal keeps it.
    Obra->podeMudar = [this] { return m_dados->Guardar(); };
    // A works is only changed after podeMudar agreed, so no typed row is pending when the
    // movements are opened again. What may be typed depends on the new works' state, hence the
    // refresh after it.
    connect(Obra, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] { m_dados->AbrirMovimentos(); });
        ActualizarEdicao();
    });
    BodyLayout()->addWidget(Obra);

    DataModule().Guard([&] {
        m_dados->Movimentos().prepareFields();
        m_dados->Movimentos().generateModifySql();
    });
    // Made before the grid because MontarMovimentos puts it in the splitter, under the grid; the
    // splitter then becomes its parent and owner.
    Detalhes = new TDetalhesMovimentoTabs(dm, *m_dados);
    Grid = MontarMovimentos(*this, tipo, false, m_dados->Movimentos(), Detalhes);
    // Rows a document posted are drawn apart: only their description, heading, unit and
    // notes are typed.
    Grid->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
        // Reads the row being painted through rowValue, so the current row does not move. A null
        // REF2TIPO gives the normal style, any other value the read-only one; a row outside the
        // displayed range has no style. This only affects the drawing: ActualizarEdicao is what
        // blocks the typing.
        kv::FibDataSet& m = m_dados->Movimentos();
        if (row < 0 || row >= m.displayRowCount()) return {};
        return m.rowValue(row, m.fieldByName(QStringLiteral("REF2TIPO")).index()).isNull()
                   ? QString()
                   : QStringLiteral("cxStyleReadOnly");
    };
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TGestaoMovimentosObrasForm::BotaoColuna);

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Movimentos());
    WireRecordActions(Accoes, nullptr);
    // Relies on the order of the Kind enumeration: First and whatever follows it are allowed in
    // any works, while the kinds before it need an active works. A new kind must be placed on the
    // right side of First.
    Accoes->allow = [this](TDataSetActions::Kind k) {
        return k >= TDataSetActions::First || m_dados->ObraActiva();
    };
    actInserir = Accoes->action(TDataSetActions::Insert);
    actAlterar = Accoes->action(TDataSetActions::Edit);
    actCancelar = Accoes->action(TDataSetActions::Cancel);
    // Saving and deleting have actions of their own instead of the Post and Delete of Accoes,
    // because they must go through the engine's Guardar and Eliminar and not straight to the data
    // set.
    actGuardar = AccaoObras(this, "actGuardar", QStringLiteral("&Guardar"));
    actEliminar = AccaoObras(this, "actEliminar", QStringLiteral("&Eliminar"));
    actSair = AccaoObras(this, "actSair", QStringLiteral("Sair"));
    BarrasMovimentos(*this, *Accoes, {actInserir, actGuardar, actAlterar, actCancelar, actEliminar});
    TBarraVistas::TConfig vistas;
    vistas.grelha = Grid;
    vistas.outras = {Detalhes->Linhas, Detalhes->Anexos};
    vistas.categoria = kCategoriaVistas;
    vistas.identidade = kIdentidadeVista;
    vistas.ficheiroFonte = QStringLiteral("_RegMovs.ini");
    vistas.menu = t.menu;
    vistas.titulo = [this] { return TituloImpressao(); };
    // Printed and exported whole, not only the pages read so far.
    vistas.carregarTudo = [this] { m_dados->CarregarTodos(); };
    Barra = new TBarraVistas(*this, vistas);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);
    connect(actGuardar, &QAction::triggered, this, [this] {
        // The cell still open in the editor has to reach the row first, or Guardar would save the
        // row without its last typed value.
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
    // Both signals are needed: the state tells whether a row is being typed, which Guardar and
    // Eliminar depend on, and the current row tells whether a posted one is selected, which locks
    // columns without any change of state.
    connect(&m_dados->Movimentos(), &kv::DataSet::stateChanged, this,
            &TGestaoMovimentosObrasForm::ActualizarEdicao);
    connect(&m_dados->Movimentos(), &kv::DataSet::currentRowChanged, this,
            &TGestaoMovimentosObrasForm::ActualizarEdicao);
    // The filter goes to the server over the kind's rows of the works; its last pages are
    // read again. Earlier pages come when the grid is scrolled to its top.
    connect(Grid, &kv::ui::TDBGrid::filterChanged, this, [this] {
        // A filter that cannot be understood is not sent, and the rows already shown stay.
        if (!Grid->filterError().isEmpty()) return;
        DataModule().Guard([&] { m_dados->FiltroMudou(); });
        ActualizarEdicao();
    });
    connect(Grid->view()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        // Reads on only when the bar is at its very top, earlier pages remain and no read is under
        // way.
        if (m_carregando || valor != Grid->view()->verticalScrollBar()->minimum() || !m_dados->HaAnteriores())
            return;
        m_carregando = true;
        // If 50 earlier rows come in, the row that was at index 0 is now at index 50, and that
        // index is scrolled back to the top. With 0 the view is left where it is.
        int novos = 0;
        DataModule().Guard([&] { novos = m_dados->CarregarAnteriores(); });
        // The rows that were at the top stay there, the new ones above them.
        if (novos > 0)
            Grid->view()->scrollTo(Grid->view()->model()->index(novos, 0), QAbstractItemView::PositionAtTop);
        // Cleared only after the scroll, so that the valueChanged signals set off by the reading
        // and by scrollTo return at once instead of reading another page.
        m_carregando = false;
    });
    resize(1100, 640);
}

// Uses the current row of the works list: ID 12 and name "Moradia" give "12 - Moradia". A closed
// or empty list gives an empty title.
QString TGestaoMovimentosObrasForm::TituloImpressao() const {
    kv::FibDataSet& o = m_dados->Obras();
    return o.active() && !o.isEmpty()
               ? o.value(QStringLiteral("ID")).toString() + QStringLiteral(" - ") + o.value(QStringLiteral("NOME")).toString()
               : QString();
}

bool TGestaoMovimentosObrasForm::PreviewMovimentos() {
    return Barra->PreVisualizar();
}

bool TGestaoMovimentosObrasForm::Exportar(int kind) {
    return Barra->Exportar(kind);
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
    Barra->CarregarFonte();
    Barra->CarregarVistas();
    Obra->Actualizar();
    ActualizarEdicao();
    // With a parent the window is shown and the call returns at once, so the data sets must stay
    // open. Without one, ShowModal returns when the window is left, and the files can be closed
    // here.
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
    // The number in the cell is the argument of the discount and tax buttons, so it is put into
    // the row before BotaoMovimento reads it from there.
    Grid->commitEditor();
    // A closed works takes nothing; a posted row keeps all but its notes and heading.
    if (field != QLatin1String("OBS")) {
        if (!m_dados->ObraActiva()) return;
        if (field != QLatin1String("RUBRICA_ID") && kv::TMovimentosObras::Lancado(m)) return;
    }
    BotaoMovimento(DataModule(), *m_dados, m, field, button);
}

void TGestaoMovimentosObrasForm::ActualizarEdicao() {
    kv::FibDataSet& m = m_dados->Movimentos();
    const bool activa = m_dados->ObraActiva();
    const bool editando = m.active() && m.isEditing();
    const bool lancado = kv::TMovimentosObras::Lancado(m);
    Grid->setReadOnly(!activa);
    // Set again for every column each time, because the answer changes with the row: moving from a
    // posted row to an ordinary one must unlock what the first had locked. Computed columns stay
    // locked in both. A closed set has no columns to go through.
    for (const QString& f : m.active() ? m.fieldNames() : QStringList())
        Grid->setColumnReadOnly(f, gestao_movimentos_int::kCalculados.contains(f) ||
                                       (lancado && !kv::TMovimentosObras::EditavelEmLancado(f)));
    Accoes->updateStates();
    Detalhes->ActualizarEdicao(activa && !lancado);
    actGuardar->setEnabled(activa && editando);
    // Deleting needs an existing row that is neither being typed nor posted. While a row is typed
    // in an active works, Guardar is enabled and Eliminar is not; once it is saved they change
    // places.
    actEliminar->setEnabled(activa && m.active() && !m.isEmpty() && !editando && !lancado);
}

// Goes from the inside out: open cells into their rows, lines and attachments into their sets,
// then the movement through the engine. The result is that of the last step.
bool TGestaoMovimentosObrasForm::GuardarPendentes() {
    for (kv::ui::TDBGrid* g : {Detalhes->Linhas, Detalhes->Anexos, Grid}) g->commitEditor();
    for (kv::FibDataSet* ds : {&m_dados->Detalhes(), &m_dados->Anexos()})
        if (ds->active() && ds->isEditing()) ds->post();
    return m_dados->Guardar();
}

void TGestaoMovimentosObrasForm::Fechado() {
    Barra->GuardarFonte();
    m_dados->CloseFiles();
}

void RegisterGestaoMovimentosObras() {
    RegistarTiposMovimento<TGestaoMovimentosObrasForm>("Gestao");
}
