#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWindow;

namespace kestrine {

// Puts the image file on the clipboard as an image, as its PNG bytes and as a file URL, so
// image editors, browsers and file managers each find a form they take. False when the file
// cannot be read as an image.
bool copyImageToClipboard(const QString &imagePath);

// The top-left corner that centres a frame of `frameSize` in `available`; a frame larger than the
// area keeps its top-left corner in it, so the title bar stays within reach.
QPoint centeredPosition(const QRect &available, const QSize &frameSize);

// Moves the window so that its frame is centred in the primary display's available area.
// False when there is no window or no display.
bool centerWindowOnPrimary(QWindow *window);

} // namespace kestrine
