#include "platform/capture/ScreenCapture.h"

#include "platform/capture/PlatformLog.h"
#include "platform/capture/PngFile.h"

#include <QPainter>

namespace kestrine {

namespace {

qint64 areaOf(const QRect &rect)
{
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

CaptureArea windowArea(const QList<QRect> &monitors, const QRect &window)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 shown = areaOf(monitors[i].intersected(window));
        if (shown > bestArea) {
            best = i;
            bestArea = shown;
        }
    }
    if (best < 0)
        throw CaptureError("The active window lies on no monitor");
    return {best, monitors[best].intersected(window)};
}

} // namespace

CaptureArea chooseCaptureArea(CaptureDisplay &display, int modeOrMonitor)
{
    const QList<QRect> monitors = display.monitors();
    if (modeOrMonitor == kCaptureActiveWindow) {
        const std::optional<QRect> window = display.activeWindow();
        if (!window)
            throw CaptureError("No window is active");
        return windowArea(monitors, *window);
    }
    if (modeOrMonitor < 0 || modeOrMonitor >= monitors.size())
        throw CaptureError(
            QStringLiteral("No monitor %1: the display has %2").arg(modeOrMonitor).arg(monitors.size()).toStdString());
    return {modeOrMonitor, monitors[modeOrMonitor]};
}

void drawCursor(QImage &image, const QRect &area, const CursorImage &cursor)
{
    QPainter painter(&image);
    painter.drawImage(cursor.position - cursor.hotspot - area.topLeft(), cursor.image);
}

QCoro::Task<> captureScreenToFile(CaptureDisplay &display, QString imagePath, bool includeCursor, int modeOrMonitor,
                                  FileDurability durability)
{
    const CaptureArea chosen = chooseCaptureArea(display, modeOrMonitor);
    QImage image = display.grab(chosen.monitor, chosen.area);
    if (image.isNull())
        throw CaptureError(QStringLiteral("Monitor %1 could not be grabbed").arg(chosen.monitor).toStdString());
    // The area and the pointer are in device pixels, whatever scale the display service applies.
    image.setDevicePixelRatio(1.0);
    if (includeCursor) {
        if (const std::optional<CursorImage> cursor = display.cursor())
            drawCursor(image, chosen.area, *cursor);
        else
            loggers::platform.warning(QStringLiteral("The pointer's image is not available; captured without it"));
    }
    co_await writePngFileInBackground(std::move(image), std::move(imagePath), durability);
}

} // namespace kestrine
