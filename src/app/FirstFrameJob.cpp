#include "app/FirstFrameJob.h"

#include "app/DesktopShell.h"

#include "network/discovery/DiscoveryService.h"
#include "network/discovery/NetworkReactions.h"
#include "network/discovery/NetworkStateNotifier.h"

#include "core/gallery/GalleryStore.h"
#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"
#include "core/gallery/StreamFileWriter.h"
#include "network/server/ServerNotifier.h"
#include "ui/home/HomeViewModel.h"

namespace kestrine {

// On Linux the window follows the toolkit's palette; there are no system bars to colour.
void FirstFrameJob::applyThemeToSystem() {}

QCoro::Task<> FirstFrameJob::requestHighRefreshRate() { co_return; }

void FirstFrameJob::watchNetwork()
{
    // The reactions first, so the first reading of the addresses already starts the listener.
    NetworkReactions &reactions = m_container.read(networkReactionsProvider);
    reactions.watchApplicationState();
    runDetached(loggers::networkInfo, QStringLiteral("Watching the network failed"),
                [&network = m_container.read(networkStateProvider)] { return network.watchNetwork(); });
}

QCoro::Task<> FirstFrameJob::startServerFromSettings()
{
    m_container.read(serverProvider).startServerFromSettings();
    co_return;
}

void FirstFrameJob::showErrorSnackbar(const QString &text)
{
    loggers::init.warning(QStringLiteral("Error shown to the user"), text);
    if (m_ui)
        m_ui->snackbars().showError(text);
}

// Only macOS asks the user for permission to capture the screen.
QCoro::Task<> FirstFrameJob::ensureCaptureAccess() { co_return; }

QCoro::Task<> FirstFrameJob::scanNearbyDevices(bool skipSubnetScan)
{
    co_await m_container.read(discoveryServiceProvider).scanNearbyDevices(skipSubnetScan);
}

QCoro::Task<> FirstFrameJob::applyAutostart(bool enabled)
{
    // A failure is logged where it happens; start-up goes on without the entry.
    co_await m_desktop->applyAutostart(enabled);
}

QCoro::Task<> FirstFrameJob::purgeExpiredTrash()
{
    GalleryNotifier &gallery = m_container.read(galleryProvider);
    gallery.purgeExpiredTrash();
    // What a crash left half-written; this run's own writes all began after the job was made.
    if (const int removed = removeLeftoverPartFiles(gallery.galleryPath(), m_madeAt))
        loggers::init.info(QStringLiteral("Removed %1 half-written files from the gallery folder").arg(removed));
    co_return;
}

void FirstFrameJob::installPowerHandler() { m_desktop->installPowerHandler(); }

void FirstFrameJob::markInitialised()
{
    if (m_ui && m_ui->home())
        m_ui->home()->markInitialized();
}

} // namespace kestrine
