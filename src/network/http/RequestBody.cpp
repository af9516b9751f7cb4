/*
 * Buffers body pieces pushed by the connection and hands them one at a time to the handler's
 * coroutine awaiting next(). When nothing is ready, the Arrival awaiter stores the reader's
 * handle, and push, finish or fail resume it through a queued call. m_buffered counts the bytes
 * held, so the connection can pause at kHighWater and resume on drained.
 */
#include "network/http/RequestBody.h"

namespace kestrine {

struct RequestBody::Arrival {
    RequestBody &body;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> reader) noexcept { body.m_reader = reader; }
    void await_resume() const noexcept {}
};

void RequestBody::wakeReader()
{
    if (!m_reader)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // exchange clears the handle before resuming, so a second queued wake finds nothing to
            // resume.
            if (auto reader = std::exchange(m_reader, {}))
                reader.resume();
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<QByteArray>> RequestBody::next()
{
    if (!m_requested) {
        m_requested = true;
        emit requested();
    }
    while (m_pieces.empty() && !m_finished && !m_failure) {
        Arrival arrival{*this};
        co_await arrival;
    }
    if (m_failure)
        throw BodyError(m_failure->toStdString());
    if (m_pieces.empty())
        co_return std::nullopt;
    QByteArray piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    // Example: with 300 KiB held, taking a 64 KiB piece leaves 236 KiB, below 256 KiB, so drained
    // fires once.
    const bool wasFull = m_buffered >= kHighWater;
    m_buffered -= piece.size();
    if (wasFull && m_buffered < kHighWater)
        emit drained();
    co_return piece;
}

QCoro::Task<QByteArray> RequestBody::readAll(qint64 limit)
{
    // A declared length over the limit fails before any byte is read.
    if (m_contentLength && *m_contentLength > static_cast<std::uint64_t>(limit))
        throw BodyError("request body too large");
    QByteArray all;
    while (auto piece = co_await next()) {
        if (all.size() + piece->size() > limit)
            throw BodyError("request body too large");
        all.append(*piece);
    }
    co_return all;
}

void RequestBody::push(QByteArray piece)
{
    // After finish or fail, later calls are ignored.
    if (piece.isEmpty() || m_finished || m_failure)
        return;
    m_buffered += piece.size();
    m_pieces.push_back(std::move(piece));
    wakeReader();
}

void RequestBody::finish()
{
    if (m_finished || m_failure)
        return;
    m_finished = true;
    wakeReader();
}

void RequestBody::fail(const QString &reason)
{
    if (m_finished || m_failure)
        return;
    m_failure = reason;
    m_pieces.clear();
    m_buffered = 0;
    wakeReader();
}

} // namespace kestrine
