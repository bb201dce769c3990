/*
 * Small builders for dialog widgets, a memory of the last save folder per kind of file, and two
 * ways to run slow work away from the GUI thread. Both runners take the same path: busy cursor and
 * box, a worker thread, a local event loop that keeps the window painted, a quit posted by the
 * worker once the work returns, then a join. Everything but the work itself runs on the calling
 * thread, which has to be the GUI thread.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <thread>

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

// Kept in memory only, so the remembered folders last until the program ends.
QHash<QString, QString>& saveFolders() {
    static QHash<QString, QString> folders;
    return folders;
}

} // namespace

// A kind not saved yet gives an empty string here, which is skipped, and the search goes on to
// Documents.
QString SaveFolderFor(const QString& kind) {
    // The first of these that exists: a missing folder would be taken for a file name.
    for (const QString& folder :
         {saveFolders().value(kind), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
          QDir::homePath()})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return QDir::homePath();
}

void RememberSaveFolder(const QString& kind, const QString& file) {
    // Keeps the folder and not the file: "/home/u/a.pdf" is remembered as "/home/u". An empty name
    // leaves the earlier folder in place.
    if (!file.isEmpty()) saveFolders().insert(kind, QFileInfo(file).absolutePath());
}

void RunWhileWaiting(QWidget* parent, const QString& text, const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QProgressDialog> box;
    if (!text.isEmpty()) {
        box = std::make_unique<QProgressDialog>(text, QString(), 0, 0, parent);
        box->setWindowTitle(QStringLiteral("Aguarde"));
        box->setWindowModality(Qt::WindowModal);
        box->setMinimumDuration(0);
        box->setCancelButton(nullptr);
        box->show();
    }
    QEventLoop waiting;
    std::thread worker([&] {
        work();
        // Queued, so the quit runs as an event of the waiting loop. Work that ends before exec()
        // starts still stops it, where a direct quit would be lost.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Only painting and timers meanwhile: no click reaches a window that waits.
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    // The join must come before the return: the thread uses locals of this function by reference,
    // and destroying a std::thread not yet joined ends the program.
    worker.join();
    box.reset();
    QApplication::restoreOverrideCursor();
}

bool RunWithProgress(QWidget* parent, const QString& text, const std::function<void(WaitProgress&)>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WaitProgress progress;
    QProgressDialog box(text, QStringLiteral("Cancelar"), 0, 0, parent);
    box.setWindowTitle(QStringLiteral("Aguarde"));
    // Application-modal: the box's button is the one thing that takes a click.
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(0);
    // Without these two the box would reset and hide on reaching its maximum, while the work may
    // still be running.
    box.setAutoClose(false);
    box.setAutoReset(false);
    QObject::connect(&box, &QProgressDialog::canceled, [&] {
        // Only raises the flag; the loop below goes on until the work returns by itself.
        progress.Cancel();
        box.setLabelText(QStringLiteral("A cancelar…"));
    });
    QTimer follow;
    // The worker only writes atomics; this timer reads them on the GUI thread, ten times a second.
    QObject::connect(&follow, &QTimer::timeout, [&] {
        const long long total = progress.Total(), done = progress.Done();
        if (total <= 0) return;
        // In thousandths: a byte count overflows the bar's int.
        box.setRange(0, 1000);
        // 3 of 4 million bytes give 750. The bound holds the bar at 1000 when more is reported
        // than the total.
        box.setValue(int(qBound(0LL, done * 1000 / total, 1000LL)));
    });
    follow.start(100);
    box.show();
    QEventLoop waiting;
    std::thread worker([&] {
        work(progress);
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // User input is let in here, unlike in RunWhileWaiting, or the cancel button could not be
    // clicked.
    waiting.exec();
    worker.join();
    follow.stop();
    QApplication::restoreOverrideCursor();
    return !progress.Cancelled();
}

} // namespace kv
