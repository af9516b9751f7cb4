#include "network/server/ShowRoute.h"

#include "network/protocol/ApiRoutes.h"
#include "network/protocol/CertificateRule.h"
#include "network/server/ServerRoutes.h"
#include "network/server/SingleInstance.h"

#include "core/startup/Platform.h"

#include <QHostAddress>
#include <QTimer>

namespace kestrine {

// Only a second start of this program on this machine may bring the window forward: the token
// alone is no secret, so the caller must also come from loopback with this device's certificate.
QCoro::Task<HttpResponse> handleShow(RouteContext route, HttpRequest &request)
{
    const bool fromThisDevice = QHostAddress(remoteIpOf(request)).isLoopback() &&
                                clientCertificateMatches(request, route.binding.fingerprint);
    if (queryValue(request, QStringLiteral("token")) != kApplicationId || !isDesktop() || !fromThisDevice)
        co_return jsonResponse(403, Json::object());
    QTimer::singleShot(0, &route.routes, [&routes = route.routes] { emit routes.showRequested(); });
    co_return jsonResponse(200, Json::object());
}

} // namespace kestrine
