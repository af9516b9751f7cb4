#pragma once

#include "core/prefs/PreferencesStore.h"

#include <QLockFile>
#include <QString>

#include <memory>

namespace kestrine {

// A live process other than this one writes the preferences store of this data folder.
class StoreInUseError : public PreferencesError {
public:
    StoreInUseError(const QString &appDataPath, qint64 holderPid);
    qint64 holderPid() const { return m_holderPid; }

private:
    qint64 m_holderPid;
};

// The exit code of a start refused because another copy holds the store.
inline constexpr int kExitStoreInUse = 3;

// One writer per preferences store: a lock file beside it, held for the life of the process that
// took it. A lock left behind by a process that is gone is taken over.
class StoreLock {
public:
    // Throws StoreInUseError when a live process holds it, PreferencesError when the lock file
    // cannot be made.
    static std::shared_ptr<StoreLock> acquire(const QString &appDataPath);
    ~StoreLock();

    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    explicit StoreLock(const QString &path);
    QLockFile m_file;
};

} // namespace kestrine
