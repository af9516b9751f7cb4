#pragma once

#include "network/discovery/TaskRunner.h"

#include "core/state/Container.h"
#include "core/devices/FavoritesStore.h"
#include "core/records/Records.h"

#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace kestrine {

using ProbeRunner = TaskRunner<std::optional<Device>>;

// The devices seen on the network, keyed by address, and the scans that fill the list.
class NearbyDevicesNotifier : public StateNotifier<NearbyDevicesState> {
    Q_OBJECT
public:
    explicit NearbyDevicesNotifier(Container &container) : m_ref(container) {}

    // Adds or updates a device; a device that answers from a new address leaves its old one.
    void registerDevice(const Device &device);
    void removeDevice(const QString &ip);
    // Empties the list only; the scans that run and their flags stay.
    void clearDevices();
    void setScanning(bool value);

    // Multicast announcement of this device (not awaited) and of its leaving.
    void announceThisDevice();
    QCoro::Task<> announceExit();
    // Off: stops the listener and answers false. On: restarts it and, while the server runs,
    // re-checks the list and announces this device; answers true.
    QCoro::Task<bool> restartMulticastListener();

    // Probes every listed device again: one that does not answer leaves the list.
    QCoro::Task<> recheckNearbyDevices();

    // The scan steps (NearbyScans.cpp). Every probe asks to be probed back.
    QCoro::Task<> scanFavorites(FavoriteDevices records);
    // False when the range is not valid or leaves nothing to probe: the /24 scans run instead.
    QCoro::Task<bool> scanAddressRange(QStringList skip, std::int64_t port, QString text);
    // One /24 scan per local address at a time.
    QCoro::Task<> runSubnetScan(QStringList skip, QString address, std::int64_t port);
    // Starts the probes of address's /24 and replaces (cancels) the previous runner of that address.
    std::shared_ptr<ProbeRunner> scanSubnet(const QString &address, std::int64_t port, const QStringList &skip);

private:
    // Registers every device the runner yields, as it yields it, until its results end.
    QCoro::Task<> registerResults(std::shared_ptr<ProbeRunner> runner);
    std::shared_ptr<ProbeRunner> startProbes(const QStringList &addresses, std::int64_t port);
    void setRunningIp(const QString &address, bool running);
    void addLog(const QString &text);

    Container &m_ref;
    // The /24 scan last started per local address; replaced by the next, never removed.
    std::map<QString, std::shared_ptr<ProbeRunner>> m_runningScans;
};

extern const Provider<NearbyDevicesNotifier> nearbyDevicesProvider;

} // namespace kestrine
