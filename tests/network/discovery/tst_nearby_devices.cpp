// The nearby-device list, the network log and the capture tab's lists; the scan steps against
// fake peers (no sockets).

#include "support/DiscoveryFixture.h"

#include "network/capture/CaptureDevices.h"
#include "network/discovery/NearbyDevices.h"
#include "network/NetworkLog.h"

#include "core/devices/FavoritesStore.h"
#include "support/StoreTestSupport.h"

#include <QTest>

using namespace kestrine;
using namespace kestrine::testing;

Q_DECLARE_METATYPE(kestrine::Device)

namespace {

QStringList keysOf(const NearbyDevicesState &state)
{
    QStringList keys;
    for (const auto &entry : state.devices)
        keys << entry.first;
    return keys;
}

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
    void registerDevice_data()
    {
        QTest::addColumn<QList<Device>>("listed");
        QTest::addColumn<Device>("incoming");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("log");
        const Device a = device("10.0.0.1", fingerprintOf(1), "A");
        const Device b = device("10.0.0.2", fingerprintOf(2), "B");
        Device aRenamed = a;
        aRenamed.alias = "A2";
        Device aMoved = a;
        aMoved.ip = "10.0.0.9";
        Device bAtA = b;
        bAtA.ip = "10.0.0.1";
        QTest::newRow("new device at the end") << QList<Device>{a} << b << QStringList{"10.0.0.1", "10.0.0.2"}
                                               << QStringList{"[TCP] Discovered B, 10.0.0.2"};
        QTest::newRow("identical: nothing") << QList<Device>{a, b} << a << QStringList{"10.0.0.1", "10.0.0.2"}
                                            << QStringList{};
        QTest::newRow("same address, new alias keeps its place")
            << QList<Device>{a, b} << aRenamed << QStringList{"10.0.0.1", "10.0.0.2"}
            << QStringList{"[TCP] Updated A2, 10.0.0.1"};
        QTest::newRow("new address leaves the old one")
            << QList<Device>{a, b} << aMoved << QStringList{"10.0.0.2", "10.0.0.9"}
            << QStringList{"[TCP] Updated A, 10.0.0.1 => 10.0.0.9"};
        QTest::newRow("moving onto another device's address replaces it")
            << QList<Device>{a, b} << bAtA << QStringList{"10.0.0.1"}
            << QStringList{"[TCP] Updated B, 10.0.0.2 => 10.0.0.1"};
    }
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
        f.container.read(networkLogProvider).clear();
        int changes = 0;
        connect(&nearby, &Notifier::changed, this, [&] { ++changes; });
        nearby.registerDevice(incoming);
        QCOMPARE(keysOf(nearby.state()), keys);
        QCOMPARE(*nearby.state().devices.value(incoming.ip), incoming);
        QCOMPARE(f.networkLog(), log);
        QCOMPARE(changes, log.isEmpty() ? 0 : 1);
    }

    void removeAndClearKeepScanFlags()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device("10.0.0.1", fingerprintOf(1)));
        nearby.registerDevice(device("10.0.0.2", fingerprintOf(2)));
        nearby.setScanning(true);
        f.container.read(networkLogProvider).clear();
        nearby.removeDevice("10.0.0.1");
        nearby.removeDevice("10.0.0.77");
        QCOMPARE(keysOf(nearby.state()), QStringList{"10.0.0.2"});
        nearby.clearDevices();
        QVERIFY(nearby.state().devices.isEmpty());
        QVERIFY(nearby.state().scanningNow);
        QCOMPARE(f.networkLog(), QStringList{});
    }

    void networkLogKeepsThe300Newest()
    {
        DiscoveryFixture f;
        LogCapture capture;
        auto &log = f.container.read(networkLogProvider);
        for (int i = 1; i <= 301; ++i)
            log.addLog(QStringLiteral("[TCP] line %1").arg(i));
        QCOMPARE(log.state().size(), 300);
        QCOMPARE(log.state().first().log, QStringLiteral("[TCP] line 2"));
        QCOMPARE(log.state().last().log, QStringLiteral("[TCP] line 301"));
        QVERIFY(!log.state().last().timestamp.isUtc);
        int onNetwork = 0;
        for (const LogRecord &r : capture.records())
            onNetwork += r.loggerName == "Network" && r.level == LogLevel::Info;
        QCOMPARE(onNetwork, 301);
    }

    void peerAliasCannotForgeALogLine()
    {
        DiscoveryFixture f;
        LogCapture capture;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device("10.0.0.5", fingerprintOf(5), "Eve\r\n[TCP] Discovered Bob, 10.0.0.6"));
        const QStringList log = f.networkLog();
        QCOMPARE(log.size(), 1);
        QVERIFY(!log[0].contains('\n') && !log[0].contains('\r'));
        QVERIFY(log[0].startsWith("[TCP] Discovered Eve"));
        QVERIFY(log[0].endsWith(", 10.0.0.5"));
        // The printed log also keeps it on one line.
        QCOMPARE(capture.text().count('\n'), 0);
        // The same through the log's own entry point, for callers that forget.
        f.container.read(networkLogProvider).addLog(QStringLiteral("[TCP] a\nb\u2028c"));
        QCOMPARE(f.networkLog().last(), QStringLiteral("[TCP] a\uFFFDb\uFFFDc"));
    }

    void scanFavoritesProbesEachAddressOnceWithItsFingerprint()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device("10.0.0.3", fingerprintOf(3)));
        f.peers.devices["10.0.0.1"] = device("10.0.0.1", fingerprintOf(1), "One");
        f.peers.devices["10.0.0.2"] = device("10.0.0.2", fingerprintOf(2), "Two");
        const FavoriteDevices records{favorite("10.0.0.1", fingerprintOf(1)), favorite("10.0.0.2", fingerprintOf(9)),
                                      favorite("10.0.0.1", fingerprintOf(7)), favorite("10.0.0.3", fingerprintOf(3))};
        await(nearby.scanFavorites(records));
        QCOMPARE(f.peers.probedIps(), (QStringList{"10.0.0.1", "10.0.0.2"}));
        QCOMPARE(f.peers.calls[0].expectedFingerprint, std::optional(fingerprintOf(1)));
        QCOMPARE(f.peers.calls[1].expectedFingerprint, std::optional(fingerprintOf(9)));
        QVERIFY(f.peers.calls[0].announce);
        // 10.0.0.2 answered with another fingerprint than the paired record's: not registered.
        QCOMPARE(keysOf(nearby.state()), (QStringList{"10.0.0.3", "10.0.0.1"}));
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
        nearby.registerDevice(device("10.0.0.2", fingerprintOf(2)));
        f.peers.devices["10.0.0.7"] = device("10.0.0.7", fingerprintOf(7));
        LogCapture capture;
        QCOMPARE(await(nearby.scanAddressRange({"10.0.0.1"}, 8080, range)), done);
        QCOMPARE(f.peers.calls.size(), probes);
        if (done) {
            QVERIFY(!f.peers.probedIps().contains("10.0.0.1"));
            QVERIFY(!f.peers.probedIps().contains("10.0.0.2"));
            QCOMPARE(f.peers.calls[0].port, std::int64_t(8080));
            QVERIFY(nearby.state().devices.contains("10.0.0.7"));
        }
        if (!done && probes == 0 && range != "10.0.0.1-2")
            QVERIFY(capture.text().contains("IP range not scanned"));
    }

    void rangeScanKeepsFiftyInFlight()
    {
        DiscoveryFixture f;
        f.peers.delay = std::chrono::milliseconds(20);
        for (int i = 1; i <= 4; ++i)
            f.peers.devices[QStringLiteral("10.1.0.%1").arg(i * 40)] = device(QStringLiteral("10.1.0.%1").arg(i * 40), fingerprintOf(i));
        auto &nearby = f.container.read(nearbyDevicesProvider);
        QVERIFY(await(nearby.scanAddressRange({}, 49283, "10.1.0.0-10.1.1.255")));
        QCOMPARE(f.peers.calls.size(), 512);
        QCOMPARE(f.peers.peakInFlight, 50);
        QCOMPARE(nearby.state().devices.size(), std::size_t(4));
    }

    void subnetScanLeavesOutItselfAndKnownAddresses()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        nearby.registerDevice(device("10.2.0.9", fingerprintOf(9)));
        f.peers.devices["10.2.0.200"] = device("10.2.0.200", fingerprintOf(1));
        await(nearby.runSubnetScan({"10.2.0.1"}, "10.2.0.5", 49283));
        QCOMPARE(f.peers.calls.size(), 253);
        QVERIFY(f.peers.probedIps().contains("10.2.0.0"));
        QVERIFY(f.peers.probedIps().contains("10.2.0.255"));
        QVERIFY(!f.peers.probedIps().contains("10.2.0.5"));
        QVERIFY(nearby.state().devices.contains("10.2.0.200"));
        QVERIFY(nearby.state().runningIps.empty());
    }

    void subnetWithEveryOtherAddressKnownProbesItselfOnly()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        QStringList skip;
        for (int i = 0; i <= 255; ++i)
            skip << QStringLiteral("10.3.0.%1").arg(i);
        skip.removeAll("10.3.0.4");
        await(nearby.runSubnetScan(skip, "10.3.0.4", 49283));
        QCOMPARE(f.peers.probedIps(), QStringList{"10.3.0.4"});
        QVERIFY(nearby.state().devices.isEmpty());
    }

    void oneSubnetScanPerAddressAtATime()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        auto first = nearby.runSubnetScan({}, "10.4.0.5", 49283);
        QCOMPARE(nearby.state().runningIps, std::set<QString>{"10.4.0.5"});
        await(nearby.runSubnetScan({}, "10.4.0.5", 49283)); // returns at once
        QCOMPARE(f.peers.calls.size(), 50);
        await(std::move(first));
        QCOMPARE(f.peers.calls.size(), 255);
        QVERIFY(nearby.state().runningIps.empty());
    }

    void newSubnetScanCancelsTheLeftoverRunner()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        auto old = nearby.scanSubnet("10.5.0.5", 49283, {});
        QVERIFY(!old->isClosed());
        auto next = nearby.scanSubnet("10.5.0.5", 49283, {});
        // The old runner's first worker to run out of jobs ends its results.
        QTRY_VERIFY_WITH_TIMEOUT(old->isClosed(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(next->isClosed(), 5000);
    }

    void recheckDropsWhatNoLongerAnswers()
    {
        DiscoveryFixture f;
        auto &nearby = f.container.read(nearbyDevicesProvider);
        auto &favorites = f.container.read(favoritesProvider);
        await(favorites.dispatch(AddFavoriteDeviceAction(favorite("10.0.0.2", fingerprintOf(2)))));
        nearby.registerDevice(device("10.0.0.1", fingerprintOf(1), "Old"));
        nearby.registerDevice(device("10.0.0.2", fingerprintOf(2)));
        nearby.registerDevice(device("10.0.0.3", fingerprintOf(3)));
        f.peers.devices["10.0.0.1"] = device("10.0.0.1", fingerprintOf(1), "New");
        f.peers.devices["10.0.0.3"] = device("10.0.0.3", fingerprintOf(30)); // someone else now
        await(nearby.recheckNearbyDevices());
        QCOMPARE(keysOf(nearby.state()), QStringList{"10.0.0.1"});
        QCOMPARE(nearby.state().devices.value("10.0.0.1")->alias, QStringLiteral("New"));
        for (const auto &call : f.peers.calls) {
            QVERIFY(call.announce);
            QVERIFY(call.expectedFingerprint);
        }
        QCOMPARE(favorites.state().size(), 1); // paired records untouched
    }

    void captureDevices()
    {
        NearbyDevicesState nearby;
        for (const Device &d : {device("10.0.0.1", fingerprintOf(1), "U1"), device("10.0.0.2", fingerprintOf(2), "P2"),
                                device("10.0.0.3", fingerprintOf(3), "Phone", DeviceType::android),
                                device("10.0.0.4", fingerprintOf(4), "P4"), device("10.0.0.5", fingerprintOf(5), "Mac", DeviceType::mac),
                                device("10.0.0.6", fingerprintOf(6), "P6")})
            nearby.devices.insertOrAssign(d.ip, d);
        const FavoriteDevices favorites{favorite("10.0.0.6", fingerprintOf(6)), favorite("x", fingerprintOf(99)),
                                        favorite("10.0.0.4", fingerprintOf(4), true),
                                        favorite("10.0.0.2", fingerprintOf(2))};
        SettingsState settings;
        settings.hideDeviceTypes = deviceTypeBits({DeviceType::mac});
        const auto aliases = [](const QList<Device> &devices) {
            QStringList names;
            for (const Device &d : devices)
                names << d.alias;
            return names;
        };
        CaptureDevicesView view = captureDevicesView(nearby, favorites, settings);
        QCOMPARE(aliases(view.visibleDevices), (QStringList{"P6", "P2", "U1"}));
        QCOMPARE(aliases(view.hiddenDevices), (QStringList{"P4", "Mac"}));
        QCOMPARE(view.hiddenDeviceTypes, QList<DeviceType>{DeviceType::mac});
        settings.hideUnpaired = true;
        view = captureDevicesView(nearby, favorites, settings);
        QCOMPARE(aliases(view.visibleDevices), (QStringList{"P6", "P2"}));
        QCOMPARE(aliases(view.hiddenDevices), (QStringList{"P4", "U1", "Mac"}));
    }

    void captureDevicesFollowTheList()
    {
        DiscoveryFixture f;
        auto &view = f.container.read(captureDevicesProvider);
        QVERIFY(view.state().visibleDevices.isEmpty());
        f.container.read(nearbyDevicesProvider).registerDevice(device("10.0.0.1", fingerprintOf(1)));
        QCOMPARE(view.state().visibleDevices.size(), 1);
        f.container.read(settingsProvider).setHideUnpaired(true);
        QCOMPARE(view.state().hiddenDevices.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNearbyDevices)
#include "tst_nearby_devices.moc"
