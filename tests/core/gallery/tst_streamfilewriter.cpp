// Gallery files, writing half: streamed writes, exclusive names, publication by rename, failures.

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/StoreTestSupport.h"

#include "core/gallery/GalleryImport.h"
#include "core/gallery/GalleryStore.h"
#include "core/gallery/StreamFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace kestrine;
using namespace kestrine::test;
using namespace std::chrono_literals;

namespace {

// 1,048,576 bytes.
constexpr qint64 MiB = 1024 * 1024;

// Byte i of a generated stream.
char patternByte(qint64 i) { return static_cast<char>((i * 31 + i / 7) & 0xff); }

// Bytes depend on their offset in the stream, so chunks built from any offset join up to
// pattern(0, total), and a lost or reordered chunk would change the file.
QByteArray pattern(qint64 from, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = patternByte(from + i);
    return bytes;
}

// A generated stream of `total` bytes in chunks; it throws once `failAfter` bytes were yielded,
// waits `pause` on the event loop before each chunk (so writers interleave), and advances the fake
// `clock` by `tick` per chunk.
QCoro::AsyncGenerator<QByteArray> chunks(qint64 total, qint64 chunk = 64 * 1024, std::optional<qint64> failAfter = {},
                                         std::chrono::milliseconds pause = 0ms,
                                         std::shared_ptr<std::chrono::milliseconds> clock = nullptr,
                                         std::chrono::milliseconds tick = 0ms)
{
    // The last chunk holds only what is left: for 3 MiB + 123 in 64 KiB chunks that is 48 full
    // chunks and one of 123 bytes; with total 0 the loop never runs and the stream is empty.
    for (qint64 at = 0; at < total; at += chunk) {
        // The check comes before each chunk, so with failAfter 3 MiB and 64 KiB chunks exactly 48
        // chunks are yielded before the throw.
        if (failAfter && at >= *failAfter)
            throw std::runtime_error("the peer went away");
        // Sleeping hands control to the event loop so another writer can progress in between.
        if (pause.count() > 0)
            co_await QCoro::sleepFor(pause);
        // The fake clock moves before the chunk is yielded, so the writer sees the time passed
        // when it receives it.
        if (clock)
            *clock += tick;
        co_yield pattern(at, std::min(chunk, total - at));
    }
}

// Includes hidden and system entries, so a leftover ".kestrine-" temporary file would appear.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class TestStreamFileWriter : public QObject {
    Q_OBJECT
private slots:
    void writesTheStreamAndReportsTheTotalLast()
    {
        QTemporaryDir dir;
        auto clock = std::make_shared<std::chrono::milliseconds>(0);
        // Each report is stored with the fake clock at that moment and the bytes written so far.
        QList<QPair<qint64, qint64>> reports; // (fake ms, written)
        StreamWriteOptions options;
        // The writer reads time from the shared fake clock, which only the generator advances.
        options.monotonic = [clock] { return *clock; };
        const qint64 total = 3 * MiB + 123;
        const QString path = await(writeStreamToPath(
            QDir(dir.path()).filePath(QStringLiteral("up.png")),
            [&](qint64 written) { reports.append({clock->count(), written}); },
            chunks(total, 64 * 1024, {}, 0ms, clock, 30ms), options));

        QCOMPARE(path, QDir(dir.path()).filePath(QStringLiteral("up.png")));
        QCOMPARE(contentOf(path), pattern(0, total));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("up.png")}); // no temporary file left
        QVERIFY(reports.size() >= 2);
        QCOMPARE(reports.last().second, total);
        // At most one report per 100 ms of the clock, apart from the final one.
        for (qsizetype i = 1; i + 1 < reports.size(); ++i)
            QVERIFY2(reports[i].first - reports[i - 1].first >= 100, qPrintable(QString::number(i)));
        // With 30 ms per chunk a report comes every 4th chunk (120 ms).
        const qint64 chunkCount = (total + 64 * 1024 - 1) / (64 * 1024);
        QCOMPARE(reports.size() - 1, chunkCount / 4);
    }

    // An empty stream still creates an empty file and gives exactly one report, of 0.
    void emptyStreamMakesAnEmptyFileAndReportsZeroOnce()
    {
        QTemporaryDir dir;
        QList<qint64> reports;
        const QString path = await(writeStreamToPath(QDir(dir.path()).filePath(QStringLiteral("empty.png")),
                                                     [&](qint64 w) { reports.append(w); }, chunks(0)));
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(reports, QList<qint64>{0});
    }

    // The stream throws after 3 MiB; the generator's own exception must reach the caller
    // unchanged, and the temporary file must be gone.
    void failingStreamLeavesNoFile()
    {
        QTemporaryDir dir;
        QList<qint64> reports;
        auto clock = std::make_shared<std::chrono::milliseconds>(0);
        StreamWriteOptions options;
        options.monotonic = [clock] { return *clock; };
        try {
            await(writeStreamToPath(QDir(dir.path()).filePath(QStringLiteral("half.png")), [&](qint64 w) { reports.append(w); },
                                    chunks(8 * MiB, 64 * 1024, 3 * MiB, 0ms, clock, 50ms), options));
            QFAIL("the stream's error did not reach the caller");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("the peer went away"));
        }
        // At 50 ms per chunk the fake clock passes 100 ms long before the failure, so some
        // progress is reported.
        QVERIFY(!reports.isEmpty()); // progress may already have been reported
        QCOMPARE(entries(dir.path()), QStringList{});
    }

    // With maxSize 1 MiB, a stream of 1 MiB + 1 bytes throws GalleryFileError and leaves no file,
    // while exactly 1 MiB is written: the limit itself is allowed.
    void overSizeStreamFails()
    {
        QTemporaryDir dir;
        StreamWriteOptions options;
        options.maxSize = MiB;
        QVERIFY_THROWS_EXCEPTION(GalleryFileError,
                                 await(writeStreamToPath(QDir(dir.path()).filePath(QStringLiteral("big.png")), {},
                                                         chunks(MiB + 1), options)));
        QCOMPARE(entries(dir.path()), QStringList{});

        // Exactly the offered size is fine.
        const QString path =
            await(writeStreamToPath(QDir(dir.path()).filePath(QStringLiteral("fits.png")), {}, chunks(MiB), options));
        QCOMPARE(QFileInfo(path).size(), MiB);
    }

    // Two writers for the same name run side by side; one ends as same.png and the other as
    // same-2.png, and since which gets which is not fixed, the names are compared as a set.
    void twoStreamsToOneNameEndAsTwoFiles()
    {
        QTemporaryDir dir;
        const QString wanted = QDir(dir.path()).filePath(QStringLiteral("same.png"));
        // Both run at once: each chunk waits on the event loop, so their writes interleave.
        auto first = writeStreamToPath(wanted, {}, chunks(2 * MiB + 1, 256 * 1024, {}, 2ms));
        auto second = writeStreamToPath(wanted, {}, chunks(MiB + 7, 128 * 1024, {}, 1ms));
        const QString a = await(std::move(first));
        const QString b = await(std::move(second));
        QVERIFY(a != b);
        QCOMPARE(QSet<QString>({QFileInfo(a).fileName(), QFileInfo(b).fileName()}),
                 QSet<QString>({QStringLiteral("same.png"), QStringLiteral("same-2.png")}));
        QCOMPARE(contentOf(a), pattern(0, 2 * MiB + 1));
        QCOMPARE(contentOf(b), pattern(0, MiB + 7));
        QCOMPARE(entries(dir.path()).size(), 2);
    }

    // The wanted name is taken by an existing file, so the new file becomes a-2.png and the old
    // content is left as it was.
    void anExistingFileIsNeverTruncated()
    {
        QTemporaryDir dir;
        const QString taken = QDir(dir.path()).filePath(QStringLiteral("a.png"));
        QFile f(taken);
        f.open(QIODevice::WriteOnly);
        f.write("precious");
        f.close();
        const QString path = await(writeStreamToPath(taken, {}, chunks(10)));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("a-2.png"));
        QCOMPARE(contentOf(taken), QByteArray("precious"));
    }

    // The name is taken between start and finish by a folder and a dangling link; finish steps
    // past both to shot-3.png.
    void nameTakenWhileWritingGetsTheNextNumber()
    {
        QTemporaryDir dir;
        StreamFileWriter writer(dir.path(), QStringLiteral("shot.png"));
        writer.start();
        writer.write("new");
        // Someone else takes the name (a folder, a dangling link) before the writer publishes.
        QDir(dir.path()).mkdir(QStringLiteral("shot.png"));
        QFile::link(QStringLiteral("/nonexistent"), QDir(dir.path()).filePath(QStringLiteral("shot-2.png")));
        const QString path = writer.finish();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("shot-3.png"));
        QCOMPARE(contentOf(path), QByteArray("new"));
        // The dangling link was not written through: its target still does not exist.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent")));
    }

    // maxSize 10 admits 8 bytes; the first write at 0 ms gives no report, the second at 150 ms
    // reports 8, and finish reports the total 8 again even though no time passed.
    void incrementalWriterForCallbackFedUploads()
    {
        QTemporaryDir dir;
        QList<qint64> reports;
        std::chrono::milliseconds now{0};
        StreamWriteOptions options;
        options.maxSize = 10;
        options.onProgress = [&](qint64 w) { reports.append(w); };
        options.monotonic = [&] { return now; };
        StreamFileWriter writer(dir.path(), QStringLiteral("cb.png"), options);
        QCOMPARE(writer.stage(), StreamFileWriter::Stage::idle);
        writer.start();
        const QString temporary = writer.temporaryPath();
        QVERIFY(QFileInfo(temporary).fileName().startsWith(QStringLiteral(".kestrine-")));
        // The temporary file is created in the target folder itself, so publishing it is a rename
        // within that folder.
        QCOMPARE(QFileInfo(temporary).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        writer.write("abcd");
        now = 150ms;
        writer.write("efgh");
        QCOMPARE(reports, QList<qint64>{8});
        // The target name does not exist until finish publishes it.
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("cb.png")))); // not before finish
        QCOMPARE(writer.finish(), QDir(dir.path()).filePath(QStringLiteral("cb.png")));
        QCOMPARE(reports, (QList<qint64>{8, 8}));
        QCOMPARE(writer.stage(), StreamFileWriter::Stage::finished);
        QVERIFY(!QFileInfo::exists(temporary));
        writer.abort(); // after finish: nothing happens
        QVERIFY(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("cb.png"))));
    }

    // abort removes the temporary file, moves the writer to aborted and makes later writes throw;
    // destroying an unfinished writer removes its temporary file too.
    void abortAndDestructionRemoveTheTemporaryFile()
    {
        QTemporaryDir dir;
        {
            StreamFileWriter writer(dir.path(), QStringLiteral("x.png"));
            writer.start();
            writer.write("partial");
            writer.abort();
            QCOMPARE(writer.stage(), StreamFileWriter::Stage::aborted);
            QVERIFY_THROWS_EXCEPTION(GalleryFileError, writer.write("more"));
        }
        {
            StreamFileWriter writer(dir.path(), QStringLiteral("y.png"));
            writer.start();
            writer.write("partial");
        } // destroyed unfinished
        QCOMPARE(entries(dir.path()), QStringList{});
    }

    // With maxSize 5, three bytes are accepted, and three more would make 6, so the second write
    // throws and the writer aborts itself, leaving no temporary file.
    void overSizeChunkOfTheIncrementalWriterFails()
    {
        QTemporaryDir dir;
        StreamWriteOptions options;
        options.maxSize = 5;
        StreamFileWriter writer(dir.path(), QStringLiteral("x.png"), options);
        writer.start();
        writer.write("abc");
        QVERIFY_THROWS_EXCEPTION(GalleryFileError, writer.write("def"));
        QCOMPARE(writer.stage(), StreamFileWriter::Stage::aborted);
        QCOMPARE(entries(dir.path()), QStringList{});
    }

    // The temporary file is removed from outside, so the deletion in abort fails; that is logged
    // once as a warning with the error attached, and abort itself does not throw.
    void failedDeletionIsLoggedOnFileSaver()
    {
        QTemporaryDir dir;
        LogRecorder log;
        StreamFileWriter writer(dir.path(), QStringLiteral("x.png"));
        writer.start();
        writer.write("abc");
        QVERIFY(QFile::remove(writer.temporaryPath())); // gone behind the writer's back
        writer.abort();
        QCOMPARE(log.records().size(), 1);
        QCOMPARE(log.records().first().loggerName, QStringLiteral("FileSaver"));
        QCOMPARE(log.records().first().level, LogLevel::Warning);
        QCOMPARE(log.records().first().message, QStringLiteral("Could not delete file"));
        QVERIFY(log.records().first().error);
    }

    // Names the writer refuses at start: empty, NUL inside, a separator, or "..".
    void writerRefusesNamesWithSeparators_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../x.png");
        QTest::newRow("empty") << QString();
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b.png");
        QTest::newRow("slash") << QStringLiteral("a/b.png");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    void writerRefusesNamesWithSeparators()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // This folder does not exist yet; the check below shows a refused start does not even
        // create it.
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("gallery"));
        StreamFileWriter writer(folder, name);
        QVERIFY_THROWS_EXCEPTION(GalleryFileError, writer.start());
        QCOMPARE(entries(dir.path()), QStringList{});
    }

    // Names offered by a peer are cut to their last part, with both slash and backslash taken as
    // separators; names that are empty, NUL-containing, ".." or not images are refused.
    void peerNamesNeverLeaveTheGalleryFolder_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("landsAs"); // empty: refused
        QTest::newRow("parent") << QStringLiteral("../x.png") << QStringLiteral("x.png");
        // Backslashes count as separators for peer names, so only x.png remains.
        QTest::newRow("deep windows parent") << QStringLiteral("..\\..\\x.png") << QStringLiteral("x.png");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x.png") << QStringLiteral("x.png");
        QTest::newRow("separator") << QStringLiteral("sub/dir/y.png") << QStringLiteral("y.png");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b.png") << QString();
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        // A name without an image extension is refused rather than renamed.
        QTest::newRow("not an image") << QStringLiteral("run.sh") << QString();
    }
    void peerNamesNeverLeaveTheGalleryFolder()
    {
        QFETCH(QString, offered);
        QFETCH(QString, landsAs);
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        const QStringList outsideBefore = entries(f.appData);
        const DateTime when = utc("2024-01-01T00:00:00Z");
        if (landsAs.isEmpty()) {
            // A refused name throws GalleryFileError and adds no item.
            QVERIFY_THROWS_EXCEPTION(GalleryFileError, await(writeStreamToGallery(gallery, offered, chunks(100), {}, when)));
            QVERIFY(gallery.state().isEmpty());
        } else {
            const GalleryItem item = await(writeStreamToGallery(gallery, offered, chunks(100), {}, when));
            QCOMPARE(item.fileName, landsAs);
            QCOMPARE(gallery.state(), GalleryItems{item});
            QCOMPARE(contentOf(f.galleryFile(landsAs)), pattern(0, 100));
        }
        QCOMPARE(entries(f.appData), outsideBefore); // nothing new beside the gallery folder
        QCOMPARE(entries(f.galleryPath), landsAs.isEmpty() ? QStringList{} : QStringList{landsAs});
    }

    // When the stream fails, no file is published, no item is added, the preferences are not
    // written and the key is still absent on reopening.
    void failingStreamLeavesNeitherFileNorGalleryItem()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        const auto before = f.writes();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 await(writeStreamToGallery(gallery, QStringLiteral("a.png"), chunks(8 * MiB, 64 * 1024, 3 * MiB),
                                                            {}, utc("2024-01-01T00:00:00Z"))));
        QCOMPARE(entries(f.galleryPath), QStringList{});
        QVERIFY(gallery.state().isEmpty());
        QCOMPARE(f.writes(), before);
        QCOMPARE(f.reopened(prefkeys::galleryItems), QStringList{QStringLiteral("<absent>")});
    }

    // Here the file is complete and published before the save; when the save fails,
    // finishIntoGallery must delete the published file again and add no item.
    void galleryWriteFailureDeletesThePublishedFile()
    {
        StoreFixture f;
        auto &gallery = f.container->read(galleryProvider);
        StreamFileWriter writer(f.galleryPath, QStringLiteral("a.png"));
        writer.start();
        writer.write("complete");
        {
            WritesFail writesFail; // the file is already written; only the gallery's save fails
            QVERIFY_THROWS_EXCEPTION(PreferencesError, finishIntoGallery(gallery, writer, utc("2024-01-01T00:00:00Z")));
        }
        QCOMPARE(entries(f.galleryPath), QStringList{});
        QVERIFY(gallery.state().isEmpty());
    }

    // Only regular files named ".kestrine-" plus ".part" and modified before start are removed:
    // the crash leftover. The newer part file, other names, the folder, the link with an old
    // target and the open writer's file all stay, so 1 is returned.
    void onlyOldPartFilesOfWritersAreRemoved()
    {
        QTemporaryDir dir;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        const QDateTime earlier = start.addSecs(-3600);
        const auto make = [&](const QString &name, const QDateTime &modified) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            QVERIFY(file.flush()); // before the time is set: a later write would set it again
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        // Modified an hour before start: the only entry expected to go.
        make(QStringLiteral(".kestrine-0123456789abcdef.part"), earlier); // left by a crash
        // Modified 5 seconds after start, as a writer of this run would be, so it is kept.
        make(QStringLiteral(".kestrine-fedcba9876543210.part"), start.addSecs(5)); // being written now
        make(QStringLiteral("shot.part"), earlier);
        make(QStringLiteral(".kestrine-notes.txt"), earlier);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".kestrine-folder.part")));
        make(QStringLiteral("target.png"), earlier);
        // A link with the part-file name whose target is old; the link is not removed.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("target.png")),
                            dir.filePath(QStringLiteral(".kestrine-link.part"))));
        // A writer of this run, still open.
        StreamFileWriter writer(dir.path(), QStringLiteral("live.png"));
        writer.start();
        writer.write(QByteArrayLiteral("abc"));

        QCOMPARE(removeLeftoverPartFiles(dir.path(), start), 1);

        QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The open writer's temporary file is taken out by the name the writer reports, since it
        // was made after start and must also be kept.
        left.removeOne(QFileInfo(writer.temporaryPath()).fileName());
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral(".kestrine-fedcba9876543210.part"),
                                    QStringLiteral(".kestrine-folder.part"), QStringLiteral(".kestrine-link.part"),
                                    QStringLiteral(".kestrine-notes.txt"), QStringLiteral("shot.part"),
                                    QStringLiteral("target.png")}));
        // The live writer still finishes, so its temporary file survived the cleanup.
        QCOMPARE(writer.finish(), dir.filePath(QStringLiteral("live.png")));
        // With an empty folder path nothing is removed and 0 is returned.
        QCOMPARE(removeLeftoverPartFiles(QString(), start), 0);
    }
};

QTEST_GUILESS_MAIN(TestStreamFileWriter)
#include "tst_streamfilewriter.moc"
