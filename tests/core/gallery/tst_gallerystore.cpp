// The gallery store. Every change is read back from a newly opened preferences store
// on the same file; the purge runs against a fixed clock.

#include "support/LogRecorder.h"
#include "support/StoreTestSupport.h"

#include "core/gallery/GalleryStore.h"
#include "core/records/Uuid.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Times are counted in microseconds, the unit of DateTime::addMicroseconds used in the purge
// tests; kDay is 86,400,000,000.
constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kHour = 3600 * kSecond;
constexpr std::int64_t kDay = 24 * kHour;

// Builds an item with id "id" plus the name, file name plus ".png" and a fixed timestamp; passing
// whenDeleted makes it a trashed item, so item("a", t) differs from A only in that field.
GalleryItem item(const QString &name, std::optional<DateTime> whenDeleted = std::nullopt)
{
    return GalleryItem{QStringLiteral("id") + name, name + QStringLiteral(".png"), utc("2024-01-01T00:00:00Z"),
                       std::nullopt, std::nullopt, whenDeleted};
}

// Three items with distinct ids and file names, shared by the tests as fixed values.
const GalleryItem A = item(QStringLiteral("a"));
const GalleryItem B = item(QStringLiteral("b"));
const GalleryItem C = item(QStringLiteral("c"));

} // namespace

// Each test seeds the stored gallery list through the fixture as JSON texts and checks changes by
// reading the key back from a newly opened store.
class TestGalleryStore : public QObject {
    Q_OBJECT
private slots:
    void absentPreferenceGivesEmptyList()
    {
        StoreFixture f;
        QVERIFY(f.container->read(galleryProvider).state().isEmpty());
    }

    void addToGalleryPutsTheNewItemInFront()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{B, A}));
        auto &gallery = f.container->read(galleryProvider);
        const DateTime when = utc("2024-05-01T10:00:00Z");
        // Adding creates a lowercase, well-formed id, stores the given fields with no trash time
        // and puts the item before the existing B and A.
        const GalleryItem c = gallery.addToGallery(QStringLiteral("c.png"), when, QStringLiteral("fp"), QStringLiteral("Phone"));

        QVERIFY(isWellFormedId(c.id));
        QCOMPARE(c.id, c.id.toLower());
        QCOMPARE(c, (GalleryItem{c.id, QStringLiteral("c.png"), when, QStringLiteral("fp"), QStringLiteral("Phone"), std::nullopt}));
        QCOMPARE(gallery.state(), (GalleryItems{c, B, A}));
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(GalleryItems{c, B, A}));
    }

    void addGalleryItemsKeepsTheirOrderInFront()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A}));
        auto &gallery = f.container->read(galleryProvider);
        // A batch keeps its own order and goes ahead of the items already stored: {B, C} before
        // {A} gives B, C, A.
        gallery.addGalleryItems({B, C});
        QCOMPARE(gallery.state(), (GalleryItems{B, C, A}));
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(GalleryItems{B, C, A}));
    }

    // Trashing sets whenDeleted on the matching items without moving them; trashing again with
    // nullopt clears it, giving back exactly A, B, C because item() leaves whenDeleted empty.
    void trashKeepsPositionsAndRestoreClears()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A, B, C}));
        auto &gallery = f.container->read(galleryProvider);
        const DateTime now = utc("2024-06-01T12:00:00Z");
        const auto aOrC = [](const GalleryItem &i) { return i.id == A.id || i.id == C.id; };

        gallery.moveToTrash(aOrC, now);
        const GalleryItems trashed{item(QStringLiteral("a"), now), B, item(QStringLiteral("c"), now)};
        QCOMPARE(gallery.state(), trashed);
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(trashed));

        gallery.moveToTrash(aOrC, std::nullopt);
        QCOMPARE(gallery.state(), (GalleryItems{A, B, C}));
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(GalleryItems{A, B, C}));
    }

    // moveToTrash saves once even when no item matches, unlike delete, replace and purge, which
    // skip the write when nothing changes.
    void moveToTrashMatchingNothingStillWrites()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A}));
        auto &gallery = f.container->read(galleryProvider);
        const auto before = f.writes();
        gallery.moveToTrash([](const GalleryItem &) { return false; }, utc("2024-06-01T12:00:00Z"));
        QCOMPARE(f.writes(), before + 1);
        QCOMPARE(gallery.state(), (GalleryItems{A}));
    }

    void replaceGalleryItemKeepsItsPlace()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A, B, C}));
        auto &gallery = f.container->read(galleryProvider);
        // b2 has B's id, so replacement is found by id and b2 takes B's place in the middle.
        const GalleryItem b2 = item(QStringLiteral("b"), utc("2024-06-01T12:00:00Z"));
        QVERIFY(gallery.replaceGalleryItem(b2));
        QCOMPARE(gallery.state(), (GalleryItems{A, b2, C}));
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(GalleryItems{A, b2, C}));

        const auto before = f.writes();
        // An id that no item has gives false, no write and no change.
        QVERIFY(!gallery.replaceGalleryItem(item(QStringLiteral("unknown"))));
        QCOMPARE(f.writes(), before);
        QCOMPARE(gallery.state(), (GalleryItems{A, b2, C}));
    }

    // Deleting removes the item, saves, and deletes that item's file only; B's file stays.
    void deleteGalleryItemRemovesItsFile()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A, B}));
        f.touch(A.fileName);
        f.touch(B.fileName);
        auto &gallery = f.container->read(galleryProvider);
        gallery.deleteGalleryItem(A.id);
        QCOMPARE(gallery.state(), (GalleryItems{B}));
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(GalleryItems{B}));
        QVERIFY(!QFileInfo::exists(f.galleryFile(A.fileName)));
        QVERIFY(QFileInfo::exists(f.galleryFile(B.fileName)));
    }

    // No files were created here, so a missing file must not make the delete fail.
    void deleteGalleryItemWhoseFileIsGoneSucceeds()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A, B}));
        auto &gallery = f.container->read(galleryProvider);
        gallery.deleteGalleryItem(A.id);
        QCOMPARE(gallery.state(), (GalleryItems{B}));
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(GalleryItems{B}));
    }

    void deleteOfUnknownIdDoesNothing()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A}));
        auto &gallery = f.container->read(galleryProvider);
        const auto before = f.writes();
        gallery.deleteGalleryItem(QStringLiteral("nope"));
        QCOMPARE(f.writes(), before);
        QCOMPARE(gallery.state(), (GalleryItems{A}));
    }

    // deleteGalleryItemsWhere returns how many items matched; with none it writes nothing, and
    // with two it saves once for both and deletes both files.
    void deleteGalleryItemsWhere()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A, B, C}));
        for (const auto &i : {A, B, C})
            f.touch(i.fileName);
        auto &gallery = f.container->read(galleryProvider);

        auto before = f.writes();
        QCOMPARE(gallery.deleteGalleryItemsWhere([](const GalleryItem &) { return false; }), 0);
        QCOMPARE(f.writes(), before); // nothing matched: nothing written, nothing deleted

        before = f.writes();
        QCOMPARE(gallery.deleteGalleryItemsWhere([](const GalleryItem &i) { return i.id != B.id; }), 2);
        QCOMPARE(f.writes(), before + 1);
        QCOMPARE(gallery.state(), (GalleryItems{B}));
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(GalleryItems{B}));
        QVERIFY(!QFileInfo::exists(f.galleryFile(A.fileName)));
        QVERIFY(QFileInfo::exists(f.galleryFile(B.fileName)));
        QVERIFY(!QFileInfo::exists(f.galleryFile(C.fileName)));
    }

    // The purge deletes items whose trash time is more than 30 days before now: 30 days and 1
    // second and 400 days are removed; exactly 30 days and 29 days 23 hours are kept, so the
    // cutoff itself is kept, and 2 is returned.
    void purgeRemovesExactlyTheExpiredTrash()
    {
        const DateTime now = utc("2024-07-01T12:00:00Z");
        const auto ago = [&](std::int64_t us) { return now.addMicroseconds(-us); };
        GalleryItem expired = item(QStringLiteral("expired"), ago(30 * kDay + kSecond));
        GalleryItem longExpired = item(QStringLiteral("long"), ago(400 * kDay));
        GalleryItem atCutoff = item(QStringLiteral("cutoff"), ago(30 * kDay));
        GalleryItem almost = item(QStringLiteral("almost"), ago(29 * kDay + 23 * kHour));
        GalleryItem oldNotTrashed = item(QStringLiteral("old"));
        // The old timestamp shows the purge goes by whenDeleted only: an item never trashed stays
        // however old it is.
        oldNotTrashed.timestamp = utc("2001-01-01T00:00:00Z");
        const GalleryItems all{expired, atCutoff, oldNotTrashed, longExpired, almost};

        StoreFixture f({}, jsonTexts(all));
        f.clock->nowUtc = [now] { return now; };
        for (const auto &i : all)
            f.touch(i.fileName);
        auto &gallery = f.container->read(galleryProvider);

        QCOMPARE(gallery.purgeExpiredTrash(), 2);
        const GalleryItems kept{atCutoff, oldNotTrashed, almost};
        QCOMPARE(gallery.state(), kept);
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(kept));
        QVERIFY(!QFileInfo::exists(f.galleryFile(expired.fileName)));
        QVERIFY(!QFileInfo::exists(f.galleryFile(longExpired.fileName)));
        // Every kept item still has its file; the message names the file that is missing.
        for (const auto &i : kept)
            QVERIFY2(QFileInfo::exists(f.galleryFile(i.fileName)), qPrintable(i.fileName));

        // One microsecond later the item trashed exactly 30 days ago is past the cutoff.
        f.clock->nowUtc = [now] { return now.addMicroseconds(1); };
        // Only atCutoff crosses the line; almost is still an hour short at now plus 1 µs.
        QCOMPARE(gallery.purgeExpiredTrash(), 1);
        QCOMPARE(gallery.state(), (GalleryItems{oldNotTrashed, almost}));
        QVERIFY(!QFileInfo::exists(f.galleryFile(atCutoff.fileName)));
    }

    // An item trashed one day ago is not expired, so the purge returns 0 and saves nothing.
    void purgeWithNothingExpiredWritesNothing()
    {
        const DateTime now = utc("2024-07-01T12:00:00Z");
        StoreFixture f({}, jsonTexts(GalleryItems{A, item(QStringLiteral("t"), now.addMicroseconds(-kDay))}));
        f.clock->nowUtc = [now] { return now; };
        auto &gallery = f.container->read(galleryProvider);
        const auto before = f.writes();
        QCOMPARE(gallery.purgeExpiredTrash(), 0);
        QCOMPARE(f.writes(), before);
    }

    // With every save failing, each of the six changing operations must throw PreferencesError and
    // leave the state, the stored list, the changed signal and A's file untouched.
    void saveFailureKeepsStateAndFiles()
    {
        StoreFixture f({}, jsonTexts(GalleryItems{A, B}));
        f.touch(A.fileName);
        auto &gallery = f.container->read(galleryProvider);
        // Counts Notifier::changed emissions; zero at the end means the signal only follows a
        // successful save.
        QSignalSpy changed(&gallery, &Notifier::changed);
        // Returns true only when the operation threw PreferencesError; the WritesFail object makes
        // saves fail just for the duration of this one call.
        const auto attempt = [&](auto &&operation) {
            WritesFail writesFail;
            try {
                operation();
            } catch (const PreferencesError &) {
                return true;
            }
            return false;
        };
        QVERIFY(attempt([&] { gallery.deleteGalleryItem(A.id); }));
        QVERIFY(attempt([&] { gallery.deleteGalleryItemsWhere([](const GalleryItem &) { return true; }); }));
        QVERIFY(attempt([&] { gallery.addToGallery(QStringLiteral("c.png"), utc("2024-01-01T00:00:00Z")); }));
        QVERIFY(attempt([&] { gallery.moveToTrash([](const GalleryItem &) { return true; }, std::nullopt); }));
        QVERIFY(attempt([&] { gallery.replaceGalleryItem(A); }));
        QVERIFY(attempt([&] { gallery.addGalleryItems({C}); }));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(gallery.state(), (GalleryItems{A, B}));
        QCOMPARE(f.reopened(prefkeys::galleryItems), jsonTexts(GalleryItems{A, B}));
        QVERIFY(QFileInfo::exists(f.galleryFile(A.fileName))); // the save comes before the deletion
    }

    // Rows of stored file names that are not a single plain name inside the gallery folder.
    void onlyPlainNamesAreDeleted_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("parent") << QStringLiteral("../outside.png");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("subfolder") << QStringLiteral("sub/inner.png");
        QTest::newRow("backslash") << QStringLiteral("sub\\inner.png");
        // A name with a NUL inside; the part before it is inner.png, which is touched below to
        // show it is not deleted either.
        QTest::newRow("NUL") << QStringLiteral("inner.png") + QChar(u'\0') + QStringLiteral("x");
        QTest::newRow("absolute") << QStringLiteral("/tmp/absolute.png");
    }
    // For each bad name the item is still removed from the list, but no file is deleted: not the
    // file outside the gallery, not the gallery folder, not the files under sub and not B's file.
    void onlyPlainNamesAreDeleted()
    {
        QFETCH(QString, fileName);
        GalleryItem bad = A;
        bad.fileName = fileName;
        StoreFixture f({}, jsonTexts(GalleryItems{bad, B}));
        // A file outside the gallery folder that the delete must leave in place.
        const QString outside = QDir(f.appData).filePath(QStringLiteral("outside.png"));
        QFile(outside).open(QIODevice::WriteOnly);
        QDir(f.galleryPath).mkdir(QStringLiteral("sub"));
        f.touch(QStringLiteral("sub/inner.png"));
        // Where the backslash is not a path separator this creates a file named literally
        // sub\inner.png.
        f.touch(QStringLiteral("sub\\inner.png"));
        f.touch(QStringLiteral("inner.png"));
        f.touch(B.fileName);
        auto &gallery = f.container->read(galleryProvider);

        gallery.deleteGalleryItem(A.id);

        QCOMPARE(gallery.state(), (GalleryItems{B})); // the item itself goes
        QVERIFY(QFileInfo::exists(outside));
        QVERIFY(QFileInfo(f.galleryPath).isDir());
        QVERIFY(QFileInfo::exists(f.galleryFile(QStringLiteral("sub/inner.png"))));
        QVERIFY(QFileInfo::exists(f.galleryFile(QStringLiteral("sub\\inner.png"))));
        QVERIFY(QFileInfo::exists(f.galleryFile(QStringLiteral("inner.png"))));
        QVERIFY(QFileInfo::exists(f.galleryFile(B.fileName)));
    }

    // Two items name the same file: deleting the first keeps the file because the twin still names
    // it, and deleting the twin removes it.
    void fileStillNamedByAnotherItemStays()
    {
        GalleryItem twin = B;
        twin.id = QStringLiteral("twin");
        StoreFixture f({}, jsonTexts(GalleryItems{A, B, twin}));
        f.touch(B.fileName);
        auto &gallery = f.container->read(galleryProvider);
        gallery.deleteGalleryItem(B.id);
        QVERIFY(QFileInfo::exists(f.galleryFile(B.fileName)));
        gallery.deleteGalleryItem(twin.id);
        QVERIFY(!QFileInfo::exists(f.galleryFile(B.fileName)));
        QCOMPARE(gallery.state(), (GalleryItems{A}));
    }

    // The path is built from the gallery folder setting as read on each call, so changing the
    // setting changes the next result.
    void galleryItemPathReadsTheSettingAtCallTime()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        QCOMPARE(gallery.galleryItemPath(A), QDir(f.galleryPath).filePath(A.fileName));
        f.persistence->store().setString(settings::galleryPath.key, QStringLiteral("/elsewhere"));
        QCOMPARE(gallery.galleryItemPath(A), QStringLiteral("/elsewhere/a.png"));
    }

    // An entry that cannot be decoded is left out of the state and logged once as a warning, but
    // it is kept and written back on the next save, after all decoded items: C, A, B, then the
    // broken text.
    void undecodableItemIsKeptAndWrittenBack()
    {
        const QString broken = QStringLiteral("{\"id\":\"x\",\"fileName\":\"x.png\"}"); // no timestamp
        LogRecorder log;
        StoreFixture f({}, QStringList{toJson(A), broken, toJson(B)});
        auto &gallery = f.container->read(galleryProvider);
        QCOMPARE(gallery.state(), (GalleryItems{A, B}));
        QCOMPARE(log.records().size(), 1);
        QCOMPARE(log.records().first().level, LogLevel::Warning);
        gallery.addGalleryItems({C});
        QCOMPARE(f.reopened(prefkeys::galleryItems), (QStringList{toJson(C), toJson(A), toJson(B), broken}));
    }
};

QTEST_GUILESS_MAIN(TestGalleryStore)
#include "tst_gallerystore.moc"
