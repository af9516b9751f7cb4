#pragma once

#include "core/records/Records.h"
#include "core/state/Stopping.h"
#include "core/state/Timings.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace kestrine {

// Names this program to its own running copy: a second start hands it to the first one's show
// route instead of opening a window of its own.
inline const QString kApplicationId = QStringLiteral("kestrine");

// Asks the copy that already serves on 127.0.0.1:<port> to show its window. True when it
// accepted; any failure (nobody there, a refusal, a time-out) is false. Connecting is bounded by
// the single-instance time-out, the answer of a copy that accepted by the answer time-out, and
// only our own certificate is accepted.
// A stop ends the wait with StoppedError.
QCoro::Task<bool> askRunningInstanceToShow(StoredSecurityContext identity, std::int64_t port, Timings timings,
                                           const StopSource &stop);

} // namespace kestrine
