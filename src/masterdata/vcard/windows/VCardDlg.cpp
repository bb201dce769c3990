/*
 * Asks for a vCard file and hands it to the import or export of the entity data set. Both dialogs
 * come from one helper; an empty file name stands for a cancelled dialog, and the callers stop on
 * it before touching any data.
 */
#include "masterdata/vcard/windows/VCardDlg.h"

#include "masterdata/vcard/engine/EntidadeVCard.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/Dialogs.h"

#include <QFileDialog>

namespace kv {

namespace {

QString runFileDialog(QWidget* parent, const QString& title, const QString& filter, bool save) {
    // Only saving starts in the folder kept under the key vcard and updates it once a file is
    // chosen; opening passes no folder.
    QFileDialog dialog(parent, title, save ? SaveFolderFor(QStringLiteral("vcard")) : QString(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(kVCardExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    if (save) RememberSaveFolder(QStringLiteral("vcard"), dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString OpenVCardFileDlg(QWidget* parent) {
    return runFileDialog(parent, kVCardOpenTitle, kVCardOpenFilter, false);
}

QString SaveVCardFileDlg(QWidget* parent) {
    return runFileDialog(parent, kVCardSaveTitle, kVCardSaveFilter, true);
}

bool LoadEntidadeFromVCardDlg(QWidget* parent, FibDataSet& dataSet) {
    const QString file = OpenVCardFileDlg(parent);
    if (file.isEmpty()) return false;
    // No locateId is passed, so an existing entity is searched for in the data set's own rows. A
    // refused update also gives false.
    return LoadEntidadeFromVCard(file, dataSet).status == VCardImportStatus::Gravado;
}

bool SaveEntidadeToVCardDlg(QWidget* parent, DataSet& dataSet) {
    const QString file = SaveVCardFileDlg(parent);
    if (file.isEmpty()) return false;
    try {
        SaveEntidadeToVCard(dataSet, file);
    } catch (const EFOpenError& e) {
        ReportError(e.message());
        return false;
    }
    return true;
}

} // namespace kv
