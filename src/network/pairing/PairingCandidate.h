#pragma once

#include "core/records/Records.h"

#include <optional>

namespace kestrine {

// The record a pairing stores, on either side: the device as this pairing introduces it, under a
// new id, with what the user decided about it before carried over from the existing record (its
// edited name, whether it may capture, whether it is hidden), else the defaults. The existing
// record's ids, address and monitor are not carried over.
FavoriteDevice pairingCandidate(FavoriteDevice introduced, const std::optional<FavoriteDevice> &existing);

} // namespace kestrine
