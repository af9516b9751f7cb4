#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>

namespace kestrine {

// The body could not be delivered whole: the client went away, broke the framing or sent more
// than the route takes. A handler that lets it escape gets the generic 500, which nobody reads.
class BodyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request body as it arrives: the connection pushes pieces, the handler awaits them. The
// connection stops reading the socket while `buffered()` is at the high-water mark, so a slow
// handler slows the sender instead of filling memory.
class RequestBody : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kHighWater = 256 * 1024;

    explicit RequestBody(std::optional<std::uint64_t> contentLength = std::nullopt)
        : m_contentLength(contentLength)
    {
    }

    // The next piece, or none once the body is complete. Throws BodyError on failure.
    QCoro::Task<std::optional<QByteArray>> next();
    // The whole body; throws BodyError when it exceeds `limit` bytes.
    QCoro::Task<QByteArray> readAll(qint64 limit);

    std::optional<std::uint64_t> contentLength() const { return m_contentLength; }
    qint64 buffered() const { return m_buffered; }
    bool isComplete() const { return m_finished && m_pieces.empty(); }
    bool wasRequested() const { return m_requested; }

    // The connection's side.
    void push(QByteArray piece);
    void finish();
    void fail(const QString &reason);

signals:
    // The handler asked for the body for the first time (the moment to answer 100-continue).
    void requested();
    // The buffer fell below the high-water mark.
    void drained();

private:
    struct Arrival;
    // Resumes the waiting reader from the event loop, never from inside the connection's parser.
    void wakeReader();

    std::coroutine_handle<> m_reader;
    std::deque<QByteArray> m_pieces;
    qint64 m_buffered = 0;
    std::optional<std::uint64_t> m_contentLength;
    bool m_finished = false;
    bool m_requested = false;
    std::optional<QString> m_failure;
};

} // namespace kestrine
