#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

// The capture and devices pages' changes to a paired-device record. A failed write is logged
// and leaves the list as it was.
QCoro::Task<> setFavoriteMonitor(Container &ref, FavoriteDevice record, std::optional<std::int64_t> monitor);
QCoro::Task<> reorderFavorites(Container &ref, qsizetype oldIndex, qsizetype newIndex);
// Shows the edit dialog; its result replaces the record.
QCoro::Task<> editFavorite(Container &ref, FavoriteDevice record);
// Asks first; only a yes while the page is still shown removes the record.
QCoro::Task<> removeFavorite(Container &ref, FavoriteDevice record);

} // namespace kestrine
