/*
 * Reports a device type and model fixed at build, with the number of screens Qt lists. It also
 * offers no dynamic colours, so callers use their own fallback.
 */
#include "platform/system/PlatformInfo.h"

#include "core/startup/Logging.h"

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace kestrine {

DeviceInfo readPlatformInfo()
{
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        throw std::runtime_error("The display service lists no display");
    // The throw above ensures the count here is at least 1.
    return DeviceInfo{kBuildDeviceType, kBuildDeviceModel, static_cast<std::int64_t>(screens.size())};
}

std::optional<DynamicColors> loadDynamicColors()
{
    loggers::init.fine(QStringLiteral("No core palette obtained"));
    loggers::init.fine(QStringLiteral("No accent color obtained"));
    return std::nullopt;
}

} // namespace kestrine
