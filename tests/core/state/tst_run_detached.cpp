/*
 * Checks runDetached, which takes a logger, a failure message and a callable returning a task, and
 * lets that task run with nobody awaiting it. A failure thrown by the callable itself, before the
 * task's first suspension or after one must each give one warning record with the logger's name,
 * the message and the exception's text. A task that ends well logs nothing, and the callable's
 * captures stay alive until its task has ended.
 */
#include "support/LogRecorder.h"

#include "core/state/RunDetached.h"

#include <QTest>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace kestrine;
using namespace std::chrono_literals;

namespace {

// Its name is what each warning record is expected to carry as loggerName.
constexpr Logger testLogger{"Tester"};

enum class Failure { beforeSuspending, afterSuspending, inTheCallable };

// A task that fails the given way; the callable itself throws for `inTheCallable`.
QCoro::Task<> failing(Failure how)
{
    // Only this case waits, so its throw comes after the task has gone back to the event loop; the
    // other cases throw before any suspension.
    if (how == Failure::afterSuspending)
        co_await QCoro::sleepFor(5ms);
    throw std::runtime_error("disk full");
}

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestRunDetached : public QObject {
    Q_OBJECT

private slots:
    void failureIsLoggedAtWarningWithTheErrorText_data()
    {
        QTest::addColumn<Failure>("how");
        QTest::newRow("before the first suspension") << Failure::beforeSuspending;
        QTest::newRow("after a suspension") << Failure::afterSuspending;
        QTest::newRow("the callable throws") << Failure::inTheCallable;
    }

    void failureIsLoggedAtWarningWithTheErrorText()
    {
        QFETCH(Failure, how);
        test::LogRecorder log(LogLevel::All);
        // The callable either throws at once or returns the failing task, which covers all three
        // rows.
        runDetached(testLogger, QStringLiteral("Saving the list failed"), [how] {
            if (how == Failure::inTheCallable)
                throw std::runtime_error("disk full");
            return failing(how);
        });
        // The warning may come on a later turn of the event loop, so the test polls until one is
        // recorded.
        QTRY_COMPARE_WITH_TIMEOUT(log.count(LogLevel::Warning), 1, 30000);
        const LogRecord &record = log.records().back();
        QCOMPARE(record.loggerName, QStringLiteral("Tester"));
        QCOMPARE(record.message, QStringLiteral("Saving the list failed"));
        QCOMPARE(record.error, std::optional<QString>(QStringLiteral("disk full")));
    }

    void aTaskThatEndsWellLogsNothing()
    {
        test::LogRecorder log(LogLevel::All);
        bool ended = false;
        runDetached(testLogger, QStringLiteral("Never shown"), [&ended]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(5ms);
            ended = true;
        });
        // The task is suspended in its sleep when runDetached returns, so it cannot have ended
        // yet.
        QVERIFY(!ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        // Lets whatever was queued as the task ended run before the warnings are counted.
        QCoreApplication::processEvents();
        QCOMPARE(log.count(LogLevel::Warning), 0);
    }

    // A coroutine lambda reads its captures after it suspended: they live as long as the task,
    // and go with it.
    void theCallableLivesUntilTheTaskEnds()
    {
        auto token = std::make_shared<QString>(QStringLiteral("kept"));
        const std::weak_ptr<QString> watch = token;
        QString seen;
        runDetached(testLogger, QStringLiteral("Reading the capture failed"),
                    [token = std::move(token), &seen]() -> QCoro::Task<> {
                        co_await QCoro::sleepFor(5ms);
                        seen = *token;
                    });
        // Right after runDetached the task is still asleep, so the moved-in token is held by the
        // lambda's capture alone.
        QVERIFY(!watch.expired());
        QTRY_COMPARE_WITH_TIMEOUT(seen, QStringLiteral("kept"), 30000);
        // Once the task has ended its callable goes too, taking the last owner of the token, so
        // the weak pointer expires.
        QTRY_VERIFY_WITH_TIMEOUT(watch.expired(), 30000);
    }
};

QTEST_GUILESS_MAIN(TestRunDetached)
#include "tst_run_detached.moc"
