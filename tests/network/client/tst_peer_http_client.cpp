// The peer client against a scripted HTTPS peer: certificate pinning, the connection pools kept
// apart per fingerprint, redirects, statuses, bounds, uploads and the failure texts.

#include "support/AwaitTask.h"
#include "support/PeerTestServer.h"
#include "support/PendingTask.h"
#include "support/TestHttpClient.h"
#include "support/TestIdentity.h"

#include "network/client/PeerHttpClient.h"
#include "network/http/BodyReading.h"
#include "network/http/HttpServer.h"

#include "core/records/Uuid.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <random>

using namespace kestrine;
using namespace kestrine::test;
using namespace std::chrono_literals;

namespace {

QUrl urlAt(quint16 port, const QString &pathAndQuery = QStringLiteral("/qorvex/remote/info"))
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(pathAndQuery));
}

PeerClientTimeouts fastTimeouts()
{
    PeerClientTimeouts timeouts;
    timeouts.connectAndSend = 2000ms;
    timeouts.answer = 5000ms;
    return timeouts;
}

// The address a silent peer has: only inside this test's namespace, behind a veth end that
// swallows every packet, so a connect neither succeeds nor is refused.
const QString kSilentAddress = QStringLiteral("192.0.2.2");

// `ip` with the words of `command`.
bool runIp(const QString &command)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), command.split(QLatin1Char(' ')));
    return ip.waitForFinished(5000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

bool insideTestNamespace()
{
    if (qEnvironmentVariableIsEmpty("KESTRINE_IN_NETNS"))
        return false;
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show")});
    ip.waitForFinished(5000);
    const QList<QByteArray> links = ip.readAllStandardOutput().trimmed().split('\n');
    return links.size() == 1 && links.first().contains(": lo:");
}

} // namespace

class TestPeerHttpClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(insideTestNamespace(), "must run inside the loopback-only test namespace");
        // A veth pair inside the namespace; the silent address is a permanent neighbour on it that
        // nothing answers for.
        QVERIFY(runIp(QStringLiteral("link add ksilent0 type veth peer name ksilent1")));
        QVERIFY(runIp(QStringLiteral("addr add 192.0.2.1/24 dev ksilent0")));
        QVERIFY(runIp(QStringLiteral("link set ksilent0 up")));
        QVERIFY(runIp(QStringLiteral("link set ksilent1 up")));
        QVERIFY(runIp(
            QStringLiteral("neigh add %1 lladdr 02:00:00:00:00:02 dev ksilent0 nud permanent").arg(kSilentAddress)));
    }

    // A timer Qt refuses to start is a bound that silently never holds.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("startTimer|QTimer"))); }

    void pinnedRequestIsServedWithTheDeviceCertificate()
    {
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.respond = [](const SeenRequest &) { return httpAnswer(200, R"({"alias":"x"})"); };
        // The long client's 30 days do not fit a QTimer's int of milliseconds.
        PeerClientTimeouts longTimeouts;
        longTimeouts.connectAndSend = std::chrono::hours(24 * 30);
        PeerHttpClient client(ownIdentity(), longTimeouts);

        const auto response = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
        QCOMPARE(response.failure, PeerFailure::none);
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray(R"({"alias":"x"})"));
        QCOMPARE(response.peerFingerprint, peerIdentity().certificateHash);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].clientFingerprint, ownIdentity().certificateHash);
    }

    void mismatchSendsNothing_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("GET") << false;
        QTest::newRow("POST") << true;
    }

    void mismatchSendsNothing()
    {
        QFETCH(bool, post);
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        PeerHttpClient client(ownIdentity(), fastTimeouts());
        const PeerRequest request{urlAt(port), strangerIdentity().certificateHash, nullptr};

        const auto response = await(post ? client.postJson(request, R"({"secret":"body"})") : client.get(request));
        QCOMPARE(response.failure, PeerFailure::connection);
        QCOMPARE(response.errorText, QStringLiteral("Certificate mismatch"));
        QCOMPARE(response.status, 0);
        QTest::qWait(100);
        QCOMPARE(server.bytesReceived, qint64(0));
        QVERIFY(server.requests.isEmpty());
    }

    // A kept-alive connection accepted for one fingerprint must not carry a request pinned to
    // another: Qt would otherwise reuse it without any certificate check.
    void connectionForOneFingerprintIsNotReusedForAnother()
    {
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        PeerHttpClient client(ownIdentity(), fastTimeouts());

        auto first = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
        QVERIFY(first.ok());
        auto second = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
        QVERIFY(second.ok());
        // The pool works: both requests went over one kept-alive connection.
        QCOMPARE(server.connections, 1);

        auto other = await(client.postJson({urlAt(port), strangerIdentity().certificateHash, nullptr}, "{}"));
        QCOMPARE(other.failure, PeerFailure::connection);
        QTest::qWait(100);
        QCOMPARE(server.requests.size(), 2);
    }

    // The same pool reconnecting after the peer went away judges the new certificate again.
    void reconnectChecksTheCertificateAgain()
    {
        quint16 port = 0;
        PeerHttpClient client(ownIdentity(), fastTimeouts());
        {
            PeerTestServer first(peerIdentity());
            port = first.listen();
            auto served = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
            QVERIFY(served.ok());
            first.close();
        }
        PeerTestServer impostor(strangerIdentity());
        QCOMPARE(impostor.listen(port), port);
        QTest::qWait(50);

        auto response = await(client.postJson({urlAt(port), peerIdentity().certificateHash, nullptr}, "{}"));
        QCOMPARE(response.failure, PeerFailure::connection);
        QTest::qWait(100);
        QVERIFY(impostor.requests.isEmpty());
        QCOMPARE(impostor.bytesReceived, qint64(0));
    }

    void probeWithoutExpectationRemembersTheCertificate()
    {
        PeerTestServer server(strangerIdentity());
        const quint16 port = server.listen();
        PeerHttpClient client(ownIdentity(), fastTimeouts());

        auto response = await(client.get({urlAt(port), std::nullopt, nullptr}));
        QVERIFY(response.ok());
        QCOMPARE(response.peerFingerprint, strangerIdentity().certificateHash);
    }

    void redirectIsAFailure()
    {
        PeerTestServer target(peerIdentity());
        const quint16 targetPort = target.listen();
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.respond = [targetPort](const SeenRequest &) {
            return httpAnswer(302, {}, "location: https://127.0.0.1:" + QByteArray::number(targetPort) + "/x\r\n");
        };
        PeerHttpClient client(ownIdentity(), fastTimeouts());

        auto response = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
        QCOMPARE(response.failure, PeerFailure::httpStatus);
        QCOMPARE(response.status, 302);
        QTest::qWait(100);
        QCOMPARE(target.connections, 0);
    }

    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("description");
        QTest::newRow("200") << 200 << QByteArray("{}") << true << QString();
        QTest::newRow("204") << 204 << QByteArray() << true << QString();
        QTest::newRow("412 message") << 412 << QByteArray(R"({"message":"Self-discovered"})") << false
                                     << QStringLiteral("[412] Self-discovered");
        QTest::newRow("403 message") << 403 << QByteArray(R"({"message":"Pairing request declined"})") << false
                                     << QStringLiteral("[403] Pairing request declined");
        QTest::newRow("object without message") << 409 << QByteArray(R"({"code":1})") << false
                                                << QStringLiteral(R"([409] {"code":1})");
        QTest::newRow("message not a text") << 400 << QByteArray(R"({"message":5})") << false
                                            << QStringLiteral(R"([400] {"message":5})");
        QTest::newRow("plain text") << 404 << QByteArray("Route not found") << false
                                    << QStringLiteral("[404] Route not found");
        QTest::newRow("server error") << 500 << QByteArray() << false << QStringLiteral("[500] ");
    }

    void statuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, description);
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.respond = [&](const SeenRequest &) { return httpAnswer(status, body); };
        PeerHttpClient client(ownIdentity(), fastTimeouts());

        auto response = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
        QCOMPARE(response.ok(), ok);
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
        if (!ok) {
            QCOMPARE(response.failure, PeerFailure::httpStatus);
            QCOMPARE(describeHttpError(response), description);
        }
    }

    void answerWaitIsBounded_data()
    {
        QTest::addColumn<bool>("wholeRequest");
        QTest::addColumn<QString>("failure");
        QTest::newRow("answer bound") << false << QStringLiteral("No answer in time");
        QTest::newRow("total bound") << true << QStringLiteral("Request timed out");
    }

    void answerWaitIsBounded()
    {
        QFETCH(bool, wholeRequest);
        QFETCH(QString, failure);
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.respond = [](const SeenRequest &) { return QByteArray(); };
        PeerClientTimeouts timeouts = fastTimeouts();
        if (wholeRequest) {
            timeouts.answer.reset();
            timeouts.total = 300ms;
        } else {
            timeouts.answer = 300ms;
        }
        PeerHttpClient client(ownIdentity(), timeouts);

        QElapsedTimer clock;
        clock.start();
        auto response = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
        QCOMPARE(response.failure, PeerFailure::client);
        QCOMPARE(response.errorText, failure);
        QCOMPARE(server.requests.size(), 1);
        QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }

    // Without an answer bound the client keeps waiting past every other time-out.
    void answerWaitWithoutBoundOutlastsTheSendTimeout()
    {
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.respond = [](const SeenRequest &) { return QByteArray(); };
        PeerClientTimeouts timeouts;
        timeouts.connectAndSend = 200ms;
        PeerHttpClient client(ownIdentity(), timeouts);

        const PeerRequest request{urlAt(port), peerIdentity().certificateHash, nullptr};
        const auto pending = startTask(client.postJson(request, "{}"));
        QTest::qWait(800);
        const bool waitedOn = !pending->done;
        const qsizetype requests = server.requests.size();
        server.close();
        QVERIFY(spinUntil([&] { return pending->done; }));
        QVERIFY(waitedOn);
        QCOMPARE(requests, 1);
    }

    void connectTimesOut()
    {
        PeerClientTimeouts timeouts = fastTimeouts();
        timeouts.connectAndSend = 300ms;
        PeerHttpClient client(ownIdentity(), timeouts);

        QElapsedTimer clock;
        clock.start();
        auto response = await(client.get({QUrl(QStringLiteral("https://%1:49283/qorvex/remote/info").arg(kSilentAddress)),
                                              peerIdentity().certificateHash, nullptr}));
        QCOMPARE(response.failure, PeerFailure::client);
        QCOMPARE(response.errorText, QStringLiteral("Connection timed out"));
        QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    }

    void refusedConnectionIsAConnectionFailure()
    {
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.close();
        PeerHttpClient client(ownIdentity(), fastTimeouts());

        auto response = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
        QCOMPARE(response.failure, PeerFailure::connection);
        QCOMPARE(describeHttpError(response), QStringLiteral("Connection refused"));
    }

    void oversizedAnswerIsRefused()
    {
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.respond = [](const SeenRequest &) { return httpAnswer(200, QByteArray(3 * 1024 * 1024, 'a')); };
        PeerClientTimeouts timeouts = fastTimeouts();
        timeouts.maxAnswerBytes = 64 * 1024;
        PeerHttpClient client(ownIdentity(), timeouts);

        auto response = await(client.get({urlAt(port), peerIdentity().certificateHash, nullptr}));
        QCOMPARE(response.failure, PeerFailure::client);
        QCOMPARE(response.errorText, QStringLiteral("Answer too large"));
        QVERIFY(response.body.isEmpty());
    }

    void uploadStreamsTheFileWithThrottledProgress()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QByteArray content(6 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 % 251);
        file.write(content);
        QVERIFY(file.seek(0));
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        PeerHttpClient client(ownIdentity(), fastTimeouts());

        // Each reading of the clock moves it on by 40 ms: a report may follow only every third.
        milliseconds now{0};
        int clockReads = 0;
        QList<milliseconds> reportedAt;
        QList<qint64> reportedBytes;
        UploadProgress progress;
        progress.interval = 100ms;
        progress.clock = [&] {
            ++clockReads;
            return now += 40ms;
        };
        progress.onProgress = [&](qint64 sent, qint64 total) {
            QCOMPARE(total, qint64(content.size()));
            reportedAt << now;
            reportedBytes << sent;
        };
        const QString token = newRandomId();
        const QUrl url = urlAt(port, QStringLiteral("/qorvex/remote/upload?sessionId=%1&fileId=%2&token=%3")
                                         .arg(newRandomId(), newRandomId(), token));
        auto response = await(client.postFile({url, peerIdentity().certificateHash, nullptr}, &file,
                                                  QStringLiteral("image/png"), progress));
        QVERIFY(response.ok());
        QCOMPARE(server.requests.size(), 1);
        const SeenRequest &seen = server.requests[0];
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.headers.value("content-length"), QByteArray::number(content.size()));
        QCOMPARE(seen.headers.value("content-type"), QByteArray("image/png"));
        QVERIFY(seen.body == content);
        QVERIFY(seen.target.endsWith("token=" + token.toLatin1()));

        // Several progress events, fewer reports, each at least 100 ms after the one before.
        QVERIFY2(clockReads >= 4, qPrintable(QString::number(clockReads)));
        QVERIFY(!reportedAt.isEmpty());
        QVERIFY(reportedAt.size() < clockReads);
        milliseconds previous{40}; // the first reading, when the upload began
        for (const milliseconds at : reportedAt) {
            QVERIFY(at - previous >= 100ms);
            previous = at;
        }
        QVERIFY(std::is_sorted(reportedBytes.begin(), reportedBytes.end()));
    }

    // A peer that closes a kept-alive connection just as the next request arrives has not taken
    // that request: it goes again on a new connection, a POST as well.
    void requestOnAConnectionClosedUnderItIsSentAgain_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("GET") << QByteArray("get");
        QTest::newRow("POST JSON") << QByteArray("json");
        QTest::newRow("POST file") << QByteArray("file");
    }

    void requestOnAConnectionClosedUnderItIsSentAgain()
    {
        QFETCH(QByteArray, kind);
        QTemporaryFile file;
        QVERIFY(file.open());
        const QByteArray content(300 * 1024, 'u');
        file.write(content);
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        PeerHttpClient client(ownIdentity(), fastTimeouts());
        const PeerRequest request{urlAt(port), peerIdentity().certificateHash, nullptr};
        const auto send = [&] {
            if (kind == "get")
                return await(client.get(request));
            if (kind == "json")
                return await(client.postJson(request, "{\"a\":1}"));
            file.seek(0);
            return await(client.postFile(request, &file, QStringLiteral("image/png")));
        };

        const auto first = send();
        QVERIFY(first.ok());
        QCOMPARE(server.connections, 1);
        server.closeNextKeptAliveRequest = true;
        const auto second = send();
        QCOMPARE(second.failure, PeerFailure::none);
        QCOMPARE(second.status, 200);
        QVERIFY(!server.closeNextKeptAliveRequest);
        QCOMPARE(server.connections, 2);
        QCOMPARE(server.requests.size(), 2);
        if (kind == "file")
            QVERIFY(server.requests[1].body == content);
    }

    // Against the real server: a connection its idle bound closed costs the next request nothing.
    void connectionClosedByTheIdleBoundCostsNothing()
    {
        auto router = std::make_shared<Router>();
        router->post(QStringLiteral("/qorvex/remote/info"),
                     [](HttpRequest &request) -> QCoro::Task<HttpResponse> {
                         const QByteArray body = co_await request.body->readAll(1024);
                         co_return jsonResponse(200, Json{{"bytes", body.size()}});
                     });
        ServerLimits limits;
        limits.idleTimeout = 500ms;
        HttpServerHandle server(peerIdentity(), router, limits);
        server.listen(0);
        PeerHttpClient client(ownIdentity(), fastTimeouts());
        const PeerRequest request{urlAt(server.port()), peerIdentity().certificateHash, nullptr};
        for (int i = 0; i < 3; ++i) {
            const auto response = await(client.postJson(request, "{}"));
            QCOMPARE(response.failure, PeerFailure::none);
            QCOMPARE(response.body, QByteArray(R"({"bytes":2})"));
            // Idle past the bound: the server closes its end.
            QVERIFY(spinUntil([&] { return server.openCount() == 0; }, 20000));
        }
    }

    // Against the real server: a large file arrives byte for byte, whether the handler keeps up
    // or holds the sender back (the sender's writes then wait for room and are retried).
    void largeUploadArrivesIntact_data()
    {
        QTest::addColumn<bool>("slowHandler");
        QTest::newRow("handler keeps up") << false;
        QTest::newRow("handler holds the sender back") << true;
    }

    void largeUploadArrivesIntact()
    {
        QFETCH(bool, slowHandler);
        // Random bytes: no period in which a lost, repeated or misplaced piece could hide.
        QByteArray content(48 * 1024 * 1024, Qt::Uninitialized);
        std::mt19937 random(20261217);
        for (char &byte : content)
            byte = static_cast<char>(random() & 0xff);
        const QByteArray sentHash = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.seek(0));
        content = QByteArray();

        qint64 receivedBytes = 0;
        QByteArray receivedHash;
        auto router = std::make_shared<Router>();
        router->post(
            QStringLiteral("/qorvex/remote/upload"),
            [&](HttpRequest &request) -> QCoro::Task<HttpResponse> {
                QCryptographicHash hash(QCryptographicHash::Sha256);
                int pieces = 0;
                while (auto piece = co_await request.body->next()) {
                    hash.addData(*piece);
                    receivedBytes += piece->size();
                    if (slowHandler && ++pieces % 8 == 0) {
                        QTimer pause;
                        pause.start(5ms);
                        co_await pause;
                    }
                }
                receivedHash = hash.result();
                co_return jsonResponse(200);
            },
            kUnlimitedBody);
        HttpServerHandle server(peerIdentity(), router);
        server.listen(0);
        PeerHttpClient client(ownIdentity(), fastTimeouts());

        // Generous: a crowded machine moves this through TLS under the sanitizers.
        const auto response = await(client.postFile({urlAt(server.port(), QStringLiteral("/qorvex/remote/upload")),
                                                     peerIdentity().certificateHash, nullptr},
                                                    &file, QStringLiteral("image/png")),
                                    600s);
        QCOMPARE(response.failure, PeerFailure::none);
        QCOMPARE(receivedBytes, file.size());
        QCOMPARE(receivedHash.toHex(), sentHash.toHex());
    }

    void uploadCanBeCancelled()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(QByteArray(32 * 1024 * 1024, 'k'));
        QVERIFY(file.seek(0));
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        PeerHttpClient client(ownIdentity(), fastTimeouts());
        auto cancel = std::make_shared<CancelToken>();
        UploadProgress progress;
        progress.interval = 0ms;
        progress.onProgress = [&](qint64, qint64) { cancel->cancel(); };

        auto response = await(client.postFile({urlAt(port), peerIdentity().certificateHash, cancel}, &file,
                                                  QStringLiteral("application/octet-stream"), progress));
        QCOMPARE(response.failure, PeerFailure::client);
        QCOMPARE(response.errorText, QStringLiteral("Request canceled"));
        QTest::qWait(100);
        QVERIFY(server.requests.isEmpty());
        QVERIFY(server.bodyBytesReceived < file.size());
    }

    void cancelledBeforeStartSendsNothing()
    {
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        PeerHttpClient client(ownIdentity(), fastTimeouts());
        auto cancel = std::make_shared<CancelToken>();
        cancel->cancel();

        auto response = await(client.postJson({urlAt(port), peerIdentity().certificateHash, cancel}, "{}"));
        QCOMPARE(response.errorText, QStringLiteral("Request canceled"));
        QTest::qWait(100);
        QVERIFY(server.requests.isEmpty());
    }

    // The client's owner going ends every exchange under way at once: its caller resumes inside
    // stop() with StoppedError, and a request after that fails the same way without connecting.
    void stopEndsTheExchangesUnderWay()
    {
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.respond = [](const SeenRequest &) { return QByteArray(); };
        PeerClientTimeouts timeouts;
        timeouts.connectAndSend = 60s;
        PeerHttpClient client(ownIdentity(), timeouts);
        const PeerRequest request{urlAt(port), peerIdentity().certificateHash, nullptr};
        const auto ask = [&client, request](bool &stopped) -> QCoro::Task<> {
            try {
                co_await client.get(request);
            } catch (const StoppedError &) {
                stopped = true;
            }
        };

        bool firstStopped = false;
        auto first = ask(firstStopped);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 30000);
        QVERIFY(!first.isReady());
        client.stop();
        QVERIFY(firstStopped);

        bool laterStopped = false;
        auto later = ask(laterStopped);
        QVERIFY(laterStopped);
        QTest::qWait(100);
        QCOMPARE(server.connections, 1);
    }

    // Qt's own error texts carry the URL with its query; ours never do.
    void failureTextsCarryNoUrl()
    {
        PeerTestServer server(peerIdentity());
        const quint16 port = server.listen();
        server.respond = [](const SeenRequest &) { return QByteArray(); };
        PeerClientTimeouts timeouts = fastTimeouts();
        timeouts.answer = 100ms;
        PeerHttpClient client(ownIdentity(), timeouts);
        const QString token = newRandomId();
        const QUrl url = urlAt(port, QStringLiteral("/qorvex/remote/upload?token=%1").arg(token));

        QStringList texts;
        for (const std::optional<QString> &expected :
             {std::optional<QString>(peerIdentity().certificateHash), std::optional<QString>(strangerIdentity().certificateHash)}) {
            auto response = await(client.postJson({url, expected, nullptr}, "{}"));
            QVERIFY(!response.ok());
            texts << describeHttpError(response);
        }
        server.close();
        auto refused = await(client.get({url, peerIdentity().certificateHash, nullptr}));
        QVERIFY(!refused.ok());
        texts << describeHttpError(refused);
        QCOMPARE(texts, QStringList({QStringLiteral("No answer in time"), QStringLiteral("Certificate mismatch"),
                                     QStringLiteral("Connection refused")}));
        for (const QString &text : texts) {
            QVERIFY(!text.contains(token));
            QVERIFY(!text.contains(QLatin1String("127.0.0.1")));
        }
    }
};

QTEST_GUILESS_MAIN(TestPeerHttpClient)
#include "tst_peer_http_client.moc"
