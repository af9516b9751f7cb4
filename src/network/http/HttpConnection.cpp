/*
 * Runs HTTP/1.1 over one decrypted stream as a phase machine: header, body, awaiting answer,
 * draining, closing. A single wait timer is bounded by what the client is expected to send.
 * process() reads bytes into a buffer and feeds a Beast parser that stops after the header.
 * onHeaderDone then builds the request, picks the route and starts the handler coroutine, while
 * body pieces are pushed into a RequestBody as they parse. The handler's answer returns through
 * respond, checked against a serial so that a late answer to a refused request is dropped. answer
 * then either starts a fresh parser for the next keep-alive request or drains what the client
 * still sends before closing.
 */
#include "network/http/HttpConnection.h"

#include "core/startup/Logging.h"
#include "network/http/ByteStream.h"

#include <QScopeGuard>

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>

#include <limits>
#include <utility>

namespace kestrine {

namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {
// Most bytes taken from the stream per read, so one pass of the loop adds at most 64 KiB to the
// input buffer.
constexpr qint64 kReadPiece = 64 * 1024;
// The socket stops reading from the kernel when this much decrypted data waits, which is what
// makes a fast sender wait for a slow handler.
constexpr qint64 kSocketBuffer = 256 * 1024;

// At most one Transfer-Encoding, and only exactly "chunked", never beside a Content-Length.
bool plainFraming(const HttpRequest &request)
{
    // For example, one "Transfer-Encoding: chunked" passes and a lone Content-Length passes. Two
    // Transfer-Encoding headers, "gzip, chunked", or chunked beside a Content-Length all fail.
    int encodings = 0;
    bool lengthGiven = false;
    for (const auto &[name, value] : request.headers) {
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            if (++encodings > 1 || value.trimmed().compare("chunked", Qt::CaseInsensitive) != 0)
                return false;
        } else if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            lengthGiven = true;
        }
    }
    return encodings == 0 || !lengthGiven;
}

// The reason phrase as Beast spells it, for example "Not Found" for 404.
QByteArray reasonOf(int status)
{
    const auto reason = http::obsolete_reason(static_cast<http::status>(status));
    return QByteArray(reason.data(), static_cast<qsizetype>(reason.size()));
}
} // namespace

// Beast's request parser, reporting to its connection. Beast cannot reset a parser, so every
// request gets a new one.
class RequestParser : public http::basic_parser<true> {
public:
    explicit RequestParser(HttpConnection &connection, std::uint32_t headerLimit) : m_connection(connection)
    {
        header_limit(headerLimit);
        // Beast 1.74 fails every request with a Content-Length when the limit is none; route caps
        // are enforced per piece instead.
        body_limit(std::numeric_limits<std::uint64_t>::max());
        // Stop after the header so the route can refuse before any body is taken.
        eager(false);
    }

    // Filled by the callbacks below as Beast parses; onHeaderDone moves the headers out into the
    // request.
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;

private:
    static QByteArray bytes(beast::string_view s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

    void on_request_impl(http::verb, beast::string_view methodText, beast::string_view targetText, int,
                         beast::error_code &) override
    {
        method = bytes(methodText);
        target = bytes(targetText);
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code &) override {}
    // Every field is appended in arrival order with duplicates kept, which lets plainFraming count
    // repeated Transfer-Encoding headers.
    void on_field_impl(http::field, beast::string_view name, beast::string_view value, beast::error_code &) override
    {
        headers.append({bytes(name), bytes(value)});
    }
    void on_header_impl(beast::error_code &) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t> &, beast::error_code &) override {}
    // Hands each decoded piece to the connection. A refusal becomes body_limit, which feedParser
    // answers with 413. The whole piece is always reported as consumed.
    std::size_t on_body_impl(beast::string_view body, beast::error_code &ec) override
    {
        if (!m_connection.acceptBody(QByteArrayView(body.data(), static_cast<qsizetype>(body.size()))))
            ec = http::error::body_limit;
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code &) override {}
    // Chunk data goes the same way, so the connection only ever sees payload bytes, never the
    // chunk framing.
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, beast::error_code &ec) override
    {
        return on_body_impl(body, ec);
    }
    void on_finish_impl(beast::error_code &) override {}

    HttpConnection &m_connection;
};

HttpConnection::HttpConnection(ByteStream *stream, ConnectionPeer peer, std::shared_ptr<const Router> router,
                               const ServerLimits &limits, QObject *parent)
    : QObject(parent), m_socket(stream), m_router(std::move(router)), m_remoteIp(std::move(peer.ip)),
      m_clientFingerprint(std::move(peer.fingerprint)), m_limits(limits),
      m_parser(std::make_unique<RequestParser>(*this, limits.headerBytes))
{
    // The connection owns the stream from here on, so the stream is deleted with it.
    m_socket->setParent(this);
    m_socket->setReadLimit(kSocketBuffer);
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, this, &HttpConnection::abort);
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &HttpConnection::onWaitExpired);
    // The header bound runs from the start: a client that connects and sends nothing is dropped
    // after headerTimeout.
    waitFor(Wait::header);
    connect(m_socket, &ByteStream::readyRead, this, &HttpConnection::process);
    connect(m_socket, &ByteStream::closed, this, [this] {
        if (const QString failure = m_socket->failureText(); !failure.isEmpty())
            loggers::server.fine(QStringLiteral("Connection error: %1").arg(failure));
        onDisconnected();
    });
    // Queued, so bytes that arrived before readyRead was connected still get processed, and
    // process() never runs inside the constructor.
    scheduleProcess();
}

HttpConnection::~HttpConnection()
{
    // A handler may still hold the body; failing it lets a reader waiting on it finish.
    if (m_body)
        m_body->fail(QStringLiteral("connection closed"));
}

void HttpConnection::abort()
{
    m_phase = Phase::closing;
    m_socket->abort();
    onDisconnected();
}

// Both abort() and the stream's closed signal lead here, sometimes one after the other; every step
// tolerates a second pass, and closed() is emitted only once.
void HttpConnection::onDisconnected()
{
    m_phase = Phase::closing;
    m_drainTimer.stop();
    waitFor(Wait::none);
    if (m_body) {
        m_body->fail(QStringLiteral("connection closed"));
        m_body.reset();
    }
    if (m_connectionClosed)
        std::exchange(m_connectionClosed, nullptr)->cancel();
    if (m_closedEmitted)
        return;
    m_closedEmitted = true;
    emit closed();
}

void HttpConnection::scheduleProcess()
{
    // Coalesces requests: several drained signals within one turn of the event loop produce a
    // single queued process().
    if (m_processQueued)
        return;
    m_processQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_processQueued = false;
            process();
        },
        Qt::QueuedConnection);
}

void HttpConnection::process()
{
    // An answer given from inside this loop starts the next request; the loop itself goes on.
    if (m_inProcess)
        return;
    m_inProcess = true;
    // Clears the reentrancy flag on every return path, including the early ones inside the loop.
    const auto leave = qScopeGuard([this] { m_inProcess = false; });
    while (m_phase == Phase::header || m_phase == Phase::body || m_phase == Phase::draining) {
        // A handler that has not taken what it was given yet holds the sender back.
        if (m_phase == Phase::body && m_body && m_body->buffered() >= RequestBody::kHighWater) {
            // Records that the server, not the client, paused reading, so the body window is not
            // counted as a stall. The body's drained signal schedules process() again once the
            // handler catches up.
            m_windowHeld = true;
            return;
        }
        if (m_inbuf.isEmpty() || m_needMore) {
            // Asks for at least one byte, so a read is tried even when bytesAvailable reports
            // zero. An empty result ends the loop until the next readyRead.
            const QByteArray more = m_socket->read(qMin(kReadPiece, qMax<qint64>(m_socket->bytesAvailable(), 1)));
            if (more.isEmpty())
                return;
            // The next request has begun: from now on its head has to be complete in time.
            if (m_wait == Wait::idle)
                waitFor(Wait::header);
            // With no parser, because the header never completed or parsing failed, drained bytes
            // are only counted and dropped. Passing drainBytes aborts, which sets closing and so
            // ends the loop.
            if (m_phase == Phase::draining && !m_parser) {
                m_drainedBytes += more.size();
                if (m_drainedBytes > m_limits.drainBytes)
                    abort();
                continue;
            }
            m_inbuf.append(more);
            m_needMore = false;
        }
        feedParser();
    }
}

void HttpConnection::feedParser()
{
    beast::error_code ec;
    const Phase before = m_phase;
    const std::size_t used =
        m_parser->put(boost::asio::buffer(m_inbuf.constData(), static_cast<std::size_t>(m_inbuf.size())), ec);
    // Only consumed bytes are removed; any remainder, such as the start of a pipelined request,
    // stays for the next put.
    m_inbuf.remove(0, static_cast<qsizetype>(used));
    // Beast can consume nothing without an error while the header is incomplete; both cases wait
    // for more bytes instead of spinning.
    if (ec == http::error::need_more || (!ec && used == 0 && !m_parser->is_header_done())) {
        m_needMore = true;
        return;
    }
    if (ec) {
        // An answer has already gone out, so a malformed refused body only ends the connection.
        if (m_phase == Phase::draining) {
            abort();
            return;
        }
        // Marks the parser unusable, so answer() closes instead of consulting keep_alive and
        // startDrain discards the parser.
        m_parserFailed = true;
        const bool tooLarge = ec == http::error::body_limit;
        if (ec == http::error::header_limit)
            refuse(plainTextResponse(431, QByteArrayLiteral("Request header fields too large")));
        else if (tooLarge)
            refuse(jsonResponse(413, QStringLiteral("Request body too large")));
        else
            refuse(plainTextResponse(400, QByteArrayLiteral("Bad request")));
        return;
    }
    if (m_phase == Phase::header && m_parser->is_header_done())
        onHeaderDone();
    // m_parser is checked because a refusal inside onHeaderDone can reach startDrain, which may
    // have dropped the parser.
    if ((m_phase == Phase::body || m_phase == Phase::draining) && m_parser && m_parser->is_done())
        onMessageDone();
    else if (used == 0 && m_phase == before)
        m_needMore = true;
}

void HttpConnection::onHeaderDone()
{
    const QByteArray &target = m_parser->target;
    // For example, "/files?id=3&x" yields path "/files" and query "id=3&x"; a target without '?'
    // gets an empty query.
    const qsizetype question = target.indexOf('?');
    HttpRequest request;
    request.method = m_parser->method;
    request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
    request.query = QUrlQuery(question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1)));
    request.headers = std::move(m_parser->headers);
    request.remoteIp = m_remoteIp;
    request.clientFingerprint = m_clientFingerprint;

    m_isHead = request.method == "HEAD";
    m_bodyBytes = 0;
    // Only an Expect header whose whole value is 100-continue, in any case, counts.
    m_expectsContinue = request.header("expect").value_or(QByteArray()).compare("100-continue", Qt::CaseInsensitive) == 0;
    if (!plainFraming(request)) {
        // Read as chunked anyway, the body would be framed differently here than by a proxy or
        // by the sender: refuse, and do not try to find where the body ends.
        m_parserFailed = true;
        refuse(plainTextResponse(501, QByteArrayLiteral("Transfer-Encoding not supported")));
        return;
    }
    const Route *route = m_router->match(request.method, request.path);
    if (!route) {
        refuse(routeNotFound());
        return;
    }
    const auto length = m_parser->content_length();
    // A declared length is checked against the route's cap before any body byte is taken. Chunked
    // bodies are only checked piece by piece in acceptBody.
    if (length && *length > route->bodyLimit) {
        refuse(jsonResponse(413, QStringLiteral("Request body too large")));
        return;
    }
    m_bodyLimit = route->bodyLimit;
    // From here on the parser continues into the body instead of stopping.
    m_parser->eager(true);
    m_body = std::make_shared<RequestBody>(length ? std::optional<std::uint64_t>(*length) : std::nullopt);
    request.body = m_body;
    m_connectionClosed = request.connectionClosed;
    // The serial identifies this request. refuse() and later requests raise it, so stale respond()
    // and requested callbacks see a mismatch and do nothing.
    const std::uint64_t serial = ++m_serial;
    connect(m_body.get(), &RequestBody::drained, this, &HttpConnection::scheduleProcess);
    connect(m_body.get(), &RequestBody::requested, this, [this, serial] {
        // Told only once the handler wants the body, so a refusal before that costs no upload.
        if (serial != m_serial)
            return;
        if (m_expectsContinue && m_phase == Phase::body)
            m_socket->write(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
        m_expectsContinue = false;
    });
    // A parser already done after the header means there is no body, for example Content-Length 0.
    // The handler then starts with a finished, empty body and no body timer.
    m_phase = m_parser->is_done() ? Phase::awaitingAnswer : Phase::body;
    waitFor(m_phase == Phase::body ? Wait::body : Wait::none);
    if (m_parser->is_done())
        m_body->finish();
    // The QPointer lets the coroutine tell, when it finishes, whether the connection still exists.
    serve(QPointer<HttpConnection>(this), serial, m_router, *route, std::move(request));
}

bool HttpConnection::acceptBody(QByteArrayView piece)
{
    if (m_phase == Phase::draining) {
        m_drainedBytes += static_cast<qint64>(piece.size());
        if (m_drainedBytes > m_limits.drainBytes)
            QMetaObject::invokeMethod(this, &HttpConnection::abort, Qt::QueuedConnection);
        return true;
    }
    m_bodyBytes += static_cast<std::uint64_t>(piece.size());
    // m_windowBytes is the progress that onWaitExpired compares with what the current window
    // requires.
    m_windowBytes += piece.size();
    // The count includes this piece. For example, with a cap of 1000, pieces of 600 and 600 reach
    // 1200 on the second, which returns false and leads to 413.
    if (m_bodyBytes > m_bodyLimit)
        return false;
    if (m_body)
        m_body->push(piece.toByteArray());
    return true;
}

void HttpConnection::onMessageDone()
{
    if (m_phase == Phase::draining) {
        // The refused body has fully arrived, so nothing is left to discard and the stream can
        // close.
        closeGracefully();
        return;
    }
    m_phase = Phase::awaitingAnswer;
    waitFor(Wait::none);
    m_body->finish();
}

// The router comes along so that the route outlives a connection that closes while it runs.
QCoro::Task<> HttpConnection::serve(QPointer<HttpConnection> connection, std::uint64_t serial,
                                    [[maybe_unused]] std::shared_ptr<const Router> router, const Route &route,
                                    HttpRequest request)
{
    HttpResponse response;
    try {
        // Any exception from the handler becomes the generic 500, logged with the path but never
        // sent to the client.
        response = co_await route.handler(request);
    } catch (const std::exception &e) {
        loggers::server.warning(QStringLiteral("Request to %1 failed").arg(request.path), QString::fromUtf8(e.what()));
        response = genericServerError();
    } catch (...) {
        loggers::server.warning(QStringLiteral("Request to %1 failed").arg(request.path));
        response = genericServerError();
    }
    // The connection may have been destroyed while the handler ran; the answer is then dropped.
    if (connection)
        connection->respond(serial, response);
}

void HttpConnection::respond(std::uint64_t serial, const HttpResponse &response)
{
    // Only a current serial in the body or awaiting-answer phase is answered; a refused, drained
    // or closed request ignores the handler's late result.
    if (serial != m_serial || (m_phase != Phase::body && m_phase != Phase::awaitingAnswer))
        return;
    answer(response);
}

void HttpConnection::refuse(const HttpResponse &response)
{
    // Raising the serial makes the handler's eventual respond() a no-op.
    ++m_serial;
    if (m_body)
        m_body->fail(QStringLiteral("request refused"));
    answer(response);
}

void HttpConnection::answer(const HttpResponse &response)
{
    // Releases the connection's reference; a handler still running keeps its own.
    m_body.reset();
    // Keep-alive needs the whole request parsed. An answer given before the body ended always
    // leads to the drain and a close.
    const bool complete = !m_parserFailed && m_parser->is_done();
    const bool keepAlive = complete && m_parser->keep_alive();
    writeResponse(response, keepAlive);
    if (keepAlive)
        startNextRequest();
    else
        startDrain();
}

void HttpConnection::writeResponse(const HttpResponse &response, bool keepAlive)
{
    QByteArray out;
    out.reserve(160 + response.body.size());
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "content-type: " + response.contentType + "\r\n";
    // The header carries the real body size even for HEAD, whose body is not written.
    out += "content-length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!keepAlive)
        out += "connection: close\r\n";
    out += "\r\n";
    if (!m_isHead)
        out += response.body;
    m_socket->write(std::move(out));
}

void HttpConnection::startNextRequest()
{
    // A fresh parser for each request, since Beast cannot reset one.
    m_parser = std::make_unique<RequestParser>(*this, m_limits.headerBytes);
    m_phase = Phase::header;
    m_needMore = false;
    m_isHead = false;
    m_parserFailed = false;
    // With nothing pending the idle bound applies; if bytes of the next request are already here,
    // the header bound does.
    waitFor(m_inbuf.isEmpty() && m_socket->bytesAvailable() == 0 ? Wait::idle : Wait::header);
    // Parses a pipelined request already buffered. When called from within process(), the
    // reentrancy check returns at once and the outer loop carries on.
    process();
}

// The answer is on its way but the client may still be sending: read and discard (bounded in
// bytes and time) so that closing does not reset the connection before the client read the status.
void HttpConnection::startDrain()
{
    waitFor(Wait::none);
    m_phase = Phase::draining;
    m_drainedBytes = 0;
    // The whole request has been read, so there is nothing to discard and the stream closes at
    // once.
    if (!m_parserFailed && m_parser->is_done()) {
        closeGracefully();
        return;
    }
    if (!m_parserFailed && m_parser->is_header_done()) {
        // The framing is known: the drain ends as soon as the refused body is complete.
        m_parser->eager(true);
    } else {
        // The framing is unknown, so the parser and buffered bytes are discarded and process()
        // counts raw bytes against drainBytes.
        m_parser.reset();
        m_inbuf.clear();
        m_needMore = false;
    }
    // The drain is bounded in time as well as bytes; when the timer fires, the connection is
    // aborted.
    m_drainTimer.start(m_limits.drainTimeout);
    scheduleProcess();
}

void HttpConnection::closeGracefully()
{
    m_phase = Phase::closing;
    m_drainTimer.stop();
    waitFor(Wait::none);
    m_socket->close();
    // close() may end the stream at once; otherwise the stream's closed signal leads to
    // onDisconnected later.
    if (!m_socket->isOpen())
        onDisconnected();
}

void HttpConnection::waitFor(Wait wait)
{
    // Every wait restarts the one shared timer, so the previous bound is always replaced.
    m_wait = wait;
    switch (wait) {
    case Wait::none:
        m_waitTimer.stop();
        return;
    case Wait::idle:
        m_waitTimer.start(m_limits.idleTimeout);
        return;
    case Wait::header:
        m_waitTimer.start(m_limits.headerTimeout);
        return;
    case Wait::body: {
        const auto length = m_body ? m_body->contentLength() : std::nullopt;
        // For example, with Content-Length 10,000,000, 9,900,000 bytes received and a window of
        // 1,000,000, the rest is 100,000 and becomes the requirement. With no declared length, a
        // full window is required. qMin keeps the subtraction from underflowing.
        const qint64 rest = length ? static_cast<qint64>(*length - qMin(*length, m_bodyBytes)) : m_limits.bodyWindowBytes;
        m_windowRequired = qMin(m_limits.bodyWindowBytes, rest);
        m_windowBytes = 0;
        m_windowHeld = false;
        m_waitTimer.start(m_limits.bodyWindow);
        return;
    }
    }
}

void HttpConnection::onWaitExpired()
{
    switch (m_wait) {
    case Wait::none:
        return;
    case Wait::idle:
        // An idle keep-alive connection closes quietly, without a log line.
        closeGracefully();
        return;
    case Wait::header:
        loggers::server.fine(QStringLiteral("Dropped a connection from %1: no complete request in time").arg(m_remoteIp));
        abort();
        return;
    case Wait::body:
        // Held back by the server (a client waiting for "100 Continue" sends nothing until the
        // handler asks for the body) is no stall of the client's.
        if (m_windowHeld || m_expectsContinue || (m_body && m_body->buffered() >= RequestBody::kHighWater) ||
            m_windowBytes >= m_windowRequired) {
            // A satisfied or excused window starts a new one with fresh counters, so a slow but
            // steady upload is never cut off.
            waitFor(Wait::body);
            return;
        }
        loggers::server.fine(QStringLiteral("Dropped a connection from %1: its request body stalled").arg(m_remoteIp));
        abort();
        return;
    }
}

} // namespace kestrine
