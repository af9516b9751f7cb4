/*
 * Turns gallery items and paired devices into the source chips, the filter in effect with its
 * shown items, and the saved form of a picked chip; it also computes grid columns and trash days
 * left. The page model calls gallerySources first, then galleryView with the saved filter, and
 * savedFilterFor when a chip is picked. These are free functions that keep no state between calls.
 */
#include "ui/gallery/GalleryRules.h"

#include <algorithm>
#include <cmath>

namespace kestrine {

GallerySources gallerySources(const GalleryItems &items, const FavoriteDevices &paired, const GallerySourceNames &names)
{
    GallerySources sources;
    bool hasOwn = false;
    for (const GalleryItem &item : items) {
        // Trashed items never create a source.
        if (item.whenDeleted)
            continue;
        // Items without a fingerprint are this device's own; they add a single source at the end
        // instead of one per item.
        if (!item.fingerprint) {
            hasOwn = true;
            continue;
        }
        const QString &fingerprint = *item.fingerprint;
        // The first item with a fingerprint fixes that source's place and alias, so unpaired
        // senders keep their first-seen item order.
        if (std::any_of(sources.cbegin(), sources.cend(),
                        [&](const GallerySource &s) { return s.fingerprint == fingerprint; }))
            continue;
        const auto device = std::find_if(paired.cbegin(), paired.cend(),
                                         [&](const FavoriteDevice &d) { return d.fingerprint == fingerprint; });
        // A paired device supplies its display name and type; otherwise the item's alias or the
        // unknown name is used, with no type.
        if (device != paired.cend())
            sources.append({fingerprint, device->displayName(), device->deviceType});
        else
            sources.append({fingerprint, item.alias.value_or(names.unknown), std::nullopt});
    }
    // k counts the paired sources already placed; each paired device found is moved to slot k.
    // Example: sources [X, P2, P1], paired [P1, P2]: P1 moves to 0 giving [P1, X, P2], then P2
    // moves to 1 giving [P1, P2, X].
    qsizetype k = 0;
    for (const FavoriteDevice &device : paired) {
        const auto it = std::find_if(sources.cbegin(), sources.cend(),
                                     [&](const GallerySource &s) { return s.fingerprint == device.fingerprint; });
        if (it == sources.cend())
            continue;
        const qsizetype i = it - sources.cbegin();
        if (i > k)
            sources.move(i, k);
        ++k;
    }
    if (hasOwn)
        sources.append({std::nullopt, names.thisDevice, names.thisDeviceType});
    return sources;
}

GalleryView galleryView(const GalleryItems &items, const GallerySources &sources, const SavedGalleryFilter &saved)
{
    GalleryView view;
    view.saved = saved;
    // All and trash are kept as they are; a source filter is resolved again by fingerprint, so its
    // index follows the source after reordering and a missing source falls back to all.
    if (saved.filter < 0) {
        view.filter = saved.filter;
    } else {
        const auto it = std::find_if(sources.cbegin(), sources.cend(),
                                     [&](const GallerySource &s) { return s.fingerprint == saved.source; });
        view.filter = it == sources.cend() ? kFilterAll : static_cast<int>(it - sources.cbegin());
    }
    // With a single source, all and that source show the same items, so the chip index 0 is used
    // and the saved filter returns to its default.
    if (sources.size() == 1 && view.filter == kFilterAll) {
        view.filter = 0;
        view.saved = {};
    }
    if (view.filter == kFilterTrash) {
        for (const GalleryItem &item : items)
            if (item.whenDeleted)
                view.shown.append(item);
        // Newest deletion first; the stable sort keeps store order for equal times, and every item
        // here has whenDeleted because of the filter above.
        std::stable_sort(view.shown.begin(), view.shown.end(), [](const GalleryItem &a, const GalleryItem &b) {
            return b.whenDeleted->isBefore(*a.whenDeleted);
        });
        return view;
    }
    // An out-of-range index falls through to all with the saved filter cleared; a source with no
    // fingerprint matches this device's own items.
    if (view.filter >= 0 && view.filter < sources.size()) {
        const std::optional<QString> &fingerprint = sources[view.filter].fingerprint;
        for (const GalleryItem &item : items)
            if (!item.whenDeleted && item.fingerprint == fingerprint)
                view.shown.append(item);
        return view;
    }
    view.filter = kFilterAll;
    view.saved = {};
    for (const GalleryItem &item : items)
        if (!item.whenDeleted)
            view.shown.append(item);
    return view;
}

SavedGalleryFilter savedFilterFor(int filter, const GallerySources &sources)
{
    // With fewer than two sources any pick other than the trash is saved as all.
    if (sources.size() < 2)
        return {filter == kFilterTrash ? kFilterTrash : kFilterAll, std::nullopt};
    // Negative filters are kept; a non-negative index past the sources becomes all.
    if (filter < 0 || filter >= sources.size())
        return {filter < 0 ? filter : kFilterAll, std::nullopt};
    return {filter, sources[filter].fingerprint};
}

int galleryColumns(qreal windowWidth, bool desktop, bool zoomed)
{
    // Widths from 700 lose 250 and narrower desktop windows lose 30. Example: 1200 gives 950, (950
    // + 141) / 280 = 3.9, so 3 columns, and zoomed gives max(2, 1) = 2.
    qreal w = windowWidth;
    if (w >= 700)
        w -= 250;
    else if (desktop)
        w -= 30;
    int columns = std::max(2, static_cast<int>(std::trunc((w + 141) / 280)));
    if (zoomed)
        columns = std::max(2, columns / 2);
    return columns;
}

int trashDaysLeft(const DateTime &whenDeleted, const DateTime &now)
{
    // A day in microseconds. Example: deleted 45 hours ago gives 1 whole day, so 29 are left;
    // after 31 days the result is -1.
    constexpr std::int64_t day = 86'400'000'000;
    const std::int64_t elapsed = now.microsecondsSinceEpoch - whenDeleted.microsecondsSinceEpoch;
    // Whole days, the remainder dropped towards zero as the days are counted.
    return 30 - static_cast<int>(elapsed / day);
}

} // namespace kestrine
