/*
 * Checks the pure mapping between stored network settings and the dialog's text fields.
 * networkSettingsFields turns a SettingsState into texts, and readNetworkSettingsForm reads edited
 * texts back against the previously stored state. It returns the next state plus flags for a
 * refused multicast group or IP range. Each test starts from stored(), replaces only the fields
 * under test through typed(), and inspects the NetworkSettingsSave it gets back. The data tables
 * pair input text with the port, group, multicast port and range expected after reading.
 */
#include "ui/settings/NetworkSettingsForm.h"

#include <QTest>

using namespace kestrine;

namespace {

// What was stored before the dialog opened.
SettingsState stored()
{
    SettingsState s;
    s.port = 50000;
    s.multicastGroup = QStringLiteral("224.0.0.7");
    s.multicastPort = 7777;
    s.scanIpRange = QStringLiteral("10.1.1.1-9");
    s.multicastScan = true;
    s.fullNetScan = false;
    return s;
}

// Starts from the texts the dialog would show for stored(), so both switches keep their stored
// values (multicast on, full scan off). Only the three text fields under test are replaced.
NetworkSettingsFields typed(const QString &port, const QString &multicast, const QString &range)
{
    NetworkSettingsFields texts = networkSettingsFields(stored());
    texts.port = port;
    texts.multicast = multicast;
    texts.ipRange = range;
    return texts;
}

// Sentinel in the multicast table for an expected nullopt multicast port; it cannot clash with any
// port listed in the table.
constexpr int kNone = -1;

} // namespace

class NetworkSettingsFormTest : public QObject {
    Q_OBJECT
private slots:
    void initialTexts();
    void port_data();
    void port();
    void multicast_data();
    void multicast();
    void range_data();
    void range();
    void switchesAreStoredAsSet();
};

void NetworkSettingsFormTest::initialTexts()
{
    // Group and port are joined as group:port only when a multicast port is stored. Without one
    // the field shows the group alone, and an absent range becomes an empty string.
    QCOMPARE(networkSettingsFields(stored()),
             (NetworkSettingsFields{QStringLiteral("50000"), QStringLiteral("224.0.0.7:7777"),
                                    QStringLiteral("10.1.1.1-9"), true, false}));
    SettingsState plain = stored();
    plain.multicastPort = std::nullopt;
    plain.scanIpRange = std::nullopt;
    QCOMPARE(networkSettingsFields(plain),
             (NetworkSettingsFields{QStringLiteral("50000"), QStringLiteral("224.0.0.7"), QString(), true, false}));
    // Saving the dialog as it opened changes nothing.
    const NetworkSettingsSave save = readNetworkSettingsForm(networkSettingsFields(stored()), stored());
    // Round trip: reading the unchanged texts must reproduce stored() exactly, including the
    // optional port 7777 and the short range form.
    QCOMPARE(save.next, stored());
    QVERIFY(!save.groupRefused);
    QVERIFY(!save.rangeRefused);
}

void NetworkSettingsFormTest::port_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    // Each rejected text in this table yields 49283 rather than the stored 50000, so the fallback
    // does not depend on the previous state.
    QTest::newRow("empty") << "" << 49283;
    QTest::newRow("zero would bind a random port") << "0" << 49283;
    QTest::newRow("highest") << "65535" << 65535;
    QTest::newRow("beyond range") << "70000" << 49283;
    // Surrounding blanks are trimmed, while a leading sign or trailing letters make the whole text
    // rejected.
    QTest::newRow("blanks around") << " 80 " << 80;
    QTest::newRow("sign") << "+80" << 49283;
    QTest::newRow("letters") << "80a" << 49283;
    // Twenty digits exceed any 64-bit integer; the row checks that this still lands on the
    // fallback.
    QTest::newRow("huge") << "99999999999999999999" << 49283;
}

void NetworkSettingsFormTest::port()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    const NetworkSettingsSave save =
        readNetworkSettingsForm(typed(text, QStringLiteral("224.0.0.7"), QString()), stored());
    QCOMPARE(save.next.port, std::int64_t(port));
}

void NetworkSettingsFormTest::multicast_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("multicastPort");

    QTest::newRow("group and port") << "224.0.0.192:5353" << false << "224.0.0.192" << 5353;
    QTest::newRow("group alone") << "224.0.0.192" << false << "224.0.0.192" << kNone;
    QTest::newRow("port not a number") << "224.0.0.192:x" << false << "224.0.0.192" << kNone;
    QTest::newRow("port zero follows the TCP port") << "224.0.0.192:0" << false << "224.0.0.192" << kNone;
    QTest::newRow("port beyond range") << "224.0.0.192:70000" << false << "224.0.0.192" << kNone;
    QTest::newRow("highest multicast address") << " 239.255.255.255:1900 " << false << "239.255.255.255" << 1900;
    // Refused: the group and port stored before stay.
    QTest::newRow("port without group") << ":5353" << true << "224.0.0.7" << 7777;
    QTest::newRow("letters without group") << ":x" << true << "224.0.0.7" << 7777;
    QTest::newRow("zero without group") << ":0" << true << "224.0.0.7" << 7777;
    QTest::newRow("three parts of words") << "a:b:c" << true << "224.0.0.7" << 7777;
    QTest::newRow("private address") << "10.0.0.1" << true << "224.0.0.7" << 7777;
    QTest::newRow("just above multicast") << "240.0.0.1:5000" << true << "224.0.0.7" << 7777;
    QTest::newRow("just below multicast") << "223.255.255.255" << true << "224.0.0.7" << 7777;
    QTest::newRow("empty") << "" << true << "224.0.0.7" << 7777;
    // The leading-zero form is refused rather than read in another base.
    QTest::newRow("octal form") << "0340.0.0.1" << true << "224.0.0.7" << 7777;
}

void NetworkSettingsFormTest::multicast()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(QString, group);
    QFETCH(int, multicastPort);
    const NetworkSettingsSave save = readNetworkSettingsForm(typed(QStringLiteral("50000"), text, QString()), stored());
    // In each row rangeRefused stays false, so a multicast error never spills into the range flag.
    QCOMPARE(save.groupRefused, refused);
    QCOMPARE(save.next.multicastGroup, group);
    // kNone maps to an empty optional, so rows can express no multicast port in an int column.
    QCOMPARE(save.next.multicastPort,
             multicastPort == kNone ? std::optional<std::int64_t>() : std::optional<std::int64_t>(multicastPort));
    QVERIFY(!save.rangeRefused);
}

void NetworkSettingsFormTest::range_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("range"); // "<none>" for none

    // Empty or blank text clears the stored range instead of being refused, so scanIpRange becomes
    // nullopt.
    QTest::newRow("empty clears the range") << "" << false << "<none>";
    QTest::newRow("blank clears the range") << "  " << false << "<none>";
    // The short form a.b.c.d-n is kept exactly as typed, not expanded to two full addresses.
    QTest::newRow("short form stored as typed") << "192.168.0.1-99" << false << "192.168.0.1-99";
    QTest::newRow("trimmed") << " 10.0.0.1-10.0.0.5 " << false << "10.0.0.1-10.0.0.5";
    QTest::newRow("three parts") << "1.2.3" << true << "10.1.1.1-9";
    QTest::newRow("single address") << "192.168.0.1" << true << "10.1.1.1-9";
    QTest::newRow("backwards") << "192.168.0.99-1" << true << "10.1.1.1-9";
}

void NetworkSettingsFormTest::range()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(QString, range);
    // A refused range leaves the other fields saved.
    const NetworkSettingsSave save =
        readNetworkSettingsForm(typed(QStringLiteral("50001"), QStringLiteral("224.0.0.9"), text), stored());
    QCOMPARE(save.rangeRefused, refused);
    QCOMPARE(save.next.scanIpRange.value_or(QStringLiteral("<none>")), range);
    QCOMPARE(save.next.port, std::int64_t(50001));
    QCOMPARE(save.next.multicastGroup, QStringLiteral("224.0.0.9"));
}

void NetworkSettingsFormTest::switchesAreStoredAsSet()
{
    // With multicast discovery off its field is still read and stored.
    NetworkSettingsFields texts = typed(QStringLiteral("50000"), QStringLiteral("224.0.0.250:6000"), QString());
    // Both switches are flipped from their stored values (multicast on to off, full scan off to
    // on), so a save that ignored them would show.
    texts.multicastScan = false;
    texts.fullNetScan = true;
    const NetworkSettingsSave save = readNetworkSettingsForm(texts, stored());
    QCOMPARE(save.next.multicastScan, false);
    QCOMPARE(save.next.fullNetScan, true);
    QCOMPARE(save.next.multicastGroup, QStringLiteral("224.0.0.250"));
    QCOMPARE(save.next.multicastPort, std::optional<std::int64_t>(6000));
    // Nothing outside the dialog's fields changes.
    SettingsState expected = stored();
    expected.multicastScan = false;
    expected.fullNetScan = true;
    expected.multicastGroup = save.next.multicastGroup;
    expected.multicastPort = save.next.multicastPort;
    expected.scanIpRange = std::nullopt;
    QCOMPARE(save.next, expected);
}

QTEST_GUILESS_MAIN(NetworkSettingsFormTest)
#include "tst_network_settings_form.moc"
