/*
 * Checks that logLevelName names the Info level INFO.
 */
#include "core/Logging.h"

#include <QTest>

using namespace kestrine;

class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void placeholder() { QCOMPARE(logLevelName(LogLevel::Info), QStringLiteral("INFO")); }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
