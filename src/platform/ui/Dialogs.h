#pragma once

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

} // namespace kv
