#pragma once

#include "core/state/Container.h"

#include <QString>

namespace kestrine {

// The reset of all data: empties the paired-device and gallery lists in memory, so
// no later action or operation writes the old entries back, then deletes the gallery's images
// (the default folder whole, a folder of the user's choosing only the listed files) and empties
// the preferences (PersistenceService.h's resetAllData, which refuses dangerous folders).
// Returns false when the folder was refused or could not be removed.
bool resetAllData(Container &container, const QString &appDataPath);

} // namespace kestrine
