#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace kvtest {

// Runs `act` on the next modal window of type W as soon as it shows.
template <typename W> void onModal(std::function<void(W*)> act, int tries = 200) {
    QTimer::singleShot(10, [act, tries] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
            act(w);
        else if (tries > 0)
            onModal<W>(act, tries - 1);
    });
}

} // namespace kvtest
