/*
 * Runs the program's start-up in two stages. runStartupSequence takes the store lock and defers to
 * a running instance when the store is in use. It then opens persistence, sets up the window on
 * desktop and returns a container seeded with persistence, key protectors, platform info,
 * arguments and colours. After the home page's first frame, onHomeFirstFrame selects the capture
 * tab and runs runFirstFrameStartup. That starts the server, scans for devices and schedules
 * runStartupTasks after a configured delay.
 */
#include "core/startup/Startup.h"

#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"
#include "core/startup/Logging.h"
#include "core/identity/SecurityProvider.h"
#include "core/state/Timings.h"
#include "core/prefs/StoreLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace kestrine {

bool startsHidden(const QStringList &args)
{
    // Either spelling marks a launch that keeps the window hidden.
    return args.contains(QStringLiteral("/startup")) || args.contains(QStringLiteral("-startup"));
}

QCoro::Task<std::unique_ptr<Container>> runStartupSequence(QStringList args, StartupServices &services,
                                                           Platform platform)
{
    logging::setRootLevel(logging::levelFromArgs(args));
    // The FileDto codec is bound at compile time (RecordCodec<FileDto>), so nothing is registered here.

    // The lock comes first: only its holder may write the store or anything beside it.
    const QString appDataPath = services.appDataPath();
    std::shared_ptr<StoreLock> lock;
    std::exception_ptr storeInUse;
    // The error is kept so it can be rethrown only after the hooks are awaited and a running
    // instance has had a chance to answer.
    try {
        lock = StoreLock::acquire(appDataPath);
    } catch (const StoreInUseError &) {
        storeInUse = std::current_exception();
    }
    const PersistenceHooks hooks = co_await services.persistenceHooks();
    if (storeInUse) {
        // Another copy writes this store. It may be asked to show itself (its port and identity
        // are only read here); if it does not answer, this copy must not run beside it.
        if (isDesktop(platform)) {
            const PersistenceService reader(
                PreferencesStore::open(QDir(appDataPath).filePath(QStringLiteral("preferences.json"))));
            bool shown = false;
            try {
                shown = co_await services.askRunningInstanceToShow(reader);
            } catch (const std::exception &) {
            }
            if (shown)
                co_return std::unique_ptr<Container>{};
        }
        // Mobile platforms rethrow at once. Desktop rethrows when the running copy did not show
        // itself or failed to answer.
        std::rethrow_exception(storeInUse);
    }
    std::shared_ptr<PersistenceService> persistence = initPersistence(appDataPath, hooks);
    persistence->holdLock(std::move(lock));

    co_await services.loadStartupLocales();

    if (isDesktop(platform)) {
        bool anotherInstanceShown = false;
        try {
            // Asked again even after the lock was taken normally. If another instance answers
            // here, this one ends with an empty container.
            anotherInstanceShown = co_await services.askRunningInstanceToShow(*persistence);
        } catch (const std::exception &) {
            // No instance answered: this one goes on.
        }
        if (anotherInstanceShown)
            co_return std::unique_ptr<Container>{};
        try {
            co_await services.initTray();
        } catch (const std::exception &e) {
            loggers::init.warning(QStringLiteral("Initializing tray failed: %1").arg(QString::fromUtf8(e.what())));
        }
        services.initWindow(*persistence);
        if (!startsHidden(args))
            services.showWindow();
    }

    // 300 MiB: 314,572,800 = 300 × 1024 × 1024.
    services.capImageCache(kImageCacheBytes);

    auto container = std::make_unique<Container>();
    container->overrideWith(persistenceProvider, persistence);
    // Key protector overrides are set only when the hooks supply them.
    if (hooks.keyProtectors)
        container->overrideWith(keyProtectorsProvider, hooks.keyProtectors);
    if (hooks.keyProtectorSource)
        container->overrideWith(keyProtectorSourceProvider, hooks.keyProtectorSource);
    container->overrideWith(deviceRawInfoProvider, std::make_shared<DeviceInfo>(co_await services.readPlatformInfo()));
    container->overrideWith(argsProvider, std::make_shared<QStringList>(args));
    container->overrideWith(dynamicColorsProvider,
                            std::make_shared<std::optional<DynamicColors>>(co_await services.loadDynamicColors()));
    co_return container;
}

QCoro::Task<> onHomeFirstFrame(Container &container, std::shared_ptr<FirstFrameSteps> steps, Platform platform)
{
    // Selected before any step runs, so the tab is set even when start-up fails.
    co_await container.read(homeTabProvider).dispatch(SetHomeTabAction(HomeTab::capture));
    try {
        co_await runFirstFrameStartup(container, steps, platform);
    } catch (const std::exception &e) {
        // The start-up tasks are not scheduled after a failed step; the power handler and the
        // home page's initialised state still follow, so the program keeps reacting to sleep.
        loggers::init.warning(QStringLiteral("First-frame start-up failed"), QString::fromUtf8(e.what()));
    }
    // These run whether or not the steps succeeded; markInitialised runs only while the page is
    // mounted.
    steps->installPowerHandler();
    if (steps->isMounted())
        steps->markInitialised();
}

QCoro::Task<> runFirstFrameStartup(Container &container, std::shared_ptr<FirstFrameSteps> steps, Platform platform)
{
    steps->applyThemeToSystem();
    if (isPlatformIn({Platform::android}, platform)) {
        try {
            co_await steps->requestHighRefreshRate();
        } catch (const std::exception &e) {
            loggers::init.warning(QStringLiteral("Setting high refresh rate failed"), QString::fromUtf8(e.what()));
        }
    }
    steps->watchNetwork();
    try {
        // A server that fails to start does not stop the remaining steps. The error reaches the
        // user only while the page is still mounted.
        co_await steps->startServerFromSettings();
    } catch (const std::exception &e) {
        if (steps->isMounted())
            steps->showErrorSnackbar(QString::fromUtf8(e.what()));
    }
    if (isMobile(platform))
        clearTemporaryFiles(container, platform);
    if (steps->isMounted())
        co_await steps->ensureCaptureAccess();
    co_await steps->scanNearbyDevices(true);

    const auto delay = container.read(timingsProvider).startupTasksDelay;
    // The container is the timer's context object, so Qt skips the call if the container is
    // destroyed first; the lambda's reference capture depends on that.
    QTimer::singleShot(delay, &container, [&container, steps, platform] {
        runDetached(loggers::init, QStringLiteral("Start-up tasks failed"),
                    [&container, steps, platform] { return runStartupTasks(container, steps, platform); });
    });
}

QCoro::Task<> runStartupTasks(Container &container, std::shared_ptr<FirstFrameSteps> steps, Platform platform)
{
    if (isDesktop(platform))
        co_await steps->applyAutostart(container.read(settingsProvider).state().autostart);
    co_await steps->purgeExpiredTrash();
}

void clearTemporaryFiles(Container &container, Platform platform)
{
    if (!isMobile(platform))
        return;
    const QString tempPath = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // An empty path means Qt found no writable temporary location; this is reported and nothing is
    // deleted.
    if (tempPath.isEmpty()) {
        container.report(QStringLiteral("Failed to get temporary directory: no temporary location"));
        return;
    }
    const auto entries = QDir(tempPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    for (const QFileInfo &entry : entries) {
        QFile file(entry.absoluteFilePath());
        // A failed removal is reported and the loop goes on with the next file.
        if (!file.remove())
            container.report(QStringLiteral("Failed to delete file: %1").arg(file.errorString()));
    }
}

} // namespace kestrine
