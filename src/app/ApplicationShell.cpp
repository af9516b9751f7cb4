#include "app/ApplicationShell.h"

#include "app/DesktopShell.h"
#include "app/FirstFrameJob.h"
#include "app/PlatformCapture.h"

#include "core/identity/Identity.h"
#include "core/prefs/StoreLock.h"
#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"
#include "network/server/ServerNotifier.h"
#include "network/server/SingleInstance.h"
#include "i18n/I18nProviders.h"
#include "i18n/LocaleSettings.h"
#include "i18n/StartupLocale.h"
#include "i18n/TranslationProvider.h"
#include "platform/keys/PlatformKeyProtectors.h"
#include "platform/capture/CaptureCalls.h"
#include "platform/capture/LinuxCaptureChannel.h"
#include "platform/capture/PngEncoder.h"
#include "platform/system/PlatformInfo.h"
#include "ui/gallery/GalleryImages.h"
#include "ui/home/HomeViewModel.h"
#include "ui/viewer/actions/ImageActionServices.h"
#include "ui/shell/UiShell.h"
#include "core/prefs/Settings.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace kestrine {

ApplicationShell::ApplicationShell(QStringList args, QObject *parent)
    : QObject(parent), m_args(std::move(args)), m_localeSettings(std::make_shared<LocaleSettings>()),
      m_captureChannel(std::make_shared<LinuxCaptureChannel>()),
      m_desktop(std::make_shared<DesktopShell>(*m_localeSettings, DesktopShell::Environment::system()))
{
}

ApplicationShell::~ApplicationShell()
{
    // Start-up may still wait (the program quits before it is done): it ends first, while all it
    // touches on its way out is here.
    m_stop.stop();
    // The window may still hold bindings into the container's notifiers: close it first.
    if (m_window)
        delete m_window.data();
    m_container.reset();
}

void ApplicationShell::start()
{
    QTimer::singleShot(0, this, [this] { startUp(); });
}

QCoro::Task<> ApplicationShell::startUp()
{
    try {
        m_container = co_await runStartupSequence(m_args, *this);
        if (!m_container) {
            QCoreApplication::exit(0);
            co_return;
        }
        m_container->overrideWith(localeSettingsProvider, m_localeSettings);
        m_container->overrideWith(desktopIntegrationProvider, std::static_pointer_cast<DesktopIntegration>(m_desktop));
        m_desktop->attachContainer(*m_container);
        m_container->overrideWith(screenCaptureProvider,
                                  makeScreenCaptureCall(m_captureChannel,
                                                        std::make_shared<UnavailableChannel>(QStringLiteral("macOS capture"))));
        connect(&m_container->read(serverProvider).routes(), &ServerRoutes::showRequested, m_desktop.get(),
                &DesktopShell::showAndFocusWindow);
        installImageActions();
        m_container->read(galleryImagesProvider).setCacheBytes(static_cast<qsizetype>(m_imageCacheBytes));
        if (m_ui)
            m_ui->attach(*m_container, [desktop = m_desktop] { desktop->showAndFocusWindow(); });
        watchFirstFrame();
    } catch (const StoppedError &) {
        // The program is quitting during start-up: nothing is left to start.
    } catch (const StoreInUseError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        QCoreApplication::exit(kExitStoreInUse);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Kestrine could not start: %s\n", e.what());
        QCoreApplication::exit(1);
    }
}

QString ApplicationShell::appDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QCoro::Task<PersistenceHooks> ApplicationShell::persistenceHooks()
{
    PersistenceHooks hooks;
    installLocaleHooks(hooks, *m_localeSettings);
    m_keyProtectorSource = PlatformKeyProtectors::forDesktop(appDataPath());
    KeyProtectors found = co_await m_keyProtectorSource->findProtectors();
    m_keyProtectors = std::make_shared<KeyProtectors>(std::move(found));
    hooks.keyProtectors = m_keyProtectors;
    hooks.keyProtectorSource = m_keyProtectorSource;
    hooks.ensureIdentity = [protectors = m_keyProtectors](PersistenceService &p) { ensureIdentity(p, *protectors); };
    co_return hooks;
}

QCoro::Task<> ApplicationShell::loadStartupLocales()
{
    // Every screen reads its texts through the provider, so it is in place before the window loads.
    (new TranslationProvider(*m_localeSettings, this))->install(m_engine);
    co_await installStartupPluralRules(*m_localeSettings);
}

QCoro::Task<bool> ApplicationShell::askRunningInstanceToShow(const PersistenceService &persistence)
{
    // Without the private key there is no client certificate to show the running copy: the request
    // fails and start-up goes on.
    const SecurityContextReading reading = readSecurityContext(persistence, *m_keyProtectors);
    if (reading.lock)
        throw IdentityLockedError(*reading.lock);
    const Timings timings;
    co_return co_await kestrine::askRunningInstanceToShow(reading.identity, persistence.port(), timings, m_stop);
}

QCoro::Task<> ApplicationShell::initTray()
{
    m_desktop->initTray();
    co_return;
}

void ApplicationShell::initWindow(PersistenceService &persistence)
{
    // The stored theme from the first frame on; the shell follows the settings once they exist.
    const SettingsState settings = loadSettings(persistence);
    ThemeInputs theme;
    theme.mode = settings.themeMode;
    theme.primaryColor = settings.primaryColor;
    theme.locale = m_localeSettings->currentLocale();
    theme.systemDark = desktopPrefersDark();
    m_ui = std::make_unique<UiShell>(m_engine, theme);
    m_window = m_ui->loadWindow();
    m_captureChannel->setMainWindow(m_window);
    m_desktop->initWindow(m_window, persistence);
}

void ApplicationShell::showWindow()
{
    if (m_window->visibility() == QWindow::Minimized)
        m_window->showNormal();
    else
        m_window->show();
    // Keys reach the window only once it has the input focus (with no window manager, as under
    // a bare X server, nothing else gives it).
    m_window->requestActivate();
}

void ApplicationShell::terminate() { m_desktop->terminate(); }

// Qt Quick never draws from QPixmapCache: the budget goes to the gallery's own picture caches.
void ApplicationShell::capImageCache(std::int64_t bytes) { m_imageCacheBytes = bytes; }

void ApplicationShell::installImageActions()
{
    auto services = std::make_shared<ImageActionServices>(defaultImageActionServices());
    services->copyImage = [channel = m_captureChannel](QString path) { return copyImage(*channel, std::move(path)); };
    services->encodePng = [](const QImage &image) { return encodeScreenPng(image, 4); };
    m_container->overrideWith(imageActionServicesProvider, services);
}

QCoro::Task<DeviceInfo> ApplicationShell::readPlatformInfo() { co_return kestrine::readPlatformInfo(); }

QCoro::Task<std::optional<DynamicColors>> ApplicationShell::loadDynamicColors() { co_return kestrine::loadDynamicColors(); }

void ApplicationShell::watchFirstFrame()
{
    const auto runJob = [this] {
        runDetached(loggers::init, QStringLiteral("First-frame job failed"),
                    [&container = *m_container,
                     steps = std::make_shared<FirstFrameJob>(*m_container, m_window, m_ui.get(), m_desktop)] {
                        return onHomeFirstFrame(container, steps);
                    });
    };
    // A window started hidden (autostart) draws no frame until it is opened, but the server and
    // discovery must run from the start: the job then follows start-up directly.
    if (!m_window->isVisible()) {
        QTimer::singleShot(0, this, runJob);
        return;
    }
    // frameSwapped comes from the render thread, queued: several frames may be queued before the
    // first one is handled here, so a disconnect in the slot comes too late. A single-shot
    // connection is broken when the signal is emitted, so only the first frame is ever queued.
    connect(m_window, &QQuickWindow::frameSwapped, this, runJob, Qt::SingleShotConnection);
}

} // namespace kestrine
