#include "network/server/ServerRoutes.h"

#include "network/protocol/ApiRoutes.h"

#include "core/state/CoreProviders.h"

namespace kestrine {

void ServerRoutes::registerRoutes(Router &router, const ServerBinding &binding)
{
    const auto bind = [this, binding](auto handler) {
        return [this, binding, handler](HttpRequest &request) { return (this->*handler)(request, binding); };
    };
    router.get(apiPath(ApiRoute::info), bind(&ServerRoutes::handleInfo));
    router.post(apiPath(ApiRoute::notify), bind(&ServerRoutes::handleNotify));
    router.post(apiPath(ApiRoute::capture), bind(&ServerRoutes::handleCaptureRequest));
    router.post(apiPath(ApiRoute::preUpload), bind(&ServerRoutes::handlePrepareUpload));
    // The upload route bounds its body by the offered size itself.
    router.post(apiPath(ApiRoute::upload), bind(&ServerRoutes::handleUpload), kUnlimitedBody);
    router.post(kCancelPath, bind(&ServerRoutes::handleCancel));
    router.post(apiPath(ApiRoute::hello), bind(&ServerRoutes::handleHelloRequest));
    router.post(apiPath(ApiRoute::pair), bind(&ServerRoutes::handlePairRequest));
    router.post(apiPath(ApiRoute::show), bind(&ServerRoutes::handleShow));
}

RegisterDto ServerRoutes::ownRegisterDto(const ServerBinding &binding) const
{
    const DeviceInfo &device = m_access.ref().read(deviceInfoProvider);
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
