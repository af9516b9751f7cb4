/*
 * Each container makes default timings and real clocks on first read unless a test overrides them.
 */
#include "core/state/Timings.h"

namespace kestrine {

const Provider<Timings> timingsProvider{"timingsProvider", [](Container &) { return std::make_shared<Timings>(); }};
const Provider<Clock> clockProvider{"clockProvider", [](Container &) { return std::make_shared<Clock>(); }};

} // namespace kestrine
