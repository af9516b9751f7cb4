#pragma once

#include "core/records/DeviceInfo.h"

#include <optional>

namespace kestrine {

// This device's type, model and display count. Throws when no display is listed.
DeviceInfo readPlatformInfo();

// Qt 6.4 offers no accent colour or tonal palette on Linux, so the theme falls back to the
// stored or default seed colour.
std::optional<DynamicColors> loadDynamicColors();

} // namespace kestrine
