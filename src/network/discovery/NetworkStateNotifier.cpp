/*
 * Keeps this device's local addresses through two actions. WatchNetworkAction restarts the refresh
 * timer in its reduce and then dispatches a refresh; RefreshNetworkStateAction reads the addresses
 * and publishes only a changed list. Each timer tick dispatches a refresh, and the constructor
 * queues the first watch on the event loop.
 */
#include "network/discovery/NetworkStateNotifier.h"

#include "network/discovery/LocalAddresses.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"
#include "core/state/Timings.h"

namespace kestrine {

const Provider<LocalIpsReader> localIpsReaderProvider{
    "localIpsReaderProvider", [](Container &) { return std::make_shared<LocalIpsReader>(&readLocalIps); }};

NetworkState WatchNetworkAction::reduce(const NetworkState &state) const
{
    // The reduce only restarts the timer as a side effect and returns the state unchanged; the
    // reading happens in after.
    m_notifier.restartRefreshTimer();
    return state;
}

QCoro::Task<> WatchNetworkAction::after(Container &) const
{
    co_await m_notifier.refresh();
}

NetworkState RefreshNetworkStateAction::reduce(const NetworkState &state) const
{
    const QStringList addresses = m_reader();
    // The lists are compared in order, so a reordering counts as a change; before the first
    // reading, initialized is false, so that reading always publishes.
    if (state.initialized && addresses == state.localIps)
        return state;
    loggers::networkInfo.info(QStringLiteral("Network state: [%1]").arg(addresses.join(QStringLiteral(", "))));
    return NetworkState{addresses, true};
}

NetworkStateNotifier::NetworkStateNotifier(Container &container)
    : ReduxNotifier<NetworkState>(container, NetworkState{}), m_reader(container.read(localIpsReaderProvider))
{
    // The interval comes from the container's timings.
    m_refreshTimer.setInterval(container.read(timingsProvider).networkRefreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        runDetached(loggers::networkInfo, QStringLiteral("Refreshing the network state failed"),
                    [this] { return refresh(); });
    });
    // A zero-delay single shot defers the first watch until control returns to the event loop.
    QTimer::singleShot(0, this, [this] {
        runDetached(loggers::networkInfo, QStringLiteral("Watching the network failed"),
                    [this] { return watchNetwork(); });
    });
}

void NetworkStateNotifier::restartRefreshTimer() { m_refreshTimer.start(); }

const Provider<NetworkStateNotifier> networkStateProvider{
    "networkStateProvider", [](Container &c) { return std::make_shared<NetworkStateNotifier>(c); }};

} // namespace kestrine
