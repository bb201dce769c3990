/*
 * Provides a small window and its command for the registries, joined by one opener name that must
 * be the same in both. The window counts its constructions and runs, and each run offers it to the
 * current form hoster.
 */
#include "RegisteredWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/FormHoster.h"

#include <QPointer>

TJanelaRegistadaForm::TJanelaRegistadaForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    ++made;
    setWindowTitle(QStringLiteral("Janela Registada"));
}

TJanelaRegistadaForm::~TJanelaRegistadaForm() = default;

bool TJanelaRegistadaForm::Execute() {
    ++executions;
    // With no hoster the run is still counted and reported as successful.
    if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
        // A guarded pointer turns null if the window is destroyed.
        QPointer<QWidget> self(this);
        hoster->AddForm(QString::fromLatin1(metaObject()->className()), self, nullptr, -1, windowTitle());
    }
    return true;
}

void RegisterRegisteredWindows() {
    using namespace kv;
    // Static, so the entry outlives this call.
    static const TCommand command{kJanelaRegistadaCommand,
                                  990001,
                                  "Janela Registada",
                                  nullptr,
                                  TRightKind::None,
                                  0,
                                  kJanelaRegistadaOpener,
                                  nullptr,
                                  nullptr};
    CommandRegistry::instance().addCommand(command);
    RegisterWindow<TJanelaRegistadaForm>(QString::fromLatin1(kJanelaRegistadaOpener), TWindowLifetime::PerRun,
                                         true);
}
