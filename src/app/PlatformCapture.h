#pragma once

#include "network/capture/ScreenCaptureCall.h"
#include "platform/capture/PlatformChannel.h"

#include <memory>

namespace kestrine {

// The remote capture job's capture call over this build's platform channels: grabs through
// requestScreenCapture on `captureChannel`, and the permission check through ensureCaptureAccess
// on `macChannel` (which start-up only consults on macOS).
std::shared_ptr<ScreenCaptureCall> makeScreenCaptureCall(std::shared_ptr<PlatformChannel> captureChannel,
                                                         std::shared_ptr<PlatformChannel> macChannel);

} // namespace kestrine
