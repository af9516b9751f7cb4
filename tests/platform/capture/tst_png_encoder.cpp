// The screenshot PNG encoder: what it writes decodes to the same pixels, whatever the size and the
// number of strips, and its zlib stream and chunks carry correct checksums.

#include "platform/capture/PngEncoder.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

using namespace kestrine;

namespace {

// Noise with smooth areas: both the filter and the deflate strips see varied input.
QImage picture(QSize size, QImage::Format format)
{
    // The seed comes from the size, so each row gets the same pixels on every run.
    QRandomGenerator random(static_cast<quint32>(size.width() * 7919 + size.height()));
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x / 16 + y / 16) % 3 == 0 ? qRgb(x % 256, y % 256, 90) : random.generate() | 0xff000000);
    return image.convertToFormat(format);
}

struct Chunk {
    QByteArray type;
    QByteArray data;
    bool crcOk = false;
};

// Skips the 8-byte signature, then reads each chunk as length, type, data and CRC: 12 bytes plus
// the data, so an empty IEND takes exactly 12; the CRC covers type and data.
QList<Chunk> chunksOf(const QByteArray &png)
{
    QList<Chunk> chunks;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        Chunk chunk{png.mid(at + 4, 4), png.mid(at + 8, length)};
        const quint32 crc = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
        chunk.crcOk = crc == crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4), uInt(length + 4));
        chunks.append(chunk);
        at += 12 + length;
    }
    return chunks;
}

} // namespace

class TestPngEncoder : public QObject {
    Q_OBJECT

private slots:
    void decodesToTheSamePixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("threads");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("1x1") << QSize(1, 1) << 4 << QImage::Format_RGB32;
        QTest::newRow("odd width, one strip") << QSize(7, 3) << 1 << QImage::Format_RGB32;
        QTest::newRow("too short for two strips") << QSize(50, 100) << 2 << QImage::Format_RGB32;
        QTest::newRow("screen, one strip") << QSize(1920, 1080) << 1 << QImage::Format_RGB32;
        QTest::newRow("screen, two strips") << QSize(1920, 1080) << 2 << QImage::Format_RGB32;
        QTest::newRow("uneven strips") << QSize(333, 1001) << 7 << QImage::Format_RGB32;
        QTest::newRow("RGB888 input") << QSize(120, 200) << 3 << QImage::Format_RGB888;
        QTest::newRow("premultiplied opaque input") << QSize(64, 130) << 2 << QImage::Format_ARGB32_Premultiplied;
    }

    void decodesToTheSamePixels()
    {
        QFETCH(QSize, size);
        QFETCH(int, threads);
        QFETCH(QImage::Format, format);
        const QImage source = picture(size, format);

        // threads is passed to encodeScreenPng as is.
        const QByteArray png = encodeScreenPng(source, threads);

        QImage decoded;
        QVERIFY(decoded.loadFromData(png, "PNG"));
        // Both sides are converted to RGB32, so only the pixels count, not the input format.
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), source.convertToFormat(QImage::Format_RGB32));

        const QList<Chunk> chunks = chunksOf(png);
        QCOMPARE(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        // Exactly one IDAT, however many strips the data was deflated in.
        QCOMPARE(chunks.size(), 3);
        QCOMPARE(chunks[0].type, QByteArray("IHDR"));
        QCOMPARE(chunks[1].type, QByteArray("IDAT"));
        QCOMPARE(chunks[2].type, QByteArray("IEND"));
        for (const Chunk &chunk : chunks)
            QVERIFY2(chunk.crcOk, chunk.type.constData());
        // zlib checks the joined stream's Adler-32 and its end; one filter byte and RGB per row.
        const uLong expected = uLong(size.height()) * uLong(1 + 3 * size.width());
        // One spare byte, so a stream that inflates longer than expected shows up as a wrong
        // length or an error; for 7x3 the expected size is 3 * (1 + 21) = 66 bytes.
        QByteArray raw(qsizetype(expected) + 1, '\0');
        uLongf rawLength = uLongf(raw.size());
        QCOMPARE(uncompress(reinterpret_cast<Bytef *>(raw.data()), &rawLength,
                            reinterpret_cast<const Bytef *>(chunks[1].data.constData()), uLong(chunks[1].data.size())),
                 Z_OK);
        QCOMPARE(rawLength, expected);
    }

    // A null image gives an empty result.
    void aNullImageGivesNothing() { QVERIFY(encodeScreenPng(QImage(), 2).isEmpty()); }
};

// A GUI-less main is enough, since QImage needs no display.
QTEST_GUILESS_MAIN(TestPngEncoder)
#include "tst_png_encoder.moc"
