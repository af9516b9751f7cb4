// Memory bound of writeStreamToPath: a 1 GiB stream is written chunk by chunk and
// the process's peak resident memory (VmHWM) may grow by less than 32 MiB over the run.
//
// Usage: bench_stream_memory [folder] [MiB]   (defaults: $TMPDIR or /tmp, 1024)
// Prints one result line and exits 1 when the bound is missed.

#include "core/gallery/StreamFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace kestrine;

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 kBoundBytes = 32 * MiB;
constexpr qint64 kChunkBytes = 64 * 1024; // about what one network read delivers

qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// A generated stream: every chunk is a new buffer, as a network source would hand over.
QCoro::AsyncGenerator<QByteArray> generated(qint64 total)
{
    for (qint64 at = 0; at < total; at += kChunkBytes) {
        QByteArray chunk(std::min(kChunkBytes, total - at), static_cast<char>(at / kChunkBytes));
        co_yield chunk;
    }
}

QCoro::Task<> run(QString path, qint64 total, int *status)
{
    try {
        // Warm up the code paths (and Qt's allocations) before the baseline is taken.
        QFile::remove(co_await writeStreamToPath(path, {}, generated(MiB)));
        const qint64 before = peakResidentBytes();
        qint64 reports = 0;
        QElapsedTimer timer;
        timer.start();
        const QString written = co_await writeStreamToPath(path, [&](qint64) { ++reports; }, generated(total));
        const qint64 tenths = timer.elapsed() / 100;
        const qint64 after = peakResidentBytes();
        const qint64 size = QFileInfo(written).size();
        QFile::remove(written);
        const qint64 growth = after - before;
        const bool ok = size == total && before > 0 && growth < kBoundBytes;
        std::printf("stream_memory: %lld MiB written in %lld.%lld s, %lld progress reports, VmHWM %lld -> %lld KiB, "
                    "growth %lld KiB (bound %lld KiB): %s\n",
                    total / MiB, tenths / 10, tenths % 10, reports, before / 1024, after / 1024, growth / 1024,
                    kBoundBytes / 1024, ok ? "ok" : "FAILED");
        *status = ok ? 0 : 1;
    } catch (const std::exception &e) {
        std::printf("stream_memory: error: %s\n", e.what());
        *status = 2;
    }
    std::fflush(stdout);
    QCoreApplication::exit(*status);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString base = args.size() > 1 ? args[1] : QDir::tempPath();
    const qint64 total = (args.size() > 2 ? args[2].toLongLong() : 1024) * MiB;
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("stream-memory-XXXXXX")));
    if (!dir.isValid()) {
        std::printf("stream_memory: cannot make a folder in %s\n", qPrintable(base));
        return 2;
    }
    int status = -1;
    auto task = run(QDir(dir.path()).filePath(QStringLiteral("big.png")), total, &status);
    if (status < 0) // the stream never waited: the task is already done
        app.exec();
    return status;
}
