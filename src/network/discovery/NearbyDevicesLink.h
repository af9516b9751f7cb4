#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <QString>

namespace kestrine {

// How pairing reaches the nearby-device registry: kept in one place so the routes and requests
// do not depend on how discovery keeps its list.
void registerNearbyDevice(Container &ref, const Device &device);
void removeNearbyDevice(Container &ref, const QString &ip);

} // namespace kestrine
