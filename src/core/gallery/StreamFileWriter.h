#pragma once

#include "core/gallery/GalleryFiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrine {

// Buffered data is flushed to disk (QFile::flush and fdatasync) each time this many more bytes
// have been written, and once more before the file is published.
inline constexpr qint64 kFlushEveryBytes = 10 * 1024 * 1024;
// Progress is reported when at least this long has passed since the last report (and at the end).
inline constexpr std::chrono::milliseconds kProgressInterval{100};

struct StreamWriteOptions {
    // The file may not grow beyond this (an upload's offered size); a chunk that would pass it fails.
    std::optional<qint64> maxSize;
    // Called with the bytes written so far: at most about every kProgressInterval, and at the end.
    std::function<void(qint64 written)> onProgress;
    // The stopwatch's clock (Clock::monotonic); the steady clock when empty.
    std::function<std::chrono::milliseconds()> monotonic;
};

// Writes one file as its chunks arrive, for callers fed by callbacks (an upload's readyRead) as
// well as for coroutine streams (writeStreamToPath):
//
//   StreamFileWriter w(folder, wantedName, options);
//   w.start(); w.write(chunk)…; QString path = w.finish();   // or w.abort()
//
// The bytes go to a temporary file created exclusively beside the target (".kestrine-<hex>.part");
// finish() flushes it to disk and renames it, without replacing anything, to wantedName or, when
// that is taken by then, to the first free numbered name (wantedName-2, -3, …). So two writers
// never share a file, no existing file is ever truncated, and a crash or a failure never leaves
// a partial file under a final name. Every failure aborts (the temporary file is closed and
// deleted; a deletion that fails is logged on "FileSaver" as "Could not delete file") and then
// throws GalleryFileError. Destroying an unfinished writer aborts it.
class StreamFileWriter {
public:
    enum class Stage { idle, writing, finished, aborted };

    StreamFileWriter(QString folder, QString wantedName, StreamWriteOptions options = {});
    ~StreamFileWriter();
    StreamFileWriter(const StreamFileWriter &) = delete;
    StreamFileWriter &operator=(const StreamFileWriter &) = delete;

    // Makes the folder (with parents) and creates the temporary file; starts the stopwatch.
    void start();
    // Appends a chunk. Fails when writing fails or when the chunk would pass maxSize.
    void write(QByteArrayView chunk);
    // Flushes, syncs, closes and publishes the file; reports the final progress; returns the path.
    QString finish();
    // Closes and deletes the temporary file. Safe to call at any stage; does nothing once finished.
    void abort();

    Stage stage() const { return m_stage; }
    qint64 written() const { return m_written; }
    QString temporaryPath() const { return m_file.fileName(); }
    QString finalPath() const { return m_finalPath; }

private:
    [[noreturn]] void fail(const QString &message);
    std::chrono::milliseconds now() const;
    void flushToDisk();
    QString publish();

    QString m_folder;
    QString m_wantedName;
    StreamWriteOptions m_options;
    QFile m_file;
    Stage m_stage = Stage::idle;
    qint64 m_written = 0;
    qint64 m_flushedAt = 0;
    std::chrono::milliseconds m_watchStart{0};
    QString m_finalPath;
};

// Writes the stream's chunks, in order, into the folder of `path` under its file name (or the
// next free numbered name) and returns the path the file got. A failure of the stream, of a write
// or of the publication leaves no file behind and reaches the caller.
QCoro::Task<QString> writeStreamToPath(QString path, std::function<void(qint64)> onProgress,
                                       QCoro::AsyncGenerator<QByteArray> chunks, StreamWriteOptions options = {});

// Deletes the temporary files that writers left in the folder when the program ended mid-write (a
// crash, a power cut): only regular files with the writers' name pattern last written before
// `writtenBefore`, so a write of the running program is never touched. Returns how many went.
int removeLeftoverPartFiles(const QString &folder, const QDateTime &writtenBefore);

// The same for bytes already in memory (a capture's PNG) and for a copy of a file (an import).
QString writeBytesUnique(const QString &folder, const QString &wantedName, const QByteArray &bytes);
QString copyFileUnique(const QString &source, const QString &folder, const QString &wantedName);

} // namespace kestrine
