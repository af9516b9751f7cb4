/*
 * Answers the macOS capture-permission and launch-at-login questions by sending named calls over a
 * PlatformChannel and reading each answer as a truth value. Every call goes through answerOf,
 * which turns a thrown failure into a logged warning and a null answer, so none of these tasks
 * throws when a call fails. ensureCaptureAccess chains the check and the request and calls back on
 * refusal.
 */
#include "MacCaptureCalls.h"

#include "CaptureCalls.h"
#include "PlatformLog.h"

namespace kestrine {

namespace {

// A failed call becomes a null QVariant, which isTrueAnswer reads as false.
QCoro::Task<QVariant> answerOf(PlatformChannel &channel, QString method, QVariantMap arguments = {})
{
    try {
        co_return co_await channel.invokeMethod(method, std::move(arguments));
    } catch (const std::exception &e) {
        loggers::platform.warning(QStringLiteral("Platform call %1 failed").arg(method), QString::fromUtf8(e.what()));
        co_return QVariant();
    }
}

} // namespace

QCoro::Task<bool> isCaptureAllowed(PlatformChannel &macChannel)
{
    co_return isTrueAnswer(co_await answerOf(macChannel, QStringLiteral("isCaptureAllowed")));
}

QCoro::Task<bool> requestCaptureAccess(PlatformChannel &macChannel)
{
    co_return isTrueAnswer(co_await answerOf(macChannel, QStringLiteral("requestCaptureAccess")));
}

QCoro::Task<> openCapturePrefs(PlatformChannel &macChannel)
{
    co_await answerOf(macChannel, QStringLiteral("openCapturePrefs"));
}

QCoro::Task<bool> launchAtLoginIsEnabled(PlatformChannel &macChannel)
{
    co_return isTrueAnswer(co_await answerOf(macChannel, QStringLiteral("launchAtLoginIsEnabled")));
}

QCoro::Task<> launchAtLoginEnable(PlatformChannel &macChannel, bool enable)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("enable"), enable);
    co_await answerOf(macChannel, QStringLiteral("launchAtLoginEnable"), std::move(arguments));
}

QCoro::Task<bool> ensureCaptureAccess(PlatformChannel &macChannel, std::function<void()> onRefused, Platform platform)
{
    // Anywhere but macOS no permission is asked, the channel is never called and capture counts as
    // allowed.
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
