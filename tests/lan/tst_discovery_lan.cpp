// Three copies on a LAN of namespaces (run under tests/support/lan.sh 3): multicast discovery,
// exit announcements, datagrams that must change nothing, and scans of ranges and of the /24.

#include "support/node/NodeProcess.h"

#include <QTest>

#include <memory>
#include <vector>

using namespace kestrine::test;

namespace {

using Nodes = std::vector<std::unique_ptr<NodeProcess>>;

Nodes startNodes(const QStringList &settings)
{
    Nodes nodes;
    for (int i = 1; i <= 3; ++i)
        nodes.push_back(std::make_unique<NodeProcess>(
            lanNodeName(i), QStringList{QStringLiteral("alias=Node"), QStringLiteral("discovery=1")} + settings));
    return nodes;
}

// "ip=fingerprint" of every nearby device of the node, in list order.
QStringList listed(NodeProcess &node)
{
    QStringList entries;
    for (const auto &d : node.command(QStringLiteral("devices")).value("devices", nlohmann::json::array()))
        entries << QString::fromStdString(d["ip"].get<std::string>() + "=" + d["fingerprint"].get<std::string>());
    return entries;
}

QStringList networkLog(NodeProcess &node)
{
    QStringList lines;
    for (const auto &line : node.command(QStringLiteral("log")).value("lines", nlohmann::json::array()))
        lines << QString::fromStdString(line.get<std::string>());
    return lines;
}

QString entry(const Nodes &nodes, std::size_t i)
{
    return lanNodeAddress(int(i) + 1) + QLatin1Char('=') + nodes[i]->fingerprint;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestDiscoveryLan : public QObject {
    Q_OBJECT
private slots:
    void multicastFindsEveryCopyAndExitRemovesIt()
    {
        Nodes nodes = startNodes({QStringLiteral("fullNetScan=0")});
        QVERIFY(!nodes[0]->fingerprint.isEmpty() && !nodes[2]->fingerprint.isEmpty());
        // Each copy announced itself when its listener started; the later ones were heard by the
        // earlier ones, which greeted them back.
        for (std::size_t i = 0; i < 3; ++i) {
            QStringList others;
            for (std::size_t j = 0; j < 3; ++j)
                if (j != i)
                    others << entry(nodes, j);
            QTRY_COMPARE_WITH_TIMEOUT(sorted(listed(*nodes[i])), sorted(others), 3000);
        }
        QVERIFY(networkLog(*nodes[0]).contains(QStringLiteral("[UDP] Announcement from 10.77.0.12, port 49283")));
        QVERIFY(networkLog(*nodes[0]).contains(QStringLiteral("[TCP] Discovered Node, 10.77.0.12")));

        nodes[2]->command(QStringLiteral("exit"));
        QTRY_COMPARE_WITH_TIMEOUT(listed(*nodes[0]), QStringList{entry(nodes, 1)}, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(listed(*nodes[1]), QStringList{entry(nodes, 0)}, 3000);
        QVERIFY(networkLog(*nodes[1]).contains(QStringLiteral("[UDP] Exit announcement from 10.77.0.13")));
    }

    void datagramsThatMustChangeNothing()
    {
        Nodes nodes = startNodes({QStringLiteral("fullNetScan=0")});
        QTRY_COMPARE_WITH_TIMEOUT(listed(*nodes[1]).size(), 2, 3000);
        const QStringList before = listed(*nodes[1]);
        const qsizetype logBefore = networkLog(*nodes[1]).size();
        const QString fp1 = nodes[0]->fingerprint, fp2 = nodes[1]->fingerprint, fp3 = nodes[2]->fingerprint;
        // From node 1's address: node 2's own fingerprint, a foreign protocol, two fields, a bad
        // port, a bad fingerprint, and an exit naming another device than the one at that address.
        for (const QString &payload :
             {QStringLiteral("K10|%1|49283").arg(fp2), QStringLiteral("X10|%1|49283").arg(fp1),
              QStringLiteral("K10|%1").arg(fp1), QStringLiteral("K10|%1|http").arg(fp1),
              QStringLiteral("K10|%1|49283").arg(fp1.toUpper()), QStringLiteral("K10|%1|exit").arg(fp3)})
            QCOMPARE(nodes[0]->command(QStringLiteral("datagram ") + payload).value("sent", -1),
                     payload.toUtf8().size());
        // The last datagram is the one line node 2 writes: the exit is heard but removes nothing.
        QTRY_COMPARE_WITH_TIMEOUT(networkLog(*nodes[1]).size(), logBefore + 1, 3000);
        QTest::qWait(500);
        QCOMPARE(networkLog(*nodes[1]).mid(logBefore),
                 QStringList{QStringLiteral("[UDP] Exit announcement from 10.77.0.11")});
        QCOMPARE(listed(*nodes[1]), before);
    }

    void rangeScanFindsExactlyTheLiveCopies()
    {
        // No multicast: only the scan can find anyone.
        Nodes nodes = startNodes({QStringLiteral("multicastScan=0"), QStringLiteral("shortClientTimeout=1000")});
        QVERIFY(listed(*nodes[0]).isEmpty());
        const auto scan = nodes[0]->command(QStringLiteral("scan-range 10.77.0.1-10.77.0.120"), 30000);
        QCOMPARE(scan.value("done", false), true);
        QCOMPARE(scan.value("probes", 0), 120);
        QCOMPARE(scan.value("peak", 0), 50);
        QCOMPARE(sorted(listed(*nodes[0])), (QStringList{entry(nodes, 1), entry(nodes, 2)}));
        // The probed copies probed the asker back.
        QTRY_COMPARE_WITH_TIMEOUT(listed(*nodes[1]), QStringList{entry(nodes, 0)}, 3000);

        for (const char *refused : {"10.77.0.0-10.77.16.255", "10.77.0.1-10.77.0.256", "10.77.0.300-5"}) {
            const auto again = nodes[1]->command(QStringLiteral("scan-range ") + QLatin1String(refused));
            QCOMPARE(again.value("done", true), false);
            QCOMPARE(again.value("probes", -1), 0);
        }
    }

    void subnetScanFindsExactlyTheLiveCopies()
    {
        Nodes nodes = startNodes({QStringLiteral("multicastScan=0"), QStringLiteral("shortClientTimeout=1000")});
        const auto scan = nodes[2]->command(QStringLiteral("scan"), 60000);
        QCOMPARE(scan.value("probes", 0), 255);
        QCOMPARE(scan.value("peak", 0), 50);
        QCOMPARE(sorted(listed(*nodes[2])), (QStringList{entry(nodes, 0), entry(nodes, 1)}));
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryLan)
#include "tst_discovery_lan.moc"
