/*
 * Registers a provider that builds Timings with their default waits.
 */
#include "Timings.h"

namespace kestrine {

const Provider<Timings> timingsProvider{"timingsProvider", [](Container &) { return std::make_shared<Timings>(); }};

} // namespace kestrine
