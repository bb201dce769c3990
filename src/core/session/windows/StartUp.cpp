#include "core/session/windows/StartUp.h"

#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/SavedFilterApplier.h"
#include "core/session/engine/MainModule.h"
#include "core/session/windows/DBUpgradeDlg.h"
#include "core/session/windows/LoginDlg.h"
#include "core/session/windows/SelectEmpresaDlg.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/TerminationSignals.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QProgressDialog>

std::unique_ptr<QMainWindow> TStartUp::Run(TMyDM& dm, const QStringList& args, const QString& homeDir) {
    // A first run builds the databases, which takes a while: a window shows how far it
    // got. It appears only when something is created.
    std::unique_ptr<QProgressDialog> building;
    dm.setupProgress = [&building](const QString& step, int done, int total) {
        if (!building) {
            building = std::make_unique<QProgressDialog>();
            building->setWindowTitle(QStringLiteral("Primeira utilização"));
            building->setCancelButton(nullptr);
            building->setMinimumDuration(0);
            building->setMinimumWidth(420);
            building->setWindowModality(Qt::ApplicationModal);
        }
        building->setLabelText(step + QStringLiteral("…"));
        building->setMaximum(total);
        building->setValue(done);
        if (!building->isVisible()) building->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const bool initialized = dm.InitializeDataModule(args, homeDir);
    dm.setupProgress = nullptr;
    building.reset();
    if (!initialized) return nullptr;

    InstallUpgradeWindow(dm);
    const bool upgraded = upgradeGeneral ? upgradeGeneral(dm) : dm.upgradeDatabase(dm.MainDatabase(), true);
    if (!upgraded) return nullptr;

    const bool loggedIn = login ? login(dm) : TLoginForm(dm).Execute();
    if (!loggedIn) return nullptr;

    // "e=" opens that company without the chooser and without falling back to it.
    bool open = false;
    if (!dm.Empresa.isEmpty())
        open = dm.InitEmpresa(dm.Empresa);
    else
        open = chooseCompany ? chooseCompany(dm) : TSelectEmpresaForm(dm).Execute();
    if (!open) return nullptr;

    // The menus of saved filters apply them through the grid filters; every grid sorts
    // and filters through the data-set routines.
    kv::InstallSavedFilterApplier();
    InstallGridServices();
    std::unique_ptr<QMainWindow> main =
        createMainWindow ? createMainWindow(dm) : std::make_unique<TMainForm>(dm);
    return main;
}

int RunKelvamar(int argc, char** argv) {
    QApplication app(argc, argv);
    kv::ui::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("KelvamarOBRAS"));
    QApplication::setApplicationDisplayName(
        QStringLiteral("Kelvamar v10 Obras - Gestão Comercial Integrada"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    int rc = 0;
    {
        TMyDM dm;
        TStartUp road;
        // A logout or shutdown before the main window ends the run; after it, closes the
        // main window as "Sair" does, without asking. Taken again once the window stands:
        // the engine's own handlers came with the first attachment.
        kv::ui::HandleTerminationSignals([] { QCoreApplication::exit(0); });
        std::unique_ptr<QMainWindow> main = road.Run(dm, args);
        if (main) {
            kv::ui::HandleTerminationSignals([w = main.get()] {
                if (auto* form = qobject_cast<TMainForm*>(w)) {
                    form->terminate();
                } else {
                    w->close();
                    QCoreApplication::quit();
                }
            });
            main->show();
            rc = app.exec();
        }
        main.reset();
        dm.Shutdown();
    }
    kv::db::shutdownClient();
    return rc;
}
