/*
 * Connects discovery to the rest of the program. A change of the network state restarts the
 * multicast listener or re-checks the list, a device announcing itself to the server's routes is
 * probed back, and Qt's application state, mapped by lifecycleStateFromQt, leads to a resume or an
 * exit announcement. Each signal handler starts its coroutine through runDetached, so the slot
 * returns at once and failures are only logged.
 */
#include "network/discovery/NetworkReactions.h"

#include "network/discovery/DiscoveryProbes.h"
#include "network/discovery/DiscoveryService.h"
#include "network/discovery/NearbyDevices.h"
#include "network/discovery/NetworkStateNotifier.h"
#include "network/client/PeerHttpClients.h"
#include "network/discovery/PeerProbes.h"
#include "network/server/ServerNotifier.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"

#include <QCoreApplication>

namespace kestrine {

AppLifecycleState lifecycleStateFromQt(Qt::ApplicationState previous, Qt::ApplicationState current)
{
    // Examples: Suspended gives paused; Active after Suspended gives resumed; Active after
    // Inactive gives inactive; Inactive and Hidden are never paused, and detached is never
    // returned.
    switch (current) {
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    case Qt::ApplicationActive:
        return previous == Qt::ApplicationSuspended ? AppLifecycleState::resumed : AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationInactive:
        break;
    }
    return AppLifecycleState::inactive;
}

NetworkReactions::NetworkReactions(Container &container) : m_ref(container)
{
    // The default only logs; the field can be replaced after construction.
    showErrorSnackbar = [](const QString &text) { loggers::server.warning(QStringLiteral("Restarting the server failed"), text); };
    connect(&m_ref.read(networkStateProvider), &Notifier::changed, this,
            [this] {
                runDetached(loggers::network, QStringLiteral("Reacting to the network change failed"),
                            [this] { return onNetworkStateChanged(); });
            });
    connect(&m_ref.read(serverProvider).routes(), &ServerRoutes::deviceAnnounced, this,
            [this](const QString &ip) {
                runDetached(loggers::network, QStringLiteral("Probing back failed"), [this, ip] { return probeBack(ip); });
            });
}

QCoro::Task<> NetworkReactions::onNetworkStateChanged()
{
    NearbyDevicesNotifier &nearby = m_ref.read(nearbyDevicesProvider);
    // True means the listener was started, and restartMulticastListener re-checked already when
    // the server runs; with multicast scanning off, the list is re-checked here instead.
    if (co_await nearby.restartMulticastListener())
        co_return;
    co_await nearby.recheckNearbyDevices();
}

QCoro::Task<> NetworkReactions::onAppLifecycleChange(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed) {
        co_await resume();
    } else if (state == AppLifecycleState::paused) {
        co_await m_ref.read(nearbyDevicesProvider).announceExit();
    }
}

QCoro::Task<> NetworkReactions::resume()
{
    // Restarts the periodic refresh of the addresses and reads them once, without waiting for
    // that.
    runDetached(loggers::network, QStringLiteral("Watching the network failed"),
                [&network = m_ref.read(networkStateProvider)] { return network.watchNetwork(); });
    ServerNotifier &server = m_ref.read(serverProvider);
    if (!server.state())
        co_return;
    // Alive means a 412 from this device's own server on the loopback address at its port.
    const bool alive = co_await checkOwnServerAlive(m_ref.read(peerRequestContextProvider), server.state()->port);
    // A restart would drop an open receive session or pairing request with the connection.
    const auto &running = server.state();
    const bool busy = running && (running->session || running->pairFingerprint || running->pairResponseHandler);
    // A restart needs a dead server, a still-set server state and no open session or pairing.
    if (!alive && running && !busy) {
        try {
            server.restartServer();
        } catch (const std::exception &e) {
            // The handler may be empty, in which case the error is dropped.
            if (showErrorSnackbar)
                showErrorSnackbar(QString::fromUtf8(e.what()));
        }
    }
    // Runs whether or not the server was restarted.
    co_await m_ref.read(discoveryServiceProvider).recheckAfterWake();
}

QCoro::Task<> NetworkReactions::recheckNearbyDevicesAction()
{
    // Skipped while a scan runs, so two scans do not overlap.
    if (m_ref.read(nearbyDevicesProvider).state().scanningNow)
        co_return;
    co_await m_ref.read(discoveryServiceProvider).recheckAfterWake();
}

QCoro::Task<> NetworkReactions::probeBack(QString ip)
{
    NearbyDevicesNotifier &nearby = m_ref.read(nearbyDevicesProvider);
    const auto &server = m_ref.read(serverProvider).state();
    // No probe without a running server, whose port is used for the peer, and none for an address
    // already listed.
    if (!server || nearby.state().devices.contains(ip))
        co_return;
    // Probed without the announce flag, so this answer does not ask the peer to probe back in
    // turn.
    if (const std::optional<Device> device =
            co_await m_ref.read(discoveryProbesProvider).probeDevice(ip, server->port, false, std::nullopt))
        nearby.registerDevice(*device);
}

void NetworkReactions::watchApplicationState()
{
    // applicationStateChanged belongs to QGuiApplication, so it is looked up at run time and a
    // plain core application is left unconnected.
    if (QCoreApplication *app = QCoreApplication::instance();
        app && app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0)
        connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                SLOT(onApplicationStateChanged(Qt::ApplicationState)));
}

void NetworkReactions::onApplicationStateChanged(Qt::ApplicationState state)
{
    // The previous state is kept so that Active right after Suspended is seen as a resume.
    const AppLifecycleState lifecycle = lifecycleStateFromQt(m_lastApplicationState, state);
    m_lastApplicationState = state;
    runDetached(loggers::network, QStringLiteral("Reacting to the app's lifecycle failed"),
                [this, lifecycle] { return onAppLifecycleChange(lifecycle); });
}

const Provider<NetworkReactions> networkReactionsProvider{
    "networkReactionsProvider", [](Container &c) { return std::make_shared<NetworkReactions>(c); }};

} // namespace kestrine
