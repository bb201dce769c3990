/*
 * Takes in movements of several works, with their lines and attachments, in memory tables and has
 * the engine write them together. The grid, the tabs and the column buttons are the ones shared
 * with the register, bound here to the memory tables. Execute checks the access right, opens the
 * tables and shows the window. On leaving, HasUnsavedChanges and DiscardQuestion supply the
 * question about unwritten rows, and closeEvent releases the tables only if the window really
 * closed.
 */
#include "works/movimentos/windows/RegistoMovimentosObrasForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/windows/AccoesObras.h"
#include "works/common/windows/BarraVistas.h"
#include "works/common/windows/VistasGrelha.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/engine/RegistoMovimentosObras.h"
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"
#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"
#include "works/movimentos/windows/MovimentosComum.h"

#include <QAction>
#include <QCloseEvent>
#include <QPointer>

using kv::ui::TDataSetActions;

TRegistoMovimentosObrasForm::TRegistoMovimentosObrasForm(TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent)
    : TContentForm(dm, parent) {
    m_dados = new kv::TRegistoMovimentosObras(dm, tipo, this);
    setObjectName(QStringLiteral("TRegistoMovimentosObrasForm"));
    setWindowTitle(m_dados->Caption());
    HelpContext = m_dados->Menu();

    Detalhes = new TDetalhesMovimentoTabs(dm, m_dados->Regras(), m_dados->Detalhes(), m_dados->Anexos(),
                                          m_dados->AnexosFicheiros());
    Grid = MontarMovimentos(*this, tipo, true, m_dados->Movimentos(), Detalhes);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TRegistoMovimentosObrasForm::BotaoColuna);

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&m_dados->Movimentos());
    WireRecordActions(Accoes, nullptr);
    QList<QAction*> movimentos;
    // Post and Delete are the plain data set actions here, unlike in the register: they act on the
    // memory table, and the writing waits for actGuardarLinhas.
    for (auto k : {TDataSetActions::Insert, TDataSetActions::Post, TDataSetActions::Edit, TDataSetActions::Cancel,
                   TDataSetActions::Delete})
        movimentos << Accoes->action(k);
    BarrasMovimentos(*this, *Accoes, movimentos);
    // The register's views, font and export; no preview of memory rows.
    TBarraVistas::TConfig vistas;
    vistas.grelha = Grid;
    vistas.outras = {Detalhes->Linhas, Detalhes->Anexos};
    vistas.categoria = TGestaoMovimentosObrasForm::kCategoriaVistas;
    // Its own views: its grid names the works of each row.
    vistas.identidade = IdentidadeVistaGrelha("RegistoMovimentosObras");
    vistas.ficheiroFonte = QStringLiteral("_RegMovs.ini");
    vistas.menu = m_dados->Menu();
    vistas.preVisualizar = false;
    Barra = new TBarraVistas(*this, vistas);
    actGuardarLinhas = AccaoObras(this, "actGuardarLinhas", QStringLiteral("Guardar Linhas"));
    actCancelarLinhas = AccaoObras(this, "actCancelarLinhas", QStringLiteral("Cancelar Linhas"));
    actSair = AccaoObras(this, "actSair", QStringLiteral("Sair"));
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Linhas"));
    for (QAction* a : {actGuardarLinhas, actCancelarLinhas, actSair}) bar->addLargeButton(a);
    connect(actGuardarLinhas, &QAction::triggered, this, [this] {
        // All three grids may have a cell still open; its value must be in the tables before the
        // engine writes them.
        for (kv::ui::TDBGrid* g : {Detalhes->Linhas, Detalhes->Anexos, Grid}) g->commitEditor();
        DataModule().Guard([&] { m_dados->GuardarLinhas(); });
        DataModule().Guard([&] {
            m_dados->Regras().ListaTiposDoc();
            m_dados->Regras().ListaRubricas();
            m_dados->Regras().ListaUnidades();
        });
    });
    connect(actCancelarLinhas, &QAction::triggered, this,
            [this] { DataModule().Guard([&] { m_dados->AnularLinhas(true); }); });
    connect(actSair, &QAction::triggered, this, [this] {
        // Leaving is never a save: the question comes first whichever way.
        if (IsShownModal())
            reject();
        else
            close();
    });
    resize(1100, 640);
}

TRegistoMovimentosObrasForm::~TRegistoMovimentosObrasForm() = default;

// With a parent the call returns while the window is still in use, and the tables stay open until
// closeEvent. Without one they are closed as soon as ShowModal returns.
bool TRegistoMovimentosObrasForm::Execute() {
    if (!UserAcessos().Acede(m_dados->Menu())) return false;
    if (!m_dados->OpenFiles()) return false;
    DataModule().Guard([&] {
        m_dados->Regras().ListaTiposDoc();
        m_dados->Regras().ListaRubricas();
        m_dados->Regras().ListaUnidades();
    });
    Barra->CarregarFonte();
    Barra->CarregarVistas();
    Accoes->updateStates();
    if (parentWidget()) {
        show();
    } else {
        ShowModal();
        m_dados->CloseFiles();
    }
    return true;
}

// Commits the cell first, as its number is the argument of the discount and tax buttons. Errors
// are dealt with inside BotaoMovimento.
void TRegistoMovimentosObrasForm::BotaoColuna(const QString& field, int button) {
    Grid->commitEditor();
    BotaoMovimento(DataModule(), m_dados->Regras(), m_dados->Movimentos(), field, button);
}

// Rows waiting in memory are enough for a yes, even when none is being typed; without them the
// base class decides.
bool TRegistoMovimentosObrasForm::HasUnsavedChanges() {
    return m_dados->TemLinhas() || TContentForm::HasUnsavedChanges();
}

QString TRegistoMovimentosObrasForm::DiscardQuestion() const {
    return QStringLiteral("Existem registos por guardar. Pretende sair?");
}

void TRegistoMovimentosObrasForm::closeEvent(QCloseEvent* e) {
    // Noted before the base class runs, to tell a window that closes now from one that was hidden
    // already. isHidden is used because it stays false for a window that is merely behind another
    // tab, where isVisible would be false too.
    const bool visivel = !isHidden();
    // The base class may destroy the window while handling the event; the pointer is then null and
    // no member may be touched.
    const QPointer<TRegistoMovimentosObrasForm> self(this);
    TContentForm::closeEvent(e);
    // If the user answers "Não", the window is still not hidden and the function stops here, with
    // the tables open and the rows kept. A window hidden beforehand stops here too, so the font is
    // not saved a second time.
    if (!self || !visivel || !isHidden()) return;
    // The rows not written go with the window.
    Barra->GuardarFonte();
    m_dados->CloseFiles();
}

// The prefix keeps these keys apart from the register's: "AddRegistoMovsCustosForm" opens the
// batch entry of the same kind as "AddGestaoMovsCustosForm".
void RegisterRegistoMovimentosObras() {
    RegistarTiposMovimento<TRegistoMovimentosObrasForm>("Registo");
}
