/*
 * Serves the gallery's pictures to Qt Quick through two async image providers that share one
 * ImageLibrary. Each request becomes a DecodeResponse. It either answers from the byte-bounded
 * cache for its kind, or it decodes the file on the library's thread pool, stores the result and
 * reports back on its own thread. GalleryImages works on the GUI side: it republishes the
 * id-to-path map whenever the gallery changes, builds URLs that carry a per-item revision, and
 * drops and renumbers an item whose file was replaced. Cache keys have one format everywhere,
 * "<id>/<revision>|<width>x<height>", so a page prefetched here is found later by the provider.
 */
#include "ui/gallery/GalleryImages.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QRunnable>

#include <algorithm>
#include <atomic>

namespace kestrine {

namespace {

constexpr int kThumbnailWidth = 500;
constexpr qsizetype kDefaultPageBytes = 236LL * 1024 * 1024;

// At least 1, so even an empty image counts against the cache's byte bound.
qsizetype costOf(const QImage &image) { return std::max<qsizetype>(1, image.sizeInBytes()); }

QString cacheKey(const QString &id, const QSize &size)
{
    // Example: the id "a/3" at 400x300 gives "a/3|400x300"; the id passed in already carries its
    // revision.
    return QStringLiteral("%1|%2x%3").arg(id).arg(size.width()).arg(size.height());
}

// One decode for the engine: run on the library's pool, skipped when the engine no longer wants it.
class DecodeResponse : public QQuickImageResponse, public QRunnable {
public:
    DecodeResponse(std::shared_ptr<ImageLibrary> library, ImageLibrary::Kind kind, QString id, QSize size)
        : m_library(std::move(library)), m_kind(kind), m_id(std::move(id)), m_size(size)
    {
        // The pool must not delete this after run(): the engine owns the response and deletes it
        // after finished.
        setAutoDelete(false);
    }

    void start()
    {
        if (auto hit = m_library->cached(m_kind, cacheKey(m_id, m_size))) {
            m_image = *hit;
            // Queued even for a hit, because the engine connects to finished only after
            // requestImageResponse returns, so an emit made here would be missed.
            QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
            return;
        }
        m_library->pool().start(this);
    }

    void run() override
    {
        // A response cancelled before its turn skips decoding and finishes with a null image and
        // no error.
        if (!m_cancelled.load()) {
            // m_id is "<id>/<revision>"; dropping the last section gives the gallery id even when
            // the id itself contains '/'.
            const std::optional<QString> path = m_library->pathOf(m_id.section(QLatin1Char('/'), 0, -2));
            if (path) {
                m_image = ImageLibrary::decode(m_kind, *path, m_size);
            }
            if (m_image.isNull())
                m_error = QStringLiteral("The picture could not be decoded");
        }
        // Told on the thread of the response, as a cache hit is: the engine deletes it after this.
        QMetaObject::invokeMethod(this, &DecodeResponse::deliver, Qt::QueuedConnection);
    }

    // On the response's thread, where the engine cancels it too.
    void deliver()
    {
        // A tile scrolled past while it was decoded is not kept: on a long fling those pushed the
        // screens the user had seen out of the cache.
        if (!m_image.isNull() && !m_cancelled.load())
            m_library->store(m_kind, cacheKey(m_id, m_size), m_image);
        emit finished();
    }

    // Only sets the flag: a decode already running goes on, but deliver will not cache its result.
    void cancel() override { m_cancelled.store(true); }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override { return m_error; }

private:
    std::shared_ptr<ImageLibrary> m_library;
    ImageLibrary::Kind m_kind;
    QString m_id;
    QSize m_size;
    QImage m_image;
    QString m_error;
    // Atomic because cancel runs on the response's thread while run reads the flag on a pool
    // thread.
    std::atomic<bool> m_cancelled{false};
};

} // namespace

ImageLibrary::ImageLibrary()
{
    // Half the cores: more decoders took the CPU the renderer needs while flinging.
    m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    m_thumbnails.setMaxCost(GalleryImages::kDefaultThumbnailBytes);
    m_pages.setMaxCost(kDefaultPageBytes);
}

ImageLibrary::~ImageLibrary()
{
    // Drops the queued decodes, then waits for the running ones, so no task touches the caches
    // after they are destroyed.
    m_pool.clear();
    m_pool.waitForDone();
}

void ImageLibrary::setPaths(QHash<QString, QString> idToPath)
{
    QMutexLocker locker(&m_lock);
    m_paths = std::move(idToPath);
}

std::optional<QString> ImageLibrary::pathOf(const QString &id) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_paths.constFind(id);
    if (it == m_paths.constEnd())
        return std::nullopt;
    return *it;
}

void ImageLibrary::setCacheBytes(qsizetype thumbnails, qsizetype pages)
{
    QMutexLocker locker(&m_lock);
    m_thumbnails.setMaxCost(thumbnails);
    m_pages.setMaxCost(pages);
}

QCache<QString, QImage> &ImageLibrary::cacheOf(Kind kind) const
{
    // The caches are mutable so const readers can use them; QCache lookups update recency, so they
    // are not read-only.
    return kind == Kind::thumbnail ? m_thumbnails : m_pages;
}

std::optional<QImage> ImageLibrary::cached(Kind kind, const QString &key) const
{
    QMutexLocker locker(&m_lock);
    // Copied out under the lock, because once the lock is released another thread's insert may
    // evict and delete the cached image.
    if (const QImage *image = cacheOf(kind).object(key))
        return *image;
    return std::nullopt;
}

void ImageLibrary::store(Kind kind, const QString &key, const QImage &image)
{
    QMutexLocker locker(&m_lock);
    // QCache takes ownership of the copy and evicts older entries to stay under its cost; an image
    // costing more than the whole bound is not kept.
    cacheOf(kind).insert(key, new QImage(image), costOf(image));
}

void ImageLibrary::forget(const QString &id)
{
    QMutexLocker locker(&m_lock);
    // Keys begin with "<id>/", so this prefix removes every revision and size of the item.
    const QString prefix = id + QLatin1Char('/');
    for (QCache<QString, QImage> *cache : {&m_thumbnails, &m_pages}) {
        // The loop walks a copied key list, so removals do not disturb it.
        const QList<QString> keys = cache->keys();
        for (const QString &key : keys)
            if (key.startsWith(prefix))
                cache->remove(key);
    }
}

QImage ImageLibrary::decode(Kind kind, const QString &path, const QSize &size)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // An empty size has a width or height below 1; an invalid full size means the header could not
    // be read.
    if (full.isValid() && !size.isEmpty()) {
        QSize target = full;
        if (kind == Kind::thumbnail) {
            // Example: a 4000x3000 thumbnail asked at 250 wide becomes 250x187; asked at 5000 wide
            // it stays 4000x3000.
            const int width = size.width() > 0 ? size.width() : kThumbnailWidth;
            if (width < full.width())
                target = QSize(width, std::max(1, static_cast<int>(qint64(full.height()) * width / full.width())));
        } else if (full.width() > size.width() || full.height() > size.height()) {
            // Example: a 4000x3000 page asked at 1920x1080 fits to 1440x1080; a file already
            // inside the size stays at full size.
            target = full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        }
        // Row by row at the target size: an 8K file never lies in memory at full size.
        if (target != full)
            reader.setScaledSize(target);
    } else if (kind == Kind::thumbnail && full.isValid() && full.width() > kThumbnailWidth) {
        reader.setScaledSize(QSize(kThumbnailWidth,
                                   std::max(1, static_cast<int>(qint64(full.height()) * kThumbnailWidth / full.width()))));
    }
    return reader.read();
}

GalleryImageProvider::GalleryImageProvider(std::shared_ptr<ImageLibrary> library, ImageLibrary::Kind kind)
    : m_library(std::move(library)), m_kind(kind)
{
}

QQuickImageResponse *GalleryImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    // Undoes the percent-encoding that key() applied, giving "<id>/<revision>".
    auto *response = new DecodeResponse(m_library, m_kind, QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
    response->start();
    return response;
}

GalleryImages::GalleryImages(GalleryNotifier &gallery) : m_gallery(gallery), m_library(std::make_shared<ImageLibrary>())
{
    connect(&gallery, &Notifier::changed, this, &GalleryImages::follow);
    // Called once here so the paths exist before the first gallery change.
    follow();
}

void GalleryImages::follow()
{
    QHash<QString, QString> paths;
    for (const GalleryItem &item : m_gallery.state())
        // Only plain names: a name from a peer never reaches a path outside the gallery folder.
        if (isPlainFileName(item.fileName))
            paths.insert(item.id, m_gallery.galleryItemPath(item));
    m_library->setPaths(std::move(paths));
}

QString GalleryImages::key(const QString &id) const
{
    // Percent-encoding keeps a '/', '?' or '#' in the id from breaking the URL; example: the id "a
    // b" at revision 2 gives "a%20b/2".
    return QString::fromUtf8(QUrl::toPercentEncoding(id)) + QLatin1Char('/') + QString::number(revision(id));
}

QUrl GalleryImages::thumbnailUrl(const QString &id) const { return QUrl(QStringLiteral("image://thumbs/") + key(id)); }

QUrl GalleryImages::pageUrl(const QString &id) const { return QUrl(QStringLiteral("image://pages/") + key(id)); }

void GalleryImages::bumpRevision(const QString &id)
{
    // Forgotten before the new revision exists, so the old pictures no longer take up cache bytes.
    m_library->forget(id);
    // revision() defaults to 0, so the first bump gives 1 and a new URL.
    m_revisions[id] = revision(id) + 1;
    emit revisionChanged(id);
}

void GalleryImages::prefetchPage(const QString &id, const QSize &size)
{
    // Built the same way DecodeResponse builds its key, so a page prefetched at the size the
    // viewer asks for is a cache hit there.
    const QString cacheKeyText = cacheKey(id + QLatin1Char('/') + QString::number(revision(id)), size);
    if (m_library->cached(ImageLibrary::Kind::page, cacheKeyText))
        return;
    const std::optional<QString> path = m_library->pathOf(id);
    if (!path)
        return;
    // The task holds only a weak pointer: once the library's last owner lets go, lock() fails and
    // a late decode is dropped instead of stored.
    m_library->pool().start([library = std::weak_ptr<ImageLibrary>(m_library), path = *path, size, cacheKeyText] {
        const QImage image = ImageLibrary::decode(ImageLibrary::Kind::page, path, size);
        if (auto alive = library.lock(); alive && !image.isNull())
            alive->store(ImageLibrary::Kind::page, cacheKeyText, image);
    });
}

void GalleryImages::setCacheBytes(qsizetype total)
{
    // Example: 1 GiB gives 64 MiB of thumbnails and 960 MiB of pages; 100 MiB gives 25 MiB and 75
    // MiB.
    const qsizetype thumbnails = std::min(kDefaultThumbnailBytes, total / 4);
    m_library->setCacheBytes(thumbnails, total - thumbnails);
}

void GalleryImages::installInto(QQmlEngine &engine)
{
    // Both providers share the one library, so its lock, caches and pool serve the grid and the
    // viewer alike.
    engine.addImageProvider(QStringLiteral("thumbs"), new GalleryImageProvider(m_library, ImageLibrary::Kind::thumbnail));
    engine.addImageProvider(QStringLiteral("pages"), new GalleryImageProvider(m_library, ImageLibrary::Kind::page));
}

const Provider<GalleryImages> galleryImagesProvider{
    "galleryImages", [](Container &c) { return std::make_shared<GalleryImages>(c.read(galleryProvider)); }};

} // namespace kestrine
