#include "support/AwaitTask.h"
#include "support/ServerFixture.h"
#include "network/server/SingleInstance.h"
#include "support/TestIdentity.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_own = makeTestIdentity();
        m_other = makeTestIdentity();
    }

    void showRouteChecks_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("who"); // 0 no certificate, 1 this device's, 2 another device's
        QTest::addColumn<int>("status");
        QTest::newRow("this device, right token") << QByteArray("/qorvex/remote/show?token=kestrine") << 1 << 200;
        QTest::newRow("wrong token") << QByteArray("/qorvex/remote/show?token=other") << 1 << 403;
        QTest::newRow("no token") << QByteArray("/qorvex/remote/show") << 1 << 403;
        QTest::newRow("no certificate") << QByteArray("/qorvex/remote/show?token=kestrine") << 0 << 403;
        QTest::newRow("another device") << QByteArray("/qorvex/remote/show?token=kestrine") << 2 << 403;
    }

    void showRouteChecks()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, who);
        QFETCH(int, status);
        ServerFixture fixture(m_own.stored);
        const auto state = fixture.server().startServer(QStringLiteral("Desk"), 0);
        QVERIFY(state);
        QSignalSpy shown(&fixture.server().routes(), &ServerRoutes::showRequested);

        std::optional<ClientCertificate> certificate;
        if (who == 1)
            certificate = m_own.client();
        else if (who == 2)
            certificate = m_other.client();
        const auto response = fetch(quint16(state->port), "POST", target, "{}", certificate);
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, QByteArray("{}"));
        QTest::qWait(20);
        QCOMPARE(shown.count(), status == 200 ? 1 : 0);
    }

    void secondStartAsksTheFirst()
    {
        ServerFixture fixture(m_own.stored);
        const auto state = fixture.server().startServer(QStringLiteral("Desk"), 0);
        QVERIFY(state);
        QSignalSpy shown(&fixture.server().routes(), &ServerRoutes::showRequested);
        // Generous: the handshake alone can take longer than the real 100 ms on a crowded machine
        // under the sanitizers.
        Timings timings;
        timings.singleInstanceTimeout = std::chrono::seconds(10);
        QCOMPARE(awaitTask(askRunningInstanceToShow(m_own.stored, state->port, timings)), std::optional<bool>(true));
        QTRY_COMPARE(shown.count(), 1);

        // A server with another identity on that port is not this program's first copy.
        QCOMPARE(awaitTask(askRunningInstanceToShow(m_other.stored, state->port, timings)), std::optional<bool>(false));
        fixture.server().stopServer();
        // Nobody there: the start goes on.
        QCOMPARE(awaitTask(askRunningInstanceToShow(m_own.stored, state->port, timings)), std::optional<bool>(false));
    }

private:
    TestIdentity m_own;
    TestIdentity m_other;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
