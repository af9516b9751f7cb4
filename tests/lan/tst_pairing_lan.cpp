// Two copies on a LAN of namespaces (run under tests/support/lan.sh 2): A pairs with B through
// B's scripted approval page, then asks B for a capture; a declined request leaves no trace.

#include "support/node/NodeProcess.h"

#include <QTest>

#include <memory>

using namespace kestrine::test;

namespace {

struct Pair {
    std::unique_ptr<NodeProcess> a;
    std::unique_ptr<NodeProcess> b;
};

Pair startPair()
{
    return Pair{std::make_unique<NodeProcess>(lanNodeName(1), QStringList{QStringLiteral("alias=Alpha")}),
                std::make_unique<NodeProcess>(lanNodeName(2), QStringList{QStringLiteral("alias=Beta")})};
}

nlohmann::json favorites(NodeProcess &node)
{
    return node.command(QStringLiteral("favorites")).value("favorites", nlohmann::json::array());
}

QStringList networkLog(NodeProcess &node)
{
    QStringList lines;
    for (const auto &line : node.command(QStringLiteral("log")).value("lines", nlohmann::json::array()))
        lines << QString::fromStdString(line.get<std::string>());
    return lines;
}

QString text(const nlohmann::json &value) { return QString::fromStdString(value.get<std::string>()); }

} // namespace

class TestPairingLan : public QObject {
    Q_OBJECT
private slots:
    void approvedPairingStoresBothSidesAndCaptureIsAccepted()
    {
        Pair nodes = startPair();
        QVERIFY(!nodes.a->fingerprint.isEmpty() && !nodes.b->fingerprint.isEmpty());
        QCOMPARE(text(nodes.b->command(QStringLiteral("approval approve"))["mode"]), QStringLiteral("approve"));

        const auto paired = nodes.a->command(QStringLiteral("pair %1 %2").arg(lanNodeAddress(2)).arg(nodes.b->port), 20000);
        QVERIFY2(paired.value("found", false), qPrintable(nodes.a->logText()));
        const nlohmann::json onA = paired["favorites"];
        const nlohmann::json onB = favorites(*nodes.b);
        QCOMPARE(int(onA.size()), 1);
        QCOMPARE(int(onB.size()), 1);
        // Each side holds the other under its certificate's fingerprint and the other's id as pairId.
        QCOMPARE(text(onA[0]["fingerprint"]), nodes.b->fingerprint);
        QCOMPARE(text(onB[0]["fingerprint"]), nodes.a->fingerprint);
        QCOMPARE(text(onA[0]["pairId"]), text(onB[0]["id"]));
        QCOMPARE(text(onB[0]["pairId"]), text(onA[0]["id"]));
        QCOMPARE(text(onA[0]["alias"]), QStringLiteral("Beta"));
        QCOMPARE(text(onA[0]["ip"]), lanNodeAddress(2));
        QCOMPARE(text(onB[0]["alias"]), QStringLiteral("Alpha"));
        QCOMPARE(text(onB[0]["ip"]), lanNodeAddress(1));
        QCOMPARE(onB[0]["port"].get<std::int64_t>(), nodes.a->port);
        const auto snackbars = paired["snackbars"];
        QCOMPARE(int(snackbars.size()), 2);
        QCOMPARE(text(snackbars[1]["text"]), QStringLiteral("Paired with Beta"));
        QVERIFY(networkLog(*nodes.b).contains(QStringLiteral("[TCP] Approved pairing with Alpha, %1").arg(lanNodeAddress(1))));

        const auto captured = nodes.a->command(QStringLiteral("capture ") + nodes.b->fingerprint, 20000);
        QVERIFY2(captured.value("found", false), qPrintable(nodes.a->logText()));
        QVERIFY2(networkLog(*nodes.a).contains(QStringLiteral("[TCP] Capture response from Beta: 200")),
                 qPrintable(networkLog(*nodes.a).join(QLatin1Char('\n'))));
        QVERIFY(networkLog(*nodes.b).contains(QStringLiteral("[TCP] Allowed capture from Alpha, %1").arg(lanNodeAddress(1))));
    }

    void declinedPairingStoresNothing()
    {
        Pair nodes = startPair();
        nodes.b->command(QStringLiteral("approval decline"));
        const auto paired = nodes.a->command(QStringLiteral("pair %1 %2").arg(lanNodeAddress(2)).arg(nodes.b->port), 20000);
        QVERIFY2(paired.value("found", false), qPrintable(nodes.a->logText()));
        QCOMPARE(int(paired["favorites"].size()), 0);
        QCOMPARE(int(favorites(*nodes.b).size()), 0);
        const auto snackbars = paired["snackbars"];
        QCOMPARE(int(snackbars.size()), 2);
        QCOMPARE(text(snackbars[1]["kind"]), QStringLiteral("error"));
        QCOMPARE(text(snackbars[1]["text"]), QStringLiteral("Beta: Pairing request declined"));
        QVERIFY(networkLog(*nodes.a).contains(
            QStringLiteral("[TCP] Error while pairing with Beta: [403] Pairing request declined")));
    }
};

QTEST_GUILESS_MAIN(TestPairingLan)
#include "tst_pairing_lan.moc"
