#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kestrine {

// Whether a written file must survive a crash of the system. A capture that is pushed to the
// asker and deleted right after is transient: a trip to the disk for it costs milliseconds of
// every capture and keeps nothing.
enum class FileDurability { durable, transient };

// Encodes the image as PNG (encodeScreenPng, on as many threads as the machine has cores) into a
// temporary file beside `path` and renames it over `path` when complete, so `path` never holds a
// partial image; a file already there (a name the caller reserved) is replaced. Throws CaptureError.
// A transient file is written in place and not synced: after a failure `path` may hold part of
// the image, which the caller removes with its reservation.
void writePngFile(const QImage &image, const QString &path, FileDurability durability = FileDurability::durable);

// The same on a worker thread: a large screen takes tens of milliseconds to encode, which the
// event loop should not wait for. The task resumes on the calling thread.
QCoro::Task<> writePngFileInBackground(QImage image, QString path,
                                       FileDurability durability = FileDurability::durable);

} // namespace kestrine
