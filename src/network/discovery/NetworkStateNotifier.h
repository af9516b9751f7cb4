#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <QStringList>
#include <QTimer>

#include <functional>

namespace kestrine {

// Where the local addresses come from; tests give a fake.
using LocalIpsReader = std::function<QStringList()>;
extern const Provider<LocalIpsReader> localIpsReaderProvider;

class NetworkStateNotifier;

// (Re)starts the periodic reading of the local addresses and reads them once at once.
class WatchNetworkAction : public Action<NetworkState> {
public:
    explicit WatchNetworkAction(NetworkStateNotifier &notifier) : m_notifier(notifier) {}
    NetworkState reduce(const NetworkState &state) const override;
    bool hasAfter() const override { return true; }
    QCoro::Task<> after(Container &) const override;

private:
    NetworkStateNotifier &m_notifier;
};

// Reads the addresses; the state changes only when the ordered list does (the first reading always).
class RefreshNetworkStateAction : public Action<NetworkState> {
public:
    explicit RefreshNetworkStateAction(LocalIpsReader reader) : m_reader(std::move(reader)) {}
    NetworkState reduce(const NetworkState &state) const override;

private:
    LocalIpsReader m_reader;
};

// This device's private IPv4 addresses, the preferred first. Created watching: the first reading
// follows on the event loop, so whoever reads the notifier first still sees it change.
class NetworkStateNotifier : public ReduxNotifier<NetworkState> {
    Q_OBJECT
public:
    explicit NetworkStateNotifier(Container &container);

    QCoro::Task<> watchNetwork() { return dispatch(WatchNetworkAction(*this)); }
    QCoro::Task<> refresh() { return dispatch(RefreshNetworkStateAction(m_reader)); }

private:
    friend class WatchNetworkAction;
    void restartRefreshTimer();

    LocalIpsReader m_reader;
    QTimer m_refreshTimer;
};

extern const Provider<NetworkStateNotifier> networkStateProvider;

} // namespace kestrine
