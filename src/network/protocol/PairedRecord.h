#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <optional>

namespace kestrine {

// The paired record a request names: the first stored device whose id is the pairId, and only
// when its own pairId is set.
std::optional<FavoriteDevice> findPairedRecord(Container &ref, const QString &pairId);

// The first stored device with this fingerprint, paired or not.
std::optional<FavoriteDevice> findRecordByFingerprint(Container &ref, const QString &fingerprint);

} // namespace kestrine
