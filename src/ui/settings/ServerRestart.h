#pragma once

#include "core/state/Container.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrine {

// Restarts the server with `alias` and `port` (the settings' own where none is given) and writes
// back the name and port it really started with; then, whatever happened, empties the nearby
// devices and starts a discovery scan without the /24 sweeps (not awaited). A failure of the
// restart or of the write-back is thrown after the scan has started.
void restartServerAndRescan(Container &container, std::optional<QString> alias, std::optional<std::int64_t> port);

} // namespace kestrine
