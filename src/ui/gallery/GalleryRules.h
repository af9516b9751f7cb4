#pragma once

#include "core/gallery/GalleryStore.h"
#include "core/devices/FavoritesStore.h"
#include "core/records/Enums.h"
#include "core/records/Records.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrine {

// A device the gallery holds images of; no fingerprint for this device's own images.
struct GallerySource {
    std::optional<QString> fingerprint;
    QString alias;
    std::optional<DeviceType> deviceType;
    bool operator==(const GallerySource &) const = default;
};
using GallerySources = QList<GallerySource>;

// What the names of sources fall back to.
struct GallerySourceNames {
    QString thisDevice;
    QString unknown;
    DeviceType thisDeviceType = DeviceType::linux;
};

// The sources of the images outside the trash: paired devices first, in their stored order, then
// the other senders by their newest image, this device last.
GallerySources gallerySources(const GalleryItems &items, const FavoriteDevices &paired, const GallerySourceNames &names);

inline constexpr int kFilterAll = -1;
inline constexpr int kFilterTrash = -2;

// The filter the page starts from: -1 all, -2 the trash, i ≥ 0 the source with `source`.
struct SavedGalleryFilter {
    int filter = kFilterAll;
    std::optional<QString> source;
    bool operator==(const SavedGalleryFilter &) const = default;
};

struct GalleryView {
    int filter = kFilterAll;
    GalleryItems shown;
    // What the saved filter becomes (a source that vanished falls back to all devices).
    SavedGalleryFilter saved;
};

// The filter in effect and the items it shows: the trash latest-deleted first, a source's or all
// items outside the trash in store order.
GalleryView galleryView(const GalleryItems &items, const GallerySources &sources, const SavedGalleryFilter &saved);

// What choosing `filter` saves; with fewer than two sources only "trash" or "all" is remembered.
SavedGalleryFilter savedFilterFor(int filter, const GallerySources &sources);

// Grid columns for the window width: at least 2, halved when zoomed in.
int galleryColumns(qreal windowWidth, bool desktop, bool zoomed);

// Whole days left of the 30 in the trash (negative once overdue and not yet purged).
int trashDaysLeft(const DateTime &whenDeleted, const DateTime &now);

// "1920x1080 (1.2 MB)" comes from imageInfoText (ui/dialogs/ImageDetailsSheet.h).

} // namespace kestrine
