/*
 * Tests ImageViewerModel's actions against a real gallery store built by ViewerFixture: trash with
 * paging and undo, restore and permanent delete inside the trash, copy, save-as, and one action at
 * a time. The fixture stands in for the QML page. It answers slideRequested with an immediate
 * index change and a queued slideFinished, and records each requested slide in `slides`. Results
 * are read from three places: the model's items and current index, the store's items (whenDeleted
 * marks trashed ones), and the fixture's snackbars and dialogs. Services are swapped through
 * imageActionServicesProvider, and test::WritesFail makes writes fail while it lives.
 */
#include "ui/viewer/ImageViewerModel.h"

#include "support/AwaitTask.h"
#include "support/GalleryTestLists.h"
#include "support/StoreTestSupport.h"
#include "support/UiFixture.h"

#include "ui/viewer/actions/ImageActionServices.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace kestrine;
using test::ids;
using test::strs;

namespace {

// The viewer's store and pages: three images (a, b, c) in a temporary gallery, and a stand-in for
// the page that slides at once and reports the end of each slide.
struct ViewerFixture {
    test::UiFixture f;
    GalleryNotifier &gallery = f.container.read(galleryProvider);
    std::unique_ptr<ImageViewerModel> model;
    QList<int> slides;

    // Works from the last name to the first and prepends each added item, so the list ends in
    // order. For count 3, c is added first, then b and a go in front, giving [a, b, c].
    explicit ViewerFixture(int count = 3, int index = 0)
    {
        GalleryItems added;
        for (int i = count - 1; i >= 0; --i) {
            // 'a' + i gives a, b, c for i = 0, 1, 2; each image is 8×4 red.
            const QString name = QStringLiteral("%1.png").arg(QChar(u'a' + i));
            QImage image(8, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.save(gallery.galleryItemPath(name), "PNG");
            added.prepend(gallery.addToGallery(name, DateTime::nowUtc()));
        }
        open(added, index);
    }

    void open(const GalleryItems &items, int index)
    {
        model = std::make_unique<ImageViewerModel>(f.ui, items, index, std::nullopt);
        model->setCurrentIndex(index);
        // Takes the page's place: it records the slide, moves the index at once and queues
        // slideFinished with a zero timer. The model therefore sees the slide end on a later turn
        // of the event loop, which is what lets oneActionAtATime find it busy.
        QObject::connect(model.get(), &ImageViewerModel::slideRequested, model.get(), [this](int i) {
            slides << i;
            model->setCurrentIndex(i);
            QTimer::singleShot(0, model.get(), &ImageViewerModel::slideFinished);
        });
        // Jumps change the index without being recorded, so `slides` lists only animated moves.
        QObject::connect(model.get(), &ImageViewerModel::jumpRequested, model.get(),
                         [this](int i) { model->setCurrentIndex(i); });
    }

    // Returns a default GalleryItem with an empty id when the store no longer holds that id; the
    // tests use this to see that an item is gone for good.
    GalleryItem stored(const QString &id) const
    {
        for (const GalleryItem &item : gallery.state())
            if (item.id == id)
                return item;
        return {};
    }
    QString shownId() const { return model->items()[model->currentIndex()].id; }
};

} // namespace

class ImageViewerModelTest : public QObject {
    Q_OBJECT
private slots:
    // Paging after a change: the next image when there is one, else the previous; the only one
    // closes the viewer with the message.
    void trashPages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("slides");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("undoOffered");
        // From index 1 it slides to 2 (c); once b is removed, c is the second of [a, c] and is
        // shown.
        QTest::newRow("middle of three: slides on, shows the next as the second") << 3 << 1 << QList<int>{2}
                                                                                  << strs({"a", "c"}) << "c" << true;
        QTest::newRow("first of three") << 3 << 0 << QList<int>{1} << strs({"b", "c"}) << "b" << true;
        // The last image has no next, so it slides back to index 1 (b).
        QTest::newRow("last of three: slides back") << 3 << 2 << QList<int>{1} << strs({"a", "b"}) << "b" << true;
        // With one image no slide is requested and the model keeps its page, but the store still
        // marks it trashed and no Undo is offered.
        QTest::newRow("the only one: closes with the message") << 1 << 0 << QList<int>{} << strs({"a"}) << "a" << false;
    }

    void trashPages()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        ViewerFixture v(count, index);
        const QString trashed = v.model->items()[index].id;
        v.f.navigator.setDepth(2);
        test::await(v.model->trashCurrent());
        QTEST(v.slides, "slides");
        QStringList left;
        for (const GalleryItem &item : v.model->items())
            left << item.fileName.left(1);
        QTEST(left, "left");
        QTEST(v.model->items()[v.model->currentIndex()].fileName.left(1), "shown");
        // Checks the store itself, so this holds in the single-image row too, where the model
        // still lists the image.
        QVERIFY(v.stored(trashed).whenDeleted.has_value());
        QCOMPARE(v.f.snackbars.text(), QStringLiteral("Moved to Trash"));
        QTEST(v.f.snackbars.actionLabel() == QStringLiteral("Undo"), "undoOffered");
    }

    void undoPutsTheImageBackAndSlidesToIt_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("middle of three") << 1;
        QTest::newRow("last of three") << 2;
    }

    void undoPutsTheImageBackAndSlidesToIt()
    {
        QFETCH(int, index);
        ViewerFixture v(3, index);
        const QString trashed = v.model->items()[index].id;
        test::await(v.model->trashCurrent());
        // Cleared so that only the undo's slide is checked: it goes back to the trashed image's
        // old index.
        v.slides.clear();
        test::await(v.model->undoTrash());
        // After the undo the model's pages follow the store's order again.
        QCOMPARE(ids(v.model->items()), ids(v.gallery.state()));
        QCOMPARE(v.slides, QList<int>{index});
        QCOMPARE(v.shownId(), trashed);
        QVERIFY(!v.stored(trashed).whenDeleted.has_value());
        QCOMPARE(v.f.snackbars.text(), QStringLiteral("Restored"));
    }

    void onlyTheLastTrashIsUndone()
    {
        ViewerFixture v(3, 0);
        const QString first = v.model->items()[0].id;
        test::await(v.model->trashCurrent());
        const QString second = v.shownId();
        test::await(v.model->trashCurrent());
        // Only the latest trash is undone: the first image stays in the trash and the second
        // returns.
        test::await(v.model->undoTrash());
        QVERIFY(v.stored(first).whenDeleted.has_value());
        QVERIFY(!v.stored(second).whenDeleted.has_value());
        // A second undo has nothing left to bring back.
        const auto before = v.model->items();
        // A second undo finds nothing to restore and leaves the pages as they were.
        test::await(v.model->undoTrash());
        QCOMPARE(v.model->items(), before);
    }

    void undoOfAnItemThatLeftTheStoreAddsNoPage()
    {
        ViewerFixture v(3, 1);
        const QString trashed = v.model->items()[1].id;
        test::await(v.model->trashCurrent());
        // The item is removed from the store entirely, so the undo has nothing to bring back and
        // the viewer keeps 2 pages.
        v.gallery.deleteGalleryItem(trashed);
        test::await(v.model->undoTrash());
        QCOMPARE(v.model->count(), 2);
        QVERIFY(!ids(v.gallery.state()).contains(trashed));
    }

    // The Undo message stays after the viewer has closed: it still takes the image out of the
    // trash, unless the image has left the store meanwhile; a failed write says so.
    void undoAfterTheViewerClosed_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("inTrashAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("still in the trash: back in the gallery") << "nothing" << false << "Restored";
        // An empty message means no snackbar at all is expected.
        QTest::newRow("deleted for good meanwhile: stays gone") << "deleted" << false << "";
        QTest::newRow("the write fails: stays in the trash, an error") << "writes fail" << true << "an error";
    }

    void undoAfterTheViewerClosed()
    {
        QFETCH(QString, meanwhile);
        ViewerFixture v(3, 1);
        const QString trashed = v.model->items()[1].id;
        test::await(v.model->trashCurrent());
        QCOMPARE(v.f.snackbars.actionLabel(), QStringLiteral("Undo"));
        // Destroys the model while the Undo snackbar is still up; its action must work without the
        // viewer.
        v.model.reset();
        if (meanwhile == QStringLiteral("deleted"))
            v.gallery.deleteGalleryItem(trashed);
        {
            // An optional, so the guard exists only in the "writes fail" row and ends with the
            // block, before the checks.
            std::optional<test::WritesFail> fail;
            if (meanwhile == QStringLiteral("writes fail"))
                fail.emplace();
            v.f.snackbars.triggerAction();
        }
        // The item stays in the store in every row except the one where it was deleted for good.
        QCOMPARE(ids(v.gallery.state()).contains(trashed), meanwhile != QStringLiteral("deleted"));
        if (meanwhile != QStringLiteral("deleted"))
            QTEST(v.stored(trashed).whenDeleted.has_value(), "inTrashAfter");
        QFETCH(QString, message);
        QCOMPARE(v.f.snackbars.isShown(), !message.isEmpty());
        if (message == QStringLiteral("an error"))
            QVERIFY(v.f.snackbars.isError());
        else if (!message.isEmpty())
            QCOMPARE(v.f.snackbars.text(), message);
    }

    void aFailingStoreWriteKeepsThePageAndSaysSo()
    {
        ViewerFixture v(3, 1);
        {
            test::WritesFail fail;
            test::await(v.model->trashCurrent());
        }
        QCOMPARE(v.model->count(), 3);
        // With the page kept, index 1 is still the image that was to be trashed, and it has no
        // deletion time.
        QVERIFY(!v.stored(v.model->items()[1].id).whenDeleted.has_value());
        QVERIFY(v.f.snackbars.isError());
        // No undo of a change that never happened.
        test::await(v.model->undoTrash());
        QCOMPARE(v.model->count(), 3);
    }

    void restoreAndDeleteInTheTrash()
    {
        ViewerFixture v(3, 0);
        // Trashes every item at the clock's current time, then reopens the viewer on the store's
        // items, which are now all in the trash.
        v.gallery.moveToTrash([](const GalleryItem &) { return true; }, v.gallery.clock().nowUtc());
        v.open(v.gallery.state(), 0);
        QVERIFY(v.model->inTrash());
        // The items were trashed just now, so the full 30 days are left.
        QCOMPARE(v.model->daysLeftText(), QStringLiteral("30 days left until permanently deleted"));
        test::await(v.model->restoreCurrent());
        QCOMPARE(v.f.snackbars.text(), QStringLiteral("Restored"));
        // A restore offers no action, unlike a trash.
        QCOMPARE(v.f.snackbars.actionLabel(), QString());

        // Cancel deletes nothing; OK deletes the item and its file.
        const GalleryItem shown = v.model->items()[v.model->currentIndex()];
        const QString path = v.gallery.galleryItemPath(shown);
        // The dialog answers are queued: false stands for Cancel here and true for OK below.
        v.f.dialogs.answers = {QVariant(false)};
        test::await(v.model->deleteCurrent());
        QVERIFY(QFile::exists(path));
        QCOMPARE(v.f.dialogs.opened.last().properties.value(QStringLiteral("message")).toString(),
                 QStringLiteral("File: %1").arg(shown.fileName));
        v.f.dialogs.answers = {QVariant(true)};
        test::await(v.model->deleteCurrent());
        QVERIFY(!QFile::exists(path));
        // An empty id from stored() shows that the item has left the store.
        QVERIFY(v.stored(shown.id).id.isEmpty());
        QCOMPARE(v.f.snackbars.text(), QStringLiteral("Deleted permanently"));
    }

    void copyTellsTheOutcome_data()
    {
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("text");
        QTest::newRow("copied") << true << "Copied to clipboard";
        QTest::newRow("failed") << false << "Failed to copy";
    }

    void copyTellsTheOutcome()
    {
        QFETCH(bool, copied);
        ViewerFixture v(2, 1);
        QString asked;
        // Starts from a copy of the default services and replaces only copyImage; the lambda
        // writes the asked path into a local variable by reference.
        auto services = std::make_shared<ImageActionServices>(defaultImageActionServices());
        services->copyImage = [&asked, copied](QString path) -> QCoro::Task<bool> {
            asked = path;
            co_return copied;
        };
        v.f.container.overrideWith(imageActionServicesProvider, services);
        test::await(v.model->copyCurrent());
        // The copy is asked for the file path of the current page, index 1.
        QCOMPARE(asked, v.gallery.galleryItemPath(v.model->items()[1]));
        QTEST(v.f.snackbars.text(), "text");
    }

    void saveAsReplacesAfterTheDialogAndOffersOpen()
    {
        ViewerFixture v(1, 0);
        // The name holds '#', a space and '%' so that the URL check at the end sees them encoded.
        const QString target = v.f.discovery.dir.filePath(QStringLiteral("copy #1 50%.png"));
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old");
        existing.close();
        QString suggested;
        QUrl opened;
        auto services = std::make_shared<ImageActionServices>(defaultImageActionServices());
        // Records the suggested path and picks a target that already exists and holds "old".
        services->saveFileDialog = [&](const QString &path) -> QCoro::Task<std::optional<QString>> {
            suggested = path;
            co_return target;
        };
        services->openUrl = [&opened](const QUrl &url) {
            opened = url;
            return true;
        };
        v.f.container.overrideWith(imageActionServicesProvider, services);
        test::await(v.model->saveCurrentAs());
        // The dialog suggests the image's own file name.
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("a.png"));
        QFile copy(target);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QFile original(v.gallery.galleryItemPath(v.model->items()[0]));
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The replaced target now holds exactly the gallery file's bytes.
        QCOMPARE(copy.readAll(), original.readAll());
        QCOMPARE(v.f.snackbars.text(), QStringLiteral("Image saved"));
        // The snackbar's action opens the saved file.
        v.f.snackbars.triggerAction();
        QCOMPARE(opened, QUrl::fromLocalFile(target));
        // In a fully encoded URL a space becomes %20, '#' becomes %23 and '%' becomes %25, so '#'
        // cannot end the path as a fragment.
        QVERIFY(opened.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("copy%20%231%2050%25.png")));
    }

    void aFailedSaveAsKeepsTheFileItWouldReplace()
    {
        ViewerFixture v(1, 0);
        const QString target = v.f.discovery.dir.filePath(QStringLiteral("copy.png"));
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old");
        existing.close();
        auto services = std::make_shared<ImageActionServices>(defaultImageActionServices());
        services->saveFileDialog = [&](const QString &) -> QCoro::Task<std::optional<QString>> { co_return target; };
        v.f.container.overrideWith(imageActionServicesProvider, services);
        {
            test::WritesFail fail;
            test::await(v.model->saveCurrentAs());
        }
        QVERIFY(v.f.snackbars.isError());
        QVERIFY(existing.open(QIODevice::ReadOnly));
        // The failed save leaves the existing target with its old contents.
        QCOMPARE(existing.readAll(), QByteArray("old"));
    }

    void oneActionAtATime()
    {
        ViewerFixture v(3, 0);
        // The slide of the first trash is under way: a second Delete is ignored.
        v.model->trash();
        QVERIFY(v.model->busy());
        // Arrives while the model is busy and is ignored.
        v.model->deleteKey();
        // QTRY_VERIFY spins the event loop, so the queued slideFinished runs and the first trash
        // completes.
        QTRY_VERIFY(!v.model->busy());
        QCOMPARE(v.model->count(), 2);
        int trashed = 0;
        for (const GalleryItem &item : v.gallery.state())
            trashed += item.whenDeleted ? 1 : 0;
        // Exactly one item is trashed, proving that the second Delete did nothing.
        QCOMPARE(trashed, 1);
    }
};

QTEST_MAIN(ImageViewerModelTest)
#include "tst_image_viewer_model.moc"
