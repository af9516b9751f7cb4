/*
 * Resets all data through the container: collects the gallery's file names, empties the in-memory
 * lists, then runs the persistence-level reset.
 */
#include "core/prefs/DataReset.h"

#include "core/state/CoreProviders.h"
#include "core/devices/FavoritesStore.h"
#include "core/gallery/GalleryStore.h"

namespace kestrine {

bool resetAllData(Container &container, const QString &appDataPath)
{
    PersistenceService &persistence = container.read(persistenceProvider);
    GalleryNotifier &gallery = container.read(galleryProvider);
    QStringList fileNames;
    // The names are collected before clearAfterReset empties the gallery; otherwise no files in a
    // user-chosen folder would be removed.
    for (const GalleryItem &item : gallery.state())
        fileNames << item.fileName;
    container.read(favoritesProvider).clearAfterReset();
    gallery.clearAfterReset();
    return resetAllData(persistence, appDataPath, fileNames);
}

} // namespace kestrine
