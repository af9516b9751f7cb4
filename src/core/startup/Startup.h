#pragma once

#include "core/state/Container.h"
#include "core/records/DeviceInfo.h"
#include "core/startup/Platform.h"
#include "core/prefs/PersistenceService.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kestrine {

// What start-up needs from the subsystems above the core; the program supplies the real ones,
// tests supply recording fakes.
class StartupServices {
public:
    virtual ~StartupServices() = default;
    virtual QString appDataPath() = 0;
    // May wait (bounded) for the user's key store before it answers.
    virtual QCoro::Task<PersistenceHooks> persistenceHooks() = 0;
    // Loads the texts of every locale except en and de, one after the other.
    virtual QCoro::Task<> loadStartupLocales() = 0;
    // Asks an instance that already runs to show itself; true when it accepted.
    virtual QCoro::Task<bool> askRunningInstanceToShow(const PersistenceService &persistence) = 0;
    virtual QCoro::Task<> initTray() = 0;
    virtual void initWindow(PersistenceService &persistence) = 0;
    virtual void showWindow() = 0;
    virtual void capImageCache(std::int64_t bytes) = 0;
    virtual QCoro::Task<DeviceInfo> readPlatformInfo() = 0;
    virtual QCoro::Task<std::optional<DynamicColors>> loadDynamicColors() = 0;
};

inline constexpr std::int64_t kImageCacheBytes = 314'572'800;

// The container, or none when another instance took over and this process should end with 0.
// Throws StoreInUseError when another copy holds the preferences store and did not take over.
QCoro::Task<std::unique_ptr<Container>> runStartupSequence(QStringList args, StartupServices &services,
                                                           Platform platform = buildPlatform());

bool startsHidden(const QStringList &args);

// The steps of the home page's first-frame job that belong to other subsystems.
class FirstFrameSteps {
public:
    virtual ~FirstFrameSteps() = default;
    virtual void applyThemeToSystem() = 0;
    virtual QCoro::Task<> requestHighRefreshRate() = 0;
    virtual void watchNetwork() = 0;
    virtual QCoro::Task<> startServerFromSettings() = 0;
    virtual bool isMounted() = 0;
    virtual void showErrorSnackbar(const QString &text) = 0;
    virtual QCoro::Task<> ensureCaptureAccess() = 0;
    virtual QCoro::Task<> scanNearbyDevices(bool skipSubnetScan) = 0;
    virtual QCoro::Task<> applyAutostart(bool enabled) = 0;
    virtual QCoro::Task<> purgeExpiredTrash() = 0;
    virtual void installPowerHandler() = 0;
    virtual void markInitialised() = 0;
};

QCoro::Task<> onHomeFirstFrame(Container &container, std::shared_ptr<FirstFrameSteps> steps,
                               Platform platform = buildPlatform());
QCoro::Task<> runFirstFrameStartup(Container &container, std::shared_ptr<FirstFrameSteps> steps, Platform platform);
QCoro::Task<> runStartupTasks(Container &container, std::shared_ptr<FirstFrameSteps> steps, Platform platform);

// Empties the temporary folder on Android and iOS (files only, links and folders stay); failures
// are container messages.
void clearTemporaryFiles(Container &container, Platform platform);

} // namespace kestrine
