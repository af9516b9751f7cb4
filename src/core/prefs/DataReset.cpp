#include "core/prefs/DataReset.h"

#include "core/state/CoreProviders.h"
#include "core/devices/FavoritesStore.h"
#include "core/gallery/GalleryStore.h"

namespace kestrine {

bool resetAllData(Container &container, const QString &appDataPath)
{
    PersistenceService &persistence = container.read(persistenceProvider);
    container.read(favoritesProvider).clearAfterReset();
    container.read(galleryProvider).clearAfterReset();
    return resetAllData(persistence, appDataPath);
}

} // namespace kestrine
