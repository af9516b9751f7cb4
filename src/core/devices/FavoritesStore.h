#pragma once

#include "core/state/Container.h"
#include "core/prefs/PersistenceService.h"
#include "core/records/Records.h"

#include <QList>
#include <QStringList>

#include <stdexcept>
#include <type_traits>

namespace kestrine {

// The paired-device store: the list of paired devices in the order of the devices
// page, persisted as the preference "devices" (one `toJson` text per entry).
using FavoriteDevices = QList<FavoriteDevice>;

// A change the store refuses (a reorder with an index outside the list).
class FavoritesError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Base of the store's four actions. An action whose reduce step returns a list equal to the
// current one still writes it, unless `writesWhenUnchanged` says otherwise.
class FavoritesAction : public Action<FavoriteDevices> {
public:
    virtual bool writesWhenUnchanged() const { return true; }
};

// Replaces, in place, the first entry with the device's fingerprint (no field carried over);
// appends the device when none has it.
class AddFavoriteDeviceAction : public FavoritesAction {
public:
    explicit AddFavoriteDeviceAction(FavoriteDevice device) : m_device(std::move(device)) {}
    FavoriteDevices reduce(const FavoriteDevices &state) const override;

private:
    FavoriteDevice m_device;
};

// Refreshes alias, ip and port of the first entry with the fingerprint, keeping everything else
// (editedAlias among it). Unknown fingerprint or nothing changed: the state stays, nothing is written.
class UpdateFavoriteDeviceAction : public FavoritesAction {
public:
    UpdateFavoriteDeviceAction(QString fingerprint, QString alias, QString ip, std::int64_t port)
        : m_fingerprint(std::move(fingerprint)), m_alias(std::move(alias)), m_ip(std::move(ip)), m_port(port)
    {
    }
    FavoriteDevices reduce(const FavoriteDevices &state) const override;
    bool writesWhenUnchanged() const override { return false; }

private:
    QString m_fingerprint, m_alias, m_ip;
    std::int64_t m_port;
};

// Drops every entry with the fingerprint; the list is written even when none had it.
class RemoveFavoriteDeviceAction : public FavoritesAction {
public:
    explicit RemoveFavoriteDeviceAction(QString fingerprint) : m_fingerprint(std::move(fingerprint)) {}
    FavoriteDevices reduce(const FavoriteDevices &state) const override;

private:
    QString m_fingerprint;
};

// Moves the entry at oldIndex to newIndex (both positions in the current list, as the devices
// page reports them); equal indexes still write. An index outside 0…length−1 fails with
// FavoritesError and changes nothing.
class ReorderFavoriteDevicesAction : public FavoritesAction {
public:
    ReorderFavoriteDevicesAction(qsizetype oldIndex, qsizetype newIndex) : m_oldIndex(oldIndex), m_newIndex(newIndex) {}
    FavoriteDevices reduce(const FavoriteDevices &state) const override;

private:
    qsizetype m_oldIndex, m_newIndex;
};

// What "devices" holds: the entries that decode, in stored order, and the raw texts of those that
// do not. An undecodable text is logged (WARNING on "Init", without its content) and kept as it
// is, so the next save writes it back after the decoded entries instead of losing it.
struct StoredFavorites {
    FavoriteDevices devices;
    QStringList undecodable;
};

StoredFavorites readFavoriteDevices(const PersistenceService &persistence);
// Writes the whole list (then the kept undecodable texts) under "devices"; throws PreferencesError.
void saveFavoriteDevices(PersistenceService &persistence, const FavoriteDevices &devices,
                         const QStringList &undecodable = {});

// Holds the list. Every action computes the new list, writes it, and only then publishes it; a
// failed write reaches the dispatcher and leaves the state as it was. Saves are synchronous, so
// actions dispatched one after another apply in order, each to the list the previous produced.
class FavoritesNotifier : public ReduxNotifier<FavoriteDevices> {
    Q_OBJECT
public:
    FavoritesNotifier(Container &container, PersistenceService &persistence);

    // Hides the base dispatch so that the action's write rule is known while its list is stored.
    // The base dispatch runs reduce and beforePublish before it first suspends.
    template <class A> QCoro::Task<> dispatch(A action)
    {
        static_assert(std::is_base_of_v<FavoritesAction, A>);
        m_writeWhenUnchanged = action.writesWhenUnchanged();
        auto task = ReduxNotifier<FavoriteDevices>::dispatch(std::move(action));
        m_writeWhenUnchanged = true;
        return task;
    }

    // Empties the list in memory without writing (the store itself has just been emptied by a
    // reset of all data), so no later action writes the old pairings back.
    void clearAfterReset();

protected:
    void beforePublish(const FavoriteDevices &next) override;

private:
    PersistenceService &m_persistence;
    QStringList m_undecodable;
    bool m_writeWhenUnchanged = true;
};

extern const Provider<FavoritesNotifier> favoritesProvider;

} // namespace kestrine
