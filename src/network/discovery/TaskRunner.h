#pragma once

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrine {

// Runs asynchronous jobs, at most maxConcurrent at a time, and hands out their results in the
// order they complete. Workers are started only at construction, one per job up to the bound.
//
// cancel() stops nothing that is queued: the jobs still run, but the results end as soon as a
// worker runs out of jobs, and later results are dropped. A runner given no jobs has nothing to
// wait for, so its results end at once.
//
// The runner lives as long as a worker or a consumer holds it.
template <class T> class TaskRunner : public std::enable_shared_from_this<TaskRunner<T>> {
public:
    using Job = std::function<QCoro::Task<T>()>;
    static constexpr int kMaxConcurrent = 50;

    static std::shared_ptr<TaskRunner> start(std::vector<Job> jobs, int maxConcurrent = kMaxConcurrent)
    {
        std::shared_ptr<TaskRunner> runner(new TaskRunner(std::move(jobs), maxConcurrent));
        if (runner->m_queue.empty())
            runner->close();
        while (!runner->m_queue.empty() && runner->m_running < runner->m_maxConcurrent && !runner->m_closed) {
            ++runner->m_running;
            runner->m_peakRunning = std::max(runner->m_peakRunning, runner->m_running);
            work(runner);
        }
        return runner;
    }

    void cancel() { m_cancelled = true; }

    // The next result, or none once the results have ended. One consumer at a time.
    auto next()
    {
        struct Awaiter {
            TaskRunner *runner;
            bool await_ready() const noexcept { return !runner->m_results.empty() || runner->m_closed; }
            void await_suspend(std::coroutine_handle<> consumer) noexcept { runner->m_consumer = consumer; }
            std::optional<T> await_resume()
            {
                if (runner->m_results.empty())
                    return std::nullopt;
                std::optional<T> value(std::move(runner->m_results.front()));
                runner->m_results.pop_front();
                return value;
            }
        };
        return Awaiter{this};
    }

    bool isClosed() const { return m_closed; }
    int running() const { return m_running; }
    // The most workers that ever ran at once.
    int peakRunning() const { return m_peakRunning; }

private:
    TaskRunner(std::vector<Job> jobs, int maxConcurrent)
        : m_queue(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end())),
          m_maxConcurrent(maxConcurrent)
    {
    }

    static QCoro::Task<> work(std::shared_ptr<TaskRunner> self)
    {
        while (!self->m_queue.empty()) {
            Job job = std::move(self->m_queue.front());
            self->m_queue.pop_front();
            try {
                T result = co_await job();
                self->add(std::move(result));
            } catch (const std::exception &) {
                // A job that fails yields nothing; the others go on.
            }
        }
        --self->m_running;
        if (self->m_cancelled || self->m_running == 0)
            self->close();
    }

    void add(T result)
    {
        if (m_closed)
            return;
        m_results.push_back(std::move(result));
        wakeConsumer();
    }

    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        wakeConsumer();
    }

    void wakeConsumer()
    {
        if (auto consumer = std::exchange(m_consumer, {}))
            consumer.resume();
    }

    std::deque<T> m_results;
    std::deque<Job> m_queue;
    int m_maxConcurrent;
    int m_running = 0;
    int m_peakRunning = 0;
    bool m_cancelled = false;
    bool m_closed = false;
    std::coroutine_handle<> m_consumer;
};

} // namespace kestrine
