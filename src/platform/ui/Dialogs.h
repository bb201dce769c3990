#pragma once

class QDialog;
class QDialogButtonBox;
class QMenu;
class QString;
class QTableWidget;
class QToolButton;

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

} // namespace kv
