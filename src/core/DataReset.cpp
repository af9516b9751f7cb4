/*
 * Empties the paired-device and gallery stores in memory, then passes the persistence service and
 * data path to the reset overload that clears storage.
 */
#include "DataReset.h"

#include "CoreProviders.h"
#include "FavoritesStore.h"
#include "GalleryStore.h"

namespace kestrine {

bool resetAllData(Container &container, const QString &appDataPath)
{
    PersistenceService &persistence = container.read(persistenceProvider);
    container.read(favoritesProvider).clearAfterReset();
    container.read(galleryProvider).clearAfterReset();
    return resetAllData(persistence, appDataPath);
}

} // namespace kestrine
