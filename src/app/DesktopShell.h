#pragma once

#include "core/desktop/DesktopIntegration.h"
#include "core/desktop/WindowBounds.h"
#include "platform/firewall/UfwFirewall.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrine {

class AutostartEntry;
class LocaleSettings;
class LogindSleepMonitor;
class PersistenceService;
class TrayIcon;
class WindowWatcher;

// The desktop around the window: tray, window geometry and close handling, quitting, sleep and
// termination, autostart and the firewall. Start-up calls its steps in order (initTray,
// initWindow, attachContainer, installPowerHandler); the pages reach it as DesktopIntegration.
class DesktopShell : public QObject, public DesktopIntegration {
    Q_OBJECT
public:
    // What it touches outside the program; tests replace parts of it.
    struct Environment {
        std::function<void(int)> exit;
        std::function<bool()> trayAvailable;
        std::function<QDBusConnection()> systemBus;
        std::shared_ptr<CommandRunner> commandRunner;
        std::function<FirewallTools()> firewallTools;
        // Read once, at start: after an upgrade replaced the binary it can no longer be read.
        QString executablePath;
        QString autostartFolder;
        std::chrono::milliseconds announceLimit{1000};

        static Environment system();
    };

    DesktopShell(LocaleSettings &locale, Environment environment);
    ~DesktopShell() override;

    // Shows the tray icon; without a tray a warning, and the icon waits for one.
    void initTray();
    // Bounds as saved or by default, then the watcher that saves them and handles closing.
    void initWindow(QWindow *window, PersistenceService &persistence);
    // From here on quitting announces the exit and the settings decide about closing.
    void attachContainer(Container &container);
    // Sleep and wake-up from logind, with the sleep lock held while running.
    void installPowerHandler();
    // SIGTERM, SIGINT, SIGHUP or the session's end: announce and quit, whatever close-to-tray says.
    void terminate();

    QCoro::Task<bool> applyAutostart(bool enable) override;
    QCoro::Task<FirewallOutcome> addFirewallRules(QString portText, QString multicastText) override;
    void rebuildTray() override;
    bool trayAvailable() const override;
    bool isWindowVisible() const override;
    void showAndFocusWindow() override;
    void hideWindow() override;
    void handleWindowClose() override;
    void quitApplication() override;

    TrayIcon *tray() const { return m_tray.get(); }
    WindowBoundsStore *windowBounds() const { return m_windowBounds.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> quitSteps();
    QCoro::Task<> announceExit();
    void onPowerEvent(const QString &event);
    bool closeToTray() const;

    LocaleSettings &m_locale;
    Environment m_env;
    std::unique_ptr<TrayIcon> m_tray;
    QPointer<QWindow> m_window;
    PersistenceService *m_persistence = nullptr;
    std::shared_ptr<WindowBoundsStore> m_windowBounds;
    std::unique_ptr<WindowWatcher> m_watcher;
    Container *m_container = nullptr;
    std::unique_ptr<AutostartEntry> m_autostart;
    std::unique_ptr<UfwFirewall> m_firewall;
    std::unique_ptr<LogindSleepMonitor> m_sleepMonitor;
    bool m_quitting = false;
};

} // namespace kestrine
