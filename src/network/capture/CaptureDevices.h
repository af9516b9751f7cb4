#pragma once

#include "core/state/Container.h"
#include "core/devices/FavoritesStore.h"
#include "core/records/Records.h"

#include <QList>

namespace kestrine {

// The capture tab's two lists. Android and iOS devices cannot be captured and are in neither;
// every other nearby device is in exactly one. Paired devices come first, in the paired-device
// order; the others follow in the order they were found.
struct CaptureDevicesView {
    QList<Device> visibleDevices;
    QList<Device> hiddenDevices;
    FavoriteDevices favorites;
    bool scanningNow = false;
    QList<DeviceType> hiddenDeviceTypes;

    bool operator==(const CaptureDevicesView &) const = default;
};

CaptureDevicesView captureDevicesView(const NearbyDevicesState &nearby, const FavoriteDevices &favorites,
                                      const SettingsState &settings);

extern const Provider<ViewNotifier<CaptureDevicesView>> captureDevicesProvider;

} // namespace kestrine
