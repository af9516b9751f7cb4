/*
 * Wires the protocol's handlers into a router for one server start and passes the user's verdict
 * to the waiting pairing request. It also builds the description this device's server gives of
 * itself.
 */
#include "network/server/ServerRoutes.h"

#include "network/capture/CaptureRoutes.h"
#include "network/discovery/DiscoveryRoutes.h"
#include "network/pairing/PairRoute.h"
#include "network/protocol/ApiRoutes.h"
#include "network/server/ShowRoute.h"
#include "network/transfers/TransferRoutes.h"

#include "core/state/CoreProviders.h"

namespace kestrine {

void ServerRoutes::registerRoutes(Router &router, const ServerBinding &binding)
{
    const RouteContext route{m_access, binding, *this};
    // Each handler gets a closure with its own copy of the route context. The binding inside it is
    // fixed for this start, while access and routes stay references to long-lived objects.
    const auto bind = [route](auto handler) {
        return [route, handler](HttpRequest &request) { return handler(route, request); };
    };
    router.get(apiPath(ApiRoute::info), bind(handleInfo));
    router.post(apiPath(ApiRoute::notify), bind(handleNotify));
    router.post(apiPath(ApiRoute::capture), bind(handleCaptureRequest));
    router.post(apiPath(ApiRoute::preUpload), bind(handlePrepareUpload));
    // The upload route bounds its body by the offered size itself.
    router.post(apiPath(ApiRoute::upload), bind(handleUpload), kUnlimitedBody);
    // The cancel path has no ApiRoute value, so it is registered by its constant.
    router.post(kCancelPath, bind(handleCancel));
    router.post(apiPath(ApiRoute::hello), bind(handleHelloRequest));
    router.post(apiPath(ApiRoute::pair), bind(handlePairRequest));
    router.post(apiPath(ApiRoute::show), bind(handleShow));
}

void ServerRoutes::answerPairingRequest(bool approved)
{
    if (const auto &state = m_access.state(); state && state->pairResponseHandler)
        state->pairResponseHandler->answer(approved);
}

RegisterDto ownRegisterDto(Container &ref, const ServerBinding &binding)
{
    // Name, fingerprint and port come from the running start's binding, and model, type and
    // monitor count from the device info. The version is always this build's.
    const DeviceInfo &device = ref.read(deviceInfoProvider);
    RegisterDto dto;
    dto.alias = binding.alias;
    dto.deviceModel = device.deviceModel;
    dto.deviceType = device.deviceType;
    dto.fingerprint = binding.fingerprint;
    dto.port = binding.port;
    dto.version = kProtocolVersion;
    dto.monitorCount = device.monitorCount;
    return dto;
}

} // namespace kestrine
