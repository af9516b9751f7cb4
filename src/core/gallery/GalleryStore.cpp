#include "core/gallery/GalleryStore.h"

#include "core/records/StoredRecordList.h"

#include "core/records/Codecs.h"
#include "core/state/CoreProviders.h"
#include "core/startup/Logging.h"
#include "core/records/Uuid.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace kestrine {

StoredGalleryItems readGalleryItems(const PersistenceService &persistence)
{
    auto stored = decodeStoredList<GalleryItem>(persistence.galleryItems(), QStringLiteral("gallery item"));
    return StoredGalleryItems{std::move(stored.records), std::move(stored.undecodable)};
}

void saveGalleryItems(PersistenceService &persistence, const GalleryItems &items, const QStringList &undecodable)
{
    persistence.setGalleryItems(encodeStoredList(items, undecodable));
}

bool isPlainFileName(const QString &fileName)
{
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..") &&
           !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')) &&
           !fileName.contains(QChar(u'\0'));
}

GalleryNotifier::GalleryNotifier(PersistenceService &persistence, std::shared_ptr<const Clock> clock)
    : m_persistence(persistence), m_clock(std::move(clock))
{
    StoredGalleryItems stored = readGalleryItems(persistence);
    m_undecodable = std::move(stored.undecodable);
    setState(std::move(stored.items));
}

void GalleryNotifier::publish(GalleryItems next)
{
    saveGalleryItems(m_persistence, next, m_undecodable);
    setState(std::move(next));
}

GalleryItem GalleryNotifier::addToGallery(const QString &fileName, const DateTime &timestamp,
                                          const std::optional<QString> &fingerprint,
                                          const std::optional<QString> &alias)
{
    GalleryItem item{newRandomId(), fileName, timestamp, fingerprint, alias, std::nullopt};
    GalleryItems next = state();
    next.prepend(item);
    publish(std::move(next));
    return item;
}

void GalleryNotifier::addGalleryItems(const GalleryItems &items)
{
    GalleryItems next = items;
    next.append(state());
    publish(std::move(next));
}

void GalleryNotifier::moveToTrash(const Test &test, const std::optional<DateTime> &value)
{
    GalleryItems next = state();
    for (auto &item : next)
        if (test(item))
            item.whenDeleted = value;
    publish(std::move(next));
}

bool GalleryNotifier::replaceGalleryItem(const GalleryItem &item)
{
    const GalleryItems &current = state();
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current.at(i).id == item.id) {
            GalleryItems next = current;
            next[i] = item;
            publish(std::move(next));
            return true;
        }
    }
    return false;
}

void GalleryNotifier::deleteGalleryItem(const QString &id)
{
    const GalleryItems &current = state();
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current.at(i).id == id) {
            const GalleryItems removed{current.at(i)};
            GalleryItems next = current;
            next.removeAt(i);
            publish(next);
            deleteFiles(removed, next);
            return;
        }
    }
}

qsizetype GalleryNotifier::deleteGalleryItemsWhere(const Test &test)
{
    GalleryItems removed, next;
    for (const auto &item : state())
        (test(item) ? removed : next).append(item);
    if (removed.isEmpty())
        return 0;
    publish(next);
    deleteFiles(removed, next);
    return removed.size();
}

qsizetype GalleryNotifier::purgeExpiredTrash()
{
    const DateTime cutoff = m_clock->nowUtc().addMicroseconds(-kTrashRetentionMicroseconds);
    return deleteGalleryItemsWhere(
        [&](const GalleryItem &item) { return item.whenDeleted && item.whenDeleted->isBefore(cutoff); });
}

void GalleryNotifier::deleteFiles(const GalleryItems &removed, const GalleryItems &remaining) const
{
    if (galleryPath().isEmpty()) // never resolve names against the working folder
        return;
    QSet<QString> stillNamed;
    for (const auto &item : remaining)
        stillNamed.insert(item.fileName);
    for (const auto &item : removed) {
        // A stored "../x" or "" would name something outside the gallery folder or the folder
        // itself; a file another item still shows stays.
        if (!isPlainFileName(item.fileName) || stillNamed.contains(item.fileName))
            continue;
        QFile::remove(galleryItemPath(item)); // a missing or locked file is skipped
    }
}

QString GalleryNotifier::galleryPath() const { return m_persistence.galleryPath(); }

QString GalleryNotifier::galleryItemPath(const GalleryItem &item) const { return galleryItemPath(item.fileName); }

QString GalleryNotifier::galleryItemPath(const QString &fileName) const
{
    return QDir(galleryPath()).filePath(fileName);
}

void GalleryNotifier::clearAfterReset()
{
    m_undecodable.clear();
    setState({});
}

const Provider<GalleryNotifier> galleryProvider{"galleryProvider", [](Container &c) {
                                                    return std::make_shared<GalleryNotifier>(c.read(persistenceProvider),
                                                                                             c.get(clockProvider));
                                                }};

} // namespace kestrine
