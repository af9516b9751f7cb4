#pragma once

#include "Container.h"

#include <chrono>

namespace kestrine {

using std::chrono::milliseconds;

// Every wait of the program in one place, so tests can shorten them; the defaults are the real ones.
struct Timings {
    milliseconds startupTasksDelay{3000};
    milliseconds singleInstanceTimeout{100};
    // A TLS client that has not finished its handshake by then is dropped.
    milliseconds serverHandshakeTimeout{5000};
    // How long a refused request may keep sending before its connection is closed on it.
    milliseconds serverDrainTimeout{2000};
};

extern const Provider<Timings> timingsProvider;

} // namespace kestrine
