/*
 * Wraps the JSON preferences store with typed accessors, prepares it at start-up and wipes the
 * data on reset. initPersistence opens preferences.json, applies the locale, and fills in the
 * version, gallery path, identity and device name wherever they are absent. resetAllData chooses
 * how much of the gallery folder to delete, guarded by isRemovableGalleryFolder, then clears the
 * preferences.
 */
#include "core/prefs/PersistenceService.h"

#include "core/startup/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace kestrine {

// A list that was never stored reads as empty.
QStringList PersistenceService::galleryItems() const { return m_store.getStringList(prefkeys::galleryItems).value_or(QStringList()); }
QStringList PersistenceService::devices() const { return m_store.getStringList(prefkeys::devices).value_or(QStringList()); }
void PersistenceService::setGalleryItems(const QStringList &jsonTexts) { m_store.setStringList(prefkeys::galleryItems, jsonTexts); }
void PersistenceService::setDevices(const QStringList &jsonTexts) { m_store.setStringList(prefkeys::devices, jsonTexts); }

PersistenceService::WindowGeometry PersistenceService::readWindowGeometry() const
{
    WindowGeometry geometry;
    const auto w = m_store.getDouble(prefkeys::windowWidth);
    const auto h = m_store.getDouble(prefkeys::windowHeight);
    // The size is set only when both dimensions are stored; one alone leaves it at its default,
    // and the same holds for the position.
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
    // An empty host name falls back to kDefaultAlias.
    return name.isEmpty() ? kDefaultAlias : name;
}

std::shared_ptr<PersistenceService> initPersistence(const QString &appDataPath, const PersistenceHooks &hooks)
{
    auto persistence = std::make_shared<PersistenceService>(
        PreferencesStore::open(QDir(appDataPath).filePath(QStringLiteral("preferences.json"))));
    auto &store = persistence->store();

    // A stored locale tag wins; the device locale is used only when none is stored. Either hook
    // may be unset.
    if (const auto tag = store.getString(settings::locale.key)) {
        if (hooks.setLocaleRaw)
            hooks.setLocaleRaw(*tag);
    } else if (hooks.useDeviceLocale) {
        hooks.useDeviceLocale();
    }
    // The version is written only when absent, so an existing one is never overwritten.
    if (!store.getInt(prefkeys::version))
        store.setInt(prefkeys::version, 1);
    // A missing gallery path marks the first run. Writing the path right after means the next
    // start is no longer treated as a first run.
    if (!store.getString(settings::galleryPath.key)) {
        persistence->markFirstRun();
        store.setString(settings::galleryPath.key, defaultGalleryPath(appDataPath));
    }
    // The identity is ensured after the version and gallery path are settled and before the device
    // name is filled in.
    if (hooks.ensureIdentity)
        hooks.ensureIdentity(*persistence);
    if (!store.getString(settings::deviceName.key))
        store.setString(settings::deviceName.key, resolveDefaultAlias());
    return persistence;
}

bool isRemovableGalleryFolder(const QString &folder)
{
    // Relative paths are refused because they would resolve against the working directory.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return false;
    const QFileInfo info(folder);
    // An existing folder is canonicalised, so a symlink to root or home is caught; a missing one
    // is only cleaned.
    const QString resolved = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    // Home is compared both canonical and cleaned, since its own path may differ from its
    // canonical one. For example, "/home/u/Pictures/.." cleans to "/home/u" and is refused.
    return !resolved.isEmpty() && resolved != QDir::rootPath() && resolved != home &&
           resolved != QDir::cleanPath(QDir::homePath());
}

namespace {

bool isDefaultGallery(const QString &folder, const QString &appDataPath)
{
    const QFileInfo info(folder);
    // A symlink at the default location does not count as the default, so it gets the named-file
    // removal instead of removeRecursively.
    return QDir::cleanPath(info.absoluteFilePath()) == QDir::cleanPath(defaultGalleryPath(appDataPath)) &&
           !info.isSymLink();
}

// Only the named files, each a plain name inside the folder.
bool removeNamedFiles(const QString &folder, const QStringList &fileNames)
{
    bool removed = true;
    const QDir dir(folder);
    for (const QString &name : fileNames) {
        // Names with a path part, "." or ".." are skipped. For example, "../x.jpg" has fileName
        // "x.jpg", which differs from the name, so it stays untouched.
        if (name.isEmpty() || QFileInfo(name).fileName() != name || name == QLatin1String(".") ||
            name == QLatin1String(".."))
            continue;
        const QFileInfo file(dir.filePath(name));
        // A dangling symlink is still removed; QFile::remove deletes the link, not its target.
        if (file.isFile() || file.isSymLink())
            removed = QFile::remove(file.filePath()) && removed;
    }
    return removed;
}

} // namespace

bool resetAllData(PersistenceService &persistence, const QString &appDataPath, const QStringList &galleryFileNames)
{
    QString folder = persistence.galleryPath();
    // An empty stored path falls back to the default gallery.
    if (folder.isEmpty())
        folder = defaultGalleryPath(appDataPath);
    bool removed = false;
    // A refused folder leaves the result false, yet the preferences are still cleared below.
    if (!isRemovableGalleryFolder(folder))
        loggers::init.warning(QStringLiteral("Refused to delete the gallery folder %1").arg(folder));
    else if (!QFileInfo::exists(folder))
        removed = true;
    else if (isDefaultGallery(folder, appDataPath))
        removed = QDir(folder).removeRecursively();
    else
        removed = removeNamedFiles(folder, galleryFileNames);
    // The preferences are cleared in every branch, whatever happened to the folder.
    persistence.clear();
    return removed;
}

} // namespace kestrine
