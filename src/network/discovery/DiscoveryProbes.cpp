/*
 * Builds the program's discovery probes. Each function object holds its own copy of this device's
 * peer request context, read once from the container, and forwards to the matching free function
 * of PeerProbes.h, so discovery code calls through the seam without touching the context.
 */
#include "network/discovery/DiscoveryProbes.h"

#include "network/client/PeerHttpClients.h"
#include "network/discovery/PeerProbes.h"

namespace kestrine {

DiscoveryProbes peerDiscoveryProbes(Container &ref)
{
    const PeerRequestContext context = ref.read(peerRequestContextProvider);
    DiscoveryProbes probes;
    probes.probeDevice = [context](QString ip, std::int64_t port, bool announce, std::optional<QString> expected) {
        return probeDevice(context, std::move(ip), port, announce, std::move(expected));
    };
    probes.probeDeviceInfo = [context](QString ip, std::int64_t port, bool announce, std::optional<QString> expected) {
        // probeDeviceInfo takes announce before the address, unlike the seam's order, so this
        // lambda reorders the arguments.
        return probeDeviceInfo(context, announce, std::move(ip), port, std::move(expected));
    };
    probes.sendHello = [context](QString ip, std::int64_t port, std::optional<QString> expected) {
        return sendHello(context, std::move(ip), port, std::move(expected));
    };
    return probes;
}

const Provider<DiscoveryProbes> discoveryProbesProvider{
    "discoveryProbesProvider", [](Container &c) { return std::make_shared<DiscoveryProbes>(peerDiscoveryProbes(c)); }};

} // namespace kestrine
