/*
 * Restarts the server and rescans, holding back a restart failure until the device list has been
 * cleared and the scan started. The exception is kept in an exception_ptr and rethrown at the end,
 * so callers still see it.
 */
#include "ui/settings/ServerRestart.h"

#include "network/discovery/DiscoveryService.h"
#include "network/discovery/NearbyDevices.h"
#include "network/server/ServerNotifier.h"

#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"

#include <exception>

namespace kestrine {

void restartServerAndRescan(Container &container, std::optional<QString> alias, std::optional<std::int64_t> port)
{
    SettingsNotifier &settings = container.read(settingsProvider);
    std::exception_ptr failure;
    try {
        const SettingsState current = settings.state();
        const std::optional<ServerState> started = container.read(serverProvider)
                                                       .restartServerWith(alias.value_or(current.deviceName),
                                                                          port.value_or(current.port));
        // If the restart yields no state, the stored name and port are not written back.
        if (started) {
            settings.setDeviceName(started->alias);
            settings.setPort(started->port);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    container.read(nearbyDevicesProvider).clearDevices();
    // The lambda holds container by reference, so the container must outlive the detached scan.
    runDetached(loggers::nearbyDevices, QStringLiteral("Scanning after the server restart failed"),
                [&container] { return container.read(discoveryServiceProvider).scanNearbyDevices(true); });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kestrine
