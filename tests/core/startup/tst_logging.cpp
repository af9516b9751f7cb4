/*
 * Checks the log line format and the level filter. formatLogRecord builds a line from a record's
 * time, level, logger name and message, with the error and stack trace on lines of their own.
 * levelFromArgs and the root level decide which records reach the listener. Every time is an
 * offset from a fixed base, printed in UTC after initTestCase sets the zone.
 */
#include "core/startup/Logging.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace kestrine;
using namespace std::chrono;

namespace {
// 2024-05-01 10:00:00 UTC
const system_clock::time_point kBase = system_clock::time_point(seconds(1714557600));
} // namespace

class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Formatting uses local time, so the zone is fixed to UTC and tzset makes the C runtime
        // reread it.
        qputenv("TZ", "UTC");
        tzset();
    }

    void format_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");
        // The level tag is right-aligned to the width of [WARNING], nine characters, so [INFO] and
        // [FINE] get three leading spaces.
        QTest::newRow("info") << int(LogLevel::Info) << qint64(123000) << QString()
                              << "2024-05-01 10:00:00.123    [INFO] [Init] hello";
        QTest::newRow("fine") << int(LogLevel::Fine) << qint64(0) << QString()
                              << "2024-05-01 10:00:00.000    [FINE] [Init] hello";
        QTest::newRow("warning, no padding") << int(LogLevel::Warning) << qint64(5000) << QString()
                                             << "2024-05-01 10:00:00.005 [WARNING] [Init] hello";
        // 123456 µs prints six digits, while 123000 and 5000 print three because their
        // sub-millisecond part is zero.
        QTest::newRow("microseconds shown only when present")
            << int(LogLevel::Info) << qint64(123456) << QString() << "2024-05-01 10:00:00.123456    [INFO] [Init] hello";
        QTest::newRow("error on a line of its own")
            << int(LogLevel::Warning) << qint64(0) << QStringLiteral("boom")
            << "2024-05-01 10:00:00.000 [WARNING] [Init] hello\nboom";
    }

    void format()
    {
        QFETCH(int, level);
        QFETCH(qint64, micros);
        QFETCH(QString, error);
        QFETCH(QString, expected);
        // A null error column becomes an absent error, so no second line is added; the stack trace
        // is always absent here.
        LogRecord record{static_cast<LogLevel>(level), QStringLiteral("hello"), QStringLiteral("Init"),
                         kBase + microseconds(micros),
                         error.isNull() ? std::nullopt : std::optional<QString>(error), std::nullopt};
        QCOMPARE(formatLogRecord(record), expected);
    }

    void stackTraceFollowsError()
    {
        LogRecord record{LogLevel::Warning, QStringLiteral("m"), QStringLiteral("Server"), kBase,
                         QStringLiteral("err"), QStringLiteral("#0 frame")};
        // The message line comes first, then the error, then the stack trace, joined by single
        // newlines with nothing trailing.
        QCOMPARE(formatLogRecord(record).split(QLatin1Char('\n')),
                 QStringList({QStringLiteral("2024-05-01 10:00:00.000 [WARNING] [Server] m"), QStringLiteral("err"),
                              QStringLiteral("#0 frame")}));
    }

    void levelFromArgs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("level");
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << int(LogLevel::All);
        QTest::newRow("--verbose anywhere")
            << QStringList{QStringLiteral("x"), QStringLiteral("--verbose")} << int(LogLevel::All);
        // Only the exact -v and --verbose turn on every level; the match is case-sensitive and
        // anything else leaves Info.
        QTest::newRow("-V is not verbose") << QStringList{QStringLiteral("-V")} << int(LogLevel::Info);
        QTest::newRow("none") << QStringList{} << int(LogLevel::Info);
    }

    void levelFromArgs()
    {
        QFETCH(QStringList, args);
        QFETCH(int, level);
        QCOMPARE(int(logging::levelFromArgs(args)), level);
    }

    void rootLevelFilters()
    {
        QStringList seen;
        // setListener returns the listener it replaces. That listener goes back at the end along
        // with the saved level, so later tests see logging as before.
        auto previous =
            logging::setListener([&](const LogRecord &r) { seen << r.loggerName + QLatin1Char(':') + r.message; });
        const auto previousLevel = logging::rootLevel();

        logging::setRootLevel(LogLevel::Info);
        // At Info the fine record is dropped before the listener; at All the same call gets
        // through.
        loggers::nearbyDevices.fine(QStringLiteral("Requesting 1.2.3.4"));
        loggers::init.info(QStringLiteral("info"));
        loggers::server.warning(QStringLiteral("warn"));
        QCOMPARE(seen, QStringList({QStringLiteral("Init:info"), QStringLiteral("Server:warn")}));

        seen.clear();
        logging::setRootLevel(LogLevel::All);
        loggers::nearbyDevices.fine(QStringLiteral("Requesting 1.2.3.4"));
        QCOMPARE(seen, QStringList({QStringLiteral("NearbyDevices:Requesting 1.2.3.4")}));

        logging::setRootLevel(previousLevel);
        logging::setListener(previous);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
