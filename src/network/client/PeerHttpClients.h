#pragma once

#include "network/client/PeerHttpClient.h"

#include "core/state/Container.h"
#include "core/records/DeviceInfo.h"
#include "core/records/Records.h"
#include "core/state/Timings.h"

#include <memory>

namespace kestrine {

// The two clients every peer request goes through.
struct PeerHttpClients {
    // Info, hello and the self-check: quick to give up, answers bounded.
    std::shared_ptr<PeerHttpClient> shortClient;
    // Pair, capture, pre-upload, upload and notify: the answer may wait for the peer's user.
    std::shared_ptr<PeerHttpClient> longClient;
};

// A client with this connect and send time-out; the answer wait is bounded only when given.
std::shared_ptr<PeerHttpClient> createPeerHttpClient(milliseconds duration, const StoredSecurityContext &identity,
                                                     std::optional<milliseconds> answerTimeout = std::nullopt);
// The single-instance request to this device's own server, once a copy accepted the connection:
// the whole request within the answer bound, so a second start never waits long for a first copy
// that hangs.
std::shared_ptr<PeerHttpClient> createSingleInstanceClient(const StoredSecurityContext &identity,
                                                           const Timings &timings);
PeerHttpClients createHttpClients(const StoredSecurityContext &identity, const Timings &timings);

// Built from the stored identity, which does not change while the program runs. While its private
// key is locked (SecurityNotifier::keyLock) reading this throws IdentityLockedError and nothing is
// kept, so the clients are built with the key once it is usable.
extern const Provider<PeerHttpClients> httpClientsProvider;

// What every request of this device needs to know about itself.
struct PeerRequestContext {
    Container *ref = nullptr;
    std::shared_ptr<PeerHttpClient> client; // the short client
    DeviceInfo platformInfo;
    QString fingerprint;
};

PeerRequestContext createPeerRequestContext(Container &ref);

extern const Provider<PeerRequestContext> peerRequestContextProvider;

} // namespace kestrine
