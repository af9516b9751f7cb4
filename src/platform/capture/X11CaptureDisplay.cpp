#include "platform/capture/X11CaptureDisplay.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace kestrine {

namespace {

// A screen's rectangle in device pixels: Qt keeps a screen's origin and scales its size.
QRect deviceRect(const QScreen *screen)
{
    const QRect logical = screen->geometry();
    return QRect(logical.topLeft(), (QSizeF(logical.size()) * screen->devicePixelRatio()).toSize());
}

void requireX11()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return;
    if (platform.startsWith(QLatin1String("wayland")))
        throw CaptureError("Screen capture needs X11, and this Wayland session runs without it");
    throw CaptureError(QStringLiteral("Screen capture needs an X11 display; there is none (display platform \"%1\")")
                           .arg(platform)
                           .toStdString());
}

} // namespace

QList<QRect> X11CaptureDisplay::monitors()
{
    requireX11();
    QList<QRect> rects;
    for (const QScreen *screen : QGuiApplication::screens())
        rects.append(deviceRect(screen));
    return rects;
}

QImage X11CaptureDisplay::grab(int index, const QRect &area)
{
    const auto screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return {};
    QScreen *screen = screens[index];
    // grabWindow(0, …) takes logical coordinates relative to the screen and adds its offset.
    const qreal ratio = screen->devicePixelRatio();
    const QPoint local = area.topLeft() - screen->geometry().topLeft();
    const QPixmap pixmap = screen->grabWindow(0, qRound(local.x() / ratio), qRound(local.y() / ratio),
                                              qRound(area.width() / ratio), qRound(area.height() / ratio));
    return pixmap.toImage();
}

std::optional<QRect> X11CaptureDisplay::activeWindow()
{
    requireX11();
    return session().activeWindow();
}

std::optional<CursorImage> X11CaptureDisplay::cursor()
{
    try {
        return session().cursor();
    } catch (const CaptureError &) {
        return std::nullopt;
    }
}

XcbSession &X11CaptureDisplay::session()
{
    if (!m_session)
        m_session = std::make_unique<XcbSession>();
    return *m_session;
}

} // namespace kestrine
