#include "support/LogRecorder.h"

#include "core/state/Container.h"
#include "core/state/RunDetached.h"
#include "core/state/Stopping.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace kestrine;
using namespace std::chrono_literals;

namespace {

constexpr Logger testLogger{"Tester"};

enum class End { waiting, slept, stopped };

// Sleeps and says how the sleep ended.
QCoro::Task<> sleepAndTell(std::chrono::milliseconds duration, const StopSource &stop, End &end)
{
    try {
        co_await sleepFor(duration, stop);
        end = End::slept;
    } catch (const StoppedError &) {
        end = End::stopped;
    }
}

} // namespace

class TestStopping : public QObject {
    Q_OBJECT

private slots:
    void aSleepNobodyStopsEndsAfterItsTime()
    {
        const StopSource stop;
        End end = End::waiting;
        auto task = sleepAndTell(20ms, stop, end);
        QCOMPARE(end, End::waiting);
        QTRY_COMPARE_WITH_TIMEOUT(end, End::slept, 30000);
    }

    // The waiting coroutine runs on inside stop(), before its owner goes on tearing down.
    void stoppingEndsTheSleepAtOnce()
    {
        StopSource stop;
        End end = End::waiting;
        auto task = sleepAndTell(1h, stop, end);
        QCOMPARE(end, End::waiting);
        stop.stop();
        QCOMPARE(end, End::stopped);
        QVERIFY(task.isReady());
    }

    void aSleepAfterTheStopDoesNotWait()
    {
        StopSource stop;
        stop.stop();
        End end = End::waiting;
        auto task = sleepAndTell(1h, stop, end);
        QCOMPARE(end, End::stopped);
    }

    // A detached task still waiting on its container when the container goes ends with it: what
    // it holds is released and nothing is logged as a failure.
    void aDetachedTaskEndsWithItsContainer()
    {
        test::LogRecorder log(LogLevel::All);
        auto container = std::make_unique<Container>();
        auto held = std::make_shared<int>(7);
        const std::weak_ptr<int> watch = held;
        bool resumed = false;
        runDetached(testLogger, QStringLiteral("Waiting failed"),
                    [&ref = *container, held = std::move(held), &resumed]() -> QCoro::Task<> {
                        co_await sleepFor(1h, ref.stopSource());
                        resumed = true;
                    });
        QVERIFY(!watch.expired());
        container.reset();
        QVERIFY(watch.expired());
        QVERIFY(!resumed);
        QCOMPARE(log.count(LogLevel::Warning), 0);
    }
};

QTEST_GUILESS_MAIN(TestStopping)
#include "tst_stopping.moc"
