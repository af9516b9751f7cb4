/*
 * Checks that resetAllData deletes the gallery's images and clears both the gallery list and the
 * stored gallery path, in two rows: the default gallery folder and a folder the user picked. The
 * StoreFixture provides the container, the app data folder and the default gallery path. The test
 * adds one gallery entry plus unrelated files, runs the reset, then checks what is left on disk
 * and in the store.
 */
#include "core/prefs/DataReset.h"

#include "support/GalleryTestLists.h"
#include "support/StoreTestSupport.h"

#include "core/gallery/GalleryStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace kestrine;

namespace {

// Creates or truncates the file with one byte of content, so the existence checks after the reset
// have a real file to look for.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// The reset deletes the gallery's images: the program's own folder whole, a folder the user
// chose only as far as the gallery list names its files.
class DataResetTest : public QObject {
    Q_OBJECT
private slots:
    void galleryFolder_data();
    void galleryFolder();
};

void DataResetTest::galleryFolder_data()
{
    QTest::addColumn<bool>("defaultFolder");
    QTest::addColumn<bool>("folderRemains");
    QTest::addColumn<QStringList>("remaining"); // files still there afterwards
    QTest::newRow("default folder goes whole") << true << false << QStringList{};
    QTest::newRow("chosen folder keeps the user's files")
        << false << true << test::strs({"holiday.jpg", "notes.txt", "sub/deep.png"});
}

void DataResetTest::galleryFolder()
{
    QFETCH(bool, defaultFolder);
    QFETCH(bool, folderRemains);
    QFETCH(QStringList, remaining);
    test::StoreFixture f;
    // The StoreFixture's gallery lies at <appData>/Gallery, the default place.
    QString folder = f.galleryPath;
    // In the chosen-folder row the stored gallery path setting is pointed at a Pictures folder, so
    // the reset has to act on the setting rather than the default place.
    if (!defaultFolder) {
        folder = QDir(f.appData).filePath(QStringLiteral("Pictures"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        f.container->read(persistenceProvider).store().setString(settings::galleryPath.key, folder);
    }
    GalleryNotifier &gallery = f.container->read(galleryProvider);
    // Only this screenshot is named by the gallery list; the three files written below stand for
    // the user's own files and must survive a reset of a chosen folder.
    const GalleryItem shot = gallery.addToGallery(QStringLiteral("Screenshot 1.png"), DateTime::nowUtc());
    touch(QDir(folder).filePath(shot.fileName));
    QDir().mkpath(folder + QStringLiteral("/sub"));
    for (const char *name : {"holiday.jpg", "notes.txt", "sub/deep.png"})
        touch(QDir(folder).filePath(QString::fromLatin1(name)));

    QVERIFY(resetAllData(*f.container, f.appData));

    // The default row expects the folder gone; the chosen row expects it kept, together with its
    // sub folder and the user's files.
    QCOMPARE(QFileInfo::exists(folder), folderRemains);
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(shot.fileName)));
    for (const QString &name : remaining)
        QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name)), qPrintable(name));
    QVERIFY(gallery.state().isEmpty());
    // The reset also removes the stored gallery path.
    QVERIFY(!f.container->read(persistenceProvider).store().contains(settings::galleryPath.key));
}

QTEST_GUILESS_MAIN(DataResetTest)
#include "tst_data_reset.moc"
