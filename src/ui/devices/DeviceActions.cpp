/*
 * Carries out two device-page actions through the state container: a rescan clears the nearby list
 * before awaiting a scan, and a type toggle writes the flipped hidden set to settings.
 */
#include "ui/devices/DeviceActions.h"

#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/devices/DeviceRules.h"

#include "network/capture/CaptureDevices.h"
#include "network/discovery/DiscoveryService.h"
#include "network/discovery/NearbyDevices.h"

#include "core/state/CoreProviders.h"

namespace kestrine {

QCoro::Task<> rescanNearbyDevices(Container &ref)
{
    // Cleared first, so devices that no longer answer drop off the list.
    ref.read(nearbyDevicesProvider).clearDevices();
    co_await ref.read(discoveryServiceProvider).scanNearbyDevices(false);
}

bool toggleHiddenDeviceType(const UiContext &ui, DeviceType type)
{
    const QList<DeviceType> hidden = ui.container.read(captureDevicesProvider).state().hiddenDeviceTypes;
    // Any std::exception from the write becomes an error snackbar with its message.
    try {
        ui.container.read(settingsProvider).setHideDeviceTypes(toggleHiddenType(hidden, type));
        return true;
    } catch (const std::exception &e) {
        ui.snackbars.showError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace kestrine
