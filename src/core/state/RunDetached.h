#pragma once

#include "core/startup/Logging.h"
#include "core/state/Stopping.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace kestrine {

// How to await a call (g++ 12; tests/core/state/tst_co_await_temporaries.cpp shows why): await it
// directly, `co_await f(QString(...))` included, but build no aggregate (a struct without
// constructors, written `T{...}`, `T(...)` or `{...}`) inside the co_await expression: g++ 12
// destroys its members twice. Build it in a named local first. Keep a task in a variable only to
// run several at once: it holds its arguments only by value, the temporaries of the statement that
// made it are gone when it resumes.

namespace detail {

// The callable lives in this frame until its task ends, so a lambda's captures (and a coroutine
// lambda's own state) stay valid however long the task runs.
template <class MakeTask> QCoro::Task<> runLogged(MakeTask makeTask, Logger logger, QString message)
{
    try {
        co_await makeTask();
    } catch (const StoppedError &) {
        // Its owner went away while it waited: nothing failed.
    } catch (const std::exception &e) {
        logger.warning(message, QString::fromUtf8(e.what()));
    }
}

} // namespace detail

// Starts a coroutine from an event (a signal, a timer, a click) without waiting for it: nothing
// awaits its end, so a failure is logged here as `message` at WARNING with the error's text, and
// never reaches the event loop. `makeTask` is called once, at once, and returns the task:
//
//     runDetached(loggers::network, QStringLiteral("Probing back failed"), [this, ip] { return probeBack(ip); });
//
// Taking the callable rather than a started task keeps the task's arguments alive: they are the
// callable's captures, held in this helper's frame, instead of temporaries of the caller's
// expression.
template <class MakeTask> void runDetached(const Logger &logger, QString message, MakeTask makeTask)
{
    static_assert(std::is_invocable_v<MakeTask &>, "runDetached takes a callable that returns the task");
    detail::runLogged(std::move(makeTask), logger, std::move(message));
}

} // namespace kestrine
