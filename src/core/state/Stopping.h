#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace kestrine {

// Thrown into a coroutine that waits on something whose owner is going away. Not a failure: the
// work was still in flight when its owner (a container, a lookup) ended, and it ends with it
// instead of staying suspended for good. Deliberately not a std::exception: the handlers that
// report a failure, retry or go on with the next step must not run while everything is torn
// down, so it passes them all and only the frames' destructors run, up to runDetached.
class StoppedError {};

// Owned by whatever owns in-flight waits; its owner calls stop() first thing when it goes, while
// everything the waiting coroutines still touch on their way out is alive.
class StopSource : public QObject {
    Q_OBJECT
public:
    void stop();
    bool stopped() const { return m_stopped; }

signals:
    void stopRequested();

private:
    bool m_stopped = false;
};

// Waits `duration`, or throws StoppedError as soon as `stop` is stopped (at once if it already is).
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, const StopSource &stop);

} // namespace kestrine
