#pragma once

// Runs a coroutine to its end from a test, spinning the event loop; a task that does not end in
// time fails the test instead of hanging it.

#include "support/TestHttpClient.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine::test {

template <class T> std::optional<T> awaitTask(QCoro::Task<T> task, int timeoutMs = 15000)
{
    std::optional<T> result;
    bool done = false;
    auto wrapper = [](QCoro::Task<T> inner, std::optional<T> &out, bool &finished) -> QCoro::Task<> {
        out = co_await std::move(inner);
        finished = true;
    }(std::move(task), result, done);
    if (!spinUntil([&] { return done; }, timeoutMs))
        qFatal("a task did not end within %d ms", timeoutMs);
    return result;
}

} // namespace kestrine::test
