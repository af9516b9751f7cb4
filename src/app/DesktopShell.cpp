#include "app/DesktopShell.h"

#include "app/ExitAnnouncement.h"
#include "app/PowerEvents.h"
#include "app/WindowWatcher.h"

#include "network/discovery/DiscoveryService.h"
#include "network/discovery/NearbyDevices.h"

#include "core/desktop/FirewallPorts.h"
#include "core/startup/Logging.h"
#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"
#include "i18n/LocaleSettings.h"
#include "platform/autostart/AutostartEntry.h"
#include "platform/capture/DesktopCalls.h"
#include "platform/firewall/UfwFirewall.h"
#include "platform/power/LogindSleepMonitor.h"
#include "platform/tray/TrayIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>

namespace kestrine {

namespace {
QList<QRectF> screenRectangles()
{
    QList<QRectF> rectangles;
    for (const QScreen *screen : QGuiApplication::screens())
        rectangles.append(QRectF(screen->geometry()));
    return rectangles;
}

QSizeF primaryWorkArea()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        throw std::runtime_error("There is no display to show the window on");
    const QRect available = primary->availableGeometry();
    return QSizeF(available.isEmpty() ? primary->size() : available.size());
}
} // namespace

DesktopShell::Environment DesktopShell::Environment::system()
{
    Environment env;
    env.exit = [](int code) { QCoreApplication::exit(code); };
    env.trayAvailable = &TrayIcon::isAvailable;
    env.systemBus = [] { return QDBusConnection::systemBus(); };
    env.commandRunner = std::make_shared<ProcessRunner>();
    env.firewallTools = findFirewallTools;
    env.executablePath = QCoreApplication::applicationFilePath();
    env.autostartFolder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("autostart"));
    return env;
}

DesktopShell::DesktopShell(LocaleSettings &locale, Environment environment)
    : m_locale(locale), m_env(std::move(environment)),
      m_autostart(std::make_unique<AutostartEntry>(m_env.autostartFolder, m_env.executablePath)),
      m_firewall(std::make_unique<UfwFirewall>(m_env.commandRunner, m_env.firewallTools))
{
    connect(&m_locale, &LocaleSettings::currentLocaleChanged, this, [this] { rebuildTray(); });
    // The session manager ends the session with a quit request: that goes the terminate way too.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

DesktopShell::~DesktopShell()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool DesktopShell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        terminate();
        return true;
    }
    return false;
}

void DesktopShell::initTray()
{
    m_tray = std::make_unique<TrayIcon>(QIcon(QStringLiteral(":/kestrine/img/menubar-128.png")),
                                        m_locale.currentTranslations()->appTitle());
    rebuildTray();
    connect(m_tray.get(), &TrayIcon::iconTriggered, this, &DesktopShell::showAndFocusWindow);
    connect(m_tray.get(), &TrayIcon::entryChosen, this, [this](TrayEntry entry) {
        if (entry == TrayEntry::open)
            showAndFocusWindow();
        else
            quitApplication();
    });
    if (!m_env.trayAvailable())
        loggers::trayHelper.warning(QStringLiteral("Failed to init tray"),
                                    QStringLiteral("No system tray is available; the icon shows once one starts"));
    m_tray->show();
}

void DesktopShell::rebuildTray()
{
    if (!m_tray)
        return;
    const auto texts = m_locale.currentTranslations();
    m_tray->setTexts(texts->tray().show(), texts->tray().quit(),
                     QLocale(localeTag(m_locale.currentLocale())).textDirection());
}

bool DesktopShell::trayAvailable() const { return m_tray && m_tray->isVisible() && m_env.trayAvailable(); }

void DesktopShell::initWindow(QWindow *window, PersistenceService &persistence)
{
    m_window = window;
    m_persistence = &persistence;
    m_windowBounds = std::make_shared<WindowBoundsStore>(persistence, screenRectangles);
    initWindowBounds(*window, *m_windowBounds, primaryWorkArea(), [](QWindow &w) { centerWindowOnPrimary(&w); });
    QIcon icon;
    for (const int size : {256, 512, 1024})
        icon.addFile(QStringLiteral(":/kestrine/img/app_icon-%1.png").arg(size), QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
    m_watcher = std::make_unique<WindowWatcher>(window, m_windowBounds, [this] { handleWindowClose(); });
}

void DesktopShell::attachContainer(Container &container) { m_container = &container; }

void DesktopShell::installPowerHandler()
{
    if (m_sleepMonitor)
        return;
    m_sleepMonitor = std::make_unique<LogindSleepMonitor>(m_env.systemBus());
    if (!m_sleepMonitor->watch()) {
        loggers::trayHelper.warning(QStringLiteral("Sleep and wake-up are not watched"),
                                    QStringLiteral("No system bus to hear logind on"));
        return;
    }
    connect(m_sleepMonitor.get(), &LogindSleepMonitor::powerEvent, this, &DesktopShell::onPowerEvent);
    loggers::trayHelper.fine(QStringLiteral("Listening for sleep and wake-up"));
    runDetached(loggers::trayHelper, QStringLiteral("Could not take the sleep lock"),
                [monitor = m_sleepMonitor.get()] { return monitor->takeSleepLock(); });
}

void DesktopShell::terminate() { onPowerEvent(QStringLiteral("terminate_app")); }

void DesktopShell::onPowerEvent(const QString &event)
{
    PowerActions actions;
    actions.announceExit = [this] { return announceExit(); };
    actions.recheckAfterWake = [this]() -> QCoro::Task<> {
        if (m_container)
            co_await m_container->read(discoveryServiceProvider).recheckAfterWake();
    };
    actions.releaseSleepLock = [this] {
        if (m_sleepMonitor)
            m_sleepMonitor->releaseSleepLock();
    };
    actions.takeSleepLock = [this]() -> QCoro::Task<> {
        if (m_sleepMonitor)
            co_await m_sleepMonitor->takeSleepLock();
    };
    actions.quitApplication = [this] { quitApplication(); };
    runDetached(loggers::trayHelper, QStringLiteral("Handling the power event \"%1\" failed").arg(event),
                [event, actions] { return handlePowerEvent(event, actions); });
}

QCoro::Task<> DesktopShell::announceExit()
{
    // Before the container exists nobody has heard of this device yet.
    if (!m_container)
        co_return;
    co_await announceWithin([this] { return m_container->read(nearbyDevicesProvider).announceExit(); },
                            m_env.announceLimit);
}

void DesktopShell::showAndFocusWindow()
{
    if (!m_window)
        return;
    if (m_window->visibility() == QWindow::Minimized)
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

bool DesktopShell::isWindowVisible() const { return m_window && m_window->isVisible(); }

void DesktopShell::hideWindow()
{
    if (m_window)
        m_window->hide();
}

bool DesktopShell::closeToTray() const
{
    if (m_container)
        return m_container->read(settingsProvider).state().closeToTray;
    return m_persistence && m_persistence->get(settings::closeToTray);
}

void DesktopShell::handleWindowClose()
{
    try {
        if (m_watcher)
            m_watcher->saveGeometry();
    } catch (const std::exception &e) {
        // The geometry is lost, but closing still has to do what the user asked.
        loggers::windowWatcher.warning(QStringLiteral("Failed to close window"), QString::fromUtf8(e.what()));
    }
    // Whether a tray shows the icon is asked now: trays come and go while the program runs, and
    // hiding without one would leave the user no way back to the window.
    if (closeToTray() && trayAvailable())
        hideWindow();
    else
        quitApplication();
}

void DesktopShell::quitApplication()
{
    if (m_quitting)
        return;
    m_quitting = true;
    runDetached(loggers::init, QStringLiteral("Quitting failed"), [this] { return quitSteps(); });
}

QCoro::Task<> DesktopShell::quitSteps()
{
    // Hidden, not deleted: this may run inside the tray menu's own handler.
    if (m_tray)
        m_tray->hide();
    co_await announceExit();
    m_env.exit(0);
}

QCoro::Task<bool> DesktopShell::applyAutostart(bool enable) { co_return m_autostart->apply(enable); }

QCoro::Task<FirewallOutcome> DesktopShell::addFirewallRules(QString portText, QString multicastText)
{
    const FirewallPorts ports = firewallPorts(portText, multicastText);
    co_return co_await m_firewall->addRules(ports);
}

} // namespace kestrine
