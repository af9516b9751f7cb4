#pragma once

#include "core/records/Enums.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace kestrine {

class Container;
struct UiContext;

// The Refresh button and the pull on the capture page: the nearby devices are forgotten and a
// full scan (with the /24 sweep) finds them again.
QCoro::Task<> rescanNearbyDevices(Container &ref);

// One entry of the device-type filter: stores the new set of hidden types. A write that fails is
// shown and answers false; the stored set stays.
bool toggleHiddenDeviceType(const UiContext &ui, DeviceType type);

} // namespace kestrine
