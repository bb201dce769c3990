/*
 * Gives a content window its ribbon, scrolling body, opening size, modal maximise and minimise,
 * per-user grid layouts and the rule for closing with unsaved work. The constructor builds the
 * body alone; ribbon, layouts and saved bounds come later, on first use or first showing.
 * showEvent swaps layouts when the user has changed, fits and places the window, then records its
 * bounds. closeEvent goes through reject to done, where CanClose may refuse, DiscardChanges drops
 * pending work and SaveGridLayouts writes the layouts before the dialog hides. Rights are asked
 * with HelpContext, and a refusal travels as kv::Abort.
 */
#include "core/forms/windows/ContentForm.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/forms/windows/GridUtils.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridViewOptions.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace {

// Held inside a function so that it exists by the first call, whatever the order of static
// construction. An empty function means no provider was set, and WorkArea then searches for
// itself.
TContentForm::WorkAreaProvider& provider() {
    static TContentForm::WorkAreaProvider p;
    return p;
}

// AddBar finds the page again by this caption, so making it and looking it up must use the same
// text.
const QString kPageCaption = QStringLiteral("Início");

// The body under the ribbon: as large as what it holds asks, so a window opens at its
// content's size, but it can be made smaller, and then the content scrolls under the
// ribbon, which stays in place.
class TBodyScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The stock scroll area caps its hint, which would open a large body with scroll bars already
    // showing. Here the body's own hint is passed on whole, plus the frame on both sides; with no
    // body set the stock hint is used.
    QSize sizeHint() const override {
        const int f = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(f, f) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        // Room for a line of content beside its scroll bars.
        const int h = fontMetrics().height();
        // With a font 16 pixels high this gives 192 by 64.
        return {12 * h, 4 * h};
    }
};

} // namespace

// Limits the height alone. Wanting 900 by 1200 on a screen with 1040 available and a frame of 31
// gives 900 by 1009. The floor of 1 keeps the height positive when the frame is taller than the
// screen area, and an invalid area leaves the wanted size untouched.
QSize FitToScreen(const QSize& wanted, const QRect& available, const QSize& frame) {
    if (!available.isValid()) return wanted;
    return {wanted.width(), std::max(1, std::min(wanted.height(), available.height() - frame.height()))};
}

// One side over its limit is enough, and both comparisons are strict: 801 by 300 is taken as it
// is, 800 by 600 gives none.
std::optional<QRect> ModalMaximizeBounds(const QRect& workArea) {
    if (workArea.width() > 800 || workArea.height() > 600) return workArea;
    return std::nullopt;
}

// Does nothing for a null form. Both branches change the window state, which comes back to a
// TContentForm as a changeEvent, so HandleSysCommand raises m_handlingState around this call.
void SetBoundsToWorkArea(QWidget* form, const QRect& workArea) {
    if (!form) return;
    if (const auto bounds = ModalMaximizeBounds(workArea)) {
        // The state flags go first: a geometry set on a window still maximised or minimised would
        // compete with that state.
        form->setWindowState(form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        form->setGeometry(*bounds);
    } else {
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
}

namespace {
// The named cell styles of the program's grids.
void registerGridStyles() {
    // Styles are found by name, so a renamed one is lost to whoever asks for it: applyLook takes
    // the window colour from cxStyleLinhaPar. Its background works out by integer division as
    // (215, 232, 253). A colour given as {} is an invalid QColor, which applyLook reads as no
    // colour.
    auto& s = kv::GridStyles::instance();
    const QColor white(Qt::white);
    s.set(QString::fromUtf8("cxStyleLowStock"), {QColor(Qt::red), white, false, false});
    s.set(QString::fromUtf8("cxStyleReadOnly"), {QColor(192, 220, 192), {}, false, false});
    // The alternate rows: halfway between two soft blue-greys.
    s.set(QString::fromUtf8("cxStyleLinhaPar"),
          {QColor((227 + 203) / 2, (239 + 225) / 2, (255 + 252) / 2), {}, false, false});
    s.set(QString::fromUtf8("cxStyleChildLines"), {QColor(255, 251, 240), {}, false, false});
    s.set(QString::fromUtf8("cxStyleStrikeOut"), {{}, QColor(Qt::gray), false, true});
    s.set(QString::fromUtf8("cxStyleSaldoNegativo"), {{}, QColor(Qt::red), true, false});
    s.set(QString::fromUtf8("cxStyleBlackBoldText"), {{}, QColor(Qt::black), true, false});
    s.set(QString::fromUtf8("cxStyleRealce"), {QColor(Qt::yellow), {}, false, false});
    s.set(QString::fromUtf8("cxStyleTextColor"), {{}, {}, false, false});
    s.set(QString::fromUtf8("cxStyleVermelho"), {QColor(Qt::red), white, false, false});
    s.set(QString::fromUtf8("cxStyleSelected"), {QColor(0, 120, 215), white, false, false});
    s.set(QString::fromUtf8("cxStyleAbaixoCusto"), {QColor(Qt::yellow), {}, false, false});
    s.set(QString::fromUtf8("cxStyleDescontoMaximo"), {QColor(255, 128, 0), {}, false, false});
}
} // namespace

namespace {
// The user's colour scheme of the ribbons, beside the main window's bar settings.
const QString kRibbonSection = QStringLiteral("ToolBars");
// Ribbon() reads this key and RememberColorScheme writes it, both in the file GetUserIniFile names
// for the user.
const QString kRibbonSchemeKey = QStringLiteral("CoresBarra");
} // namespace

// Hands the platform's grid class two callbacks into the core's ordering and filtering, so that
// the grid can use them without knowing the core.
void InstallGridServices() {
    registerGridStyles();
    kv::ui::TDBGrid::SetServices(
        {[](kv::DataSet* ds, const QString& order) { return kv::SetDataSetOrder(ds, order); },
         [](QWidget* grid, const kv::FilterCriteria* criteria, kv::DataSet* ds, const QString& text) {
             kv::ApplyGridFilter(grid, criteria, ds, text);
         }});
}

TContentForm::TContentForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dataModule(dm) {
    // The comma expression runs the installation and yields true. Being a static local, it runs
    // for the first window constructed in the process and is skipped for later ones.
    static const bool installed = (InstallGridServices(), true);
    Q_UNUSED(installed);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("Body"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(4, 4, 4, 4);
    m_bodyScroll = new TBodyScrollArea(this);
    m_bodyScroll->setObjectName(QStringLiteral("BodyScroll"));
    m_bodyScroll->setFrameShape(QFrame::NoFrame);
    // Lets the body grow with the window. Without it the body would stay at its own size in a
    // corner of a larger window.
    m_bodyScroll->setWidgetResizable(true);
    m_bodyScroll->setBackgroundRole(QPalette::Window);
    m_bodyScroll->viewport()->setBackgroundRole(QPalette::Window);
    m_bodyScroll->setWidget(m_body);
    // The stretch of 1 gives the body the height the ribbon leaves. Ribbon() later inserts itself
    // at index 0, above it.
    m_outer->addWidget(m_bodyScroll, 1);
}

TContentForm::~TContentForm() = default;

// Looks first at the cached pointer, then for a child named "dxRibbon1", and makes a ribbon only
// when both fail. A subclass with its own ribbon must therefore have named it before the first
// call. A ribbon found this way gets no page, layout place or colour scheme here.
kv::ui::TRibbonBar* TContentForm::Ribbon() {
    if (!dxRibbon1) dxRibbon1 = findChild<kv::ui::TRibbonBar*>(QStringLiteral("dxRibbon1"));
    if (!dxRibbon1) {
        dxRibbon1 = new kv::ui::TRibbonBar(this);
        dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
        m_outer->insertWidget(0, dxRibbon1);
        dxRibbon1->addPage(kPageCaption);
        // A negative UserID means no ini file is asked for, as in RememberColorScheme; the ribbon
        // then keeps the scheme it was made with.
        if (m_dataModule.UserID >= 0) {
            const kv::TMyIniFile ini(m_dataModule.GetUserIniFile(m_dataModule.UserID));
            dxRibbon1->setColorScheme(
                ini.ReadInteger(kRibbonSection, kRibbonSchemeKey, kv::ui::TRibbonBar::DefaultColorScheme()));
        }
    }
    return dxRibbon1;
}

// A null grid is accepted: the page is still made, and advanced mode is offered to nobody. The
// colour chosen on the page reaches RememberColorScheme through the signal.
kv::ui::TGridViewOptions* TContentForm::AddVistasPage(kv::ui::TDBGrid* grid) {
    kv::ui::TRibbonBar* ribbon = Ribbon();
    auto* opcoes = new kv::ui::TGridViewOptions(ribbon->addPage(QStringLiteral("Vistas")), ribbon, grid);
    if (grid) grid->setAdvancedModeOffered(true);
    connect(opcoes, &kv::ui::TGridViewOptions::colorSchemeChosen, this, &TContentForm::RememberColorScheme);
    return opcoes;
}

void TContentForm::RememberColorScheme(int scheme) {
    // The shared default is set before the user test, so ribbons made later in this run follow the
    // choice even when there is no user to store it for.
    kv::ui::TRibbonBar::SetDefaultColorScheme(scheme);
    if (m_dataModule.UserID < 0) return;
    kv::TMyIniFile ini(m_dataModule.GetUserIniFile(m_dataModule.UserID));
    ini.WriteInteger(kRibbonSection, kRibbonSchemeKey, scheme);
    ini.UpdateFile();
}

kv::ui::TRibbonGroup* TContentForm::AddBar(const QString& title) {
    kv::ui::TRibbonBar* ribbon = Ribbon();
    kv::ui::TRibbonPage* page = ribbon->page(kPageCaption);
    // A ribbon brought by a subclass may lack this page, so it is made when the first bar needs
    // it.
    if (!page) page = ribbon->addPage(kPageCaption);
    return page->addGroup(title);
}

void TContentForm::GuardInsert() {
    if (!UserAcessos().Cria(HelpContext)) throw kv::Abort();
}

void TContentForm::GuardEdit() {
    if (!UserAcessos().Altera(HelpContext)) throw kv::Abort();
}

// The right is asked before the confirmation, so that a user who may not delete is not questioned
// first. Either refusal throws, which stops the deletion before it begins.
void TContentForm::GuardDelete() {
    if (!UserAcessos().Elimina(HelpContext)) throw kv::Abort();
    if (!kv::ConfirmBox(QStringLiteral("Quer mesmo eliminar este registo?"))) throw kv::Abort();
}

// The handlers capture this window, so the data set must not fire them once the window is gone.
void TContentForm::InstallRecordGuards(kv::DataSet* dataSet) {
    dataSet->beforeInsert = [this](kv::DataSet&) { GuardInsert(); };
    dataSet->beforeEdit = [this](kv::DataSet&) { GuardEdit(); };
    dataSet->beforeDelete = [this](kv::DataSet&) { GuardDelete(); };
}

void TContentForm::ReportActionError(const std::exception& e) {
    // The cast is made on a pointer, so an exception of another kind gives null and falls to the
    // plain error box.
    if (const auto* dbe = dynamic_cast<const kv::db::DbError*>(&e))
        m_dataModule.RecordFIBError(*dbe);
    else
        kv::ErrorBox(kv::ui::ErrorText(e));
}

void TContentForm::WireRecordActions(kv::ui::TDataSetActions* actions, kv::ui::TDataBinder* binder) {
    // The flush comes first so that text still in an editor is in the record before an action such
    // as Post works on it. Clearing the recorded error keeps an earlier failure from being taken
    // for this action's. The binder may be null, but one that is given must outlive these actions.
    actions->beforeAction = [this, binder] {
        if (binder) binder->flush();
        m_dataModule.ClearFIBError();
    };
    actions->onError = [this](const std::exception& e) { ReportActionError(e); };
}

kv::ui::TRibbonGroup* TContentForm::AddRegistoBar(kv::ui::TDataSetActions* actions) {
    using kv::ui::TDataSetActions;
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Registo"));
    for (auto k : {TDataSetActions::Insert, TDataSetActions::Post, TDataSetActions::Edit,
                   TDataSetActions::Cancel, TDataSetActions::Delete})
        bar->addLargeButton(actions->action(k));
    return bar;
}

kv::ui::TRibbonGroup* TContentForm::AddNavegacaoBar(kv::ui::TDataSetActions* actions) {
    using kv::ui::TDataSetActions;
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Navegação"));
    for (auto k :
         {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last})
        bar->addSmallButton(actions->action(k));
    return bar;
}

// A depth rather than a flag: when showings nest, the end of the inner one leaves the window
// counted as modal for the outer one.
int TContentForm::ShowModal() {
    ++m_modalDepth;
    const int result = exec();
    --m_modalDepth;
    return result;
}

// isModal() covers a window made modal by its own properties and not through ShowModal.
bool TContentForm::IsShownModal() const {
    return isVisible() && (m_modalDepth > 0 || isModal());
}

// Returns the provider it replaces, so that a caller can put it back. Passing an empty function
// returns WorkArea to its own search.
TContentForm::WorkAreaProvider TContentForm::SetWorkAreaProvider(WorkAreaProvider p) {
    WorkAreaProvider previous = std::move(provider());
    provider() = std::move(p);
    return previous;
}

// When a provider is set its answer is final: an empty one is returned as it is, without searching
// the main windows.
std::optional<QRect> TContentForm::WorkArea() {
    if (provider()) return provider()();
    // Without the main window's word, the central area of the largest main window.
    std::optional<QRect> best;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(w);
        if (!main || !main->isVisible() || !main->centralWidget()) continue;
        QWidget* c = main->centralWidget();
        const QRect r(c->mapToGlobal(QPoint(0, 0)), c->size());
        // Compares areas, so 1200 by 700 (840000) beats 1000 by 800 (800000). On a tie the first
        // one found stays.
        if (!best || r.width() * r.height() > best->width() * best->height()) best = r;
    }
    return best;
}

// True means the command was dealt with here. A window not shown modally gets false at once and
// keeps the default behaviour.
bool TContentForm::HandleSysCommand(SysCommand command) {
    if (!IsShownModal()) return false;
    switch (command) {
    case SysCommand::Maximize: {
        const std::optional<QRect> area = WorkArea();
        // With no known work area the ordinary maximise is left standing.
        if (!area) return false;
        // The state changed here comes back through changeEvent; the flag makes that call return
        // instead of handling the command again.
        m_handlingState = true;
        SetBoundsToWorkArea(this, *area);
        m_handlingState = false;
        return true;
    }
    case SysCommand::Minimize:
        m_handlingState = true;
        // While modal, a minimise brings the window back to its first bounds. A modal window out
        // of sight would leave the other windows blocked with nothing to answer.
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        if (BoundsSaved) setGeometry(SavedBounds);
        m_handlingState = false;
        return true;
    case SysCommand::Restore:
        return false;
    }
    return false;
}

void TContentForm::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || m_handlingState) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    const Qt::WindowStates now = windowState();
    // Acts only on a state that has just been entered. A window already maximised that gets
    // another state change is left alone, since its old state carries the flag too.
    if ((now & Qt::WindowMaximized) && !(change->oldState() & Qt::WindowMaximized))
        HandleSysCommand(SysCommand::Maximize);
    else if ((now & Qt::WindowMinimized) && !(change->oldState() & Qt::WindowMinimized))
        HandleSysCommand(SysCommand::Minimize);
}

// The first showing or painting wins, and later moves and resizes do not alter SavedBounds, which
// a modal minimise returns to. BoundsSaved is set before applyLook, so a repaint brought about by
// the new palette finds the work done.
void TContentForm::saveBoundsOnce() {
    if (BoundsSaved) return;
    SavedBounds = geometry();
    BoundsSaved = true;
    applyLook();
}

void TContentForm::applyLook() {
    // Without a ribbon drawing the frame, the window takes the alternate-row colour.
    const bool ribbonFrame = dxRibbon1 && m_dataModule.VistaAvancada;
    if (ribbonFrame) return;
    const QColor colour = kv::GridStyles::instance().get(QStringLiteral("cxStyleLinhaPar")).background;
    if (!colour.isValid()) return;
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    setAutoFillBackground(true);
}

// The name follows the path directly, so GetDefsPath has to supply the separator. User 3 and a
// window named "frmX" give "3_frmX.ini". A window without an object name uses its class name, so
// unnamed windows of one class share a file.
QString TContentForm::GridLayoutFile(int userId) const {
    const QString name =
        objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
    return m_dataModule.GetDefsPath() + QString::number(userId) + QLatin1Char('_') + name +
           QStringLiteral(".ini");
}

void TContentForm::SaveGridLayouts() {
    const QList<kv::ui::TDBGrid*> grids = findChildren<kv::ui::TDBGrid*>();
    // The value -2 marks a window whose layouts were never restored; writing then would replace
    // stored layouts with the defaults. The file belongs to m_layoutUser, not the current user,
    // which is how showEvent saves for the user who has left.
    if (grids.isEmpty() || m_layoutUser == -2) return;
    kv::TMyIniFile ini(GridLayoutFile(m_layoutUser));
    for (int i = 0; i < grids.size(); ++i) {
        // An unnamed grid is known by its position among all the grids: the second one found
        // becomes "Grid1". RestoreGridLayouts must build the same names, and adding a grid ahead
        // of it shifts them.
        const QString section =
            grids[i]->objectName().isEmpty() ? QStringLiteral("Grid%1").arg(i) : grids[i]->objectName();
        grids[i]->SaveLayout(ini, section);
    }
    ini.UpdateFile();
}

void TContentForm::RestoreGridLayouts() {
    const QList<kv::ui::TDBGrid*> grids = findChildren<kv::ui::TDBGrid*>();
    // Returns before m_layoutUser is set, so a window that gets its grids later is still restored
    // at its next showing.
    if (grids.isEmpty()) return;
    m_layoutUser = m_dataModule.UserID;
    const kv::TMyIniFile ini(GridLayoutFile(m_layoutUser));
    for (int i = 0; i < grids.size(); ++i) {
        const QString section =
            grids[i]->objectName().isEmpty() ? QStringLiteral("Grid%1").arg(i) : grids[i]->objectName();
        // A grid with no stored section keeps the layout it was built with.
        if (ini.SectionExists(section)) grids[i]->RestoreLayout(ini, section);
    }
}

// ---- closing with unsaved work

namespace {
// The data sets of the window's grids and binders (each once).
QList<kv::DataSet*> editedDataSets(const QObject* form) {
    // A data set may be under a binder and a grid at once; listing it once keeps DiscardChanges
    // from cancelling it twice.
    QList<kv::DataSet*> all;
    for (kv::ui::TDataBinder* b : form->findChildren<kv::ui::TDataBinder*>())
        if (b->dataSet() && !all.contains(b->dataSet())) all << b->dataSet();
    for (kv::ui::TDBGrid* g : form->findChildren<kv::ui::TDBGrid*>())
        if (g->dataSet() && !all.contains(g->dataSet())) all << g->dataSet();
    return all;
}
} // namespace

// Looks for text pending in a binder, then for a cell editor open on a row in edit, then for a
// modified data set. A row merely put in edit, with no editor open and nothing changed, does not
// count.
bool TContentForm::HasUnsavedChanges() {
    for (kv::ui::TDataBinder* b : findChildren<kv::ui::TDataBinder*>())
        if (b->pending()) return true;
    for (kv::ui::TDBGrid* g : findChildren<kv::ui::TDBGrid*>()) {
        kv::DataSet* ds = g->dataSet();
        if (g->currentEditor() && ds && ds->active() && ds->isEditing()) return true;
    }
    for (kv::DataSet* ds : editedDataSets(this))
        if (ds->active() && ds->isEditing() && ds->modified()) return true;
    return false;
}

QString TContentForm::DiscardQuestion() const {
    return QStringLiteral("Quer sair e perder as alterações?");
}

void TContentForm::DiscardChanges() {
    // Editors close first, so that none is left to write its text into a row already cancelled.
    for (kv::ui::TDBGrid* g : findChildren<kv::ui::TDBGrid*>()) g->cancelEditor();
    for (kv::DataSet* ds : editedDataSets(this)) {
        try {
            if (ds->active() && ds->isEditing()) ds->cancel();
        } catch (const std::exception&) {
            // A row that cannot be put back is closed with its window's data.
        }
    }
}

// Work under way refuses even after an earlier Yes. The answer is also kept when there was nothing
// to lose, and it stands until done() or ForgetCloseAnswer clears it.
bool TContentForm::CanClose() {
    if (CloseRefused()) return false;
    if (m_closeAnswered) return true;
    if (HasUnsavedChanges() && !AskBeforeClose()) return false;
    m_closeAnswered = true;
    return true;
}

bool TContentForm::AskBeforeClose() {
    return kv::ConfirmBox(DiscardQuestion());
}

void TContentForm::done(int result) {
    // A save leaves nothing to lose; every other way out passes the rule.
    if (result != QDialog::Accepted) {
        // Returning here leaves the window open with its edits, because QDialog::done is not
        // reached. A window already hidden is not asked about, but its changes are still dropped.
        if (!isHidden() && !CanClose()) return;
        DiscardChanges();
    }
    // The Yes was for this closing; the next opening starts without one.
    m_closeAnswered = false;
    SaveGridLayouts();
    QDialog::done(result);
}

void TContentForm::closeEvent(QCloseEvent* e) {
    // isHidden() is the window's own hidden state. Unlike a test on isVisible(), it does not take
    // a window for closed just because the tab around it is not shown.
    if (isHidden()) {
        e->accept();
        return;
    }
    // reject() runs done() and whatever follows from it, which may destroy the window; the guarded
    // pointer tells whether it can still be asked.
    const QPointer<TContentForm> self(this);
    reject();
    if (self && !isHidden())
        e->ignore();
    else
        e->accept();
}

bool AskWindowsToClose(const QList<QWidget*>& windows) {
    QList<QWidget*> asked;
    for (QWidget* w : windows) {
        auto* form = qobject_cast<TContentForm*>(w);
        if (!form || form->isHidden()) continue;
        if (!form->CanClose()) {
            // The refusing window stored no answer, so only the ones asked before it need theirs
            // cleared. Windows of other classes and hidden ones are passed over.
            ForgetCloseAnswers(asked);
            return false;
        }
        asked << w;
    }
    return true;
}

void ForgetCloseAnswers(const QList<QWidget*>& windows) {
    for (QWidget* w : windows)
        if (auto* form = qobject_cast<TContentForm*>(w)) form->ForgetCloseAnswer();
}

// The order matters: width, then height, then position, and saveBoundsOnce last, so that the
// bounds kept are those after fitting.
void TContentForm::showEvent(QShowEvent* e) {
    // Another user since the last showing: the previous user's layouts are kept first.
    if (m_layoutUser != m_dataModule.UserID) {
        SaveGridLayouts();
        RestoreGridLayouts();
    }
    // Narrower than its ribbon or its content, a window would hide commands or squeeze its
    // boxes behind a sideways scroll bar: it widens to show them (its content beside the
    // scroll bar it may need to go down), as far as the screen allows.
    if (isWindow() && !isMaximized()) {
        const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
        const int conteudo = m_bodyScroll->sizeHint().width() +
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // With a widest ribbon page of 900, content of 600 plus a 17 pixel scroll bar and no
        // margins, need is 900; a window 700 wide grows to it, or to 800 on a screen 800 wide.
        // Windows already wide enough are not narrowed.
        int need = std::max(dxRibbon1 ? dxRibbon1->widestPage() : 0, conteudo) + m.left() + m.right();
        if (const QScreen* s = screen()) need = std::min(need, s->availableGeometry().width());
        if (width() < need) resize(need, height());
    }
    // No window opens taller than the screen: what does not fit scrolls under the ribbon.
    if (isWindow() && !isMaximized())
        if (const QScreen* s = screen()) {
            const QSize frame = frameGeometry().size() - geometry().size();
            const QSize fit = FitToScreen(size(), s->availableGeometry(), frame);
            if (fit != size()) resize(fit);
        }
    // A window of its own that nobody placed opens centred on the window it came from
    // (else on the screen), inside the screen.
    if (isWindow() && !parentWidget() && !testAttribute(Qt::WA_Moved) && !isMaximized()) {
        const QWidget* owner = QApplication::activeWindow();
        const QScreen* s = screen();
        const QRect screenArea = s ? s->availableGeometry() : QRect();
        const QRect area = owner && owner != this ? owner->frameGeometry() : screenArea;
        if (area.isValid()) {
            // The frame's size is used because move() places the frame, title bar included.
            QRect r(QPoint(0, 0), frameGeometry().size());
            r.moveCenter(area.center());
            if (screenArea.isValid()) {
                // std::clamp needs its upper limit at or above the lower one, hence the max. A
                // window 2000 wide on a screen from 0 to 1920 would give -80, so the limit becomes
                // 0 and the left edge stays in sight.
                r.moveLeft(
                    std::clamp(r.left(), screenArea.left(),
                               std::max(screenArea.left(), screenArea.x() + screenArea.width() - r.width())));
                r.moveTop(std::clamp(
                    r.top(), screenArea.top(),
                    std::max(screenArea.top(), screenArea.y() + screenArea.height() - r.height())));
            }
            move(r.topLeft());
        }
    }
    saveBoundsOnce();
    QDialog::showEvent(e);
}

void TContentForm::paintEvent(QPaintEvent* e) {
    saveBoundsOnce();
    QDialog::paintEvent(e);
}

void TContentForm::keyPressEvent(QKeyEvent* e) {
    // Esc closes a modal window only; a hosted one stays open.
    if (e->key() == Qt::Key_Escape && !IsShownModal()) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}
