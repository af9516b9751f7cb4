/*
 * Answers a peer's hello. The body is checked in a fixed order, each failure ending with its own
 * status: a readable record with a well-formed fingerprint, not this device, a compatible version,
 * a client certificate matching the claimed fingerprint. Only then is the sender listed as nearby,
 * its paired record refreshed, and this device's own register record returned.
 */
#include "network/discovery/DiscoveryRoutes.h"

#include "network/http/BodyReading.h"
#include "network/protocol/CertificateRule.h"
#include "network/discovery/NearbyDevicesLink.h"
#include "network/NetworkLogLine.h"
#include "network/protocol/PeerRules.h"

#include "core/devices/FavoritesStore.h"
#include "core/startup/LogText.h"

namespace kestrine {

QCoro::Task<HttpResponse> handleHelloRequest(RouteContext route, HttpRequest &request)
{
    const std::optional<RegisterDto> body = co_await readRecordBody<RegisterDto>(request);
    // A fingerprint that is not one could later match a client without a certificate.
    if (!body || !isWellFormedFingerprint(body->fingerprint))
        co_return jsonResponse(400, QStringLiteral("Request body malformed"));
    // 412 when the greeting carries this device's own fingerprint, i.e. it reached itself.
    if (body->fingerprint == route.binding.fingerprint)
        co_return jsonResponse(412, QStringLiteral("Self-discovered"));
    if (!isCompatibleVersion(body->version))
        co_return jsonResponse(405, QStringLiteral("Not allowed"));
    if (auto refusal = refuseUnlessCertificateOf(request, body->fingerprint))
        co_return *refusal;

    Container &ref = route.access.ref();
    // The address is the connection's remote address, not anything the body claims.
    const QString ip = remoteIpOf(request);
    writeNetworkLog(ref, QStringLiteral("[TCP] Received /HELLO from %1, %2").arg(peerTextForLog(body->alias), ip));
    Device device = deviceFromRegisterDto(*body, ip, route.binding.port);
    // The body's port is replaced by what acceptedPeerPort gives for it and this server's port.
    device.port = acceptedPeerPort(body->port, route.binding.port);
    registerNearbyDevice(ref, device);
    // The favorites store gets the claimed alias with the connection's address and the accepted
    // port.
    co_await ref.read(favoritesProvider)
        .dispatch(UpdateFavoriteDeviceAction(body->fingerprint, body->alias, ip, device.port));
    co_return jsonResponse(200, toMap(ownRegisterDto(route.access.ref(), route.binding)));
}

} // namespace kestrine
