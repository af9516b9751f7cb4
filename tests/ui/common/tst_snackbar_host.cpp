/*
 * Exercises SnackbarHost without a GUI: one message at a time, replacement, an optional action, a
 * close icon, a hide timer, and a hold while an assistive technology reads. The two-argument
 * constructor takes the duration and a callback that answers whether a reader is active. The tests
 * that ignore timing build the host with its default constructor. serial grows when a message
 * replaces another, and changed is counted as the host's change signal.
 */
#include "ui/common/SnackbarHost.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrine;
using namespace std::chrono_literals;

class SnackbarHostTest : public QObject {
    Q_OBJECT
private slots:
    void aNewMessageReplacesTheShownOneAtOnce()
    {
        SnackbarHost host;
        host.showInfo(QStringLiteral("first"));
        // The replacement takes effect within the call, with no wait, and raises the serial.
        const int firstSerial = host.serial();
        host.showError(QStringLiteral("second"));
        QVERIFY(host.isShown());
        QCOMPARE(host.text(), QStringLiteral("second"));
        QVERIFY(host.isError());
        QVERIFY(host.serial() > firstSerial);
    }

    void closeIconExactlyWithoutAnAction_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withCallback");
        QTest::addColumn<bool>("closeIcon");
        QTest::newRow("info, no action") << false << QString() << false << true;
        QTest::newRow("info with action") << false << QStringLiteral("Open") << true << false;
        QTest::newRow("error, no action") << true << QString() << false << true;
        QTest::newRow("error with action") << true << QStringLiteral("Undo") << true << false;
        // The close icon shows exactly when there is no usable action, and the label is then
        // reported empty. A label with no callback, as in this row, counts as no action.
        QTest::newRow("label without callback") << false << QStringLiteral("Open") << false << true;
    }

    void closeIconExactlyWithoutAnAction()
    {
        QFETCH(bool, error);
        QFETCH(QString, label);
        QFETCH(bool, withCallback);
        QFETCH(bool, closeIcon);
        SnackbarHost host;
        // An empty std::function stands for no callback.
        std::function<void()> action;
        if (withCallback)
            action = [] {};
        if (error)
            host.showError(QStringLiteral("message"), label, action);
        else
            host.showInfo(QStringLiteral("message"), label, action);
        QCOMPARE(host.showCloseIcon(), closeIcon);
        QCOMPARE(host.actionLabel(), closeIcon ? QString() : label);
    }

    // The duration is 2000 ms and the reader check always answers false. The second message at 1.3
    // s restarts the countdown, so hiding is due near 3.3 s rather than 2 s; the wait allows up to
    // 10 s.
    void hidesAfterItsDurationCountedFromTheLastMessage()
    {
        // Margins of 700 ms either way, so that a busy machine does not decide the outcome.
        SnackbarHost host(2000ms, [] { return false; });
        host.showInfo(QStringLiteral("first"));
        QTest::qWait(1300);
        host.showInfo(QStringLiteral("second"));
        QTest::qWait(1300);
        // 2.6 s after the first, 1.3 s after the second: the second still stands.
        QVERIFY(host.isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!host.isShown(), 10000);
        // The text survives hiding, so the last message remains readable.
        QCOMPARE(host.text(), QStringLiteral("second"));
    }

    void whileAnAssistiveTechnologyReadsAMessageStaysUntilClosed()
    {
        bool reading = false;
        // The flag is captured by reference, so setting reading changes the host's answer at once.
        SnackbarHost host(50ms, [&reading] { return reading; });
        host.showInfo(QStringLiteral("first"));
        // The reader starts between two messages: the replacement stays, and so does nothing of the
        // first message's time.
        reading = true;
        host.showInfo(QStringLiteral("Screenshot added"), QStringLiteral("Open"), [] {});
        // 300 ms is six times the 50 ms duration, and the message must still stand.
        QTest::qWait(300);
        QVERIFY(host.isShown());
        QCOMPARE(host.text(), QStringLiteral("Screenshot added"));
        // dismiss hides the message at once, even while a reader is active.
        host.dismiss();
        QVERIFY(!host.isShown());

        reading = false;
        host.showInfo(QStringLiteral("later"));
        // Once the reader is gone, the 50 ms timer hides messages again.
        QTRY_VERIFY_WITH_TIMEOUT(!host.isShown(), 5000);
    }

    void theActionHidesTheMessageAndRunsOnce()
    {
        SnackbarHost host;
        int runs = 0;
        host.showInfo(QStringLiteral("Screenshot added"), QStringLiteral("Open"), [&runs] { ++runs; });
        // The first trigger runs the callback and hides the message; the second must not run it
        // again.
        host.triggerAction();
        host.triggerAction();
        QCOMPARE(runs, 1);
        QVERIFY(!host.isShown());
    }

    void anActionOfAReplacedMessageNeverRuns()
    {
        SnackbarHost host;
        int runs = 0;
        host.showInfo(QStringLiteral("old"), QStringLiteral("Open"), [&runs] { ++runs; });
        // The replacement carries no action, so the old callback is gone, and triggering leaves
        // the new error shown.
        host.showError(QStringLiteral("new"));
        host.triggerAction();
        QCOMPARE(runs, 0);
        QVERIFY(host.isShown());
    }

    void dismissKeepsTheTextForTheFadeOut()
    {
        SnackbarHost host;
        QSignalSpy changes(&host, &SnackbarHost::changed);
        host.showError(QStringLiteral("Failed"));
        host.dismiss();
        QVERIFY(!host.isShown());
        // Text and error flag stay after dismiss, so the view can fade out the message as it was.
        QCOMPARE(host.text(), QStringLiteral("Failed"));
        QVERIFY(host.isError());
        // One changed emission for the show and one for the dismiss.
        QCOMPARE(changes.count(), 2);
    }
};

QTEST_GUILESS_MAIN(SnackbarHostTest)
#include "tst_snackbar_host.moc"
