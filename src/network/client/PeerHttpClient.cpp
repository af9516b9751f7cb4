#include "network/client/PeerHttpClient.h"

#include "network/http/TlsContext.h"
#include "network/http/TlsStream.h"

#include <QFile>
#include <QHostAddress>
#include <QTimer>

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include <climits>
#include <coroutine>
#include <limits>
#include <utility>

namespace kestrine {

namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

// Kept-alive connections are given up well before a peer's server closes them as idle (30 s), so
// that a request seldom meets a connection being closed under it (it is sent again if it does).
constexpr milliseconds kConnectionReuse{15000};
// A file body is read this much at a time, and more is queued while less than kBodyAhead waits.
constexpr qint64 kFilePiece = 256 * 1024;
constexpr qint64 kBodyAhead = 1024 * 1024;

// A one-shot timer for any duration: QTimer takes an int of milliseconds, and the long client's
// 30 days do not fit, so the wait is taken in slices.
class LongTimer : public QObject {
public:
    explicit LongTimer(std::function<void()> onExpiry) : m_onExpiry(std::move(onExpiry))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &LongTimer::step);
    }
    void start(milliseconds duration)
    {
        m_remaining = duration;
        step();
    }
    void stop()
    {
        m_timer.stop();
        m_remaining = milliseconds::zero();
    }

private:
    void step()
    {
        if (m_remaining <= milliseconds::zero()) {
            m_onExpiry();
            return;
        }
        const milliseconds slice = std::min(m_remaining, milliseconds(INT_MAX / 2));
        m_remaining -= slice;
        // A zero-length step still goes through the loop, so a wait of 0 never fires inside start().
        m_timer.start(slice);
    }

    std::function<void()> m_onExpiry;
    QTimer m_timer;
    milliseconds m_remaining{0};
};

milliseconds steadyNow()
{
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

PeerResponse failure(PeerFailure kind, const QString &text)
{
    PeerResponse response;
    response.failure = kind;
    response.errorText = text;
    return response;
}

PeerResponse clientFailure(const QString &text) { return failure(PeerFailure::client, text); }
PeerResponse connectionFailure(const QString &text) { return failure(PeerFailure::connection, text); }

// Texts of our own, never carrying the URL (queries carry tokens).
PeerResponse streamFailure(const TlsStream &stream)
{
    switch (stream.failure()) {
    case TlsStream::Failure::refused:
        return connectionFailure(QStringLiteral("Connection refused"));
    case TlsStream::Failure::unreachable:
        return connectionFailure(QStringLiteral("Peer unreachable"));
    case TlsStream::Failure::handshake:
        return connectionFailure(QStringLiteral("TLS handshake failed"));
    case TlsStream::Failure::none:
    case TlsStream::Failure::reset:
        return connectionFailure(QStringLiteral("Connection closed by the peer"));
    case TlsStream::Failure::other:
        break;
    }
    return clientFailure(QStringLiteral("Request failed (%1)").arg(stream.errorString()));
}

// The answer as Beast reads it: its status and a body no larger than the cap.
class AnswerParser : public http::basic_parser<false> {
public:
    explicit AnswerParser(qint64 maxBody) : m_maxBody(maxBody)
    {
        header_limit(64 * 1024);
        // Beast 1.74 fails every message with a length when the limit is none; the cap is ours.
        body_limit(std::numeric_limits<std::uint64_t>::max());
    }

    int status = 0;
    QByteArray body;
    bool tooLarge = false;

private:
    void on_request_impl(http::verb, beast::string_view, beast::string_view, int, beast::error_code &) override {}
    void on_response_impl(int code, beast::string_view, int, beast::error_code &) override { status = code; }
    void on_field_impl(http::field, beast::string_view, beast::string_view, beast::error_code &) override {}
    void on_header_impl(beast::error_code &) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t> &length, beast::error_code &ec) override
    {
        if (length && *length > static_cast<std::uint64_t>(m_maxBody)) {
            tooLarge = true;
            ec = http::error::body_limit;
        }
    }
    std::size_t on_body_impl(beast::string_view piece, beast::error_code &ec) override
    {
        if (body.size() + qint64(piece.size()) > m_maxBody) {
            tooLarge = true;
            ec = http::error::body_limit;
            return 0;
        }
        body.append(piece.data(), qsizetype(piece.size()));
        return piece.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code &) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view piece, beast::error_code &ec) override
    {
        return on_body_impl(piece, ec);
    }
    void on_finish_impl(beast::error_code &) override {}

    qint64 m_maxBody;
};

} // namespace

struct PeerHttpClient::Outgoing {
    QByteArray head;
    QByteArray bytes;      // a body held in memory
    QFile *file = nullptr; // or one read from this file
    qint64 fileStart = 0;
    qint64 size = 0;
};

namespace {

enum class AbortReason { none, connectTimeout, sendTimeout, answerTimeout, totalTimeout, canceled };

PeerResponse abortedFor(AbortReason reason)
{
    switch (reason) {
    case AbortReason::connectTimeout:
        return clientFailure(QStringLiteral("Connection timed out"));
    case AbortReason::sendTimeout:
        return clientFailure(QStringLiteral("Sending the request timed out"));
    case AbortReason::answerTimeout:
        return clientFailure(QStringLiteral("No answer in time"));
    case AbortReason::totalTimeout:
        return clientFailure(QStringLiteral("Request timed out"));
    case AbortReason::canceled:
    case AbortReason::none:
        break;
    }
    return clientFailure(QStringLiteral("Request canceled"));
}

} // namespace

// One request and its answer, on a kept-alive connection or a new one: the certificate check,
// the bounds of connecting, sending and waiting, the upload's progress and the answer's cap.
class PeerExchange : public QObject {
    Q_OBJECT
public:
    PeerExchange(PeerHttpClient &client, const PeerRequest &request, PeerHttpClient::Outgoing outgoing,
                 UploadProgress progress)
        : m_client(client), m_expected(request.expectedFingerprint), m_outgoing(std::move(outgoing)),
          m_progress(std::move(progress)), m_timeouts(client.timeouts()),
          m_outboundTimer([this] { abortFor(m_encrypted ? AbortReason::sendTimeout : AbortReason::connectTimeout); }),
          m_answerTimer([this] { abortFor(AbortReason::answerTimeout); }),
          m_totalTimer([this] { abortFor(AbortReason::totalTimeout); })
    {
        m_client.m_exchanges.append(this);
        if (!m_progress.clock)
            m_progress.clock = steadyNow;
        bool isV4 = false;
        m_address = QHostAddress(request.url.host()).toIPv4Address(&isV4);
        m_port = quint16(request.url.port(443));
        m_validHost = isV4;
        // One pool per expected fingerprint; a probe of an unknown peer never shares a connection.
        if (m_expected)
            m_poolKey = QStringLiteral("%1:%2/%3").arg(request.url.host()).arg(m_port).arg(*m_expected);
        if (request.cancel) {
            request.cancel->onCancel([exchange = QPointer<PeerExchange>(this)] {
                if (exchange)
                    exchange->abortFor(AbortReason::canceled);
            });
        }
    }

    ~PeerExchange() override
    {
        if (!m_abandoned)
            m_client.m_exchanges.removeOne(this);
        dropStream();
    }

    // The client is going away with its container: the exchange stops where it stands and its
    // caller, whose world is being torn down, is never resumed (the network access manager left
    // the replies it deleted the same way).
    void abandon()
    {
        m_abandoned = true;
        m_done = true;
        m_outboundTimer.stop();
        m_answerTimer.stop();
        m_totalTimer.stop();
        dropStream();
    }

    // The client is stopping: the caller resumes now, inside this call, and finds the client
    // stopped. Nothing here may run after that, which may have ended the frame this exchange
    // lives in.
    void stop()
    {
        abandon();
        resumeCaller();
    }

    void start()
    {
        if (m_done)
            return;
        if (!m_validHost) {
            finish(connectionFailure(QStringLiteral("Host not found")));
            return;
        }
        m_outboundTimer.start(m_timeouts.connectAndSend);
        if (m_timeouts.total)
            m_totalTimer.start(*m_timeouts.total);
        if (TlsStream *idle = m_poolKey.isEmpty() ? nullptr : m_client.takeIdle(m_poolKey)) {
            attach(idle, true);
            m_encrypted = true;
            m_response.peerFingerprint = idle->peerFingerprint();
            send();
            return;
        }
        connectFresh();
    }

    PeerResponse response() const { return m_response; }

    // What exchange() awaits: the end, delivered from the loop, or a stop, delivered at once.
    class End {
    public:
        explicit End(PeerExchange &exchange) : m_exchange(exchange) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const { m_exchange.m_caller = waiting; }
        void await_resume() const noexcept {}

    private:
        PeerExchange &m_exchange;
    };

private:
    void resumeCaller()
    {
        if (m_caller)
            std::exchange(m_caller, {}).resume();
    }

    void connectFresh()
    {
        m_encrypted = false;
        attach(TlsStream::connectTo(m_address, m_port, m_client.tlsContext()), false);
        connect(m_stream, &TlsStream::encrypted, this, &PeerExchange::onEncrypted);
    }

    void attach(TlsStream *stream, bool reused)
    {
        m_stream = stream;
        m_reused = reused;
        m_parser = std::make_unique<AnswerParser>(m_timeouts.maxAnswerBytes);
        m_answerBytes = 0;
        m_queuedBody = 0;
        m_sent = false;
        connect(m_stream, &TlsStream::readyRead, this, &PeerExchange::onReadable);
        connect(m_stream, &TlsStream::bytesWritten, this, &PeerExchange::onWritten);
        connect(m_stream, &TlsStream::closed, this, &PeerExchange::onClosed);
    }

    void dropStream()
    {
        if (!m_stream)
            return;
        TlsStream *stream = std::exchange(m_stream, nullptr);
        stream->disconnect(this);
        stream->abort();
        stream->deleteLater();
    }

    // Decided before a byte of the request is written.
    void onEncrypted()
    {
        const QString fingerprint = m_stream->peerFingerprint();
        m_response.peerFingerprint = fingerprint;
        if (fingerprint.isEmpty() || (m_expected && fingerprint != *m_expected)) {
            finish(connectionFailure(QStringLiteral("Certificate mismatch")));
            return;
        }
        m_encrypted = true;
        m_outboundTimer.start(m_timeouts.connectAndSend);
        send();
    }

    // Everything a resend needs is set up again before the first byte goes: the file at the
    // body's start, nothing counted as queued.
    void send()
    {
        if (m_outgoing.file) {
            if (!m_outgoing.file->seek(m_outgoing.fileStart)) {
                finish(clientFailure(QStringLiteral("Request failed (the file cannot be read)")));
                return;
            }
            if (m_progress.onProgress)
                m_lastReport = m_progress.clock();
        }
        m_stream->write(m_outgoing.head);
        if (m_outgoing.file) {
            queueFile();
        } else if (!m_outgoing.bytes.isEmpty()) {
            m_queuedBody = m_outgoing.bytes.size();
            m_stream->write(m_outgoing.bytes);
        }
        checkSent();
    }

    void queueFile()
    {
        while (m_stream && m_queuedBody < m_outgoing.size && m_stream->bytesToWrite() < kBodyAhead) {
            const QByteArray piece = m_outgoing.file->read(qMin(kFilePiece, m_outgoing.size - m_queuedBody));
            if (piece.isEmpty()) {
                finish(clientFailure(QStringLiteral("Request failed (the file cannot be read)")));
                return;
            }
            m_queuedBody += piece.size();
            m_stream->write(piece);
        }
    }

    void onWritten(qint64)
    {
        if (m_sent || !m_stream)
            return;
        m_outboundTimer.start(m_timeouts.connectAndSend);
        if (m_outgoing.file) {
            reportProgress();
            queueFile();
        }
        checkSent();
    }

    qint64 bodySent() const
    {
        const qint64 total = m_outgoing.head.size() + m_queuedBody - (m_stream ? m_stream->bytesToWrite() : 0);
        return qMax<qint64>(0, total - m_outgoing.head.size());
    }

    void reportProgress()
    {
        if (!m_progress.onProgress || m_outgoing.size <= 0)
            return;
        const milliseconds now = m_progress.clock();
        if (now - m_lastReport >= m_progress.interval) {
            m_lastReport = now;
            m_progress.onProgress(bodySent(), m_outgoing.size);
        }
    }

    void checkSent()
    {
        if (!m_stream || m_sent || m_queuedBody < m_outgoing.size || m_stream->bytesToWrite() > 0)
            return;
        requestComplete();
    }

    // Everything is out, or the peer answered and wants nothing more from us.
    void requestComplete()
    {
        if (m_sent)
            return;
        m_sent = true;
        m_outboundTimer.stop();
        if (m_timeouts.answer)
            m_answerTimer.start(*m_timeouts.answer);
    }

    void onReadable()
    {
        while (m_stream && m_stream->bytesAvailable() > 0) {
            const QByteArray bytes = m_stream->read(m_stream->bytesAvailable());
            m_answerBytes += bytes.size();
            requestComplete();
            if (!feed(bytes))
                return;
        }
    }

    // False once the exchange is over.
    bool feed(QByteArray bytes)
    {
        while (!bytes.isEmpty()) {
            beast::error_code ec;
            const std::size_t used = m_parser->put(boost::asio::buffer(bytes.constData(), static_cast<std::size_t>(bytes.size())), ec);
            bytes.remove(0, qsizetype(used));
            if (ec == http::error::need_more)
                return true;
            if (ec) {
                finish(m_parser->tooLarge ? clientFailure(QStringLiteral("Answer too large"))
                                          : clientFailure(QStringLiteral("Request failed (a malformed answer)")));
                return false;
            }
            if (m_parser->is_done()) {
                // An interim answer ("100 Continue") is followed by the real one.
                if (m_parser->status >= 100 && m_parser->status < 200) {
                    m_parser = std::make_unique<AnswerParser>(m_timeouts.maxAnswerBytes);
                    continue;
                }
                answered(!bytes.isEmpty());
                return false;
            }
            if (used == 0)
                return true;
        }
        return true;
    }

    void answered(bool trailingBytes)
    {
        PeerResponse response;
        response.status = m_parser->status;
        response.body = std::move(m_parser->body);
        response.peerFingerprint = m_response.peerFingerprint;
        response.failure = response.status >= 200 && response.status <= 299 ? PeerFailure::none : PeerFailure::httpStatus;
        // Reused only when this exchange left it clean: all sent, all read, and kept alive.
        const bool reusable = !m_poolKey.isEmpty() && m_parser->keep_alive() && m_sent &&
                              m_queuedBody == m_outgoing.size && m_stream->bytesToWrite() == 0 && !trailingBytes;
        if (reusable) {
            TlsStream *stream = std::exchange(m_stream, nullptr);
            stream->disconnect(this);
            m_client.keepIdle(m_poolKey, stream);
        }
        finish(std::move(response));
    }

    void onClosed()
    {
        if (m_done || !m_stream)
            return;
        // A kept-alive connection the peer closed before answering anything: the peer never took
        // the request (a server answers what it has read), so it goes again on a new connection.
        if (m_reused && m_answerBytes == 0 && m_stream->closedByPeer() && !m_retried) {
            m_retried = true;
            dropStream();
            connectFresh();
            return;
        }
        if (m_answerBytes > 0 && m_parser->need_eof()) {
            beast::error_code ec;
            m_parser->put_eof(ec);
            if (!ec && m_parser->is_done()) {
                answered(false);
                return;
            }
        }
        finish(m_stream->failure() == TlsStream::Failure::none ? connectionFailure(QStringLiteral("Connection closed by the peer"))
                                                               : streamFailure(*m_stream));
    }

    void abortFor(AbortReason reason)
    {
        if (m_done)
            return;
        finish(abortedFor(reason));
    }

    void finish(PeerResponse response)
    {
        if (m_done)
            return;
        m_done = true;
        if (response.peerFingerprint.isEmpty())
            response.peerFingerprint = m_response.peerFingerprint;
        m_response = std::move(response);
        m_outboundTimer.stop();
        m_answerTimer.stop();
        m_totalTimer.stop();
        dropStream();
        // Delivered from the loop: the awaiting coroutine may already be past its suspension.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_abandoned)
                    resumeCaller();
            },
            Qt::QueuedConnection);
    }

    PeerHttpClient &m_client;
    std::optional<QString> m_expected;
    PeerHttpClient::Outgoing m_outgoing;
    UploadProgress m_progress;
    PeerClientTimeouts m_timeouts;
    LongTimer m_outboundTimer;
    LongTimer m_answerTimer;
    LongTimer m_totalTimer;
    quint32 m_address = 0;
    quint16 m_port = 0;
    bool m_validHost = false;
    QString m_poolKey;

    TlsStream *m_stream = nullptr;
    std::unique_ptr<AnswerParser> m_parser;
    bool m_reused = false;
    bool m_retried = false;
    bool m_encrypted = false;
    bool m_sent = false;
    bool m_done = false;
    bool m_abandoned = false;
    std::coroutine_handle<> m_caller;
    qint64 m_queuedBody = 0;
    qint64 m_answerBytes = 0;
    milliseconds m_lastReport{0};
    PeerResponse m_response;
};

PeerHttpClient::PeerHttpClient(const StoredSecurityContext &identity, PeerClientTimeouts timeouts, QObject *parent)
    : QObject(parent), m_context(TlsContext::make(identity, TlsContext::Role::client)), m_timeouts(timeouts)
{
}

void PeerHttpClient::stop()
{
    m_stopped = true;
    for (PeerExchange *exchange : std::exchange(m_exchanges, {}))
        exchange->stop();
}

PeerHttpClient::~PeerHttpClient()
{
    for (PeerExchange *exchange : std::exchange(m_exchanges, {}))
        exchange->abandon();
    for (auto &streams : m_idle) {
        for (const auto &stream : streams)
            delete stream.data();
    }
}

TlsStream *PeerHttpClient::takeIdle(const QString &key)
{
    auto it = m_idle.find(key);
    if (it == m_idle.end())
        return nullptr;
    while (!it->isEmpty()) {
        QPointer<TlsStream> stream = it->takeLast();
        if (!stream)
            continue;
        stream->disconnect(this);
        if (stream->isOpen() && stream->bytesAvailable() == 0) {
            stream->setParent(nullptr);
            return stream;
        }
        stream->deleteLater();
    }
    m_idle.erase(it);
    return nullptr;
}

void PeerHttpClient::keepIdle(const QString &key, TlsStream *stream)
{
    stream->setParent(this);
    m_idle[key].append(stream);
    // Closed by the peer or unused for long: gone from the pool.
    const auto forget = [this, key, stream = QPointer<TlsStream>(stream)] {
        auto it = m_idle.find(key);
        if (!stream || it == m_idle.end() || !it->contains(stream))
            return;
        it->removeAll(stream);
        if (it->isEmpty())
            m_idle.erase(it);
        stream->abort();
        stream->deleteLater();
    };
    connect(stream, &TlsStream::closed, this, forget);
    connect(stream, &TlsStream::readyRead, this, forget);
    QTimer::singleShot(kConnectionReuse, stream, forget);
}

namespace {

QByteArray requestHead(const char *method, const QUrl &url, const QByteArray &contentType, std::optional<qint64> length)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = QByteArray(method) + ' ' + target + " HTTP/1.1\r\nhost: " + url.host().toLatin1() + ':' +
                      QByteArray::number(url.port(443)) + "\r\naccept-encoding: identity\r\n";
    if (!contentType.isEmpty())
        head += "content-type: " + contentType + "\r\n";
    if (length)
        head += "content-length: " + QByteArray::number(*length) + "\r\n";
    return head + "\r\n";
}

} // namespace

QCoro::Task<PeerResponse> PeerHttpClient::get(PeerRequest request)
{
    Outgoing outgoing;
    outgoing.head = requestHead("GET", request.url, {}, std::nullopt);
    UploadProgress noProgress;
    co_return co_await exchange(std::move(request), std::move(outgoing), std::move(noProgress));
}

QCoro::Task<PeerResponse> PeerHttpClient::postJson(PeerRequest request, QByteArray json)
{
    Outgoing outgoing;
    outgoing.head = requestHead("POST", request.url, QByteArrayLiteral("application/json"), json.size());
    outgoing.size = json.size();
    outgoing.bytes = std::move(json);
    UploadProgress noProgress;
    co_return co_await exchange(std::move(request), std::move(outgoing), std::move(noProgress));
}

QCoro::Task<PeerResponse> PeerHttpClient::postFile(PeerRequest request, QFile *file, QString contentType,
                                                   UploadProgress progress)
{
    Outgoing outgoing;
    outgoing.file = file;
    outgoing.fileStart = file->pos();
    outgoing.size = qMax<qint64>(0, file->size() - outgoing.fileStart);
    outgoing.head = requestHead("POST", request.url, contentType.toUtf8(), outgoing.size);
    co_return co_await exchange(std::move(request), std::move(outgoing), std::move(progress));
}

QCoro::Task<PeerResponse> PeerHttpClient::exchange(PeerRequest request, Outgoing outgoing, UploadProgress progress)
{
    if (m_stopped)
        throw StoppedError();
    PeerExchange exchange(*this, request, std::move(outgoing), std::move(progress));
    exchange.start();
    co_await PeerExchange::End(exchange);
    if (m_stopped)
        throw StoppedError();
    co_return exchange.response();
}

} // namespace kestrine

#include "PeerHttpClient.moc"
