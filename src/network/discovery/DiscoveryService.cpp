/*
 * Runs the scans that fill the nearby-device list and the re-check after a wake-up, each only
 * while the server has a state. scanNearbyDevices wraps scanSteps with a count of running scans
 * and the list's scanning flag, and turns any exception into a fine log line. scanSteps announces,
 * probes favorites, then scans the configured range and, unless that reports done, the subnets of
 * the local addresses.
 */
#include "network/discovery/DiscoveryService.h"

#include "network/discovery/NearbyDevices.h"
#include "network/discovery/NetworkStateNotifier.h"
#include "network/server/ServerNotifier.h"

#include "core/state/CoreProviders.h"
#include "core/devices/FavoritesStore.h"
#include "core/startup/Logging.h"
#include "core/state/Timings.h"

namespace kestrine {

QCoro::Task<> DiscoveryService::scanNearbyDevices(bool skipSubnetScan)
{
    // No server state: nothing is scanned and the scanning flag is left as it is.
    if (!m_ref.read(serverProvider).state())
        co_return;
    NearbyDevicesNotifier &nearby = m_ref.read(nearbyDevicesProvider);
    // Scans may overlap (the Refresh button during a scan): the flag stays up until the last ends.
    ++m_running;
    nearby.setScanning(true);
    try {
        co_await scanSteps(skipSubnetScan);
    } catch (const std::exception &e) {
        loggers::nearbyDevices.fine(QStringLiteral("Scan ended early: %1").arg(QString::fromUtf8(e.what())));
    }
    // Lowered after the catch, so a scan that ended early still counts down; with two overlapping
    // scans the flag drops only when the later one ends.
    if (--m_running == 0)
        nearby.setScanning(false);
}

QCoro::Task<> DiscoveryService::scanSteps(bool skipSubnetScan)
{
    NearbyDevicesNotifier &nearby = m_ref.read(nearbyDevicesProvider);
    const SettingsState settings = m_ref.read(settingsProvider).state();
    if (settings.multicastScan) {
        nearby.announceThisDevice();
        // The container's stop source goes along with the wait, so the wait is tied to the
        // container's stop.
        co_await sleepFor(m_ref.read(timingsProvider).announcementProbeDelay, m_ref.stopSource());
    }
    const FavoriteDevices favorites = m_ref.read(favoritesProvider).state();
    co_await nearby.scanFavorites(favorites);
    if (!settings.fullNetScan)
        co_return;

    // Favorite addresses were just probed, so the range and subnet scans are told to skip them.
    QStringList skip;
    for (const FavoriteDevice &favorite : favorites)
        skip << favorite.ip;
    bool done = false;
    if (settings.scanIpRange) {
        done = co_await nearby.scanAddressRange(skip, settings.port, *settings.scanIpRange);
    }
    const QStringList localIps = m_ref.read(networkStateProvider).state().localIps;
    // Subnet scans are skipped only when scanAddressRange returned true, when the caller asked to
    // skip them, or when no local address is known.
    if (done || skipSubnetScan || localIps.isEmpty())
        co_return;
    // All subnet scans are created before the first is awaited, one per local address; they are
    // then awaited in list order.
    std::vector<QCoro::Task<>> scans;
    for (const QString &address : localIps)
        scans.push_back(nearby.runSubnetScan(skip, address, settings.port));
    for (auto &scan : scans)
        co_await std::move(scan);
}

QCoro::Task<> DiscoveryService::recheckAfterWake()
{
    if (!m_ref.read(serverProvider).state())
        co_return;
    // A failure here is logged and dropped; the announcement is made only after the re-check
    // finished without throwing.
    try {
        NearbyDevicesNotifier &nearby = m_ref.read(nearbyDevicesProvider);
        co_await nearby.recheckNearbyDevices();
        if (m_ref.read(settingsProvider).state().multicastScan)
            nearby.announceThisDevice();
    } catch (const std::exception &e) {
        loggers::nearbyDevices.fine(QStringLiteral("Re-check ended early: %1").arg(QString::fromUtf8(e.what())));
    }
}

const Provider<DiscoveryService> discoveryServiceProvider{
    "discoveryServiceProvider", [](Container &c) { return std::make_shared<DiscoveryService>(c); }};

} // namespace kestrine
