#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

namespace kv::ui {

// The hourglass for a scope, given back also when the scope ends by an exception. Nothing
// without a graphical application (tools and tests that run without one).
class WaitCursor {
public:
    WaitCursor() : m_set(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_set) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (m_set) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set;
};

} // namespace kv::ui
