#include "network/transfers/TransferRoutes.h"

#include "network/protocol/CertificateRule.h"
#include "network/NetworkLogLine.h"
#include "network/transfers/ReceiveSessions.h"
#include "network/transfers/SendSessions.h"
#include "network/server/ServerRoutes.h"

#include <QTimer>

namespace kestrine {

namespace {

HttpResponse noPermission() { return jsonResponse(403, QStringLiteral("No permission")); }

} // namespace

QCoro::Task<HttpResponse> handleCancel(RouteContext route, HttpRequest &request)
{
    Container &ref = route.access.ref();
    const QString ip = remoteIpOf(request);
    writeNetworkLog(ref, QStringLiteral("[TCP] Received /CANCEL from %1").arg(ip));
    const std::optional<QString> sessionId = queryValue(request, QStringLiteral("sessionId"));

    if (const std::optional<ServerState> &state = route.access.state(); state && state->session) {
        const ReceiveSessionState session = *state->session;
        if (ip != session.sender.ip)
            co_return noPermission();
        if (auto refusal = refuseUnlessCertificateOf(request, session.sender.fingerprint))
            co_return *refusal;
        if (session.status != SessionStatus::waiting && sessionId != session.sessionId)
            co_return noPermission();
        if (session.status != SessionStatus::waiting && session.status != SessionStatus::sending)
            co_return noPermission();
        cancelReceiveSessionBySender(route.access);
        // A canceled session is closed right after this answer, so it cannot block later offers
        // and captures; an upload still being written then finds its session gone.
        QTimer::singleShot(0, &route.routes, [&access = route.access, id = session.sessionId] {
            closeReceiveSession(access, id);
        });
        co_return jsonResponse(200);
    }

    // Without a sessionId nothing matches, not even a session that has no remote id yet.
    if (!sessionId)
        co_return noPermission();
    SendSessionsNotifier &sendSessions = ref.read(sendSessionsProvider);
    const SendSessionState *found = nullptr;
    for (const auto &[id, session] : sendSessions.state()) {
        if (session.remoteSessionId == *sessionId) {
            found = &session;
            break;
        }
    }
    if (!found || found->target.ip != ip)
        co_return noPermission();
    if (auto refusal = refuseUnlessCertificateOf(request, found->target.fingerprint))
        co_return *refusal;
    if (found->status != SessionStatus::sending)
        co_return noPermission();
    const QString canceled = found->sessionId; // the map is replaced by the cancel
    sendSessions.cancelSendSessionByReceiver(canceled);
    co_return jsonResponse(200);
}

} // namespace kestrine
