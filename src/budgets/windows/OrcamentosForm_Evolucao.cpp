// The budget editor's follow-up ("Evolução" under "Cabeçalho"), and when the follow-up,
// the notes and the attachments are shown and read. Each of them is written and
// committed on its own, and none gives up the editor's lock on the version.
#include "budgets/engine/OrcEvolucao.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/MemoEditForm.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace orc_evolucao_int {

// Key shared by the USER_ID column and the registration in LigarEvolucao; both must use the same
// text for the names to be found.
const char* const kListaUtilizadores = "ORC_EVOLUCAO_UTILIZADORES";

// Describes the follow-up grid's columns. NOTAS is read-only in the cell because its text is
// edited through the button, which leads to EditarNotasEvolucao; USER_ID can't be typed and is
// shown through the user list.
kv::ui::TGridView VistaEvolucao() {
    using kv::ui::TGridViewColumn;
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    // The columns share the page's width.
    v.autoWidth = true;
    v.columns = {
        {.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA"), .width = 85},
        {.field = QStringLiteral("HORA"), .caption = QStringLiteral("HORA"), .width = 70},
        {.field = QStringLiteral("DESCRICAO"), .caption = QString::fromUtf8("DESCRIÇÃO"), .width = 320},
        {.field = QStringLiteral("ESTADO_ID"),
         .caption = QStringLiteral("ESTADO"),
         .lookup = QString::fromLatin1(kOrcListaEstados),
         .width = 160},
        {.field = QStringLiteral("NOTAS"),
         .caption = QStringLiteral("NOTAS"),
         .readOnly = true,
         .buttons = {QStringLiteral("...")},
         .width = 220},
        {.field = QStringLiteral("USER_ID"),
         .caption = QStringLiteral("UTILIZADOR"),
         .readOnly = true,
         .lookup = QString::fromLatin1(kListaUtilizadores),
         .width = 140},
    };
    return v;
}

} // namespace orc_evolucao_int

// Builds the page only: the actions and the grid have no data set until LigarEvolucao gives them
// one.
void TOrcamentosForm::CriarEvolucao() {
    auto* l = new QVBoxLayout(tsEvolucao);
    auto* barra = new QHBoxLayout;
    EvolucaoActions = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Detail);
    using K = kv::ui::TDataSetActions;
    for (K::Kind k : {K::Insert, K::Edit, K::Post, K::Cancel, K::Delete}) {
        auto* t = new QToolButton;
        t->setDefaultAction(EvolucaoActions->action(k));
        barra->addWidget(t);
    }
    barra->addStretch(1);
    l->addLayout(barra);
    EvolucaoGrid = new kv::ui::TDBGrid;
    EvolucaoGrid->setObjectName(QStringLiteral("EvolucaoGrid"));
    l->addWidget(EvolucaoGrid, 1);
    // Choosing "Evolução" while "Cabeçalho" is shown opens it too.
    connect(pcCabecalho, &QTabWidget::currentChanged, this, [this] { AbrirPaginasAuxiliares(); });
    // Column names are compared without regard to case, and buttons of other columns are ignored.
    connect(EvolucaoGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& campo, int) {
        if (campo.compare(QStringLiteral("NOTAS"), Qt::CaseInsensitive) == 0) EditarNotasEvolucao();
    });
}

void TOrcamentosForm::LigarEvolucao() {
    // An existing Evolucao means the wiring is done; running it twice would add a second hook to
    // the attachments.
    if (Evolucao || !Tabelas) return;
    TMyDM& dm = DataModule();
    // Notes and attachments of a budget refer to no row: their writes keep the lock.
    NotasLargamBloqueio = false;
    // A right refused on a note or an attachment says so, as on the follow-up.
    AvisarDireitosNotas = true;
    Evolucao = new TOrcEvolucao(dm, *Tabelas->Master, HelpContext, this);
    // A failure here is reported and the wiring goes on, so the grid and the actions are still
    // bound to Dados.
    try {
        Evolucao->Preparar();
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // Registered before the view is assigned, since that view refers to the list by this key.
    kv::LookupRegistry::instance().set(QString::fromLatin1(orc_evolucao_int::kListaUtilizadores),
                                       UtilizadoresDaEvolucao(dm));
    kv::ui::AssignView(*EvolucaoGrid, orc_evolucao_int::VistaEvolucao(), Evolucao->Dados);
    EvolucaoActions->setDataSet(Evolucao->Dados);
    EvolucaoActions->onError = [](const std::exception& e) { kv::ReportError(kv::ui::ErrorText(e)); };
    // An attachment of the budget, not of one of its lines.
    kv::FibDataSet* anexos = Tabelas->Anexos;
    const auto id = anexos->onNewRecord.add([](kv::DataSet& ds) {
        if (ds.findField(QStringLiteral("REF_LINHA"))) ds.setValue(QStringLiteral("REF_LINHA"), -1);
    });
    // The hook belongs to the attachments data set, so it is taken off by its id when the form
    // lets go of its tables.
    m_desligar << [anexos, id] { anexos->onNewRecord.remove(id); };
}

void TOrcamentosForm::EditarNotasEvolucao() {
    if (!Evolucao) return;
    kv::FibDataSet* d = Evolucao->Dados;
    // The row must already be in edit, through the Insert or Edit action; the button doesn't start
    // an edit itself.
    if (!d->active() || !d->isEditing()) return;
    if (TMemoEditForm* f = EnsureMemoEditForm())
        f->Execute(d->findField(QStringLiteral("NOTAS")), QStringLiteral("Notas"));
}

// Turns the attachments, notes and follow-up on or off together. Turning them on shows the three
// tabs but opens the data of a page only if it is in view; the rest waits for
// AbrirPaginasAuxiliares.
void TOrcamentosForm::SetAuxTablesActive(bool AValue) {
    if (!Tabelas) return;
    // Set before the loop because changing page below can fire currentChanged and so
    // AbrirPaginasAuxiliares, which must already see false and not reopen what is being closed.
    m_auxActivas = AValue;
    const bool cabecalho = pcMain->currentWidget() == tsCabecalho;
    struct Aux {
        QTabWidget* paginas;
        QWidget* pagina;
        kv::ui::TDBGrid* grelha;
        std::function<void(bool)> activar;
        bool mostrada;
    };
    // Whether each page is in view is worked out here, before the loop starts changing pages. The
    // follow-up sits one level down, so it counts as shown only when "Cabeçalho" is the main page
    // as well.
    const Aux auxiliares[] = {
        {pcMain, tsAnexos, AnexosGrid,
         [this](bool on) {
             Tabelas->LigacaoAnexos->SetActive(on);
             if (!on) Tabelas->LigacaoAnexos->Close();
         },
         pcMain->currentWidget() == tsAnexos},
        {pcMain, tsAnotacoes, NotasGrid,
         [this](bool on) {
             Tabelas->LigacaoNotas->SetActive(on);
             if (!on) Tabelas->LigacaoNotas->Close();
         },
         pcMain->currentWidget() == tsAnotacoes},
        {pcCabecalho, tsEvolucao, EvolucaoGrid,
         [this](bool on) {
             if (Evolucao) Evolucao->SetActive(on);
         },
         cabecalho && pcCabecalho->currentWidget() == tsEvolucao},
    };
    for (const Aux& a : auxiliares) {
        a.grelha->setEnabled(AValue);
        // With AValue false this passes false for each entry, shown or not, so data opened on an
        // earlier visit is closed too.
        a.activar(AValue && a.mostrada);
        // A page that goes away hands over to the lines (or the header's first page).
        if (!AValue && a.paginas->currentWidget() == a.pagina)
            a.paginas->setCurrentWidget(a.paginas == pcMain ? tsConteudo : a.paginas->widget(0));
        // Hidden only after the current page has moved on; otherwise QTabWidget would choose the
        // next page by itself.
        a.paginas->setTabVisible(a.paginas->indexOf(a.pagina), AValue);
        a.grelha->setReadOnly(!AValue);
    }
}

// Opens the data of the page now in view, on its first visit. The IsActive tests make later visits
// keep what is already open, so moving between tabs doesn't activate it again.
void TOrcamentosForm::AbrirPaginasAuxiliares() {
    if (!Tabelas || !m_auxActivas) return;
    QWidget* w = pcMain->currentWidget();
    if (w == tsAnotacoes && !Tabelas->LigacaoNotas->IsActive()) {
        Tabelas->LigacaoNotas->SetActive(true);
    }
    if (w == tsAnexos && !Tabelas->LigacaoAnexos->IsActive()) {
        Tabelas->LigacaoAnexos->SetActive(true);
    }
    // Both tab levels are tested, as pcCabecalho can have "Evolução" current while another main
    // page is in front. Evolucao is null until LigarEvolucao has run.
    if (w == tsCabecalho && pcCabecalho->currentWidget() == tsEvolucao && Evolucao && !Evolucao->IsActive()) {
        Evolucao->SetActive(true);
    }
}
