#pragma once

#include <QDialog>
#include <QRect>
#include <exception>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class TMyDM;

namespace kv {
class DataSet;
}
namespace kv::ui {
class TDataBinder;
class TDataSetActions;
class TRibbonBar;
class TRibbonGroup;
class TGridViewOptions;
class TDBGrid;
} // namespace kv::ui

// Where a window maximised while modal goes: the main window's work area when that is
// wider than 800 or taller than 600 pixels; none (a plain maximise) otherwise.
std::optional<QRect> ModalMaximizeBounds(const QRect& workArea);
// Places the window over the work area by that rule, or maximises it.
void SetBoundsToWorkArea(QWidget* form, const QRect& workArea);

// The size a window opens at: what it wants, no taller than the screen's available area
// less its frame. Its width is the one it was given or its ribbon's (never wider than the
// screen: see showEvent), and its content asks for little, so widths fit as they are.
QSize FitToScreen(const QSize& wanted, const QRect& available, const QSize& frame);

// Puts the core's order and filter routines (SetDataSetOrder, ApplyGridFilter) behind
// every grid; done by the first content window, and by anyone needing it sooner.
void InstallGridServices();

// The base of every content window: a ribbon over the window's body, the bounds it had
// when first made or painted, and the behaviour of maximise and minimise while modal.
// Closing hides the window (a hosted window's tab goes with it, through the hoster).
class TContentForm : public QDialog {
    Q_OBJECT
public:
    // The window works over `dm`, which outlives it.
    explicit TContentForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TContentForm() override;

    // The window's ribbon; made on first use. When a subclass names its own ribbon
    // "dxRibbon1" among its children, that one is taken.
    TMyDM& DataModule() const { return m_dataModule; }

    kv::ui::TRibbonBar* Ribbon();
    kv::ui::TRibbonBar* dxRibbon1 = nullptr;
    // The page of the ribbon the base's bars live on.
    kv::ui::TRibbonGroup* AddBar(const QString& title);
    // The ribbon's "Vistas" page bound to a grid (which then offers advanced mode). The
    // colour scheme chosen there is the user's, for every window from then on.
    kv::ui::TGridViewOptions* AddVistasPage(kv::ui::TDBGrid* grid);
    // A ribbon colour scheme chosen: the user's, for every window from then on.
    void RememberColorScheme(int scheme);
    // The area below the ribbon where subclasses put their content; it scrolls under the
    // ribbon when the window is smaller than it.
    QWidget* Body() const { return m_body; }
    QScrollArea* BodyScroll() const { return m_bodyScroll; }
    QVBoxLayout* BodyLayout() const { return m_bodyLayout; }

    QRect SavedBounds;
    bool BoundsSaved = false;
    // The menu id of the window (its help context): rights are asked with it.
    int HelpContext = 0;

    // Shown modally; the answer is the dialog's result (QDialog::Accepted/Rejected).
    int ShowModal();
    bool IsShownModal() const;

    // The system commands that matter while modal. False: default handling.
    enum class SysCommand { Maximize, Minimize, Restore };
    bool HandleSysCommand(SysCommand command);

    // The main window's work area for a modal maximise; the main window sets it
    // (without one, the largest main window's central area, if any).
    using WorkAreaProvider = std::function<std::optional<QRect>()>;
    static WorkAreaProvider SetWorkAreaProvider(WorkAreaProvider provider);
    static std::optional<QRect> WorkArea();

    // The layouts of the window's grids, per user: "<defs>/<user>_<window>.ini", one
    // section per grid (its object name). Restored when first shown for a user (the
    // previous user's saved first), saved under that user when the window closes.
    QString GridLayoutFile(int userId) const;
    void SaveGridLayouts();
    void RestoreGridLayouts();

    // ---- closing with unsaved work: one rule for every window that edits. Every way
    // out that is not a save (its "Sair", the tab's ×, Ctrl+F4, Esc where it closes, a
    // change of user or company, the program's quit) passes CanClose; No keeps the
    // window and what was typed, Yes drops it and the window opens clean next time.
    //
    // What a close would lose now. The base: a data set under a binder or a grid of the
    // window that is being changed (a value typed, a cell editor open on a row in edit).
    virtual bool HasUnsavedChanges();
    // The question asked first ("Quer sair e perder as alterações?" unless the window
    // has its own).
    virtual QString DiscardQuestion() const;
    // Asked when a close would lose something; true lets the window close. The base asks
    // DiscardQuestion(); a window that can save first asks its own (save, discard, stay).
    virtual bool AskBeforeClose();
    // Work under way that must end first (a save): the close is refused, silently.
    virtual bool CloseRefused() { return false; }
    // The window lets its work go: cell editors closed without writing, rows and records
    // in edit cancelled. Run on every close that is not a save.
    virtual void DiscardChanges();
    // Whether the window may close now (the question, when something would be lost). A
    // Yes holds until the window closes or ForgetCloseAnswer: the program's quit asks
    // every window before its own question and closes them after it.
    bool CanClose();
    void ForgetCloseAnswer() { m_closeAnswered = false; }

public slots:
    void done(int result) override;

protected:
    // The rights guards of a window's records, by its menu id: insert needs Cria,
    // change Altera, delete Elimina and then a confirmation. A refusal aborts the
    // operation silently (the checker has already told the user).
    void GuardInsert();
    void GuardEdit();
    void GuardDelete();
    // Hooks the three guards on a data set's before-insert, -edit and -delete.
    void InstallRecordGuards(kv::DataSet* dataSet);
    // An action list of the window: the editors write their text first and the
    // recorded database error is cleared; failures are reported by ReportActionError.
    void WireRecordActions(kv::ui::TDataSetActions* actions, kv::ui::TDataBinder* binder);
    // A database failure is recorded (and shown once) by the data module; anything
    // else is shown in an error box.
    void ReportActionError(const std::exception& e);
    // The bars "Registo" (insert, save, change, cancel, delete) and "Navegação" (the
    // four moves) over an action list.
    kv::ui::TRibbonGroup* AddRegistoBar(kv::ui::TDataSetActions* actions);
    kv::ui::TRibbonGroup* AddNavegacaoBar(kv::ui::TDataSetActions* actions);

    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // A close goes through done() even for a window hosted on a tab not shown (Qt's
    // dialog would hide it without asking).
    void closeEvent(QCloseEvent* e) override;

private:
    friend class TRecordWindowSetup; // wires the record windows' data set and actions
    void saveBoundsOnce();
    void applyLook();

    TMyDM& m_dataModule;
    QWidget* m_body;
    QScrollArea* m_bodyScroll;
    QVBoxLayout* m_bodyLayout;
    QVBoxLayout* m_outer;
    int m_modalDepth = 0;
    bool m_handlingState = false;
    int m_layoutUser = -2; // the user whose grid layouts are in place
    bool m_closeAnswered = false;
};

// Asks every open window that edits whether it may close (the hosted ones and those of
// their own), in turn; false at the first No, after which none keeps an earlier Yes.
bool AskWindowsToClose(const QList<QWidget*>& windows);
// The Yes answers of those windows forgotten (the program's quit was called off).
void ForgetCloseAnswers(const QList<QWidget*>& windows);
