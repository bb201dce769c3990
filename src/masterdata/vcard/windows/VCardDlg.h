#pragma once

// The vCard file dialogs of the entity record windows and the import and export they
// start.

#include <QString>

class QWidget;

namespace kv {

class DataSet;
class FibDataSet;

// "Abrir ficheiro vCard": an existing .vcf file; empty on cancel.
QString OpenVCardFileDlg(QWidget* parent);
// "Guardar ficheiros vCard": the file to write, ".vcf" added when the name has no
// extension; empty on cancel.
QString SaveVCardFileDlg(QWidget* parent);

// Chooses a card file and imports it into the entity data set; false on cancel or
// when nothing was saved (the reason was shown).
bool LoadEntidadeFromVCardDlg(QWidget* parent, FibDataSet& dataSet);
// Chooses a file and writes the current entity row to it; false on cancel or failure
// (the failure was shown).
bool SaveEntidadeToVCardDlg(QWidget* parent, DataSet& dataSet);

} // namespace kv
