/*
 * Captures this device's own screen into the gallery and opens the captures it made. The capture
 * checks access, hides a visible window and waits for it to leave, reserves a file and grabs into
 * it, and brings the window back. It then records the file in the gallery and shows it.
 * WindowComesBack is the guard that restores the window on every exit from the coroutine.
 */
#include "ui/capture/LocalCapture.h"

#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"

#include "network/NetworkUiHooks.h"
#include "network/capture/RemoteCapture.h"

#include "i18n/I18nProviders.h"

#include "core/desktop/DesktopIntegration.h"
#include "core/gallery/GalleryStore.h"
#include "core/startup/Logging.h"
#include "core/state/CoreProviders.h"
#include "core/state/Timings.h"

#include <QFile>
#include <QFileInfo>

namespace kestrine {

namespace {

constexpr Logger log{"CapturePage"};
const QString kThisDeviceTag = QStringLiteral("this_device");

// Shows the window again when it leaves scope, however the capture ends.
class WindowComesBack {
public:
    WindowComesBack(DesktopIntegration &desktop, bool wasVisible) : m_desktop(desktop), m_pending(wasVisible) {}
    ~WindowComesBack() { now(); }
    WindowComesBack(const WindowComesBack &) = delete;
    WindowComesBack &operator=(const WindowComesBack &) = delete;

    void now()
    {
        // std::exchange clears the flag, so an explicit call followed by the destructor shows the
        // window only once. A window that was hidden to begin with is never shown.
        if (std::exchange(m_pending, false))
            m_desktop.showAndFocusWindow();
    }

private:
    DesktopIntegration &m_desktop;
    bool m_pending;
};

} // namespace

void openThisDeviceCaptures(const UiContext &ui)
{
    GalleryItems own;
    for (const GalleryItem &item : ui.container.read(galleryProvider).state()) {
        // Only items that are not deleted and have no sender fingerprint belong to this device;
        // the viewer opens on the first of them.
        if (!item.whenDeleted && !item.fingerprint)
            own << item;
    }
    ui.container.read(networkUiHooksProvider).openImageViewer(own, 0, kThisDeviceTag);
}

QCoro::Task<> captureThisDevice(const UiContext &ui, QPointer<QObject> page, int modeOrMonitor)
{
    Container &ref = ui.container;
    if (!co_await ensureCaptureAccess(ref))
        co_return;

    DesktopIntegration &desktop = ref.read(desktopIntegrationProvider);
    const bool wasVisible = desktop.isWindowVisible();
    // The guard is armed before the wait, so the window returns even if the task ends during the
    // wait.
    WindowComesBack window(desktop, wasVisible);
    if (wasVisible) {
        desktop.hideWindow();
        co_await sleepFor(ref.read(timingsProvider).windowHideDelay, ref.stopSource());
    }

    const SettingsState settings = ref.read(settingsProvider).state();
    const DateTime now = ref.read(clockProvider).nowUtc();
    QString path;
    bool captured = false;
    try {
        // A throw from reserving the file or from grabbing is logged and counted as a failed
        // capture. The path stays empty only when the reservation itself threw.
        path = reserveScreenshotPath(settings.galleryPath, now.toLocal());
        captured = co_await grabScreen(ref, path, settings.includeCursor, modeOrMonitor);
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("Could not capture this device"), QString::fromUtf8(e.what()));
    }
    // The window comes back before any snackbar or viewer is shown.
    window.now();

    const auto texts = currentTranslations(ref);
    const QString thisDevice = texts->deviceTypes().value(static_cast<qsizetype>(DeviceType::thisDevice));
    if (!captured) {
        if (!path.isEmpty())
            QFile::remove(path); // the reserved name, or what a failed grab left under it
        if (page && ui.isRootMounted())
            ui.snackbars.showError(texts->errors().captureFailed(thisDevice));
        co_return;
    }
    try {
        ref.read(galleryProvider).addToGallery(QFileInfo(path).fileName(), now.toUtc());
    } catch (const std::exception &e) {
        // The picture stays in the folder; only the list could not be saved.
        log.warning(QStringLiteral("Could not add the capture to the gallery"), QString::fromUtf8(e.what()));
        if (page && ui.isRootMounted())
            ui.snackbars.showError(QString::fromUtf8(e.what()));
        co_return;
    }
    // Once the page or the root view is gone, the stored picture and its gallery entry stay, but
    // nothing is shown.
    if (!page || !ui.isRootMounted())
        co_return;
    if (settings.previewCaptures)
        openThisDeviceCaptures(ui);
    else
        ui.snackbars.showInfo(texts->messages().screenshotAdded(), texts->common().open(),
                              [&ui] { openThisDeviceCaptures(ui); });
}

} // namespace kestrine
