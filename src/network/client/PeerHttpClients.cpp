/*
 * Builds the peer HTTPS clients from this device's stored identity and timing settings and offers
 * them through container providers. createHttpClients pairs a short client, whose answer wait is
 * bounded, with a long client, whose answer wait is not. The container's provider also ties both
 * clients to its stop source, so their exchanges end when the container stops.
 */
#include "network/client/PeerHttpClients.h"

#include "core/state/CoreProviders.h"
#include "core/identity/SecurityProvider.h"

namespace kestrine {

std::shared_ptr<PeerHttpClient> createPeerHttpClient(milliseconds duration, const StoredSecurityContext &identity,
                                                     std::optional<milliseconds> answerTimeout)
{
    PeerClientTimeouts timeouts;
    // Only the connect-and-send bound comes from duration; total stays unset.
    timeouts.connectAndSend = duration;
    timeouts.answer = answerTimeout;
    return std::make_shared<PeerHttpClient>(identity, timeouts);
}

std::shared_ptr<PeerHttpClient> createSingleInstanceClient(const StoredSecurityContext &identity,
                                                           const Timings &timings)
{
    PeerClientTimeouts timeouts;
    timeouts.connectAndSend = timings.singleInstanceAnswerTimeout;
    // The same bound as total also caps connect, send and the answer together.
    timeouts.total = timings.singleInstanceAnswerTimeout;
    return std::make_shared<PeerHttpClient>(identity, timeouts);
}

PeerHttpClients createHttpClients(const StoredSecurityContext &identity, const Timings &timings)
{
    // A stalled info or hello answer would otherwise hold a scan worker for ever.
    return PeerHttpClients{createPeerHttpClient(timings.shortClientTimeout, identity, timings.shortAnswerTimeout),
                           createPeerHttpClient(timings.longClientTimeout, identity)};
}

namespace {

// The container's clients end their exchanges under way when it goes.
std::shared_ptr<PeerHttpClients> createContainerClients(Container &c)
{
    auto clients = std::make_shared<PeerHttpClients>(
        createHttpClients(c.read(securityProvider).unlockedState(), c.read(timingsProvider)));
    // The shared pointers in clients keep both alive; since the client is the receiver, Qt drops
    // the connection if a client is destroyed first.
    for (PeerHttpClient *client : {clients->shortClient.get(), clients->longClient.get()})
        QObject::connect(&c.stopSource(), &StopSource::stopRequested, client, &PeerHttpClient::stop);
    return clients;
}

} // namespace

const Provider<PeerHttpClients> httpClientsProvider{"httpClientsProvider", createContainerClients};

PeerRequestContext createPeerRequestContext(Container &ref)
{
    // Reading httpClientsProvider here also builds both clients, so the identity's key must be
    // usable.
    return PeerRequestContext{&ref, ref.read(httpClientsProvider).shortClient, ref.read(deviceInfoProvider),
                              ref.read(securityProvider).state().certificateHash};
}

const Provider<PeerRequestContext> peerRequestContextProvider{
    "peerRequestContextProvider",
    [](Container &c) { return std::make_shared<PeerRequestContext>(createPeerRequestContext(c)); }};

} // namespace kestrine
