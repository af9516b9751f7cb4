#include "app/PlatformCapture.h"

#include "platform/capture/CaptureCalls.h"
#include "platform/capture/MacCaptureCalls.h"

namespace kestrine {

std::shared_ptr<ScreenCaptureCall> makeScreenCaptureCall(std::shared_ptr<PlatformChannel> captureChannel,
                                                         std::shared_ptr<PlatformChannel> macChannel)
{
    auto call = std::make_shared<ScreenCaptureCall>();
    call->capture = [captureChannel](QString imagePath, bool includeCursor, int modeOrMonitor, bool keepFile) {
        return requestScreenCapture(*captureChannel, std::move(imagePath), includeCursor, modeOrMonitor, keepFile);
    };
    call->ensureAccess = [macChannel] { return ensureCaptureAccess(*macChannel, {}); };
    return call;
}

} // namespace kestrine
