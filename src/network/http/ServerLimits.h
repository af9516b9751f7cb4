#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <limits>

namespace kestrine {

// Caps on what an unauthenticated client can make the server hold or wait for. Anyone on the
// network can open a connection, present no certificate and then stall, so every state a
// connection can sit in has a bound, and the number of connections has one too.
struct ServerLimits {
    // Request line plus header fields.
    std::uint32_t headerBytes = 16 * 1024;
    // What a refused request may still send before the connection is closed on it anyway.
    qint64 drainBytes = 4 * 1024 * 1024;
    std::chrono::milliseconds drainTimeout{2000};
    std::chrono::milliseconds handshakeTimeout{5000};
    // A request's head must be complete this long after the handshake, or after the first byte of
    // a later request on a kept-alive connection: a client that is silent or trickles its header
    // lines is dropped.
    std::chrono::milliseconds headerTimeout{10000};
    // A kept-alive connection with no request begun is closed after this. Peers' clients reuse a
    // connection for less long, and retry on a fresh one when the close crosses their request.
    std::chrono::milliseconds idleTimeout{30000};
    // While the server waits for body bytes (it is not holding the sender back for a slow
    // handler), every window must bring at least bodyWindowBytes, or the rest of the body when
    // that is less: about 1.6 KiB/s, far below any working link, far above a byte a second.
    std::chrono::milliseconds bodyWindow{10000};
    qint64 bodyWindowBytes = 16 * 1024;
    // Open connections, handshaking ones included; the excess is closed as soon as it is
    // accepted. Well under the 1024 file handles of a usual desktop session, which the rest of
    // the program needs too.
    int maxConnections = 256;
    // From one address: a peer needs a few at once (a probe, a waiting pairing request, uploads).
    int maxConnectionsPerAddress = 32;
    // After accept failed for lack of file handles (or memory), accepting rests this long
    // instead of failing again at once for as long as the shortage lasts.
    std::chrono::milliseconds acceptPause{500};
};

// Body cap of a route that takes a JSON record.
inline constexpr std::uint64_t kJsonBodyLimit = 1024 * 1024;
// Body cap of a route that streams and enforces its own bound (an upload checks its offered size).
inline constexpr std::uint64_t kUnlimitedBody = std::numeric_limits<std::uint64_t>::max();

} // namespace kestrine
