#include "core/gallery/GalleryImport.h"

#include "core/gallery/FileTypes.h"
#include "core/gallery/StreamFileWriter.h"
#include "core/records/Uuid.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kestrine {

namespace {

bool isPng(const QString &path) { return fileExtension(path) == QLatin1String("png"); }

qsizetype importFiles(GalleryNotifier &gallery, const QStringList &paths)
{
    const QString galleryPath = gallery.galleryPath();
    if (galleryPath.isEmpty())
        return 0;
    GalleryItems added;
    QStringList copies;
    for (const QString &path : paths) {
        const QFileInfo source(path);
        if (!isPng(source.fileName()))
            continue;
        try {
            const QString target = copyFileUnique(path, galleryPath, source.fileName());
            copies.append(target);
            added.append(GalleryItem{newRandomId(), QFileInfo(target).fileName(), gallery.clock().nowUtc(),
                                     std::nullopt, std::nullopt, std::nullopt});
        } catch (const std::exception &) {
            // skipped without a message
        }
    }
    if (added.isEmpty())
        return 0;
    try {
        gallery.addGalleryItems(added);
    } catch (...) {
        for (const QString &copy : copies)
            QFile::remove(copy);
        throw;
    }
    return added.size();
}

} // namespace

GalleryItem finishIntoGallery(GalleryNotifier &gallery, StreamFileWriter &writer, const DateTime &timestamp,
                              const std::optional<QString> &fingerprint, const std::optional<QString> &alias)
{
    const QString path = writer.finish();
    try {
        return gallery.addToGallery(QFileInfo(path).fileName(), timestamp, fingerprint, alias);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

QCoro::Task<GalleryItem> writeStreamToGallery(GalleryNotifier &gallery, QString offeredName,
                                              QCoro::AsyncGenerator<QByteArray> chunks, StreamWriteOptions options,
                                              DateTime timestamp, std::optional<QString> fingerprint,
                                              std::optional<QString> alias)
{
    const auto name = safePeerFileName(offeredName);
    if (!name)
        throw GalleryFileError("refused file name");
    if (fileTypeOf(*name) != FileType::image)
        throw GalleryFileError("only images are taken into the gallery");
    const QString folder = gallery.galleryPath();
    if (folder.isEmpty())
        throw GalleryFileError("no gallery folder");
    StreamFileWriter writer(folder, *name, std::move(options));
    writer.start();
    try {
        for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it)
            writer.write(*it);
    } catch (...) {
        writer.abort();
        throw;
    }
    co_return finishIntoGallery(gallery, writer, timestamp, fingerprint, alias);
}

qsizetype importDroppedImages(GalleryNotifier &gallery, const QStringList &paths)
{
    return importFiles(gallery, paths);
}

qsizetype importDroppedFolder(GalleryNotifier &gallery, const QString &folder)
{
    const QFileInfo root(folder);
    if (!root.isDir() || !root.isReadable() || !QDir(folder).isReadable())
        throw GalleryFileError("cannot list folder " + folder.toStdString());
    const QString galleryCanonical = QFileInfo(gallery.galleryPath()).canonicalFilePath();
    const auto insideGallery = [&](const QFileInfo &file) {
        if (galleryCanonical.isEmpty())
            return false;
        const QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
        return dir == galleryCanonical || dir.startsWith(galleryCanonical + QLatin1Char('/'));
    };
    QStringList paths;
    // Without FollowSymlinks the iterator does not enter linked folders; NoSymLinks leaves out
    // linked files too, so nothing outside the dropped folder is read.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (isPng(file.fileName()) && !insideGallery(file))
            paths.append(file.filePath());
    }
    return importFiles(gallery, paths);
}

} // namespace kestrine
