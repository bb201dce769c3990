#pragma once

class QDialog;
class QDialogButtonBox;
class QTableWidget;

namespace kv {

// "OK" / "Cancelar" wired to the dialog's accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// A read-only list of rows to pick one from: whole rows selected, alternate colours,
// no row numbers.
void SetupPickList(QTableWidget* grid);

} // namespace kv
