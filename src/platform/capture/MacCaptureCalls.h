#pragma once

#include "platform/capture/PlatformChannel.h"

#include "core/startup/Platform.h"

#include <functional>

namespace kestrine {

// The program's side of the macOS capture channel. On other platforms that channel is an
// UnavailableChannel, so every call fails and counts as false.

QCoro::Task<bool> isCaptureAllowed(PlatformChannel &macChannel);
QCoro::Task<bool> requestCaptureAccess(PlatformChannel &macChannel);
// Opens the system's screen-capture preferences; a failure is only logged.
QCoro::Task<> openCapturePrefs(PlatformChannel &macChannel);
QCoro::Task<bool> launchAtLoginIsEnabled(PlatformChannel &macChannel);
// The answer is not used by the callers; a failure is only logged.
QCoro::Task<> launchAtLoginEnable(PlatformChannel &macChannel, bool enable);

// The screen-capture permission check: true at once anywhere but on macOS. On macOS asks
// "isCaptureAllowed", then "requestCaptureAccess" when that is not true; when the result is not
// true, `onRefused` is called (the caller shows "No screen capture permission", if its screen is
// still mounted, with an action that runs openCapturePrefs).
QCoro::Task<bool> ensureCaptureAccess(PlatformChannel &macChannel, std::function<void()> onRefused,
                                      Platform platform = buildPlatform());

} // namespace kestrine
