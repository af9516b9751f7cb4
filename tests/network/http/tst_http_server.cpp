/*
 * Runs HttpServerHandle on a loopback port with a router of test routes, and drives it through TLS
 * clients that write raw HTTP text. The checks cover routing, how bodies are decoded, streamed,
 * capped and drained, early answers, 100-continue, keep-alive, the time bound on each stalled
 * state, the connection caps, accepting when out of file handles, closing, and failing quietly
 * when clients vanish. initTestCase sets m_limits once, init builds a fresh server on port 0 from
 * them before each test, and cleanup destroys it. Tests that need other limits copy m_limits and
 * build a server of their own.
 */
#include "network/http/BodyReading.h"
#include "network/http/HttpServer.h"
#include "network/http/SocketBio.h"
#include "support/TestHttpClient.h"

#include "core/records/Codecs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <openssl/bio.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestrine;
using namespace kestrine::test;
using namespace std::chrono_literals;

namespace {

// Decodes an answer body so single fields can be compared.
Json parsed(const QByteArray &body) { return parseJson(body.toStdString()); }

// Builds a new router for each server, so a route added in one test never leaks into another.
std::shared_ptr<Router> testRouter()
{
    auto router = std::make_shared<Router>();
    // Answers with the caller's IP, its certificate fingerprint (JSON null when no certificate was
    // shown) and every query item, so tests can see what a handler receives.
    router->get(QStringLiteral("/echo"), [](HttpRequest &request) -> QCoro::Task<HttpResponse> {
        const auto fingerprint = clientFingerprintOf(request);
        Json query = Json::object();
        // Items are fully decoded, so "ab%20c" arrives as "ab c", and both "announce" (no '=') and
        // "empty=" map to an empty string.
        for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded))
            query[key.toStdString()] = value.toStdString();
        co_return jsonResponse(200, Json{{"ip", remoteIpOf(request).toStdString()},
                                         {"fingerprint", fingerprint ? Json(fingerprint->toStdString()) : Json()},
                                         {"query", query}});
    });
    // Decodes the body as a RegisterDto. A null result answers 400 "Request body malformed"; the
    // bodyFaults rows show that encoding faults end in the generic 500 instead.
    router->post(QStringLiteral("/record"), [](HttpRequest &request) -> QCoro::Task<HttpResponse> {
        const auto dto = co_await readRecordBody<RegisterDto>(request);
        if (!dto)
            co_return jsonResponse(400, QStringLiteral("Request body malformed"));
        // Echoes the decoded record through toMap, so fields the sender left out come back as
        // null.
        co_return jsonResponse(200, toMap(*dto));
    });
    // The exception escapes the handler. The unreachable co_return is still needed, because
    // without a co_ keyword the lambda would not be a coroutine.
    router->post(QStringLiteral("/throw"), [](HttpRequest &) -> QCoro::Task<HttpResponse> {
        throw std::runtime_error("handler broke");
        co_return jsonResponse(200);
    });
    // Pulls the body piece by piece until next() yields nothing, and counts bytes and pieces. More
    // than one piece shows the body was streamed, not gathered first.
    const auto counting = [](HttpRequest &request) -> QCoro::Task<HttpResponse> {
        qint64 bytes = 0, pieces = 0;
        while (auto piece = co_await request.body->next()) {
            bytes += piece->size();
            ++pieces;
        }
        co_return jsonResponse(200, Json{{"bytes", bytes}, {"pieces", pieces}});
    };
    // The same handler serves one route with no body limit and one capped at 1000 bytes.
    router->post(QStringLiteral("/stream"), counting, kUnlimitedBody);
    router->post(QStringLiteral("/capped"), counting, 1000);
    // Answers 409 without touching the body, so the server has to deal with the unread bytes
    // itself.
    router->post(QStringLiteral("/unread"), [](HttpRequest &) -> QCoro::Task<HttpResponse> {
        co_return jsonResponse(409, QStringLiteral("Blocked by another session"));
    });
    router->post(QStringLiteral("/late"), [](HttpRequest &request) -> QCoro::Task<HttpResponse> {
        // Takes its body only after a while, as an upload to a slow disk would.
        QTimer timer;
        // The 4000 ms wait is longer than the 1500 ms body window used in
        // movingBodiesOutlastTheWindow.
        timer.start(4000ms);
        co_await timer;
        qint64 bytes = 0;
        while (auto piece = co_await request.body->next())
            bytes += piece->size();
        co_return jsonResponse(200, Json{{"bytes", bytes}});
    }, kUnlimitedBody);
    router->get(QStringLiteral("/large"), [](HttpRequest &) -> QCoro::Task<HttpResponse> {
        // After a pause, more than the socket buffers between server and client hold.
        QTimer timer;
        timer.start(50ms);
        co_await timer;
        // 8 MiB of 'x'.
        co_return HttpResponse{200, QByteArrayLiteral("application/octet-stream"), QByteArray(8 * 1024 * 1024, 'x')};
    });
    router->post(QStringLiteral("/slow"), [](HttpRequest &request) -> QCoro::Task<HttpResponse> {
        // Answers only after a pause, to show an answer still reaches a client that waited.
        QTimer timer;
        timer.start(50ms);
        co_await timer;
        // readAll is capped at 1 << 20 = 1,048,576 bytes.
        const QByteArray body = co_await request.body->readAll(1 << 20);
        co_return jsonResponse(200, Json{{"bytes", body.size()}});
    });
    return router;
}

// Puts SIGPIPE back to its default (ending the process) while it lives. Qt ignores SIGPIPE for the
// whole process once one of its own sockets writes, as the test's clients do; the server's sends
// must not rely on that.
class SigpipeAtDefault {
public:
    // Saves the current SIGPIPE action in m_previous and installs SIG_DFL with an empty mask.
    SigpipeAtDefault()
    {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(SIGPIPE, &byDefault, &m_previous);
    }
    // Puts the saved action back when the guard goes out of scope.
    ~SigpipeAtDefault() { ::sigaction(SIGPIPE, &m_previous, nullptr); }
    // Not copyable, because the one saved action must be restored exactly once.
    SigpipeAtDefault(const SigpipeAtDefault &) = delete;
    SigpipeAtDefault &operator=(const SigpipeAtDefault &) = delete;

private:
    struct sigaction m_previous {};
};

// Only alias, fingerprint, version and port are set; the other fields keep their defaults, and the
// map is dumped as JSON text.
QByteArray registerJson(const QString &fingerprint)
{
    RegisterDto dto;
    dto.alias = QStringLiteral("Peer");
    dto.fingerprint = fingerprint;
    dto.version = QStringLiteral("K10");
    dto.port = 49283;
    return QByteArray::fromStdString(dumpJson(toMap(dto)));
}

} // namespace

class TestHttpServer : public QObject {
    Q_OBJECT
private:
    // Rebuilt by init before each test and destroyed by cleanup.
    std::unique_ptr<HttpServerHandle> m_handle;
    // Set once in initTestCase; tests copy it when they need other bounds.
    ServerLimits m_limits;

    // Valid only after init has called listen.
    quint16 port() const { return m_handle->port(); }

private slots:
    void initTestCase()
    {
        m_limits.drainTimeout = 2000ms;
        // Kept short so handshakeIsBounded sees a silent raw TCP socket dropped quickly.
        m_limits.handshakeTimeout = 400ms;
        // Room to drain a body larger than the loopback socket buffers can swallow.
        m_limits.drainBytes = 48 * 1024 * 1024;
    }

    void init()
    {
        m_handle = std::make_unique<HttpServerHandle>(ownIdentity(), testRouter(), m_limits);
        // Port 0 lets the OS pick a free port; port() then reads the one actually bound.
        m_handle->listen(0);
    }

    // Destroying the handle closes the listener and every connection still open.
    void cleanup() { m_handle.reset(); }

    // Routing matches method and path exactly: prefixes, a trailing slash, a different method and
    // HEAD on a GET route all miss.
    void unknownRouteIsPlainText404_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/qorvex/remote/nothing");
        QTest::newRow("unknown path with query") << QByteArray("GET") << QByteArray("/nothing?deviceId=x");
        QTest::newRow("GET on a POST route") << QByteArray("GET") << QByteArray("/record");
        QTest::newRow("POST on a GET route") << QByteArray("POST") << QByteArray("/echo");
        QTest::newRow("prefix of a route") << QByteArray("GET") << QByteArray("/ech");
        QTest::newRow("route with trailing slash") << QByteArray("GET") << QByteArray("/echo/");
        QTest::newRow("HEAD on a GET route") << QByteArray("HEAD") << QByteArray("/echo");
    }

    void unknownRouteIsPlainText404()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        const auto response = fetch(port(), method, target);
        QVERIFY(response);
        QCOMPARE(response->status, 404);
        QVERIFY(response->headers.value("content-type").startsWith("text/plain"));
        // 15 is the length of "Route not found". A HEAD answer keeps that length header but
        // carries no body.
        QCOMPARE(response->headers.value("content-length"), QByteArray("15"));
        QCOMPARE(response->body, method == "HEAD" ? QByteArray() : QByteArray("Route not found"));
    }

    void handlerSeesCallerCertificateAndQuery_data()
    {
        QTest::addColumn<bool>("presentCertificate");
        QTest::addColumn<QString>("bindAddress");
        QTest::addColumn<QString>("expectedIp");
        QTest::newRow("no certificate") << false << QString() << QStringLiteral("127.0.0.1");
        QTest::newRow("peer certificate") << true << QString() << QStringLiteral("127.0.0.1");
        QTest::newRow("other source address") << true << QStringLiteral("127.0.0.3") << QStringLiteral("127.0.0.3");
    }

    void handlerSeesCallerCertificateAndQuery()
    {
        QFETCH(bool, presentCertificate);
        QFETCH(QString, bindAddress);
        QFETCH(QString, expectedIp);
        TestHttpClient client;
        QVERIFY(client.connectTo(port(), presentCertificate ? std::optional(clientCertificate(peerIdentity())) : std::nullopt,
                                 bindAddress));
        // Covers an encoded space, an item without '=' and an item with an empty value.
        client.write(requestText("GET", "/echo?deviceId=ab%20c&announce&empty="));
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(response->headers.value("content-type"), QByteArray("application/json"));
        const Json body = parsed(response->body);
        QCOMPARE(QString::fromStdString(body["ip"].get<std::string>()), expectedIp);
        if (presentCertificate)
            QCOMPARE(QString::fromStdString(body["fingerprint"].get<std::string>()), peerIdentity().certificateHash);
        else
            QVERIFY(body["fingerprint"].is_null());
        QVERIFY(body["query"] == Json({{"deviceId", "ab c"}, {"announce", ""}, {"empty", ""}}));
    }

    // Syntax, shape and type faults give 400 with the malformed message. Invalid UTF-8 and an
    // unknown charset give the generic 500. A charset named in content-type is used to decode the
    // body.
    void bodyFaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray malformed = R"({"message":"Request body malformed"})";
        QTest::newRow("invalid JSON") << QByteArray("{\"alias\":") << QByteArray() << 400 << malformed;
        QTest::newRow("array") << QByteArray("[1,2]") << QByteArray() << 400 << malformed;
        QTest::newRow("empty body") << QByteArray() << QByteArray() << 400 << malformed;
        QTest::newRow("missing key") << QByteArray(R"({"alias":"Peer","version":"K10"})") << QByteArray() << 400
                                     << malformed;
        QTest::newRow("wrong type") << QByteArray(R"({"alias":1,"fingerprint":"f","version":"K10"})") << QByteArray()
                                    << 400 << malformed;
        // The bytes \xff\xfe are not valid UTF-8.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"alias\":\"\xff\xfe\",\"fingerprint\":\"f\",\"version\":\"K\"}")
                                       << QByteArray() << 500 << QByteArray("Internal Server Error");
        QTest::newRow("unknown charset") << QByteArray(R"({"alias":"a","fingerprint":"f","version":"K"})")
                                         << QByteArray("application/json; charset=x-no-such") << 500
                                         << QByteArray("Internal Server Error");
        // \xe9 read as ISO-8859-1 gives é. The fields the body omits come back as null in the
        // echo.
        QTest::newRow("latin-1 named by its content type")
            << QByteArray("{\"alias\":\"Caf\xe9\",\"fingerprint\":\"f\",\"version\":\"K10\"}")
            << QByteArray("application/json; charset=ISO-8859-1") << 200
            << QByteArray(R"({"alias":"Café","deviceModel":null,"deviceType":null,"fingerprint":"f","port":null,)"
                          R"("version":"K10","monitorCount":null})");
    }

    void bodyFaults()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        TestHttpClient client;
        QVERIFY(client.connectTo(port()));
        // The content-type header is added only when the row names one, so the other rows fall
        // back to the server's default decoding.
        client.write(requestText("POST", "/record", body,
                                 contentType.isEmpty() ? QByteArray() : "content-type: " + contentType + "\r\n"));
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, answer);
    }

    void validRecordIsDecoded()
    {
        const auto response = fetch(port(), "POST", "/record", registerJson(peerIdentity().certificateHash));
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        // Round trip: the fingerprint sent is the one the route decodes and echoes.
        QCOMPARE(fromJson<RegisterDto>(response->body.toStdString()).fingerprint, peerIdentity().certificateHash);
    }

    void escapingExceptionIsGeneric500()
    {
        const auto response = fetch(port(), "POST", "/throw", "{}");
        QVERIFY(response);
        QCOMPARE(response->status, 500);
        QVERIFY(response->headers.value("content-type").startsWith("text/plain"));
        // The handler's own message, "handler broke", never reaches the client.
        QCOMPARE(response->body, QByteArray("Internal Server Error"));
    }

    // The client writes its whole body before it reads: the early answer must still be what it sees.
    void earlyAnswerIsSeenAndCloses_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray tooLarge = R"({"message":"Request body too large"})";
        // One byte over the JSON body limit, with a content-length declaring it.
        const QByteArray big(kJsonBodyLimit + 1, 'x');
        QTest::newRow("JSON route, declared length")
            << requestText("POST", "/record", big) << 413 << tooLarge;
        QTest::newRow("capped route, declared length")
            << requestText("POST", "/capped", QByteArray(1001, 'x')) << 413 << tooLarge;
        QByteArray chunked = "POST /capped HTTP/1.1\r\nhost: x\r\ntransfer-encoding: chunked\r\n\r\n";
        for (int i = 0; i < 3; ++i)
            chunked += "190\r\n" + QByteArray(400, 'y') + "\r\n";
        chunked += "0\r\n\r\n";
        QTest::newRow("capped route, chunked past the cap") << chunked << 413 << tooLarge;
        // Without draining, a client still writing this when the connection closes gets a reset
        // instead of the answer.
        QTest::newRow("body past the socket buffers")
            << requestText("POST", "/record", QByteArray(16 * 1024 * 1024, 'x')) << 413
            << tooLarge;
        // 200 KiB that the handler never reads.
        QTest::newRow("handler answers before reading the body")
            << requestText("POST", "/unread", QByteArray(200 * 1024, 'q')) << 409
            << QByteArray(R"({"message":"Blocked by another session"})");
    }

    void earlyAnswerIsSeenAndCloses()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        TestHttpClient client;
        QVERIFY(client.connectTo(port()));
        // Like curl: read nothing until the whole request is written.
        client.socket.setReadBufferSize(1);
        client.write(request);
        // Waits until everything is handed to the kernel, or until the server has already closed.
        spinUntil([&] {
            return client.socket.bytesToWrite() + client.socket.encryptedBytesToWrite() == 0 ||
                   client.socket.state() != QAbstractSocket::ConnectedState;
        });
        // A read buffer size of 0 means unbounded in Qt, so the answer can now be read in full.
        client.socket.setReadBufferSize(0);
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, answer);
        // Each early answer also ends the connection, because the unread rest of the body cannot
        // be trusted as the next request.
        QCOMPARE(response->headers.value("connection"), QByteArray("close"));
        QVERIFY(client.waitForClosed());
    }

    void bodyAtTheCapIsServed()
    {
        const auto response = fetch(port(), "POST", "/capped", QByteArray(1000, 'x'));
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        // The cap is inclusive: exactly 1000 bytes is served.
        QCOMPARE(parsed(response->body)["bytes"].get<qint64>(), qint64(1000));
    }

    void expectContinue_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("continued");
        // Only the accepted row gets "100 Continue". A missing route, a declared length over the
        // cap, or a handler that answers before reading all get the final status straight away.
        QTest::newRow("accepted") << QByteArray("/stream") << qint64(10) << 200 << true;
        QTest::newRow("too large") << QByteArray("/capped") << qint64(5000) << 413 << false;
        QTest::newRow("no route") << QByteArray("/none") << qint64(10) << 404 << false;
        QTest::newRow("refused before reading") << QByteArray("/unread") << qint64(10) << 409 << false;
    }

    // A client that waits for "100 Continue" sends its body only once told to.
    void expectContinue()
    {
        QFETCH(QByteArray, target);
        QFETCH(qint64, declared);
        QFETCH(int, status);
        QFETCH(bool, continued);
        TestHttpClient client;
        QVERIFY(client.connectTo(port()));
        // Headers only; the body is held back until the server says to continue.
        client.write("POST " + target + " HTTP/1.1\r\nhost: x\r\nexpect: 100-continue\r\ncontent-length: " +
                     QByteArray::number(declared) + "\r\n\r\n");
        if (continued) {
            QVERIFY(spinUntil([&] { return client.socket.bytesAvailable() > 0; }));
            const QByteArray interim = client.socket.readAll();
            // The interim answer has to be exactly this line followed by an empty line.
            QCOMPARE(interim, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
            client.write(QByteArray(declared, 'z'));
        }
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, status);
        // On the continued row the interim was already read above; on the other rows the server
        // never sent one.
        QVERIFY(!response->sawContinue);
    }

    void keepAliveServesSeveralRequests()
    {
        TestHttpClient client;
        QVERIFY(client.connectTo(port()));
        for (int i = 0; i < 3; ++i) {
            // Bodies of 100, 200 and 300 bytes on the same connection. No connection header is
            // sent while it stays open.
            client.write(requestText("POST", "/stream", QByteArray(100 * (i + 1), 'a')));
            const auto response = client.readResponse();
            QVERIFY(response);
            QCOMPARE(response->status, 200);
            QCOMPARE(parsed(response->body)["bytes"].get<qint64>(), qint64(100 * (i + 1)));
            QVERIFY(!response->headers.contains("connection"));
        }
        client.write(requestText("GET", "/nothing"));
        // A 404 keeps the connection open, unlike the refusals in refusalEndsTheConnection.
        QCOMPARE(client.readResponse()->status, 404);
        client.write(requestText("POST", "/slow", "abc"));
        QCOMPARE(parsed(client.readResponse()->body)["bytes"].get<qint64>(), qint64(3));
        // A handler that pauses before answering does not end a kept-alive connection.
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        client.write(requestText("GET", "/echo", {}, "connection: close\r\n"));
        const auto last = client.readResponse();
        QVERIFY(last);
        QCOMPARE(last->status, 200);
        QCOMPARE(last->headers.value("connection"), QByteArray("close"));
        QVERIFY(client.waitForClosed());
    }

    void chunkedBodyIsStreamed()
    {
        TestHttpClient client;
        QVERIFY(client.connectTo(port()));
        QByteArray request = "POST /stream HTTP/1.1\r\nhost: x\r\ntransfer-encoding: chunked\r\n\r\n";
        for (int i = 0; i < 40; ++i)
            request += "10000\r\n" + QByteArray(0x10000, char('a' + i % 26)) + "\r\n";
        client.write(request + "0\r\n\r\n");
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(parsed(response->body)["bytes"].get<qint64>(), qint64(40 * 0x10000));
        // More than one piece proves the handler saw the body as it arrived.
        QVERIFY(parsed(response->body)["pieces"].get<int>() > 1);
    }

    // Each of these ends its connection after the answer. The last one neither finishes its body
    // nor closes, so only the drain's time bound ends it.
    void refusalEndsTheConnection_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("malformed request line") << QByteArray("GARBAGE\r\n\r\n") << 400;
        // One header line alone is longer than m_limits.headerBytes, which gives 431.
        QTest::newRow("header past the cap")
            << requestText("GET", "/echo", {}, "x-filler: " + QByteArray(int(m_limits.headerBytes), 'h') + "\r\n")
            << 431;
        QTest::newRow("body that never comes")
            << QByteArray("POST /none HTTP/1.1\r\nhost: x\r\ncontent-length: 100000000\r\n\r\n" + QByteArray(1000, 'd'))
            << 404;
    }

    void refusalEndsTheConnection()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        ServerLimits limits = m_limits;
        // A short drain bound, so the last row closes after 300 ms instead of 2000.
        limits.drainTimeout = 300ms;
        HttpServerHandle server(ownIdentity(), testRouter(), limits);
        server.listen(0);
        TestHttpClient client;
        QVERIFY(client.connectTo(server.port()));
        client.write(request);
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QVERIFY(client.waitForClosed());
    }

    void drainIsBoundedInBytes()
    {
        ServerLimits limits = m_limits;
        // Draining is bounded at 4 MiB, while the 20 s time bound is too long to be what ends it.
        limits.drainBytes = 4 * 1024 * 1024;
        limits.drainTimeout = 20000ms;
        HttpServerHandle server(ownIdentity(), testRouter(), limits);
        server.listen(0);
        TestHttpClient client;
        QVERIFY(client.connectTo(server.port()));
        client.write("POST /none HTTP/1.1\r\nhost: x\r\ncontent-length: 100000000\r\n\r\n");
        QCOMPARE(client.readResponse()->status, 404);
        const QByteArray block(1024 * 1024, 'd');
        qint64 sent = 0;
        // Keeps sending past the bound; the server must cut it off rather than read on for seconds.
        QVERIFY(spinUntil(
            [&] {
                if (client.socket.state() != QAbstractSocket::ConnectedState)
                    return true;
                // Queues one more 1 MiB block whenever less than a block is pending, up to 50
                // blocks.
                if (client.socket.bytesToWrite() < block.size() && sent < 50 * block.size()) {
                    client.write(block);
                    sent += block.size();
                }
                return false;
            },
            20000));
        // The server cut the connection before 50 MiB had been queued.
        QVERIFY(sent < 50 * block.size());
    }

    // Only exactly "chunked" frames a body by chunks; anything else is refused before the route runs.
    void transferEncodingOtherThanChunkedIsRefused_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        // A coding beside chunked, in either order, or identity on its own, gives 501.
        QTest::newRow("gzip, chunked") << QByteArray("transfer-encoding: gzip, chunked\r\n") << 501;
        QTest::newRow("chunked, gzip") << QByteArray("transfer-encoding: chunked, gzip\r\n") << 501;
        QTest::newRow("identity") << QByteArray("transfer-encoding: identity\r\n") << 501;
        // Beast itself refuses these two.
        QTest::newRow("twice") << QByteArray("transfer-encoding: chunked\r\ntransfer-encoding: chunked\r\n") << 400;
        QTest::newRow("beside a length") << QByteArray("content-length: 5\r\ntransfer-encoding: chunked\r\n") << 400;
    }

    void transferEncodingOtherThanChunkedIsRefused()
    {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        TestHttpClient client;
        QVERIFY(client.connectTo(port()));
        client.write("POST /stream HTTP/1.1\r\nhost: x\r\n" + headers + "\r\n5\r\nhello\r\n0\r\n\r\n");
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->headers.value("connection"), QByteArray("close"));
        QVERIFY(client.waitForClosed());

        // The plain form still streams.
        TestHttpClient plain;
        QVERIFY(plain.connectTo(port()));
        // A capitalised "Chunked" is still accepted, so the match ignores case.
        plain.write("POST /stream HTTP/1.1\r\nhost: x\r\ntransfer-encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
        const auto served = plain.readResponse();
        QVERIFY(served);
        QCOMPARE(served->status, 200);
        QCOMPARE(parsed(served->body)["bytes"].get<qint64>(), qint64(5));
    }

    // Every state a client can stall in ends at its bound, while a new client is served meanwhile.
    void stalledConnectionsAreDropped()
    {
        ServerLimits limits = m_limits;
        // All three bounds are 1500 ms, so every stall should close at about the same time.
        limits.headerTimeout = 1500ms;
        limits.bodyWindow = 1500ms;
        limits.idleTimeout = 1500ms;
        HttpServerHandle server(ownIdentity(), testRouter(), limits);
        server.listen(0);

        // One stalled connection: what it sends at once, what it then sends a byte at a time, the
        // bound expected to end it, and when it closed.
        struct Stalled {
            Stalled(QByteArray opening_, QByteArray trickle_, std::chrono::milliseconds bound_)
                : opening(std::move(opening_)), trickle(std::move(trickle_)), bound(bound_)
            {
            }
            QByteArray opening;
            QByteArray trickle; // one byte of it every 200 ms, for ever
            std::chrono::milliseconds bound;
            TestHttpClient client;
            QElapsedTimer since;
            // Stays -1 until the socket is first seen unconnected.
            qint64 closedAfter = -1;
            int trickled = 0;
        };
        // Four stalls: silent after the handshake, header lines a byte at a time, a declared body
        // a byte at a time, and an answered request followed by silence.
        std::array<Stalled, 4> stalled{{
            {"", "", limits.headerTimeout},                                            // silent after the handshake
            {"GET /echo HTTP/1.1\r\n", QByteArray("x-pad: 1\r\n").repeated(1000), limits.headerTimeout}, // header lines at a byte a time
            {"POST /stream HTTP/1.1\r\nhost: x\r\ncontent-length: 100000\r\n\r\n", QByteArray(100000, 'b'),
             limits.bodyWindow},                                                        // body at a byte a time
            {requestText("GET", "/echo"), "", limits.idleTimeout},                       // kept alive, then silent
        }};
        for (Stalled &s : stalled) {
            QVERIFY(s.client.connectTo(server.port()));
            s.client.write(s.opening);
            s.since.start();
        }
        // The kept-alive one is idle from its answer on.
        QVERIFY(stalled[3].client.readResponse());
        // The idle clock restarts once the answer has arrived.
        stalled[3].since.start();

        QTimer trickle;
        // Every 200 ms, each open connection writes the next byte of its trickle, so it is slow
        // but never fully silent.
        QObject::connect(&trickle, &QTimer::timeout, [&] {
            for (Stalled &s : stalled) {
                if (s.trickled < s.trickle.size() && s.client.socket.state() == QAbstractSocket::ConnectedState)
                    s.client.write(s.trickle.mid(s.trickled++, 1));
            }
        });
        trickle.start(200ms);
        int served = 0;
        QElapsedTimer lastFetch;
        lastFetch.start();
        // Polls for up to 60 s. Each pass reads so that a close is noticed, records the close
        // time, and every 300 ms fetches /echo to show new clients are still served.
        const bool allClosed = spinUntil(
            [&] {
                bool all = true;
                for (Stalled &s : stalled) {
                    s.client.socket.readAll();
                    if (s.closedAfter < 0 && s.client.socket.state() == QAbstractSocket::UnconnectedState)
                        s.closedAfter = s.since.elapsed();
                    all = all && s.closedAfter >= 0;
                }
                if (lastFetch.elapsed() > 300) {
                    const auto answer = fetch(server.port(), "GET", "/echo");
                    if (answer && answer->status == 200)
                        ++served;
                    lastFetch.restart();
                }
                return all;
            },
            60000);
        QVERIFY(allClosed);
        for (const Stalled &s : stalled) {
            // Not before its bound (timers may run a little early), and while the client still went on.
            QVERIFY2(s.closedAfter >= s.bound.count() * 9 / 10, QByteArray::number(s.closedAfter).constData());
            // A trickle that was not used up shows the client was still sending when it was cut
            // off; at 5 bytes a second, 100,000 body bytes never finish.
            QVERIFY(s.trickle.isEmpty() || s.trickled < s.trickle.size());
        }
        // At least two fresh fetches succeeded while the four stalls were pending.
        QVERIFY(served >= 2);
        // Every connection the server counts has gone once the stalls end.
        QVERIFY(spinUntil([&] { return server.openCount() == 0; }));
    }

    // A body that keeps moving, or that the handler takes its time over, is not a stall.
    void movingBodiesOutlastTheWindow_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("pieceBytes");
        QTest::addColumn<int>("gapMs");
        // 12 pieces of 2048 bytes, 300 ms apart: each 1500 ms window sees about 5 pieces, roughly
        // 10 KB, well above the 1024 bytes required.
        QTest::newRow("a piece every 300 ms") << QByteArray("/stream") << 12 << 2048 << 300;
        // 4 MiB arrives at once, but the handler only starts reading after 4000 ms, and that wait
        // must not count as a stall.
        QTest::newRow("handler slower than the window") << QByteArray("/late") << 1 << 4 * 1024 * 1024 << 0;
    }

    void movingBodiesOutlastTheWindow()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, pieces);
        QFETCH(int, pieceBytes);
        QFETCH(int, gapMs);
        ServerLimits limits = m_limits;
        limits.bodyWindow = 1500ms;
        limits.bodyWindowBytes = 1024;
        HttpServerHandle server(ownIdentity(), testRouter(), limits);
        server.listen(0);
        TestHttpClient client;
        QVERIFY(client.connectTo(server.port()));
        client.write("POST " + target + " HTTP/1.1\r\nhost: x\r\ncontent-length: " +
                     QByteArray::number(qint64(pieces) * pieceBytes) + "\r\n\r\n");
        for (int i = 0; i < pieces; ++i) {
            QTest::qWait(gapMs);
            client.write(QByteArray(pieceBytes, 'm'));
        }
        // 30 s lets the /late row's wait finish.
        const auto response = client.readResponse(30000);
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(parsed(response->body)["bytes"].get<qint64>(), qint64(pieces) * pieceBytes);
    }

    // The idle bound starts anew with every answer, and closes the connection only when it is reached.
    void idleKeptAliveConnectionIsClosed()
    {
        ServerLimits limits = m_limits;
        limits.idleTimeout = 1500ms;
        HttpServerHandle server(ownIdentity(), testRouter(), limits);
        server.listen(0);
        TestHttpClient client;
        QVERIFY(client.connectTo(server.port()));
        QElapsedTimer sinceAnswer;
        // Four requests 500 ms apart span about 2000 ms, longer than the 1500 ms bound. The
        // connection stays open only because each answer restarts the bound.
        for (int i = 0; i < 4; ++i) {
            QTest::qWait(500);
            client.write(requestText("GET", "/echo"));
            const auto response = client.readResponse();
            QVERIFY(response);
            QCOMPARE(response->status, 200);
            sinceAnswer.start();
        }
        QVERIFY(client.waitForClosed(30000));
        // The close comes no earlier than 90% of the bound after the last answer.
        QVERIFY(sinceAnswer.elapsed() >= 1350);
    }

    // Past either cap a connection is closed as soon as it is accepted, not after a handshake
    // bound; the connections already open go on being served.
    void connectionsPastTheCapAreRefused()
    {
        ServerLimits limits = m_limits;
        limits.maxConnections = 6;
        limits.maxConnectionsPerAddress = 3;
        // Long handshake and header bounds, so no held connection is dropped by time while the
        // caps are checked.
        limits.handshakeTimeout = 120000ms;
        limits.headerTimeout = 120000ms;
        HttpServerHandle server(ownIdentity(), testRouter(), limits);
        server.listen(0);
        // Refused means the connect fails and the socket ends up unconnected.
        const auto refused = [&](const QString &from) {
            TestHttpClient client;
            return !client.connectTo(server.port(), std::nullopt, from) &&
                   client.socket.state() == QAbstractSocket::UnconnectedState;
        };

        std::array<TestHttpClient, 6> held;
        for (std::size_t i = 0; i < 3; ++i)
            QVERIFY(held[i].connectTo(server.port(), std::nullopt, QStringLiteral("127.0.0.2")));
        QVERIFY(refused(QStringLiteral("127.0.0.2")));
        for (std::size_t i = 3; i < 6; ++i)
            QVERIFY(held[i].connectTo(server.port(), std::nullopt, QStringLiteral("127.0.0.3")));
        QVERIFY(refused(QStringLiteral("127.0.0.4")));
        QCOMPARE(server.openCount(), 6);

        // A held connection is still served while newcomers are being refused.
        held[0].write(requestText("GET", "/echo"));
        const auto stillServed = held[0].readResponse();
        QVERIFY(stillServed);
        QCOMPARE(stillServed->status, 200);

        // One closes: room for a newcomer again.
        held[5].socket.disconnectFromHost();
        // Waits until the server has counted the close before trying a newcomer.
        QVERIFY(spinUntil([&] { return server.openCount() == 5; }));
        const auto newcomer = fetch(server.port(), "GET", "/echo", {}, std::nullopt, QStringLiteral("127.0.0.4"));
        QVERIFY(newcomer);
        QCOMPARE(newcomer->status, 200);
    }

    // Out of file handles, the listener rests instead of failing again at once, and takes the
    // waiting connection once a handle is free again.
    void acceptRestsWhenOutOfFileHandles()
    {
        ServerLimits limits = m_limits;
        // The listener waits 300 ms after an accept fails before trying again.
        limits.acceptPause = 300ms;
        limits.handshakeTimeout = 120000ms;
        HttpServerHandle server(ownIdentity(), testRouter(), limits);
        server.listen(0);

        // Made while handles are plenty: the sanitizers' first look at a type needs one of its own.
        QTcpSocket client;
        client.abort();
        // The saved limit and every filler handle are restored by the scope guard, even when a
        // QVERIFY returns early.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        std::vector<int> fillers;
        const auto restore = qScopeGuard([&] {
            for (int fd : fillers)
                ::close(fd);
            ::setrlimit(RLIMIT_NOFILE, &saved);
        });
        rlimit lowered = saved;
        // Sets the soft limit to the handles open now plus 32.
        lowered.rlim_cur = static_cast<rlim_t>(QDir(QStringLiteral("/proc/self/fd")).count()) + 32;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        // Opens /dev/null until it fails, using up every handle the limit allows.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fillers.push_back(fd);
        // EMFILE confirms the failure came from the per-process limit.
        QCOMPARE(errno, EMFILE);
        // Room for the client's own socket, none for the server's end of it.
        ::close(fillers.back());
        fillers.pop_back();
        // The kernel completes the connect from the listen backlog even though the server cannot
        // accept it yet.
        client.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));

        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(2000);
        ::getrusage(RUSAGE_SELF, &after);
        const auto micros = [](const timeval &t) { return qint64(t.tv_sec) * 1000000 + t.tv_usec; };
        // User plus system CPU time, in microseconds, over the 2 s wait.
        const qint64 cpu = micros(after.ru_utime) - micros(before.ru_utime) + micros(after.ru_stime) -
                           micros(before.ru_stime);
        // Failing accept at once, again and again, would take a whole core.
        QVERIFY2(cpu < wall.elapsed() * 1000 / 4, QByteArray::number(cpu).constData());
        // While out of handles, no connection is accepted.
        QCOMPARE(server.openCount(), 0);

        for (int fd : fillers)
            ::close(fd);
        fillers.clear();
        // Once the handles are freed, the connection waiting in the backlog is taken within 10 s.
        QVERIFY(spinUntil([&] { return server.openCount() == 1; }, 10000));
    }

    void handshakeIsBounded()
    {
        // Plain TCP that never starts TLS, so only the 400 ms handshake bound from initTestCase
        // ends it.
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, port());
        QVERIFY(spinUntil([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
        QVERIFY(spinUntil([&] { return raw.state() == QAbstractSocket::UnconnectedState; }));
    }

    void closeDropsOpenConnections()
    {
        TestHttpClient client;
        QVERIFY(client.connectTo(port(), clientCertificate(peerIdentity())));
        // Declares 1,000,000 bytes and sends 1000, so the connection is in the middle of a body
        // when close runs.
        client.write("POST /stream HTTP/1.1\r\nhost: x\r\ncontent-length: 1000000\r\n\r\n" + QByteArray(1000, 's'));
        QVERIFY(spinUntil([&] { return m_handle->connectionCount() == 1; }));
        QTest::qWait(50);
        const quint16 wasPort = port();
        m_handle->close();
        // The count is zero as soon as close returns, with no wait for the event loop.
        QCOMPARE(m_handle->connectionCount(), 0);
        QVERIFY(!m_handle->isListening());
        QVERIFY(client.waitForClosed());
        TestHttpClient late;
        // The port no longer accepts connections.
        QVERIFY(!late.connectTo(wasPort));
    }

    // A handler that stops the server (a restart) must not pull its own connection from under it.
    void handlerMayCloseTheServer()
    {
        auto router = testRouter();
        // The route has to exist before the server does, so the handler captures the pointer by
        // reference and reads it only when called.
        HttpServerHandle *handle = nullptr;
        router->get(QStringLiteral("/stop"), [&handle](HttpRequest &) -> QCoro::Task<HttpResponse> {
            handle->close();
            co_return jsonResponse(200);
        });
        HttpServerHandle server(ownIdentity(), router, m_limits);
        handle = &server;
        server.listen(0);
        TestHttpClient client;
        QVERIFY(client.connectTo(server.port()));
        client.write(requestText("GET", "/stop"));
        // The handler's own connection ends cleanly, and the server stops listening.
        QVERIFY(client.waitForClosed());
        QVERIFY(!server.isListening());
        QCOMPARE(server.connectionCount(), 0);
    }

    // A send to a connection whose peer is gone fails with EPIPE instead of raising SIGPIPE.
    void sendToAGonePeerRaisesNoSignal()
    {
        // With the default action in place, a SIGPIPE would end the process, so the test fails
        // loudly if the BIO raises one.
        const SigpipeAtDefault sigpipe;
        std::array<int, 2> ends{};
        // A connected non-blocking pair with one end closed: any write to the other end finds its
        // peer gone.
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends.data()), 0);
        ::close(ends[1]);
        BIO *bio = newSocketBio(ends[0]);
        QVERIFY(bio);
        errno = 0;
        QCOMPARE(BIO_write(bio, "x", 1), -1);
        QCOMPARE(errno, EPIPE);
        // Not retryable, so a caller treats the connection as failed instead of waiting to write
        // again.
        QVERIFY(!BIO_should_retry(bio));
        BIO_free(bio);
        ::close(ends[0]);
    }

    // A client that goes away while its answer is on its way costs the server nothing: its
    // writes find the connection gone and fail quietly, and the next client is served.
    void clientGoneWhileAnswered_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("how");
        // The request and the reset are read together and the answer is written at once, to a
        // connection whose reset that read has already reported: the write then meets EPIPE.
        QTest::newRow("reset right after asking") << QByteArray("/echo") << QByteArray("reset at once");
        // Closes once the request is fully sent, before any of the 8 MiB answer arrives.
        QTest::newRow("closed right after asking") << QByteArray("/large") << QByteArray("close");
        // Resets after the first bytes of the answer are in, while the server is still writing.
        QTest::newRow("reset while the answer arrives") << QByteArray("/large") << QByteArray("reset");
        // An orderly close while the answer is still arriving.
        QTest::newRow("closed while the answer arrives") << QByteArray("/large") << QByteArray("disconnect");
    }

    void clientGoneWhileAnswered()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, how);
        // SO_LINGER on with a zero timeout makes the close send a reset instead of an orderly end.
        const auto reset = [](QSslSocket &socket) {
            const linger now{1, 0};
            ::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket.abort();
        };
        // One whole exchange first: Qt's one-time ignoring of SIGPIPE is behind us.
        const auto warmUp = fetch(port(), "GET", "/echo");
        QVERIFY(warmUp);
        const SigpipeAtDefault sigpipe;
        // Ten rounds make it likely that at least one write meets a gone peer.
        for (int round = 0; round < 10; ++round) {
            TestHttpClient client;
            QVERIFY(client.connectTo(port()));
            // Taken slowly, the answer keeps the server writing when the client goes.
            client.socket.setReadBufferSize(16 * 1024);
            client.write(requestText("GET", target));
            if (how == "reset at once") {
                // Into the kernel now, and reset before the server's loop runs again.
                client.socket.flush();
                reset(client.socket);
                continue;
            }
            QVERIFY(spinUntil([&] { return client.socket.bytesToWrite() + client.socket.encryptedBytesToWrite() == 0; }));
            if (how != "close")
                QVERIFY(spinUntil([&] { return client.socket.bytesAvailable() > 0; }, 8000));
            if (how == "disconnect")
                client.socket.disconnectFromHost();
            else if (how == "reset")
                reset(client.socket);
            else
                client.socket.abort();
        }
        // Every abandoned connection is released within 20 s.
        QVERIFY(spinUntil([&] { return m_handle->openCount() == 0; }, 20000));
        const auto answer = fetch(port(), "GET", "/echo");
        QVERIFY(answer);
        QCOMPARE(answer->status, 200);
    }

    void busyPortThrows()
    {
        HttpServerHandle second(ownIdentity(), testRouter(), m_limits);
        // A second server on the port already bound throws ServerBindError and is left not
        // listening.
        QVERIFY_THROWS_EXCEPTION(ServerBindError, second.listen(port()));
        QVERIFY(!second.isListening());
    }
};

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_http_server.moc"
