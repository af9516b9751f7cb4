/*
 * The default capture call logs a warning and reports failure for every grab. Its ensureAccess is
 * left empty, so on macOS the permission check also answers false.
 */
#include "network/capture/ScreenCaptureCall.h"

#include "core/startup/Logging.h"

namespace kestrine {

const Provider<ScreenCaptureCall> screenCaptureProvider{"screenCaptureProvider", [](Container &) {
    auto call = std::make_shared<ScreenCaptureCall>();
    call->capture = [](QString, bool, int, bool) -> QCoro::Task<bool> {
        loggers::server.warning(QStringLiteral("Screen capture failed"), QStringLiteral("no capture channel"));
        co_return false;
    };
    return call;
}};

} // namespace kestrine
