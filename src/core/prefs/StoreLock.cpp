/*
 * Makes one process the writer of a data folder's preferences by holding a QLockFile named
 * "preferences.json.lock" in that folder. acquire creates the folder, tries the lock once without
 * waiting, and tells a lock held by another process (StoreInUseError with its pid) apart from a
 * lock file that could not be made.
 */
#include "core/prefs/StoreLock.h"

#include <QDir>

namespace kestrine {

StoreInUseError::StoreInUseError(const QString &appDataPath, qint64 holderPid)
    : PreferencesError(QStringLiteral("Kestrine is already running with the data in %1 (process %2) but did not "
                                      "answer; a second copy does not start over the same data. Close the other "
                                      "copy and start again.")
                           .arg(QDir::toNativeSeparators(appDataPath))
                           .arg(holderPid)
                           .toStdString()),
      m_holderPid(holderPid)
{
}

StoreLock::StoreLock(const QString &path) : m_file(path)
{
    // A running holder keeps its lock however long it runs; only a dead one's lock is stale.
    m_file.setStaleLockTime(0);
}

StoreLock::~StoreLock() = default;

std::shared_ptr<StoreLock> StoreLock::acquire(const QString &appDataPath)
{
    if (!QDir().mkpath(appDataPath))
        throw PreferencesError("cannot create the data folder " + appDataPath.toStdString());
    // The lock object is created before trying, so if it throws the temporary is destroyed along
    // with it.
    std::shared_ptr<StoreLock> lock(new StoreLock(QDir(appDataPath).filePath(QStringLiteral("preferences.json.lock"))));
    // A timeout of 0 means a single attempt; start-up does not wait for another copy to exit.
    if (lock->m_file.tryLock(0))
        return lock;
    // LockFailedError means another holder; other errors, such as a permission problem, fall
    // through to the generic error below.
    if (lock->m_file.error() == QLockFile::LockFailedError) {
        // pid starts at 0, and the message reports whatever getLockInfo leaves in it.
        qint64 pid = 0;
        QString host, application;
        lock->m_file.getLockInfo(&pid, &host, &application);
        throw StoreInUseError(appDataPath, pid);
    }
    throw PreferencesError("cannot create the lock file in " + appDataPath.toStdString());
}

} // namespace kestrine
