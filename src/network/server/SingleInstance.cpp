#include "network/server/SingleInstance.h"

#include "network/client/PeerHttpClients.h"
#include "network/client/PeerUrls.h"

namespace kestrine {

QCoro::Task<bool> askRunningInstanceToShow(StoredSecurityContext identity, std::int64_t port, Timings timings)
{
    try {
        auto client = createSingleInstanceClient(identity, timings);
        PeerRequest request{buildPeerUrl(ApiRoute::show, QStringLiteral("127.0.0.1"), port,
                                         {{QStringLiteral("token"), kApplicationId}}),
                            identity.certificateHash, nullptr};
        const PeerResponse response = co_await client->postJson(std::move(request), QByteArrayLiteral("{}"));
        co_return response.ok();
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace kestrine
