/*
 * Builds the capture tab's view from the nearby-device state, the paired records and the settings.
 * A ViewNotifier publishes it and recomputes it from those three notifiers. Devices are sorted
 * into a visible and a hidden list by the hidden-type bits and each device's own record. Each list
 * is then reordered so that paired devices lead.
 */
#include "network/capture/CaptureDevices.h"

#include "network/discovery/NearbyDevices.h"

#include "core/state/CoreProviders.h"

#include <algorithm>

namespace kestrine {

namespace {

// Matches on fingerprint. The pointer points into favorites, so it is valid only while that list
// is left unchanged.
const FavoriteDevice *recordOf(const FavoriteDevices &favorites, const Device &device)
{
    const auto it = std::find_if(favorites.begin(), favorites.end(),
                                 [&](const FavoriteDevice &f) { return f.fingerprint == device.fingerprint; });
    return it == favorites.end() ? nullptr : &*it;
}

// Paired devices first, in the paired-device order; the rest keep their order.
QList<Device> pairedFirst(QList<Device> devices, const FavoriteDevices &favorites)
{
    qsizetype insertAt = 0;
    for (const FavoriteDevice &record : favorites) {
        const auto it = std::find_if(devices.begin(), devices.end(),
                                     [&](const Device &d) { return d.fingerprint == record.fingerprint; });
        if (it == devices.end())
            continue;
        // A match already at insertAt stays where it is. Example: favorites [B, A] over devices
        // [A, C, B] moves B to the front, giving [B, A, C]; A is then at index 1, equal to
        // insertAt, so it does not move.
        if (it - devices.begin() > insertAt)
            devices.move(it - devices.begin(), insertAt);
        ++insertAt;
    }
    return devices;
}

} // namespace

CaptureDevicesView captureDevicesView(const NearbyDevicesState &nearby, const FavoriteDevices &favorites,
                                      const SettingsState &settings)
{
    CaptureDevicesView view;
    view.favorites = favorites;
    view.scanningNow = nearby.scanningNow;
    // Bit i of hideDeviceTypes hides the DeviceType whose value is i, for every value up to
    // thisDevice. Example: 0b101 hides types 0 and 2.
    for (int i = 0; i <= static_cast<int>(DeviceType::thisDevice); ++i) {
        if (settings.hideDeviceTypes & (std::int64_t(1) << i))
            view.hiddenDeviceTypes << static_cast<DeviceType>(i);
    }
    QList<Device> visible, hidden;
    for (const auto &[ip, device] : nearby.devices) {
        if (device.deviceType == DeviceType::android || device.deviceType == DeviceType::ios)
            continue;
        const FavoriteDevice *record = recordOf(favorites, device);
        // A hidden type always wins. Otherwise a paired device follows its own hideDevice flag,
        // and an unpaired one follows the hideUnpaired setting.
        const bool hide = view.hiddenDeviceTypes.contains(device.deviceType) ||
                          (record ? record->hideDevice : settings.hideUnpaired);
        (hide ? hidden : visible) << device;
    }
    view.visibleDevices = pairedFirst(visible, favorites);
    view.hiddenDevices = pairedFirst(hidden, favorites);
    return view;
}

const Provider<ViewNotifier<CaptureDevicesView>> captureDevicesProvider{
    "captureDevicesProvider", [](Container &c) {
        auto *nearby = &c.read(nearbyDevicesProvider);
        auto *favorites = &c.read(favoritesProvider);
        auto *settings = &c.read(settingsProvider);
        auto compute = [=] { return captureDevicesView(nearby->state(), favorites->state(), settings->state()); };
        return std::make_shared<ViewNotifier<CaptureDevicesView>>(
            compute, std::initializer_list<Notifier *>{nearby, favorites, settings});
    }};

} // namespace kestrine
