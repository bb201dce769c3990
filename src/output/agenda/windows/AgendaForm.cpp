/*
 * Runs a window with two pages, a calendar of events and a list of tasks, under a ribbon whose
 * tabs choose the page. The calendar holds what LerEventos last gave it: AnchorDate, m_vista,
 * m_grupo and m_pagina decide what is read, and after a move, an edit, a deletion or an exchange
 * the form reads again instead of patching the display. Tasks live in one dataset, ibtTarefas,
 * which both task grids show and the task commands work on. OpenFiles has to succeed first, since
 * LerEventos merely empties the calendar while m_aberto is false. Dialogs and previews go through
 * function members set in the constructor, so the commands do not build them directly.
 */
#include "output/agenda/windows/AgendaForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/FormHoster.h"
#include "output/agenda/engine/AgendaCalendario.h"
#include "output/agenda/engine/AgendaExportacao.h"
#include "output/agenda/engine/AgendaTroca.h"
#include "output/agenda/windows/AgendaEventoForm.h"
#include "output/agenda/windows/AgendaVista.h"
#include "output/agenda/windows/TarefasEventForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

// The key under which RegisterAgenda registers the window and its company hooks; the hooks find
// the window again by this same text, so they have to agree.
const QString TAgendaForm::kOpener = QStringLiteral("TMainForm.ShowAgendaDlg");

namespace {

// These names tie registration to use: RegistarListas stores the style and the lookups under them,
// and the grids' columns and cell style ask for them by the same names.
const QString kEstiloConcluida = QStringLiteral("cxStyleTarefaConcluida");
const QString kListaEstados = QStringLiteral("AgendaEstadosTarefa");
const QString kListaPrioridades = QStringLiteral("AgendaPrioridadesTarefa");

// Has to run before BuildTarefasGrids, whose ESTADO and PRIORIDADE columns name these lists. It
// runs for each form built, setting the same names again.
void RegistarListas() {
    const auto lista = [](const QString& nome, const QStringList& textos) {
        kv::LookupList l;
        // A text's position is its code: the third text answers to the value 2. Reordering the
        // texts in the engine would therefore change what stored tasks appear to say.
        for (int i = 0; i < textos.size(); ++i) l.add(i, textos.at(i));
        kv::LookupRegistry::instance().set(nome, l);
    };
    lista(kListaEstados, kv::agenda::EstadosTarefa());
    lista(kListaPrioridades, kv::agenda::PrioridadesTarefa());
    kv::GridStyle riscada;
    riscada.strikeOut = true;
    kv::GridStyles::instance().set(kEstiloConcluida, riscada);
}

// The exchanges, in TrocarICalendar's order: caption and whether the file is written.
struct Troca {
    // UTF-8 bytes, turned into a QString with fromUtf8 when the menu is built; the ampersand marks
    // the shortcut letter.
    const char* legenda;
    bool escreve;
};
// The position is the command number. BuildRibbon passes it to TrocarICalendar, whose switch has
// the same order, and the menu starts its second section at index 2, so a new entry means changing
// all three places.
constexpr Troca kTrocas[] = {
    {"Sincronizar a &Agenda com ficheiro iCalendar", false},
    {"Sincronizar &ficheiro iCalendar com a Agenda", true},
    {"Importar de ficheiro iCalendar", false},
    {"Exportar para ficheiro iCalendar", true},
};

// "&Excel", "&Texto", "&Html", "&XML" and their export kinds.
struct Formato {
    const char* legenda;
    // The number handed to GridExportService::Export and to FiltroDoFormato; the menu's order is
    // free because the kind travels with the caption.
    int kind;
};
constexpr Formato kFormatos[] = {{"&Excel", 2}, {"&Texto", 0}, {"&Html", 1}, {"&XML", 3}};

// Gives the file dialog's filter for an export kind. The cases have to stay in step with the kinds
// in kFormatos, or the user would be offered the wrong extension.
QString FiltroDoFormato(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("Ficheiros Texto (*.txt)");
    case 1:
        return QStringLiteral("Ficheiros HTML (*.html)");
    case 2:
        // The export writes the current spreadsheet format.
        return QStringLiteral("Ficheiros Excel (*.xlsx)");
    // Kind 3 ends here, and so would a number not listed above.
    default:
        return QStringLiteral("Ficheiros XML (*.xml)");
    }
}

} // namespace

// The order of the steps matters: lookups and style come before the grids that name them,
// ibtTarefas before the views bound to it, and both grids before BuildAgendaPage, which lays out
// PainelTarefas. The ribbon comes last because it connects to Paginas and to the panel's view. No
// event is read here; that waits for OpenFiles.
TAgendaForm::TAgendaForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("AgendaForm"));
    // The form's text doubles its ampersand; the title reads with one.
    setWindowTitle(QStringLiteral("Agenda & Tarefas"));
    HelpContext = kMenuId;
    resize(1200, 700);
    RegistarListas();
    // The window is painted in the grids' alternate-row colour.
    if (kv::GridStyles::instance().contains(QStringLiteral("cxStyleLinhaPar"))) {
        const QColor cor = kv::GridStyles::instance().get(QStringLiteral("cxStyleLinhaPar")).background;
        // A style registered without a background leaves the palette as it is.
        if (cor.isValid()) {
            QPalette p = palette();
            p.setColor(QPalette::Window, cor);
            setPalette(p);
        }
    }
    // An invalid date stands for both a cancelled dialog and a text that is no date, such as
    // 31-02-2024; the caller ignores it, so the calendar stays where it was.
    pedirData = [this] {
        bool ok = false;
        const QString t =
            QInputDialog::getText(this, QStringLiteral("Ir para data..."), QStringLiteral("Data:"),
                                  QLineEdit::Normal, AnchorDate.toString(QStringLiteral("dd-MM-yyyy")), &ok);
        return ok ? QDate::fromString(t.trimmed(), QStringLiteral("dd-MM-yyyy")) : QDate();
    };
    // Returns false when the user cancels. The times are edited in the system's zone, the same one
    // LerEventos draws in, so the dialog and the calendar show the same hours.
    editarEvento = [this](kv::agenda::TEvento& e, const QVector<kv::agenda::TRecurso>& recursos) {
        TAgendaEventoForm dlg(this);
        return dlg.Executar(e, recursos, QTimeZone::systemTimeZone());
    };
    previsualizarAgenda = [this](const QString& titulo) {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setDocName(titulo);
        QPrintPreviewDialog dlg(&impressora, this);
        dlg.setWindowTitle(titulo);
        // The preview asks for painting again whenever its page setup changes, so ImprimirAgenda
        // may run several times for one dialog and has to leave the form's page as it found it.
        connect(&dlg, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter* p) { ImprimirAgenda(*p); });
        dlg.exec();
    };
    // Gives back an empty string when the dialog is cancelled. Saving and opening need different
    // dialogs: the first accepts a name that does not exist yet, the second wants an existing
    // file.
    escolherFicheiro = [this](bool guardar, const QString& filtro) {
        return guardar ? QFileDialog::getSaveFileName(this, windowTitle(), QString(), filtro)
                       : QFileDialog::getOpenFileName(this, windowTitle(), QString(), filtro);
    };

    previsualizarGrelha = [this](kv::ui::TDBGrid& grid, const QString& titulo) {
        kv::ui::PreviewGrid(grid, titulo, QString(), {}, this);
    };

    ibtTarefas = kv::NewFIBDataSet(this, dm.MainDatabase());
    ibtTarefas->setObjectName(QStringLiteral("ibtTarefas"));
    // Prepares the list for the current user without opening it; OpenFiles sets the user again and
    // opens it.
    DataModule().Guard([&] { kv::agenda::PrepararListaTarefas(*ibtTarefas, dm.UserID); });

    Paginas = new QStackedWidget;
    auto* agenda = new QWidget;
    auto* tarefas = new QWidget;
    // The page numbers count: index 0 is the calendar and 1 the tasks, matching the ribbon's tabs,
    // whose index is passed straight to Paginas, and the test in PreVisualizar.
    Paginas->addWidget(agenda);
    Paginas->addWidget(tarefas);
    BodyLayout()->addWidget(Paginas, 1);

    // Both grids are created empty here because the layouts need them; BuildTarefasGrids gives
    // them their columns afterwards.
    TarefasGrid = new kv::ui::TDBGrid;
    TarefasGrid->setObjectName(QStringLiteral("TarefasGrid"));
    PainelTarefas = new kv::ui::TDBGrid;
    PainelTarefas->setObjectName(QStringLiteral("PainelTarefas"));
    auto* l = new QVBoxLayout(tarefas);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(TarefasGrid);
    BuildAgendaPage(agenda);
    BuildTarefasGrids();
    BuildRibbon();
}

TAgendaForm::~TAgendaForm() = default;

// Lays out the months and the task panel on the left and, on the right, the users' pager above the
// scrolled calendar. The calendar is wired through callbacks: it reports what the user did by
// occurrence index, and the form checks rights, writes and reads again.
void TAgendaForm::BuildAgendaPage(QWidget* page) {
    auto* split = new QSplitter(Qt::Horizontal);
    auto* lado = new QWidget;
    auto* ladoLayout = new QVBoxLayout(lado);
    ladoLayout->setContentsMargins(0, 0, 0, 0);
    // Two months: the first selected day's and the next.
    Navegador = new QCalendarWidget;
    Navegador->setObjectName(QStringLiteral("Navegador"));
    Navegador2 = new QCalendarWidget;
    Navegador2->setObjectName(QStringLiteral("Navegador2"));
    for (QCalendarWidget* n : {Navegador, Navegador2}) {
        n->setGridVisible(false);
        n->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // The second month has no navigation bar since it follows the first through
        // currentPageChanged below.
        n->setNavigationBarVisible(n == Navegador);
        n->setMaximumHeight(190);
        // A click in either month moves the anchor, but IrPara then selects the day in the first
        // calendar, which is the one MostrarVista looks at.
        connect(n, &QCalendarWidget::clicked, this, [this](const QDate& d) { IrPara(d); });
        ladoLayout->addWidget(n);
    }
    connect(Navegador, &QCalendarWidget::currentPageChanged, this, [this](int ano, int mes) {
        // Goes through a date so that the year rolls over: December 2024 gives 1 January 2025,
        // hence page 1 of 2025.
        const QDate seguinte = QDate(ano, mes, 1).addMonths(1);
        Navegador2->setCurrentPage(seguinte.year(), seguinte.month());
        // Holidays are marked for the year each calendar shows, so the marks have to be made again
        // when the page turns.
        MarcarNavegadores();
    });
    auto* titulo = new QLabel(QStringLiteral("Tarefas"));
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px 2px;"));
    ladoLayout->addWidget(titulo);
    ladoLayout->addWidget(PainelTarefas, 1);

    auto* centro = new QWidget;
    auto* centroLayout = new QVBoxLayout(centro);
    centroLayout->setContentsMargins(0, 0, 0, 0);
    centroLayout->setSpacing(2);
    // The navigator of the users' pages.
    NavegadorUtilizadores = new QWidget;
    auto* nav = new QHBoxLayout(NavegadorUtilizadores);
    nav->setContentsMargins(4, 2, 4, 2);
    auto* anterior = new QPushButton(QStringLiteral("◀"));
    auto* seguinte = new QPushButton(QStringLiteral("▶"));
    anterior->setObjectName(QStringLiteral("PaginaAnterior"));
    seguinte->setObjectName(QStringLiteral("PaginaSeguinte"));
    for (QPushButton* b : {anterior, seguinte}) b->setFixedWidth(32);
    PaginaLbl = new QLabel;
    nav->addWidget(anterior);
    nav->addWidget(PaginaLbl);
    nav->addWidget(seguinte);
    nav->addStretch();
    // The target may be one below the first page or one past the last; MostrarPagina brings it
    // back into range, so the buttons need no enabling or disabling.
    connect(anterior, &QPushButton::clicked, this, [this] { MostrarPagina(m_pagina - 1); });
    connect(seguinte, &QPushButton::clicked, this, [this] { MostrarPagina(m_pagina + 1); });
    centroLayout->addWidget(NavegadorUtilizadores);
    Calendario = new TAgendaVista;
    Calendario->mover = [this](int o, const QDateTime& a, const QDateTime& b, int de, int para) {
        MoverEvento(o, a, b, de, para);
    };
    // A negative index asks for a new event, with the start and the user taken from the place
    // pointed at.
    Calendario->editar = [this](int o, const QDateTime& inicio, int user) { EditarEvento(o, inicio, user); };
    Calendario->apagar = [this](int o) { ApagarEvento(o); };
    // IrPara comes first: it sets both AnchorDate and the selected day, so whichever of the two
    // MostrarVista goes by, the day view opens on d.
    Calendario->abrirDia = [this](const QDate& d) {
        IrPara(d);
        MostrarVista(Vista::Dia);
    };
    auto* rolo = new QScrollArea;
    rolo->setObjectName(QStringLiteral("AgendaRolo"));
    rolo->setWidgetResizable(true);
    rolo->setWidget(Calendario);
    // The calendar's header follows the scroll.
    connect(rolo->verticalScrollBar(), &QScrollBar::valueChanged, Calendario, qOverload<>(&QWidget::update));
    centroLayout->addWidget(rolo, 1);
    split->addWidget(lado);
    split->addWidget(centro);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 1100});
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(split);
}

// Binds two views to the one dataset: the full list on its own page and a three-column panel
// beside the calendar. A task view applied to ibtTarefas therefore shows in both.
void TAgendaForm::BuildTarefasGrids() {
    // The dataset is not open yet at this point, so its fields are prepared before the views that
    // refer to them by name.
    ibtTarefas->prepareFields();
    kv::ui::TGridView completa{.others = kv::ui::TGridView::Others::Hidden, .filterRow = true};
    completa.add({.field = QStringLiteral("CONCLUIDO"),
                  .caption = QStringLiteral("Concluída"),
                  .width = 70,
                  .checkBox = true});
    completa.add(
        {.field = QStringLiteral("DATA"), .caption = QStringLiteral("Data de Registo"), .width = 110});
    completa.add({.field = QStringLiteral("ASSUNTO"), .caption = QStringLiteral("Assunto"), .width = 320});
    completa.add(
        {.field = QStringLiteral("DATA_INICIO"), .caption = QStringLiteral("Data de Início"), .width = 100});
    completa.add({.field = QStringLiteral("DATA_CONCLUSAO"),
                  .caption = QStringLiteral("Data para Conclusão"),
                  .width = 140});
    // The column holds a number and shows the text the list has for it; ESTADO below does the
    // same.
    completa.add({.field = QStringLiteral("PRIORIDADE"),
                  .caption = QStringLiteral("Prioridade"),
                  .lookup = kListaPrioridades,
                  .width = 80});
    completa.add({.field = QStringLiteral("ESTADO"),
                  .caption = QStringLiteral("Estado"),
                  .lookup = kListaEstados,
                  .width = 150});
    completa.add({.field = QStringLiteral("PER_COMPLETO"), .caption = QStringLiteral("%"), .width = 50});
    completa.add({.field = QStringLiteral("PRIVADO"),
                  .caption = QStringLiteral("Privada"),
                  .width = 60,
                  .checkBox = true});
    completa.add({.field = QStringLiteral("NOME_ATRIBUIDO_A"),
                  .caption = QStringLiteral("Atribuída a"),
                  .width = 140});
    completa.add(
        {.field = QStringLiteral("ATRIBUIDO_EM"), .caption = QStringLiteral("Atribuída em"), .width = 130});
    kv::ui::AssignView(*TarefasGrid, completa, ibtTarefas);
    kv::ui::TGridView painel{.others = kv::ui::TGridView::Others::Hidden};
    painel.add({.field = QStringLiteral("CONCLUIDO"),
                .caption = QStringLiteral(" "),
                .width = 24,
                .checkBox = true});
    painel.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("Data"), .width = 80});
    painel.add({.field = QStringLiteral("ASSUNTO"), .caption = QStringLiteral("Assunto"), .width = 180});
    kv::ui::AssignView(*PainelTarefas, painel, ibtTarefas);
    for (kv::ui::TDBGrid* g : {TarefasGrid, PainelTarefas}) {
        // Cells cannot be edited in place, check boxes included: a task changes through its form
        // or the ribbon's commands, which check the user's rights first.
        g->setReadOnly(true);
        // A completed task is struck out.
        g->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
            // The style can be asked for while the dataset is closed or for a row that is gone;
            // such a cell gets no style instead of a read outside the rows.
            if (!ibtTarefas->active() || row < 0 || row >= ibtTarefas->displayRowCount()) return {};
            const int f = ibtTarefas->fieldIndex(QStringLiteral("CONCLUIDO"));
            return ibtTarefas->rowValue(row, f).toInt() == 1 ? kEstiloConcluida : QString();
        };
        // Editar itself checks that a task is focused and that the user may change it, so a double
        // click on an empty list does nothing.
        connect(g->view(), &QAbstractItemView::doubleClicked, this, [this] { Editar(); });
    }
}

// Builds one menu per caller, with the same formats but a different action behind them: events on
// one tab, tasks on the other.
QMenu* TAgendaForm::ExportMenu(const std::function<void(int)>& run) {
    auto* menu = new QMenu(this);
    for (const Formato& f : kFormatos) {
        QAction* a = menu->addAction(QString::fromUtf8(f.legenda));
        const int kind = f.kind;
        // run is captured by copy because the argument is a temporary that is gone once the ribbon
        // has been built, long before an action is triggered.
        connect(a, &QAction::triggered, this, [run, kind] { run(kind); });
    }
    return menu;
}

// Builds both tabs and keeps the actions in lists whose positions carry meaning: MostrarVista and
// Agrupar check the button whose index equals the enum value.
void TAgendaForm::BuildRibbon() {
    using kv::ui::TRibbonGroup;
    kv::ui::TRibbonBar* ribbon = Ribbon();
    ribbon->setPageCaption(0, QStringLiteral("Agenda"));
    kv::ui::TRibbonPage* pAgenda = ribbon->pages().first();
    kv::ui::TRibbonPage* pTarefas = ribbon->addPage(QStringLiteral("Tarefas"));
    // Makes an action owned by the form and moves the function into its slot, so the function
    // lives as long as the connection.
    const auto accao = [this](const QString& legenda, std::function<void()> f) {
        auto* a = new QAction(legenda, this);
        connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
        return a;
    };

    TRibbonGroup* vista = pAgenda->addGroup(QStringLiteral("Vista"));
    // The order has to be that of Vista's values; with a swap, choosing one view would leave
    // another button checked.
    const std::pair<const char*, Vista> vistas[] = {{"Dia", Vista::Dia},
                                                    {"Semana de Trabalho", Vista::SemanaTrabalho},
                                                    {"Semana", Vista::Semana},
                                                    {"Mês", Vista::Mes},
                                                    {"Ano", Vista::Ano},
                                                    {"Planeamento", Vista::Planeamento}};
    for (const auto& [legenda, v] : vistas) {
        // The table of views is local to this function, so the slot keeps a value of its own
        // rather than a reference into it.
        const Vista qual = v;
        QAction* a = accao(QString::fromUtf8(legenda), [this, qual] { MostrarVista(qual); });
        a->setCheckable(true);
        VistaBtns << a;
        vista->addLargeButton(a);
    }
    VistaBtns.first()->setChecked(true);
    auto* grupos = new QMenu(this);
    // The same rule holds here: the order has to follow Agrupamento's values, as Agrupar checks
    // the entry by number.
    const std::pair<const char*, kv::agenda::Agrupamento> agrupar[] = {
        {"por &Utilizador", kv::agenda::Agrupamento::PorUtilizador},
        {"por &Data", kv::agenda::Agrupamento::PorData},
        {"não &Agrupar", kv::agenda::Agrupamento::Nenhum}};
    for (const auto& [legenda, g] : agrupar) {
        const kv::agenda::Agrupamento qual = g;
        QAction* a = accao(QString::fromUtf8(legenda), [this, qual] { Agrupar(qual); });
        a->setCheckable(true);
        GrupoBtns << a;
        grupos->addAction(a);
    }
    GrupoBtns.first()->setChecked(true);
    vista->addMenuButton(QStringLiteral("Agrupar por..."), QIcon(), grupos, true);
    TRibbonGroup* irPara = pAgenda->addGroup(QStringLiteral("Ir Para"));
    HojeBtn = accao(QStringLiteral("Ir para hoje"), [this] { IrPara(hoje()); });
    IrParaBtn = accao(QStringLiteral("Ir para data..."), [this] {
        const QDate d = pedirData();
        // A cancelled or mistyped date arrives as invalid and changes nothing.
        if (d.isValid()) IrPara(d);
    });
    irPara->addLargeButton(HojeBtn);
    irPara->addLargeButton(IrParaBtn);
    TRibbonGroup* exterior = pAgenda->addGroup(QStringLiteral("Exterior"));
    auto* trocas = new QMenu(this);
    trocas->addSection(QStringLiteral("Sincronizar"));
    for (int i = 0; i < 4; ++i) {
        // Entries 0 and 1 synchronise, 2 and 3 import and export; the heading goes between them.
        if (i == 2) trocas->addSection(QStringLiteral("Importar e Exportar"));
        QAction* a = accao(QString::fromUtf8(kTrocas[i].legenda), [this, i] { TrocarICalendar(i); });
        trocas->addAction(a);
        ExteriorBtns << a;
    }
    exterior->addMenuButton(QStringLiteral("iCalendar"), QIcon(), trocas, true);
    exterior->addMenuButton(QStringLiteral("&Exportar para outros formatos"), QIcon(),
                            ExportMenu([this](int kind) { ExportarEventos(kind); }), true);
    PreviewBtn = accao(QStringLiteral("Pré-visualizar"), [this] { PreVisualizar(); });
    FecharBtn = accao(QStringLiteral("Fechar"), [this] { close(); });
    TRibbonGroup* sistema = pAgenda->addGroup(QStringLiteral("Sistema"));
    sistema->addLargeButton(PreviewBtn);
    sistema->addLargeButton(FecharBtn);

    using kv::agenda::VistaTarefas;
    TRibbonGroup* vistasT = pTarefas->addGroup(QStringLiteral("Vistas"));
    // Creates the action and also appends it to TarefasVistas, so the order of the calls below is
    // the order of that list. The helper itself is used just inside this function, while the slot
    // captures this and v by value and can outlive it.
    const auto vistaT = [&](const char* legenda, VistaTarefas v) {
        QAction* a = accao(QString::fromUtf8(legenda), [this, v] { AplicarVista(v); });
        TarefasVistas << a;
        return a;
    };
    auto* atribuicao = new QMenu(this);
    atribuicao->addAction(vistaT("Atribuídas a Mim", VistaTarefas::AtribuidasAMim));
    atribuicao->addAction(vistaT("Atribuídas a Alguém", VistaTarefas::AtribuidasAAlguem));
    atribuicao->addAction(vistaT("Não Atribuídas", VistaTarefas::NaoAtribuidas));
    vistasT->addMenuButton(QStringLiteral("Atribuição"), QIcon(), atribuicao, true);
    vistasT->addLargeButton(vistaT("Atrasadas", VistaTarefas::Atrasadas));
    vistasT->addLargeButton(vistaT("Prioritárias", VistaTarefas::Prioritarias));
    vistasT->addLargeButton(vistaT("Concluídas", VistaTarefas::Concluidas));
    vistasT->addLargeButton(vistaT("Todas", VistaTarefas::Todas));
    TRibbonGroup* grupoTarefas = pTarefas->addGroup(QStringLiteral("Tarefas"));
    NovaBtn = accao(QStringLiteral("Nova"), [this] { Nova(); });
    EditarBtn = accao(QStringLiteral("Editar"), [this] { Editar(); });
    ApagarBtn = accao(QStringLiteral("Apagar"), [this] { Apagar(); });
    for (QAction* a : {NovaBtn, EditarBtn, ApagarBtn}) grupoTarefas->addLargeButton(a);
    TRibbonGroup* gerir = pTarefas->addGroup(QStringLiteral("Gerir"));
    ConcluidaBtn = accao(QStringLiteral("Marcar como Concluída"), [this] { MarcarConcluidaClick(); });
    AceitarBtn = accao(QStringLiteral("Aceitar Tarefa"), [this] { AceitarTarefaClick(); });
    gerir->addLargeButton(ConcluidaBtn);
    gerir->addLargeButton(AceitarBtn);
    TRibbonGroup* exteriorT = pTarefas->addGroup(QStringLiteral("Exterior "));
    exteriorT->addMenuButton(QStringLiteral("&Exportar para outros formatos"), QIcon(),
                             ExportMenu([this](int kind) { ExportarTarefas(kind); }), true);
    TRibbonGroup* sistemaT = pTarefas->addGroup(QStringLiteral("Sistema "));
    // The same two actions stand on both tabs; PreVisualizar looks at the page shown to know what
    // to preview.
    sistemaT->addLargeButton(PreviewBtn);
    sistemaT->addLargeButton(FecharBtn);

    // The side panel offers the task commands as well.
    PainelTarefas->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // These are the ribbon's own actions, not copies, so the panel's context menu runs the same
    // checks.
    PainelTarefas->view()->addActions({NovaBtn, EditarBtn, ApagarBtn});
    // Each ribbon tab shows its page.
    connect(ribbon->tabBar(), &QTabBar::currentChanged, Paginas, &QStackedWidget::setCurrentIndex);
}

// --- data ------------------------------------------------------------------------------------

bool TAgendaForm::OpenFiles() {
    TMyDM& dm = DataModule();
    // Calling again is cheap: nothing is read anew while the data are open for the same user. This
    // lets Execute be called repeatedly just to bring the window up.
    if (m_aberto && fUserID == dm.UserID && ibtTarefas->active()) return true;
    fUserID = dm.UserID;
    m_aberto = dm.Guard([&] {
        // The user is set before opening, because a dataset already open is left open and would
        // keep the rows it was read with.
        kv::agenda::UtilizadorDasTarefas(*ibtTarefas, fUserID);
        if (!ibtTarefas->active()) ibtTarefas->open();
    });
    // The first opening goes to today, and IrPara reads the events itself. Later openings keep the
    // day the user was on and just read again. m_aberto has to be set by now, or LerEventos would
    // show an empty calendar.
    if (m_aberto && !AnchorDate.isValid()) IrPara(hoje());
    else if (m_aberto) LerEventos();
    return m_aberto && ibtTarefas->active();
}

// Empties the display but keeps AnchorDate, the view and the grouping, so opening again returns to
// the same place.
void TAgendaForm::CloseFiles() {
    kv::CloseFIBDataSet(*ibtTarefas);
    Calendario->Definir({});
    m_aberto = false;
}

// Closing first is what makes the tasks be read again: OpenFiles does not reopen an active
// dataset, so the previous user's rows would otherwise remain.
void TAgendaForm::ChangeUser() {
    CloseFiles();
    OpenFiles();
}

// Opens the data and then shows the form, as a tab of the main window when it is hosted or as a
// window of its own otherwise. False means the data could not be opened, and nothing is shown.
bool TAgendaForm::Execute() {
    if (!OpenFiles()) return false;
    if (!isWindow()) {
        // Hosted: the main window shows its tab.
        if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
            QPointer<QWidget> self(this);
            hoster->AddForm(QString::fromLatin1(metaObject()->className()), self, nullptr, 21,
                            QStringLiteral("Agenda"));
        }
        return true;
    }
    show();
    return true;
}

// The base class ends the window first, and the data are closed after it.
void TAgendaForm::done(int result) {
    TContentForm::done(result);
    CloseFiles();
}

// --- "Agenda" --------------------------------------------------------------------------------

kv::agenda::TDias TAgendaForm::DiasDaVista() const {
    // The cast relies on Vista and TipoVista numbering their values alike. The result is
    // half-open: ate is the day after the last one, which is why other methods take one day off to
    // show or compare it.
    return kv::agenda::DiasDaVista(static_cast<kv::agenda::TipoVista>(m_vista), AnchorDate);
}

// The test is on the view being left, so m_vista changes after it. A day selected without a click,
// as with the arrow keys, has not reached AnchorDate yet and is picked up here: with the 14th
// selected in the day view, the month view opens on the 14th's month.
void TAgendaForm::MostrarVista(Vista vista) {
    // Outside the week view the first selected day is where the next one starts.
    if (m_vista != Vista::Semana && Navegador->selectedDate().isValid())
        AnchorDate = Navegador->selectedDate();
    m_vista = vista;
    for (int i = 0; i < VistaBtns.size(); ++i) VistaBtns[i]->setChecked(i == static_cast<int>(vista));
    LerEventos();
}

// AnchorDate is set before the calendar is touched, because turning its page fires
// currentPageChanged, and MarcarNavegadores then works out the view's days from AnchorDate. An
// invalid date is ignored.
void TAgendaForm::IrPara(const QDate& dia) {
    if (!dia.isValid()) return;
    AnchorDate = dia;
    Navegador->setSelectedDate(dia);
    Navegador->setCurrentPage(dia.year(), dia.month());
    LerEventos();
}

// Goes back to the first page of users, since a page number means nothing once the columns are
// grouped differently.
void TAgendaForm::Agrupar(kv::agenda::Agrupamento grupo) {
    m_grupo = grupo;
    for (int i = 0; i < GrupoBtns.size(); ++i) GrupoBtns[i]->setChecked(i == static_cast<int>(grupo));
    m_pagina = 0;
    LerEventos();
}

int TAgendaForm::PaginasUtilizadores() const {
    // Counts from the users of the last read, so it can change with each LerEventos. The clamps on
    // m_pagina use this number less one as their upper limit and so need it to be at least 1.
    return kv::agenda::PaginasDeUtilizadores(int(m_recursos.size()));
}

// Accepts a number out of range: with three pages, -1 becomes 0 and 3 becomes 2.
void TAgendaForm::MostrarPagina(int pagina) {
    m_pagina = std::clamp(pagina, 0, PaginasUtilizadores() - 1);
    LerEventos();
}

namespace {

// True for the views with a time grid. These alone page their users and scroll to the start of
// work.
bool VistaDeHoras(TAgendaForm::Vista v) {
    return v == TAgendaForm::Vista::Dia || v == TAgendaForm::Vista::SemanaTrabalho ||
           v == TAgendaForm::Vista::Semana;
}

} // namespace

// The one place that fills the calendar. It works out the days, reads and expands the events,
// picks the users of the page, adds the holidays and passes the whole as a new TDados. Occurrence
// indexes from before the call are no longer good after it.
void TAgendaForm::LerEventos() {
    if (!m_aberto) {
        Calendario->Definir({});
        return;
    }
    using namespace kv::agenda;
    const QTimeZone zona = QTimeZone::systemTimeZone();
    const TDias dias = DiasDaVista();
    // The month's grid shows whole weeks.
    QDate de = dias.de, ate = dias.ate;
    if (m_vista == Vista::Mes) {
        // Six weeks of seven days make 42. With a grid starting on 26 February 2024, ate is 8
        // April and the last day shown is 7 April.
        de = InicioDoMes(AnchorDate.year(), AnchorDate.month());
        ate = de.addDays(42);
    }
    // The days are local but the interval is read in UTC, so local midnight is converted first: in
    // Lisbon's summer, 1 July begins at 23:00 UTC on 30 June. Taking UTC midnights would lose or
    // add an hour at the edges.
    const QDateTime inicio = QDateTime(de, QTime(0, 0), zona).toUTC();
    const QDateTime fim = QDateTime(ate, QTime(0, 0), zona).toUTC();
    TAgendaVista::TDados d;
    d.vista = static_cast<TipoVista>(m_vista);
    d.grupo = m_grupo;
    d.ancora = AnchorDate;
    d.zona = zona;
    // If the read fails, the rest still runs: the calendar is given the days without occurrences,
    // and m_recursos may still hold the users of the previous read.
    DataModule().Guard([&] {
        TAgendaDados dados(DataModule(), zona);
        m_recursos = dados.Recursos();
        d.ocorrencias = Expandir(dados.LerIntervalo(inicio, fim), inicio, fim, zona);
    });
    QVector<int> todos;
    for (const TRecurso& r : m_recursos) {
        // Names and colours go in for all users, even when the view shows one page of them.
        todos << r.userId;
        d.nomes.insert(r.userId, r.nome);
        d.cores.insert(r.userId, r.cor);
    }
    const bool porPaginas = VistaDeHoras(m_vista) && m_grupo == Agrupamento::PorUtilizador;
    // Clamped again after the read, because there may be fewer users, and so fewer pages, than
    // when m_pagina was set. It has to happen before the page's users are picked.
    m_pagina = std::clamp(m_pagina, 0, PaginasUtilizadores() - 1);
    d.utilizadores = porPaginas ? UtilizadoresDaPagina(todos, m_pagina) : todos;
    // The days shown may span two years: a month grid from 30 December 2024 runs to 9 February
    // 2025 and needs the holidays of both. One day is taken off because ate is exclusive; an ate
    // of 1 January 2026 must not bring in 2026.
    for (int ano = de.year(); ano <= ate.addDays(-1).year(); ++ano)
        for (const TFeriado& f : FeriadosNacionais(ano)) d.feriados.insert(f.data, f.nome);
    // d is moved from here and must not be used below.
    Calendario->Definir(std::move(d));
    // The users' navigator is always there while the view pages its users.
    NavegadorUtilizadores->setVisible(porPaginas);
    // m_pagina counts from 0, the label from 1.
    PaginaLbl->setText(QStringLiteral("Página %1 de %2 — %3 utilizadores")
                           .arg(m_pagina + 1)
                           .arg(PaginasUtilizadores())
                           .arg(m_recursos.size()));
    MarcarNavegadores();
    // The time grid opens on the working day.
    auto* rolo = findChild<QScrollArea*>(QStringLiteral("AgendaRolo"));
    // Stops a little above the start of work; the header's height is taken off because the header
    // stays at the top of the visible part and would cover those rows. This runs on each read, so
    // an edit also brings the scroll back here.
    if (rolo && VistaDeHoras(m_vista))
        rolo->verticalScrollBar()->setValue(Calendario->PontoDe(0, TAgendaVista::kInicioTrabalho - 30).y() -
                                            Calendario->TopoGrelha());
}

// Marks both months in layers: everything is cleared, holidays are coloured, then the view's days
// get a background on top.
void TAgendaForm::MarcarNavegadores() {
    const kv::agenda::TDias dias = DiasDaVista();
    QTextCharFormat vista;
    vista.setBackground(QColor(0xC8, 0xDC, 0xF8));
    QTextCharFormat feriado;
    feriado.setForeground(QColor(0xC0, 0x20, 0x20));
    feriado.setFontWeight(QFont::Bold);
    for (QCalendarWidget* n : {Navegador, Navegador2}) {
        // A null date makes Qt drop the formats of all dates, so marks from the previous view do
        // not pile up.
        n->setDateTextFormat(QDate(), QTextCharFormat());
        // Each calendar uses its own year: with December 2024 in the first, the second shows
        // January 2025 and needs that year's holidays.
        for (const kv::agenda::TFeriado& f : kv::agenda::FeriadosNacionais(n->yearShown())) {
            QTextCharFormat fmt = feriado;
            fmt.setToolTip(f.nome);
            n->setDateTextFormat(f.data, fmt);
        }
        // In the year view the background would cover whole months and tell nothing, so just the
        // holidays are marked.
        if (m_vista == Vista::Ano) continue;
        for (QDate d = dias.de; d < dias.ate; d = d.addDays(1)) {
            // Starts from the format already there, so a holiday inside the view keeps its red,
            // bold text and its tooltip and gains the background.
            QTextCharFormat fmt = n->dateTextFormat(d);
            fmt.setBackground(vista.background());
            n->setDateTextFormat(d, fmt);
        }
    }
}

// Events of the current user, or of no user, may be changed without a further right. For somebody
// else's, the module's right to delete or to change decides, depending on apagar.
bool TAgendaForm::PodeAlterar(const kv::agenda::TEvento& e, bool apagar) {
    if (e.userId <= 0 || e.userId == DataModule().UserID) return true;
    return apagar ? UserAcessos().Elimina(kMenuId) : UserAcessos().Altera(kMenuId);
}

// Called when an event is dropped or resized; de and para are the users of the columns it left and
// reached. The index refers to the list the calendar was last given, so it is checked before use.
void TAgendaForm::MoverEvento(int ocorrencia, const QDateTime& inicio, const QDateTime& fim, int de, int para) {
    const auto& ocs = Calendario->dados().ocorrencias;
    if (ocorrencia < 0 || ocorrencia >= ocs.size()) return;
    // A copy, since ocs refers to the calendar's own list, which LerEventos replaces.
    const kv::agenda::TOcorrencia o = ocs[ocorrencia];
    if (!PodeAlterar(o.evento, false)) return;
    // Another user's column takes the event only when it is the current user's.
    if (o.evento.userId != DataModule().UserID) para = de;
    // An event dropped back where it was writes nothing. The test comes after para has been
    // corrected, so carrying another user's event sideways at the same hour also ends here.
    if (inicio == o.evento.inicio && fim == o.evento.fim && de == para) return;
    DataModule().Guard([&] {
        kv::agenda::TAgendaDados dados(DataModule());
        kv::agenda::TAlteracoesAgenda(dados).Mover(o, inicio, fim, de, para);
    });
    // Reads again even if the write failed, so the calendar shows what is stored and not where the
    // event was dropped.
    LerEventos();
}

// Handles both a new event, when ocorrencia is negative, and an existing one. Either way the
// dialog works on the local copy e, and nothing is written until it is accepted.
void TAgendaForm::EditarEvento(int ocorrencia, const QDateTime& inicio, int userId) {
    using namespace kv::agenda;
    const auto& ocs = Calendario->dados().ocorrencias;
    TEvento e;
    bool eraSerie = false;
    if (ocorrencia < 0) {
        if (!UserAcessos().Cria(kMenuId)) return;
        // Without a valid start, as when no time was pointed at, the event begins at 09:00 local
        // time on the anchor day, stored as UTC: 08:00 in Lisbon's summer.
        e.inicio = inicio.isValid() ? inicio : QDateTime(AnchorDate, QTime(9, 0)).toUTC();
        // 60 * 30 is 1800 seconds, so a new event lasts half an hour.
        e.fim = e.inicio.addSecs(60 * 30);
        // The column's user is chosen beforehand. With none, the list stays empty and is filled
        // with the current user after the dialog.
        if (userId > 0) e.utilizadores = {userId};
    } else {
        if (ocorrencia >= ocs.size()) return;
        const TOcorrencia o = ocs[ocorrencia];
        if (!PodeAlterar(o.evento, false)) return;
        // An event that does not repeat, or an occurrence stored with its own tipo, is edited as
        // it stands; the test below sends the others to their series.
        e = o.evento;
        // An occurrence as it repeats opens its series.
        if (o.padraoId > 0 && o.evento.tipo != TipoEvento::Ocorrencia) {
            // Remembered for Gravar, which has to know that the event edited was the series and
            // not a single date.
            eraSerie = true;
            // The occurrence carries the times of its own date, so the series is read by padraoId.
            // A failed read, or an id of 0 in the result, ends the edit before the dialog opens.
            if (!DataModule().Guard([&] {
                    TAgendaDados dados(DataModule());
                    e = TAlteracoesAgenda(dados).Ler(o.padraoId);
                }) ||
                e.id == 0)
                return;
        }
    }
    // False means the dialog was cancelled; e is dropped and the calendar needs no refresh.
    if (!editarEvento(e, m_recursos)) return;
    // An event nobody was chosen for is the current user's.
    if (e.utilizadores.isEmpty()) e.utilizadores = {DataModule().UserID};
    DataModule().Guard([&] {
        TAgendaDados dados(DataModule());
        TAlteracoesAgenda(dados).Gravar(e, eraSerie);
    });
    LerEventos();
}

// Needs the right to delete and a first confirmation; a repeating event brings a second question
// about how much to delete.
void TAgendaForm::ApagarEvento(int ocorrencia) {
    const auto& ocs = Calendario->dados().ocorrencias;
    if (ocorrencia < 0 || ocorrencia >= ocs.size()) return;
    // Copied before the questions: they run an event loop, and o must not depend on a list that
    // could be replaced meanwhile.
    const kv::agenda::TOcorrencia o = ocs[ocorrencia];
    if (!PodeAlterar(o.evento, true)) return;
    if (!kv::AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) return;
    bool soEsta = false;
    if (o.padraoId > 0) {
        // Yes deletes this date, No the whole series, and Cancel leaves everything as it was
        // despite the first confirmation.
        const int r = kv::AskConfirmCancel(
            QStringLiteral("Este evento repete-se. Eliminar só esta ocorrência?\n(Não: elimina a série inteira.)"));
        if (r == kv::AnswerCancel) return;
        soEsta = r == kv::AnswerYes;
    }
    DataModule().Guard([&] {
        kv::agenda::TAgendaDados dados(DataModule());
        kv::agenda::TAlteracoesAgenda alteracoes(dados);
        // For an event that does not repeat, soEsta is still false, so it goes to ApagarTudo.
        soEsta ? alteracoes.ApagarOcorrencia(o) : alteracoes.ApagarTudo(o);
    });
    LerEventos();
}

// Prints what the calendar shows and returns the number of pages, or 0 when painting on destino
// cannot begin. With users in pages, it steps m_pagina through them, reading each into the
// calendar on screen and painting from there.
int TAgendaForm::ImprimirAgenda(QPagedPaintDevice& destino) {
    QPainter p(&destino);
    if (!p.isActive()) return 0;
    const bool porPaginas = VistaDeHoras(m_vista) && m_grupo == kv::agenda::Agrupamento::PorUtilizador;
    // Kept so that the page the user was looking at can be shown again at the end.
    const int antes = m_pagina;
    const int paginas = porPaginas ? PaginasUtilizadores() : 1;
    // Laid out on a page 1100 units wide, whatever the printer's resolution.
    constexpr double kLargura = 1100;
    // On a device 2200 units wide and 3000 high the scale is 2, and the page is laid out as 1100
    // by 1500. Sizes below are in these units, so text keeps its proportion on any printer.
    const double escala = destino.width() / kLargura;
    const int altura = int(destino.height() / escala);
    QFont letra = p.font();
    letra.setPixelSize(11);
    const kv::agenda::TDias dias = DiasDaVista();
    // Fixed to Portuguese, so month names do not follow the language of the machine.
    QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    for (int i = 0; i < paginas; ++i) {
        // The painter starts on a first page already, so a new one is asked for from the second
        // on.
        if (i > 0) destino.newPage();
        // The page already loaded is not read again; m_pagina is what tells LerEventos which users
        // to load.
        if (porPaginas && i != m_pagina) {
            m_pagina = i;
            LerEventos();
        }
        // Saved and restored around each page; otherwise the scale would be applied twice on the
        // second page and three times on the third.
        p.save();
        p.scale(escala, escala);
        QFont titulo = letra;
        titulo.setPixelSize(18);
        titulo.setBold(true);
        p.setFont(titulo);
        p.drawText(QRect(0, 0, int(kLargura), 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Agenda"));
        p.setFont(letra);
        // Shows the days as an inclusive range: one day comes off because dias.ate is the day
        // after the last.
        p.drawText(QRect(0, 0, int(kLargura), 28), Qt::AlignRight | Qt::AlignVCenter,
                   pt.toString(dias.de, QStringLiteral("d MMM yyyy")) + QStringLiteral(" – ") +
                       pt.toString(dias.ate.addDays(-1), QStringLiteral("d MMM yyyy")));
        Calendario->Pintar(p, QRect(0, 34, int(kLargura), altura - 34));
        p.restore();
    }
    // The calendar now holds the last page printed, so the user's page is read back.
    if (porPaginas && m_pagina != antes) {
        m_pagina = antes;
        LerEventos();
    }
    return paginas;
}

// Runs one of the four exchanges, numbered as in kTrocas; the range check also protects the index
// into that table.
void TAgendaForm::TrocarICalendar(int comando) {
    if (comando < 0 || comando > 3) return;
    // Commands 1 and 3 write the file and get a save dialog; 0 and 2 read it and get an open
    // dialog.
    const QString caminho = escolherFicheiro(
        kTrocas[comando].escreve, QStringLiteral("Ficheiros iCalendar (*.ics);;Todos os ficheiros (*)"));
    if (caminho.isEmpty()) return;
    // The display is locked while the exchange runs.
    Calendario->setEnabled(false);
    // Override cursors stack, so each one set needs its restore. Nothing returns between here and
    // restoreOverrideCursor, whatever Guard says.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    kv::agenda::TResultadoTroca r;
    DataModule().Guard([&] {
        TMyDM& dm = DataModule();
        switch (comando) {
        case 0:
            r = kv::agenda::SincronizarAgendaComFicheiro(dm, caminho);
            break;
        case 1:
            r = kv::agenda::SincronizarFicheiroComAgenda(dm, caminho);
            break;
        case 2:
            r = kv::agenda::ImportarDeFicheiro(dm, caminho);
            break;
        default:
            r = kv::agenda::ExportarParaFicheiro(dm, caminho);
            break;
        }
    });
    QApplication::restoreOverrideCursor();
    Calendario->setEnabled(true);
    // The error is shown once the cursor and the calendar are back to normal, and the events are
    // read again in any case, as part of an exchange may have been stored.
    if (!r.ok()) kv::ReportError(r.erro);
    LerEventos();
}

// Exports the events from LerTodos, not just the days on screen, by filling a table in memory and
// binding it to a grid that is never shown.
void TAgendaForm::ExportarEventos(int kind) {
    if (!UserAcessos().Exporta(kMenuId)) return;
    // Declared before the grid so that it is destroyed after it; the grid would otherwise be left
    // bound to a table that is gone.
    kv::MemTable tabela;
    bool lido = DataModule().Guard([&] {
        kv::agenda::TAgendaDados dados(DataModule());
        kv::agenda::PreencherTabelaEventos(tabela, dados.LerTodos(), dados.Recursos());
    });
    if (!lido) return;
    kv::ui::TDBGrid grelha;
    // No column is listed, so the Others setting is what brings the table's fields into the
    // export.
    kv::ui::TGridView v{.others = kv::ui::TGridView::Others::ShownInPlace};
    kv::ui::AssignView(grelha, v, &tabela);
    kv::ui::GridExportService::Export(
        {.grid = &grelha,
         .kind = kind,
         .title = QStringLiteral("Agenda"),
         .parent = this,
         .chooseFile = [this](int k) { return escolherFicheiro(true, FiltroDoFormato(k)); }});
}

// --- "Tarefas" -------------------------------------------------------------------------------

bool TAgendaForm::TarefaFocada() const {
    // The gate for the commands on an existing task. The order matters: the value is read just
    // when the dataset is open and has rows. A null key counts as no task.
    return ibtTarefas->active() && !ibtTarefas->isEmpty() &&
           !ibtTarefas->value(QStringLiteral("TAREFA_ID")).isNull();
}

// Needs the right to create but no focused task, so it also works on an empty list. The form
// receives the list's own dataset.
void TAgendaForm::Nova() {
    if (!UserAcessos().Cria(kMenuId)) return;
    CreateTarefasEventForm(DataModule(), this)->ExecNew(*ibtTarefas);
}

// Reached from the ribbon, the panel's context menu and a double click in either grid, so the
// checks are made here and not by the callers.
void TAgendaForm::Editar() {
    if (!TarefaFocada() || !UserAcessos().Altera(kMenuId)) return;
    CreateTarefasEventForm(DataModule(), this)
        ->ExecEdit(ibtTarefas->value(QStringLiteral("TAREFA_ID")).toInt(), *ibtTarefas);
}

// Focus and right are checked before the question, so nobody is asked to confirm something that
// could not be done. The record deleted is the dataset's current one.
void TAgendaForm::Apagar() {
    if (!TarefaFocada() || !UserAcessos().Elimina(kMenuId)) return;
    if (!kv::AskConfirm(QStringLiteral("Quer mesmo eliminar esta tarefa?"))) return;
    DataModule().Guard([&] { ibtTarefas->deleteRecord(); });
}

// Acts on the focused task and needs the right to change; the moment is passed in, so the engine
// does not read the clock for it.
void TAgendaForm::MarcarConcluidaClick() {
    if (!TarefaFocada() || !UserAcessos().Altera(kMenuId)) return;
    DataModule().Guard([&] { kv::agenda::MarcarConcluida(*ibtTarefas, QDateTime::currentDateTime()); });
}

// Like MarcarConcluidaClick, but the current user is passed too, as the one accepting the task.
void TAgendaForm::AceitarTarefaClick() {
    if (!TarefaFocada() || !UserAcessos().Altera(kMenuId)) return;
    DataModule().Guard(
        [&] { kv::agenda::AceitarTarefa(*ibtTarefas, DataModule().UserID, QDateTime::currentDateTime()); });
}

// The view is applied to the shared dataset, so the side panel changes along with the full list;
// the tooltip tells which view is on. Atrasadas and the like depend on the day, hence hoje().
void TAgendaForm::AplicarVista(kv::agenda::VistaTarefas vista) {
    DataModule().Guard(
        [&] { kv::agenda::AplicarVistaTarefas(*ibtTarefas, vista, DataModule().UserID, hoje()); });
    TarefasGrid->setToolTip(kv::agenda::LegendaVista(vista));
}

// Exports the grid on the page itself, unlike ExportarEventos, which has to build one.
void TAgendaForm::ExportarTarefas(int kind) {
    if (!UserAcessos().Exporta(kMenuId)) return;
    kv::ui::GridExportService::Export(
        {.grid = TarefasGrid,
         .kind = kind,
         .title = QStringLiteral("Tarefas"),
         .parent = this,
         .chooseFile = [this](int k) { return escolherFicheiro(true, FiltroDoFormato(k)); }});
}

void TAgendaForm::PreVisualizar() {
    if (!UserAcessos().Imprime(kMenuId)) return;
    // Index 1 is the tasks page. The right to print is checked above for both pages.
    if (Paginas->currentIndex() == 1) {
        previsualizarGrelha(*TarefasGrid, QStringLiteral("Tarefas"));
        return;
    }
    previsualizarAgenda(QStringLiteral("Agenda"));
}

// --- registration ----------------------------------------------------------------------------

void RegisterAgenda() {
    // The key given here is the one the hooks below use to find the window.
    RegisterWindow<TAgendaForm>(TAgendaForm::kOpener, TWindowLifetime::PerRun, true);
    RegisterCompanyWindowHook(
        TAgendaForm::kOpener,
        {
            // Hosted at a company's opening for a user with the right, checked silently.
            .companyOpened =
                [](TMyDM&) {
                    // Passing true keeps the check quiet: this runs at a company's opening without
                    // the user asking for it, so a missing right must not bring up a message.
                    if (!UserAcessos().Acede(TAgendaForm::kMenuId, true)) return;
                    // Its tab is there; the page in front stays in front.
                    TFormHosterHelper* hoster = TFormHosterHelper::current();
                    // Noted before Execute, which brings the form's tab in. The QPointer turns
                    // null if that page is destroyed meanwhile.
                    QPointer<QWidget> frente =
                        hoster && hoster->PageControl() ? hoster->PageControl()->currentWidget() : nullptr;
                    if (auto* f = qobject_cast<TAgendaForm*>(EnsureRegisteredWindow(TAgendaForm::kOpener)))
                        f->Execute();
                    // A non-null frente implies a hoster, as it was taken from one; the page
                    // control is still looked up again.
                    if (frente && hoster->PageControl()) hoster->PageControl()->setCurrentWidget(frente);
                },
            .userChanged =
                [](TMyDM&) {
                    // Concerns a window that already exists; with none there is nothing to refresh
                    // or close.
                    if (auto* f = qobject_cast<TAgendaForm*>(RegisteredWindow(TAgendaForm::kOpener))) {
                        if (!UserAcessos().Acede(TAgendaForm::kMenuId, true)) {
                            // A new user without the right must not go on seeing the agenda: the
                            // data are closed first, then the window.
                            f->CloseFiles();
                            f->close();
                            return;
                        }
                        // With the right, the window stays and its data are read again for the new
                        // user.
                        f->ChangeUser();
                    }
                },
        });
}
