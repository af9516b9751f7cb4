#pragma once

#include "core/startup/Logging.h"

namespace kestrine::loggers {
// Failed calls and captures of the platform layer.
inline constexpr Logger platform{"Platform"};
} // namespace kestrine::loggers
