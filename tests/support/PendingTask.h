#pragma once

// Starts a coroutine and lets the test act (click, press keys) while it waits; the result is
// read once `done` is set.

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kestrine::test {

template <class T> struct Pending {
    std::optional<T> result;
    bool done = false;
};

template <class T> std::shared_ptr<Pending<T>> startTask(QCoro::Task<T> task)
{
    auto pending = std::make_shared<Pending<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<Pending<T>> out) -> QCoro::Task<> {
        out->result = co_await std::move(inner);
        out->done = true;
    }(std::move(task), pending);
    return pending;
}

inline std::shared_ptr<Pending<bool>> startTask(QCoro::Task<> task)
{
    auto pending = std::make_shared<Pending<bool>>();
    [](QCoro::Task<> inner, std::shared_ptr<Pending<bool>> out) -> QCoro::Task<> {
        co_await std::move(inner);
        out->result = true;
        out->done = true;
    }(std::move(task), pending);
    return pending;
}

} // namespace kestrine::test
