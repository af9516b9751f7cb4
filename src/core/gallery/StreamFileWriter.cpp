#include "core/gallery/StreamFileWriter.h"

#include "core/startup/Logging.h"
#include "core/records/Uuid.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrine {

namespace {

// The temporary name of a file being written (".kestrine-<hex>.part"): hidden from a file browser.
const QString kPartPrefix = QStringLiteral(".kestrine-");
const QString kPartSuffix = QStringLiteral(".part");
constexpr int kTemporaryNameTries = 8;
constexpr qsizetype kPublishTries = 100000;
constexpr qint64 kCopyChunkBytes = 1024 * 1024;

// Renames without ever replacing an existing entry; false with errno EEXIST when the target is taken.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) // a file system without renameat2 flags falls through
        return false;
#endif
    if (::link(src.constData(), dst.constData()) != 0)
        return false;
    ::unlink(src.constData());
    return true;
}

} // namespace

StreamFileWriter::StreamFileWriter(QString folder, QString wantedName, StreamWriteOptions options)
    : m_folder(std::move(folder)), m_wantedName(std::move(wantedName)), m_options(std::move(options))
{
}

StreamFileWriter::~StreamFileWriter() { abort(); }

std::chrono::milliseconds StreamFileWriter::now() const
{
    if (m_options.monotonic)
        return m_options.monotonic();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void StreamFileWriter::start()
{
    if (m_stage != Stage::idle)
        throw GalleryFileError("the writer was already started");
    if (m_wantedName.isEmpty() || m_wantedName == QLatin1String(".") || m_wantedName == QLatin1String("..") ||
        m_wantedName.contains(QLatin1Char('/')) || m_wantedName.contains(QChar(u'\0')))
        throw GalleryFileError("refused file name");
    if (!QDir().mkpath(m_folder))
        throw GalleryFileError("cannot create folder " + m_folder.toStdString());
    const QDir dir(m_folder);
    QString error;
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        m_file.setFileName(dir.filePath(kPartPrefix + newRandomId().left(16) + kPartSuffix));
        // NewOnly is O_EXCL: never an existing file, never through a symbolic link.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_stage = Stage::writing;
            m_watchStart = now();
            return;
        }
        error = m_file.errorString();
    }
    m_file.setFileName(QString());
    throw GalleryFileError("cannot create a file in " + m_folder.toStdString() + ": " + error.toStdString());
}

void StreamFileWriter::write(QByteArrayView chunk)
{
    if (m_stage != Stage::writing)
        throw GalleryFileError("the writer is not writing");
    if (m_options.maxSize && m_written + chunk.size() > *m_options.maxSize)
        fail(QStringLiteral("the file is larger than the %1 bytes offered").arg(*m_options.maxSize));
    qint64 done = 0;
    while (done < chunk.size()) {
        const qint64 n = m_file.write(chunk.data() + done, chunk.size() - done);
        if (n <= 0)
            fail(m_file.errorString());
        done += n;
    }
    m_written += chunk.size();
    const auto t = now();
    if (t - m_watchStart >= kProgressInterval) {
        m_watchStart = t;
        if (m_options.onProgress)
            m_options.onProgress(m_written);
    }
    if (m_written >= m_flushedAt + kFlushEveryBytes) {
        flushToDisk();
        m_flushedAt = m_written;
    }
}

void StreamFileWriter::flushToDisk()
{
    if (!m_file.flush())
        fail(m_file.errorString());
    if (::fdatasync(m_file.handle()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
}

QString StreamFileWriter::finish()
{
    if (m_stage != Stage::writing)
        throw GalleryFileError("the writer is not writing");
    flushToDisk();
    m_file.unsetError();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        fail(m_file.errorString());
    m_finalPath = publish();
    m_stage = Stage::finished;
    if (m_options.onProgress)
        m_options.onProgress(m_written);
    return m_finalPath;
}

QString StreamFileWriter::publish()
{
    const QDir dir(m_folder);
    for (qsizetype i = 1; i <= kPublishTries; ++i) {
        const QString candidate = dir.filePath(i == 1 ? m_wantedName : numberedFileName(m_wantedName, i));
        if (renameNoReplace(m_file.fileName(), candidate))
            return candidate;
        if (errno != EEXIST)
            fail(QStringLiteral("cannot name the file %1: %2").arg(candidate, QString::fromLocal8Bit(std::strerror(errno))));
    }
    fail(QStringLiteral("no free name for %1").arg(m_wantedName));
}

void StreamFileWriter::abort()
{
    if (m_stage != Stage::writing)
        return;
    m_stage = Stage::aborted;
    m_file.unsetError();
    if (m_file.isOpen())
        m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        loggers::fileSaver.warning(QStringLiteral("Could not delete file"), m_file.errorString());
        m_file.unsetError();
    }
    if (!m_file.remove())
        loggers::fileSaver.warning(QStringLiteral("Could not delete file"), m_file.errorString());
}

void StreamFileWriter::fail(const QString &message)
{
    abort();
    throw GalleryFileError(message.toStdString());
}

QCoro::Task<QString> writeStreamToPath(QString path, std::function<void(qint64)> onProgress,
                                       QCoro::AsyncGenerator<QByteArray> chunks, StreamWriteOptions options)
{
    const QFileInfo target(path);
    options.onProgress = std::move(onProgress);
    StreamFileWriter writer(target.path(), target.fileName(), std::move(options));
    writer.start();
    try {
        for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it)
            writer.write(*it);
    } catch (...) {
        writer.abort(); // the stream's own error: the writer's errors have aborted already
        throw;
    }
    co_return writer.finish();
}

int removeLeftoverPartFiles(const QString &folder, const QDateTime &writtenBefore)
{
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QStringList pattern{kPartPrefix + QLatin1Char('*') + kPartSuffix};
    const QFileInfoList entries = QDir(folder).entryInfoList(pattern, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.lastModified() < writtenBefore && QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

QString writeBytesUnique(const QString &folder, const QString &wantedName, const QByteArray &bytes)
{
    StreamFileWriter writer(folder, wantedName);
    writer.start();
    writer.write(bytes);
    return writer.finish();
}

QString copyFileUnique(const QString &source, const QString &folder, const QString &wantedName)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw GalleryFileError("cannot read " + source.toStdString() + ": " + in.errorString().toStdString());
    StreamFileWriter writer(folder, wantedName);
    writer.start();
    QByteArray buffer(kCopyChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            throw GalleryFileError("cannot read " + source.toStdString() + ": " + in.errorString().toStdString());
        if (n == 0)
            break;
        writer.write(QByteArrayView(buffer.constData(), n));
    }
    return writer.finish();
}

} // namespace kestrine
