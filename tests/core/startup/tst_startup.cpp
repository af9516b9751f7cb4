/*
 * Drives the two startup phases with recording fakes. runStartupSequence calls StartupServices in
 * a fixed order and returns a container or nothing. onHomeFirstFrame and runFirstFrameStartup call
 * FirstFrameSteps, some steps at once and some after the startup-task delay. Each fake appends a
 * name to its calls list, so order is checked by comparing lists, and flags make single steps
 * throw or return other results. Other slots cover the lock file beside preferences.json, which
 * decides whether another copy may start, and providers read before startup has filled them.
 */
#include "support/AwaitTask.h"
#include "support/TestContainer.h"

#include "core/state/CoreProviders.h"
#include "core/startup/Startup.h"
#include "core/state/Timings.h"
#include "core/prefs/StoreLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Stands in for the platform during runStartupSequence. Each override first appends its name to
// calls, and the flags choose what the single-instance check returns and whether the tray throws.
class RecordingServices : public StartupServices {
public:
    explicit RecordingServices(QString dataPath) : m_dataPath(std::move(dataPath)) {}

    QStringList calls;
    bool otherInstanceAnswers = false;
    bool trayFails = false;
    std::int64_t cacheBytes = 0;

    QString appDataPath() override { return m_dataPath; }
    // Both hooks log as locale, so the expected list shows one locale entry for whichever hook the
    // sequence uses.
    QCoro::Task<PersistenceHooks> persistenceHooks() override
    {
        PersistenceHooks hooks;
        hooks.setLocaleRaw = [this](const QString &) { calls << QStringLiteral("locale"); };
        hooks.useDeviceLocale = [this] { calls << QStringLiteral("locale"); };
        co_return hooks;
    }
    QCoro::Task<> loadStartupLocales() override
    {
        calls << QStringLiteral("loadLocales");
        co_return;
    }
    QCoro::Task<bool> askRunningInstanceToShow(const PersistenceService &) override
    {
        calls << QStringLiteral("singleInstance");
        co_return otherInstanceAnswers;
    }
    QCoro::Task<> initTray() override
    {
        calls << QStringLiteral("tray");
        if (trayFails)
            throw std::runtime_error("no tray");
        co_return;
    }
    void initWindow(PersistenceService &) override { calls << QStringLiteral("window"); }
    void showWindow() override { calls << QStringLiteral("show"); }
    // Keeps the byte limit so a slot can compare it with an exact figure.
    void capImageCache(std::int64_t bytes) override
    {
        calls << QStringLiteral("imageCache");
        cacheBytes = bytes;
    }
    QCoro::Task<DeviceInfo> readPlatformInfo() override
    {
        calls << QStringLiteral("platformInfo");
        co_return DeviceInfo{DeviceType::linux, QStringLiteral("Linux"), 2};
    }
    QCoro::Task<std::optional<DynamicColors>> loadDynamicColors() override
    {
        calls << QStringLiteral("dynamicColors");
        co_return std::nullopt;
    }

private:
    QString m_dataPath;
};

// Stands in for the first-frame work. The clock and the two time stamps let a slot measure the gap
// between the scan's end and the delayed tasks.
class RecordingSteps : public FirstFrameSteps {
public:
    QStringList calls;
    bool serverFails = false;
    bool scanFails = false;
    bool mounted = true;
    QElapsedTimer clock;
    qint64 scanEndedAt = -1;
    qint64 tasksStartedAt = -1;

    void applyThemeToSystem() override { calls << QStringLiteral("theme"); }
    // Always throws, so any platform that runs this step checks that its failure does not stop the
    // steps after it.
    QCoro::Task<> requestHighRefreshRate() override
    {
        calls << QStringLiteral("refreshRate");
        throw std::runtime_error("unsupported");
        co_return;
    }
    void watchNetwork() override { calls << QStringLiteral("watchNetwork"); }
    QCoro::Task<> startServerFromSettings() override
    {
        calls << QStringLiteral("startServer");
        if (serverFails)
            throw std::runtime_error("port in use");
        co_return;
    }
    bool isMounted() override { return mounted; }
    void showErrorSnackbar(const QString &text) override { calls << QStringLiteral("snackbar:") + text; }
    QCoro::Task<> ensureCaptureAccess() override
    {
        calls << QStringLiteral("captureAccess");
        co_return;
    }
    QCoro::Task<> scanNearbyDevices(bool skipSubnetScan) override
    {
        calls << QStringLiteral("scan:%1").arg(skipSubnetScan);
        // The 20 ms pause makes the scan suspend, so its end time differs from its start and the
        // delay check can tell which one the tasks wait for.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (scanFails)
            throw std::runtime_error("scan failed");
        scanEndedAt = clock.elapsed();
    }
    QCoro::Task<> applyAutostart(bool enabled) override
    {
        tasksStartedAt = clock.elapsed();
        calls << QStringLiteral("autostart:%1").arg(enabled);
        co_return;
    }
    QCoro::Task<> purgeExpiredTrash() override
    {
        calls << QStringLiteral("purge");
        co_return;
    }
    void installPowerHandler() override { calls << QStringLiteral("powerHandler"); }
    void markInitialised() override { calls << QStringLiteral("initialised"); }
};

// Builds a container over preferences.json in dir with the startup-task delay cut to 150 ms, so
// the delayed tasks run within the slots' waits.
std::unique_ptr<Container> containerWithSettings(const QTemporaryDir &dir)
{
    auto container = std::make_unique<Container>();
    DeviceSetup setup;
    setup.timings = std::make_shared<Timings>();
    setup.timings->startupTasksDelay = std::chrono::milliseconds(150);
    setUpContainer(*container, dir.filePath(QStringLiteral("preferences.json")), setup);
    return container;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void sequenceInOrder_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        const QStringList head{QStringLiteral("locale"), QStringLiteral("loadLocales"),
                               QStringLiteral("singleInstance"), QStringLiteral("tray"), QStringLiteral("window")};
        const QStringList tail{QStringLiteral("imageCache"), QStringLiteral("platformInfo"),
                               QStringLiteral("dynamicColors")};
        // The show step is the only difference between rows: /startup or -startup keeps the window
        // hidden, while the tray and the later steps still run.
        QTest::newRow("shown") << QStringList{QStringLiteral("-v")}
                               << head + QStringList{QStringLiteral("show")} + tail;
        QTest::newRow("/startup stays hidden, tray still set up")
            << QStringList{QStringLiteral("/startup")} << head + tail;
        QTest::newRow("-startup stays hidden") << QStringList{QStringLiteral("-startup")} << head + tail;
    }

    void sequenceInOrder()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        RecordingServices services(dir.path());
        auto container = await(runStartupSequence(args, services));
        QVERIFY(container);
        QCOMPARE(services.calls, expected);
        // Every row passes the same limit to capImageCache, whatever the arguments.
        QCOMPARE(services.cacheBytes, std::int64_t(314572800));
        QCOMPARE(container->read(argsProvider), args);
        // These values come from the fakes: monitorCount is readPlatformInfo's 2, and the colors
        // are empty because loadDynamicColors returns nullopt.
        QCOMPARE(container->read(deviceInfoProvider).monitorCount, std::optional<std::int64_t>(2));
        QVERIFY(!container->read(dynamicColorsProvider));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("preferences.json"))));
    }

    void runningInstanceTakesOver()
    {
        QTemporaryDir dir;
        RecordingServices services(dir.path());
        services.otherInstanceAnswers = true;
        auto container = await(runStartupSequence({}, services));
        // When the running copy answers, the sequence returns an empty container and stops right
        // after the check, with no tray and no window.
        QVERIFY(!container);
        QCOMPARE(services.calls, QStringList({QStringLiteral("locale"), QStringLiteral("loadLocales"),
                                              QStringLiteral("singleInstance")}));
    }

    // Another live copy holds the store: it is only asked to show itself, and when it does not
    // answer this copy refuses to start; either way nothing of the store is read for writing.
    void storeHeldByAnotherCopy_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("it answers: this copy ends") << true;
        QTest::newRow("it does not answer: this copy refuses") << false;
    }

    void storeHeldByAnotherCopy()
    {
        QFETCH(bool, answers);
        QTemporaryDir dir;
        // This process holds the lock, so the store looks owned by a live copy with this process's
        // pid.
        QLockFile other(dir.filePath(QStringLiteral("preferences.json.lock")));
        QVERIFY(other.tryLock(0));
        RecordingServices services(dir.path());
        services.otherInstanceAnswers = answers;
        std::optional<QString> refusal;
        // A refusal arrives as StoreInUseError, and catching it inside the task gives one bool for
        // both rows.
        const bool ended = await([&]() -> QCoro::Task<bool> {
            try {
                auto container = co_await runStartupSequence({}, services);
                co_return !container;
            } catch (const StoreInUseError &e) {
                refusal = QString::fromUtf8(e.what());
                co_return false;
            }
        }());
        // Only the single-instance check runs: even the locale hooks stay uncalled, and
        // preferences.json is never created.
        QCOMPARE(services.calls, QStringList({QStringLiteral("singleInstance")}));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("preferences.json"))));
        QCOMPARE(ended, answers);
        QCOMPARE(refusal.has_value(), !answers);
        if (refusal) {
            QVERIFY2(refusal->contains(QStringLiteral("already running")), qPrintable(*refusal));
            // The message names the holder's pid, which here is this process's own.
            QVERIFY(refusal->contains(QString::number(QCoreApplication::applicationPid())));
        }
    }

    // The lock of a copy that is gone (a crash) does not keep the next start out; the start holds
    // the lock for as long as its store lives.
    void lockOfAGoneCopyIsTakenOver()
    {
        QTemporaryDir dir;
        // The child exits at once and waitpid reaps it, so its pid names no live process when the
        // lock file is read.
        const pid_t deadPid = ::fork();
        if (deadPid == 0)
            ::_exit(0);
        QVERIFY(deadPid > 0);
        QCOMPARE(::waitpid(deadPid, nullptr, 0), deadPid);
        QFile stale(dir.filePath(QStringLiteral("preferences.json.lock")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Writes the lock file in QLockFile's layout: pid, application name and host name on
        // separate lines. The name and host match this process, so only the dead pid marks the
        // lock stale.
        stale.write(QByteArray::number(deadPid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                    QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();

        RecordingServices services(dir.path());
        auto container = await(runStartupSequence({}, services));
        QVERIFY(container);
        QLockFile second(dir.filePath(QStringLiteral("preferences.json.lock")));
        // While the container lives, its store keeps the lock and another QLockFile cannot take
        // it; releasing the container frees the lock.
        QVERIFY(!second.tryLock(0));
        container.reset();
        QVERIFY(second.tryLock(0));
    }

    void trayFailureIsLoggedAndStartupGoesOn()
    {
        QTemporaryDir dir;
        RecordingServices services(dir.path());
        services.trayFails = true;
        // The tray's exception is caught inside the sequence, which still returns a container and
        // shows the window.
        auto container = await(runStartupSequence({}, services));
        QVERIFY(container);
        QVERIFY(services.calls.contains(QStringLiteral("show")));
    }

    void failingPersistenceEndsStartupBeforeTheWindow()
    {
        QTemporaryDir dir;
        // A regular file named data means data/kestrine cannot be created as a folder, so
        // persistence setup throws.
        QFile blocker(dir.filePath(QStringLiteral("data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
        blocker.close();
        RecordingServices services(dir.filePath(QStringLiteral("data/kestrine")));
        // QCoro's waitFor does not return when the task fails, so the failure is caught inside.
        const bool failed = await([&]() -> QCoro::Task<bool> {
            try {
                co_await runStartupSequence({}, services);
                co_return false;
            } catch (const std::exception &) {
                co_return true;
            }
        }());
        QVERIFY(failed);
        // The failure comes before initWindow is ever called.
        QVERIFY(!services.calls.contains(QStringLiteral("window")));
    }

    void readingOverridesWithoutStartup_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("persistence") << 0 << "persistenceProvider not initialized";
        QTest::newRow("device info") << 1 << "deviceRawInfoProvider not initialized";
        QTest::newRow("dynamic colors") << 2 << "not initialized";
    }

    void readingOverridesWithoutStartup()
    {
        QFETCH(int, which);
        QFETCH(QString, message);
        Container container;
        try {
            // The row's number picks the provider. Each unset provider must throw ProviderError
            // with exactly the row's message.
            if (which == 0)
                container.read(persistenceProvider);
            else if (which == 1)
                container.read(deviceRawInfoProvider);
            else
                container.read(dynamicColorsProvider);
            QFAIL("reading succeeded");
        } catch (const ProviderError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // Providers with defaults still read without startup: args are empty and the home tab is
        // capture.
        QVERIFY(container.read(argsProvider).isEmpty());
        QCOMPARE(container.read(homeTabProvider).state(), HomeTab::capture);
    }

    void firstFrameJobInOrder()
    {
        QTemporaryDir dir;
        auto container = containerWithSettings(dir);
        auto steps = std::make_shared<RecordingSteps>();
        steps->clock.start();
        container->read(homeTabProvider);
        // Moving to gallery first shows that the job puts the home tab back to capture.
        await(container->read(homeTabProvider).dispatch(SetHomeTabAction(HomeTab::gallery)));

        await(onHomeFirstFrame(*container, steps));
        QCOMPARE(container->read(homeTabProvider).state(), HomeTab::capture);
        // These seven steps happen before onHomeFirstFrame's task finishes, and scan:1 means
        // skipSubnetScan is true.
        QCOMPARE(steps->calls,
                 QStringList({QStringLiteral("theme"), QStringLiteral("watchNetwork"), QStringLiteral("startServer"),
                              QStringLiteral("captureAccess"), QStringLiteral("scan:1"), QStringLiteral("powerHandler"),
                              QStringLiteral("initialised")}));
        // autostart and purge come only after the delay, so the slot waits up to 5 s for the list
        // to reach nine entries.
        QTRY_COMPARE_WITH_TIMEOUT(steps->calls.size(), 9, 5000);
        QCOMPARE(steps->calls.mid(7), QStringList({QStringLiteral("autostart:1"), QStringLiteral("purge")}));
        // The tasks wait the whole delay after the scan's end.
        QVERIFY2(steps->tasksStartedAt - steps->scanEndedAt >= 140,
                 qPrintable(QString::number(steps->tasksStartedAt - steps->scanEndedAt)));
    }

    void serverFailureShowsSnackbarAndJobGoesOn()
    {
        QTemporaryDir dir;
        auto container = containerWithSettings(dir);
        auto steps = std::make_shared<RecordingSteps>();
        steps->serverFails = true;
        await(onHomeFirstFrame(*container, steps));
        // The server's exception text becomes the snackbar, placed right after startServer, and
        // captureAccess still follows.
        QCOMPARE(steps->calls.mid(2, 3),
                 QStringList({QStringLiteral("startServer"), QStringLiteral("snackbar:port in use"),
                              QStringLiteral("captureAccess")}));
    }

    void unmountedHomeSkipsUserFacingSteps()
    {
        QTemporaryDir dir;
        auto container = containerWithSettings(dir);
        auto steps = std::make_shared<RecordingSteps>();
        steps->serverFails = true;
        steps->mounted = false;
        await(onHomeFirstFrame(*container, steps));
        // With the home not mounted, the snackbar, capture access and markInitialised are skipped.
        // The server, scan and power handler still run, and the server failure goes unshown.
        QCOMPARE(steps->calls,
                 QStringList({QStringLiteral("theme"), QStringLiteral("watchNetwork"), QStringLiteral("startServer"),
                              QStringLiteral("scan:1"), QStringLiteral("powerHandler")}));
    }

    void failedScanSchedulesNoTasksButInstallsPowerHandler()
    {
        QTemporaryDir dir;
        auto container = containerWithSettings(dir);
        auto steps = std::make_shared<RecordingSteps>();
        steps->scanFails = true;
        await(onHomeFirstFrame(*container, steps));
        QCOMPARE(
            steps->calls.mid(steps->calls.size() - 3),
            QStringList({QStringLiteral("scan:1"), QStringLiteral("powerHandler"), QStringLiteral("initialised")}));
        // 400 ms is well past the 150 ms delay, so a purge would have shown up by now if a failed
        // scan still scheduled it.
        QTest::qWait(400);
        QVERIFY(!steps->calls.contains(QStringLiteral("purge")));
    }

    void androidOnlySteps()
    {
        QTemporaryDir dir;
        // The job empties the temporary folder on Android: point it at a folder of this test's own.
        QTemporaryDir temp;
        const QByteArray realTemp = qgetenv("TMPDIR");
        // temp was created before TMPDIR changed, so it lies in the real temporary folder, and the
        // job then treats it as the temporary folder to empty.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        QFile(temp.filePath(QStringLiteral("old.tmp"))).open(QIODevice::WriteOnly);
        QVERIFY(QDir(temp.path()).mkdir(QStringLiteral("sub")));
        auto container = containerWithSettings(dir);
        auto steps = std::make_shared<RecordingSteps>();
        // Runs as Android whatever the host platform is, which adds refreshRate and the
        // temporary-folder cleanup and leaves out autostart.
        await(runFirstFrameStartup(*container, steps, Platform::android));
        // The refresh-rate failure is only logged.
        QCOMPARE(steps->calls.mid(0, 3),
                 QStringList({QStringLiteral("theme"), QStringLiteral("refreshRate"), QStringLiteral("watchNetwork")}));
        QTRY_VERIFY_WITH_TIMEOUT(steps->calls.contains(QStringLiteral("purge")), 5000);
        // No autostart off the desktop.
        QVERIFY(!steps->calls.join(QLatin1Char(',')).contains(QStringLiteral("autostart")));
        // Files go, folders stay.
        QVERIFY(!QFile::exists(temp.filePath(QStringLiteral("old.tmp"))));
        QVERIFY(QFileInfo(temp.filePath(QStringLiteral("sub"))).isDir());
        // TMPDIR is put back as it was found, or unset again if it had no value.
        if (realTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", realTemp);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
