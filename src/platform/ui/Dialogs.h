#pragma once

#include <atomic>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QMenu;
class QString;
class QTableWidget;
class QToolButton;
class QWidget;

namespace kv {

// "OK" / "Cancelar" wired to the dialog's accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// A read-only list of rows to pick one from: whole rows selected, alternate colours,
// no row numbers.
void SetupPickList(QTableWidget* grid);

// A text button that pops its menu at once.
QToolButton* MenuButton(const QString& caption, QMenu* menu);

// Where a save dialog of a kind of file ("exportacao", "pdf", ...) starts: the last
// folder the user saved that kind in during the run, else Documents, else home; never
// the program's working folder.
QString SaveFolderFor(const QString& kind);
void RememberSaveFolder(const QString& kind, const QString& file);

// Runs `work` on a thread of its own while the window waits, blocked, under the busy
// cursor and, when `text` is given, a modal box with that text and a busy bar: a slow
// server never freezes the screen. `work` must not touch widgets nor report messages.
void RunWhileWaiting(QWidget* parent, const QString& text, const std::function<void()>& work);

// What a work run by RunWithProgress tells the window and learns from it; both sides
// may use it from their own thread.
class WaitProgress {
public:
    // Bytes or steps done of `total` (0 while the total is unknown).
    void Report(long long done, long long total) {
        m_done = done;
        m_total = total;
    }
    bool Cancelled() const { return m_cancelled; }

    long long Done() const { return m_done; }
    long long Total() const { return m_total; }
    void Cancel() { m_cancelled = true; }

private:
    std::atomic<long long> m_done{0}, m_total{0};
    std::atomic<bool> m_cancelled{false};
};

// As RunWhileWaiting, with a bar that follows what `work` reports and a "Cancelar"
// button that sets its Cancelled(); the work decides how soon it stops. Nothing but the
// box takes clicks meanwhile. True unless the user cancelled.
bool RunWithProgress(QWidget* parent, const QString& text, const std::function<void(WaitProgress&)>& work);

} // namespace kv
