#include "app/ExitAnnouncement.h"

#include "core/startup/Logging.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <memory>

namespace kestrine {

namespace {
struct Race {
    QTimer limit;
    bool announced = false;
};

// Detached: when the limit passes first, it may end (or never end) after the caller moved on.
QCoro::Task<> runAnnouncement(std::function<QCoro::Task<>()> announce, std::shared_ptr<Race> race)
{
    try {
        co_await announce();
    } catch (const std::exception &e) {
        loggers::network.warning(QStringLiteral("Sending the exit announcement failed"), QString::fromUtf8(e.what()));
    }
    race->announced = true;
    // Ends the caller's wait now instead of at the limit.
    race->limit.start(0);
}
} // namespace

QCoro::Task<bool> announceWithin(std::function<QCoro::Task<>()> announce, std::chrono::milliseconds limit)
{
    auto race = std::make_shared<Race>();
    race->limit.setSingleShot(true);
    race->limit.start(limit);
    runAnnouncement(std::move(announce), race);
    if (!race->announced)
        co_await qCoro(race->limit).waitForTimeout();
    if (!race->announced)
        loggers::network.warning(QStringLiteral("The exit announcement did not end within %1 ms").arg(limit.count()));
    co_return race->announced;
}

} // namespace kestrine
