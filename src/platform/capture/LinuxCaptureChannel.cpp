/*
 * Serves the capture channel's named calls on Linux: "captureScreen" reads its typed arguments and
 * hands a fresh display from the factory to captureScreenToFile, while "copyImage" and
 * "centerWindow" go to the Qt helpers. An unknown method throws PlatformCallError.
 */
#include "platform/capture/LinuxCaptureChannel.h"

#include "platform/capture/DesktopCalls.h"
#include "platform/capture/PlatformLog.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/capture/X11CaptureDisplay.h"

namespace kestrine {

LinuxCaptureChannel::LinuxCaptureChannel(DisplayFactory displayFactory)
    : m_displayFactory(std::move(displayFactory))
{
    // With no factory given, each capture opens an X11 display.
    if (!m_displayFactory)
        m_displayFactory = [] { return std::make_unique<X11CaptureDisplay>(); };
}

QCoro::Task<QVariant> LinuxCaptureChannel::invokeMethod(QString method, QVariantMap arguments)
{
    if (method == QLatin1String("captureScreen"))
        co_return co_await captureScreen(std::move(arguments));
    if (method == QLatin1String("copyImage"))
        co_return copyImageToClipboard(stringArgument(arguments, QStringLiteral("imagePath")));
    if (method == QLatin1String("centerWindow"))
        co_return centerWindowOnPrimary(m_mainWindow);
    throw PlatformCallError(QStringLiteral("The capture channel has no method %1").arg(method).toStdString());
}

QCoro::Task<bool> LinuxCaptureChannel::captureScreen(QVariantMap arguments)
{
    // A missing or mistyped argument throws PlatformCallError here, outside the try below, so it
    // reaches the caller instead of becoming false.
    const QString imagePath = stringArgument(arguments, QStringLiteral("imagePath"));
    const bool includeCursor = boolArgument(arguments, QStringLiteral("includeCursor"));
    const int modeOrMonitor = intArgument(arguments, QStringLiteral("modeOrMonitor"));
    const QString transientKey = QStringLiteral("transient");
    // Only an explicit true asks for a transient file.
    const FileDurability durability = arguments.contains(transientKey) && boolArgument(arguments, transientKey)
                                          ? FileDurability::transient
                                          : FileDurability::durable;
    try {
        // The display lives only for this capture and is released when the task ends, on success
        // or failure.
        const std::unique_ptr<CaptureDisplay> display = m_displayFactory();
        co_await captureScreenToFile(*display, imagePath, includeCursor, modeOrMonitor, durability);
        co_return true;
    } catch (const CaptureError &e) {
        loggers::platform.warning(QStringLiteral("Screen capture failed"), QString::fromUtf8(e.what()));
        co_return false;
    }
}

} // namespace kestrine
