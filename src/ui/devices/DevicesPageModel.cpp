/*
 * Mirrors the store's favourite devices into a keyed list of fingerprint, name and device type
 * rows, and turns the page's edits, removals and moves into detached store actions. follow
 * rebuilds the rows from the store on each change notice, except while m_dragged holds the
 * fingerprint of a tile being dragged. A drag is startDrag, any number of moveTo calls that only
 * shift the local rows, then drop, which hands the tile's final row to commitMove. moveBy does the
 * same in one step. commitMove ends with follow, so the rows settle on the store's order.
 */
#include "ui/devices/DevicesPageModel.h"

#include "ui/common/KeyedListModel.h"
#include "ui/common/UiContext.h"

#include "network/pairing/FavoriteActions.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"

#include <algorithm>

namespace kestrine {

namespace {

constexpr Logger log{"DevicesPage"};

const QString kFingerprint = QStringLiteral("fingerprint");

} // namespace

DevicesPageModel::DevicesPageModel(const UiContext &ui, QObject *parent)
    : QObject(parent), m_ui(ui),
      m_list(new KeyedListModel("fingerprint", {"fingerprint", "name", "deviceType"}, this))
{
    connect(&ui.container.read(favoritesProvider), &Notifier::changed, this, &DevicesPageModel::follow);
    // The store's change notice keeps the list current from then on; this call fills it at once
    // instead of waiting for the first change.
    follow();
}

DevicesPageModel::~DevicesPageModel() = default;

QObject *DevicesPageModel::devices() const { return m_list; }

void DevicesPageModel::follow()
{
    if (!m_dragged.isEmpty())
        return; // the drop catches up
    QList<QVariantMap> rows;
    // Rows keep the store's order, so outside a drag row i is the store's i-th favourite.
    for (const FavoriteDevice &record : m_ui.container.read(favoritesProvider).state()) {
        rows << QVariantMap{{kFingerprint, record.fingerprint},
                            {QStringLiteral("name"), record.displayName()},
                            {QStringLiteral("deviceType"), static_cast<int>(record.deviceType)}};
    }
    m_list->setRows(std::move(rows));
}

std::optional<FavoriteDevice> DevicesPageModel::recordAt(int row) const
{
    // The record is found by fingerprint rather than by index, because a drag may have reordered
    // the local rows; a fingerprint the store no longer has gives nullopt, and edit and remove
    // then do nothing.
    const QString fingerprint = m_list->get(row).value(kFingerprint).toString();
    for (const FavoriteDevice &record : m_ui.container.read(favoritesProvider).state()) {
        if (record.fingerprint == fingerprint)
            return record;
    }
    return std::nullopt;
}

void DevicesPageModel::edit(int row)
{
    const std::optional<FavoriteDevice> record = recordAt(row);
    if (!record)
        return;
    // The record is copied into the task while the container is captured by reference, so the task
    // acts on the device as it was when the row was chosen.
    runDetached(log, QStringLiteral("Editing a device failed"),
                [&ref = m_ui.container, record = *record] { return editFavorite(ref, record); });
}

void DevicesPageModel::remove(int row)
{
    const std::optional<FavoriteDevice> record = recordAt(row);
    if (!record)
        return;
    runDetached(log, QStringLiteral("Removing a device failed"),
                [&ref = m_ui.container, record = *record] { return removeFavorite(ref, record); });
}

void DevicesPageModel::startDrag(int row)
{
    // The device is remembered by fingerprint, not by row, because moveTo shifts rows under it;
    // while this is non-empty, follow and moveBy do nothing.
    m_dragged = m_list->get(row).value(kFingerprint).toString();
}

void DevicesPageModel::moveTo(int from, int to)
{
    // Outside a drag a move is ignored, so the copy is never reordered without a drop to commit
    // it.
    if (m_dragged.isEmpty())
        return;
    m_list->moveRow(from, to);
}

void DevicesPageModel::drop()
{
    if (m_dragged.isEmpty())
        return;
    // m_dragged is cleared before commitMove runs, because commitMove's closing follow would
    // otherwise return early and leave the local order standing.
    const QString fingerprint = std::exchange(m_dragged, QString());
    // The index is where the tile sits in the local copy after all the moveTo calls.
    commitMove(fingerprint, m_list->indexOf(fingerprint));
}

int DevicesPageModel::moveBy(int row, int delta)
{
    // During a drag the key press is refused and the row is returned unchanged.
    if (!m_dragged.isEmpty())
        return row;
    const int to = row + delta;
    // Example: with 3 rows, moveBy(0, -1) gives to = -1 and moveBy(2, 1) gives to = 3; both return
    // their row with nothing moved.
    if (row < 0 || row >= m_list->count() || to < 0 || to >= m_list->count())
        return row;
    const QString fingerprint = m_list->get(row).value(kFingerprint).toString();
    m_list->moveRow(row, to);
    commitMove(fingerprint, to);
    // The row is looked up again after commitMove's follow, so it is wherever the store's order
    // put the device, which can differ from `to`.
    return m_list->indexOf(fingerprint);
}

void DevicesPageModel::commitMove(const QString &fingerprint, int to)
{
    const FavoriteDevices &current = m_ui.container.read(favoritesProvider).state();
    const auto it = std::find_if(current.begin(), current.end(),
                                 [&](const FavoriteDevice &f) { return f.fingerprint == fingerprint; });
    // Positions come from the store's list as it is now, not from the local copy. A device the
    // store no longer has, or a tile not found in the copy (index -1), skips the write.
    if (it != current.end() && to >= 0) {
        const qsizetype from = it - current.begin();
        // The copy can be longer than the store when a device went away during the drag: with `to`
        // = 3 and a store of 3 devices, target becomes 2.
        const qsizetype target = std::min<qsizetype>(to, current.size() - 1);
        if (from != target)
            runDetached(log, QStringLiteral("Reordering the devices failed"),
                        [&ref = m_ui.container, from, target] { return reorderFavorites(ref, from, target); });
    }
    // The store's list as it is now: the new order, or the old one when the write failed or the
    // device was gone.
    follow();
}

} // namespace kestrine
