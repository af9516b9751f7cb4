#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

namespace kestrine {

// This device as the pages show it: its first local address ("-" without one), the running
// server's port (-1 while stopped) and alias ("-" while stopped).
extern const Provider<ViewNotifier<Device>> thisDeviceProvider;

} // namespace kestrine
