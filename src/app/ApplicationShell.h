#pragma once

#include "core/state/Container.h"
#include "core/startup/Startup.h"

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

namespace kestrine {

struct KeyProtectors;
class PlatformKeyProtectors;
class DesktopShell;
class LinuxCaptureChannel;
class LocaleSettings;
class UiShell;

// Owns the window and the state container, and supplies start-up with what it needs of the
// desktop. main() only constructs it and runs the event loop.
class ApplicationShell : public QObject, public StartupServices {
    Q_OBJECT
public:
    explicit ApplicationShell(QStringList args, QObject *parent = nullptr);
    ~ApplicationShell() override;

    // Runs start-up on the event loop; the process ends with 0 when another instance took over
    // and with 1 when start-up fails.
    void start();

    QString appDataPath() override;
    QCoro::Task<PersistenceHooks> persistenceHooks() override;
    QCoro::Task<> loadStartupLocales() override;
    QCoro::Task<bool> askRunningInstanceToShow(const PersistenceService &persistence) override;
    QCoro::Task<> initTray() override;
    void initWindow(PersistenceService &persistence) override;
    void showWindow() override;
    void capImageCache(std::int64_t bytes) override;
    QCoro::Task<DeviceInfo> readPlatformInfo() override;
    QCoro::Task<std::optional<DynamicColors>> loadDynamicColors() override;

    // SIGTERM, SIGINT, SIGHUP: announce the exit and end with 0.
    void terminate();

private:
    QCoro::Task<> startUp();
    void watchFirstFrame();
    void installImageActions();

    QStringList m_args;
    // Ends what start-up still waits on when the shell goes.
    StopSource m_stop;
    // Start-up applies the stored locale before the container exists; the container then takes
    // over this same instance. Declared
    // before the engine, which still evaluates bindings into it while it is torn down.
    std::shared_ptr<LocaleSettings> m_localeSettings;
    // The key stores, asked at start-up and again by the container when the one that protected the
    // key was away. Destroying them cancels a request that still waits (the program may be told to
    // quit during that wait): the shell holds them until the container has them too.
    std::shared_ptr<PlatformKeyProtectors> m_keyProtectorSource;
    std::shared_ptr<KeyProtectors> m_keyProtectors;
    // Grabs for the remote capture job; centres the window it is given.
    std::shared_ptr<LinuxCaptureChannel> m_captureChannel;
    // What start-up allows the decoded pictures; given to the gallery's caches once they exist.
    std::int64_t m_imageCacheBytes = kImageCacheBytes;
    // Outlives the engine, whose context properties point into it (members go in reverse order).
    std::unique_ptr<UiShell> m_ui;
    QQmlApplicationEngine m_engine;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<Container> m_container;
    // Tray, window geometry, closing and quitting, power events, autostart, firewall. Goes before
    // the application object, which would crash on a tray icon left to it.
    std::shared_ptr<DesktopShell> m_desktop;
};

} // namespace kestrine
