// Discovery inside a namespace with loopback only: the network state, the scan of
// DiscoveryService, the multicast listener on lo, the lifecycle reactions and this device's view.
// Peers are fakes, except where the test sends datagrams itself.

#include "support/DiscoveryFixture.h"

#include "network/discovery/DiscoveryService.h"
#include "network/http/HttpServer.h"
#include "network/discovery/MulticastService.h"
#include "network/discovery/NearbyDevices.h"
#include "network/discovery/NetworkReactions.h"
#include "network/discovery/NetworkStateNotifier.h"
#include "network/client/PeerHttpClients.h"
#include "network/discovery/PeerProbes.h"
#include "network/server/ServerNotifier.h"
#include "network/discovery/ThisDevice.h"

#include "support/StoreTestSupport.h"
#include "support/LogRecorder.h"
#include "support/AwaitTask.h"
#include "support/TestIdentity.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Runs discovery against real objects from a DiscoveryFixture container, with fake peers whose
// probe calls are recorded. FakeAddresses replaces the local address reader, so each test chooses
// the addresses and counts the reads, and sendDatagram pushes raw payloads at the multicast
// listener. Control is followed from network-state readings and lifecycle changes, through
// DiscoveryService scans and the listener, into the nearby-devices list and the network log. The
// scan order is checked: announce, probe paired devices, then probe a range or the subnets. kGroup
// is the group the tests join and expect in log lines.
const QHostAddress kGroup(QStringLiteral("224.0.0.192"));

// Addresses the test decides; counts how often they were read.
struct FakeAddresses {
    // Read on every call, so a test can change it between refreshes to simulate a network change.
    QStringList addresses;
    // Counts calls to the reader, so a test can see that the addresses were read again.
    int reads = 0;
    void install(Container &c)
    {
        // The lambda captures this, so it returns whatever addresses holds at call time, not a
        // copy taken at install.
        c.overrideWith(localIpsReaderProvider, std::make_shared<LocalIpsReader>([this] {
                           ++reads;
                           return addresses;
                       }));
    }
};

void sendDatagram(const QByteArray &payload, quint16 port)
{
    // Bound to 127.0.0.1: from an unbound socket, multicast on lo leaves with the source 0.0.0.0.
    QUdpSocket socket;
    // Port 0 lets the system choose a free source port.
    QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
    // A full-size write confirms the whole payload left as one datagram.
    QCOMPARE(socket.writeDatagram(payload, kGroup, port), qint64(payload.size()));
}

} // namespace

class TestDiscoveryService : public QObject {
    Q_OBJECT
private slots:
    void networkStateChangesOnlyWithTheOrderedList()
    {
        DiscoveryFixture f;
        FakeAddresses ips{{QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.1")}};
        ips.install(f.container);
        LogRecorder capture(LogLevel::All);
        auto &network = f.container.read(networkStateProvider);
        int changes = 0;
        connect(&network, &Notifier::changed, this, [&] { ++changes; });
        // The first reading comes from the event loop, after whoever created the notifier connected.
        QCOMPARE(changes, 0);
        // The first reading counts as one change.
        QTRY_COMPARE(changes, 1);
        QCOMPARE(network.state(), (NetworkState{{QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.1")}, true}));
        // Reading the same list again raises no change.
        await(network.refresh());
        QCOMPARE(changes, 1);
        // The same two addresses in the other order count as a change: the list is compared in
        // order, not as a set.
        ips.addresses = {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.5")};
        await(network.refresh());
        QCOMPARE(changes, 2);
        ips.addresses = {};
        await(network.refresh());
        // An empty list still leaves the state initialized.
        QCOMPARE(network.state(), (NetworkState{{}, true}));
        QStringList lines;
        for (const LogRecord &r : capture.records())
            if (r.loggerName == QStringLiteral("NetworkInfo"))
                lines << r.message;
        // Each of the three changes logs one line under NetworkInfo; the unchanged refresh logs
        // nothing.
        QCOMPARE(lines, (QStringList{QStringLiteral("Network state: [10.0.0.5, 10.0.0.1]"),
                                     QStringLiteral("Network state: [10.0.0.1, 10.0.0.5]"),
                                     QStringLiteral("Network state: []")}));
    }

    void networkStateIsReadOnTheTimer()
    {
        DiscoveryFixture f;
        // The timings are copied from the container, shortened and put back before
        // networkStateProvider is first read, so the notifier starts with the 30 ms interval.
        auto timings = std::make_shared<Timings>(f.container.read(timingsProvider));
        timings->networkRefreshInterval = std::chrono::milliseconds(30);
        f.container.overrideWith(timingsProvider, timings);
        FakeAddresses ips{{QStringLiteral("10.0.0.5")}};
        ips.install(f.container);
        auto &network = f.container.read(networkStateProvider);
        // Four or more reads without any refresh call show that the timer keeps reading.
        QTRY_VERIFY(ips.reads >= 4);
        ips.addresses = {QStringLiteral("10.0.0.6")};
        // A new address then reaches the state through the timer alone.
        QTRY_COMPARE(network.state().localIps, QStringList{QStringLiteral("10.0.0.6")});
    }

    void scanWhileServerStoppedDoesNothing()
    {
        DiscoveryFixture f;
        // With the server not started, a scan does not probe, does not raise the scanning flag and
        // does not log.
        await(f.container.read(discoveryServiceProvider).scanNearbyDevices(false));
        QVERIFY(f.peers.calls.isEmpty());
        QVERIFY(!f.container.read(nearbyDevicesProvider).state().scanningNow);
        QVERIFY(f.networkLog().isEmpty());
    }

    void scanAnnouncesThenProbesPairedThenRangeOrSubnets_data()
    {
        QTest::addColumn<bool>("fullNetScan");
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("skipSubnetScan");
        QTest::addColumn<int>("probes");
        // Probe counts: the paired device is probed first in every row. A valid range adds its
        // addresses, 10..19 being ten, for 11 in all. An invalid range falls back to the subnets
        // as if no range were set, and skipSubnetScan leaves only the paired probe.
        QTest::newRow("paired only") << false << "" << false << 1;
        QTest::newRow("range replaces subnets") << true << "10.9.0.10-19" << false << 11;
        QTest::newRow("invalid range: subnets") << true << "10.9.0.10-300" << false << 1 + 254;
        QTest::newRow("subnets") << true << "" << false << 1 + 254;
        QTest::newRow("start-up skips subnets") << true << "" << true << 1;
    }
    void scanAnnouncesThenProbesPairedThenRangeOrSubnets()
    {
        QFETCH(bool, fullNetScan);
        QFETCH(QString, range);
        QFETCH(bool, skipSubnetScan);
        QFETCH(int, probes);
        DiscoveryFixture f;
        FakeAddresses ips{{QStringLiteral("10.9.0.5")}};
        ips.install(f.container);
        QTRY_VERIFY(f.container.read(networkStateProvider).state().initialized);
        auto &settings = f.container.read(settingsProvider);
        settings.setPort(0);
        settings.setMulticastPort(49394);
        settings.setFullNetScan(fullNetScan);
        settings.setScanIpRange(range.isEmpty() ? std::nullopt : std::optional(range));
        FavoriteDevice paired;
        paired.fingerprint = fingerprintOf(1);
        paired.ip = QStringLiteral("10.9.0.77");
        paired.port = 49283;
        paired.alias = QStringLiteral("Paired");
        await(f.container.read(favoritesProvider).dispatch(AddFavoriteDeviceAction(paired)));
        // Only these two addresses are given devices, so only they can appear in the nearby list.
        f.peers.devices[QStringLiteral("10.9.0.77")] =
            device(QStringLiteral("10.9.0.77"), fingerprintOf(1), QStringLiteral("Paired"));
        f.peers.devices[QStringLiteral("10.9.0.12")] =
            device(QStringLiteral("10.9.0.12"), fingerprintOf(2), QStringLiteral("Ranged"));
        f.container.read(serverProvider).startServer(QStringLiteral("Me"), 0);

        auto &nearby = f.container.read(nearbyDevicesProvider);
        bool sawScanning = false;
        // The flag is sampled on every change, because it is already down by the time the awaited
        // scan returns.
        connect(&nearby, &Notifier::changed, this, [&] { sawScanning |= nearby.state().scanningNow; });
        await(f.container.read(discoveryServiceProvider).scanNearbyDevices(skipSubnetScan));
        QVERIFY(sawScanning);
        QVERIFY(!nearby.state().scanningNow);
        QCOMPARE(f.peers.calls.size(), probes);
        QCOMPARE(f.peers.calls[0].ip, QStringLiteral("10.9.0.77"));
        QVERIFY(
            !f.peers.probedIps().mid(1).contains(QStringLiteral("10.9.0.77"))); // paired addresses are skipped later
        QVERIFY(!f.peers.probedIps().contains(QStringLiteral("10.9.0.5")));     // and so is this device
        // The multicast announcement is the first thing the scan logs.
        QCOMPARE(f.networkLog().first(), QStringLiteral("[UDP] Announcement of this device to 224.0.0.192"));
        QCOMPARE(nearby.state().devices.contains(QStringLiteral("10.9.0.12")), probes > 1);
    }

    // The Refresh button during a scan starts a second one: the flag stays up until both ended.
    void overlappingScansKeepTheFlagUntilTheLastEnds()
    {
        DiscoveryFixture f;
        FakeAddresses ips{{QStringLiteral("10.9.0.5")}};
        ips.install(f.container);
        QTRY_VERIFY(f.container.read(networkStateProvider).state().initialized);
        f.container.read(settingsProvider).setMulticastScan(false);
        // Each fake probe takes 40 ms, so the subnet scan lasts far longer than the short scan
        // started after it.
        f.peers.delay = std::chrono::milliseconds(40);
        f.container.read(serverProvider).startServer(QStringLiteral("Me"), 0);
        auto &service = f.container.read(discoveryServiceProvider);
        auto &nearby = f.container.read(nearbyDevicesProvider);

        bool longDone = false;
        // The coroutine starts at once and runs until its first suspension, so the flag is already
        // up when it is checked below.
        auto longScan = [](DiscoveryService &s, bool &done) -> QCoro::Task<> {
            co_await s.scanNearbyDevices(false); // the /24: 254 probes
            done = true;
        }(service, longDone);
        QVERIFY(nearby.state().scanningNow);
        await(service.scanNearbyDevices(true)); // no paired devices, no subnet: ends first
        QVERIFY(!longDone);
        QVERIFY(nearby.state().scanningNow);
        // The timeout leaves room for the long scan's 254 delayed probes.
        QTRY_VERIFY_WITH_TIMEOUT(longDone, 60000);
        QVERIFY(!nearby.state().scanningNow);
    }

    void listenerOnLoopback()
    {
        DiscoveryFixture f;
        f.container.read(settingsProvider).setMulticastPort(49390);
        auto &multicast = f.container.read(multicastProvider);
        auto &nearby = f.container.read(nearbyDevicesProvider);
        // Starting returns false when no listener was running and true when it replaced one, which
        // the second log line calls a restart.
        QCOMPARE(await(multicast.startMulticastListener()), false);
        QVERIFY(multicast.isListening());
        QCOMPARE(await(multicast.startMulticastListener()), true);
        QCOMPARE(f.networkLog(), (QStringList{QStringLiteral("[UDP] Starting multicast listener on 49390"),
                                              QStringLiteral("[UDP] Restarting multicast listener on 49390")}));
        // The log is cleared so the indices below count only the handling of the datagrams.
        f.container.read(networkLogProvider).clear();

        const QByteArray peer = fingerprintOf(0xbeef).toLatin1();
        f.peers.devices[QStringLiteral("127.0.0.1")] =
            device(QStringLiteral("127.0.0.1"), fingerprintOf(0xbeef), QStringLiteral("Peer"), DeviceType::linux, 5000);
        // Ignored without a word: own fingerprint, not "K", too few fields, a port out of range.
        sendDatagram("K10|" + f.container.read(securityProvider).state().certificateHash.toLatin1() + "|5000", 49390);
        sendDatagram("X10|" + peer + "|5000", 49390);
        sendDatagram("K10|" + peer, 49390);
        sendDatagram("K10|" + peer + "|70000", 49390);
        sendDatagram("K10|\xff\xfe|5000", 49390);
        // The code comment names four silent rejections, so the one [UDP] line comes from the
        // datagram that is not valid UTF-8.
        QTRY_COMPARE(f.networkLog().size(), 1);
        QVERIFY(f.networkLog()[0].startsWith(QStringLiteral("[UDP] ")));
        QVERIFY(f.peers.calls.isEmpty());
        QVERIFY(nearby.state().devices.isEmpty());

        // A valid announcement leads to exactly one probe, aimed at the port from the datagram and
        // expecting the announced fingerprint, before the device is listed.
        sendDatagram("K10|" + peer + "|5000", 49390);
        QTRY_VERIFY(nearby.state().devices.contains(QStringLiteral("127.0.0.1")));
        QCOMPARE(f.networkLog()[1], QStringLiteral("[UDP] Announcement from 127.0.0.1, port 5000"));
        QCOMPARE(f.peers.calls.size(), 1);
        QCOMPARE(f.peers.calls[0].port, std::int64_t(5000));
        QCOMPARE(f.peers.calls[0].expectedFingerprint, std::optional(fingerprintOf(0xbeef)));

        // Someone else's exit from that address changes nothing; the device's own removes it.
        sendDatagram("K10|" + fingerprintOf(0xbad).toLatin1() + "|exit", 49390);
        // The exit is logged even though its fingerprint does not match the listed device.
        QTRY_VERIFY(f.networkLog().contains(QStringLiteral("[UDP] Exit announcement from 127.0.0.1")));
        QVERIFY(nearby.state().devices.contains(QStringLiteral("127.0.0.1")));
        sendDatagram("K10|" + peer + "|exit", 49390);
        QTRY_VERIFY(nearby.state().devices.isEmpty());

        // Stopping mirrors starting: it returns true when a listener was running and false when
        // none was.
        QCOMPARE(await(multicast.stopMulticastListener()), true);
        QCOMPARE(await(multicast.stopMulticastListener()), false);
        QVERIFY(!multicast.isListening());
    }

    void announcementReachesAListener()
    {
        DiscoveryFixture f;
        f.container.read(settingsProvider).setMulticastPort(49391);
        QUdpSocket listener;
        // ShareAddress lets this socket bind the multicast port alongside other sockets on it.
        QVERIFY(listener.bind(QHostAddress::AnyIPv4, 49391, QUdpSocket::ShareAddress));
        QVERIFY(listener.joinMulticastGroup(kGroup));
        // true asks for the exit form, which the received payload confirms.
        await(f.container.read(multicastProvider).sendAnnouncement(true));
        QTRY_VERIFY(listener.hasPendingDatagrams());
        const QString own = f.container.read(securityProvider).state().certificateHash;
        QCOMPARE(listener.receiveDatagram().data(), QByteArray("K10|" + own.toLatin1() + "|exit"));
        // Sending logs one line that names the group.
        QCOMPARE(f.networkLog(), QStringList{QStringLiteral("[UDP] Sending exit announcement to 224.0.0.192")});
    }

    void badGroupSendsNothing()
    {
        DiscoveryFixture f;
        f.container.read(settingsProvider).setMulticastGroup(QStringLiteral("10.0.0.1"));
        LogRecorder capture(LogLevel::All);
        await(f.container.read(multicastProvider).sendAnnouncement(false));
        QVERIFY(f.networkLog().isEmpty());
        // The failure is only logged as a warning; the awaited send still returns.
        QVERIFY(capture.text().contains(QStringLiteral("WARNING")));
        QVERIFY(capture.text().contains(QStringLiteral("Failed to bind socket")));
        QVERIFY(!await(f.container.read(multicastProvider).startMulticastListener()));
        QVERIFY(!f.container.read(multicastProvider).isListening());
    }

    void networkChangeRestartsListenerOrRechecks()
    {
        DiscoveryFixture f;
        FakeAddresses ips{{QStringLiteral("10.9.0.5")}};
        ips.install(f.container);
        f.container.read(settingsProvider).setMulticastPort(49392);
        auto &reactions = f.container.read(networkReactionsProvider);
        auto &multicast = f.container.read(multicastProvider);
        // The first reading counts as a change and starts the listener.
        QTRY_VERIFY(multicast.isListening());
        auto &nearby = f.container.read(nearbyDevicesProvider);
        // A listed device makes the re-check visible.
        nearby.registerDevice(device(QStringLiteral("10.9.0.8"), fingerprintOf(8)));
        f.container.read(settingsProvider).setMulticastScan(false);
        // With multicast scanning off, a network change stops the listener and probes the listed
        // device instead; the device is then dropped because it does not answer.
        await(reactions.onNetworkStateChanged());
        QVERIFY(!multicast.isListening());
        // Off: the list is re-checked instead (the fake peer does not answer).
        QVERIFY(nearby.state().devices.isEmpty());
        QCOMPARE(f.peers.calls.size(), 1);
    }

    void resumeAndPause()
    {
        DiscoveryFixture f(true);
        FakeAddresses ips{{QStringLiteral("10.9.0.5")}};
        ips.install(f.container);
        f.container.read(settingsProvider).setMulticastPort(49393);
        auto &reactions = f.container.read(networkReactionsProvider);
        auto &server = f.container.read(serverProvider);
        // Stopped server: only the addresses are read again.
        const int readsBefore = ips.reads;
        await(reactions.onAppLifecycleChange(AppLifecycleState::resumed));
        QTRY_VERIFY(ips.reads > readsBefore);
        QVERIFY(f.peers.calls.isEmpty());

        server.startServer(QStringLiteral("Me"), 0);
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device(QStringLiteral("10.9.0.8"), fingerprintOf(8)));
        // The identity of the server object shows whether a resume restarted it.
        const auto before = server.state()->httpServer;
        await(reactions.onAppLifecycleChange(AppLifecycleState::resumed));
        QCOMPARE(server.state()->httpServer, before); // alive: not restarted
        QCOMPARE(f.peers.calls.size(), 1);            // then the re-check
        QVERIFY(nearby.state().devices.isEmpty());

        // A server that no longer answers is restarted, unless a pairing request is open on it.
        server.access().update([](ServerState s) {
            s.pairFingerprint = fingerprintOf(3);
            return s;
        });
        // Closing the HTTP server is what makes the liveness check fail.
        server.state()->httpServer->close();
        await(reactions.onAppLifecycleChange(AppLifecycleState::resumed));
        QCOMPARE(server.state()->httpServer, before);
        server.access().update([](ServerState s) {
            s.pairFingerprint.reset();
            return s;
        });
        await(reactions.onAppLifecycleChange(AppLifecycleState::resumed));
        // With no open pairing request, the dead server is replaced, and the new one passes the
        // same liveness check.
        QVERIFY(server.state()->httpServer != before);
        QVERIFY(await(checkOwnServerAlive(f.container.read(peerRequestContextProvider), server.state()->port)));

        f.container.read(networkLogProvider).clear();
        // Pausing sends the exit announcement; becoming inactive afterwards sends nothing, so the
        // log keeps one line.
        await(reactions.onAppLifecycleChange(AppLifecycleState::paused));
        QCOMPARE(f.networkLog(), QStringList{QStringLiteral("[UDP] Sending exit announcement to 224.0.0.192")});
        await(reactions.onAppLifecycleChange(AppLifecycleState::inactive));
        QCOMPARE(f.networkLog().size(), 1);
    }

    void askerIsProbedBackUnlessListed()
    {
        DiscoveryFixture f;
        auto &server = f.container.read(serverProvider);
        // Read only for the side effect of creating the reactions, which must exist before the
        // signal below is emitted.
        f.container.read(networkReactionsProvider);
        server.startServer(QStringLiteral("Me"), 0);
        f.peers.devices[QStringLiteral("10.9.0.8")] = device(QStringLiteral("10.9.0.8"), fingerprintOf(8));
        // An announcement received by the server's route probes the sender back, with announce
        // false and this server's port.
        emit server.routes().deviceAnnounced(QStringLiteral("10.9.0.8"));
        auto &nearby = f.container.read(nearbyDevicesProvider);
        QTRY_VERIFY(nearby.state().devices.contains(QStringLiteral("10.9.0.8")));
        QCOMPARE(f.peers.calls.size(), 1);
        QVERIFY(!f.peers.calls[0].announce);
        QCOMPARE(f.peers.calls[0].port, server.state()->port);
        // A second announcement from an address already listed triggers no probe; a fixed wait is
        // used because the test checks that nothing happens.
        emit server.routes().deviceAnnounced(QStringLiteral("10.9.0.8"));
        QTest::qWait(50);
        QCOMPARE(f.peers.calls.size(), 1);
    }

    void thisDevice()
    {
        DiscoveryFixture f;
        FakeAddresses ips{{QStringLiteral("10.9.0.5"), QStringLiteral("10.9.0.1")}};
        ips.install(f.container);
        auto &self = f.container.read(thisDeviceProvider);
        // Before the network is read and the server runs, ip, alias and port show placeholders,
        // while the fingerprint is known at once from the identity.
        QCOMPARE(self.state().ip, QStringLiteral("-"));
        QCOMPARE(self.state().port, std::int64_t(-1));
        QCOMPARE(self.state().alias, QStringLiteral("-"));
        QCOMPARE(self.state().fingerprint, ownIdentity().certificateHash);
        QTRY_COMPARE(self.state().ip, QStringLiteral("10.9.0.5"));
        f.container.read(serverProvider).startServer(QStringLiteral("Me"), 0);
        // Starting the server fills in alias and port at once, with no wait.
        QCOMPARE(self.state().alias, QStringLiteral("Me"));
        QCOMPARE(self.state().port, f.container.read(serverProvider).state()->port);
        QCOMPARE(self.state().deviceType, DeviceType::linux);
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryService)
#include "tst_discovery_service.moc"
