#include "network/discovery/DiscoveryRoutes.h"

#include "network/NetworkLogLine.h"
#include "network/server/ServerRoutes.h"

#include <QTimer>

namespace kestrine {

QCoro::Task<HttpResponse> handleInfo(RouteContext route, HttpRequest &request)
{
    // A device probing itself learns so before anything else happens, announce or not.
    if (queryValue(request, QStringLiteral("deviceId")) == route.binding.fingerprint)
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    if (queryValue(request, QStringLiteral("announce"))) {
        const QString ip = remoteIpOf(request);
        writeNetworkLog(route.access.ref(), QStringLiteral("[TCP] Received /INFO from %1").arg(ip));
        // The probe back runs after this answer is out and cannot change it.
        QTimer::singleShot(0, &route.routes, [&routes = route.routes, ip] { emit routes.deviceAnnounced(ip); });
    }
    co_return jsonResponse(200, toMap(ownRegisterDto(route.access.ref(), route.binding)));
}

} // namespace kestrine
