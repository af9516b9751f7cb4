/*
 * Drives firewallPorts through a table of port text and multicast text pairs and compares the
 * resulting TCP and UDP ports. The rows fix the rules: surrounding blanks are trimmed, and any
 * port text that is not plain decimal digits within 0 to 65535 gives 49283. UDP takes the field
 * after the first colon of the multicast text when that field is a valid port, and otherwise
 * repeats the TCP port.
 */
#include "core/desktop/FirewallPorts.h"

#include <QTest>

using namespace kestrine;

class TestFirewallPorts : public QObject {
    Q_OBJECT
private slots:
    void ports_data()
    {
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("multicastText");
        QTest::addColumn<int>("tcp");
        QTest::addColumn<int>("udp");
        QTest::newRow("defaults as shown") << "49283" << "224.0.0.192" << 49283 << 49283;
        QTest::newRow("blanks around the port") << "  5000 " << "224.0.0.192" << 5000 << 5000;
        QTest::newRow("empty port") << "" << "" << 49283 << 49283;
        QTest::newRow("letters") << "abc" << "224.0.0.192" << 49283 << 49283;
        QTest::newRow("above 65535") << "70000" << "224.0.0.192" << 49283 << 49283;
        // This value does not fit an int, and the row still expects the fallback rather than some
        // wrapped value.
        QTest::newRow("far above int") << "99999999999" << "224.0.0.192" << 49283 << 49283;
        QTest::newRow("sign") << "-1" << "224.0.0.192" << 49283 << 49283;
        QTest::newRow("plus sign") << "+80" << "224.0.0.192" << 49283 << 49283;
        QTest::newRow("command after the port") << "49283; touch x" << "224.0.0.192" << 49283 << 49283;
        QTest::newRow("lowest and highest") << "0" << "224.0.0.192:65535" << 0 << 65535;
        QTest::newRow("group and port") << "49283" << "224.0.0.192:5000" << 49283 << 5000;
        QTest::newRow("port without group") << "6000" << ":5000" << 6000 << 5000;
        QTest::newRow("group port above range") << "6000" << "224.0.0.192:70000" << 6000 << 6000;
        QTest::newRow("group port not a number") << "6000" << "224.0.0.192:x" << 6000 << 6000;
        QTest::newRow("group port empty") << "6000" << "224.0.0.192:" << 6000 << 6000;
        QTest::newRow("second colon") << "6000" << "224.0.0.192:5000:1" << 6000 << 5000;
        QTest::newRow("blanks around the group") << "6000" << " 224.0.0.192:5000 " << 6000 << 5000;
    }
    void ports()
    {
        QFETCH(QString, portText);
        QFETCH(QString, multicastText);
        QFETCH(int, tcp);
        QFETCH(int, udp);
        // The braces sit in parentheses because commas inside braces still split macro arguments.
        QCOMPARE(firewallPorts(portText, multicastText), (FirewallPorts{tcp, udp}));
    }
};

QTEST_GUILESS_MAIN(TestFirewallPorts)
#include "tst_firewall_ports.moc"
