#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>
#include <stdexcept>

namespace kestrine {

// A capture that cannot be made; the text says why, for the log.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The mouse pointer as the display draws it: `image` (premultiplied ARGB) goes with its hot spot
// at `position`, in root-window pixels.
struct CursorImage {
    QPoint position;
    QPoint hotspot;
    QImage image;
};

// What a screen capture needs of the display. The X11 implementation is X11CaptureDisplay;
// tests give a fake one to show monitors and windows that Xvfb cannot.
class CaptureDisplay {
public:
    virtual ~CaptureDisplay() = default;
    // The monitors in the order of the display service's list (the one whose length is the
    // device's monitor count), as rectangles in root-window pixels. Throws CaptureError when
    // there is no display that can be grabbed.
    virtual QList<QRect> monitors() = 0;
    // `area` (root-window pixels, inside monitor `index`) as an image; a null image on failure.
    virtual QImage grab(int index, const QRect &area) = 0;
    // The top-level window that is active or has the input focus, in root-window pixels; none
    // when no window is. Throws CaptureError when the display cannot be asked.
    virtual std::optional<QRect> activeWindow() = 0;
    // The pointer; none when the display cannot give its image.
    virtual std::optional<CursorImage> cursor() = 0;
};

} // namespace kestrine
