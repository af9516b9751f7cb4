/*
 * Keeps the server's single receive session in ServerState and ends it on request or after
 * idleness. closeReceiveSession clears the session, then drops its progress entry and tells the
 * guard to forget it. The guard's single-shot timer is started by watch and restarted by touch; on
 * timeout expire closes the session through the same path and fails the bodies it still tracks.
 * The guard follows one session id at a time, so calls with any other id do nothing.
 */
#include "network/transfers/ReceiveSessions.h"

#include "network/server/ServerNotifier.h"
#include "network/transfers/TransferProgress.h"

#include "core/startup/Logging.h"
#include "core/state/Timings.h"

namespace kestrine {

std::optional<ReceiveSessionState> receiveSessionWithId(const ServerStateAccess &access, const QString &sessionId)
{
    const std::optional<ServerState> &state = access.state();
    if (!state || !state->session || state->session->sessionId != sessionId)
        return std::nullopt;
    return state->session;
}

void closeReceiveSession(ServerStateAccess &access, const std::optional<QString> &sessionId)
{
    const std::optional<ServerState> &state = access.state();
    // Without an id any current session is closed; with one, a mismatch returns early, so a
    // session opened meanwhile under another id survives.
    if (!state || !state->session || (sessionId && state->session->sessionId != *sessionId))
        return;
    // The id is taken before the update because the update resets the session it lives in.
    const QString closed = state->session->sessionId;
    access.update([](ServerState s) {
        s.session.reset();
        return s;
    });
    // The cleanup runs after the state change; forget stops the guard's timer only when it still
    // follows this id.
    access.ref().read(progressProvider).removeSessionProgress(closed);
    access.ref().read(receiveSessionGuardProvider).forget(closed);
}

void cancelReceiveSessionBySender(ServerStateAccess &access)
{
    const std::optional<ServerState> &state = access.state();
    if (!state || !state->session)
        return;
    // The end time is in milliseconds since the epoch, read from the clock provider.
    const std::int64_t now = access.ref().read(clockProvider).nowUtc().millisecondsSinceEpoch();
    access.update([now](ServerState s) {
        s.session->status = SessionStatus::canceledBySender;
        s.session->endTime = now;
        return s;
    });
}

std::optional<QString> receivedTextPreview(const ReceiveSessionState &session)
{
    // Any file count other than one, zero included, gives no preview.
    if (session.files.size() != 1)
        return std::nullopt;
    const FileDto &file = session.files.begin()->second.file;
    if (file.fileType != FileType::text)
        return std::nullopt;
    return file.preview;
}

ReceiveSessionGuard::ReceiveSessionGuard(Container &container) : m_container(container)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReceiveSessionGuard::expire);
}

void ReceiveSessionGuard::watch(const QString &sessionId)
{
    m_sessionId = sessionId;
    m_bodies.clear();
    m_timer.start(m_container.read(timingsProvider).receiveSessionIdleTimeout);
}

void ReceiveSessionGuard::touch(const QString &sessionId)
{
    // start() without an argument reuses the interval set in watch; a timer that expired or was
    // never started is not revived here.
    if (sessionId == m_sessionId && m_timer.isActive())
        m_timer.start();
}

void ReceiveSessionGuard::trackBody(const QString &sessionId, const std::shared_ptr<RequestBody> &body)
{
    // Bodies are held weakly, so a request that finished can release its body without being
    // removed from this list.
    if (sessionId == m_sessionId)
        m_bodies.push_back(body);
}

void ReceiveSessionGuard::forget(const QString &sessionId)
{
    if (sessionId != m_sessionId)
        return;
    m_timer.stop();
    m_sessionId.clear();
    m_bodies.clear();
}

void ReceiveSessionGuard::expire()
{
    // closeReceiveSession reaches forget, which clears m_sessionId and m_bodies, so both are taken
    // out of the members before the close.
    const QString sessionId = m_sessionId;
    const auto bodies = std::move(m_bodies);
    m_bodies.clear();
    loggers::server.warning(QStringLiteral("Receive session closed: no upload progress"),
                            QStringLiteral("idle for %1 ms")
                                .arg(m_container.read(timingsProvider).receiveSessionIdleTimeout.count()));
    // Passing the id closes only the session that went idle, never a newer one.
    closeReceiveSession(m_container.read(serverProvider).access(), sessionId);
    for (const auto &weak : bodies) {
        if (const auto body = weak.lock())
            body->fail(QStringLiteral("the receive session timed out"));
    }
}

const Provider<ReceiveSessionGuard> receiveSessionGuardProvider{
    "receiveSessionGuardProvider", [](Container &c) { return std::make_shared<ReceiveSessionGuard>(c); }};

} // namespace kestrine
