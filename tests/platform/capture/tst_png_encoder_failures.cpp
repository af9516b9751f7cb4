// The screenshot PNG encoder when the system lets it down: zlib refusing a stream must not end as
// a "complete" file, and a thread that cannot be started must not take the program with it. This
// executable defines deflateInit2_ and pthread_create itself; the dynamic linker prefers them to
// the libraries' own, and they pass every call on unless a test arms a failure.

#include "platform/capture/CaptureDisplay.h"
#include "platform/capture/PngEncoder.h"
#include "platform/capture/PngFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>
#include <zlib.h>

namespace {

// Calls still to pass before the next one fails; negative: never fail.
std::atomic<int> deflateInitsBeforeFailure{-1};
std::atomic<int> threadsBeforeFailure{-1};

bool failNow(std::atomic<int> &countdown)
{
    int left = countdown.load();
    while (left >= 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}

} // namespace

extern "C" int deflateInit2_(z_streamp stream, int level, int method, int windowBits, int memLevel, int strategy,
                             const char *version, int streamSize)
{
    using Real = int (*)(z_streamp, int, int, int, int, int, const char *, int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "deflateInit2_"));
    if (failNow(deflateInitsBeforeFailure))
        return Z_MEM_ERROR;
    return real(stream, level, method, windowBits, memLevel, strategy, version, streamSize);
}

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                              void *argument) noexcept
{
    using Real = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_create"));
    if (failNow(threadsBeforeFailure))
        return EAGAIN;
    return real(thread, attributes, start, argument);
}

using namespace kestrine;

namespace {

QImage picture()
{
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x ^ y) % 256));
    return image;
}

} // namespace

class TestPngEncoderFailures : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        deflateInitsBeforeFailure = -1;
        threadsBeforeFailure = -1;
    }

    void aStripZlibRefusesWritesNoFile_data()
    {
        QTest::addColumn<int>("passing");
        QTest::addColumn<FileDurability>("durability");
        QTest::newRow("first strip") << 0 << FileDurability::durable;
        QTest::newRow("a later strip") << 2 << FileDurability::durable;
        QTest::newRow("a later strip, transient file") << 2 << FileDurability::transient;
    }

    void aStripZlibRefusesWritesNoFile()
    {
        QFETCH(int, passing);
        QFETCH(FileDurability, durability);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shot.png"));
        deflateInitsBeforeFailure = passing;
        QVERIFY(encodeScreenPng(picture(), 4).isEmpty());
        deflateInitsBeforeFailure = passing;
        QVERIFY_THROWS_EXCEPTION(CaptureError, writePngFile(picture(), path, durability));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void missingThreadsOnlySlowTheEncoderDown_data()
    {
        QTest::addColumn<int>("passing");
        QTest::newRow("no helper at all") << 0;
        QTest::newRow("one helper of three") << 1;
    }

    void missingThreadsOnlySlowTheEncoderDown()
    {
        QFETCH(int, passing);
        const QImage source = picture();
        threadsBeforeFailure = passing;
        const QByteArray png = encodeScreenPng(source, 4);
        threadsBeforeFailure = -1;
        QImage decoded;
        QVERIFY(decoded.loadFromData(png, "PNG"));
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), source);
    }
};

QTEST_GUILESS_MAIN(TestPngEncoderFailures)
#include "tst_png_encoder_failures.moc"
