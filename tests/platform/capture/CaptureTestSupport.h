#pragma once

#include <QTest>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine::test {

// Runs a coroutine to its end from a test, spinning the event loop.
template <class T> T awaitResult(QCoro::Task<T> task, int timeoutMs = 15000)
{
    std::optional<T> result;
    auto wrapper = [](QCoro::Task<T> inner, std::optional<T> &out) -> QCoro::Task<> {
        out = co_await std::move(inner);
    }(std::move(task), result);
    if (!QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs))
        qFatal("a task did not end within %d ms", timeoutMs);
    return *result;
}

// Runs a task that may throw; answers the exception's text, or none when it ended normally.
inline std::optional<QString> awaitFailure(QCoro::Task<> task, int timeoutMs = 15000)
{
    bool done = false;
    std::optional<QString> failure;
    auto wrapper = [](QCoro::Task<> inner, bool &finished, std::optional<QString> &error) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        finished = true;
    }(std::move(task), done, failure);
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        qFatal("a task did not end within %d ms", timeoutMs);
    return failure;
}

} // namespace kestrine::test
