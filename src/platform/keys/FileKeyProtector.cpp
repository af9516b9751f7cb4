/*
 * Keeps a 32-byte wrapping key in a file of its own and hands it to the base class, which does the
 * AES-GCM wrapping. wrappingKey reads the file at most once per object and caches the result in
 * m_key. When that result is empty, a new file is written, but only when protecting; unprotecting
 * without a key throws. Loading refuses symlinks and non-regular files, narrows the mode to 0600
 * and accepts exactly 32 bytes. The cached key is wiped on destruction, and each object logs one
 * warning the first time it protects a body or unprotects a stored one.
 */
#include "platform/keys/FileKeyProtector.h"

#include "core/startup/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrine {

namespace {

// load reads one byte past this to tell an over-long file from a correct one.
constexpr qsizetype kKeyBytes = 32;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes the descriptor on every way out of load and create, including the throw from create's
// failed lambda inside the descriptor's scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

FileKeyProtector::FileKeyProtector(QString filePath) : m_filePath(std::move(filePath)) {}

// m_key lives as long as the object, so it is wiped here rather than after each use.
FileKeyProtector::~FileKeyProtector()
{
    if (!m_key.isEmpty())
        OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
}

QString FileKeyProtector::protect(const QString &plainBody)
{
    QString stored = WrappingKeyProtector::protect(plainBody);
    // Reached only when the base protect did not throw, so a failed protect logs no warning.
    warnOnce();
    return stored;
}

QString FileKeyProtector::unprotect(const QString &stored)
{
    QString plain = WrappingKeyProtector::unprotect(stored);
    // A legacy plain body comes back from the base unchanged without the file key, so it does not
    // count as use and does not warn.
    if (isProtected(stored))
        warnOnce();
    return plain;
}

void FileKeyProtector::warnOnce()
{
    if (m_warned)
        return;
    m_warned = true;
    loggers::init.warning(QStringLiteral("The private key is protected by the wrapping key in %1, which is "
                                         "file-permission protection only")
                              .arg(m_filePath));
}

QByteArray FileKeyProtector::wrappingKey(KeyUse use)
{
    // m_loaded is set before load runs, so the file is not read again in this object, even when
    // load threw or found nothing.
    if (!m_loaded) {
        m_loaded = true;
        m_key = load();
    }
    if (m_key.isEmpty()) {
        if (use == KeyUse::unprotect)
            throw KeyProtectionError("There is no usable wrapping-key file");
        // The new key is cached, so later unprotects in the same run use it without reading the
        // file back.
        m_key = create();
    }
    return m_key;
}

// The key, or empty when the file is missing or damaged (a new one is made when a key is next
// protected).
QByteArray FileKeyProtector::load()
{
    const QByteArray path = QFile::encodeName(m_filePath);
    // With O_NOFOLLOW a symlink at the path makes open fail, so it is logged and treated like no
    // key. ENOENT, a plain first run, is the only silent failure.
    Fd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            loggers::init.warning(QStringLiteral("The wrapping-key file %1 cannot be read")
                                      .arg(m_filePath),
                                  systemError(errno));
        return {};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        loggers::init.warning(QStringLiteral("The wrapping-key file %1 is not a regular file").arg(m_filePath));
        return {};
    }
    // Only the permission bits are compared: 0644 is changed to 0600 and logged as "0644" (width
    // 4, base 8, zero fill). A failing fchmod throws instead of returning empty, so a readable key
    // is never used as it stands.
    if ((info.st_mode & 0777) != 0600) {
        if (::fchmod(fd.get(), 0600) == 0)
            loggers::init.warning(QStringLiteral("The wrapping-key file %1 had mode %2; it is now 0600")
                                      .arg(m_filePath)
                                      .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0')));
        else
            throw KeyProtectionError(
                QStringLiteral("The wrapping-key file %1 cannot be made private").arg(m_filePath).toStdString());
    }
    // Room for 33 bytes: a 32-byte file reads 32 and then hits end of file, while a 40-byte file
    // fills all 33. Only the first counts as intact.
    QByteArray key(kKeyBytes + 1, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd.get(), key.data() + got, size_t(key.size() - got));
        // A read interrupted by a signal is retried. Zero (end of file) or any other error ends
        // the loop with what was read.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    if (got != kKeyBytes) {
        // The partial bytes are wiped before the buffer is dropped.
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        loggers::init.warning(QStringLiteral("The wrapping-key file %1 is damaged").arg(m_filePath));
        return {};
    }
    // Drops the spare byte, which is still zero here.
    key.truncate(kKeyBytes);
    return key;
}

// Writes a new key to a temporary 0600 file beside the target and renames it into place, so a
// crash never leaves a partial key under the final name.
QByteArray FileKeyProtector::create()
{
    const QFileInfo target(m_filePath);
    if (!QDir().mkpath(target.absolutePath()))
        throw KeyProtectionError(
            QStringLiteral("The folder of the wrapping-key file %1 cannot be made").arg(m_filePath).toStdString());
    QByteArray key = randomWrappingKey();
    const QByteArray tempPath = QFile::encodeName(m_filePath + QStringLiteral(".new"));
    ::unlink(tempPath.constData());
    // errno is saved first because cleanse and unlink may change it. The lambda then wipes the
    // key, removes the temp file and throws, so create never returns a key that was not stored.
    const auto failed = [&](const char *what) {
        const int error = errno;
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        ::unlink(tempPath.constData());
        throw KeyProtectionError(QStringLiteral("The wrapping-key file %1 cannot be %2: %3")
                                     .arg(m_filePath, QLatin1String(what), systemError(error))
                                     .toStdString());
    };
    {
        // The earlier unlink removes a leftover ".new" from a crash. O_EXCL then fails if anything
        // took its place in between, and O_NOFOLLOW refuses a symlink there.
        Fd fd(::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            failed("created");
        // The 0600 given to open is reduced by the umask, so the mode is set again explicitly.
        if (::fchmod(fd.get(), 0600) != 0)
            failed("made private");
        qsizetype written = 0;
        while (written < key.size()) {
            const ssize_t n = ::write(fd.get(), key.constData() + written, size_t(key.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                failed("written");
            written += n;
        }
        // Synced before the scope closes the descriptor and before the rename, so the name never
        // points at a file whose bytes are not on disk.
        if (::fsync(fd.get()) != 0)
            failed("written");
    }
    // rename replaces an existing damaged or unreadable file at the target in one step.
    if (::rename(tempPath.constData(), QFile::encodeName(m_filePath).constData()) != 0)
        failed("put in place");
    return key;
}

} // namespace kestrine
