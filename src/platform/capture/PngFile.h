#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kestrine {

// Encodes the image as PNG (encodeScreenPng, on as many threads as the machine has cores) into a
// temporary file beside `path` and renames it over `path` when complete, so `path` never holds a
// partial image; a file already there (a name the caller reserved) is replaced. Throws CaptureError.
void writePngFile(const QImage &image, const QString &path);

// The same on a worker thread: a large screen takes tens of milliseconds to encode, which the
// event loop should not wait for. The task resumes on the calling thread.
QCoro::Task<> writePngFileInBackground(QImage image, QString path);

} // namespace kestrine
