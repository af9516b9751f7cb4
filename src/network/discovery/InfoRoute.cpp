#include "network/server/ServerRoutes.h"

#include "network/NetworkLogLine.h"

#include <QTimer>

namespace kestrine {

QCoro::Task<HttpResponse> ServerRoutes::handleInfo(HttpRequest &request, const ServerBinding &binding)
{
    // A device probing itself learns so before anything else happens, announce or not.
    if (queryValue(request, QStringLiteral("deviceId")) == binding.fingerprint)
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    if (queryValue(request, QStringLiteral("announce"))) {
        const QString ip = remoteIpOf(request);
        writeNetworkLog(m_access.ref(), QStringLiteral("[TCP] Received /INFO from %1").arg(ip));
        // The probe back runs after this answer is out and cannot change it.
        QTimer::singleShot(0, this, [this, ip] { emit deviceAnnounced(ip); });
    }
    co_return jsonResponse(200, toMap(ownRegisterDto(binding)));
}

} // namespace kestrine
