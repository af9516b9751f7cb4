/*
 * Tests ImageEditor's crop and flip against real PNG files in a temporary directory. A sample
 * image is written, the edit runs through applyInBackground (awaited) or apply, and the file is
 * read back to check its size, where its marked pixel lands and that no other file appears beside
 * it. qtPng is passed in as the encoder, so the saved bytes come from Qt's PNG writer. With
 * test::WritesFail in place, the original must keep exactly its bytes, which is checked by
 * SHA-256.
 */
#include "ui/viewer/actions/ImageEditor.h"

#include "support/AwaitTask.h"
#include "support/StoreTestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrine;

namespace {

// Encodes the image as PNG in memory; the editor is handed this as the encoder for its result.
QByteArray qtPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Hashes the whole file, so a comparison proves that not a single byte changed.
QByteArray sha256(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// 40×20: red, with a white pixel at the top-left corner and a blue one at the bottom-right.
QString writeSample(const QTemporaryDir &dir)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixelColor(0, 0, Qt::white);
    image.setPixelColor(39, 19, Qt::blue);
    // The name holds a space and '#', and every test checks that the directory still lists exactly
    // this name.
    const QString path = dir.filePath(QStringLiteral("Shot #1.png"));
    image.save(path, "PNG");
    return path;
}

} // namespace

class ImageEditorTest : public QObject {
    Q_OBJECT
private slots:
    void writesTheCropUnderTheSameName_data()
    {
        QTest::addColumn<QRect>("crop");
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<bool>("flipV");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("whiteAt");
        QTest::newRow("whole, unchanged") << QRect(0, 0, 40, 20) << false << false << QSize(40, 20) << QPoint(0, 0);
        QTest::newRow("square from the left") << QRect(0, 0, 20, 20) << false << false << QSize(20, 20) << QPoint(0, 0);
        // A horizontal flip moves the white corner from (0,0) to (39,0); flipping both ways moves
        // it to (39,19).
        QTest::newRow("flipped horizontally") << QRect(0, 0, 40, 20) << true << false << QSize(40, 20) << QPoint(39, 0);
        QTest::newRow("flipped both ways") << QRect(0, 0, 40, 20) << true << true << QSize(40, 20) << QPoint(39, 19);
        // The crop (30,10) of 50×50 is clipped to the 40×20 image, which leaves 10×10 from (30,10)
        // to (39,19). The white pixel lies outside it, so (-1,-1) skips the pixel check.
        QTest::newRow("crop past the edge is clipped") << QRect(30, 10, 50, 50) << false << false << QSize(10, 10) << QPoint(-1, -1);
    }

    void writesTheCropUnderTheSameName()
    {
        QFETCH(QRect, crop);
        QFETCH(bool, flipH);
        QFETCH(bool, flipV);
        QFETCH(QSize, size);
        QFETCH(QPoint, whiteAt);
        QTemporaryDir dir;
        const QString path = writeSample(dir);
        test::await(ImageEditor::applyInBackground(path, crop, flipH, flipV, qtPng));
        // Exactly one file remains under the sample's name: the edit replaces it in place and
        // leaves no extra file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Shot #1.png")});
        const QImage result(path);
        QCOMPARE(result.size(), size);
        if (whiteAt.x() >= 0)
            QCOMPARE(result.pixelColor(whiteAt), QColor(Qt::white));
    }

    void aFailedWriteLeavesTheOriginal()
    {
        QTemporaryDir dir;
        const QString path = writeSample(dir);
        const QByteArray before = sha256(path);
        bool failed = false;
        {
            // The guard lives only in this block, so the checks below read the file with writes
            // working again.
            test::WritesFail fail;
            try {
                test::await(ImageEditor::applyInBackground(path, QRect(0, 0, 20, 20), true, false, qtPng));
            } catch (const std::exception &) {
                failed = true;
            }
        }
        QVERIFY(failed);
        QCOMPARE(sha256(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Shot #1.png")});
    }

    void aFileThatIsNoImageFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.png"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("not a png");
        file.close();
        // The exception must come before any write: 9 is the length of "not a png", so the broken
        // file keeps its size.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ImageEditor::apply(path, QRect(0, 0, 1, 1), false, false, qtPng));
        QCOMPARE(QFileInfo(path).size(), 9);
    }
};

QTEST_GUILESS_MAIN(ImageEditorTest)
#include "tst_image_editor.moc"
