#pragma once

#include "core/prefs/PreferencesStore.h"
#include "core/prefs/SettingsTable.h"
#include "core/records/Records.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace kestrine {

struct KeyProtectors;
class KeyProtectorSource;
class StoreLock;

// The keys of the other preferences; the settings' keys are in the settings table.
namespace prefkeys {
inline const QString galleryItems = QStringLiteral("gallery_items");
inline const QString devices = QStringLiteral("devices");
inline const QString key = QStringLiteral("key");
inline const QString cert = QStringLiteral("cert");
inline const QString fingerprint = QStringLiteral("fingerprint");
inline const QString version = QStringLiteral("version");
inline const QString windowPosX = QStringLiteral("window_pos_x");
inline const QString windowPosY = QStringLiteral("window_pos_y");
inline const QString windowWidth = QStringLiteral("window_width");
inline const QString windowHeight = QStringLiteral("window_height");
} // namespace prefkeys

// The typed face of the preferences: the settings through their table, and the stored lists.
// Setters write through to the file before they return and throw PreferencesError on failure.
class PersistenceService {
public:
    explicit PersistenceService(PreferencesStore store) : m_store(std::move(store)) {}

    PreferencesStore &store() { return m_store; }
    const PreferencesStore &store() const { return m_store; }

    // A setting of the settings table, or its default while the file holds no value of its type.
    template <class T> T get(const Setting<T> &setting) const { return readSetting(m_store, setting); }
    template <class T> void set(const Setting<T> &setting, const std::type_identity_t<T> &value)
    {
        writeSetting(m_store, setting, value);
    }
    std::int64_t port() const { return get(settings::port); }
    QString galleryPath() const { return get(settings::galleryPath); }

    QStringList galleryItems() const;
    QStringList devices() const;
    void setGalleryItems(const QStringList &jsonTexts);
    void setDevices(const QStringList &jsonTexts);

    struct WindowGeometry {
        std::optional<QSizeF> size;
        std::optional<QPointF> position;
    };
    WindowGeometry readWindowGeometry() const;

    // Set by initPersistence when this start found no gallery folder: the settings page shows
    // its first-start notice once and clears it.
    bool isFirstRun() const { return m_firstRun; }
    void markFirstRun() { m_firstRun = true; }
    void clearFirstRun() { m_firstRun = false; }

    void clear() { m_store.clear(); }

    // The lock that makes this process the store's one writer, kept as long as the store lives.
    void holdLock(std::shared_ptr<StoreLock> lock) { m_lock = std::move(lock); }

private:
    PreferencesStore m_store;
    bool m_firstRun = false;
    std::shared_ptr<StoreLock> m_lock;
};

// "<application data folder>/Gallery".
QString defaultGalleryPath(const QString &appDataPath);
// The computer's name, or "My Device" when it has none.
QString resolveDefaultAlias();

// What initPersistence needs from the localisation and from the identity, which sit above it.
struct PersistenceHooks {
    std::function<void(const QString &tag)> setLocaleRaw;
    std::function<void()> useDeviceLocale;
    // Makes "key", "cert" and "fingerprint" when any of them is missing or unusable.
    std::function<void(PersistenceService &)> ensureIdentity;
    // The key protectors that ensureIdentity used, and where to find them again; start-up hands
    // both to the container (keyProtectorsProvider, keyProtectorSourceProvider).
    std::shared_ptr<KeyProtectors> keyProtectors;
    std::shared_ptr<KeyProtectorSource> keyProtectorSource;
};

// Opens "<appDataPath>/preferences.json" and fills what a first run lacks.
std::shared_ptr<PersistenceService> initPersistence(const QString &appDataPath, const PersistenceHooks &hooks);

// False for folders whose recursive deletion could take more than a gallery with it: empty,
// relative, the file-system root or the home folder.
bool isRemovableGalleryFolder(const QString &folder);

// Deletes the gallery's images and empties the store. The default folder "<appData>/Gallery" is
// the program's own and goes whole; a folder the user chose may hold other files of theirs, so
// there only `galleryFileNames` (the gallery list's files) go. Refuses folders whose deletion could
// take more than the gallery with it (empty, relative, root, home). Returns false when the folder
// was refused or something could not be removed; the store is emptied either way.
bool resetAllData(PersistenceService &persistence, const QString &appDataPath, const QStringList &galleryFileNames = {});

} // namespace kestrine
