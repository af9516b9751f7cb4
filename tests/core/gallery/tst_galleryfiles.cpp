// Gallery files, naming half: screenshot names, numbered names, free paths, peer names and types.

#include "core/gallery/FileTypes.h"
#include "core/gallery/GalleryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrine;

class TestGalleryFiles : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the name as Screenshot_ followed by the date and the time of day, with dots
    // between hour, minute and second, then .png; milliseconds are dropped.
    void screenshotFileName_data()
    {
        QTest::addColumn<QString>("localTime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("example") << "2024-03-07T09:05:02" << "Screenshot_2024-03-07_09.05.02.png";
        QTest::newRow("end of year") << "2024-12-31T23:59:59" << "Screenshot_2024-12-31_23.59.59.png";
        QTest::newRow("milliseconds unused") << "2024-01-02T03:04:05.999" << "Screenshot_2024-01-02_03.04.05.png";
        QTest::newRow("midnight") << "2025-11-20T00:00:00" << "Screenshot_2025-11-20_00.00.00.png";
    }
    void screenshotFileName()
    {
        QFETCH(QString, localTime);
        QFETCH(QString, expected);
        const auto time = DateTime::parseIso8601(localTime); // no zone: local time
        QVERIFY(time);
        QCOMPARE(kestrine::screenshotFileName(*time), expected);
        // The UTC form of the same instant must yield the same name, so the name is built from the
        // local clock reading, whatever zone the value carries.
        QCOMPARE(kestrine::screenshotFileName(time->toUtc()), expected); // the same instant
    }

    // The rows fix the rules: the extension after the last dot is lower-cased, a trailing dash and
    // digits on the base is replaced by the new number, and otherwise -n is added before the
    // extension. a-1-2.png with 3 replaces only the final -2 and gives a-1-3.png.
    void numberedFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension lower-cased") << "Shot.PNG" << 2 << "Shot-2.png";
        QTest::newRow("number replaced") << "image-7.png" << 3 << "image-3.png";
        QTest::newRow("no extension") << "notes" << 2 << "notes-2";
        QTest::newRow("dots in base") << "Screenshot_2024-03-07_09.05.02.png" << 2 << "Screenshot_2024-03-07_09.05.02-2.png";
        QTest::newRow("only last number") << "a-1-2.png" << 3 << "a-1-3.png";
        QTest::newRow("trailing dot") << "a." << 2 << "a-2";
        // The base before the dot is empty, so only the number remains.
        QTest::newRow("dot file") << ".png" << 2 << "-2.png";
        // A dash with no digits is not a number, so it stays and a second dash is added.
        QTest::newRow("dash without digits") << "a-.png" << 2 << "a--2.png";
        QTest::newRow("two dots") << "a.b.PNG" << 4 << "a.b-4.png";
    }
    void numberedFileName()
    {
        QFETCH(QString, name);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(kestrine::numberedFileName(name, n), expected);
    }

    // A free name is returned unchanged, case included; otherwise numbering starts at 2 and
    // climbs, and numbered names take the lower-cased extension. With a.png and a-2.png taken, the
    // result is a-3.png.
    void uniqueFilePath_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{} << "a.png" << "a.png";
        QTest::newRow("a and a-2 taken") << QStringList{QStringLiteral("a.png"), QStringLiteral("a-2.png")} << "a.png"
                                         << "a-3.png";
        // x-5 is taken, and numbering replaces the -5 and starts from 2, giving x-2 rather than
        // x-6.
        QTest::newRow("x-5 taken") << QStringList{QStringLiteral("x-5.png")} << "x-5.png"
                                   << "x-2.png";
        QTest::newRow("upper-case taken") << QStringList{QStringLiteral("Shot.PNG")} << "Shot.PNG"
                                          << "Shot-2.png";
        QTest::newRow("upper-case free") << QStringList{} << "Shot.PNG" << "Shot.PNG";
        QTest::newRow("no -1") << QStringList{QStringLiteral("n")} << "n"
                               << "n-2";
    }
    void uniqueFilePath()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const auto &p : present)
            QFile(QDir(dir.path()).filePath(p)).open(QIODevice::WriteOnly);
        QCOMPARE(kestrine::uniqueFilePath(dir.path(), name), QDir(dir.path()).filePath(expected));
    }

    // A directory and a symlink to a missing target both block their names; a check that follows
    // links would see nothing at a-2.png.
    void directoryAndDanglingLinkCountAsTaken()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("a.png"));
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/target"), QDir(dir.path()).filePath(QStringLiteral("a-2.png"))));
        QCOMPARE(kestrine::uniqueFilePath(dir.path(), QStringLiteral("a.png")), QDir(dir.path()).filePath(QStringLiteral("a-3.png")));
    }

    // Missing folders are created, all three levels, before the free name is returned.
    void uniqueFilePathCreatesTheFolder()
    {
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("x/y/z"));
        QCOMPARE(kestrine::uniqueFilePath(folder, QStringLiteral("a.png")), QDir(folder).filePath(QStringLiteral("a.png")));
        QVERIFY(QFileInfo(folder).isDir());
    }

    // plain is a regular file, so plain/sub cannot be created and the call must throw
    // GalleryFileError.
    void uniqueFilePathFailsWhenTheFolderCannotBeMade()
    {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("plain"));
        QFile(file).open(QIODevice::WriteOnly);
        QVERIFY_THROWS_EXCEPTION(GalleryFileError, kestrine::uniqueFilePath(file + QStringLiteral("/sub"), QStringLiteral("a.png")));
    }

    // Only the last part after any slash or backslash is kept and leading dots are stripped, so in
    // each row the result sits directly in the target folder; inner dots and case stay.
    void uniqueDestinationPathUsesTheBaseName_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slashes") << "sub/dir/y.png" << "y.png";
        QTest::newRow("backslashes") << "a\\b\\y.png" << "y.png";
        QTest::newRow("parent") << "../x.png" << "x.png";
        QTest::newRow("deep parent") << "..\\..\\..\\etc\\x.png" << "x.png";
        QTest::newRow("absolute") << "/etc/x.png" << "x.png";
        QTest::newRow("plain") << "photo.PNG" << "photo.PNG";
        QTest::newRow("hidden") << ".x.png" << "x.png";
        QTest::newRow("several leading dots") << "sub/...x.png" << "x.png";
        QTest::newRow("dots inside stay") << "a..b.png" << "a..b.png";
    }
    void uniqueDestinationPathUsesTheBaseName()
    {
        QFETCH(QString, offered);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = kestrine::uniqueDestinationPath(offered, dir.path());
        QCOMPARE(path, QDir(dir.path()).filePath(expected));
        // Compares the parent of the result with the folder itself, so no ../ in the offer can
        // lead outside it.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }

    // Names with nothing usable left after taking the last part and stripping dots are refused, as
    // are names holding a control character or a lone surrogate.
    void unsafePeerNamesAreRefused_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("dots only") << QStringLiteral("sub/....");
        QTest::newRow("trailing slash") << QStringLiteral("dir/");
        QTest::newRow("parent only") << QStringLiteral("a/..");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b.png");
        QTest::newRow("newline") << QStringLiteral("a\nb.png");
        QTest::newRow("escape") << QStringLiteral("a\x1b[31mb.png");
        QTest::newRow("DEL") << QStringLiteral("a\x7f.png");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral(".png");
    }
    void unsafePeerNamesAreRefused()
    {
        QFETCH(QString, offered);
        QVERIFY(!safePeerFileName(offered));
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(GalleryFileError, kestrine::uniqueDestinationPath(offered, dir.path()));
        // The refusal must come before anything is created in the folder.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Cut names must fit kMaxPeerFileNameBytes in UTF-8 and keep .png, and that limit must leave
    // room within 255 bytes for a -99999 suffix, six bytes more.
    void longPeerNamesAreCutKeepingTheExtension()
    {
        const QString longName = QString(300, QLatin1Char('a')) + QStringLiteral(".png");
        const auto cut = safePeerFileName(longName);
        QVERIFY(cut);
        QVERIFY(cut->toUtf8().size() <= kMaxPeerFileNameBytes);
        QVERIFY(cut->endsWith(QStringLiteral(".png")));
        QVERIFY(kestrine::numberedFileName(*cut, 99999).toUtf8().size() <= 255);

        // Multi-byte characters are never split.
        const QString wide = QString(150, QChar(0x00E9)) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(".png");
        // At three bytes per 0x4E2D, two per é and four for the final character, the name takes
        // 300 + 300 + 4 + 4 = 608 bytes, so a cut is certain and a careless one would land inside
        // a character.
        const auto cutWide = safePeerFileName(QString(100, QChar(0x4E2D)) + wide);
        QVERIFY(cutWide);
        // isValidUtf16 fails on a half surrogate pair, which a cut through the four-byte character
        // would leave.
        QVERIFY(cutWide->isValidUtf16());
        QVERIFY(cutWide->toUtf8().size() <= kMaxPeerFileNameBytes);
        QTemporaryDir dir;
        QFile file(kestrine::uniqueDestinationPath(longName, dir.path()));
        // NewOnly fails if the file exists, so this shows the cut name gives a new file that can
        // be created in the folder.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    }

    // Both type and MIME type follow the extension case-insensitively, and unknown extensions give
    // other and application/octet-stream.
    void fileTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("mime");
        QTest::newRow("a.b.PNG") << "a.b.PNG" << FileType::image << "image/png";
        QTest::newRow("notes") << "notes" << FileType::other << "application/octet-stream";
        // With no dot, fileTypeOf gives other while mimeTypeOf still reads png as image/png.
        QTest::newRow("png alone") << "png" << FileType::other << "image/png";
        QTest::newRow("pdf") << "x.pdf" << FileType::pdf << "application/pdf";
        QTest::newRow("apk") << "x.apk" << FileType::apk << "application/vnd.android.package-archive";
        QTest::newRow("mp4") << "x.mp4" << FileType::video << "video/mp4";
        QTest::newRow("heic") << "x.HEIC" << FileType::image << "image/heic";
        QTest::newRow("txt") << "x.txt" << FileType::text << "text/plain";
        QTest::newRow("ts") << "x.ts" << FileType::other << "application/octet-stream";
    }
    void fileTypes()
    {
        QFETCH(QString, name);
        QFETCH(FileType, type);
        QFETCH(QString, mime);
        QCOMPARE(fileTypeOf(name), type);
        QCOMPARE(mimeTypeOf(name), mime);
    }
};

QTEST_GUILESS_MAIN(TestGalleryFiles)
#include "tst_galleryfiles.moc"
