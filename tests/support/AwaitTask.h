#pragma once

// Runs a coroutine to its end from a test: QCoro::waitFor on a nested event loop, with two guards
// it lacks. A task that throws hands its exception to the caller (waitFor of QCoro 0.8 would wait
// for ever), and a task that has not ended after `timeout` fails the test instead of hanging it.

#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

namespace kestrine::test {

// Generous: a crowded machine runs these under the sanitizers.
inline constexpr std::chrono::milliseconds kAwaitTimeout{60000};

namespace detail {

template <class T> struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};
template <> struct Settled<void> {
    std::exception_ptr error;
};

template <class T> QCoro::Task<Settled<T>> settle(QCoro::Task<T> task)
{
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            settled.value.emplace(co_await std::move(task));
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

} // namespace detail

template <class T> T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = kAwaitTimeout)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [timeout] {
        qFatal("a task did not end within %lld ms", static_cast<long long>(timeout.count()));
    });
    guard.start(timeout);
    auto settling = detail::settle(std::move(task));
    detail::Settled<T> settled = QCoro::waitFor(std::move(settling));
    guard.stop();
    if (settled.error)
        std::rethrow_exception(settled.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*settled.value);
}

// Runs a task that may throw; answers the exception's text, or none when it ended normally.
inline std::optional<QString> awaitFailure(QCoro::Task<> task, std::chrono::milliseconds timeout = kAwaitTimeout)
{
    try {
        await(std::move(task), timeout);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace kestrine::test
