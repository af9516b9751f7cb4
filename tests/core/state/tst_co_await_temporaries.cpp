// What this build's compiler does with the temporaries of a co_await expression: each object is
// counted by its address when it is made and when it is destroyed, so an object destroyed twice,
// or never, shows in the ledger. The rule beside runDetached (core/state/RunDetached.h) follows
// from what these cases show.

#include <QTest>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <set>

using namespace std::chrono_literals;

namespace {

struct Ledger {
    int made = 0;
    int destroyed = 0;
    int destroyedTwice = 0;
    std::set<const void *> alive;
};
Ledger g_ledger;

// Its destructor touches nothing but the ledger, so destroying one twice is counted, not a crash.
struct Tracked {
    explicit Tracked(int v) : value(v) { made(); }
    Tracked(const Tracked &other) : value(other.value) { made(); }
    Tracked(Tracked &&other) noexcept : value(other.value) { made(); }
    Tracked &operator=(const Tracked &) = default;
    ~Tracked()
    {
        ++g_ledger.destroyed;
        if (g_ledger.alive.erase(this) == 0)
            ++g_ledger.destroyedTwice;
    }
    void made()
    {
        ++g_ledger.made;
        g_ledger.alive.insert(this);
    }
    int value;
};

bool isAlive(const Tracked &t) { return g_ledger.alive.count(&t) == 1; }

// An aggregate (no constructor of its own), as the records and request structs of the program are.
struct Bundle {
    Tracked tracked;
    int extra;
};

// The same members behind a constructor.
class Built {
public:
    Built(Tracked tracked, int extra) : m_tracked(std::move(tracked)), m_extra(extra) {}
    int sum() const { return m_tracked.value + m_extra; }

private:
    Tracked m_tracked;
    int m_extra;
};

// Each coroutine suspends once, so its argument must outlive the caller's expression or be its own.
QCoro::Task<int> byValue(Tracked t)
{
    co_await QCoro::sleepFor(1ms);
    co_return t.value;
}

QCoro::Task<int> byReference(const Tracked &t)
{
    co_await QCoro::sleepFor(1ms);
    co_return isAlive(t) ? t.value : -1;
}

QCoro::Task<int> bundleByValue(Bundle b)
{
    co_await QCoro::sleepFor(1ms);
    co_return b.tracked.value + b.extra;
}

QCoro::Task<int> builtByValue(Built b)
{
    co_await QCoro::sleepFor(1ms);
    co_return b.sum();
}

enum class Form {
    valueDirect,
    valueNamed,
    referenceDirect,
    referenceNamed,
    aggregateDirect,
    aggregateNamed,
    aggregateBuiltFirst,
    constructedDirect,
};

QCoro::Task<int> awaitIn(Form form)
{
    switch (form) {
    case Form::valueDirect:
        co_return co_await byValue(Tracked{7});
    case Form::valueNamed: {
        auto task = byValue(Tracked{7});
        co_return co_await std::move(task);
    }
    case Form::referenceDirect:
        co_return co_await byReference(Tracked{7});
    case Form::referenceNamed: {
        auto task = byReference(Tracked{7});
        co_return co_await std::move(task);
    }
    case Form::aggregateDirect:
        co_return co_await bundleByValue(Bundle{Tracked{3}, 4});
    case Form::aggregateNamed: {
        auto task = bundleByValue(Bundle{Tracked{3}, 4});
        co_return co_await std::move(task);
    }
    case Form::aggregateBuiltFirst: {
        Bundle bundle{Tracked{3}, 4};
        co_return co_await bundleByValue(std::move(bundle));
    }
    case Form::constructedDirect:
        co_return co_await builtByValue(Built(Tracked{3}, 4));
    }
    co_return 0;
}

} // namespace

Q_DECLARE_METATYPE(Form)

class TestCoAwaitTemporaries : public QObject {
    Q_OBJECT

private slots:
    void init() { g_ledger = Ledger{}; }

    void temporariesOfAnAwaitedCall_data()
    {
        QTest::addColumn<Form>("form");
        // What the awaited coroutine reads after it suspended; -1: its argument was gone by then.
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("compilerFault");
        const bool gcc12 =
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
            true;
#else
            false;
#endif
        QTest::newRow("class by value, awaited directly") << Form::valueDirect << 7 << false;
        QTest::newRow("class by value, task named first") << Form::valueNamed << 7 << false;
        QTest::newRow("class by reference, awaited directly") << Form::referenceDirect << 7 << false;
        // Standard C++: the temporary ends with the statement that named the task.
        QTest::newRow("class by reference, task named first") << Form::referenceNamed << -1 << false;
        QTest::newRow("aggregate by value, awaited directly") << Form::aggregateDirect << 7 << gcc12;
        QTest::newRow("aggregate by value, task named first") << Form::aggregateNamed << 7 << false;
        QTest::newRow("aggregate built in a local first") << Form::aggregateBuiltFirst << 7 << false;
        QTest::newRow("the same members behind a constructor") << Form::constructedDirect << 7 << false;
    }

    // Every object made is destroyed exactly once, once the awaiting coroutine has ended (the
    // awaited coroutine's frame, and the by-value arguments in it, goes only after that).
    void temporariesOfAnAwaitedCall()
    {
        QFETCH(Form, form);
        QFETCH(int, result);
        QFETCH(bool, compilerFault);
        int got = 0;
        bool ended = false;
        [](Form f, int &out, bool &done) -> QCoro::Task<> {
            out = co_await awaitIn(f);
            done = true;
        }(form, got, ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QCoreApplication::processEvents();
        QCOMPARE(got, result);
        QVERIFY(g_ledger.made > 0);
        if (compilerFault)
            QEXPECT_FAIL("", "g++ 12 destroys the members of an aggregate built inside a co_await expression twice",
                         Continue);
        QCOMPARE(g_ledger.destroyedTwice, 0);
        QVERIFY(g_ledger.alive.empty());
    }
};

QTEST_GUILESS_MAIN(TestCoAwaitTemporaries)
#include "tst_co_await_temporaries.moc"
