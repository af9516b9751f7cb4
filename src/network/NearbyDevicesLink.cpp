#include "NearbyDevicesLink.h"

namespace kestrine {

// The registry arrives with discovery; until then nothing is remembered and every address is new.
void registerNearbyDevice(Container &, const Device &) {}

void removeNearbyDevice(Container &, const QString &) {}

bool isNearbyAddress(Container &, const QString &) { return false; }

} // namespace kestrine
