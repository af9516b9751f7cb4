/*
 * Tests NetworkLogModel, the list model over the network log, and the free function
 * droppedFromFront. droppedFromFront compares the old list of entries with the new one and returns
 * how many lines slid off the front, or -1 when no front drop plus appended lines explains the
 * change. The model tests show that growth and sliding at the cap come as row insertions and
 * removals without a reset, so views and persistent indexes keep their place, and that a clear
 * empties the model. LogFixture freezes the log's clock and fills the log with numbered lines.
 */
#include "ui/diagnostics/NetworkLogModel.h"

#include "network/NetworkLog.h"

#include "core/state/Timings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrine;

namespace {

// The log's clock stands still at one instant; the model writes a line's time as its UTC
// seconds count, so the test knows each prefix.
struct LogFixture {
    Container container;
    std::shared_ptr<Clock> clock = std::make_shared<Clock>();
    NetworkLogNotifier *log = nullptr;

    LogFixture()
    {
        // 61000 ms is 61 s, so every line gets the prefix "[61] " checked below.
        clock->nowUtc = [] { return DateTime::fromMillisecondsSinceEpoch(61000, true); };
        container.overrideWith(clockProvider, clock);
        log = &container.read(networkLogProvider);
    }
    // Passed to the model as its time formatter; integer division drops the milliseconds, so 61000
    // ms gives "61".
    static QString seconds(const DateTime &t) { return QString::number(t.millisecondsSinceEpoch() / 1000); }
    // Adds "line from" through "line to" inclusive, with one addLog each, so add(1, 2) adds two
    // lines.
    void add(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            log->addLog(QStringLiteral("line %1").arg(i));
    }
};

// Reads a row's TextRole in column 0, which is the log line without its time prefix.
QString textAt(const QAbstractItemModel &model, int row)
{
    return model.data(model.index(row, 0), NetworkLogModel::TextRole).toString();
}

// Entries built for droppedFromFront all share time 0, so only their texts tell them apart.
LogEntry entry(const char *text) { return LogEntry{DateTime::fromMillisecondsSinceEpoch(0, true), QString::fromLatin1(text)}; }

} // namespace

class NetworkLogModelTest : public QObject {
    Q_OBJECT
private slots:
    void droppedFromFront_data();
    void droppedFromFront();
    void appendsAtTheEnd();
    void slidesAtThreeHundredWithoutReset();
    void clearRemovesEveryRow();
    void copiesLinesAsShown();
};

void NetworkLogModelTest::droppedFromFront_data()
{
    QTest::addColumn<QStringList>("previous");
    QTest::addColumn<QStringList>("next");
    QTest::addColumn<int>("dropped");

    QTest::newRow("first line") << QStringList{} << QStringList{QStringLiteral("a")} << 0;
    QTest::newRow("appended") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                              << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << 0;
    QTest::newRow("slid by one") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                                 << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")} << 1;
    QTest::newRow("slid by two") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                                 << QStringList{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")} << 2;
    // Old [a, a] and new [a, b]: dropping nothing fails because [a, a] does not start [a, b];
    // dropping one leaves [a], which does, so the result is 1.
    QTest::newRow("repeated lines") << QStringList{QStringLiteral("a"), QStringLiteral("a")}
                                    << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 1;
    // An emptied log counts as every old line dropped: 2 of 2.
    QTest::newRow("cleared") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QStringList{} << 2;
    QTest::newRow("unchanged") << QStringList{QStringLiteral("a")} << QStringList{QStringLiteral("a")} << 0;
    // -1 means no count of lines dropped from the front, followed by appends, turns the old list
    // into the new one.
    QTest::newRow("replaced") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                              << QStringList{QStringLiteral("x"), QStringLiteral("y")} << -1;
    QTest::newRow("line changed in the middle")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
        << QStringList{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")} << -1;
    // Losing lines at the end is not a slide either, so it also gives -1.
    QTest::newRow("shrunk at the end") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                                       << QStringList{QStringLiteral("a"), QStringLiteral("b")} << -1;
}

void NetworkLogModelTest::droppedFromFront()
{
    QFETCH(QStringList, previous);
    QFETCH(QStringList, next);
    QFETCH(int, dropped);
    const auto entries = [](const QStringList &texts) {
        QList<LogEntry> list;
        for (const QString &t : texts)
            list.append(entry(t.toLatin1().constData()));
        return list;
    };
    // Cast to qsizetype so both sides of QCOMPARE have the same type.
    QCOMPARE(kestrine::droppedFromFront(entries(previous), entries(next)), qsizetype(dropped));
}

void NetworkLogModelTest::appendsAtTheEnd()
{
    LogFixture f;
    f.add(1, 2);
    NetworkLogModel model(*f.log, &LogFixture::seconds);
    // QAbstractItemModelTester checks every signal and index the model emits against the
    // item-model rules, and fails the test on a breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.count(), 2);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    f.add(3, 3);

    QCOMPARE(model.count(), 3);
    QCOMPARE(inserted.count(), 1);
    // rowsInserted passes parent, first and last, so this is a single row at index 2.
    QCOMPARE(inserted[0][1].toInt(), 2);
    QCOMPARE(inserted[0][2].toInt(), 2);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(textAt(model, 2), QStringLiteral("line 3"));
    QCOMPARE(model.data(model.index(2, 0), NetworkLogModel::PrefixRole).toString(), QStringLiteral("[61] "));
}

void NetworkLogModelTest::slidesAtThreeHundredWithoutReset()
{
    LogFixture f;
    // Fills the log exactly to its cap, which the next check shows to be 300 rows.
    f.add(1, int(NetworkLogNotifier::kMaxEntries));
    NetworkLogModel model(*f.log, &LogFixture::seconds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.count(), 300);
    // A view's delegate stays on its line: the persistent index of "line 150" follows it.
    const QPersistentModelIndex read = model.index(149, 0);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // Each of the ten extra lines pushes one line out of the front, giving ten separate removals
    // of row 0 and ten inserts at the end rather than one batch.
    f.add(301, 310);

    QCOMPARE(model.count(), 300);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(removed.count(), 10);
    QCOMPARE(inserted.count(), 10);
    for (const auto &signal : removed) {
        QCOMPARE(signal[1].toInt(), 0);
        QCOMPARE(signal[2].toInt(), 0);
    }
    QCOMPARE(inserted.last()[1].toInt(), 299);
    QCOMPARE(textAt(model, 0), QStringLiteral("line 11"));
    QCOMPARE(textAt(model, 299), QStringLiteral("line 310"));
    QVERIFY(read.isValid());
    QCOMPARE(read.row(), 139);
    QCOMPARE(read.data(NetworkLogModel::TextRole).toString(), QStringLiteral("line 150"));
}

void NetworkLogModelTest::clearRemovesEveryRow()
{
    LogFixture f;
    f.add(1, 5);
    NetworkLogModel model(*f.log, &LogFixture::seconds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Clearing emits countChanged once, however many rows go.
    QSignalSpy count(&model, &NetworkLogModel::countChanged);

    f.log->clear();
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.text(), QString());
    QCOMPARE(count.count(), 1);

    // The model keeps following the log after a clear.
    f.add(6, 6);
    QCOMPARE(model.count(), 1);
    QCOMPARE(textAt(model, 0), QStringLiteral("line 6"));
}

void NetworkLogModelTest::copiesLinesAsShown()
{
    LogFixture f;
    NetworkLogModel model(*f.log, &LogFixture::seconds);
    // text() joins the shown lines with newlines, each written as its prefix and then its text;
    // with no lines it is empty.
    QCOMPARE(model.text(), QString());
    f.log->addLog(QStringLiteral("Discovered <b>peer</b>"));
    f.add(2, 2);
    // The text is a peer's as it came (markup stays literal); a line break in it never starts a
    // line of its own, since the log replaced it before.
    QCOMPARE(model.text(), QStringLiteral("[61] Discovered <b>peer</b>\n[61] line 2"));
}

QTEST_GUILESS_MAIN(NetworkLogModelTest)
#include "tst_network_log_model.moc"
