/*
 * Tests the asynchronous gallery image pipeline. GalleryImages turns an item id into a URL whose
 * path, minus its leading slash, is the key passed to a GalleryImageProvider. The provider decodes
 * on the library's thread pool at the requested size and hands a QQuickImageResponse back to the
 * engine. Decoded pictures are cached under "id/revision|WxH" keys, so a revision bump changes
 * both the URL and the cache key. pictureOf waits for a response and extracts its image, and each
 * test owns a fresh StoreFixture.
 */
#include "ui/gallery/GalleryImages.h"

#include "support/StoreTestSupport.h"

#include <QImage>
#include <QSemaphore>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTest>

using namespace kestrine;

namespace {

// Writes a solid-colour PNG. A failing QVERIFY inside this void helper only returns from the
// helper, though the failure is still recorded.
void writeImage(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

// The picture a response handed to the engine; null when it finished without one.
QImage pictureOf(QQuickImageResponse *response)
{
    // Waits up to 15 s for `finished`; on a timeout it returns a null image.
    QSignalSpy finished(response, &QQuickImageResponse::finished);
    if (finished.isEmpty() && !finished.wait(15000))
        return {};
    // The factory is owned and deleted here once its image has been copied out; a null factory
    // gives a null image.
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return factory ? factory->image() : QImage();
}

} // namespace

class GalleryImagesTest : public QObject {
    Q_OBJECT
private slots:
    void thumbnailsAndPagesAreDecodedAtTheirSize()
    {
        test::StoreFixture store;
        GalleryNotifier &gallery = store.container->read(galleryProvider);
        // A 2000 × 1000 picture, ratio 2:1. The space and '#' in its name must survive the trip
        // through the URL path.
        writeImage(store.galleryFile(QStringLiteral("a #1.png")), QSize(2000, 1000), Qt::red);
        const GalleryItem item = gallery.addToGallery(QStringLiteral("a #1.png"), DateTime::nowUtc());
        GalleryImages images(gallery);

        GalleryImageProvider thumbs(images.library(), ImageLibrary::Kind::thumbnail);
        const QString key = images.thumbnailUrl(item.id).path().mid(1);
        // A width of 500 with height 0 scales by the aspect ratio: 2000 × 1000 becomes 500 × 250.
        std::unique_ptr<QQuickImageResponse> thumb(thumbs.requestImageResponse(key, QSize(500, 0)));
        QCOMPARE(pictureOf(thumb.get()).size(), QSize(500, 250));

        GalleryImageProvider pages(images.library(), ImageLibrary::Kind::page);
        // Pages fit inside the box while keeping the ratio: 2000 × 1000 in 800 × 800 becomes 800 ×
        // 400.
        std::unique_ptr<QQuickImageResponse> fitted(pages.requestImageResponse(key, QSize(800, 800)));
        QCOMPARE(pictureOf(fitted.get()).size(), QSize(800, 400));
        // An empty requested size decodes at full resolution.
        std::unique_ptr<QQuickImageResponse> full(pages.requestImageResponse(key, QSize()));
        QCOMPARE(pictureOf(full.get()).size(), QSize(2000, 1000));
        // Never larger than the file.
        std::unique_ptr<QQuickImageResponse> small(pages.requestImageResponse(key, QSize(4000, 4000)));
        QCOMPARE(pictureOf(small.get()).size(), QSize(2000, 1000));
    }

    void aNewRevisionShowsTheNewPicture()
    {
        test::StoreFixture store;
        GalleryNotifier &gallery = store.container->read(galleryProvider);
        const QString path = store.galleryFile(QStringLiteral("a.png"));
        writeImage(path, QSize(40, 20), Qt::red);
        const GalleryItem item = gallery.addToGallery(QStringLiteral("a.png"), DateTime::nowUtc());
        GalleryImages images(gallery);
        GalleryImageProvider thumbs(images.library(), ImageLibrary::Kind::thumbnail);

        const QUrl before = images.thumbnailUrl(item.id);
        std::unique_ptr<QQuickImageResponse> first(thumbs.requestImageResponse(before.path().mid(1), QSize(500, 0)));
        QCOMPARE(pictureOf(first.get()).pixelColor(0, 0), QColor(Qt::red));

        // The same item's file is overwritten with a new size and colour; the cached red thumbnail
        // is still keyed by the old revision.
        writeImage(path, QSize(20, 20), Qt::blue);
        QSignalSpy revised(&images, &GalleryImages::revisionChanged);
        // The bump emits one `revisionChanged` and changes the URL, so the next request misses the
        // old cache entry and decodes the new file.
        images.bumpRevision(item.id);
        QCOMPARE(revised.size(), 1);
        const QUrl after = images.thumbnailUrl(item.id);
        QVERIFY(after != before);
        std::unique_ptr<QQuickImageResponse> second(thumbs.requestImageResponse(after.path().mid(1), QSize(500, 0)));
        const QImage picture = pictureOf(second.get());
        QCOMPARE(picture.size(), QSize(20, 20));
        QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::blue));
    }

    void aCancelledRequestIsNotDecoded()
    {
        test::StoreFixture store;
        GalleryNotifier &gallery = store.container->read(galleryProvider);
        writeImage(store.galleryFile(QStringLiteral("a.png")), QSize(40, 20), Qt::red);
        const GalleryItem item = gallery.addToGallery(QStringLiteral("a.png"), DateTime::nowUtc());
        GalleryImages images(gallery);
        auto library = images.library();
        // Every decoder busy, so the request waits in the queue while it is cancelled.
        library->pool().setMaxThreadCount(1);
        QSemaphore hold;
        library->pool().start([&hold] { hold.acquire(); });
        GalleryImageProvider thumbs(library, ImageLibrary::Kind::thumbnail);
        std::unique_ptr<QQuickImageResponse> response(
            thumbs.requestImageResponse(images.thumbnailUrl(item.id).path().mid(1), QSize(500, 0)));
        // The request is cancelled while still queued; releasing the hold lets the pool reach it
        // afterwards.
        response->cancel();
        hold.release();
        QVERIFY(pictureOf(response.get()).isNull());
        // The cache key is id, revision 0 of a new item, and the requested size; a cancelled
        // request must leave no entry.
        QVERIFY(!library->cached(ImageLibrary::Kind::thumbnail, item.id + QStringLiteral("/0|500x0")));
    }

    // A tile scrolled past while its picture was decoded: the picture is not kept, so a fling
    // does not push the screens seen before out of the cache. A tile still shown keeps it.
    void onlyPicturesStillWantedAreKept_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("still shown: kept") << false;
        QTest::newRow("scrolled past while decoding: not kept") << true;
    }

    void onlyPicturesStillWantedAreKept()
    {
        QFETCH(bool, cancelled);
        test::StoreFixture store;
        GalleryNotifier &gallery = store.container->read(galleryProvider);
        writeImage(store.galleryFile(QStringLiteral("a.png")), QSize(40, 20), Qt::red);
        const GalleryItem item = gallery.addToGallery(QStringLiteral("a.png"), DateTime::nowUtc());
        GalleryImages images(gallery);
        GalleryImageProvider thumbs(images.library(), ImageLibrary::Kind::thumbnail);
        std::unique_ptr<QQuickImageResponse> response(
            thumbs.requestImageResponse(images.thumbnailUrl(item.id).path().mid(1), QSize(500, 0)));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // Decoded; the response has not been told yet (no events ran on its thread).
        images.library()->pool().waitForDone();
        if (cancelled)
            response->cancel();
        // `finished` is emitted whether or not the response was cancelled.
        QVERIFY(finished.wait(15000));
        // Only an uncancelled response leaves its picture in the cache.
        QCOMPARE(images.library()->cached(ImageLibrary::Kind::thumbnail, item.id + QStringLiteral("/0|500x0")).has_value(),
                 !cancelled);
    }

    void anItemGoneFromTheStoreFails()
    {
        test::StoreFixture store;
        GalleryNotifier &gallery = store.container->read(galleryProvider);
        GalleryImages images(gallery);
        GalleryImageProvider thumbs(images.library(), ImageLibrary::Kind::thumbnail);
        // An id unknown to the store produces no picture and a non-empty errorString.
        std::unique_ptr<QQuickImageResponse> response(thumbs.requestImageResponse(QStringLiteral("nothere/0"), QSize(500, 0)));
        QVERIFY(pictureOf(response.get()).isNull());
        QVERIFY(!response->errorString().isEmpty());
    }
};

QTEST_MAIN(GalleryImagesTest)
#include "tst_gallery_images.moc"
