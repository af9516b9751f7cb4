#pragma once

#include "core/state/Container.h"
#include "core/devices/FavoritesStore.h"
#include "core/records/Records.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

// The capture and devices pages' changes to a paired-device record. A failed write is logged
// and leaves the list as it was.
QCoro::Task<> setFavoriteMonitor(Container &ref, FavoriteDevice record, std::optional<std::int64_t> monitor);
QCoro::Task<> reorderFavorites(Container &ref, qsizetype oldIndex, qsizetype newIndex);
// Shows the edit dialog; what the dialog edits (the shown name, the capture permission, hiding)
// is applied to the record as it is by then.
QCoro::Task<> editFavorite(Container &ref, FavoriteDevice record);
// The current record of the edited device with the dialog's three fields; none when the device
// is no longer paired.
std::optional<FavoriteDevice> applyDeviceEdit(const FavoriteDevices &current, const FavoriteDevice &edited);
// Asks first; only a yes while the page is still shown removes the record.
QCoro::Task<> removeFavorite(Container &ref, FavoriteDevice record);

} // namespace kestrine
