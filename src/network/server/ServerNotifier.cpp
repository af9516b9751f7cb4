/*
 * Starts, stops and restarts this device's HTTPS server and publishes its state, which is none
 * while stopped. A start unlocks the identity, builds the router and server from the current
 * timings, and lets ServerRoutes register the handlers with this start's binding. Only then is the
 * new ServerState published. ServerStateAccess is the handlers' view of that same state, read and
 * replaced through the notifier.
 */
#include "network/server/ServerNotifier.h"

#include "network/http/HttpServer.h"

#include "core/state/CoreProviders.h"
#include "core/startup/Logging.h"
#include "core/prefs/PersistenceService.h"
#include "core/identity/SecurityProvider.h"
#include "core/state/Timings.h"
#include "network/http/TlsConfig.h"

#include <stdexcept>

namespace kestrine {

const ServerState &ServerStateAccess::requireState() const
{
    if (!m_notifier.state())
        throw std::logic_error("the server is not running");
    return *m_notifier.state();
}

const std::optional<ServerState> &ServerStateAccess::state() const { return m_notifier.state(); }

std::optional<ServerState> ServerStateAccess::update(const std::function<ServerState(ServerState)> &fn)
{
    // Keeps a stopped server stopped, so a handler that finishes after stopServer cannot bring a
    // state back.
    if (!m_notifier.state())
        return std::nullopt;
    m_notifier.setState(fn(*m_notifier.state()));
    return m_notifier.state();
}

ServerNotifier::ServerNotifier(Container &container)
    : m_container(container), m_access(container, *this), m_routes(std::make_unique<ServerRoutes>(m_access))
{
}

ServerNotifier::~ServerNotifier()
{
    if (state())
        state()->httpServer->close();
}

std::optional<ServerState> ServerNotifier::startServer(const QString &alias, std::int64_t port)
{
    if (state()) {
        loggers::server.info(QStringLiteral("Server already running."));
        return std::nullopt;
    }
    // Throws IdentityLockedError while the key's store is away: the state stays none, which the
    // home page shows as a server problem with its restart.
    const StoredSecurityContext &identity = m_container.read(securityProvider).unlockedState();
    ServerBinding binding;
    binding.alias = alias.trimmed();
    // An alias of only spaces counts as empty and gets the default alias.
    if (binding.alias.isEmpty())
        binding.alias = resolveDefaultAlias();
    // A port outside 0 to 65535, such as 70000, falls back to kDefaultPort; 0 stays 0 and lets the
    // system choose.
    if (port < 0 || port > 65535)
        port = kDefaultPort;

    binding.fingerprint = identity.certificateHash;
    loggers::server.info(QStringLiteral("Starting server..."));

    const Timings &timings = m_container.read(timingsProvider);
    ServerLimits limits;
    limits.handshakeTimeout = timings.serverHandshakeTimeout;
    limits.drainTimeout = timings.serverDrainTimeout;
    auto router = std::make_shared<Router>();
    auto server = std::make_shared<HttpServerHandle>(identity, router, limits);
    server->listen(static_cast<quint16>(port));
    // Peers are told the port really bound: asked for 0, the system picked one.
    binding.port = server->port();
    // Registered with the port really bound, so ownRegisterDto tells peers that port.
    m_routes->registerRoutes(*router, binding);

    ServerState next;
    next.httpServer = server;
    next.alias = binding.alias;
    next.port = binding.port;
    // Published only after listen and registration; if listen throws, the state stays none.
    setState(next);
    loggers::server.info(QStringLiteral("Server started. (Port: %1, HTTPS only)").arg(binding.port));
    return next;
}

std::optional<ServerState> ServerNotifier::startServerFromSettings()
{
    const SettingsState settings = m_container.read(settingsProvider).state();
    return startServer(settings.deviceName, settings.port);
}

void ServerNotifier::stopServer()
{
    loggers::server.info(QStringLiteral("Stopping server..."));
    if (state())
        state()->httpServer->close();
    // Set to none even when nothing ran, so a second stop leaves the state none again.
    setState(std::nullopt);
    loggers::server.info(QStringLiteral("Server stopped."));
}

std::optional<ServerState> ServerNotifier::restartServer()
{
    stopServer();
    // Reads the settings again, so a changed name or port takes effect here.
    return startServerFromSettings();
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::restartServerRetryingKeyStore()
{
    SecurityNotifier &security = m_container.read(securityProvider);
    // The key store is asked again only when a lock is recorded; otherwise this is a plain
    // restart.
    if (security.keyLock())
        co_await security.retryKeyStore();
    co_return restartServer();
}

std::optional<ServerState> ServerNotifier::restartServerWith(const QString &alias, std::int64_t port)
{
    stopServer();
    return startServer(alias, port);
}

const Provider<ServerNotifier> serverProvider{"serverProvider",
                                              [](Container &c) { return std::make_shared<ServerNotifier>(c); }};

} // namespace kestrine
