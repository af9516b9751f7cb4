/*
 * Builds the record a pairing stores from the introduced device. It takes a fresh time-based id
 * and carries over only the user's three choices from an existing record.
 */
#include "network/pairing/PairingCandidate.h"

#include "core/records/Uuid.h"

namespace kestrine {

FavoriteDevice pairingCandidate(FavoriteDevice introduced, const std::optional<FavoriteDevice> &existing)
{
    FavoriteDevice candidate = std::move(introduced);
    candidate.id = newTimeBasedId();
    candidate.allowCapture = existing ? existing->allowCapture : true;
    candidate.hideDevice = existing ? existing->hideDevice : false;
    candidate.editedAlias = existing ? existing->editedAlias : std::nullopt;
    return candidate;
}

} // namespace kestrine
