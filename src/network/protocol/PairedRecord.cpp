/*
 * Looks up stored favorite devices in store order, either by the id a request names or by a
 * certificate fingerprint.
 */
#include "network/protocol/PairedRecord.h"

#include "core/devices/FavoritesStore.h"

namespace kestrine {

std::optional<FavoriteDevice> findPairedRecord(Container &ref, const QString &pairId)
{
    for (const FavoriteDevice &device : ref.read(favoritesProvider).state()) {
        // Stops at the first id match: if that record has no pairId, none comes back even when a
        // later record with the same id is paired.
        if (device.id == pairId)
            return device.pairId ? std::optional<FavoriteDevice>(device) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<FavoriteDevice> findRecordByFingerprint(Container &ref, const QString &fingerprint)
{
    for (const FavoriteDevice &device : ref.read(favoritesProvider).state()) {
        if (device.fingerprint == fingerprint)
            return device;
    }
    return std::nullopt;
}

} // namespace kestrine
