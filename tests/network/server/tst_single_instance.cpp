/*
 * Qt Test cases for the single-instance path: the show route on the HTTPS server, and
 * askRunningInstanceToShow, which a second start of the program uses to reach a copy already
 * running. Each case builds its own ServerFixture with the own identity and starts it on a free
 * port.
 */
#include "support/AwaitTask.h"
#include "support/ServerFixture.h"
#include "support/TestHttpClient.h"

#include "network/server/SingleInstance.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    // Only a POST with token=kestrine and the own certificate is accepted; a wrong or missing
    // token, no certificate or another device's certificate all get 403, and every answer has the
    // body {}.
    void showRouteChecks_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("who"); // whose certificate the request presents
        QTest::addColumn<int>("status");
        QTest::newRow("this device, right token") << QByteArray("/qorvex/remote/show?token=kestrine") << "own" << 200;
        QTest::newRow("wrong token") << QByteArray("/qorvex/remote/show?token=other") << "own" << 403;
        QTest::newRow("no token") << QByteArray("/qorvex/remote/show") << "own" << 403;
        QTest::newRow("no certificate") << QByteArray("/qorvex/remote/show?token=kestrine") << "none" << 403;
        QTest::newRow("another device") << QByteArray("/qorvex/remote/show?token=kestrine") << "stranger" << 403;
    }

    void showRouteChecks()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, who);
        QFETCH(int, status);
        ServerFixture fixture(ownIdentity());
        const auto state = fixture.server().startServer(QStringLiteral("Desk"), 0);
        QVERIFY(state);
        QSignalSpy shown(&fixture.server().routes(), &ServerRoutes::showRequested);

        const auto response = fetch(quint16(state->port), "POST", target, "{}", certificateOf(who));
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, QByteArray("{}"));
        // Gives a late showRequested signal time to arrive before the count is checked.
        QTest::qWait(20);
        QCOMPARE(shown.count(), status == 200 ? 1 : 0);
    }

    void secondStartAsksTheFirst()
    {
        ServerFixture fixture(ownIdentity());
        const auto state = fixture.server().startServer(QStringLiteral("Desk"), 0);
        QVERIFY(state);
        QSignalSpy shown(&fixture.server().routes(), &ServerRoutes::showRequested);
        // Generous: the handshake alone can take longer than the real 100 ms on a crowded machine
        // under the sanitizers.
        Timings timings;
        timings.singleInstanceTimeout = std::chrono::seconds(10);
        const StopSource stop;
        // The own identity on the running port answers true, and the server then fires
        // showRequested.
        QCOMPARE(await(askRunningInstanceToShow(ownIdentity(), state->port, timings, stop)), true);
        QTRY_COMPARE(shown.count(), 1);

        // A server with another identity on that port is not this program's first copy.
        QCOMPARE(await(askRunningInstanceToShow(strangerIdentity(), state->port, timings, stop)), false);
        fixture.server().stopServer();
        // Nobody there: the start goes on.
        QCOMPARE(await(askRunningInstanceToShow(ownIdentity(), state->port, timings, stop)), false);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
