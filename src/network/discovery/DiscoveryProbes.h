#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrine {

// The peer requests discovery makes, behind one seam so a test can count or fake them. The
// program's are the probes of PeerProbes.h with this device's request context.
struct DiscoveryProbes {
    using Probe = std::function<QCoro::Task<std::optional<Device>>(QString ip, std::int64_t port, bool announce,
                                                                   std::optional<QString> expectedFingerprint)>;
    using Hello = std::function<QCoro::Task<std::optional<Device>>(QString ip, std::int64_t port,
                                                                   std::optional<QString> expectedFingerprint)>;
    // probeDevice: also moves a paired device to the address it answered at.
    Probe probeDevice;
    // probeDeviceInfo: the bare info request.
    Probe probeDeviceInfo;
    Hello sendHello;
};

DiscoveryProbes peerDiscoveryProbes(Container &ref);

extern const Provider<DiscoveryProbes> discoveryProbesProvider;

} // namespace kestrine
