#pragma once

#include "core/prefs/PreferencesStore.h"
#include "core/records/Records.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

namespace kestrine {

class KeyProtector;
class StoreLock;

namespace prefkeys {
inline const QString alias = QStringLiteral("alias");
inline const QString port = QStringLiteral("port");
inline const QString multicastScan = QStringLiteral("multicast_scan");
inline const QString multicastGroup = QStringLiteral("multicast_group");
inline const QString multicastPort = QStringLiteral("multicast_port");
inline const QString fullNetScan = QStringLiteral("full_net_scan");
inline const QString scanIpRange = QStringLiteral("scan_ip_range");
inline const QString themeMode = QStringLiteral("theme_mode");
inline const QString primaryColor = QStringLiteral("primary_color");
inline const QString locale = QStringLiteral("locale");
inline const QString captureMode = QStringLiteral("capture_mode");
inline const QString galleryPath = QStringLiteral("gallery_path");
inline const QString galleryZoom = QStringLiteral("gallery_zoom");
inline const QString autostart = QStringLiteral("autostart");
inline const QString closeToTray = QStringLiteral("close_to_tray");
inline const QString saveRemoteCaptures = QStringLiteral("save_remote_captures");
inline const QString previewCaptures = QStringLiteral("preview_captures");
inline const QString includeCursor = QStringLiteral("include_cursor");
inline const QString blockUnpaired = QStringLiteral("block_unpaired");
inline const QString hideUnpaired = QStringLiteral("hide_unpaired");
inline const QString hideDeviceTypes = QStringLiteral("hide_device_types");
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

inline constexpr std::int64_t kDefaultPort = 49283;
inline const QString kDefaultMulticastGroup = QStringLiteral("224.0.0.192");
inline const QString kDefaultAlias = QStringLiteral("My Device");

// The typed face of the preferences: one getter with its default and one setter per key.
// Setters write through to the file before they return and throw PreferencesError on failure.
class PersistenceService {
public:
    explicit PersistenceService(PreferencesStore store) : m_store(std::move(store)) {}

    PreferencesStore &store() { return m_store; }
    const PreferencesStore &store() const { return m_store; }

    QString deviceName() const;
    std::int64_t port() const;
    bool multicastScan() const;
    QString multicastGroup() const;
    std::optional<std::int64_t> multicastPort() const;
    bool fullNetScan() const;
    std::optional<QString> scanIpRange() const;
    ThemeMode themeMode() const;
    std::optional<std::int64_t> primaryColor() const;
    std::optional<QString> localeTag() const;
    std::int64_t captureMode() const;
    QString galleryPath() const;
    std::int64_t galleryZoom() const;
    bool autostart() const;
    bool closeToTray() const;
    bool saveRemoteCaptures() const;
    bool previewCaptures() const;
    bool includeCursor() const;
    bool blockUnpaired() const;
    bool hideUnpaired() const;
    std::int64_t hideDeviceTypes() const;
    QStringList galleryItems() const;
    QStringList devices() const;

    void setDeviceName(const QString &value);
    void setPort(std::int64_t value);
    void setMulticastScan(bool value);
    void setMulticastGroup(const QString &value);
    void setMulticastPort(std::optional<std::int64_t> value);
    void setFullNetScan(bool value);
    void setScanIpRange(const std::optional<QString> &value);
    void setThemeMode(ThemeMode value);
    void setPrimaryColor(std::optional<std::int64_t> argb);
    void writeLocalePreference(const std::optional<QString> &tag);
    void setCaptureMode(std::int64_t value);
    void setGalleryZoom(std::int64_t value);
    void setAutostart(bool value);
    void setCloseToTray(bool value);
    void setSaveRemoteCaptures(bool value);
    void setPreviewCaptures(bool value);
    void setIncludeCursor(bool value);
    void setBlockUnpaired(bool value);
    void setHideUnpaired(bool value);
    void setHideDeviceTypes(std::int64_t bits);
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
    template <class T> void setOrRemove(const QString &key, const std::optional<T> &value);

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
    // The protection of the private key that ensureIdentity used; start-up hands it to the
    // container (keyProtectorProvider).
    std::shared_ptr<KeyProtector> keyProtector;
};

// Opens "<appDataPath>/preferences.json" and fills what a first run lacks.
std::shared_ptr<PersistenceService> initPersistence(const QString &appDataPath, const PersistenceHooks &hooks);

// False for folders whose recursive deletion could take more than a gallery with it: empty,
// relative, the file-system root or the home folder.
bool isRemovableGalleryFolder(const QString &folder);

// Deletes the gallery folder and empties the store. Refuses folders whose deletion could take
// more than the gallery with it (empty, relative, root, home). Returns false when the folder was
// refused or could not be removed; the store is emptied either way.
bool resetAllData(PersistenceService &persistence, const QString &appDataPath);

} // namespace kestrine
