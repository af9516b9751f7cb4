// The discovery requests against scripted peers and this device's own server: what a probe and a
// hello send, which answers count, the self-check, and what reaches the logs.

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/PeerTestServer.h"
#include "support/ServerFixture.h"
#include "support/TestIdentity.h"

#include "network/discovery/PeerProbes.h"

#include "core/records/Codecs.h"
#include "core/devices/FavoritesStore.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

// Builds the JSON body a scripted peer answers with: alias "Peer", model "Laptop", type mac, the
// given fingerprint and port, version "K10", and 3 as its last field, which the probe tests expect
// to see again in the Device.
QByteArray peerDto(const QString &fingerprint, std::optional<std::int64_t> port)
{
    // std::nullopt as the port gives an answer without a port, which probeAnswers uses to show the
    // fallback to the probed port.
    return toJson(RegisterDto{QStringLiteral("Peer"), QStringLiteral("Laptop"), DeviceType::mac, fingerprint, port,
                              QStringLiteral("K10"), 3})
        .toUtf8();
}

} // namespace

// Each slot builds its own ServerFixture for ownIdentity, so no container state carries from one
// test to the next.
class TestPeerProbes : public QObject {
    Q_OBJECT

private slots:
    void clientsAndContextFollowTheTimingsAndIdentity()
    {
        ServerFixture fixture(ownIdentity());
        const Timings &timings = fixture.container.read(timingsProvider);
        const PeerHttpClients &clients = fixture.container.read(httpClientsProvider);
        // The short client allows 2000 ms to connect and send, then waits for the answer no longer
        // than timings.shortAnswerTimeout.
        QCOMPARE(clients.shortClient->timeouts().connectAndSend, milliseconds(2000));
        QCOMPARE(clients.shortClient->timeouts().answer, std::optional<milliseconds>(timings.shortAnswerTimeout));
        // The long client has only a very large connect-and-send bound and neither an answer nor a
        // total bound, so a slow answer never ends its requests.
        QCOMPARE(clients.longClient->timeouts().connectAndSend, milliseconds(2'592'000'000));
        QVERIFY(!clients.longClient->timeouts().answer);
        QVERIFY(!clients.longClient->timeouts().total);
        // Built from the identity and timings directly, not taken from the container; it is
        // bounded by 10000 ms both to send and in total.
        const auto single = createSingleInstanceClient(ownIdentity(), timings);
        QCOMPARE(single->timeouts().connectAndSend, milliseconds(10000));
        QCOMPARE(single->timeouts().total, std::optional<milliseconds>(10000));

        const PeerRequestContext &context = fixture.container.read(peerRequestContextProvider);
        // The context points at this container itself, not at a copy.
        QCOMPARE(context.ref, &fixture.container);
        // Probes go through the same short client instance the container holds.
        QCOMPARE(context.client, clients.shortClient);
        QCOMPARE(context.fingerprint, ownIdentity().certificateHash);
        // The platform info the fixture reports: linux, "Linux", 2.
        QCOMPARE(context.platformInfo, (DeviceInfo{DeviceType::linux, QStringLiteral("Linux"), 2}));
    }

    void ownRegisterDtoWhileStoppedComesFromSettings()
    {
        ServerFixture fixture(ownIdentity());
        fixture.container.read(settingsProvider).setDeviceName(QStringLiteral("Desk"));
        fixture.container.read(settingsProvider).setPort(50123);
        // While the server is stopped, alias and port come from the settings just written.
        const RegisterDto dto = buildOwnRegisterDto(createPeerRequestContext(fixture.container));
        QCOMPARE(dto, (RegisterDto{QStringLiteral("Desk"), QStringLiteral("Linux"), DeviceType::linux,
                                   ownIdentity().certificateHash, 50123, QStringLiteral("K10"), 2}));
    }

    void ownRegisterDtoWhileRunningComesFromTheServer()
    {
        ServerFixture fixture(ownIdentity());
        fixture.container.read(settingsProvider).setDeviceName(QStringLiteral("Desk"));
        // The padded name passed at start wins over the "Desk" setting and is trimmed to "Office".
        // Port 0 asks the OS for a free port, and state->port holds the bound one.
        const auto state = fixture.server().startServer(QStringLiteral("  Office  "), 0);
        QVERIFY(state);
        const RegisterDto dto = buildOwnRegisterDto(createPeerRequestContext(fixture.container));
        QCOMPARE(dto.alias, QStringLiteral("Office"));
        QCOMPARE(dto.port, state->port);
        // The DTO carries the real bound port, never the 0 that was asked for.
        QVERIFY(*dto.port > 0);
    }

    void probeAnswers_data()
    {
        QTest::addColumn<bool>("announce");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<std::int64_t>("devicePort"); // 0: the probed port
        const QString peer = peerIdentity().certificateHash;
        // The answered port, 50001, wins over the probed port.
        QTest::newRow("answer with port") << false << httpAnswer(200, peerDto(peer, 50001)) << true
                                          << std::int64_t(50001);
        QTest::newRow("announce") << true << httpAnswer(200, peerDto(peer, 50001)) << true << std::int64_t(50001);
        // With no port in the answer, devicePort 0 makes the expected Device use the probed port.
        QTest::newRow("answer without port") << false << httpAnswer(200, peerDto(peer, std::nullopt)) << true
                                             << std::int64_t(0);
        // The TLS certificate is the peer's, but the body names the stranger's fingerprint, so the
        // answer is rejected.
        QTest::newRow("fingerprint not the certificate's")
            << false << httpAnswer(200, peerDto(strangerIdentity().certificateHash, 50001)) << false << std::int64_t(0);
        // An empty fingerprint is rejected even though the certificate is the peer's.
        QTest::newRow("empty fingerprint") << false << httpAnswer(200, peerDto(QString(), 50001)) << false
                                           << std::int64_t(0);
        QTest::newRow("not JSON") << false << httpAnswer(200, "hello") << false << std::int64_t(0);
        QTest::newRow("JSON array") << false << httpAnswer(200, "[]") << false << std::int64_t(0);
        // A fingerprint with no alias key does not decode as a RegisterDto.
        QTest::newRow("missing alias") << false << httpAnswer(200, R"({"fingerprint":")" + peer.toUtf8() + R"("})")
                                       << false << std::int64_t(0);
        // A 412 status is rejected here, although checkOwnServerAlive treats that same status as
        // proof the own server is up.
        QTest::newRow("error status") << false << httpAnswer(412, R"({"message":"Self-discovered"})") << false
                                      << std::int64_t(0);
    }

    void probeAnswers()
    {
        QFETCH(bool, announce);
        QFETCH(QByteArray, answer);
        QFETCH(bool, counts);
        QFETCH(std::int64_t, devicePort);
        ServerFixture fixture(ownIdentity());
        PeerTestServer peer(peerIdentity());
        const quint16 port = peer.listen();
        // Captures answer by reference; the lambda is only called inside the await below, while
        // answer is still alive.
        peer.respond = [&](const SeenRequest &) { return answer; };
        // Records every level, so the final check proves probeDeviceInfo writes no log at all,
        // whether or not the answer counts.
        LogRecorder logs(LogLevel::All);

        const auto device = await(probeDeviceInfo(createPeerRequestContext(fixture.container), announce, kLoopback, port));
        QCOMPARE(peer.requests.size(), 1);
        // The query is deviceId set to the own fingerprint, with "&announce=true" appended only
        // when announcing.
        const QByteArray query = "deviceId=" + ownIdentity().certificateHash.toLatin1() + (announce ? "&announce=true" : "");
        QCOMPARE(peer.requests[0].method, QByteArray("GET"));
        QCOMPARE(peer.requests[0].target, "/qorvex/remote/info?" + query);
        // The probe presents this device's own certificate, and the peer reads its fingerprint
        // from it.
        QCOMPARE(peer.requests[0].clientFingerprint, ownIdentity().certificateHash);
        QCOMPARE(device.has_value(), counts);
        if (counts) {
            // The fingerprint comes from the peer's certificate, and the port is the answered one
            // or, when absent, the probed one.
            QCOMPARE(*device, (Device{kLoopback, devicePort ? devicePort : port, peerIdentity().certificateHash,
                                       QStringLiteral("Peer"), QStringLiteral("Laptop"), DeviceType::mac, 3}));
        }
        QVERIFY(logs.records().empty());
    }

    // A paired device's address where now another device answers: nothing is sent to it.
    void probeOfAnotherDeviceThanExpectedYieldsNone()
    {
        ServerFixture fixture(ownIdentity());
        PeerTestServer stranger(strangerIdentity());
        const quint16 port = stranger.listen();
        stranger.respond = [](const SeenRequest &) { return httpAnswer(200, peerDto(strangerIdentity().certificateHash, {})); };

        // The last argument is the fingerprint the caller expects. The stranger's certificate does
        // not match it, so no request is sent and bytesReceived stays 0.
        const auto device = await(probeDeviceInfo(createPeerRequestContext(fixture.container), false, kLoopback, port,
                                                      peerIdentity().certificateHash));
        QVERIFY(!device.has_value());
        QCOMPARE(stranger.bytesReceived, qint64(0));
    }

    // A peer that takes the connection and then says nothing must not hold a scan worker for ever.
    void stalledPeerEndsTheProbeWithinTheShortBound()
    {
        ServerFixture fixture(ownIdentity());
        // Lowered before the request context is created, so the probe's client uses 300 ms.
        fixture.container.read(timingsProvider).shortAnswerTimeout = std::chrono::milliseconds(300);
        PeerTestServer peer(peerIdentity());
        const quint16 port = peer.listen();
        // An empty answer: the peer records the request and never replies.
        peer.respond = [](const SeenRequest &) { return QByteArray(); };

        QElapsedTimer clock;
        clock.start();
        const auto device = await(probeDeviceInfo(createPeerRequestContext(fixture.container), false, kLoopback, port));
        QVERIFY(!device.has_value());
        QCOMPARE(peer.requests.size(), 1);
        // At least 250 ms allows for timers firing a little early; under 4000 ms shows the short
        // bound ended the probe. On failure the elapsed time is printed.
        QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }

    void probeOfBadAddressOrPortYieldsNone_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<std::int64_t>("port");
        QTest::newRow("port 0") << kLoopback << std::int64_t(0);
        // 65536 is one past the largest 16-bit port; 0 is not a port to connect to; a host name is
        // not an address literal. None of these needs a listener.
        QTest::newRow("port 65536") << kLoopback << std::int64_t(65536);
        QTest::newRow("host name") << QStringLiteral("localhost") << std::int64_t(49283);
    }

    void probeOfBadAddressOrPortYieldsNone()
    {
        QFETCH(QString, ip);
        QFETCH(std::int64_t, port);
        ServerFixture fixture(ownIdentity());
        const auto device = await(probeDeviceInfo(createPeerRequestContext(fixture.container), false, ip, port));
        QVERIFY(!device.has_value());
    }

    void probeOfOwnServerYieldsNoneAndSelfCheckSeesIt()
    {
        ServerFixture fixture(ownIdentity());
        const auto state = fixture.server().startServer(QStringLiteral("Me"), 0);
        QVERIFY(state);
        // One context is shared by the probe and both self-checks.
        const PeerRequestContext context = createPeerRequestContext(fixture.container);

        // Probing this device's own running server yields no device, even when announcing.
        const auto device = await(probeDeviceInfo(context, true, kLoopback, state->port));
        QVERIFY(!device.has_value());
        QCOMPARE(await(checkOwnServerAlive(context, state->port)), true);

        fixture.server().stopServer();
        // Once the server is stopped nothing listens, so the self-check yields false.
        QCOMPARE(await(checkOwnServerAlive(context, state->port)), false);
    }

    // Alive means exactly: this device's own certificate answering 412.
    void selfCheckAnswers_data()
    {
        QTest::addColumn<bool>("ownCertificate");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("alive");
        QTest::newRow("own 412") << true << 412 << true;
        QTest::newRow("own 200") << true << 200 << false;
        QTest::newRow("own 404") << true << 404 << false;
        // The certificate is the peer's, so the check gives up before sending: the request count
        // below is 0.
        QTest::newRow("another device's 412") << false << 412 << false;
    }

    void selfCheckAnswers()
    {
        QFETCH(bool, ownCertificate);
        QFETCH(int, status);
        QFETCH(bool, alive);
        ServerFixture fixture(ownIdentity());
        // The scripted server presents this device's certificate or the peer's, as the row says.
        PeerTestServer server(ownCertificate ? ownIdentity() : peerIdentity());
        const quint16 port = server.listen();
        server.respond = [&](const SeenRequest &) { return httpAnswer(status, R"({"message":"Self-discovered"})"); };

        QCOMPARE(await(checkOwnServerAlive(createPeerRequestContext(fixture.container), port)), alive);
        QCOMPARE(server.requests.size(), ownCertificate ? 1 : 0);
    }

    void probeDeviceLogsTheRequest()
    {
        ServerFixture fixture(ownIdentity());
        PeerTestServer peer(peerIdentity());
        const quint16 port = peer.listen();
        peer.respond = [](const SeenRequest &) { return httpAnswer(200, peerDto(peerIdentity().certificateHash, 50001)); };
        LogRecorder logs(LogLevel::All);

        // Unlike probeDeviceInfo, probeDevice takes the address and port before the announce flag.
        const auto device = await(probeDevice(createPeerRequestContext(fixture.container), kLoopback, port, false));
        QVERIFY(device.has_value());
        QCOMPARE(device->fingerprint, peerIdentity().certificateHash);
        QCOMPARE(logs.records().size(), qsizetype(1));
        QCOMPARE(logs.records()[0].level, LogLevel::Fine);
        QCOMPARE(logs.records()[0].loggerName, QStringLiteral("NearbyDevices"));
        // The single Fine record names only the address: no port and no query.
        QCOMPARE(logs.records()[0].message, QStringLiteral("Requesting 127.0.0.1"));
    }

    // A paired device that moved is found again under the probed address and port.
    void probeDeviceStoresTheNewAddressOfAPairedDevice()
    {
        ServerFixture fixture(ownIdentity());
        FavoriteDevice paired;
        // A 32-character hex id, which has to survive the update unchanged.
        paired.id = QStringLiteral("0123456789abcdef0123456789abcdef");
        paired.fingerprint = peerIdentity().certificateHash;
        paired.ip = QStringLiteral("10.1.1.1");
        paired.port = 49283;
        paired.alias = QStringLiteral("Old name");
        paired.editedAlias = QStringLiteral("Mine");
        auto &favorites = fixture.container.read(favoritesProvider);
        // Awaited, so the store holds the paired entry before the probe runs.
        await(favorites.dispatch(AddFavoriteDeviceAction(paired)));
        PeerTestServer peer(peerIdentity());
        const quint16 port = peer.listen();
        peer.respond = [](const SeenRequest &) { return httpAnswer(200, peerDto(peerIdentity().certificateHash, 50001)); };

        const auto device = await(probeDevice(createPeerRequestContext(fixture.container), kLoopback, port, false));
        QVERIFY(device.has_value());
        // Still one entry: the paired device was updated in place, not added a second time.
        QCOMPARE(favorites.state().size(), 1);
        const FavoriteDevice stored = favorites.state().first();
        QCOMPARE(stored.ip, kLoopback);
        // The stored port is the probed one, even though the answer carried 50001.
        QCOMPARE(stored.port, std::int64_t(port));
        // The alias is replaced by the one answered, while editedAlias and id are kept.
        QCOMPARE(stored.alias, QStringLiteral("Peer"));
        QCOMPARE(stored.editedAlias, paired.editedAlias);
        QCOMPARE(stored.id, paired.id);
    }

    void helloSendsOwnDtoAndTakesTheAnswer()
    {
        ServerFixture fixture(ownIdentity());
        fixture.container.read(settingsProvider).setDeviceName(QStringLiteral("Desk"));
        PeerTestServer peer(peerIdentity());
        const quint16 port = peer.listen();
        peer.respond = [](const SeenRequest &) { return httpAnswer(200, peerDto(peerIdentity().certificateHash, {})); };
        const PeerRequestContext context = createPeerRequestContext(fixture.container);
        LogRecorder logs(LogLevel::All);

        // The fourth argument is the fingerprint expected of the peer, and it matches its
        // certificate.
        const auto device = await(sendHello(context, kLoopback, port, peerIdentity().certificateHash));
        QVERIFY(device.has_value());
        // The answer has no port, so the device takes the port the hello was sent to.
        QCOMPARE(device->port, std::int64_t(port));
        QCOMPARE(device->alias, QStringLiteral("Peer"));
        QCOMPARE(peer.requests.size(), 1);
        QCOMPARE(peer.requests[0].method, QByteArray("POST"));
        QCOMPARE(peer.requests[0].target, QByteArray("/qorvex/remote/hello"));
        QCOMPARE(peer.requests[0].headers.value("content-type"), QByteArray("application/json"));
        // The body decodes to exactly the DTO buildOwnRegisterDto makes from the same context, so
        // it carries the "Desk" name set above.
        QCOMPARE(fromJson<RegisterDto>(QString::fromUtf8(peer.requests[0].body)), buildOwnRegisterDto(context));
        QCOMPARE(logs.records().size(), qsizetype(1));
        QCOMPARE(logs.records()[0].loggerName, QStringLiteral("Network"));
        QCOMPARE(logs.records()[0].level, LogLevel::Info);
        // The log names only the address, never the path's host and port or a body.
        QCOMPARE(logs.records()[0].message, QStringLiteral("[TCP] Sending /HELLO to 127.0.0.1"));
    }

    void helloFailures_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: nobody listens
        QTest::addColumn<QString>("failure");
        // The listener is closed before the call, so the connect is refused and Qt's error text is
        // logged.
        QTest::newRow("server down") << QByteArray() << QStringLiteral("Connection refused");
        // An error answer is logged as the status in brackets followed by the answer's message.
        QTest::newRow("error answer") << httpAnswer(405, R"({"message":"Not allowed"})")
                                      << QStringLiteral("[405] Not allowed");
        // A peer's message cannot start a log line of its own.
        QTest::newRow("message with a line break")
            << httpAnswer(403, R"({"message":"No\n[TCP] Received /HELLO from forged"})")
            << QStringLiteral("[403] No\uFFFD[TCP] Received /HELLO from forged");
        // A 200 answer still fails when its fingerprint differs from the certificate the peer
        // presented.
        QTest::newRow("answer of another device")
            << httpAnswer(200, peerDto(strangerIdentity().certificateHash, 1))
            << QStringLiteral("The answer's fingerprint is not the one of the peer's certificate");
    }

    void helloFailures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        ServerFixture fixture(ownIdentity());
        PeerTestServer peer(peerIdentity());
        const quint16 port = peer.listen();
        // An empty row closes the listener, so nothing answers on that port.
        if (answer.isEmpty())
            peer.close();
        peer.respond = [&](const SeenRequest &) { return answer; };
        LogRecorder logs(LogLevel::All);

        const auto device = await(sendHello(createPeerRequestContext(fixture.container), kLoopback, port));
        QVERIFY(!device.has_value());
        // One record when sending and one when it fails, both under "Network".
        QCOMPARE(logs.records().size(), qsizetype(2));
        QCOMPARE(logs.records()[0].message, QStringLiteral("[TCP] Sending /HELLO to 127.0.0.1"));
        QCOMPARE(logs.records()[1].message, QStringLiteral("[TCP] Failed /HELLO to 127.0.0.1: ") + failure);
        QCOMPARE(logs.records()[1].loggerName, QStringLiteral("Network"));
    }

    // Probes carry a query; no logged text may carry it.
    void logsCarryNoQuery()
    {
        ServerFixture fixture(ownIdentity());
        PeerTestServer peer(peerIdentity());
        const quint16 port = peer.listen();
        // A 500 answer whose body is not JSON, so every call fails.
        peer.respond = [](const SeenRequest &) { return httpAnswer(500, "oops"); };
        const PeerRequestContext context = createPeerRequestContext(fixture.container);
        LogRecorder logs(LogLevel::All);

        await(probeDevice(context, kLoopback, port, true));
        await(sendHello(context, kLoopback, port));
        await(checkOwnServerAlive(context, port));
        peer.close();
        await(probeDevice(context, kLoopback, port, true));
        await(sendHello(context, kLoopback, port));

        // Five calls, with the listener closed before the last two, leave six records in all; a
        // failed hello accounts for two of them each time, as helloFailures shows.
        QCOMPARE(logs.records().size(), qsizetype(6));
        const QString text = logs.text();
        QVERIFY(!text.contains(QLatin1String("deviceId")));
        QVERIFY(!text.contains(QLatin1String("announce")));
        QVERIFY(!text.contains(QLatin1String("https://")));
        // No '?' anywhere, so no target with its query reached the logs.
        QVERIFY(!text.contains(QLatin1Char('?')));
    }
};

QTEST_GUILESS_MAIN(TestPeerProbes)
#include "tst_peer_probes.moc"
