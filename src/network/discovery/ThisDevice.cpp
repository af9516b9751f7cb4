/*
 * Builds the provider for a live Device record describing this machine. It reads the network
 * state, the server state, the device info and the certificate hash from the container once. It
 * then gives a ViewNotifier a compute function together with the network and server notifiers, the
 * only two sources the view is tied to. The device info and fingerprint are copied into the lambda
 * at creation and never read again.
 */
#include "network/discovery/ThisDevice.h"

#include "network/discovery/NetworkStateNotifier.h"
#include "network/server/ServerNotifier.h"

#include "core/state/CoreProviders.h"
#include "core/identity/SecurityProvider.h"

namespace kestrine {

const Provider<ViewNotifier<Device>> thisDeviceProvider{"thisDeviceProvider", [](Container &c) {
    auto *network = &c.read(networkStateProvider);
    auto *server = &c.read(serverProvider);
    const DeviceInfo info = c.read(deviceInfoProvider);
    const QString fingerprint = c.read(securityProvider).state().certificateHash;
    // The network and server pointers are kept, so each call reads their current state. For
    // example, an empty address list yields "-", and a stopped server yields port -1.
    auto compute = [network, server, info, fingerprint] {
        const QStringList &ips = network->state().localIps;
        const auto &running = server->state();
        return Device{ips.isEmpty() ? QStringLiteral("-") : ips.first(),
                      running ? running->port : -1,
                      fingerprint,
                      running ? running->alias : QStringLiteral("-"),
                      info.deviceModel,
                      info.deviceType,
                      info.monitorCount};
    };
    return std::make_shared<ViewNotifier<Device>>(compute, std::initializer_list<Notifier *>{network, server});
}};

} // namespace kestrine
