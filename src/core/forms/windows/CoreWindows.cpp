/*
 * Connects the core's engines to their windows at program start. The engines receive callbacks for
 * message boxes, attachments and help, and the remaining calls register the windows' own openers.
 * Callbacks that would show a widget check for a running QApplication when they are called, not
 * when they are installed.
 */
#include "core/forms/windows/CoreWindows.h"

#include "core/common/engine/Anexos.h"
#include "core/companies/windows/DefGeralDlg.h"
#include "core/companies/windows/EmpresasDlg.h"
#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/FreeReports.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/richtext/windows/TextEditorForm.h"
#include "core/shell/engine/Help.h"
#include "core/sqltools/windows/QueryBuilderDlg.h"
#include "core/users/windows/UserDlg.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>

namespace {

// The cast gives null both without an application object and with a plain QCoreApplication, where
// widgets cannot be created.
bool widgetsRunning() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void installAnexosDialogs() {
    kv::AnexosService::Dialogs d;
    d.chooser = [](const QString& startFolder, const QString& filter) {
        // An empty name is also what the file dialog returns when the user cancels, so callers
        // need no extra case.
        if (!widgetsRunning()) return QString();
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), startFolder, filter);
    };
    d.opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    d.memoEditor = [](const QString& caption, QString& text) {
        if (!widgetsRunning()) return false;
        TMemoEditForm* box = EnsureMemoEditForm();
        return box && box->ExecuteText(caption, text);
    };
    kv::AnexosService::SetDefaultDialogs(std::move(d));
}

} // namespace

void RegisterCoreWindows() {
    kv::InstallMessageBoxes();
    installAnexosDialogs();
    kv::SetHelpOpener([](const QUrl& page) { return QDesktopServices::openUrl(page); });
    InstallGridServices();
    RegisterUserDlgForm();
    RegisterEmpresasDlgForm();
    RegisterDefGeralForm();
    kv::RegisterQueryBuilderOpener();
    RegisterFreeReports();
    RegisterTextEditor();
}
