// The settings page's flows against a real server and multicast listener, inside the test's own
// network namespace (loopback only).

#include "ui/settings/NetworkSettingsDialog.h"
#include "ui/settings/SettingsViewModel.h"

#include "SettingsFixture.h"
#include "support/AwaitTask.h"
#include "support/PendingTask.h"
#include "support/StoreTestSupport.h"

#include "network/discovery/NearbyDevices.h"
#include "network/server/ServerNotifier.h"

#include <QTcpServer>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Answers every dialog with `answer` after a while, so the page can close meanwhile.
struct SlowDialogHost : DialogHost {
    // Set by the test before the flow starts and returned by every open after the delay.
    QVariant answer;
    QCoro::Task<std::optional<QVariant>> open(QUrl, QVariantMap properties) override
    {
        // The dialog's model passed under "model" is deleted at once, since no real dialog exists
        // here to take it.
        delete properties.value(QStringLiteral("model")).value<QObject *>();
        // The 100 ms pause lets a test delete the page before the answer arrives.
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        co_return answer;
    }
};

struct FlowFixture : SettingsFixture {
    FlowFixture()
    {
        // Name Desk and port 50000 are stored before the server starts, so it runs with them from
        // the start; the deviceName rows compare against Desk.
        settings().setDeviceName(QStringLiteral("Desk"));
        settings().setPort(50000);
        server().startServerFromSettings();
        // One registered nearby device lets tests tell whether a flow emptied the list.
        container.read(nearbyDevicesProvider)
            .registerDevice(test::device(QStringLiteral("127.0.0.9"), test::fingerprintOf(9)));
    }
    ServerNotifier &server() { return container.read(serverProvider); }
    // nullopt when no server is running, for example after a failed bind.
    std::optional<std::int64_t> serverPort() { return server().state() ? std::optional(server().state()->port) : std::nullopt; }
    bool nearbyEmpty() { return container.read(nearbyDevicesProvider).state().devices.isEmpty(); }
    int listenerLines(std::int64_t port)
    {
        // Counts log lines announcing a listener start or restart on exactly this port; the $
        // anchor keeps 50001 from matching a longer number such as 500010.
        const QRegularExpression line(QStringLiteral("^\\[UDP\\] (Starting|Restarting) multicast listener on %1$").arg(port));
        int count = 0;
        for (const QString &l : discovery.networkLog())
            count += line.match(l).hasMatch() ? 1 : 0;
        return count;
    }
};

} // namespace

class SettingsFlowsTest : public QObject {
    Q_OBJECT
private slots:
    void savedNetworkSettingsRestartTheServerThenTheListenerOnce();
    void portThatCannotBeBoundIsShownAndTheScanStillRuns();
    void pageClosedBeforeTheRestartShowsNothing();
    void deviceName_data();
    void deviceName();
};

void SettingsFlowsTest::savedNetworkSettingsRestartTheServerThenTheListenerOnce()
{
    FlowFixture f;
    SettingsViewModel vm(f.ui);
    // What the dialog's OK does: the fields stored together, then the port as the answer.
    NetworkSettingsModel dialog(f.ui);
    // Performs the dialog's save directly and gets the saved port back; that port is then queued
    // as the dialog answer the flow receives.
    const auto port = dialog.save(NetworkSettingsFields{QStringLiteral("50001"), QStringLiteral("224.0.0.192"), QString(), true, true});
    QCOMPARE(port, std::optional<std::int64_t>(50001));
    f.dialogs.answers.push_back(QVariant(qint64(*port)));

    // The flow is started without being awaited; the checks right after it see the state before
    // the listener's delay has passed.
    auto flow = startTask(editNetworkSettings(QPointer(&vm)));

    // The server moved at once, the name and port it started with are stored, the list is empty.
    QCOMPARE(f.serverPort(), std::optional<std::int64_t>(50001));
    QCOMPARE(f.stored().port, std::int64_t(50001));
    QCOMPARE(f.stored().deviceName, QStringLiteral("Desk"));
    QVERIFY(f.nearbyEmpty());
    // No listener line yet, because the listener restart waits for a delay after the server has
    // moved.
    QCOMPARE(f.listenerLines(50001), 0);
    // The listener follows after its delay, once.
    QTRY_VERIFY_WITH_TIMEOUT(flow->done, 10000);
    QCOMPARE(f.listenerLines(50001), 1);
    // Waits another 500 ms to show that no second restart line follows.
    QTest::qWait(500);
    QCOMPARE(f.listenerLines(50001), 1);
    QVERIFY(!f.snackbars.isShown());
}

void SettingsFlowsTest::portThatCannotBeBoundIsShownAndTheScanStillRuns()
{
    FlowFixture f;
    QTcpServer taken;
    // Holds port 50002, so the server's restart on it must fail.
    QVERIFY(taken.listen(QHostAddress::Any, 50002));
    SettingsViewModel vm(f.ui);
    f.dialogs.answers.push_back(QVariant(qint64(50002)));

    auto flow = startTask(editNetworkSettings(QPointer(&vm)));

    QVERIFY(f.snackbars.isShown());
    QVERIFY(f.snackbars.isError());
    QVERIFY(!f.snackbars.text().isEmpty());
    QCOMPARE(f.serverPort(), std::nullopt);
    // The list is emptied whatever the restart did; the settings keep what was saved.
    QVERIFY(f.nearbyEmpty());
    // Storage keeps 50000 because the dialog's own save is never performed here; only its answer
    // 50002 is queued.
    QCOMPARE(f.stored().port, std::int64_t(50000));
    QTRY_VERIFY_WITH_TIMEOUT(flow->done, 10000);
}

void SettingsFlowsTest::pageClosedBeforeTheRestartShowsNothing()
{
    FlowFixture f;
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::Any, 50003));
    SlowDialogHost slow;
    slow.answer = QVariant(qint64(50003));
    // Built around the slow host so the page can be deleted while its dialog is still open.
    UiContext ui{f.container, slow, f.snackbars, f.navigator, f.popups, [] { return true; }};
    auto *vm = new SettingsViewModel(ui);

    auto flow = startTask(editNetworkSettings(QPointer(vm)));
    // The page is deleted while the dialog is still waiting, before any answer reaches the flow.
    delete vm;

    QTRY_VERIFY_WITH_TIMEOUT(flow->done, 10000);
    // The restart ran (and failed) without its page: nothing reaches the screen.
    QCOMPARE(f.serverPort(), std::nullopt);
    QVERIFY(f.nearbyEmpty());
    QVERIFY(!f.snackbars.isShown());
}

void SettingsFlowsTest::deviceName_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("serverRunning");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<QString>("stored");

    QTest::newRow("new name") << "Office" << true << true << "Office";
    QTest::newRow("same name, server running") << "Desk" << true << false << "Desk";
    QTest::newRow("same name, server stopped") << "Desk" << false << true << "Desk";
    // Blank text leaves the stored Desk and the running server untouched.
    QTest::newRow("empty") << "  " << true << false << "Desk";
}

void SettingsFlowsTest::deviceName()
{
    QFETCH(QString, entered);
    QFETCH(bool, serverRunning);
    QFETCH(bool, restarted);
    QFETCH(QString, stored);
    FlowFixture f;
    if (!serverRunning)
        f.server().stopServer();
    // The httpServer pointer identifies the server instance; a different pointer afterwards means
    // it was restarted. The pointer is nullptr when the server is stopped, so starting a stopped
    // server also counts as a change.
    const auto before = f.server().state() ? f.server().state()->httpServer : nullptr;
    SettingsViewModel vm(f.ui);
    f.dialogs.answers.push_back(QVariant(entered));

    test::await(editDeviceName(QPointer(&vm)));

    QCOMPARE(f.dialogs.lastFile(), QStringLiteral("TextInputDialog.qml"));
    QCOMPARE(f.stored().deviceName, stored);
    const auto after = f.server().state() ? f.server().state()->httpServer : nullptr;
    QCOMPARE(after != before, restarted);
    if (restarted) {
        QCOMPARE(f.server().state()->alias, stored);
        QCOMPARE(f.serverPort(), std::optional<std::int64_t>(50000));
        QVERIFY(f.nearbyEmpty());
    } else {
        // Without a restart the registered nearby device remains in the list.
        QVERIFY(!f.nearbyEmpty());
    }
}

QTEST_MAIN(SettingsFlowsTest)
#include "tst_settings_flows.moc"
