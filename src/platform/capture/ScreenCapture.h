#pragma once

#include "platform/capture/CaptureDisplay.h"
#include "platform/capture/PngFile.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace kestrine {

// modeOrMonitor of a capture that grabs the foreground window.
inline constexpr int kCaptureActiveWindow = -1;

// The part of the display a capture shows: monitor `index`'s `area`, in root-window pixels.
struct CaptureArea {
    int monitor = 0;
    QRect area;
};

// Where modeOrMonitor points: a whole monitor, or the active window cut to the monitor that
// shows most of it. Throws CaptureError for a monitor index out of range, another negative
// mode, no active window or a window on no monitor.
CaptureArea chooseCaptureArea(CaptureDisplay &display, int modeOrMonitor);

// Draws the pointer onto an image of `area`.
void drawCursor(QImage &image, const QRect &area, const CursorImage &cursor);

// Grabs the chosen area (with the pointer when asked) and writes it as a PNG file at imagePath,
// encoded on a worker thread (writePngFile: a durable file appears complete or not at all); a file
// already at imagePath (a name the caller reserved) is replaced. Throws CaptureError.
QCoro::Task<> captureScreenToFile(CaptureDisplay &display, QString imagePath, bool includeCursor, int modeOrMonitor,
                                  FileDurability durability = FileDurability::durable);

} // namespace kestrine
