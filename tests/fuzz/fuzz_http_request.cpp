// Bytes from an unauthenticated client, as the server's connection reads them after the TLS
// handshake: request heads, bodies of every framing, pipelined and cut-off requests, through the
// real parser adapter, router and body reading of every kind of route. The connection runs over
// one end of a socket pair without TLS; the input is written to the other end in two pieces (its
// first half, then the rest) and then the sending side is shut.

#include "network/http/BodyReading.h"
#include "network/http/ByteStream.h"
#include "network/http/HttpConnection.h"
#include "network/http/Router.h"
#include "network/protocol/ApiRoutes.h"

#include "core/records/Codecs.h"
#include "core/startup/Logging.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace kestrine;

namespace {

// Rounds of the event loop after each piece: enough for a request to be parsed, routed, its body
// read by the handler and the answer written, several times over for pipelined requests.
constexpr int kRounds = 12;

// A route that takes a JSON record, as the peer routes do: 400 for what does not decode.
template <class R> RouteHandler recordRoute()
{
    return [](HttpRequest &request) -> QCoro::Task<HttpResponse> {
        const std::optional<R> dto = co_await readRecordBody<R>(request);
        if (!dto)
            co_return jsonResponse(400, QStringLiteral("Request body malformed"));
        co_return jsonResponse(200);
    };
}

QCoro::Task<HttpResponse> streamedUpload(HttpRequest &request)
{
    if (!queryValue(request, QStringLiteral("token")))
        co_return jsonResponse(400, QStringLiteral("Missing parameters"));
    qint64 received = 0;
    while (const std::optional<QByteArray> piece = co_await request.body->next())
        received += piece->size();
    co_return jsonResponse(200, Json{{"received", received}});
}

QCoro::Task<HttpResponse> info(HttpRequest &)
{
    co_return jsonResponse(200, Json{{"alias", "fuzz"}, {"version", kProtocolVersion.toStdString()}});
}

QCoro::Task<HttpResponse> emptyBody(HttpRequest &request)
{
    co_await request.body->readAll(kJsonBodyLimit);
    co_return jsonResponse(200);
}

// The server's route table: its paths, methods and body caps, each with the body reading of its kind.
std::shared_ptr<const Router> makeRouter()
{
    auto router = std::make_shared<Router>();
    router->get(apiPath(ApiRoute::info), info);
    router->post(apiPath(ApiRoute::hello), recordRoute<RegisterDto>());
    router->post(apiPath(ApiRoute::pair), recordRoute<PairDto>());
    router->post(apiPath(ApiRoute::notify), recordRoute<NotifyDto>());
    router->post(apiPath(ApiRoute::capture), recordRoute<CaptureDto>());
    router->post(apiPath(ApiRoute::preUpload), recordRoute<PrepareUploadRequestDto>());
    router->post(apiPath(ApiRoute::upload), streamedUpload, kUnlimitedBody);
    router->post(apiPath(ApiRoute::show), emptyBody);
    router->post(kCancelPath, emptyBody);
    return router;
}

std::shared_ptr<const Router> g_router;

// The client's side of one connection, in memory: what the fuzzer sends arrives in pieces,
// answers go nowhere, and the client ends the stream when its input is spent.
class MemoryStream : public ByteStream {
public:
    void receive(const std::uint8_t *data, std::size_t size)
    {
        if (!m_open)
            return; // the connection is gone: what is left goes nowhere, as on a real socket
        m_in.append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
        emit readyRead();
    }
    void endByClient() { finish(); }

    qint64 bytesAvailable() const override { return m_in.size(); }
    QByteArray read(qint64 maxBytes) override
    {
        const QByteArray piece = m_in.left(maxBytes);
        m_in.remove(0, piece.size());
        return piece;
    }
    void write(QByteArray bytes) override
    {
        if (m_open)
            emit bytesWritten(bytes.size());
    }
    qint64 bytesToWrite() const override { return 0; }
    void setReadLimit(qint64) override {}
    void close() override { finish(); }
    void abort() override { finish(); }
    bool isOpen() const override { return m_open; }
    QString failureText() const override { return {}; }

private:
    void finish()
    {
        if (!m_open)
            return;
        m_open = false;
        emit closed();
    }

    QByteArray m_in;
    bool m_open = true;
};

void pump(const bool &closed)
{
    for (int round = 0; round < kRounds && !closed; ++round)
        QCoreApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The plain UNIX event dispatcher: the GLib one costs more per round and adds nothing here.
    qputenv("QT_NO_GLIB", "1");
    static QCoreApplication app(*argc, *argv);
    logging::setRootLevel(LogLevel::Warning);
    // A handler's failure is logged at WARNING for every input that makes one: keep the fuzzer's
    // output readable.
    logging::setListener([](const LogRecord &) {});
    g_router = makeRouter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto *stream = new MemoryStream;
    bool closed = false;
    {
        HttpConnection connection(stream, ConnectionPeer{QStringLiteral("10.0.0.2"), std::nullopt}, g_router,
                                  ServerLimits{});
        QObject::connect(&connection, &HttpConnection::closed, [&closed] { closed = true; });
        const std::size_t half = size / 2;
        stream->receive(data, half);
        pump(closed);
        stream->receive(data + half, size - half);
        pump(closed);
        stream->endByClient();
        pump(closed);
    }
    // Handlers still waiting for a body learn that it failed, and end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int round = 0; round < kRounds; ++round)
        QCoreApplication::processEvents();
    return 0;
}
