// TaskRunner with fake jobs that finish after a timer: the bound on jobs at work, the order of
// results, cancelling and the empty runner.

#include "network/discovery/TaskRunner.h"

#include "support/AwaitTask.h"

#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

struct Load {
    int inFlight = 0;
    int peak = 0;
};

// A job that is at work for `ms` and then yields `value`.
TaskRunner<int>::Job job(Load &load, int value, int ms)
{
    return [&load, value, ms]() -> QCoro::Task<int> {
        ++load.inFlight;
        load.peak = std::max(load.peak, load.inFlight);
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        --load.inFlight;
        co_return value;
    };
}

QCoro::Task<QList<int>> collect(std::shared_ptr<TaskRunner<int>> runner)
{
    QList<int> results;
    while (auto result = co_await runner->next())
        results << *result;
    co_return results;
}

} // namespace

class TestTaskRunner : public QObject {
    Q_OBJECT
private slots:
    void neverMoreThanFiftyAtWork()
    {
        Load load;
        std::vector<TaskRunner<int>::Job> jobs;
        for (int i = 0; i < 120; ++i)
            jobs.push_back(job(load, i, 5 + i % 7));
        auto runner = TaskRunner<int>::start(std::move(jobs));
        QCOMPARE(runner->running(), 50);
        const QList<int> results = await(collect(runner));
        QCOMPARE(load.peak, 50);
        QCOMPARE(runner->peakRunning(), 50);
        QCOMPARE(results.size(), 120);
        QCOMPARE(QSet<int>(results.begin(), results.end()).size(), 120);
        QVERIFY(runner->isClosed());
    }

    void fewJobsStartOneWorkerEach()
    {
        Load load;
        auto runner = TaskRunner<int>::start({job(load, 1, 5), job(load, 2, 5), job(load, 3, 5)});
        QCOMPARE(runner->running(), 3);
        QCOMPARE(await(collect(runner)).size(), 3);
    }

    void resultsInCompletionOrder()
    {
        Load load;
        auto runner = TaskRunner<int>::start({job(load, 1, 120), job(load, 2, 10), job(load, 3, 60)});
        QCOMPARE(await(collect(runner)), (QList<int>{2, 3, 1}));
    }

    void queuedJobsStartInOrderGiven()
    {
        // One worker: the jobs run one after the other, in the order given.
        Load load;
        auto runner = TaskRunner<int>::start({job(load, 1, 30), job(load, 2, 1), job(load, 3, 10)}, 1);
        QCOMPARE(await(collect(runner)), (QList<int>{1, 2, 3}));
        QCOMPARE(load.peak, 1);
    }

    void emptyRunnerEndsAtOnce()
    {
        auto runner = TaskRunner<int>::start({});
        QVERIFY(runner->isClosed());
        QCOMPARE(runner->running(), 0);
        QCOMPARE(await(collect(runner)), QList<int>{});
    }

    void failingJobYieldsNothing()
    {
        Load load;
        TaskRunner<int>::Job failing = []() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("probe failed");
        };
        auto runner = TaskRunner<int>::start({failing, job(load, 7, 10)});
        QCOMPARE(await(collect(runner)), QList<int>{7});
    }

    void cancelEndsResultsAtFirstIdleWorkerButQueuedJobsStillRun()
    {
        // Two workers, four jobs. After cancel, the worker that runs out of jobs first ends the
        // results; the jobs already queued still run to their end.
        Load load;
        int finished = 0;
        std::vector<TaskRunner<int>::Job> jobs;
        for (int i = 0; i < 4; ++i) {
            jobs.push_back([&finished, i]() -> QCoro::Task<int> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(i == 3 ? 200 : 20));
                ++finished;
                co_return i;
            });
        }
        auto runner = TaskRunner<int>::start(std::move(jobs), 2);
        runner->cancel();
        const QList<int> results = await(collect(runner));
        // Jobs 0 and 1 end at 20 ms, 2 and 3 start then; 2 ends at 40 ms with an empty queue,
        // closing the results while 3 still runs.
        QCOMPARE(results, (QList<int>{0, 1, 2}));
        QVERIFY(runner->isClosed());
        QTRY_COMPARE_WITH_TIMEOUT(finished, 4, 2000);
        QCOMPARE(runner->running(), 0);
    }

    void notCancelledWaitsForTheLastWorker()
    {
        Load load;
        auto runner = TaskRunner<int>::start({job(load, 1, 10), job(load, 2, 150)}, 2);
        QCOMPARE(await(collect(runner)), (QList<int>{1, 2}));
    }
};

QTEST_GUILESS_MAIN(TestTaskRunner)
#include "tst_task_runner.moc"
