#pragma once

#include "core/state/Container.h"
#include "core/prefs/PersistenceService.h"
#include "core/records/Records.h"
#include "core/state/Timings.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrine {

// The gallery store: the gallery's items, newest first, persisted as the preference
// "gallery_items" (one `toJson` text per item). An item is in the trash while whenDeleted is set.
using GalleryItems = QList<GalleryItem>;

// 30 days of 24 hours.
inline constexpr std::int64_t kTrashRetentionMicroseconds = 2'592'000'000'000;

// What "gallery_items" holds: the items that decode, in stored order, and the raw texts of those
// that do not (logged at WARNING on "Init" without their content, kept and written back after the
// decoded items at the next save instead of being lost).
struct StoredGalleryItems {
    GalleryItems items;
    QStringList undecodable;
};

StoredGalleryItems readGalleryItems(const PersistenceService &persistence);
void saveGalleryItems(PersistenceService &persistence, const GalleryItems &items, const QStringList &undecodable = {});

// A file name that names a file directly inside a folder: not "", ".", "..", and no "/", "\" or
// NUL. Only such names are ever deleted from the gallery folder.
bool isPlainFileName(const QString &fileName);

// Holds the list. Each operation computes the new list, writes it (synchronously: overlapping
// callers on the one event loop apply in call order, each from the previous result), and only
// then publishes it; a failed write throws PreferencesError, keeps the state and deletes no file.
class GalleryNotifier : public StateNotifier<GalleryItems> {
    Q_OBJECT
public:
    using Test = std::function<bool(const GalleryItem &)>;

    GalleryNotifier(PersistenceService &persistence, std::shared_ptr<const Clock> clock);

    // Puts a new item {new random id, …, not in the trash} in front and returns it.
    GalleryItem addToGallery(const QString &fileName, const DateTime &timestamp,
                             const std::optional<QString> &fingerprint = std::nullopt,
                             const std::optional<QString> &alias = std::nullopt);
    // Puts the items, in the given order, in front.
    void addGalleryItems(const GalleryItems &items);
    // Sets whenDeleted of every matching item to `value` in place (none restores); writes even
    // when nothing matched.
    void moveToTrash(const Test &test, const std::optional<DateTime> &value);
    // Replaces the item with the same id at its place. No item has the id: nothing changes,
    // nothing is written, and it returns false.
    bool replaceGalleryItem(const GalleryItem &item);
    // Removes the first item with the id, writes, then deletes its file. No such item: nothing.
    void deleteGalleryItem(const QString &id);
    // Removes the matching items, writes, then deletes their files in list order; a file that
    // cannot be deleted is skipped. Returns how many items were removed (0: nothing written).
    qsizetype deleteGalleryItemsWhere(const Test &test);
    // Deletes the items trashed strictly before now − 30 days (the clock's now, in UTC).
    qsizetype purgeExpiredTrash();

    // The gallery folder as the settings hold it now.
    QString galleryPath() const;
    // The gallery folder joined with the item's file name.
    QString galleryItemPath(const GalleryItem &item) const;
    QString galleryItemPath(const QString &fileName) const;

    const Clock &clock() const { return *m_clock; }

    // Empties the list in memory without writing (the store has just been emptied by a reset of
    // all data), so no later operation writes the old items back.
    void clearAfterReset();

private:
    void publish(GalleryItems next);
    // Deletes the removed items' files, except names that are not plain or that an item of
    // `remaining` still names.
    void deleteFiles(const GalleryItems &removed, const GalleryItems &remaining) const;

    PersistenceService &m_persistence;
    std::shared_ptr<const Clock> m_clock;
    QStringList m_undecodable;
};

extern const Provider<GalleryNotifier> galleryProvider;

} // namespace kestrine
