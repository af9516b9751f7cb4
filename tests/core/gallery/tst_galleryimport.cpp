// The import of dropped files and folders into the gallery.

#include "support/StoreTestSupport.h"

#include "core/gallery/GalleryImport.h"
#include "core/gallery/GalleryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Creates the parent folders first, so nested drop paths such as drop/one/two/b.PNG can be written
// in one call, and returns the path so calls can sit inside list initializers.
QString write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Keeps the gallery's order, so comparing these names checks both which items exist and where they
// stand.
QStringList fileNames(const GalleryItems &items)
{
    QStringList names;
    for (const auto &i : items)
        names << i.fileName;
    return names;
}

// Lists every entry, hidden ones included, sorted by name, so a copy or hidden file left in the
// gallery folder would show up here; an empty list means nothing stayed behind.
QStringList galleryEntries(const StoreFixture &f)
{
    return QDir(f.galleryPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestGalleryImport : public QObject {
    Q_OBJECT
private slots:
    // Three files are dropped but b.jpg is not a PNG, so two are imported; both go ahead of the
    // existing item, in drop order, and A.PNG shows the extension is matched without regard to
    // case.
    void droppedImagesInDropOrderInFront()
    {
        // An existing item with a fingerprint and an old timestamp; it must end up behind the new
        // ones.
        const GalleryItem old{QStringLiteral("old"), QStringLiteral("old.png"), utc("2020-01-01T00:00:00Z"),
                              QStringLiteral("fp"), std::nullopt, std::nullopt};
        StoreFixture f({}, jsonTexts(GalleryItems{old}));
        const DateTime now = utc("2024-08-01T08:00:00Z");
        // The clock is fixed so the new items' timestamps can be compared exactly with now.
        f.clock->nowUtc = [now] { return now; };
        auto &gallery = f.container->read(galleryProvider);
        const QString src = QDir(f.appData).filePath(QStringLiteral("drop"));
        const QStringList dropped{write(src + QStringLiteral("/A.PNG"), "A"), write(src + QStringLiteral("/b.jpg"), "b"),
                                  write(src + QStringLiteral("/c.png"), "c")};

        QCOMPARE(importDroppedImages(gallery, dropped), 2);

        QCOMPARE(fileNames(gallery.state()), (QStringList{QStringLiteral("A.PNG"), QStringLiteral("c.png"), QStringLiteral("old.png")}));
        // Only the first two entries are the new items; the third is the old one.
        for (qsizetype i = 0; i < 2; ++i) {
            const GalleryItem &item = gallery.state().at(i);
            QCOMPARE(item.timestamp, now);
            QVERIFY(!item.fingerprint && !item.alias && !item.whenDeleted);
            // Each new item is expected to get a generated id of 32 characters and no fingerprint,
            // alias or trash time.
            QCOMPARE(item.id.size(), 32);
        }
        QCOMPARE(contentOf(f.galleryFile(QStringLiteral("A.PNG"))), QByteArray("A"));
        QCOMPARE(contentOf(f.galleryFile(QStringLiteral("c.png"))), QByteArray("c"));
        QVERIFY(!QFileInfo::exists(f.galleryFile(QStringLiteral("b.jpg"))));
        // Reopening the preferences gives the same JSON as the in-memory state, so the import was
        // saved and not only held in memory.
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(gallery.state()));
        QVERIFY(QFileInfo::exists(dropped[0])); // copied, not moved
    }

    // shot.png already lies in the gallery folder without being an item; dropping the same source
    // twice gives shot-2.png and then shot-3.png, so numbering starts at 2 and also steps past a
    // name taken earlier in the same import.
    void nameClashGetsANumber()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        f.touch(QStringLiteral("shot.png"), "already here");
        const QString src = write(QDir(f.appData).filePath(QStringLiteral("drop/shot.png")), "new");
        QCOMPARE(importDroppedImages(gallery, {src, src}), 2);
        QCOMPARE(fileNames(gallery.state()), (QStringList{QStringLiteral("shot-2.png"), QStringLiteral("shot-3.png")}));
        // The file that was there first keeps its content; a clash never overwrites.
        QCOMPARE(contentOf(f.galleryFile(QStringLiteral("shot.png"))), QByteArray("already here"));
        QCOMPARE(contentOf(f.galleryFile(QStringLiteral("shot-2.png"))), QByteArray("new"));
    }

    // A JPEG, a path that does not exist and a folder whose name ends in .png are all skipped;
    // with nothing imported, the count is 0, the preferences are not written and no file is
    // copied.
    void nothingImportedChangesNothing()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        // Write count before the call; it must not change.
        const auto before = f.writes();
        const QString folderNamedPng = QDir(f.appData).filePath(QStringLiteral("dir.png"));
        QDir().mkpath(folderNamedPng);
        QCOMPARE(importDroppedImages(gallery, {write(QDir(f.appData).filePath(QStringLiteral("x.jpg")), "x"),
                                               QDir(f.appData).filePath(QStringLiteral("missing.png")), folderNamedPng}),
                 0);
        QCOMPARE(f.writes(), before);
        QVERIFY(gallery.state().isEmpty());
        QCOMPARE(galleryEntries(f), QStringList{});
    }

    // The missing file comes first, and the good one after it is still imported, so one failure
    // does not stop the rest; the count is 1.
    void unreadableFileIsSkipped()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        const QString good = write(QDir(f.appData).filePath(QStringLiteral("good.png")), "g");
        QCOMPARE(importDroppedImages(gallery, {QDir(f.appData).filePath(QStringLiteral("gone.png")), good}), 1);
        QCOMPARE(fileNames(gallery.state()), QStringList{QStringLiteral("good.png")});
    }

    // The folder is searched through its subfolders and every PNG is copied flat into the gallery
    // folder: hidden folders are included, notes.txt and the folder four.png are not, and neither
    // the linked folder nor link.png is followed, which leaves 4 files.
    void folderImportTakesPngsOfSubfoldersFlat()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        const QString drop = QDir(f.appData).filePath(QStringLiteral("drop"));
        write(drop + QStringLiteral("/one/a.png"), "a");
        write(drop + QStringLiteral("/one/two/b.PNG"), "b");
        write(drop + QStringLiteral("/one/notes.txt"), "t");
        write(drop + QStringLiteral("/three/a.png"), "a2");
        write(drop + QStringLiteral("/.hidden/h.png"), "h");
        QDir().mkpath(drop + QStringLiteral("/four.png")); // a folder, not a file
        // The link is made before its target folder exists; writing outside.png afterwards fills
        // it, and that file must not be imported through the link.
        QVERIFY(QFile::link(QDir(f.appData).filePath(QStringLiteral("elsewhere")), drop + QStringLiteral("/linked")));
        write(QDir(f.appData).filePath(QStringLiteral("elsewhere/outside.png")), "o");
        QVERIFY(QFile::link(QDir(f.appData).filePath(QStringLiteral("elsewhere/outside.png")), drop + QStringLiteral("/link.png")));

        QCOMPARE(importDroppedFolder(gallery, drop), 4);

        QStringList names = fileNames(gallery.state());
        names.sort();
        // The two a.png files clash, so one becomes a-2.png; which source gets which name depends
        // on the order of the walk, so names and contents are sorted and compared separately.
        QCOMPARE(names, (QStringList{QStringLiteral("a-2.png"), QStringLiteral("a.png"), QStringLiteral("b.PNG"),
                                     QStringLiteral("h.png")}));
        // The gallery folder holds exactly the files of the items, with no extra copy.
        QCOMPARE(galleryEntries(f), names);
        QStringList contents;
        for (const auto &n : names)
            contents << QString::fromLatin1(contentOf(f.galleryFile(n)));
        contents.sort();
        QCOMPARE(contents, (QStringList{QStringLiteral("a"), QStringLiteral("a2"), QStringLiteral("b"), QStringLiteral("h")}));
    }

    // Importing the application data folder takes pics/p.png but not in-gallery.png, which already
    // lies inside the gallery folder, so the walk does not copy the gallery back into itself.
    void folderImportOfAFolderHoldingTheGallery()
    {
        StoreFixture f; // the gallery folder lies inside the application data folder
        auto &gallery = f.container->read(galleryProvider);
        f.touch(QStringLiteral("in-gallery.png"));
        write(QDir(f.appData).filePath(QStringLiteral("pics/p.png")), "p");
        QCOMPARE(importDroppedFolder(gallery, f.appData), 1);
        QCOMPARE(fileNames(gallery.state()), QStringList{QStringLiteral("p.png")});
        QCOMPARE(galleryEntries(f), (QStringList{QStringLiteral("in-gallery.png"), QStringLiteral("p.png")}));

        // The gallery folder itself: nothing new.
        QCOMPARE(importDroppedFolder(gallery, f.galleryPath), 0);
    }

    // Both a folder that does not exist and a path that is a file are expected to throw
    // GalleryFileError rather than return 0.
    void folderThatCannotBeListedFails()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        QVERIFY_THROWS_EXCEPTION(GalleryFileError, importDroppedFolder(gallery, QDir(f.appData).filePath(QStringLiteral("none"))));
        const QString file = write(QDir(f.appData).filePath(QStringLiteral("file.png")), "x");
        QVERIFY_THROWS_EXCEPTION(GalleryFileError, importDroppedFolder(gallery, file));
    }

    void galleryWriteFailureRemovesTheCopies()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        const QString src = write(QDir(f.appData).filePath(QStringLiteral("drop/a.png")), "a");
        // Copies are written before the save, so only the save may fail: make the preferences
        // file's path a folder for the moment.
        QFile::remove(f.prefsPath);
        // With a folder at the preferences path the save throws PreferencesError; the copy of
        // a.png is already made at that point.
        QDir().mkdir(f.prefsPath);
        QVERIFY_THROWS_EXCEPTION(PreferencesError, importDroppedImages(gallery, {src}));
        // Removes the folder again once the failing call is over.
        QDir().rmdir(f.prefsPath);
        // The copy made before the failed save is gone and the state is unchanged.
        QCOMPARE(galleryEntries(f), QStringList{});
        QVERIFY(gallery.state().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGalleryImport)
#include "tst_galleryimport.moc"
