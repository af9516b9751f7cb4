/*
 * Does clipboard and window-placement work with Qt. copyImageToClipboard decodes the file and
 * offers it in three forms; centerWindowOnPrimary uses centeredPosition to place a window's frame
 * in the primary screen's available area.
 */
#include "platform/capture/DesktopCalls.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace kestrine {

bool copyImageToClipboard(const QString &imagePath)
{
    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QImage image;
    if (!image.loadFromData(bytes))
        return false;
    QByteArray png = bytes;
    // Bytes already starting with the PNG signature are offered as read; other formats are
    // re-encoded, so "image/png" holds PNG.
    if (!bytes.startsWith("\x89PNG")) {
        QBuffer buffer(&png);
        png.clear();
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return false;
    }
    auto *mime = new QMimeData;
    mime->setImageData(image);
    mime->setData(QStringLiteral("image/png"), png);
    mime->setUrls({QUrl::fromLocalFile(QFileInfo(imagePath).absoluteFilePath())});
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

QPoint centeredPosition(const QRect &available, const QSize &frameSize)
{
    // Example: an available width of 1000 at x 0 and a 400 frame give x 300; a 1200 frame gives x
    // 0 rather than -100.
    return available.topLeft() + QPoint(std::max(0, (available.width() - frameSize.width()) / 2),
                                        std::max(0, (available.height() - frameSize.height()) / 2));
}

bool centerWindowOnPrimary(QWindow *window)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!window || !primary)
        return false;
    window->setFramePosition(centeredPosition(primary->availableGeometry(), window->frameGeometry().size()));
    return true;
}

} // namespace kestrine
