/*
 * Asks the macOS channel about screen-capture permission and launch at login, each call going
 * through answerOrNull so a failure is logged and read as false or ignored. ensureCaptureAccess
 * first checks, requests access only when the check was not true, and calls onRefused when neither
 * answered true.
 */
#include "platform/capture/MacCaptureCalls.h"

#include "platform/capture/CaptureCalls.h"

namespace kestrine {

QCoro::Task<bool> isCaptureAllowed(PlatformChannel &macChannel)
{
    co_return isTrueAnswer(co_await answerOrNull(macChannel, QStringLiteral("isCaptureAllowed")));
}

QCoro::Task<bool> requestCaptureAccess(PlatformChannel &macChannel)
{
    co_return isTrueAnswer(co_await answerOrNull(macChannel, QStringLiteral("requestCaptureAccess")));
}

QCoro::Task<> openCapturePrefs(PlatformChannel &macChannel)
{
    co_await answerOrNull(macChannel, QStringLiteral("openCapturePrefs"));
}

QCoro::Task<bool> launchAtLoginIsEnabled(PlatformChannel &macChannel)
{
    co_return isTrueAnswer(co_await answerOrNull(macChannel, QStringLiteral("launchAtLoginIsEnabled")));
}

QCoro::Task<> launchAtLoginEnable(PlatformChannel &macChannel, bool enable)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("enable"), enable);
    co_await answerOrNull(macChannel, QStringLiteral("launchAtLoginEnable"), std::move(arguments));
}

QCoro::Task<bool> ensureCaptureAccess(PlatformChannel &macChannel, std::function<void()> onRefused, Platform platform)
{
    // Other platforms skip the channel and count as allowed.
    if (!isPlatformIn({Platform::macos}, platform))
        co_return true;
    bool allowed = co_await isCaptureAllowed(macChannel);
    if (!allowed)
        allowed = co_await requestCaptureAccess(macChannel);
    // onRefused may be empty, and is then skipped.
    if (!allowed && onRefused)
        onRefused();
    co_return allowed;
}

} // namespace kestrine
