#pragma once

#include <QApplication>
#include <QObject>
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

// Runs `act` on the next modal window of type W as soon as it shows, however long that
// takes within the test.
template <typename W> void onModal(std::function<void(W*)> act) {
    if (!modalWaits()) modalWaits() = std::make_unique<QObject>();
    QTimer::singleShot(10, modalWaits().get(), [act] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
            act(w);
        else
            onModal<W>(act);
    });
}

} // namespace kvtest
