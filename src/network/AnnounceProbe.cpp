/*
 * Handles each deviceAnnounced signal by probing the announcing address and registering the device
 * that answers. Addresses already nearby are skipped, and nothing is probed while there is no
 * server state.
 */
#include "network/ServerRoutes.h"

#include "network/NearbyDevicesLink.h"
#include "network/PeerProbes.h"

#include "core/Logging.h"

namespace kestrine {

ServerRoutes::ServerRoutes(ServerStateAccess &access) : m_access(access)
{
    // The task returned by probeAnnouncedDevice is dropped, so each probe runs on its own.
    connect(this, &ServerRoutes::deviceAnnounced, this, [this](const QString &ip) { probeAnnouncedDevice(ip); });
}

QCoro::Task<> ServerRoutes::probeAnnouncedDevice(QString ip)
{
    try {
        Container &ref = m_access.ref();
        const auto &state = m_access.state();
        if (!state || isNearbyAddress(ref, ip))
            co_return;
        // Unknown address: the answer counts only under the certificate it claims.
        auto probe = probeDevice(ref.read(peerRequestContextProvider), ip, state->port, false);
        const std::optional<Device> device = co_await std::move(probe);
        if (device)
            registerNearbyDevice(ref, *device);
    } catch (const std::exception &e) {
        // Every failure, including one thrown by the probe, ends here as a warning, so nothing
        // escapes the unawaited task.
        loggers::server.warning(QStringLiteral("Probing back %1 failed").arg(ip), QString::fromUtf8(e.what()));
    }
}

} // namespace kestrine
