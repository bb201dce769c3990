/*
 * Lets the user walk through composite articles and edit the components of the current one. The
 * engine object TFichaCompostos owns the position and the data; the window shows its current code
 * and name and passes the user's choices to it. Moving in, or opening, the list of composites
 * fires dataset events that refresh the selector and the name, so the navigation buttons do not
 * update the screen themselves. User actions run through one guard that turns exceptions into
 * messages. Execute opens the data before showing anything, and leaving the window closes it
 * again.
 */
#include "masterdata/articles/windows/FichaCompostosForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/FormHoster.h"
#include "masterdata/articles/engine/FichaCompostos.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

using kv::ui::TDataSetActions;

namespace {
// The same key is used to ask whether a record window exists and to open it, so the state of the
// button and what it does stay in step.
const QString kFichaArtigos = QStringLiteral("ARTIGOS");
} // namespace

TFichaCompostosForm::TFichaCompostosForm(TMyDM& dm, QWidget* parent)
    : TContentForm(dm, parent), m_ficha(new TFichaCompostos(dm, this)),
      m_accoes(new TDataSetActions(this, TDataSetActions::Captions::Main)) {
    setObjectName(QStringLiteral("TFichaCompostosForm"));
    setWindowTitle(QStringLiteral("Registo de Artigos Compostos"));
    HelpContext = kMenuFichaCompostos;
    // The engine needs an article chosen at times but does not know the window, so it gets the
    // picker as a callback. An empty result means that nothing was chosen.
    m_ficha->SetPicker([this](const QString& prefixo) { return EscolherArtigo(prefixo); });

    kv::FibDataSet& componentes = m_ficha->Componentes();
    m_accoes->setDataSet(&componentes);
    WireRecordActions(m_accoes, nullptr);
    m_accoes->action(TDataSetActions::Delete)->setText(QStringLiteral("Eliminar"));
    kv::ui::TRibbonGroup* registo = AddRegistoBar(m_accoes);
    actActualizar = new QAction(QStringLiteral("Actualizar"), this);
    registo->addLargeButton(actActualizar);
    connect(actActualizar, &QAction::triggered, this, [this] {
        guarded([this] {
            kv::FibDataSet& c = m_ficha->Componentes();
            // A row being edited is posted before the refresh, so the user's changes are written
            // before the data is read again. If the post fails, the exception skips the refresh
            // and the guard reports it.
            if (c.isEditing()) c.post();
            if (c.active()) c.refresh();
        });
    });
    kv::ui::TRibbonGroup* custos = AddBar(QStringLiteral("Custos"));
    actAplicarPrecoCusto = new QAction(QStringLiteral("Aplicar Preço de Custo"), this);
    custos->addLargeButton(actAplicarPrecoCusto);
    connect(actAplicarPrecoCusto, &QAction::triggered, this, [this] {
        guarded([this] {
            m_ficha->AplicarPrecoCusto();
            // The current composite is shown again because applying the cost need not move the
            // list, and without a move no scroll event would do it.
            mostrarActual();
        });
    });
    kv::ui::TRibbonGroup* sistema = AddBar(QStringLiteral("Sistema"));
    auto* sair = new QAction(QStringLiteral("Sair"), this);
    sistema->addLargeButton(sair);
    connect(sair, &QAction::triggered, this, &QWidget::close);

    // The selector: the composite's code, its moves, the picker, its record window and
    // a new composite.
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Artigo Composto:")));
    m_selector = new QLineEdit;
    m_selector->setObjectName(QStringLiteral("edtCodigo"));
    m_selector->setMaximumWidth(180);
    // Turns typed letters into capitals. Only textEdited is used, since it is not emitted by
    // setText and so the handler does not call itself. setText also sends the cursor to the end,
    // hence the saved position: typing b between A and C gives AbC with the cursor at 2, and after
    // the change to ABC it goes back to 2 instead of 3.
    connect(m_selector, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = m_selector->cursorPosition();
        m_selector->setText(t.toUpper());
        m_selector->setCursorPosition(pos);
    });
    connect(m_selector, &QLineEdit::returnPressed, this, [this] { guarded([this] { SelectorEnter(); }); });
    barra->addWidget(m_selector);
    // Makes a button on the selector bar and runs its work under the guard. The connection keeps
    // its own copy of f, because the lambda's parameters are gone by the time the button is
    // pressed.
    auto botao = [&](const QString& text, const QString& tip, const std::function<void()>& f) {
        auto* a = new QAction(text, this);
        a->setToolTip(tip);
        auto* b = new QToolButton;
        b->setDefaultAction(a);
        barra->addWidget(b);
        connect(a, &QAction::triggered, this, [this, f] { guarded(f); });
        return a;
    };
    kv::FibDataSet& compostos = m_ficha->Compostos();
    // The captured reference leads to the engine's dataset and not to a local object, so it stays
    // valid after the constructor. The move fires afterScroll, and that updates the selector.
    botao(QStringLiteral("|<"), QStringLiteral("Primeiro"), [&compostos] { compostos.first(); });
    botao(QStringLiteral("<"), QStringLiteral("Anterior"), [&compostos] { compostos.prior(); });
    botao(QStringLiteral(">"), QStringLiteral("Seguinte"), [&compostos] { compostos.next(); });
    botao(QStringLiteral(">|"), QStringLiteral("Último"), [&compostos] { compostos.last(); });
    actPesquisar =
        botao(QStringLiteral("Pesquisar"), QStringLiteral("Pesquisar (F4)"), [this] { pesquisar(); });
    actPesquisar->setShortcut(Qt::Key_F4);
    actPesquisar->setShortcutContext(Qt::WindowShortcut);
    // The action is also added to the form, so that the F4 shortcut belongs to the whole window
    // and not just to the tool button.
    addAction(actPesquisar);
    actFichaArtigo = botao(QStringLiteral("Ficha"), QStringLiteral("Ficha do artigo"),
                           [this] { abrirFichaArtigo(m_ficha->CodigoActual()); });
    actNovoComposto =
        botao(QStringLiteral("Novo"), QStringLiteral("Novo artigo composto"), [this] { novoComposto(); });
    m_nome = new QLabel;
    m_nome->setObjectName(QStringLiteral("lblNome"));
    barra->addWidget(m_nome, 1);
    BodyLayout()->addLayout(barra);
    // Both events are needed: a move fires the scroll event, while the open event covers the first
    // display of the list.
    compostos.afterScroll.add([this](kv::DataSet&) { mostrarActual(); });
    compostos.afterOpen.add([this](kv::DataSet&) { mostrarActual(); });

    m_grid = new kv::ui::TDBGrid;
    m_grid->setObjectName(QStringLiteral("cxGridComponentes"));
    m_grid->setDataSet(&componentes);
    BodyLayout()->addWidget(m_grid, 1);
    componentes.afterOpen.add([this](kv::DataSet&) { formatarGrelha(); });
    connect(m_grid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int button) {
        // The buttons sit in the CODIGO column alone. The name is compared without regard to case,
        // so the spelling the grid reports does not matter.
        if (field.compare(QStringLiteral("CODIGO"), Qt::CaseInsensitive) != 0) return;
        guarded([this, button] {
            kv::FibDataSet& c = m_ficha->Componentes();
            // The index follows the order of the buttons given in formatarGrelha: 0 is the
            // ellipsis, which picks an article, and 1 is F, which opens the article's record.
            // Opening needs a row, whereas picking does not test for one.
            if (button == 0)
                m_ficha->EscolherComponente(c.value(QStringLiteral("CODIGO")).toString());
            else if (!c.isEmpty())
                abrirFichaArtigo(c.value(QStringLiteral("CODIGO")).toString());
        });
    });
    resize(980, 520);
}

TFichaCompostosForm::~TFichaCompostosForm() = default;

// Runs a user action and keeps exceptions from escaping into Qt's event loop. The handler for
// kv::Abort comes first, so that a cancelled action ends without a message while a real error is
// reported.
void TFichaCompostosForm::guarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

bool TFichaCompostosForm::Execute() {
    // Data that is already open is kept, so calling Execute again does not lose the position. A
    // failed Open is the one case that returns false.
    if (!m_ficha->IsOpen() && !m_ficha->Open()) return false;
    actFichaArtigo->setEnabled(HasRecordWindow(kFichaArtigos));
    // Inside another widget the form is not a window of its own, so it is handed to the tab host
    // and the call returns at once, with the data left open for the tab.
    if (!isWindow()) {
        // Hosted: the main window shows its tab.
        if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
            QPointer<QWidget> self(this);
            hoster->AddForm(QString::fromLatin1(metaObject()->className()), self, nullptr, -1, windowTitle());
        }
        return true;
    }
    // Already on screen as a modal dialog: a second call must not start a nested modal loop.
    if (IsShownModal()) return true;
    if (const auto area = WorkArea()) SetBoundsToWorkArea(this, *area);
    ShowModal();
    // ShowModal returns once the dialog has ended, by which time done may already have closed the
    // data, so Close has to accept a second call.
    m_ficha->Close();
    return true;
}

void TFichaCompostosForm::done(int result) {
    // The data is closed before the base class ends the dialog.
    m_ficha->Close();
    TContentForm::done(result);
}

void TFichaCompostosForm::mostrarActual() {
    // The text comes from the engine, so anything typed but not confirmed is replaced by the real
    // current code. setText does not emit textEdited, so the capitals handler stays out of it.
    m_selector->setText(m_ficha->CodigoActual());
    m_nome->setText(m_ficha->NomeActual());
}

void TFichaCompostosForm::SelectorEnter() {
    // Blanks around the typed code are ignored. When the code is not found, only the selector is
    // cleared; the name label keeps its text until the next call to mostrarActual.
    if (!m_ficha->LocateComposto(m_selector->text().trimmed()))
        m_selector->clear();
    else
        mostrarActual();
}

QString TFichaCompostosForm::EscolherArtigo(const QString& prefixo) {
    TArtigosSearchForm& f = EnsureArtigosSearchForm(DataModule());
    // The picker fills id and recNo, but they are not used here: callers work with the article's
    // code alone.
    QVariant id;
    qint64 recNo = -1;
    if (!f.Execute(prefixo, id, recNo, true, QVariant())) return {};
    return f.SelectedCodigo;
}

void TFichaCompostosForm::pesquisar() {
    const QString codigo = EscolherArtigo(QString());
    // An empty code means the picker was cancelled, so the list does not move. The display is
    // refreshed in both cases, which also discards a half-typed code in the selector.
    if (!codigo.isEmpty()) m_ficha->LocateComposto(codigo);
    mostrarActual();
}

void TFichaCompostosForm::novoComposto() {
    const QString codigo = EscolherArtigo(QString());
    // Unlike the search, the chosen article is turned into a composite. Cancelling the picker
    // changes no article.
    if (!codigo.isEmpty()) m_ficha->TornarComposto(codigo);
    mostrarActual();
}

void TFichaCompostosForm::abrirFichaArtigo(const QString& codigo) {
    // The code is empty when there is no current article, and then no record window is opened.
    if (!codigo.isEmpty()) OpenRecord(kFichaArtigos, codigo);
}

void TFichaCompostosForm::formatarGrelha() {
    // The open event comes back each time the components are opened, but the view is assigned just
    // once, so later openings leave the grid's columns as they are.
    if (m_formatada) return;
    m_formatada = true;
    using kv::ui::GridSummary;
    kv::ui::TGridView view;
    // The order of the entries is the order of the columns. The two buttons on CODIGO are told
    // apart by their position in the click handler, so swapping them here would swap what they do.
    // The lookup columns use lists published by the engine.
    view.columns = {
        {.field = "DESCRICAO", .caption = "DESCRIÇÃO", .width = 230},
        {.field = "CODIGO", .caption = "CÓDIGO", .buttons = {"…", "F"}, .width = 130},
        {.field = "QTD", .caption = "QTD.", .width = 70, .summary = GridSummary::Sum},
        {.field = "UNIDADE_ID", .caption = "UNIDADE", .lookup = TFichaCompostos::ListaUnidades, .width = 80},
        {.field = "INDEXAR", .caption = "INDEXAR?", .lookup = TFichaCompostos::ListaSimNao, .width = 80},
        {.field = "PRECO", .caption = "PREÇO", .width = 90, .summary = GridSummary::Sum},
        {.field = "TIPO_PRECO",
         .caption = "TIPO PREÇO",
         .lookup = TFichaCompostos::ListaTiposPreco,
         .width = 130},
        {.field = "TOTAL", .caption = "TOTAL", .readOnly = true, .width = 90, .summary = GridSummary::Sum},
    };
    kv::ui::AssignView(*m_grid, view);
}
