#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>

namespace kv {

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void SetupPickList(QTableWidget* grid) {
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
}

QToolButton* MenuButton(const QString& caption, QMenu* menu) {
    auto* b = new QToolButton;
    b->setText(caption);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

namespace {

QHash<QString, QString>& saveFolders() {
    static QHash<QString, QString> folders;
    return folders;
}

} // namespace

QString SaveFolderFor(const QString& kind) {
    // The first of these that exists: a missing folder would be taken for a file name.
    for (const QString& folder :
         {saveFolders().value(kind), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
          QDir::homePath()})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return QDir::homePath();
}

void RememberSaveFolder(const QString& kind, const QString& file) {
    if (!file.isEmpty()) saveFolders().insert(kind, QFileInfo(file).absolutePath());
}

} // namespace kv
