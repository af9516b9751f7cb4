// The nearby-device list, the network log and the capture tab's lists; the scan steps against
// fake peers (no sockets).

#include "support/DiscoveryFixture.h"

#include "network/capture/CaptureDevices.h"
#include "network/discovery/NearbyDevices.h"
#include "network/NetworkLog.h"

#include "core/devices/FavoritesStore.h"
#include "support/StoreTestSupport.h"
#include "support/LogRecorder.h"
#include "support/AwaitTask.h"

#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

// Registers Device with Qt's metatype system so that `addColumn<Device>` and `QFETCH(Device, …)`
// can carry it through the data-driven rows below.
Q_DECLARE_METATYPE(kestrine::Device)

namespace {

// Returns the list's keys in the container's iteration order, so the comparisons below check both
// which addresses are listed and where each one sits; the expected lists treat that order as
// insertion order.
QStringList keysOf(const NearbyDevicesState &state)
{
    QStringList keys;
    for (const auto &entry : state.devices)
        keys << entry.first;
    return keys;
}

// Builds a paired record with the id "id-" plus ip, fixed port 49283 and alias "Paired"; passing
// `hide` as true gives a paired device that the capture view puts in its hidden list.
FavoriteDevice favorite(const QString &ip, const QString &fingerprint, bool hide = false)
{
    FavoriteDevice f;
    f.id = QStringLiteral("id-") + ip;
    f.fingerprint = fingerprint;
    f.ip = ip;
    f.port = 49283;
    f.alias = QStringLiteral("Paired");
    f.deviceType = DeviceType::linux;
    f.hideDevice = hide;
    return f;
}

} // namespace

class TestNearbyDevices : public QObject {
    Q_OBJECT
private slots:
    // Each row lists the devices registered before the step, the device then registered, the
    // expected keys in order, and the exact network-log lines that the one call should write.
    void registerDevice_data()
    {
        QTest::addColumn<QList<Device>>("listed");
        QTest::addColumn<Device>("incoming");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("log");
        const Device a = device(QStringLiteral("10.0.0.1"), fingerprintOf(1), QStringLiteral("A"));
        const Device b = device(QStringLiteral("10.0.0.2"), fingerprintOf(2), QStringLiteral("B"));
        Device aRenamed = a;
        aRenamed.alias = QStringLiteral("A2");
        // aMoved is a with only its ip changed, so the list should treat it as a known device that
        // moved rather than as a new one.
        Device aMoved = a;
        aMoved.ip = QStringLiteral("10.0.0.9");
        // bAtA is b moved onto a's address, to see what happens when one move affects two entries.
        Device bAtA = b;
        bAtA.ip = QStringLiteral("10.0.0.1");
        QTest::newRow("new device at the end")
            << QList<Device>{a} << b << QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}
            << QStringList{QStringLiteral("[TCP] Discovered B, 10.0.0.2")};
        // Registering an exact copy writes no log line, and the test then expects no change
        // notification.
        QTest::newRow("identical: nothing")
            << QList<Device>{a, b} << a << QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}
            << QStringList{};
        QTest::newRow("same address, new alias keeps its place")
            << QList<Device>{a, b} << aRenamed << QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}
            << QStringList{QStringLiteral("[TCP] Updated A2, 10.0.0.1")};
        QTest::newRow("new address leaves the old one")
            << QList<Device>{a, b} << aMoved << QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.9")}
            << QStringList{QStringLiteral("[TCP] Updated A, 10.0.0.1 => 10.0.0.9")};
        QTest::newRow("moving onto another device's address replaces it")
            << QList<Device>{a, b} << bAtA << QStringList{QStringLiteral("10.0.0.1")}
            << QStringList{QStringLiteral("[TCP] Updated B, 10.0.0.2 => 10.0.0.1")};
    }
    // Seeds the list, then measures only the incoming call: its log lines, the resulting key
    // order, the stored value, and exactly one changed signal when it logged, or none when it did
    // not.
    void registerDevice()
    {
        QFETCH(QList<Device>, listed);
        QFETCH(Device, incoming);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, log);
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        for (const Device &d : listed)
            nearby.registerDevice(d);
        // The seeding calls log their own "Discovered" lines; clearing here keeps those lines out
        // of the comparison.
        f.container.read(networkLogProvider).clear();
        int changes = 0;
        // Connected after seeding, so notifications from the seeding calls are not counted.
        connect(&nearby, &Notifier::changed, this, [&] { ++changes; });
        nearby.registerDevice(incoming);
        QCOMPARE(keysOf(nearby.state()), keys);
        // The entry stored under the incoming ip must equal the incoming device field for field.
        // For the renamed row, that means the alias is now "A2".
        QCOMPARE(*nearby.state().devices.value(incoming.ip), incoming);
        QCOMPARE(f.networkLog(), log);
        QCOMPARE(changes, log.isEmpty() ? 0 : 1);
    }

    void removeAndClearKeepScanFlags()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device(QStringLiteral("10.0.0.1"), fingerprintOf(1)));
        nearby.registerDevice(device(QStringLiteral("10.0.0.2"), fingerprintOf(2)));
        nearby.setScanning(true);
        f.container.read(networkLogProvider).clear();
        nearby.removeDevice(QStringLiteral("10.0.0.1"));
        nearby.removeDevice(QStringLiteral("10.0.0.77"));
        QCOMPARE(keysOf(nearby.state()), QStringList{QStringLiteral("10.0.0.2")});
        nearby.clearDevices();
        QVERIFY(nearby.state().devices.isEmpty());
        QVERIFY(nearby.state().scanningNow);
        QCOMPARE(f.networkLog(), QStringList{});
    }

    // One line over the limit (301 adds) should push out only the oldest line. Every add,
    // including the dropped one, should still be printed once at Info level on the "Network"
    // logger.
    void networkLogKeepsThe300Newest()
    {
        DiscoveryFixture f;
        // Created before the adds so that it records all 301 printed lines.
        LogRecorder capture(LogLevel::All);
        auto &log = f.container.read(networkLogProvider);
        for (int i = 1; i <= 301; ++i)
            log.addLog(QStringLiteral("[TCP] line %1").arg(i));
        QCOMPARE(log.state().size(), 300);
        QCOMPARE(log.state().first().log, QStringLiteral("[TCP] line 2"));
        QCOMPARE(log.state().last().log, QStringLiteral("[TCP] line 301"));
        // Log timestamps are expected in local time, not UTC.
        QVERIFY(!log.state().last().timestamp.isUtc);
        int onNetwork = 0;
        for (const LogRecord &r : capture.records())
            onNetwork += r.loggerName == QStringLiteral("Network") && r.level == LogLevel::Info;
        QCOMPARE(onNetwork, 301);
    }

    // A peer alias that carries CR/LF and a fake "[TCP] Discovered" line must produce one log
    // entry with no line breaks. That entry must still start with the real event and end with the
    // real address.
    void peerAliasCannotForgeALogLine()
    {
        DiscoveryFixture f;
        LogRecorder capture(LogLevel::All);
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device(QStringLiteral("10.0.0.5"), fingerprintOf(5),
                                     QStringLiteral("Eve\r\n[TCP] Discovered Bob, 10.0.0.6")));
        const QStringList log = f.networkLog();
        QCOMPARE(log.size(), 1);
        QVERIFY(!log[0].contains(QLatin1Char('\n')) && !log[0].contains(QLatin1Char('\r')));
        QVERIFY(log[0].startsWith(QStringLiteral("[TCP] Discovered Eve")));
        QVERIFY(log[0].endsWith(QStringLiteral(", 10.0.0.5")));
        // The printed log also keeps it on one line.
        QCOMPARE(capture.text().count(QLatin1Char('\n')), 0);
        // The same through the log's own entry point, for callers that forget.
        f.container.read(networkLogProvider).addLog(QStringLiteral("[TCP] a\nb\u2028c"));
        QCOMPARE(f.networkLog().last(), QStringLiteral("[TCP] a\uFFFDb\uFFFDc"));
    }

    void scanFavoritesProbesEachAddressOnceWithItsFingerprint()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device(QStringLiteral("10.0.0.3"), fingerprintOf(3)));
        f.peers.devices[QStringLiteral("10.0.0.1")] =
            device(QStringLiteral("10.0.0.1"), fingerprintOf(1), QStringLiteral("One"));
        f.peers.devices[QStringLiteral("10.0.0.2")] =
            device(QStringLiteral("10.0.0.2"), fingerprintOf(2), QStringLiteral("Two"));
        const FavoriteDevices records{favorite(QStringLiteral("10.0.0.1"), fingerprintOf(1)),
                                      favorite(QStringLiteral("10.0.0.2"), fingerprintOf(9)),
                                      favorite(QStringLiteral("10.0.0.1"), fingerprintOf(7)),
                                      favorite(QStringLiteral("10.0.0.3"), fingerprintOf(3))};
        await(nearby.scanFavorites(records));
        QCOMPARE(f.peers.probedIps(), (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}));
        QCOMPARE(f.peers.calls[0].expectedFingerprint, std::optional(fingerprintOf(1)));
        QCOMPARE(f.peers.calls[1].expectedFingerprint, std::optional(fingerprintOf(9)));
        QVERIFY(f.peers.calls[0].announce);
        // 10.0.0.2 answered with another fingerprint than the paired record's: not registered.
        QCOMPARE(keysOf(nearby.state()), (QStringList{QStringLiteral("10.0.0.3"), QStringLiteral("10.0.0.1")}));
    }

    void scanAddressRange_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("probes");
        QTest::newRow("skip and listed left out") << "10.0.0.1-10" << true << 8;
        QTest::newRow("all known") << "10.0.0.1-2" << false << 0;
        QTest::newRow("backwards") << "10.0.0.5-3" << false << 0;
        QTest::newRow("over the cap") << "10.0.0.0-10.0.255.255" << false << 0;
        QTest::newRow("part above 255") << "10.0.0.1-10.0.0.256" << false << 0;
        QTest::newRow("octal-looking") << "010.0.0.1-5" << false << 0;
    }
    void scanAddressRange()
    {
        QFETCH(QString, range);
        QFETCH(bool, done);
        QFETCH(int, probes);
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device(QStringLiteral("10.0.0.2"), fingerprintOf(2)));
        f.peers.devices[QStringLiteral("10.0.0.7")] = device(QStringLiteral("10.0.0.7"), fingerprintOf(7));
        LogRecorder capture(LogLevel::All);
        QCOMPARE(await(nearby.scanAddressRange({QStringLiteral("10.0.0.1")}, 8080, range)), done);
        QCOMPARE(f.peers.calls.size(), probes);
        if (done) {
            QVERIFY(!f.peers.probedIps().contains(QStringLiteral("10.0.0.1")));
            QVERIFY(!f.peers.probedIps().contains(QStringLiteral("10.0.0.2")));
            // The port passed to the scan reaches every probe unchanged.
            QCOMPARE(f.peers.calls[0].port, std::int64_t(8080));
            QVERIFY(nearby.state().devices.contains(QStringLiteral("10.0.0.7")));
        }
        // The "not scanned" warning is expected only for the rejected ranges, not for the
        // all-known range that simply had nothing to probe.
        if (!done && probes == 0 && range != QStringLiteral("10.0.0.1-2"))
            QVERIFY(capture.text().contains(QStringLiteral("IP range not scanned")));
    }

    void rangeScanKeepsFiftyInFlight()
    {
        DiscoveryFixture f;
        f.peers.delay = std::chrono::milliseconds(20);
        for (int i = 1; i <= 4; ++i)
            f.peers.devices[QStringLiteral("10.1.0.%1").arg(i * 40)] = device(QStringLiteral("10.1.0.%1").arg(i * 40), fingerprintOf(i));
        auto &nearby = f.container.read(nearbyDevicesProvider);
        QVERIFY(await(nearby.scanAddressRange({}, 49283, QStringLiteral("10.1.0.0-10.1.1.255"))));
        QCOMPARE(f.peers.calls.size(), 512);
        QCOMPARE(f.peers.peakInFlight, 50);
        QCOMPARE(nearby.state().devices.size(), std::size_t(4));
    }

    void subnetScanLeavesOutItselfAndKnownAddresses()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device(QStringLiteral("10.2.0.9"), fingerprintOf(9)));
        f.peers.devices[QStringLiteral("10.2.0.200")] = device(QStringLiteral("10.2.0.200"), fingerprintOf(1));
        await(nearby.runSubnetScan({QStringLiteral("10.2.0.1")}, QStringLiteral("10.2.0.5"), 49283));
        QCOMPARE(f.peers.calls.size(), 253);
        QVERIFY(f.peers.probedIps().contains(QStringLiteral("10.2.0.0")));
        QVERIFY(f.peers.probedIps().contains(QStringLiteral("10.2.0.255")));
        QVERIFY(!f.peers.probedIps().contains(QStringLiteral("10.2.0.5")));
        QVERIFY(nearby.state().devices.contains(QStringLiteral("10.2.0.200")));
        QVERIFY(nearby.state().runningIps.empty());
    }

    void subnetWithEveryOtherAddressKnownProbesItselfOnly()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        QStringList skip;
        for (int i = 0; i <= 255; ++i)
            skip << QStringLiteral("10.3.0.%1").arg(i);
        skip.removeAll(QStringLiteral("10.3.0.4"));
        await(nearby.runSubnetScan(skip, QStringLiteral("10.3.0.4"), 49283));
        QCOMPARE(f.peers.probedIps(), QStringList{QStringLiteral("10.3.0.4")});
        QVERIFY(nearby.state().devices.isEmpty());
    }

    void oneSubnetScanPerAddressAtATime()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        auto first = nearby.runSubnetScan({}, QStringLiteral("10.4.0.5"), 49283);
        QCOMPARE(nearby.state().runningIps, std::set<QString>{QStringLiteral("10.4.0.5")});
        await(nearby.runSubnetScan({}, QStringLiteral("10.4.0.5"), 49283)); // returns at once
        QCOMPARE(f.peers.calls.size(), 50);
        await(std::move(first));
        QCOMPARE(f.peers.calls.size(), 255);
        QVERIFY(nearby.state().runningIps.empty());
    }

    // `scanSubnet` hands back a results stream. Starting a second scan for the same address must
    // close the first stream, and the new stream must also close on its own; QTRY keeps processing
    // events for up to 5 s while waiting.
    void newSubnetScanCancelsTheLeftoverRunner()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        auto old = nearby.scanSubnet(QStringLiteral("10.5.0.5"), 49283, {});
        QVERIFY(!old->isClosed());
        auto next = nearby.scanSubnet(QStringLiteral("10.5.0.5"), 49283, {});
        // The old runner's first worker to run out of jobs ends its results.
        QTRY_VERIFY_WITH_TIMEOUT(old->isClosed(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(next->isClosed(), 5000);
    }

    void recheckDropsWhatNoLongerAnswers()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        auto &favorites = f.container.read(favoritesProvider);
        await(favorites.dispatch(AddFavoriteDeviceAction(favorite(QStringLiteral("10.0.0.2"), fingerprintOf(2)))));
        nearby.registerDevice(device(QStringLiteral("10.0.0.1"), fingerprintOf(1), QStringLiteral("Old")));
        nearby.registerDevice(device(QStringLiteral("10.0.0.2"), fingerprintOf(2)));
        nearby.registerDevice(device(QStringLiteral("10.0.0.3"), fingerprintOf(3)));
        f.peers.devices[QStringLiteral("10.0.0.1")] =
            device(QStringLiteral("10.0.0.1"), fingerprintOf(1), QStringLiteral("New"));
        f.peers.devices[QStringLiteral("10.0.0.3")] =
            device(QStringLiteral("10.0.0.3"), fingerprintOf(30)); // someone else now
        await(nearby.recheckNearbyDevices());
        QCOMPARE(keysOf(nearby.state()), QStringList{QStringLiteral("10.0.0.1")});
        QCOMPARE(nearby.state().devices.value(QStringLiteral("10.0.0.1"))->alias, QStringLiteral("New"));
        for (const auto &call : f.peers.calls) {
            QVERIFY(call.announce);
            QVERIFY(call.expectedFingerprint);
        }
        QCOMPARE(favorites.state().size(), 1); // paired records untouched
    }

    // Calls the view function directly on hand-built states, with no fixture. Paired devices come
    // first in favorites order: P6, then P2. Unpaired devices follow (U1). The hidden list holds
    // paired records marked hide (P4) and devices whose type is hidden (Mac). The record "x"
    // matches no listed device and adds nothing, and the android "Phone" appears in neither list
    // in either pass.
    void captureDevices()
    {
        NearbyDevicesState nearby;
        for (const Device &d :
             {device(QStringLiteral("10.0.0.1"), fingerprintOf(1), QStringLiteral("U1")),
              device(QStringLiteral("10.0.0.2"), fingerprintOf(2), QStringLiteral("P2")),
              device(QStringLiteral("10.0.0.3"), fingerprintOf(3), QStringLiteral("Phone"), DeviceType::android),
              device(QStringLiteral("10.0.0.4"), fingerprintOf(4), QStringLiteral("P4")),
              device(QStringLiteral("10.0.0.5"), fingerprintOf(5), QStringLiteral("Mac"), DeviceType::mac),
              device(QStringLiteral("10.0.0.6"), fingerprintOf(6), QStringLiteral("P6"))})
            nearby.devices.insertOrAssign(d.ip, d);
        const FavoriteDevices favorites{favorite(QStringLiteral("10.0.0.6"), fingerprintOf(6)),
                                        favorite(QStringLiteral("x"), fingerprintOf(99)),
                                        favorite(QStringLiteral("10.0.0.4"), fingerprintOf(4), true),
                                        favorite(QStringLiteral("10.0.0.2"), fingerprintOf(2))};
        SettingsState settings;
        settings.hideDeviceTypes = deviceTypeBits({DeviceType::mac});
        const auto aliases = [](const QList<Device> &devices) {
            QStringList names;
            for (const Device &d : devices)
                names << d.alias;
            return names;
        };
        CaptureDevicesView view = captureDevicesView(nearby, favorites, settings);
        QCOMPARE(aliases(view.visibleDevices),
                 (QStringList{QStringLiteral("P6"), QStringLiteral("P2"), QStringLiteral("U1")}));
        QCOMPARE(aliases(view.hiddenDevices), (QStringList{QStringLiteral("P4"), QStringLiteral("Mac")}));
        QCOMPARE(view.hiddenDeviceTypes, QList<DeviceType>{DeviceType::mac});
        // With unpaired devices hidden, U1 moves into the hidden list between the hidden paired P4
        // and the hidden-type Mac.
        settings.hideUnpaired = true;
        view = captureDevicesView(nearby, favorites, settings);
        QCOMPARE(aliases(view.visibleDevices), (QStringList{QStringLiteral("P6"), QStringLiteral("P2")}));
        QCOMPARE(aliases(view.hiddenDevices),
                 (QStringList{QStringLiteral("P4"), QStringLiteral("U1"), QStringLiteral("Mac")}));
    }

    // The capture view's state is read right after each change to the nearby list or the settings,
    // with no waiting, so it has to reflect the change immediately.
    void captureDevicesFollowTheList()
    {
        DiscoveryFixture f;
        auto &view = f.container.read(captureDevicesProvider);
        QVERIFY(view.state().visibleDevices.isEmpty());
        f.container.read(nearbyDevicesProvider).registerDevice(device(QStringLiteral("10.0.0.1"), fingerprintOf(1)));
        QCOMPARE(view.state().visibleDevices.size(), 1);
        f.container.read(settingsProvider).setHideUnpaired(true);
        QCOMPARE(view.state().hiddenDevices.size(), 1);
    }
};

// Runs the tests under a non-GUI application object, which still provides the event loop the
// awaits and QTRY checks use.
QTEST_GUILESS_MAIN(TestNearbyDevices)
#include "tst_nearby_devices.moc"
