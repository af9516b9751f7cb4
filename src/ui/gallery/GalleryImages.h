#pragma once

#include "core/gallery/GalleryStore.h"
#include "core/state/Container.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>
#include <QUrl>

#include <memory>
#include <optional>

namespace kestrine {

// The gallery's pictures as the grid and the viewer draw them: decoded off the GUI thread, at the
// size they are shown, and kept in two caches bounded by bytes. Qt Quick's own decoding of file
// URLs uses one thread and keeps almost nothing, and it never looks at QPixmapCache.
//
// Shared by the GUI thread and the decoders, so everything here is behind one lock. Decoders
// never read the gallery store: they only see the paths published into this.
class ImageLibrary {
public:
    enum class Kind { thumbnail, page };

    ImageLibrary();
    ~ImageLibrary();

    void setPaths(QHash<QString, QString> idToPath);
    std::optional<QString> pathOf(const QString &id) const;

    void setCacheBytes(qsizetype thumbnails, qsizetype pages);
    std::optional<QImage> cached(Kind kind, const QString &key) const;
    void store(Kind kind, const QString &key, const QImage &image);
    // Forgets every decoded picture of the item (its file was replaced).
    void forget(const QString &id);

    QThreadPool &pool() { return m_pool; }

    // The picture of the file at `path` decoded to fit `size`: thumbnails to its width (the
    // height in proportion), pages inside it; never larger than the file, full size when `size`
    // is empty. A null image when the file cannot be decoded.
    static QImage decode(Kind kind, const QString &path, const QSize &size);

private:
    QCache<QString, QImage> &cacheOf(Kind kind) const;

    mutable QMutex m_lock;
    QHash<QString, QString> m_paths;
    mutable QCache<QString, QImage> m_thumbnails;
    mutable QCache<QString, QImage> m_pages;
    QThreadPool m_pool;
};

// "image://thumbs/<id>/<revision>" and "image://pages/<id>/<revision>".
class GalleryImageProvider : public QQuickAsyncImageProvider {
public:
    GalleryImageProvider(std::shared_ptr<ImageLibrary> library, ImageLibrary::Kind kind);
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    std::shared_ptr<ImageLibrary> m_library;
    ImageLibrary::Kind m_kind;
};

// The GUI side: follows the gallery store, numbers each item's picture (a replaced file gets a new
// revision, so every view asks for it again) and hands out the URLs of both providers.
class GalleryImages : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kDefaultThumbnailBytes = 64LL * 1024 * 1024;

    explicit GalleryImages(GalleryNotifier &gallery);

    QUrl thumbnailUrl(const QString &id) const;
    QUrl pageUrl(const QString &id) const;
    int revision(const QString &id) const { return m_revisions.value(id); }
    // The item's file was replaced: drop its pictures and tell every view.
    void bumpRevision(const QString &id);
    // Decodes the page into the cache ahead of being shown (`size` in device pixels).
    void prefetchPage(const QString &id, const QSize &size);

    // Splits the program's image budget: 64 MiB of thumbnails (more buys no speed), the rest for
    // the viewer's pages.
    void setCacheBytes(qsizetype total);

    // Registers "thumbs" and "pages" with the engine, which owns the providers.
    void installInto(class QQmlEngine &engine);

    std::shared_ptr<ImageLibrary> library() const { return m_library; }

signals:
    void revisionChanged(const QString &id);

private:
    void follow();
    QString key(const QString &id) const;

    GalleryNotifier &m_gallery;
    std::shared_ptr<ImageLibrary> m_library;
    QHash<QString, int> m_revisions;
};

extern const Provider<GalleryImages> galleryImagesProvider;

} // namespace kestrine
