/*
 * Qt Test cases for ServerNotifier, which starts, stops and restarts the HTTPS server and holds
 * its ServerState. Each case gets a fresh ServerFixture in init() and drops it in cleanup(), so no
 * server or state carries over to the next case. Most cases start on port 0, read the bound port
 * back from state(), and talk to the server with fetch() or a TestHttpClient, comparing status,
 * headers and exact body bytes. LogRecorder captures log lines per category so start, stop and
 * route logging can be compared line by line, and QSignalSpy counts changed, deviceAnnounced and
 * similar signals.
 */
#include "support/LogRecorder.h"
#include "support/ServerFixture.h"
#include "support/TestHttpClient.h"

#include "network/http/HttpServer.h"

#include "core/records/Codecs.h"
#include "network/http/TlsConfig.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

class TestServerNotifier : public QObject {
    Q_OBJECT
private:
    // Built from ownIdentity() before every case, so server() answers with the identity whose hash
    // expectedInfo() puts into the fingerprint field.
    std::unique_ptr<ServerFixture> m_fixture;
    ServerNotifier &server() { return m_fixture->server(); }
    // Reads the port from the current state, so it may only be called after a start that returned
    // a state; on a stopped server state() is empty.
    quint16 runningPort() { return static_cast<quint16>(server().state()->port); }

    // Builds the exact bytes the info route must return. Bodies are compared byte for byte, so
    // this goes through dumpJson and must list the same keys and values the server sends, with the
    // fingerprint taken from the own identity and the port passed in.
    QByteArray expectedInfo(const QString &alias, std::int64_t port) const
    {
        return QByteArray::fromStdString(dumpJson(Json{{"alias", alias.toStdString()},
                                                       {"deviceModel", "Linux"},
                                                       {"deviceType", "linux"},
                                                       {"fingerprint", ownIdentity().certificateHash.toStdString()},
                                                       {"port", port},
                                                       {"version", "K10"},
                                                       {"monitorCount", 2}}));
    }

private slots:
    void init() { m_fixture = std::make_unique<ServerFixture>(ownIdentity()); }
    void cleanup() { m_fixture.reset(); }

    // The info answer must not depend on which certificate the client presents, on a deviceId that
    // is not this device's, or on announce; every row expects the same body.
    void infoAnswersRegisterDto_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("no certificate, no query") << "none" << QByteArray();
        QTest::newRow("no certificate, other device") << "none" << QByteArray("?deviceId=0123456789abcdef");
        QTest::newRow("peer certificate, other device") << "peer" << QByteArray("?deviceId=0123456789abcdef");
        // deviceId=x differs from the own hash, so even the own certificate with announce gets the
        // normal 200 answer, unlike the rows of ownFingerprintIs412.
        QTest::newRow("own certificate, announce") << "own" << QByteArray("?deviceId=x&announce=true");
    }

    void infoAnswersRegisterDto()
    {
        QFETCH(QString, certificate);
        QFETCH(QByteArray, query);
        // Leading and trailing spaces are trimmed but the inner space is kept: "  Desk one " is
        // served as "Desk one".
        server().startServer(QStringLiteral("  Desk one "), 0);
        const auto response = fetch(runningPort(), "GET", "/qorvex/remote/info" + query, {}, certificateOf(certificate));
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(response->headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(response->body, expectedInfo(QStringLiteral("Desk one"), runningPort()));
    }

    void ownFingerprintIs412_data()
    {
        QTest::addColumn<QByteArray>("suffix");
        QTest::newRow("plain") << QByteArray();
        QTest::newRow("with announce") << QByteArray("&announce=true");
        QTest::newRow("announce first") << QByteArray("&announce");
    }

    // A deviceId equal to this device's own certificate hash is answered 412 with a fixed message
    // whatever follows it, and such a request neither announces nor writes a Network log line.
    void ownFingerprintIs412()
    {
        QFETCH(QByteArray, suffix);
        server().startServer(QStringLiteral("Desk"), 0);
        QSignalSpy announced(&server().routes(), &ServerRoutes::deviceAnnounced);
        LogRecorder log;
        const auto response = fetch(runningPort(), "GET",
                                    "/qorvex/remote/info?deviceId=" + ownIdentity().certificateHash.toLatin1() + suffix);
        QVERIFY(response);
        QCOMPARE(response->status, 412);
        QCOMPARE(response->body, QByteArray(R"({"message":"Self-discovered"})"));
        // The announce signal may come after the response, so the spy is given time before a zero
        // count is trusted.
        QTest::qWait(20);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(log.messagesOf(QStringLiteral("Network")), QStringList());
    }

    void announceLogsAndHandsOnTheCaller_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("announces");
        QTest::newRow("announce=true") << QByteArray("?deviceId=abc&announce=true") << true;
        // announce with no value and no deviceId at all still counts as announcing.
        QTest::newRow("announce without value") << QByteArray("?announce") << true;
        QTest::newRow("no announce") << QByteArray("?deviceId=abc") << false;
    }

    void announceLogsAndHandsOnTheCaller()
    {
        QFETCH(QByteArray, query);
        QFETCH(bool, announces);
        server().startServer(QStringLiteral("Desk"), 0);
        QSignalSpy announced(&server().routes(), &ServerRoutes::deviceAnnounced);
        LogRecorder log;
        TestHttpClient client;
        QVERIFY(client.connectTo(runningPort(), std::nullopt, QStringLiteral("127.0.0.7")));
        client.write(requestText("GET", "/qorvex/remote/info" + query));
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        if (announces) {
            // Polls, since the signal can be emitted after the response has been read.
            QTRY_COMPARE(announced.count(), 1);
            QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("127.0.0.7"));
            QCOMPARE(log.messagesOf(QStringLiteral("Network")),
                     QStringList{QStringLiteral("[TCP] Received /INFO from 127.0.0.7")});
        } else {
            QTest::qWait(20);
            QCOMPARE(announced.count(), 0);
            QCOMPARE(log.messagesOf(QStringLiteral("Network")), QStringList());
        }
    }

    // The fingerprint in the info body must equal the SHA-1 of the certificate the TLS handshake
    // actually presented, and that must in turn be the own identity's hash.
    void servedCertificateIsTheAnnouncedFingerprint()
    {
        server().startServer(QStringLiteral("Desk"), 0);
        TestHttpClient client;
        QVERIFY(client.connectTo(runningPort()));
        const QString served =
            QString::fromLatin1(client.socket.peerCertificate().digest(QCryptographicHash::Sha1).toHex());
        client.write(requestText("GET", "/qorvex/remote/info"));
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(fromJson<RegisterDto>(response->body.toStdString()).fingerprint, served);
        QCOMPARE(served, ownIdentity().certificateHash);
    }

    void unknownRouteIsPlainText404_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        // Routing matches the method as well as the path: POST and HEAD on the info path get 404
        // just like an unknown path.
        QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/qorvex/remote/none");
        QTest::newRow("POST on info") << QByteArray("POST") << QByteArray("/qorvex/remote/info");
        QTest::newRow("HEAD on info") << QByteArray("HEAD") << QByteArray("/qorvex/remote/info");
        QTest::newRow("root") << QByteArray("GET") << QByteArray("/");
    }

    void unknownRouteIsPlainText404()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        server().startServer(QStringLiteral("Desk"), 0);
        const auto response = fetch(runningPort(), method, target);
        QVERIFY(response);
        QCOMPARE(response->status, 404);
        QVERIFY(response->headers.value("content-type").startsWith("text/plain"));
        // A HEAD answer has the same 404 status and text/plain type but no body.
        QCOMPARE(response->body, method == "HEAD" ? QByteArray() : QByteArray("Route not found"));
    }

    // A fresh start emits changed exactly once, trims the alias, records the real bound port
    // (equal to what the HttpServer reports), leaves session and pairing fields empty, and logs
    // two lines, both at Info level.
    void startLogsAndStoresTheBoundPort()
    {
        LogRecorder log;
        QSignalSpy changed(&server(), &Notifier::changed);
        const auto state = server().startServer(QStringLiteral(" Desk "), 0);
        QVERIFY(state);
        QCOMPARE(state, server().state());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state->alias, QStringLiteral("Desk"));
        QVERIFY(state->port > 0);
        QCOMPARE(state->httpServer->port(), state->port);
        QVERIFY(!state->session && !state->pairFingerprint && !state->pairResponseHandler);
        QCOMPARE(log.messagesOf(QStringLiteral("Server")),
                 (QStringList{QStringLiteral("Starting server..."),
                              QStringLiteral("Server started. (Port: %1, HTTPS only)").arg(state->port)}));
        for (const LogRecord &record : log.records())
            QCOMPARE(record.level, LogLevel::Info);
    }

    // An alias of only spaces trims to nothing, so both the state and the served info fall back to
    // resolveDefaultAlias().
    void blankAliasUsesTheDefault()
    {
        const auto state = server().startServer(QStringLiteral("   "), 0);
        QVERIFY(state);
        QCOMPARE(state->alias, resolveDefaultAlias());
        const auto response = fetch(runningPort(), "GET", "/qorvex/remote/info");
        QCOMPARE(fromJson<RegisterDto>(response->body.toStdString()).alias, resolveDefaultAlias());
    }

    // -1 and 65536 lie just outside the 0..65535 port range; either one makes startServer bind
    // kDefaultPort instead.
    void portOutOfRangeUsesTheDefault_data()
    {
        QTest::addColumn<qint64>("port");
        QTest::newRow("-1") << qint64(-1);
        QTest::newRow("65536") << qint64(65536);
    }

    void portOutOfRangeUsesTheDefault()
    {
        QFETCH(qint64, port);
        const auto state = server().startServer(QStringLiteral("Desk"), port);
        QVERIFY(state);
        QCOMPARE(state->port, kDefaultPort);
        const auto response = fetch(quint16(kDefaultPort), "GET", "/qorvex/remote/info");
        QVERIFY(response);
        QCOMPARE(response->body, expectedInfo(QStringLiteral("Desk"), kDefaultPort));
    }

    // A port already held by another listener makes startServer throw ServerBindError after its
    // first log line, and no state is left behind.
    void busyPortThrowsAndStaysStopped()
    {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::AnyIPv4, 0));
        LogRecorder log;
        QVERIFY_THROWS_EXCEPTION(ServerBindError, server().startServer(QStringLiteral("Desk"), occupant.serverPort()));
        QVERIFY(!server().state());
        QCOMPARE(log.messagesOf(QStringLiteral("Server")), QStringList{QStringLiteral("Starting server...")});
        // Nothing half-started blocks a later start.
        occupant.close();
        // The start on port 0 runs only if the retry on the freed port returns no state; either
        // state shows the failed start left nothing that refuses a new start.
        QVERIFY(server().startServer(QStringLiteral("Desk"), occupant.serverPort()).has_value() ||
                server().startServer(QStringLiteral("Desk"), 0).has_value());
    }

    // A start while running returns nullopt, logs only "Server already running.", and keeps the
    // first state, so the first alias is still served.
    void secondStartChangesNothing()
    {
        const auto first = server().startServer(QStringLiteral("Desk"), 0);
        LogRecorder log;
        QCOMPARE(server().startServer(QStringLiteral("Other"), 0), std::nullopt);
        QCOMPARE(log.messagesOf(QStringLiteral("Server")), QStringList{QStringLiteral("Server already running.")});
        QCOMPARE(server().state(), first);
        const auto response = fetch(runningPort(), "GET", "/qorvex/remote/info");
        QCOMPARE(fromJson<RegisterDto>(response->body.toStdString()).alias, QStringLiteral("Desk"));
    }

    // Stopping closes connections already open, stops listening, clears state and logs two lines;
    // the recorder starts after the first request so only the stop lines are compared.
    void stopDropsConnectionsAndClearsState()
    {
        server().startServer(QStringLiteral("Desk"), 0);
        const quint16 port = runningPort();
        TestHttpClient client;
        QVERIFY(client.connectTo(port));
        client.write(requestText("GET", "/qorvex/remote/info"));
        QCOMPARE(client.readResponse()->status, 200);
        LogRecorder log;
        server().stopServer();
        QVERIFY(!server().state());
        QVERIFY(client.waitForClosed());
        TestHttpClient late;
        QVERIFY(!late.connectTo(port));
        QCOMPARE(log.messagesOf(QStringLiteral("Server")),
                 (QStringList{QStringLiteral("Stopping server..."), QStringLiteral("Server stopped.")}));
    }

    // restartServer() takes alias and port from settings, where port 0 lets it bind a free port.
    // It logs the stop pair even though no server was running.
    void restartOnStoppedServerLogsFourLines()
    {
        m_fixture->container.read(settingsProvider).setDeviceName(QStringLiteral("From settings"));
        m_fixture->container.read(settingsProvider).setPort(0);
        LogRecorder log;
        const auto state = server().restartServer();
        QVERIFY(state);
        QCOMPARE(state->alias, QStringLiteral("From settings"));
        QCOMPARE(log.messagesOf(QStringLiteral("Server")),
                 (QStringList{QStringLiteral("Stopping server..."), QStringLiteral("Server stopped."),
                              QStringLiteral("Starting server..."),
                              QStringLiteral("Server started. (Port: %1, HTTPS only)").arg(state->port)}));
    }

    // restartServerWith builds a new HttpServer rather than reusing the old one, and the old one
    // no longer listens.
    void restartWithServesTheNewAlias()
    {
        server().startServer(QStringLiteral("Old"), 0);
        const auto old = server().state();
        const auto state = server().restartServerWith(QStringLiteral("New"), 0);
        QVERIFY(state);
        QVERIFY(state->httpServer != old->httpServer);
        QVERIFY(!old->httpServer->isListening());
        const auto response = fetch(runningPort(), "GET", "/qorvex/remote/info");
        QCOMPARE(fromJson<RegisterDto>(response->body.toStdString()).alias, QStringLiteral("New"));
    }

    // update() on a stopped server returns nullopt without calling the function, and
    // requireState() throws std::logic_error. Once running, update stores the function's result as
    // the new state, emits changed once and returns that state.
    void stateAccessUpdatesOnlyARunningServer()
    {
        ServerStateAccess &access = server().access();
        bool called = false;
        QCOMPARE(access.update([&](ServerState s) {
            called = true;
            return s;
        }),
                 std::nullopt);
        QVERIFY(!called);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, access.requireState());

        server().startServer(QStringLiteral("Desk"), 0);
        QSignalSpy changed(&server(), &Notifier::changed);
        const auto next = access.update([](ServerState s) {
            s.pairFingerprint = QStringLiteral("f");
            return s;
        });
        QVERIFY(next);
        QCOMPARE(next->pairFingerprint, std::optional<QString>(QStringLiteral("f")));
        QCOMPARE(access.requireState(), *next);
        QCOMPARE(server().state(), next);
        QCOMPARE(changed.count(), 1);
        // ref() hands back the fixture's own container, compared by address.
        QCOMPARE(&access.ref(), &m_fixture->container);
    }
};

// Runs the cases without a GUI application object; sockets and signals still go through the event
// loop.
QTEST_GUILESS_MAIN(TestServerNotifier)
#include "tst_server_notifier.moc"
