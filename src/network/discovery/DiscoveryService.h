#pragma once

#include "core/state/Container.h"

#include <qcoro/qcorotask.h>

namespace kestrine {

// The scans that fill the nearby-device list.
class DiscoveryService {
public:
    explicit DiscoveryService(Container &container) : m_ref(container) {}

    // Paired devices, then the configured range or, without one, the /24 of every local address
    // (unless skipSubnetScan). Only while the server runs; never fails outward.
    QCoro::Task<> scanNearbyDevices(bool skipSubnetScan = false);
    // After a wake-up or a resume: re-check the list, then announce this device.
    QCoro::Task<> recheckAfterWake();

private:
    QCoro::Task<> scanSteps(bool skipSubnetScan);

    Container &m_ref;
    int m_running = 0;
};

extern const Provider<DiscoveryService> discoveryServiceProvider;

} // namespace kestrine
