#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace kestrine {

// Runs `announce` and waits for it at most `limit`, so that quitting or going to sleep never hangs
// on the network. A failure is logged on "Network" and swallowed. True when it ended in time.
QCoro::Task<bool> announceWithin(std::function<QCoro::Task<>()> announce, std::chrono::milliseconds limit);

} // namespace kestrine
