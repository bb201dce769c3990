/*
 * Catches F1 for the whole application through an event filter and opens the help at the context
 * found by walking up from the widget that got the key.
 */
#include "core/forms/windows/HelpKey.h"

#include "core/forms/windows/ContentForm.h"
#include "core/shell/engine/Help.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

class THelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, but F1 with Shift, Ctrl or Alt goes on to the widget.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The key reaches the window first, then the widget with the focus.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        kv::ShowHelp(HelpContextOf(widget));
        // Consumes the key, so it is not offered to the parent widgets, which would open the help
        // again.
        return true;
    }
};

} // namespace

int HelpContextOf(const QWidget* widget) {
    // The nearest positive context wins; zero or a missing property moves on to the parent.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* form = qobject_cast<const TContentForm*>(w); form && form->HelpContext > 0)
            return form->HelpContext;
        if (const int own = w->property("HelpContext").toInt(); own > 0) return own;
    }
    return 0;
}

void InstallHelpKey(QObject* owner) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(new THelpKey(owner));
}
