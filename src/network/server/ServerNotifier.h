#pragma once

#include "network/server/ServerRoutes.h"
#include "network/server/ServerStateAccess.h"

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <memory>
#include <optional>

namespace kestrine {

// Owns this device's HTTPS server: none while stopped, the ServerState while it runs.
class ServerNotifier : public StateNotifier<std::optional<ServerState>> {
    Q_OBJECT
public:
    explicit ServerNotifier(Container &container);
    ~ServerNotifier() override;

    // None when the server already runs. Throws ServerBindError when the port cannot be bound and
    // IdentityLockedError while the private key's store does not answer; the state then stays none.
    std::optional<ServerState> startServer(const QString &alias, std::int64_t port);
    std::optional<ServerState> startServerFromSettings();
    void stopServer();
    std::optional<ServerState> restartServer();
    // The home page's restart: when the private key's store did not answer before, asks it again
    // (bounded) first, then restarts. Throws what restartServer throws, IdentityLockedError while
    // the store is still away.
    QCoro::Task<std::optional<ServerState>> restartServerRetryingKeyStore();
    std::optional<ServerState> restartServerWith(const QString &alias, std::int64_t port);

    ServerStateAccess &access() { return m_access; }
    ServerRoutes &routes() { return *m_routes; }

private:
    friend class ServerStateAccess;

    Container &m_container;
    ServerStateAccess m_access;
    std::unique_ptr<ServerRoutes> m_routes;
};

extern const Provider<ServerNotifier> serverProvider;

} // namespace kestrine
