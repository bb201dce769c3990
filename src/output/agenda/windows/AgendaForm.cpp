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
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

const QString TAgendaForm::kOpener = QStringLiteral("TMainForm.ShowAgendaDlg");

namespace {

const QString kEstiloConcluida = QStringLiteral("cxStyleTarefaConcluida");
const QString kListaEstados = QStringLiteral("AgendaEstadosTarefa");
const QString kListaPrioridades = QStringLiteral("AgendaPrioridadesTarefa");

void RegistarListas() {
    const auto lista = [](const QString& nome, const QStringList& textos) {
        kv::LookupList l;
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
    const char* legenda;
    bool escreve;
};
constexpr Troca kTrocas[] = {
    {"Sincronizar a &Agenda com ficheiro iCalendar", false},
    {"Sincronizar &ficheiro iCalendar com a Agenda", true},
    {"Importar de ficheiro iCalendar", false},
    {"Exportar para ficheiro iCalendar", true},
};

// "&Excel", "&Texto", "&Html", "&XML" and their export kinds.
struct Formato {
    const char* legenda;
    int kind;
};
constexpr Formato kFormatos[] = {{"&Excel", 2}, {"&Texto", 0}, {"&Html", 1}, {"&XML", 3}};

QString FiltroDoFormato(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("Ficheiros Texto (*.txt)");
    case 1:
        return QStringLiteral("Ficheiros HTML (*.html)");
    case 2:
        // The export writes the current spreadsheet format.
        return QStringLiteral("Ficheiros Excel (*.xlsx)");
    default:
        return QStringLiteral("Ficheiros XML (*.xml)");
    }
}

} // namespace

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
        if (cor.isValid()) {
            QPalette p = palette();
            p.setColor(QPalette::Window, cor);
            setPalette(p);
        }
    }
    escolherFicheiro = [this](bool guardar, const QString& filtro) {
        return guardar ? QFileDialog::getSaveFileName(this, windowTitle(), QString(), filtro)
                       : QFileDialog::getOpenFileName(this, windowTitle(), QString(), filtro);
    };

    previsualizarGrelha = [this](kv::ui::TDBGrid& grid, const QString& titulo) {
        kv::ui::PreviewGrid(grid, titulo, QString(), {}, this);
    };

    ibtTarefas = kv::NewFIBDataSet(this, dm.MainDatabase());
    ibtTarefas->setObjectName(QStringLiteral("ibtTarefas"));
    DataModule().Guard([&] { kv::agenda::PrepararListaTarefas(*ibtTarefas, dm.UserID); });

    Paginas = new QStackedWidget;
    auto* agenda = new QWidget;
    auto* tarefas = new QWidget;
    Paginas->addWidget(agenda);
    Paginas->addWidget(tarefas);
    BodyLayout()->addWidget(Paginas, 1);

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
    AnchorDate = QDate::currentDate();
}

TAgendaForm::~TAgendaForm() = default;

void TAgendaForm::BuildAgendaPage(QWidget* page) {
    auto* split = new QSplitter(Qt::Horizontal);
    auto* lado = new QWidget;
    auto* ladoLayout = new QVBoxLayout(lado);
    ladoLayout->setContentsMargins(0, 0, 0, 0);
    Navegador = new QCalendarWidget;
    Navegador->setObjectName(QStringLiteral("Navegador"));
    Navegador->setGridVisible(false);
    Navegador->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    connect(Navegador, &QCalendarWidget::clicked, this, [this](const QDate& d) { IrPara(d); });
    ladoLayout->addWidget(Navegador);
    auto* titulo = new QLabel(QStringLiteral("Tarefas"));
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px 2px;"));
    ladoLayout->addWidget(titulo);
    ladoLayout->addWidget(PainelTarefas, 1);
    Eventos = new QTreeWidget;
    Eventos->setObjectName(QStringLiteral("Eventos"));
    Eventos->setRootIsDecorated(false);
    Eventos->setAlternatingRowColors(true);
    Eventos->setHeaderLabels({QStringLiteral("Dia"), QStringLiteral("Início"), QStringLiteral("Fim"),
                              QStringLiteral("Assunto"), QStringLiteral("Utilizadores"),
                              QStringLiteral("Local")});
    Eventos->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    Eventos->setColumnWidth(0, 150);
    split->addWidget(lado);
    split->addWidget(Eventos);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 900});
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(split);
}

void TAgendaForm::BuildTarefasGrids() {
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
        g->setReadOnly(true);
        // A completed task is struck out.
        g->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
            if (!ibtTarefas->active() || row < 0 || row >= ibtTarefas->displayRowCount()) return {};
            const int f = ibtTarefas->fieldIndex(QStringLiteral("CONCLUIDO"));
            return ibtTarefas->rowValue(row, f).toInt() == 1 ? kEstiloConcluida : QString();
        };
        connect(g->view(), &QAbstractItemView::doubleClicked, this, [this] { Editar(); });
    }
}

QMenu* TAgendaForm::ExportMenu(const std::function<void(int)>& run) {
    auto* menu = new QMenu(this);
    for (const Formato& f : kFormatos) {
        QAction* a = menu->addAction(QString::fromUtf8(f.legenda));
        const int kind = f.kind;
        connect(a, &QAction::triggered, this, [run, kind] { run(kind); });
    }
    return menu;
}

void TAgendaForm::BuildRibbon() {
    using kv::ui::TRibbonGroup;
    kv::ui::TRibbonBar* ribbon = Ribbon();
    ribbon->setPageCaption(0, QStringLiteral("Agenda"));
    kv::ui::TRibbonPage* pAgenda = ribbon->pages().first();
    kv::ui::TRibbonPage* pTarefas = ribbon->addPage(QStringLiteral("Tarefas"));
    const auto accao = [this](const QString& legenda, std::function<void()> f) {
        auto* a = new QAction(legenda, this);
        connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
        return a;
    };

    TRibbonGroup* vista = pAgenda->addGroup(QStringLiteral("Vista"));
    const std::pair<const char*, Vista> vistas[] = {{"Dia", Vista::Dia},
                                                    {"Semana de Trabalho", Vista::SemanaTrabalho},
                                                    {"Semana", Vista::Semana},
                                                    {"Mês", Vista::Mes},
                                                    {"Ano", Vista::Ano}};
    for (const auto& [legenda, v] : vistas) {
        const Vista qual = v;
        QAction* a = accao(QString::fromUtf8(legenda), [this, qual] { MostrarVista(qual); });
        a->setCheckable(true);
        VistaBtns << a;
        vista->addLargeButton(a);
    }
    VistaBtns.first()->setChecked(true);
    TRibbonGroup* irPara = pAgenda->addGroup(QStringLiteral("Ir Para"));
    irPara->addLargeButton(accao(QStringLiteral("Ir para hoje"), [this] { IrPara(QDate::currentDate()); }));
    irPara->addLargeButton(accao(QStringLiteral("Ir para data..."), [this] {
        bool ok = false;
        const QString t =
            QInputDialog::getText(this, QStringLiteral("Ir para data..."), QStringLiteral("Data:"),
                                  QLineEdit::Normal, AnchorDate.toString(QStringLiteral("dd-MM-yyyy")), &ok);
        const QDate d = QDate::fromString(t.trimmed(), QStringLiteral("dd-MM-yyyy"));
        if (ok && d.isValid()) IrPara(d);
    }));
    TRibbonGroup* exterior = pAgenda->addGroup(QStringLiteral("Exterior"));
    auto* trocas = new QMenu(this);
    trocas->addSection(QStringLiteral("Sincronizar"));
    for (int i = 0; i < 4; ++i) {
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
    sistemaT->addLargeButton(PreviewBtn);
    sistemaT->addLargeButton(FecharBtn);

    // The side panel offers the task commands as well.
    PainelTarefas->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    PainelTarefas->view()->addActions({NovaBtn, EditarBtn, ApagarBtn});
    // Each ribbon tab shows its page.
    connect(ribbon->tabBar(), &QTabBar::currentChanged, Paginas, &QStackedWidget::setCurrentIndex);
}

// --- data ------------------------------------------------------------------------------------

bool TAgendaForm::OpenFiles() {
    TMyDM& dm = DataModule();
    if (m_aberto && fUserID == dm.UserID && ibtTarefas->active()) return true;
    fUserID = dm.UserID;
    m_aberto = dm.Guard([&] {
        kv::agenda::UtilizadorDasTarefas(*ibtTarefas, fUserID);
        if (!ibtTarefas->active()) ibtTarefas->open();
    });
    if (m_aberto) LerEventos();
    return m_aberto && ibtTarefas->active();
}

void TAgendaForm::CloseFiles() {
    kv::CloseFIBDataSet(*ibtTarefas);
    Eventos->clear();
    m_aberto = false;
}

void TAgendaForm::ChangeUser() {
    CloseFiles();
    OpenFiles();
}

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

void TAgendaForm::done(int result) {
    TContentForm::done(result);
    CloseFiles();
}

// --- "Agenda" --------------------------------------------------------------------------------

QDate TAgendaForm::InicioDaVista() const {
    switch (m_vista) {
    case Vista::SemanaTrabalho:
    case Vista::Semana:
        return AnchorDate.addDays(1 - AnchorDate.dayOfWeek());
    case Vista::Mes:
        return QDate(AnchorDate.year(), AnchorDate.month(), 1);
    case Vista::Ano:
        return QDate(AnchorDate.year(), 1, 1);
    case Vista::Dia:
        break;
    }
    return AnchorDate;
}

QDate TAgendaForm::FimDaVista() const {
    const QDate inicio = InicioDaVista();
    switch (m_vista) {
    case Vista::SemanaTrabalho:
        return inicio.addDays(5);
    case Vista::Semana:
        return inicio.addDays(7);
    case Vista::Mes:
        return inicio.addMonths(1);
    case Vista::Ano:
        return inicio.addYears(1);
    case Vista::Dia:
        break;
    }
    return inicio.addDays(1);
}

void TAgendaForm::MostrarVista(Vista vista) {
    // Outside the week view the first selected day is where the next one starts.
    if (m_vista != Vista::Semana && Navegador->selectedDate().isValid())
        AnchorDate = Navegador->selectedDate();
    m_vista = vista;
    for (int i = 0; i < VistaBtns.size(); ++i) VistaBtns[i]->setChecked(i == static_cast<int>(vista));
    LerEventos();
}

void TAgendaForm::IrPara(const QDate& dia) {
    AnchorDate = dia;
    Navegador->setSelectedDate(dia);
    LerEventos();
}

void TAgendaForm::LerEventos() {
    Eventos->clear();
    if (!m_aberto) return;
    const QTimeZone zona = QTimeZone::systemTimeZone();
    const QDate de = InicioDaVista(), ate = FimDaVista();
    const QDateTime inicio = QDateTime(de, QTime(0, 0), zona).toUTC();
    const QDateTime fim = QDateTime(ate, QTime(0, 0), zona).toUTC();
    QVector<kv::agenda::TOcorrencia> ocorrencias;
    QHash<int, QString> nomes;
    DataModule().Guard([&] {
        kv::agenda::TAgendaDados dados(DataModule(), zona);
        for (const kv::agenda::TRecurso& r : dados.Recursos()) nomes.insert(r.userId, r.nome);
        ocorrencias = kv::agenda::Expandir(dados.LerIntervalo(inicio, fim), inicio, fim, zona);
    });
    for (int ano = de.year(); ano <= ate.addDays(-1).year(); ++ano)
        for (const kv::agenda::TFeriado& f : kv::agenda::FeriadosNacionais(ano)) {
            if (f.data < de || f.data >= ate) continue;
            auto* item =
                new QTreeWidgetItem(Eventos, {QLocale().toString(f.data, QStringLiteral("ddd dd-MM-yyyy")),
                                              QString(), QString(), f.nome, QString(), QString()});
            QFont negrito = item->font(3);
            negrito.setBold(true);
            item->setFont(3, negrito);
            item->setData(0, Qt::UserRole, QDateTime(f.data, QTime(0, 0), zona).toUTC());
        }
    for (const kv::agenda::TOcorrencia& o : ocorrencias) {
        const QDateTime a = o.evento.inicio.toTimeZone(zona), b = o.evento.fim.toTimeZone(zona);
        QStringList users;
        for (int id : o.evento.utilizadoresEfectivos()) {
            // A user whose agenda is not shown is still named.
            if (!nomes.contains(id))
                DataModule().Guard([&] {
                    nomes.insert(id,
                                 DataModule().GetUserField(id, QStringLiteral("NOME")).toString().trimmed());
                });
            users << nomes.value(id);
        }
        auto* item = new QTreeWidgetItem(
            Eventos, {QLocale().toString(a.date(), QStringLiteral("ddd dd-MM-yyyy")),
                      o.evento.diaInteiro() ? QString() : a.toString(QStringLiteral("HH:mm")),
                      o.evento.diaInteiro() ? QString() : b.toString(QStringLiteral("HH:mm")),
                      o.evento.titulo, users.join(QStringLiteral(", ")), o.evento.local});
        item->setData(0, Qt::UserRole, o.evento.inicio);
    }
    Eventos->sortItems(0, Qt::AscendingOrder);
    std::vector<QTreeWidgetItem*> itens;
    while (Eventos->topLevelItemCount() > 0) itens.push_back(Eventos->takeTopLevelItem(0));
    std::stable_sort(itens.begin(), itens.end(), [](QTreeWidgetItem* x, QTreeWidgetItem* y) {
        return x->data(0, Qt::UserRole).toDateTime() < y->data(0, Qt::UserRole).toDateTime();
    });
    for (QTreeWidgetItem* i : itens) Eventos->addTopLevelItem(i);
}

void TAgendaForm::TrocarICalendar(int comando) {
    if (comando < 0 || comando > 3) return;
    const QString caminho = escolherFicheiro(
        kTrocas[comando].escreve, QStringLiteral("Ficheiros iCalendar (*.ics);;Todos os ficheiros (*)"));
    if (caminho.isEmpty()) return;
    // The display is locked while the exchange runs.
    Eventos->setEnabled(false);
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
    Eventos->setEnabled(true);
    if (!r.ok()) kv::ReportError(r.erro);
    LerEventos();
}

void TAgendaForm::ExportarEventos(int kind) {
    if (!UserAcessos().Exporta(kMenuId)) return;
    kv::MemTable tabela;
    bool lido = DataModule().Guard([&] {
        kv::agenda::TAgendaDados dados(DataModule());
        kv::agenda::PreencherTabelaEventos(tabela, dados.LerTodos(), dados.Recursos());
    });
    if (!lido) return;
    kv::ui::TDBGrid grelha;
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
    return ibtTarefas->active() && !ibtTarefas->isEmpty() &&
           !ibtTarefas->value(QStringLiteral("TAREFA_ID")).isNull();
}

void TAgendaForm::Nova() {
    if (!UserAcessos().Cria(kMenuId)) return;
    CreateTarefasEventForm(DataModule(), this)->ExecNew(*ibtTarefas);
}

void TAgendaForm::Editar() {
    if (!TarefaFocada() || !UserAcessos().Altera(kMenuId)) return;
    CreateTarefasEventForm(DataModule(), this)
        ->ExecEdit(ibtTarefas->value(QStringLiteral("TAREFA_ID")).toInt(), *ibtTarefas);
}

void TAgendaForm::Apagar() {
    if (!TarefaFocada() || !UserAcessos().Elimina(kMenuId)) return;
    if (!kv::AskConfirm(QStringLiteral("Quer mesmo eliminar esta tarefa?"))) return;
    DataModule().Guard([&] { ibtTarefas->deleteRecord(); });
}

void TAgendaForm::MarcarConcluidaClick() {
    if (!TarefaFocada() || !UserAcessos().Altera(kMenuId)) return;
    DataModule().Guard([&] { kv::agenda::MarcarConcluida(*ibtTarefas, QDateTime::currentDateTime()); });
}

void TAgendaForm::AceitarTarefaClick() {
    if (!TarefaFocada() || !UserAcessos().Altera(kMenuId)) return;
    DataModule().Guard(
        [&] { kv::agenda::AceitarTarefa(*ibtTarefas, DataModule().UserID, QDateTime::currentDateTime()); });
}

void TAgendaForm::AplicarVista(kv::agenda::VistaTarefas vista) {
    DataModule().Guard(
        [&] { kv::agenda::AplicarVistaTarefas(*ibtTarefas, vista, DataModule().UserID, hoje()); });
    TarefasGrid->setToolTip(kv::agenda::LegendaVista(vista));
}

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
    if (Paginas->currentIndex() == 1) {
        previsualizarGrelha(*TarefasGrid, QStringLiteral("Tarefas"));
        return;
    }
    // The agenda's own preview is the calendar views'; here the task list it shows.
    previsualizarGrelha(*PainelTarefas, QStringLiteral("Agenda"));
}

// --- registration ----------------------------------------------------------------------------

void RegisterAgenda() {
    RegisterWindow<TAgendaForm>(TAgendaForm::kOpener, TWindowLifetime::PerRun, true);
    RegisterCompanyWindowHook(
        TAgendaForm::kOpener,
        {
            // Hosted at a company's opening for a user with the right, checked silently.
            .companyOpened =
                [](TMyDM&) {
                    if (!UserAcessos().Acede(TAgendaForm::kMenuId, true)) return;
                    // Its tab is there; the page in front stays in front.
                    TFormHosterHelper* hoster = TFormHosterHelper::current();
                    QPointer<QWidget> frente =
                        hoster && hoster->PageControl() ? hoster->PageControl()->currentWidget() : nullptr;
                    if (auto* f = qobject_cast<TAgendaForm*>(EnsureRegisteredWindow(TAgendaForm::kOpener)))
                        f->Execute();
                    if (frente && hoster->PageControl()) hoster->PageControl()->setCurrentWidget(frente);
                },
            .userChanged =
                [](TMyDM&) {
                    if (auto* f = qobject_cast<TAgendaForm*>(RegisteredWindow(TAgendaForm::kOpener))) {
                        if (!UserAcessos().Acede(TAgendaForm::kMenuId, true)) {
                            f->CloseFiles();
                            f->close();
                            return;
                        }
                        f->ChangeUser();
                    }
                },
        });
}
