#pragma once

#include "Container.h"

#include <chrono>

namespace kestrine {

using std::chrono::milliseconds;

// Every wait of the program in one place, so tests can shorten them; the defaults are the real ones.
struct Timings {
    milliseconds startupTasksDelay{3000};
    milliseconds singleInstanceTimeout{100};
};

extern const Provider<Timings> timingsProvider;

} // namespace kestrine
