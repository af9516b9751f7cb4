#include "core/state/Stopping.h"

#include <QTimer>

#include <coroutine>

namespace kestrine {

void StopSource::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    emit stopRequested();
}

namespace {

// Resumes the waiting coroutine on the timer's time-out or on the stop, whichever comes first.
// Both connections belong to the timer, which lives in the waiting frame: neither can fire once
// that frame has gone on.
class TimeoutOrStop {
public:
    TimeoutOrStop(QTimer &timer, const StopSource &stop) : m_timer(&timer), m_stop(&stop) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QTimer *timer = m_timer;
        QObject::connect(timer, &QTimer::timeout, timer, [waiting] { waiting.resume(); });
        QObject::connect(m_stop, &StopSource::stopRequested, timer, [timer, waiting] {
            timer->stop();
            waiting.resume();
        });
        timer->start();
    }

    void await_resume() const noexcept {}

private:
    QTimer *m_timer;
    const StopSource *m_stop;
};

} // namespace

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, const StopSource &stop)
{
    if (stop.stopped())
        throw StoppedError();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(duration);
    co_await TimeoutOrStop(timer, stop);
    if (stop.stopped())
        throw StoppedError();
}

} // namespace kestrine
