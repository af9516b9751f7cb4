#include "core/prefs/PersistenceService.h"

#include "core/startup/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace kestrine {

QString PersistenceService::deviceName() const { return m_store.getString(prefkeys::alias).value_or(kDefaultAlias); }
std::int64_t PersistenceService::port() const { return m_store.getInt(prefkeys::port).value_or(kDefaultPort); }
bool PersistenceService::multicastScan() const { return m_store.getBool(prefkeys::multicastScan).value_or(true); }
QString PersistenceService::multicastGroup() const
{
    return m_store.getString(prefkeys::multicastGroup).value_or(kDefaultMulticastGroup);
}
std::optional<std::int64_t> PersistenceService::multicastPort() const { return m_store.getInt(prefkeys::multicastPort); }
bool PersistenceService::fullNetScan() const { return m_store.getBool(prefkeys::fullNetScan).value_or(true); }
std::optional<QString> PersistenceService::scanIpRange() const { return m_store.getString(prefkeys::scanIpRange); }
ThemeMode PersistenceService::themeMode() const
{
    return enumFromName<ThemeMode>(m_store.getString(prefkeys::themeMode).value_or(QString())).value_or(ThemeMode::system);
}
std::optional<std::int64_t> PersistenceService::primaryColor() const { return m_store.getInt(prefkeys::primaryColor); }
std::optional<QString> PersistenceService::localeTag() const { return m_store.getString(prefkeys::locale); }
std::int64_t PersistenceService::captureMode() const { return m_store.getInt(prefkeys::captureMode).value_or(0); }
QString PersistenceService::galleryPath() const { return m_store.getString(prefkeys::galleryPath).value_or(QString()); }
std::int64_t PersistenceService::galleryZoom() const { return m_store.getInt(prefkeys::galleryZoom).value_or(0); }
bool PersistenceService::autostart() const { return m_store.getBool(prefkeys::autostart).value_or(true); }
bool PersistenceService::closeToTray() const { return m_store.getBool(prefkeys::closeToTray).value_or(true); }
bool PersistenceService::saveRemoteCaptures() const
{
    return m_store.getBool(prefkeys::saveRemoteCaptures).value_or(false);
}
bool PersistenceService::previewCaptures() const { return m_store.getBool(prefkeys::previewCaptures).value_or(true); }
bool PersistenceService::includeCursor() const { return m_store.getBool(prefkeys::includeCursor).value_or(true); }
bool PersistenceService::blockUnpaired() const { return m_store.getBool(prefkeys::blockUnpaired).value_or(false); }
bool PersistenceService::hideUnpaired() const { return m_store.getBool(prefkeys::hideUnpaired).value_or(false); }
std::int64_t PersistenceService::hideDeviceTypes() const { return m_store.getInt(prefkeys::hideDeviceTypes).value_or(0); }
QStringList PersistenceService::galleryItems() const { return m_store.getStringList(prefkeys::galleryItems).value_or(QStringList()); }
QStringList PersistenceService::devices() const { return m_store.getStringList(prefkeys::devices).value_or(QStringList()); }

template <class T> void PersistenceService::setOrRemove(const QString &key, const std::optional<T> &value)
{
    if (!value)
        m_store.remove(key);
    else if constexpr (std::is_same_v<T, QString>)
        m_store.setString(key, *value);
    else
        m_store.setInt(key, *value);
}

void PersistenceService::setDeviceName(const QString &value) { m_store.setString(prefkeys::alias, value); }
void PersistenceService::setPort(std::int64_t value) { m_store.setInt(prefkeys::port, value); }
void PersistenceService::setMulticastScan(bool value) { m_store.setBool(prefkeys::multicastScan, value); }
void PersistenceService::setMulticastGroup(const QString &value) { m_store.setString(prefkeys::multicastGroup, value); }
void PersistenceService::setMulticastPort(std::optional<std::int64_t> value) { setOrRemove(prefkeys::multicastPort, value); }
void PersistenceService::setFullNetScan(bool value) { m_store.setBool(prefkeys::fullNetScan, value); }
void PersistenceService::setScanIpRange(const std::optional<QString> &value) { setOrRemove(prefkeys::scanIpRange, value); }
void PersistenceService::setThemeMode(ThemeMode value) { m_store.setString(prefkeys::themeMode, enumName(value)); }
void PersistenceService::setPrimaryColor(std::optional<std::int64_t> argb) { setOrRemove(prefkeys::primaryColor, argb); }
void PersistenceService::writeLocalePreference(const std::optional<QString> &tag) { setOrRemove(prefkeys::locale, tag); }
void PersistenceService::setCaptureMode(std::int64_t value) { m_store.setInt(prefkeys::captureMode, value); }
void PersistenceService::setGalleryZoom(std::int64_t value) { m_store.setInt(prefkeys::galleryZoom, value); }
void PersistenceService::setAutostart(bool value) { m_store.setBool(prefkeys::autostart, value); }
void PersistenceService::setCloseToTray(bool value) { m_store.setBool(prefkeys::closeToTray, value); }
void PersistenceService::setSaveRemoteCaptures(bool value) { m_store.setBool(prefkeys::saveRemoteCaptures, value); }
void PersistenceService::setPreviewCaptures(bool value) { m_store.setBool(prefkeys::previewCaptures, value); }
void PersistenceService::setIncludeCursor(bool value) { m_store.setBool(prefkeys::includeCursor, value); }
void PersistenceService::setBlockUnpaired(bool value) { m_store.setBool(prefkeys::blockUnpaired, value); }
void PersistenceService::setHideUnpaired(bool value) { m_store.setBool(prefkeys::hideUnpaired, value); }
void PersistenceService::setHideDeviceTypes(std::int64_t bits) { m_store.setInt(prefkeys::hideDeviceTypes, bits); }
void PersistenceService::setGalleryItems(const QStringList &jsonTexts) { m_store.setStringList(prefkeys::galleryItems, jsonTexts); }
void PersistenceService::setDevices(const QStringList &jsonTexts) { m_store.setStringList(prefkeys::devices, jsonTexts); }

PersistenceService::WindowGeometry PersistenceService::readWindowGeometry() const
{
    WindowGeometry geometry;
    const auto w = m_store.getDouble(prefkeys::windowWidth);
    const auto h = m_store.getDouble(prefkeys::windowHeight);
    if (w && h)
        geometry.size = QSizeF(*w, *h);
    const auto x = m_store.getDouble(prefkeys::windowPosX);
    const auto y = m_store.getDouble(prefkeys::windowPosY);
    if (x && y)
        geometry.position = QPointF(*x, *y);
    return geometry;
}

QString defaultGalleryPath(const QString &appDataPath) { return QDir(appDataPath).filePath(QStringLiteral("Gallery")); }

QString resolveDefaultAlias()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? kDefaultAlias : name;
}

std::shared_ptr<PersistenceService> initPersistence(const QString &appDataPath, const PersistenceHooks &hooks)
{
    auto persistence = std::make_shared<PersistenceService>(
        PreferencesStore::open(QDir(appDataPath).filePath(QStringLiteral("preferences.json"))));
    auto &store = persistence->store();

    if (const auto tag = store.getString(prefkeys::locale)) {
        if (hooks.setLocaleRaw)
            hooks.setLocaleRaw(*tag);
    } else if (hooks.useDeviceLocale) {
        hooks.useDeviceLocale();
    }
    if (!store.getInt(prefkeys::version))
        store.setInt(prefkeys::version, 1);
    if (!store.getString(prefkeys::galleryPath)) {
        persistence->markFirstRun();
        store.setString(prefkeys::galleryPath, defaultGalleryPath(appDataPath));
    }
    if (hooks.ensureIdentity)
        hooks.ensureIdentity(*persistence);
    if (!store.getString(prefkeys::alias))
        store.setString(prefkeys::alias, resolveDefaultAlias());
    return persistence;
}

bool isRemovableGalleryFolder(const QString &folder)
{
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return false;
    const QFileInfo info(folder);
    const QString resolved = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    return !resolved.isEmpty() && resolved != QDir::rootPath() && resolved != home &&
           resolved != QDir::cleanPath(QDir::homePath());
}

bool resetAllData(PersistenceService &persistence, const QString &appDataPath)
{
    QString folder = persistence.galleryPath();
    if (folder.isEmpty())
        folder = defaultGalleryPath(appDataPath);
    bool removed = false;
    if (!isRemovableGalleryFolder(folder))
        loggers::init.warning(QStringLiteral("Refused to delete the gallery folder %1").arg(folder));
    else
        removed = !QFileInfo::exists(folder) || QDir(folder).removeRecursively();
    persistence.clear();
    return removed;
}

} // namespace kestrine
