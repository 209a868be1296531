// Test support: acting on a window that runs modally (exec()), from outside its loop. A timer looks for the
// window now and then and acts once it is the visible modal window: a dialog may run events while it fills,
// before it is shown, and nothing here waits inside that. The timer deletes itself once it has acted.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

#include "options/optionen_prop_sheet.h"

namespace mainwnd_test {

/// Runs `act` on the modal window of type T once it is up.
template <typename T>
void WhenModal(std::function<void(T&)> act) {
    auto* timer = new QTimer;  // deletes itself (deleteLater) once it has acted
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(*window);
    });
    timer->start();
}

/// Runs `act` on the options sheet once it is the modal window, then presses its OK.
inline void WhenTheSheetOpens(std::function<void(COptionenPropSheet&)> act) {
    WhenModal<COptionenPropSheet>([act = std::move(act)](COptionenPropSheet& sheet) {
        act(sheet);
        sheet.OkButton()->click();
    });
}

}  // namespace mainwnd_test
