/*
 * Checks the state container through small providers: each container builds a provider's value
 * once from its recipe unless an override is given, notifiers emit changed only when their state
 * really changes, a view recomputes from its sources, a reducing notifier's dispatch treats
 * after-step failures and refused stores differently, and values die in reverse order of making.
 * Global counters record recipe runs and view computations; they outlive every container, so each
 * test that reads one resets it first.
 */
#include "support/AwaitTask.h"

#include "core/state/Container.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

struct Counter {
    int value = 0;
};

int g_builds = 0;
// Each run of the recipe bumps g_builds, so a test can tell a cached value from a rebuilt one; a
// fresh value holds 42.
const Provider<Counter> countedProvider{"countedProvider", [](Container &) {
                                            ++g_builds;
                                            return std::make_shared<Counter>(Counter{42});
                                        }};

class NumberNotifier : public StateNotifier<int> {
public:
    void set(int value) { setState(value); }
};
const Provider<NumberNotifier> numberProvider{"numberProvider",
                                              [](Container &) { return std::make_shared<NumberNotifier>(); }};

int g_viewComputations = 0;
// Whether the number is even: changes of the number that keep its parity change nothing here.
const Provider<ViewNotifier<bool>> parityProvider{"parityProvider", [](Container &c) {
                                                      // The view reads the number from the same container
                                                      // and names it below as its only source, whose
                                                      // changes trigger recomputation.
                                                      auto &number = c.read(numberProvider);
                                                      return std::make_shared<ViewNotifier<bool>>(
                                                          [&number] {
                                                              // Counts every computation, so a test sees a
                                                              // recomputation even when the result stays the same
                                                              // and no signal follows.
                                                              ++g_viewComputations;
                                                              return number.state() % 2 == 0;
                                                          },
                                                          std::initializer_list<Notifier *>{&number});
                                                  }};

class ListNotifier : public ReduxNotifier<QStringList> {
public:
    explicit ListNotifier(Container &c) : ReduxNotifier<QStringList>(c, {}) {}
    bool refuseNext = false;

protected:
    // Runs with the reduced state before it is published; throwing here plays a refusing store,
    // and the refusal test expects the old state kept and no changed signal.
    void beforePublish(const QStringList &) override
    {
        if (refuseNext)
            throw std::runtime_error("cannot store");
    }
};

class AppendAction : public Action<QStringList> {
public:
    AppendAction(QString text, bool failingAfter) : m_text(std::move(text)), m_failingAfter(failingAfter) {}
    // Returns a new list, leaving the given one alone: state {a} with text b gives {a, b}.
    QStringList reduce(const QStringList &state) const override { return state + QStringList{m_text}; }
    bool hasAfter() const override { return true; }
    QCoro::Task<> after(Container &) const override
    {
        // after() is a coroutine, so this throw is held by the returned task and comes out where
        // that task is awaited, not at the call.
        if (m_failingAfter)
            throw std::runtime_error("after-step failed");
        co_return;
    }

private:
    QString m_text;
    bool m_failingAfter;
};

struct Ordered {
    QStringList *log;
    QString name;
    // Appends its name when destroyed, so the log records the order in which the container
    // releases values.
    ~Ordered() { *log << name; }
};

} // namespace

class TestContainer : public QObject {
    Q_OBJECT
private slots:
    void plainProviderIsBuiltOnce()
    {
        g_builds = 0;
        Container container;
        QCOMPARE(container.read(countedProvider).value, 42);
        // read returns a reference to the cached value, so this write shows in the next read; a
        // rebuild would give 42 again.
        container.read(countedProvider).value = 7;
        QCOMPARE(container.read(countedProvider).value, 7);
        QCOMPARE(g_builds, 1);

        Container other; // containers share nothing
        QCOMPARE(other.read(countedProvider).value, 42);
        // The second container runs the recipe again, taking the count from 1 to 2.
        QCOMPARE(g_builds, 2);
    }

    void overrideIsUsedInsteadOfTheRecipe()
    {
        g_builds = 0;
        Container container;
        // The given value stands in for the recipe, which never runs, so g_builds stays 0.
        container.overrideWith(countedProvider, std::make_shared<Counter>(Counter{5}));
        QCOMPARE(container.read(countedProvider).value, 5);
        QCOMPARE(g_builds, 0);
    }

    void changeReachesWatcher()
    {
        Container container;
        auto &number = container.read(numberProvider);
        QSignalSpy spy(&number, &Notifier::changed);
        number.set(3);
        // Repeats the current state, so only two of the three set calls emit changed.
        number.set(3);
        number.set(4);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(number.state(), 4);
    }

    void viewRecomputesAndNotifiesOnlyOnRealChange()
    {
        g_viewComputations = 0;
        Container container;
        auto &parity = container.read(parityProvider);
        QCOMPARE(parity.state(), true);
        QCOMPARE(g_viewComputations, 1);
        QSignalSpy spy(&parity, &Notifier::changed);

        container.read(numberProvider).set(2); // still even
        // 2 differs from the previous number, so the view recomputes, but its result is still
        // true, so no signal is emitted.
        QCOMPARE(g_viewComputations, 2);
        QCOMPARE(spy.count(), 0);
        container.read(numberProvider).set(3);
        QCOMPARE(g_viewComputations, 3);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(parity.state(), false);
        container.read(numberProvider).set(3); // source unchanged: no recomputation at all
        QCOMPARE(g_viewComputations, 3);
    }

    void afterStepErrorGoesToObserverOnly()
    {
        Container container;
        QStringList messages;
        container.setObserver([&](const QString &m) { messages << m; });
        ListNotifier list(container);
        // The after-step throws, yet the reduced state stands and the exception's text reaches the
        // observer as its message.
        await(list.dispatch(AppendAction(QStringLiteral("a"), true)));
        QCOMPARE(list.state(), QStringList({QStringLiteral("a")}));
        QCOMPARE(messages, QStringList({QStringLiteral("after-step failed")}));

        // Without an observer the failure is silent, and the state still changes.
        Container silent;
        ListNotifier other(silent);
        await(other.dispatch(AppendAction(QStringLiteral("b"), true)));
        QCOMPARE(other.state(), QStringList({QStringLiteral("b")}));
    }

    void refusedStoreLeavesStateAndReachesDispatcher()
    {
        Container container;
        ListNotifier list(container);
        await(list.dispatch(AppendAction(QStringLiteral("a"), false)));
        // Only the next dispatch is refused; the first one above has already stored a.
        list.refuseNext = true;
        QSignalSpy spy(&list, &Notifier::changed);
        // The dispatch runs inside a coroutine so the exception it rethrows can be caught there
        // and turned into a bool.
        const bool refused = await([&]() -> QCoro::Task<bool> {
            try {
                co_await list.dispatch(AppendAction(QStringLiteral("b"), false));
                co_return false;
            } catch (const std::runtime_error &) {
                co_return true;
            }
        }());
        QVERIFY(refused);
        QCOMPARE(list.state(), QStringList({QStringLiteral("a")}));
        QCOMPARE(spy.count(), 0);
    }

    void valuesDieInReverseOrderOfMaking()
    {
        QStringList log;
        const Provider<Ordered> first{"first", [&](Container &) { return std::make_shared<Ordered>(&log, QStringLiteral("first")); }};
        const Provider<Ordered> second{"second", [&](Container &c) {
                                           // Reading first inside second's recipe makes the first
                                           // value before the second, so the container has to
                                           // release second before first.
                                           c.read(first);
                                           return std::make_shared<Ordered>(&log, QStringLiteral("second"));
                                       }};
        {
            Container container;
            container.read(second);
        }
        // Leaving the block destroyed the container, and the log lists the values newest first.
        QCOMPARE(log, QStringList({QStringLiteral("second"), QStringLiteral("first")}));
    }
};

QTEST_GUILESS_MAIN(TestContainer)
#include "tst_container.moc"
