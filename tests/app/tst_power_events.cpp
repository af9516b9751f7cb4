/*
 * Tests handlePowerEvent and announceWithin with actions that only record their names. Each known
 * event text must run its actions in a fixed order, and unknown or empty text must run none. A
 * failing re-check after waking is logged and does not escape. announceWithin returns true when
 * the announcement finishes or fails and false when it outlives the limit, leaving the hanging
 * announcement to end by itself later.
 */
#include "app/ExitAnnouncement.h"
#include "app/PowerEvents.h"

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"

#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace kestrine;
using namespace Qt::Literals::StringLiterals;
using kestrine::test::await;
using kestrine::test::LogRecorder;

namespace {
// Records each action as a word, in the order the handler takes them.
struct RecordedActions {
    QStringList calls;

    // Each lambda captures this, so the RecordedActions must outlive every await of the actions it
    // hands out.
    PowerActions actions()
    {
        PowerActions a;
        a.announceExit = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("announce");
            co_return;
        };
        a.recheckAfterWake = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("recheck");
            co_return;
        };
        a.releaseSleepLock = [this] { calls << QStringLiteral("release"); };
        a.takeSleepLock = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("take");
            co_return;
        };
        a.quitApplication = [this] { calls << QStringLiteral("quit"); };
        return a;
    }
};
} // namespace

class TestPowerEvents : public QObject {
    Q_OBJECT
private slots:
    void events_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("calls");
        // Before sleep the announcement goes out first and only then is the sleep lock released.
        QTest::newRow("sleep: announce, then let it sleep") << u"sleep"_s << QStringList{u"announce"_s, u"release"_s};
        // After waking the lock is taken again before the re-check runs.
        QTest::newRow("woke up: lock again, then re-check") << u"woke_up"_s << QStringList{u"take"_s, u"recheck"_s};
        // Quitting announces by itself; the window's close path is not among the actions at all.
        QTest::newRow("terminate") << u"terminate_app"_s << QStringList{u"quit"_s};
        QTest::newRow("unknown text") << u"hibernate"_s << QStringList{};
        // Both an unknown and an empty text must run no action.
        QTest::newRow("empty text") << QString() << QStringList{};
    }
    void events()
    {
        QFETCH(QString, event);
        QFETCH(QStringList, calls);
        RecordedActions recorded;
        await(handlePowerEvent(event, recorded.actions()));
        QCOMPARE(recorded.calls, calls);
    }

    void failedRecheckStillEnds()
    {
        RecordedActions recorded;
        PowerActions actions = recorded.actions();
        // The throw comes before co_return, so this is still a coroutine: the exception is stored
        // in the task and comes out where it is awaited.
        actions.recheckAfterWake = []() -> QCoro::Task<> {
            throw std::runtime_error("no route");
            co_return;
        };
        LogRecorder log;
        await(handlePowerEvent(QStringLiteral("woke_up"), actions));
        // Only "take" is recorded, because the replaced re-check records nothing.
        QCOMPARE(recorded.calls, QStringList{u"take"_s});
        // The logged record carries the exception's text as its error.
        QVERIFY(std::any_of(log.records().begin(), log.records().end(),
                            [](const LogRecord &r) { return r.error == QStringLiteral("no route"); }));
    }

    void announcementInTime()
    {
        bool ran = false;
        // The 30 s limit is far above the 10 ms the announcement takes, so it must finish in time
        // and return true.
        QVERIFY(await(announceWithin(
            [&ran]() -> QCoro::Task<> {
                ran = true;
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            },
            std::chrono::seconds(30))));
        QVERIFY(ran);
    }

    // A failing announcement is logged and counts as done: quitting goes on at once.
    void failingAnnouncement()
    {
        LogRecorder log;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(await(announceWithin(
            []() -> QCoro::Task<> {
                throw std::runtime_error("socket gone");
                co_return;
            },
            std::chrono::seconds(30))));
        // Ending well under the 30 s limit shows the failure ended the wait instead of the limit
        // running out.
        QVERIFY(clock.elapsed() < 20000);
        QCOMPARE(log.records().size(), 1);
        QCOMPARE(log.records()[0].message, QStringLiteral("Sending the exit announcement failed"));
        QCOMPARE(log.records()[0].error, std::optional<QString>(QStringLiteral("socket gone")));
    }

    // One that hangs costs the limit, not more; when it ends after all, it ends on its own.
    void hangingAnnouncement()
    {
        LogRecorder log;
        QTimer hang;
        hang.setSingleShot(true);
        // An hour-long timer keeps the announcement hanging far past the 100 ms limit.
        hang.start(std::chrono::hours(1));
        bool ended = false;
        QVERIFY(!await(announceWithin(
            [&]() -> QCoro::Task<> {
                co_await qCoro(hang).waitForTimeout();
                ended = true;
            },
            std::chrono::milliseconds(100))));
        // The timeout leaves exactly one warning.
        QCOMPARE(log.records().size(), 1);
        QCOMPARE(log.records()[0].level, LogLevel::Warning);

        QVERIFY(!ended);
        // Restarting the timer with 0 lets the hanging announcement finish. It must then end
        // without a second log record.
        hang.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QCOMPARE(log.records().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPowerEvents)
#include "tst_power_events.moc"
