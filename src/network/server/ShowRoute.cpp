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
QCoro::Task<HttpResponse> ServerRoutes::handleShow(HttpRequest &request, const ServerBinding &binding)
{
    const bool fromThisDevice = QHostAddress(remoteIpOf(request)).isLoopback() &&
                                clientCertificateMatches(request, binding.fingerprint);
    if (queryValue(request, QStringLiteral("token")) != kApplicationId || !isDesktop() || !fromThisDevice)
        co_return jsonResponse(403, Json::object());
    QTimer::singleShot(0, this, [this] { emit showRequested(); });
    co_return jsonResponse(200, Json::object());
}

} // namespace kestrine
