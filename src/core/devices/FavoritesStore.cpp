/*
 * Keeps the paired-device list as a reducer store. Each action's reduce builds a new list from the
 * current one without changing it. beforePublish writes that list, followed by the undecodable
 * texts kept since construction, before it is published. The write is skipped only when the
 * dispatched action writes no unchanged list and the new list equals the state. clearAfterReset
 * drops both the list and the kept texts.
 */
#include "core/devices/FavoritesStore.h"

#include "core/records/StoredRecordList.h"

#include "core/records/Codecs.h"
#include "core/state/CoreProviders.h"
#include "core/startup/Logging.h"

namespace kestrine {

namespace {

// Linear scan for the first match, -1 when none; with duplicate fingerprints only the first entry
// is ever replaced or updated.
qsizetype indexOfFingerprint(const FavoriteDevices &list, const QString &fingerprint)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).fingerprint == fingerprint)
            return i;
    return -1;
}

} // namespace

FavoriteDevices AddFavoriteDeviceAction::reduce(const FavoriteDevices &state) const
{
    FavoriteDevices next = state;
    const qsizetype i = indexOfFingerprint(state, m_device.fingerprint);
    if (i < 0)
        next.append(m_device);
    else
        next[i] = m_device;
    return next;
}

FavoriteDevices UpdateFavoriteDeviceAction::reduce(const FavoriteDevices &state) const
{
    const qsizetype i = indexOfFingerprint(state, m_fingerprint);
    if (i < 0)
        return state;
    const FavoriteDevice &old = state.at(i);
    // Returning the same state when nothing differs lets beforePublish skip the write for this
    // action.
    if (old.alias == m_alias && old.ip == m_ip && old.port == m_port)
        return state;
    FavoriteDevices next = state;
    next[i].alias = m_alias;
    next[i].ip = m_ip;
    next[i].port = m_port;
    return next;
}

FavoriteDevices RemoveFavoriteDeviceAction::reduce(const FavoriteDevices &state) const
{
    // Rebuilding the list instead of removing one index drops duplicates of the fingerprint as
    // well.
    FavoriteDevices next;
    for (const auto &device : state)
        if (device.fingerprint != m_fingerprint)
            next.append(device);
    return next;
}

FavoriteDevices ReorderFavoriteDevicesAction::reduce(const FavoriteDevices &state) const
{
    // Both indexes are checked against the current list; newIndex then applies to the list
    // shortened by takeAt, so moving 0 to size-1 in [a,b,c] gives [b,c,a].
    const auto valid = [&](qsizetype i) { return i >= 0 && i < state.size(); };
    if (!valid(m_oldIndex) || !valid(m_newIndex))
        throw FavoritesError("cannot move paired device " + std::to_string(m_oldIndex) + " to " +
                             std::to_string(m_newIndex) + " in a list of " + std::to_string(state.size()));
    FavoriteDevices next = state;
    const FavoriteDevice moved = next.takeAt(m_oldIndex);
    next.insert(m_newIndex, moved);
    return next;
}

StoredFavorites readFavoriteDevices(const PersistenceService &persistence)
{
    auto stored = decodeStoredList<FavoriteDevice>(persistence.devices(), QStringLiteral("paired device"));
    return StoredFavorites{std::move(stored.records), std::move(stored.undecodable)};
}

void saveFavoriteDevices(PersistenceService &persistence, const FavoriteDevices &devices, const QStringList &undecodable)
{
    persistence.setDevices(encodeStoredList(devices, undecodable));
}

FavoritesNotifier::FavoritesNotifier(Container &container, PersistenceService &persistence)
    : ReduxNotifier<FavoriteDevices>(container, {}), m_persistence(persistence)
{
    // The undecodable texts read here are written back after the entries on each later save.
    StoredFavorites stored = readFavoriteDevices(persistence);
    m_undecodable = std::move(stored.undecodable);
    setState(std::move(stored.devices));
}

void FavoritesNotifier::beforePublish(const FavoriteDevices &next)
{
    // The equality check matters only for actions whose writesWhenUnchanged is false; all others
    // write even an identical list.
    if (!m_writeWhenUnchanged && next == state())
        return;
    saveFavoriteDevices(m_persistence, next, m_undecodable);
}

void FavoritesNotifier::clearAfterReset()
{
    // Cleared first so that a later save writes no stale texts from before the reset.
    m_undecodable.clear();
    setState({});
}

const Provider<FavoritesNotifier> favoritesProvider{"favoritesProvider", [](Container &c) {
                                                        return std::make_shared<FavoritesNotifier>(
                                                            c, c.read(persistenceProvider));
                                                    }};

} // namespace kestrine
