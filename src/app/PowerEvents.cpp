#include "app/PowerEvents.h"

#include "core/startup/Logging.h"

namespace kestrine {

QCoro::Task<> handlePowerEvent(QString event, PowerActions actions)
{
    if (event == QLatin1String("sleep")) {
        loggers::trayHelper.info(QStringLiteral("Going to sleep: announcing the exit"));
        co_await actions.announceExit();
        actions.releaseSleepLock();
    } else if (event == QLatin1String("woke_up")) {
        loggers::trayHelper.info(QStringLiteral("Woke up: re-checking nearby devices"));
        // The lock first: the machine may go to sleep again while the re-check runs.
        co_await actions.takeSleepLock();
        try {
            co_await actions.recheckAfterWake();
        } catch (const std::exception &e) {
            loggers::nearbyDevices.warning(QStringLiteral("Re-checking after waking up failed"), QString::fromUtf8(e.what()));
        }
    } else if (event == QLatin1String("terminate_app")) {
        loggers::trayHelper.info(QStringLiteral("Asked to terminate: quitting"));
        actions.quitApplication();
    }
}

} // namespace kestrine
