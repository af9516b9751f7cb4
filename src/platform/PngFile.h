#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kestrine {

// Qt maps a PNG "quality" of 80–89 to zlib level 1: a screen of 1920×1080 encodes several times
// faster than at the default level, for a file about a sixth larger (bench/capture-png.sh).
inline constexpr int kScreenshotPngQuality = 85;

// Encodes the image as PNG into a temporary file beside `path` and renames it over `path` when
// complete, so `path` never holds a partial image. Throws CaptureError.
void writePngFile(const QImage &image, const QString &path);

// The same on a worker thread: a large screen takes tens of milliseconds to encode, which the
// event loop should not wait for. The task resumes on the calling thread.
QCoro::Task<> writePngFileInBackground(QImage image, QString path);

} // namespace kestrine
