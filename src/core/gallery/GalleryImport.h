#pragma once

#include "core/gallery/GalleryStore.h"
#include "core/gallery/StreamFileWriter.h"

#include <QStringList>

namespace kestrine {

// Files brought into the gallery: received streams, and the import of files and folders dropped
// onto the window.

// Publishes the writer's file (StreamFileWriter::finish) and then adds its item in front of the
// gallery. When the gallery cannot be written the published file is deleted again and the error
// reaches the caller; when the writer fails no item is added. The writer should write into
// gallery.galleryPath().
GalleryItem finishIntoGallery(GalleryNotifier &gallery, StreamFileWriter &writer, const DateTime &timestamp,
                              const std::optional<QString> &fingerprint = std::nullopt,
                              const std::optional<QString> &alias = std::nullopt);

// A peer's stream into the gallery folder: the offered name is reduced to its safe form
// (safePeerFileName; a refused or non-image name throws GalleryFileError before anything is
// written), the chunks are written with writeStreamToPath's rules, and the item is added only when
// the file is complete. A failure half-way leaves neither a file nor an item.
QCoro::Task<GalleryItem> writeStreamToGallery(GalleryNotifier &gallery, QString offeredName,
                                              QCoro::AsyncGenerator<QByteArray> chunks, StreamWriteOptions options,
                                              DateTime timestamp, std::optional<QString> fingerprint = std::nullopt,
                                              std::optional<QString> alias = std::nullopt);

// The import of files and folders dropped onto the window. Only PNG files (by
// extension, in any case) are taken; each is copied into the gallery folder under a free version
// of its own name (the name is taken atomically, see StreamFileWriter), and the new items
// {new id, the name the copy got, the import time in UTC, no fingerprint, no alias} are put in
// front of the gallery in the order of the copies. A file that cannot be copied is skipped
// without a message. When none was copied nothing changes and the result is 0; else the result is
// the number added. When the gallery then cannot be written the copies are deleted again and the
// error reaches the caller.

// `paths` are local paths in drop order.
qsizetype importDroppedImages(GalleryNotifier &gallery, const QStringList &paths);

// Every PNG file in the folder and its subfolders, copied flat into the gallery folder. The
// listing is complete before the first copy, follows no symbolic link, and leaves out the gallery
// folder itself when it lies inside. A folder that cannot be listed throws GalleryFileError.
qsizetype importDroppedFolder(GalleryNotifier &gallery, const QString &folder);

} // namespace kestrine
