/*
 * Registers openers that create, keep and run windows by key. An opening looks up the kept entry,
 * drops a window made over another data module, then runs the window through the current form
 * hoster or on its own. A kept window is reused by later openings for as long as it exists.
 */
#include "core/windows/WindowRegistry.h"

#include "core/session/MainModule.h"
#include "core/shell/Commands.h"
#include "core/shell/FormHoster.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <memory>

namespace {

struct Kept {
    // Becomes null by itself when the window is destroyed elsewhere, so the next opening creates a
    // new one.
    QPointer<QWidget> window;
    TMyDM* dm = nullptr;
};

QHash<QString, Kept>& keptWindows() {
    static QHash<QString, Kept> kept;
    return kept;
}

} // namespace

QWidget* RegisteredWindow(const QString& key) {
    return keptWindows().value(key).window;
}

bool RegisterWindowOpener(const QString& key, const QString& formClass, TWindowLifetime lifetime, bool hosted,
                          TWindowFactory create, TWindowRun run) {
    return kv::CommandRegistry::instance().registerOpener(
        key, kv::CommandRegistry::SimpleOpener([=](const kv::TCommand&) {
            TMyDM* dm = CurrentDataModule();
            if (!dm) return;
            // Indexing adds an empty entry on the first opening. The delete below also clears the
            // QPointer, so the code after it sees no window.
            Kept& kept = keptWindows()[key];
            // A window made over another data module (a new run in the same process) goes.
            if (kept.window && kept.dm != dm) delete kept.window.data();
            const auto keep = [&](QWidget* window) {
                kept.window = window;
                kept.dm = dm;
                if (lifetime == TWindowLifetime::PerCompany) dm->DropWithCompany(window);
            };
            if (lifetime != TWindowLifetime::PerOpening && hosted) {
                if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
                    QPointer<QWidget> window = kept.window;
                    // A false answer ends the opening: nothing is kept and run is not called.
                    if (!hoster->AddForm(
                            formClass, window, [&] { return create(*dm, nullptr); }, -1, QString(), false))
                        return;
                    keep(window);
                    run(window);
                    return;
                }
            }
            QWidget* owner = QApplication::activeWindow();
            // For example, a PerCompany key with nothing kept and no active window gets a
            // temporary window, deleted once run returns; with one kept, that one is run again.
            if (lifetime == TWindowLifetime::PerOpening || (!kept.window && !owner)) {
                // Nothing to keep it under: a window for this opening only.
                const std::unique_ptr<QWidget> window(create(*dm, owner));
                run(window.get());
                return;
            }
            if (!kept.window) keep(create(*dm, owner));
            run(kept.window);
        }));
}
