#pragma once

#include <QApplication>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

namespace kvtest {

// The waits for modal windows belong to the running test: the test programs' main
// cancels them when each test ends, so none fires in the next one.
inline std::unique_ptr<QObject>& modalWaits() {
    static std::unique_ptr<QObject> waits;
    return waits;
}

inline void cancelModalWaits() {
    modalWaits().reset();
}

// Waits for a modal W running its own event loop, deeper than `level`: a window still
// being shown may let the wait run before that loop starts, and closed then, it would
// leave the loop it starts next running for ever.
template <typename W> void waitForModal(std::function<void(W*)> act, int level) {
    if (!modalWaits()) modalWaits() = std::make_unique<QObject>();
    QTimer::singleShot(10, modalWaits().get(), [act, level] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w && w->isVisible() && QThread::currentThread()->loopLevel() > level)
            act(w);
        else
            waitForModal<W>(act, level);
    });
}

// Runs `act` on the next modal window of type W as soon as it shows, however long that
// takes within the test.
template <typename W> void onModal(std::function<void(W*)> act) {
    waitForModal<W>(std::move(act), QThread::currentThread()->loopLevel());
}

} // namespace kvtest
