/*
 * Maps keys to window factories and decides, at each opening, whether to reuse a kept window or
 * make another. Opening a registered command leads through its opener to ensure(), which returns a
 * hosted, kept or single-use window, and then to the registered run function. Record windows have
 * their own table by kind but share the table of kept windows. Company hooks are a separate
 * ordered list, run when a company opens or its user changes. The tables are plain process-wide
 * statics without locking, so they belong to the GUI thread.
 */
#include "core/forms/windows/WindowRegistry.h"
#include "core/forms/windows/WindowRegistryWalk.h"

#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/FormHoster.h"
#include "platform/data/Messages.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <memory>

namespace {

struct Registration {
    QString formClass;
    TWindowLifetime lifetime = TWindowLifetime::PerOpening;
    bool hosted = false;
    TWindowFactory create;
    TWindowRunWithArgument run;
};

// Both pointers turn null by themselves when their object is destroyed, so a window deleted
// elsewhere is simply made again at the next opening.
struct Kept {
    QPointer<QWidget> window;
    QPointer<TMyDM> dm;
};

// The kept window goes when it was made over another data module: deleted while that one
// lives, let go as it is when it is gone.
void dropIfOtherModule(Kept& kept, TMyDM& dm) {
    if (!kept.window || kept.dm == &dm) return;
    if (kept.dm) delete kept.window.data();
    kept.window = nullptr;
}

QWidget* keepWindow(Kept& kept, QWidget* window, TMyDM& dm, TWindowLifetime lifetime) {
    kept.window = window;
    kept.dm = &dm;
    // The data module is told of the window too, so that it goes with the company.
    if (lifetime == TWindowLifetime::PerCompany) dm.DropWithCompany(window);
    return window;
}

// A static inside the function is built on first use, so windows can register from static
// initialisers in any order.
QHash<QString, Registration>& registrations() {
    static QHash<QString, Registration> registered;
    return registered;
}

// One table serves opener keys, the kinds given to KeptWindow() and record kinds, the last under a
// "record:" prefix, so names must not clash.
QHash<QString, Kept>& keptWindows() {
    static QHash<QString, Kept> kept;
    return kept;
}

struct TabLook {
    QString caption; // empty: the window's own title
    int image = -1;
};

// The hosted window's entry comes first, then the command's tab caption; with neither, the caption
// stays empty.
TabLook tabLookOf(const QString& key) {
    if (const kv::THostedWindow* w = kv::FindHostedWindow(key))
        return {QString::fromUtf8(w->caption), w->image};
    const kv::TCommand* c = kv::CommandRegistry::instance().commandByOpener(key);
    if (c && c->tabCaption) return {QString::fromUtf8(c->tabCaption), c->image};
    return {};
}

// The window kept for the key, made when there is none. `forOpening` receives a window
// made for one opening only (nothing to keep it under); null otherwise.
QWidget* ensure(const QString& key, const Registration& r, TMyDM& dm, std::unique_ptr<QWidget>* forOpening) {
    Kept& kept = keptWindows()[key];
    // A window made over another data module (a new run in the same process) goes.
    dropIfOtherModule(kept, dm);
    const auto keep = [&](QWidget* window) { return keepWindow(kept, window, dm, r.lifetime); };
    // Hosting needs both a lasting window and a current hoster; without a hoster, the window opens
    // on its own as if it were not hosted.
    if (r.lifetime != TWindowLifetime::PerOpening && r.hosted) {
        if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
            const TabLook look = tabLookOf(key);
            // What this holds after AddForm() is what gets kept; when AddForm() fails, nothing is
            // recorded.
            QPointer<QWidget> window = kept.window;
            if (!hoster->AddForm(
                    r.formClass, window, [&] { return r.create(dm, nullptr); }, look.image, look.caption,
                    false))
                return nullptr;
            return keep(window);
        }
    }
    QWidget* owner = QApplication::activeWindow();
    // Besides single-use windows, this takes in a lasting one that has not been made yet while no
    // window is active to own it.
    if (r.lifetime == TWindowLifetime::PerOpening || (!kept.window && !owner)) {
        // Nothing to keep it under: a window for this opening only.
        if (!forOpening) return nullptr;
        forOpening->reset(r.create(dm, owner));
        return forOpening->get();
    }
    if (!kept.window) keep(r.create(dm, owner));
    return kept.window;
}

} // namespace

// Looks only: nothing is created, and no entry is added for an unknown key.
QWidget* RegisteredWindow(const QString& key) {
    return keptWindows().value(key).window;
}

bool HasRegisteredWindow(const QString& key) {
    return registrations().contains(key);
}

bool RegisterWindowOpener(const QString& key, const QString& formClass, TWindowLifetime lifetime, bool hosted,
                          TWindowFactory create, TWindowRun run) {
    // Wraps a run function that takes no argument, so the table holds a single form.
    return RegisterWindowOpener(
        key, formClass, lifetime, hosted, std::move(create),
        TWindowRunWithArgument([run](QWidget* window, const QString&) { run(window); }));
}

bool RegisterWindowOpener(const QString& key, const QString& formClass, TWindowLifetime lifetime, bool hosted,
                          TWindowFactory create, TWindowRunWithArgument run) {
    // Registering a key again replaces its entry. The opener captures just the key and looks the
    // entry up when it runs, so it follows later changes.
    registrations().insert(key, {formClass, lifetime, hosted, std::move(create), std::move(run)});
    return kv::CommandRegistry::instance().registerOpener(
        key, kv::CommandRegistry::Opener([key](const kv::TCommand&, const QString& argument) {
            TMyDM* dm = CurrentDataModule();
            const auto it = registrations().constFind(key);
            if (!dm || it == registrations().cend()) return;
            // A copy: the window may register or drop windows while it runs.
            const Registration r = it.value();
            // A single-use window is destroyed as soon as run returns, so its run function must
            // not return while the window is still needed.
            std::unique_ptr<QWidget> forOpening;
            if (QWidget* window = ensure(key, r, *dm, &forOpening)) r.run(window, argument);
        }));
}

QWidget* EnsureRegisteredWindow(const QString& key) {
    const auto it = registrations().constFind(key);
    if (it == registrations().cend()) {
        // The name in the warning is the tab caption, else the command's text, else the key
        // itself.
        QString name = tabLookOf(key).caption;
        if (name.isEmpty())
            if (const kv::TCommand* c = kv::CommandRegistry::instance().commandByOpener(key))
                name = c->text();
        if (name.isEmpty()) name = key;
        kv::ReportWarning(
            QStringLiteral("A janela \"%1\" ainda não está disponível nesta versão do programa.").arg(name));
        return nullptr;
    }
    TMyDM* dm = CurrentDataModule();
    if (!dm) return nullptr;
    const Registration r = it.value();
    // With null for the last argument, windows that live for one opening are not made here and the
    // result is null.
    return ensure(key, r, *dm, nullptr);
}

QStringList RegisteredWindowKeys() {
    QStringList keys = registrations().keys();
    // A hash has no stable order of keys.
    keys.sort();
    return keys;
}

// A fresh window that is not recorded as kept: it belongs to the parent, or to the caller when
// there is none.
QWidget* MakeRegisteredWindow(const QString& key, TMyDM& dm, QWidget* parent) {
    const auto it = registrations().constFind(key);
    return it == registrations().cend() ? nullptr : it->create(dm, parent);
}

void UnregisterWindow(const QString& key) {
    registrations().remove(key);
    kv::CommandRegistry::instance().unregisterOpener(key);
    // Taken out of the table before being deleted, so code that runs during the destruction no
    // longer finds it.
    const Kept kept = keptWindows().take(key);
    delete kept.window.data();
}

QWidget* KeptWindow(const QString& kind, TMyDM& dm, TWindowLifetime lifetime, QWidget* parent,
                    const TWindowFactory& create) {
    Kept& kept = keptWindows()[kind];
    dropIfOtherModule(kept, dm);
    // The factory and the parent count only when a window has to be made; an existing one keeps
    // the parent it has.
    if (!kept.window) keepWindow(kept, create(dm, parent), dm, lifetime);
    return kept.window;
}

// Not tied to a data module, so the window survives a change of module. The kind must differ from
// those given to the other overload, which would find no matching module and let this window go.
QWidget* KeptWindow(const QString& kind, QWidget* parent, const std::function<QWidget*(QWidget*)>& create) {
    Kept& kept = keptWindows()[kind];
    if (!kept.window) kept.window = create(parent);
    return kept.window;
}

// --- windows hosted when a company opens -----------------------------------------------------

namespace {

// A list rather than a hash, so hooks run in the order they were registered.
QList<QPair<QString, TCompanyWindowHook>>& companyHooks() {
    static QList<QPair<QString, TCompanyWindowHook>> hooks;
    return hooks;
}

// The member pointer selects which of a hook's functions to call; hooks that leave it empty are
// skipped.
void runHooks(TMyDM& dm, std::function<void(TMyDM&)> TCompanyWindowHook::*which) {
    // A copy: a hook may register or drop hooks while it runs.
    const auto hooks = companyHooks();
    for (const auto& [key, hook] : hooks) {
        const auto& f = hook.*which;
        if (!f) continue;
        // Caught hook by hook: one that throws is reported and the remaining ones still run.
        try {
            f(dm);
        } catch (const std::exception& e) {
            kv::ReportError(QString::fromLocal8Bit(e.what()));
        }
    }
}

} // namespace

void RegisterCompanyWindowHook(const QString& key, TCompanyWindowHook hook) {
    // Keeps keys unique; a hook registered again also moves to the end of the order.
    UnregisterCompanyWindowHook(key);
    companyHooks().append({key, std::move(hook)});
}

void UnregisterCompanyWindowHook(const QString& key) {
    companyHooks().removeIf([&](const auto& h) { return h.first == key; });
}

void NotifyCompanyWindowsOpened(TMyDM& dm) {
    runHooks(dm, &TCompanyWindowHook::companyOpened);
}

void NotifyCompanyWindowsUserChanged(TMyDM& dm) {
    runHooks(dm, &TCompanyWindowHook::userChanged);
}

// --- record windows by kind ------------------------------------------------------------------

namespace {

struct RecordWindow {
    TWindowFactory create;
    TRecordRun run;
};

QHash<QString, RecordWindow>& recordWindows() {
    static QHash<QString, RecordWindow> windows;
    return windows;
}

} // namespace

void RegisterRecordWindow(const QString& kind, TWindowFactory create, TRecordRun run) {
    // Kinds are stored in upper case, so every lookup ignores case.
    recordWindows().insert(kind.toUpper(), {std::move(create), std::move(run)});
}

void UnregisterRecordWindow(const QString& kind) {
    recordWindows().remove(kind.toUpper());
    // Must build the same key as OpenRecord(), or the kept window would outlive its registration.
    const Kept kept = keptWindows().take(QStringLiteral("record:") + kind.toUpper());
    delete kept.window.data();
}

bool HasRecordWindow(const QString& kind) {
    return recordWindows().contains(kind.toUpper());
}

QStringList RecordWindowKinds() {
    QStringList kinds = recordWindows().keys();
    kinds.sort();
    return kinds;
}

QWidget* MakeRecordWindow(const QString& kind, TMyDM& dm, QWidget* parent) {
    const auto it = recordWindows().constFind(kind.toUpper());
    return it == recordWindows().cend() ? nullptr : it->create(dm, parent);
}

// False for an unknown kind or when there is no data module; otherwise whatever the run function
// answers.
bool OpenRecord(const QString& kind, const QVariant& key, bool modal) {
    const auto it = recordWindows().constFind(kind.toUpper());
    TMyDM* dm = CurrentDataModule();
    if (it == recordWindows().cend() || !dm) return false;
    const RecordWindow w = it.value(); // the window may register others while it runs
    if (modal) {
        // Its own window for this opening: the kept one may be open elsewhere with its data.
        std::unique_ptr<QWidget> window(w.create(*dm, QApplication::activeModalWidget()));
        return w.run(window.get(), key, true);
    }
    // One window per kind serves later openings too, until the company closes or the data module
    // changes.
    QWidget* window = KeptWindow(QStringLiteral("record:") + kind.toUpper(), *dm, TWindowLifetime::PerCompany,
                                 nullptr, w.create);
    return w.run(window, key, false);
}
