#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <typeinfo>

class QWidget;
class TMyDM;

// How long a window opened through the registry lives.
enum class TWindowLifetime {
    PerOpening, // made for one opening; gone when its (modal) Execute returns
    PerRun,     // one instance kept between openings, made again over another data module
    PerCompany, // as PerRun, and dropped when another company opens (it holds company data)
};

using TWindowFactory = std::function<QWidget*(TMyDM& dm, QWidget* parent)>;
using TWindowRun = std::function<void(QWidget* window)>;
// The same with the command's argument (a type of "Documentos Disponíveis", say).
using TWindowRunWithArgument = std::function<void(QWidget* window, const QString& argument)>;

// Registers the opener of the commands naming `key`: it makes the window over the run's
// data module and runs it. A hosted window becomes a tab of the main window (made
// without a parent, kept while the main window lasts); otherwise a kept window lives
// under the active window, and with no window to keep it under it is made for that
// opening only. False when no command names the key (the opener is kept all the same).
bool RegisterWindowOpener(const QString& key, const QString& formClass, TWindowLifetime lifetime, bool hosted,
                          TWindowFactory create, TWindowRun run);
bool RegisterWindowOpener(const QString& key, const QString& formClass, TWindowLifetime lifetime, bool hosted,
                          TWindowFactory create, TWindowRunWithArgument run);

// The window kept for the key; null when none is.
QWidget* RegisteredWindow(const QString& key);
// Whether a subsystem registered a window under the key (a command may open something
// else meanwhile).
bool HasRegisteredWindow(const QString& key);

// Makes sure the window registered under `key` exists, without running it: made over the
// run's data module and, when hosted, placed in its tab (still hidden; the window's
// Execute shows it). A hosted window's tab takes the caption and image of its create
// routine (HostedWindows()), else those of the command that hosts it. Null, with a
// message naming the window, when no subsystem registered it; null also for a window
// that is not kept between openings (it lives only while it runs).
QWidget* EnsureRegisteredWindow(const QString& key);

// Drops the registration and the window kept for the key.
void UnregisterWindow(const QString& key);

// The form is made as Form(TMyDM&, QWidget* parent) and run by its Execute().
template <class Form> bool RegisterWindow(const QString& key, TWindowLifetime lifetime, bool hosted) {
    return RegisterWindowOpener(
        key, QString::fromLatin1(Form::staticMetaObject.className()), lifetime, hosted,
        [](TMyDM& dm, QWidget* parent) -> QWidget* { return new Form(dm, parent); },
        [](QWidget* window) { static_cast<Form*>(window)->Execute(); });
}

// The one window of a kind kept between uses over the data module, for windows that no
// command opens by key (pickers, cards a record window calls up): made on first use
// under `parent`, made again over another data module, and with PerCompany dropped when
// another company opens. A window left over a data module that is gone is let go as it
// is: it could not close its data any more. Kept with the registered windows.
QWidget* KeptWindow(const QString& kind, TMyDM& dm, TWindowLifetime lifetime, QWidget* parent,
                    const TWindowFactory& create);

template <class Form>
Form& KeptWindow(TMyDM& dm, TWindowLifetime lifetime = TWindowLifetime::PerCompany,
                 QWidget* parent = nullptr) {
    return *static_cast<Form*>(KeptWindow(QStringLiteral("kept:") + QString::fromLatin1(typeid(Form).name()),
                                          dm, lifetime, parent,
                                          [](TMyDM& d, QWidget* p) -> QWidget* { return new Form(d, p); }));
}

// The same for a window that holds no data of a company (an about box, a print or text
// dialog): one per run, made on first use under `parent`.
QWidget* KeptWindow(const QString& kind, QWidget* parent, const std::function<QWidget*(QWidget*)>& create);

template <class Form> Form& KeptWindow(QWidget* parent = nullptr) {
    return *static_cast<Form*>(KeptWindow(QStringLiteral("kept:") + QString::fromLatin1(typeid(Form).name()),
                                          parent, [](QWidget* p) -> QWidget* { return new Form(p); }));
}

// ---- windows a later subsystem hosts when a company opens
// The main window names none of them: it tells each hook that a company was opened (the
// user logged in), and that the user changed while the windows stay. A hook checks its
// rights silently; an exception of its own is reported and does not stop the others.
struct TCompanyWindowHook {
    std::function<void(TMyDM& dm)> companyOpened;
    std::function<void(TMyDM& dm)> userChanged;
};
void RegisterCompanyWindowHook(const QString& key, TCompanyWindowHook hook);
void UnregisterCompanyWindowHook(const QString& key);
// Called by the main window.
void NotifyCompanyWindowsOpened(TMyDM& dm);
void NotifyCompanyWindowsUserChanged(TMyDM& dm);

// ---- record windows by kind ("CLIENTES", "ARTIGOS", …)
// How a kind's window shows one row; `modal` when asked from a modal window (a picker),
// so that the record can be used while that window waits. True when it was shown.
using TRecordRun = std::function<bool(QWidget* window, const QVariant& key, bool modal)>;
// The kind's window unit registers it; everyone else opens records through OpenRecord.
void RegisterRecordWindow(const QString& kind, TWindowFactory create, TRecordRun run);
void UnregisterRecordWindow(const QString& kind);
bool HasRecordWindow(const QString& kind);
// Shows the row in its kind's record window over the run's data module: the window kept
// for the company, or, modally, one made for that opening under the active modal window.
// False when no window is registered for the kind or it did not show.
bool OpenRecord(const QString& kind, const QVariant& key, bool modal = false);

// A record window made as Form(TMyDM&, QWidget*), shown by Execute(key) or ExecuteModal(key).
template <class Form> void RegisterRecordWindow(const QString& kind) {
    RegisterRecordWindow(
        kind, [](TMyDM& dm, QWidget* parent) -> QWidget* { return new Form(dm, parent); },
        [](QWidget* window, const QVariant& key, bool modal) {
            auto* form = static_cast<Form*>(window);
            return modal ? form->ExecuteModal(key) : form->Execute(key);
        });
}
