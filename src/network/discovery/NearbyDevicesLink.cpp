/*
 * Free functions that forward to the nearby-devices notifier in the given container, so their
 * callers include only this header.
 */
#include "network/discovery/NearbyDevicesLink.h"

#include "network/discovery/NearbyDevices.h"

namespace kestrine {

void registerNearbyDevice(Container &ref, const Device &device) { ref.read(nearbyDevicesProvider).registerDevice(device); }

void removeNearbyDevice(Container &ref, const QString &ip) { ref.read(nearbyDevicesProvider).removeDevice(ip); }

} // namespace kestrine
