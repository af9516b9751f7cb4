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
    auto restart = nearby.restartMulticastListener();
    if (co_await std::move(restart))
        co_return;
    auto recheck = nearby.recheckNearbyDevices();
    co_await std::move(recheck);
}

QCoro::Task<> NetworkReactions::onAppLifecycleChange(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed) {
        auto steps = resume();
        co_await std::move(steps);
    } else if (state == AppLifecycleState::paused) {
        auto exit = m_ref.read(nearbyDevicesProvider).announceExit();
        co_await std::move(exit);
    }
}

QCoro::Task<> NetworkReactions::resume()
{
    runDetached(loggers::network, QStringLiteral("Watching the network failed"),
                [&network = m_ref.read(networkStateProvider)] { return network.watchNetwork(); });
    ServerNotifier &server = m_ref.read(serverProvider);
    if (!server.state())
        co_return;
    auto check = checkOwnServerAlive(m_ref.read(peerRequestContextProvider), server.state()->port);
    const bool alive = co_await std::move(check);
    // A restart would drop an open receive session or pairing request with the connection.
    const auto &running = server.state();
    const bool busy = running && (running->session || running->pairFingerprint || running->pairResponseHandler);
    if (!alive && running && !busy) {
        try {
            server.restartServer();
        } catch (const std::exception &e) {
            if (showErrorSnackbar)
                showErrorSnackbar(QString::fromUtf8(e.what()));
        }
    }
    auto recheck = m_ref.read(discoveryServiceProvider).recheckAfterWake();
    co_await std::move(recheck);
}

QCoro::Task<> NetworkReactions::recheckNearbyDevicesAction()
{
    if (m_ref.read(nearbyDevicesProvider).state().scanningNow)
        co_return;
    auto recheck = m_ref.read(discoveryServiceProvider).recheckAfterWake();
    co_await std::move(recheck);
}

QCoro::Task<> NetworkReactions::probeBack(QString ip)
{
    NearbyDevicesNotifier &nearby = m_ref.read(nearbyDevicesProvider);
    const auto &server = m_ref.read(serverProvider).state();
    if (!server || nearby.state().devices.contains(ip))
        co_return;
    auto probe = m_ref.read(discoveryProbesProvider).probeDevice(ip, server->port, false, std::nullopt);
    if (const std::optional<Device> device = co_await std::move(probe))
        nearby.registerDevice(*device);
}

void NetworkReactions::watchApplicationState()
{
    if (QCoreApplication *app = QCoreApplication::instance();
        app && app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0)
        connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                SLOT(onApplicationStateChanged(Qt::ApplicationState)));
}

void NetworkReactions::onApplicationStateChanged(Qt::ApplicationState state)
{
    const AppLifecycleState lifecycle = lifecycleStateFromQt(m_lastApplicationState, state);
    m_lastApplicationState = state;
    runDetached(loggers::network, QStringLiteral("Reacting to the app's lifecycle failed"),
                [this, lifecycle] { return onAppLifecycleChange(lifecycle); });
}

const Provider<NetworkReactions> networkReactionsProvider{
    "networkReactionsProvider", [](Container &c) { return std::make_shared<NetworkReactions>(c); }};

} // namespace kestrine
