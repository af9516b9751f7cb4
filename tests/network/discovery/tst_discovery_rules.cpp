// The pure rules of discovery: IP ranges, local address order, the multicast datagram and the
// desktop lifecycle mapping. No sockets.

#include "network/discovery/IpRange.h"
#include "network/discovery/LocalAddresses.h"
#include "network/discovery/MulticastService.h"
#include "network/discovery/NetworkReactions.h"

#include <QTest>

using namespace kestrine;

// Table-driven checks of discovery's pure helpers, with no sockets. They cover strict IPv4 parsing
// and its inverse, range parsing with a 4096-address cap, the private-range test, the order of
// this device's addresses, the text of the multicast datagram, and the mapping of Qt application
// states to lifecycle states. Each *_data slot fills rows that its partner slot reads back with
// QFETCH in column order. The metatype declaration lets std::optional<MulticastAnnouncement> be a
// QTest column. kOwn is passed as this device's fingerprint and kPeer as a peer's; both are 40
// lowercase hex characters.
Q_DECLARE_METATYPE(std::optional<MulticastAnnouncement>)

namespace {
const QString kOwn = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kPeer = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
} // namespace

class TestDiscoveryRules : public QObject {
    Q_OBJECT
private slots:
    void ipv4ToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value"); // -1: refused
        // 0xC0A8010A holds the four parts in order, one byte each: C0 is 192, A8 is 168, 01 is 1
        // and 0A is 10.
        QTest::newRow("plain") << "192.168.1.10" << qint64(0xC0A8010A);
        QTest::newRow("zeros") << "0.0.0.0" << qint64(0);
        QTest::newRow("top") << "255.255.255.255" << qint64(0xFFFFFFFF);
        QTest::newRow("part above 255") << "1.2.3.300" << qint64(-1);
        // Zero-padded, signed, spaced, hex and empty parts are all refused, not read loosely.
        QTest::newRow("octal-looking") << "010.1.1.1" << qint64(-1);
        QTest::newRow("three parts") << "1.2.3" << qint64(-1);
        QTest::newRow("five parts") << "1.2.3.4.5" << qint64(-1);
        QTest::newRow("sign") << "1.2.3.+4" << qint64(-1);
        QTest::newRow("blank inside") << "1.2. 3.4" << qint64(-1);
        QTest::newRow("hex") << "0x1.2.3.4" << qint64(-1);
        QTest::newRow("empty part") << "1..3.4" << qint64(-1);
        // U+0664 is a digit in another script; a test that accepts any Unicode digit would let it
        // through.
        QTest::newRow("digits of another script") << QString::fromUtf8("1.2.3.\u0664") << qint64(-1);
    }
    void ipv4ToInt()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        const auto parsed = kestrine::ipv4ToInt(text);
        QCOMPARE(parsed.has_value(), value >= 0);
        if (parsed) {
            QCOMPARE(qint64(*parsed), value);
            // Turning the number back into text must give the input again, which holds only if
            // accepted text is already in canonical form.
            QCOMPARE(intToIpv4(*parsed), text);
        }
    }

    void parseIpRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first"); // empty: refused
        QTest::addColumn<QString>("last");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        // A short end replaces only the last octet: 10-20 counts both ends, so the range has 11
        // addresses.
        QTest::newRow("last octet") << "192.168.1.10-20" << "192.168.1.10" << "192.168.1.20" << qint64(11) << "";
        QTest::newRow("full end") << "192.168.1.10-192.168.1.20" << "192.168.1.10" << "192.168.1.20" << qint64(11) << "";
        QTest::newRow("blanks around") << " 10.0.0.1 - 10.0.0.2 " << "10.0.0.1" << "10.0.0.2" << qint64(2) << "";
        QTest::newRow("one address") << "10.0.0.7-7" << "10.0.0.7" << "10.0.0.7" << qint64(1) << "";
        // A range may cross a /24: 200..255 gives 56 addresses in 10.0.0 and 0..10 gives 11 in
        // 10.0.1, 67 in all.
        QTest::newRow("across /24") << "10.0.0.200-10.0.1.10" << "10.0.0.200" << "10.0.1.10" << qint64(67) << "";
        QTest::newRow("exactly the cap") << "10.0.0.0-10.0.15.255" << "10.0.0.0" << "10.0.15.255" << qint64(4096) << "";
        QTest::newRow("backwards octet") << "192.168.1.10-5" << "" << "" << qint64(0) << "ends before it starts";
        QTest::newRow("backwards") << "10.0.0.5-3" << "" << "" << qint64(0) << "ends before it starts";
        QTest::newRow("one over the cap") << "10.0.0.0-10.0.16.0" << "" << "" << qint64(0) << "4097 addresses";
        QTest::newRow("whole space") << "0.0.0.0-255.255.255.255" << "" << "" << qint64(0) << "at most 4096";
        // The error says which side failed, start or end, for both the full address and the short
        // octet form of the end.
        QTest::newRow("start part > 255") << "10.0.0.256-10.0.1.1" << "" << "" << qint64(0) << "start";
        QTest::newRow("end part > 255") << "10.0.0.1-10.0.0.300" << "" << "" << qint64(0) << "end";
        QTest::newRow("end octet > 255") << "10.0.0.1-300" << "" << "" << qint64(0) << "end";
        QTest::newRow("three-part start") << "10.0.1-10.0.0.9" << "" << "" << qint64(0) << "start";
        // Exactly one dash is required; no dash and two dashes both produce the start-end hint.
        QTest::newRow("no dash") << "10.0.0.1" << "" << "" << qint64(0) << "start-end";
        QTest::newRow("two dashes") << "10.0.0.1-2-3" << "" << "" << qint64(0) << "start-end";
        QTest::newRow("words") << "from-to" << "" << "" << qint64(0) << "start";
    }
    void parseIpRange()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QString why;
        const auto range = kestrine::parseIpRange(text, &why);
        // An empty expected start marks a refused row. Then the error text must contain the
        // expected fragment; an accepted range must leave why empty.
        QCOMPARE(range.has_value(), !first.isEmpty());
        if (range) {
            // The range is indexed like a list, so its first item, last item and size check it
            // without listing every address.
            QCOMPARE(range->at(0), first);
            QCOMPARE(range->at(range->size() - 1), last);
            QCOMPARE(qint64(range->size()), size);
            QVERIFY(why.isEmpty());
        } else {
            QVERIFY2(why.contains(error), qPrintable(why));
        }
    }

    void isPrivateIpv4_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("10/8") << "10.1.2.3" << true;
        QTest::newRow("192.168") << "192.168.0.1" << true;
        // 172.16 through 172.31 is private and its neighbours 172.15 and 172.32 are not, pinning
        // both edges of that block.
        QTest::newRow("172.16") << "172.16.0.1" << true;
        QTest::newRow("172.31") << "172.31.255.255" << true;
        QTest::newRow("172.32") << "172.32.0.1" << false;
        QTest::newRow("172.15") << "172.15.0.1" << false;
        QTest::newRow("public") << "8.8.4.4" << false;
        QTest::newRow("192.169") << "192.169.0.1" << false;
        QTest::newRow("ipv6") << "fe80::1" << false;
        // Only the full dotted form counts; a short form such as 10.1 is not private even though
        // it begins with 10.
        QTest::newRow("loose form") << "10.1" << false;
    }
    void isPrivateIpv4()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(kestrine::isPrivateIpv4(address), isPrivate);
    }

    void orderLocalAddresses_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("wifi"); // empty: none
        QTest::addColumn<QStringList>("ordered");
        // Addresses ending in .1 move behind the others.
        QTest::newRow(".1 last") << QStringList{QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.23")} << ""
                                 << QStringList{QStringLiteral("192.168.1.23"), QStringLiteral("192.168.1.1")};
        QTest::newRow("stable among equals") << QStringList{QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.1"),
                                                            QStringLiteral("10.0.0.3"), QStringLiteral("10.0.1.1")}
                                             << ""
                                             << QStringList{QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.3"),
                                                            QStringLiteral("10.0.0.1"), QStringLiteral("10.0.1.1")};
        // The wifi address goes to the front and is not repeated when the list already holds it.
        QTest::newRow("wifi listed once, first")
            << QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")} << "10.0.0.7"
            << QStringList{QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.5")};
        QTest::newRow("wifi alone") << QStringList{} << "10.0.0.7" << QStringList{QStringLiteral("10.0.0.7")};
        QTest::newRow("wifi .1 not preferred")
            << QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.5")} << "192.168.0.1"
            << QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("192.168.0.1"), QStringLiteral("10.0.0.1")};
    }
    void orderLocalAddresses()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, wifi);
        QFETCH(QStringList, ordered);
        // An empty wifi column becomes nullopt, meaning there is no wifi address.
        QCOMPARE(kestrine::orderLocalAddresses(addresses, wifi.isEmpty() ? std::nullopt : std::optional(wifi)), ordered);
    }

    void buildAnnouncement()
    {
        // The datagram joins three fields with |: K10, the 40-character fingerprint, and either
        // the port in decimal or the word exit.
        QCOMPARE(kestrine::buildAnnouncement(kPeer, 49283, false), QByteArray("K10|" + kPeer.toLatin1() + "|49283"));
        QCOMPARE(kestrine::buildAnnouncement(kPeer, 49283, true), QByteArray("K10|" + kPeer.toLatin1() + "|exit"));
        // What this device sends, its listener would accept from a peer.
        const auto parsed = kestrine::parseMulticastDatagram(kestrine::buildAnnouncement(kPeer, 8080, false), kOwn);
        // Building a datagram and parsing it back against a different own fingerprint returns the
        // same fingerprint and port.
        QCOMPARE(parsed, std::optional(MulticastAnnouncement{kPeer, 8080}));
    }

    void parseMulticastDatagram_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<std::optional<MulticastAnnouncement>>("expected");
        const QByteArray peer = kPeer.toLatin1();
        const std::optional<MulticastAnnouncement> ignored;
        QTest::newRow("announcement") << "K10|" + peer + "|49283" << std::optional(MulticastAnnouncement{kPeer, 49283});
        // An exit parses to an announcement with no port.
        QTest::newRow("exit") << "K10|" + peer + "|exit" << std::optional(MulticastAnnouncement{kPeer, std::nullopt});
        // Only the leading K is checked, not the digits after it, and fields after the third are
        // ignored.
        QTest::newRow("other K version, fourth field")
            << "K99|" + peer + "|1|extra" << std::optional(MulticastAnnouncement{kPeer, 1});
        QTest::newRow("highest port") << "K10|" + peer + "|65535" << std::optional(MulticastAnnouncement{kPeer, 65535});
        // Datagrams carrying this device's own fingerprint are dropped, exits included.
        QTest::newRow("own fingerprint") << "K10|" + kOwn.toLatin1() + "|49283" << ignored;
        QTest::newRow("own fingerprint, exit") << "K10|" + kOwn.toLatin1() + "|exit" << ignored;
        QTest::newRow("not K") << "L10|" + peer + "|49283" << ignored;
        QTest::newRow("lower-case k") << "k10|" + peer + "|49283" << ignored;
        QTest::newRow("two fields") << "K10|" + peer << ignored;
        QTest::newRow("empty") << QByteArray() << ignored;
        // The fingerprint must be exactly 40 lowercase hex characters.
        QTest::newRow("short fingerprint") << QByteArray("K10|abc|49283") << ignored;
        QTest::newRow("upper-case fingerprint") << "K10|" + peer.toUpper() + "|49283" << ignored;
        QTest::newRow("41 digits") << "K10|" + peer + "0|49283" << ignored;
        // The port must be in 1..65535 and written in plain decimal, with no sign, no leading zero
        // and no trailing newline; exit must be lower case.
        QTest::newRow("port 0") << "K10|" + peer + "|0" << ignored;
        QTest::newRow("port above 65535") << "K10|" + peer + "|65536" << ignored;
        QTest::newRow("port not a number") << "K10|" + peer + "|http" << ignored;
        QTest::newRow("negative port") << "K10|" + peer + "|-1" << ignored;
        QTest::newRow("port with leading zero") << "K10|" + peer + "|080" << ignored;
        QTest::newRow("Exit in capitals") << "K10|" + peer + "|EXIT" << ignored;
        QTest::newRow("terminator") << "K10|" + peer + "|49283\n" << ignored;
    }
    void parseMulticastDatagram()
    {
        QFETCH(QByteArray, payload);
        QFETCH(std::optional<MulticastAnnouncement>, expected);
        QCOMPARE(kestrine::parseMulticastDatagram(payload, kOwn), expected);
    }

    void malformedUtf8IsAFailure()
    {
        // Bytes that are not valid UTF-8 raise MulticastDatagramError instead of returning nullopt
        // like the malformed rows.
        QVERIFY_THROWS_EXCEPTION(MulticastDatagramError,
                                 kestrine::parseMulticastDatagram(QByteArray("K10|\xff\xfe|49283"), kOwn));
    }

    void desktopLifecycle_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("state");
        // Losing focus and regaining it both map to inactive; only a return from the suspended
        // state counts as resumed.
        QTest::newRow("focus lost") << int(Qt::ApplicationActive) << int(Qt::ApplicationInactive)
                                    << int(AppLifecycleState::inactive);
        QTest::newRow("focus back") << int(Qt::ApplicationInactive) << int(Qt::ApplicationActive)
                                    << int(AppLifecycleState::inactive);
        QTest::newRow("suspended") << int(Qt::ApplicationActive) << int(Qt::ApplicationSuspended)
                                   << int(AppLifecycleState::paused);
        QTest::newRow("back from suspension") << int(Qt::ApplicationSuspended) << int(Qt::ApplicationActive)
                                              << int(AppLifecycleState::resumed);
        QTest::newRow("hidden") << int(Qt::ApplicationActive) << int(Qt::ApplicationHidden)
                                << int(AppLifecycleState::hidden);
    }
    void desktopLifecycle()
    {
        QFETCH(int, previous);
        QFETCH(int, current);
        QFETCH(int, state);
        // The states travel through int columns and are cast back for the call and for the
        // comparison.
        QCOMPARE(int(lifecycleStateFromQt(Qt::ApplicationState(previous), Qt::ApplicationState(current))), state);
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryRules)
#include "tst_discovery_rules.moc"
