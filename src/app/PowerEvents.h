#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kestrine {

// What the program does on the operating system's power events.
struct PowerActions {
    // The exit announcement, already bounded in time and never failing.
    std::function<QCoro::Task<>()> announceExit;
    std::function<QCoro::Task<>()> recheckAfterWake;
    std::function<void()> releaseSleepLock;
    std::function<QCoro::Task<>()> takeSleepLock;
    // Ends the program (announcing first); never the window's close path, which may only hide
    // the window and would leave a log-out waiting.
    std::function<void()> quitApplication;
};

// "sleep": announce, then let the sleep go ahead. "woke_up": hold the sleep lock again, then
// re-check the nearby devices. "terminate_app": quit. Any other text: nothing.
QCoro::Task<> handlePowerEvent(QString event, PowerActions actions);

} // namespace kestrine
