#include "platform/capture/PngEncoder.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrine {

namespace {

// Fewer rows than this per strip cost more in lost context than a thread gains.
constexpr int kMinRowsPerStrip = 64;
constexpr unsigned char kFilterUp = 2;

struct Strip {
    int firstRow = 0;
    int rows = 0;
    QByteArray deflated;
    uLong adler = 0;
    uLong rawLength = 0;
    bool ok = false;
};

// One row as the PNG stores it: the filter byte, then R, G, B minus the pixel above.
void filterRow(const QImage &image, int y, unsigned char *out)
{
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const auto *above = y > 0 ? reinterpret_cast<const QRgb *>(image.constScanLine(y - 1)) : nullptr;
    *out++ = kFilterUp;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = line[x];
        const QRgb a = above ? above[x] : 0;
        *out++ = static_cast<unsigned char>(qRed(p) - qRed(a));
        *out++ = static_cast<unsigned char>(qGreen(p) - qGreen(a));
        *out++ = static_cast<unsigned char>(qBlue(p) - qBlue(a));
    }
}

void deflateStrip(const QImage &image, Strip &strip, bool last)
{
    const qsizetype rowBytes = 1 + qsizetype(image.width()) * 3;
    QByteArray raw(rowBytes * strip.rows, Qt::Uninitialized);
    auto *data = reinterpret_cast<unsigned char *>(raw.data());
    for (int i = 0; i < strip.rows; ++i)
        filterRow(image, strip.firstRow + i, data + i * rowBytes);
    strip.rawLength = uLong(raw.size());
    strip.adler = adler32(adler32(0, nullptr, 0), data, uInt(raw.size()));

    z_stream stream{};
    // A raw deflate stream: the zlib header and checksum are written once for all strips.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    strip.deflated.resize(qsizetype(deflateBound(&stream, uLong(raw.size())) + 16));
    stream.next_in = data;
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef *>(strip.deflated.data());
    stream.avail_out = uInt(strip.deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // The output buffer holds the bound, so all input goes in one call; anything else is a failure.
    strip.ok = (result == (last ? Z_STREAM_END : Z_OK)) && stream.avail_in == 0;
    strip.deflated.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
}

void appendChunk(QByteArray &png, const char type[4], const QByteArray &data)
{
    uchar length[4];
    qToBigEndian(quint32(data.size()), length);
    png.append(reinterpret_cast<const char *>(length), 4);
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    uchar crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + start), uInt(png.size() - start))),
                 crc);
    png.append(reinterpret_cast<const char *>(crc), 4);
}

} // namespace

QByteArray encodeScreenPng(const QImage &source, int threads)
{
    if (source.isNull())
        return {};
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);

    const int count = std::clamp(std::min(threads, image.height() / kMinRowsPerStrip), 1, 64);
    std::vector<Strip> strips(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        strips[size_t(i)].firstRow = image.height() * i / count;
        strips[size_t(i)].rows = image.height() * (i + 1) / count - strips[size_t(i)].firstRow;
    }
    std::vector<std::thread> helpers;
    int started = 1;
    try {
        for (; started < count; ++started)
            helpers.emplace_back(
                [&image, &strips, i = started, count] { deflateStrip(image, strips[size_t(i)], i == count - 1); });
    } catch (const std::system_error &) {
        // The system has no thread to spare: the strips without one are deflated here.
    }
    for (int i = started; i < count; ++i)
        deflateStrip(image, strips[size_t(i)], i == count - 1);
    deflateStrip(image, strips[0], count == 1);
    for (std::thread &helper : helpers)
        helper.join();
    if (!std::all_of(strips.begin(), strips.end(), [](const Strip &strip) { return strip.ok; }))
        return {};

    QByteArray idat("\x78\x01", 2); // deflate, 32 KiB window, fastest level
    uLong adler = adler32(0, nullptr, 0);
    for (const Strip &strip : strips) {
        idat.append(strip.deflated);
        adler = adler32_combine(adler, strip.adler, z_off_t(strip.rawLength));
    }
    uchar checksum[4];
    qToBigEndian(quint32(adler), checksum);
    idat.append(reinterpret_cast<const char *>(checksum), 4);

    QByteArray header(13, '\0');
    auto *h = reinterpret_cast<uchar *>(header.data());
    qToBigEndian(quint32(image.width()), h);
    qToBigEndian(quint32(image.height()), h + 4);
    h[8] = 8; // bits per sample
    h[9] = 2; // truecolour: RGB

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(idat.size() + 64);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace kestrine
