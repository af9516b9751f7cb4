#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <limits>

namespace kestrine {

// Caps on what an unauthenticated client can make the server hold or wait for.
struct ServerLimits {
    // Request line plus header fields.
    std::uint32_t headerBytes = 16 * 1024;
    // What a refused request may still send before the connection is closed on it anyway.
    qint64 drainBytes = 4 * 1024 * 1024;
    std::chrono::milliseconds drainTimeout{2000};
    std::chrono::milliseconds handshakeTimeout{5000};
};

// Body cap of a route that takes a JSON record.
inline constexpr std::uint64_t kJsonBodyLimit = 1024 * 1024;
// Body cap of a route that streams and enforces its own bound (an upload checks its offered size).
inline constexpr std::uint64_t kUnlimitedBody = std::numeric_limits<std::uint64_t>::max();

} // namespace kestrine
