#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

// Asks a paired device for a capture (an unpaired one is paired first instead). The picture
// comes later through a receive session, or a failure notice through the notify route. No
// failure reaches the caller.
QCoro::Task<> sendCaptureRequest(Container &ref, std::int64_t captureMode, std::optional<FavoriteDevice> record,
                                 std::optional<std::int64_t> monitor, Device device);

// The capture page's tap on a device: a capture in the set mode, and the monitor remembered.
QCoro::Task<> captureDevice(Container &ref, Device device, std::optional<std::int64_t> monitor);

} // namespace kestrine
