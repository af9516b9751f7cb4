#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

// The asking side of pairing and of a remote capture. No failure reaches the caller: each ends
// in a network-log line and, while the root context is mounted, a snackbar.

// Pairs with the device: asks the user first unless told not to, sends this device's
// description with a new pairing id, and stores the device once the peer's user approved.
QCoro::Task<> sendPairRequest(Container &ref, Device device, bool confirmFirst = true);

// Whether the device still answers an info probe at its address; it leaves the nearby devices
// when it does not.
QCoro::Task<bool> recheckDevice(Container &ref, Device device);

} // namespace kestrine
